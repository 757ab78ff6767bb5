// The report reader: what a file's bytes become as rows and fields, its row access, its
// backup copy and the workbook it cannot open here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mis/SpreadSheet.h"
#include "platform/DBException.h"
#include "tests/platform/TempFolder.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows ReadAll(CSpreadSheet& sheet) {
  Rows rows;
  std::vector<std::string> values;
  for (int row = 1; row <= sheet.GetTotalRows(); ++row) {
    EXPECT_TRUE(sheet.ReadRow(values, row));
    rows.push_back(values);
  }
  return rows;
}

TEST(MisSpreadSheet, FilesBecomeRowsOfFields) {
  struct Case {
    const char* name;
    const char* file;
    const char* separator;
    std::string bytes;
    Rows rows;
    short columns;
  };
  const std::vector<Case> cases = {
      // A .csv file is comma-separated whatever the caller passes; quotes are taken off.
      {"csv ending",
       "REPORT.CSV",
       "\t",
       "\"a\",\"b\",\"c\"\r\nd,e\r\n",
       {{"a", "b", "c"}, {"d", "e"}},
       3},
      // Another ending uses the caller's separator; the readers' double quote and comma
      // means a comma.
      {"own separator", "report.txt", "\t", "a\tb,c\n", {{"a", "b,c"}}, 2},
      {"quote and comma", "report.txt", "\",", "\"a\",\"b\"\n", {{"a", "b"}}, 2},
      // Quoted fields hold separators, line breaks and doubled quotes.
      {"quoted",
       "r.csv",
       ",",
       "\"12 High St, Town\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\nnext\r\n",
       {{"12 High St, Town", "say \"hi\"", "two\nlines"}, {"next"}},
       3},
      // An empty line is one empty field; no empty row follows a final line end.
      {"empty line", "r.csv", ",", "a\n\nb\n", {{"a"}, {""}, {"b"}}, 1},
      {"no final line end", "r.csv", ",", "a,b\nc", {{"a", "b"}, {"c"}}, 2},
      {"empty fields", "r.csv", ",", ",,\n", {{"", "", ""}}, 3},
      // A UTF-8 mark is dropped; bytes that are not UTF-8 are Windows-1252.
      {"utf-8 mark", "r.csv", ",", "\xEF\xBB\xBFId,Name\n", {{"Id", "Name"}}, 2},
      {"windows-1252",
       "r.csv",
       ",",
       "1,Zo\xEB,\x80 5\n",
       {{"1", "Zo\xC3\xAB", "\xE2\x82\xAC 5"}},
       3},
      {"utf-8 kept", "r.csv", ",", "1,Zo\xC3\xAB\n", {{"1", "Zo\xC3\xAB"}}, 2},
      // Saved as "Unicode text": UTF-16 with its mark, either byte order.
      {"utf-16le mark",
       "r.csv",
       ",",
       std::string("\xFF\xFE"
                   "1\0,\0Z\0o\0\xEB\0\r\0\n\0",
                   16),
       {{"1", "Zo\xC3\xAB"}},
       2},
      {"utf-16be mark",
       "r.csv",
       ",",
       std::string("\xFE\xFF"
                   "\0"
                   "1\0,\0Z\0o\0\xEB\0\n",
                   14),
       {{"1", "Zo\xC3\xAB"}},
       2},
      {"empty file", "r.csv", ",", "", {}, 0},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const std::string path = dir.Write(c.file, c.bytes);
    CSpreadSheet sheet(path, c.separator, false);
    EXPECT_EQ(static_cast<int>(c.rows.size()), sheet.GetTotalRows()) << c.name;
    EXPECT_EQ(c.columns, sheet.GetTotalColumns()) << c.name;
    EXPECT_EQ(c.rows, ReadAll(sheet)) << c.name;
    EXPECT_EQ("", sheet.GetLoadWarning()) << c.name;
  }
}

TEST(MisSpreadSheet, UnterminatedQuoteRunsToTheEndAndIsReported) {
  TempFolder dir;
  CSpreadSheet sheet(dir.Write("r.csv", "a,b\n1,\"open\n2,x\n"), ",", false);
  EXPECT_EQ((Rows{{"a", "b"}, {"1", "open\n2,x\n"}}), ReadAll(sheet));
  EXPECT_NE(std::string::npos, sheet.GetLoadWarning().find("line 2")) << sheet.GetLoadWarning();
}

// A file saved or copied only in part stops inside its last line; a last line that is
// whole needs no line end after it.
TEST(MisSpreadSheet, AFileThatStopsInsideALineIsTold) {
  const struct {
    const char* name;
    std::string bytes;
    bool cut;
  } cases[] = {
      {"line ended", "a,b\r\n1,2\r\n", false},
      {"whole last line, no line end", "a,b\r\n1,2", false},
      {"short trailer, line ended", "a,b\r\nTotal 1\r\n", false},
      {"short trailer, no line end", "a,b,c\r\n1,2,3\r\nTotal 1", false},
      {"closing line of empty fields, no line end", "a,b,c\r\n1,2,3\r\nEND,,", false},
      {"stops inside a line", "a,b,c\r\n1,2,3\r\n4,5", true},
      // Cut inside its first field, a line cannot be told from a closing line.
      {"stops inside the first field", "a,b\r\n1,2\r\n3", false},
      {"stops inside a quoted field", "\"a\",\"b\"\r\n\"1\",\"tw", true},
      {"utf-16le, line ended", std::string("\xFF\xFE" "a\0,\0b\0\r\0\n\0" "1\0\r\0\n\0", 18),
       false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    CSpreadSheet sheet(dir.Write("r.csv", c.bytes), ",", false);
    EXPECT_EQ(c.cut, sheet.EndsInsideALine()) << c.name;
  }
}

TEST(MisSpreadSheet, RowsByNumberAndTheCurrentRow) {
  TempFolder dir;
  CSpreadSheet sheet(dir.Write("five.csv", "h\n2\n3\n4\n5\n"), ",", false);
  std::vector<std::string> values;
  EXPECT_FALSE(sheet.ReadRow(values, 7));
  EXPECT_EQ("Desired row is greater than total number of rows in spreadsheet\n",
            sheet.GetLastError());
  ASSERT_TRUE(sheet.ReadRow(values, 5));
  EXPECT_EQ(std::vector<std::string>{"5"}, values);
  // Row 0 reads on from the current row, and stops after the last.
  EXPECT_FALSE(sheet.ReadRow(values, 0));
  ASSERT_TRUE(sheet.ReadRow(values, 3));
  ASSERT_TRUE(sheet.ReadRow(values, 0));
  EXPECT_EQ(std::vector<std::string>{"4"}, values);
  EXPECT_EQ(std::vector<std::string>{"h"}, sheet.GetFieldNames());
}

TEST(MisSpreadSheet, BackupKeepsTheFileLinesWithCrLf) {
  TempFolder dir;
  const std::string bytes = "Id,Address\n1,\"12 High St,\nTown\"\r\n2,Zo\xEB";
  const std::string path = dir.Write("x.txt", bytes);
  CSpreadSheet sheet(path, ",", true);
  EXPECT_TRUE(sheet.IsBackedUp());
  EXPECT_EQ(3, sheet.GetTotalRows());
  EXPECT_EQ("Id,Address\r\n1,\"12 High St,\r\nTown\"\r\n2,Zo\xEB\r\n",
            TempFolder::Read(path + ".bak"));
  // The loaded file is left as it was.
  EXPECT_EQ(bytes, TempFolder::Read(path));
}

TEST(MisSpreadSheet, MissingFileAndFailedBackup) {
  TempFolder dir;
  CSpreadSheet missing(dir.File("absent.txt"), ",", true);
  EXPECT_EQ(0, missing.GetTotalRows());
  EXPECT_EQ(0, missing.GetTotalColumns());
  EXPECT_EQ("Error in opening file\n", missing.GetLastError());
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent.txt.bak")));

  // A backup that cannot be written clears the flag; the rows stay usable.
  const std::string path = dir.Write("r.csv", "a\nb\n");
  std::filesystem::create_directory(path + ".bak");
  CSpreadSheet sheet(path, ",", true);
  EXPECT_FALSE(sheet.IsBackedUp());
  EXPECT_EQ(2, sheet.GetTotalRows());
}

TEST(MisSpreadSheet, WorkbookRaisesTheMissingDriver) {
  TempFolder dir;
  const std::string path = dir.Write("report.XLS", "not read");
  try {
    CSpreadSheet sheet(path, "Sheet1", true);
    FAIL() << "a workbook opened";
  } catch (const CDBException& e) {
    EXPECT_NE(std::string::npos, std::string(e.ErrorText()).find("CSV")) << e.ErrorText();
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
}

}  // namespace
