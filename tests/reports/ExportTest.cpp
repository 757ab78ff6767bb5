/*
 * Drives CExcel from choosing a file to closing it, and checks the bytes that land on disk
 * together with the row count, the prompts and the day log. Rows go into the test database as SQL,
 * the answers a user would give are queued in the prompter, and the document's settings pick the
 * view and the date format. RunExport then walks the steps in the caller's order. Answers must be
 * queued before the step that asks for them. Most checks compare the finished file with a golden
 * file or literal text, as layout, encoding and line ends all matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reports/Excel.h"
#include "tests/calllist_db/CallListFixture.h"

namespace {

class ExportTest : public CallListFixture {
 protected:
  // An ASSERT that fails in the base SetUp returns from that function alone, so the failure is
  // tested here before the drive folder is used.
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    out = DriveS("exports/list.csv");
  }

  // A CurrentDay-like row of `table` for school 5.
  void AddRow(const std::string& table, const std::string& values) {
    // `values` is pasted in as SQL text, so it must give 31 values in this column order, with
    // quotes doubled. It may also hold expressions such as char(13).
    Exec("INSERT INTO " + table +
         " (Surname, Forename, Yr, Reg, Yr_Reg, House, Session, LastAbsent, Status, Response1,"
         " Response2, DateExpected, TextMessage, RecID, Marks, TimeAdded, TimeResponse,"
         " ContactTitle, ContactFirstName, ContactLastName, ContactTitle2, ContactFirstName2,"
         " ContactLastName2, DayPhone, Phone2, Phone3, Phone4, Phone5, Email, LastNo, SchoolID)"
         " VALUES (" +
         values + ")");
  }
  // Two pupils who fill different columns: Amy has one contact, two phone numbers and an email,
  // Ben has two contacts and the responses. The golden file and the literal line of the simple
  // export depend on these values, so a change here must be made there too.
  void AddGoldenRows() {
    AddRow("CurrentDay",
           "'Adams','Amy','7','B','7B','Red','AM','01/03/2024','Ready to Call','','','','',"
           "'1001','N','08:55','','Mrs','Ann','Adams','','','','01632960001','07700900001','',"
           "'','','ann@example.org','',5");
    AddRow("CurrentDay",
           "'Brown','Ben','8','C','8C','Blue','PM','','Answered ','Parent aware','Ill',"
           "'05/03/2024','Back tomorrow','1002','O','13:10','13:40','Mr','Bob','Brown','Mrs',"
           "'Bea','Brown','01632960002','','','','','','01632960002',5");
  }

  // The caller's order: choose, open, header, rows, close. `meanwhile`: lines another
  // program writes into the chosen file before it is opened.
  int RunExport(int type, const std::string& meanwhile = "") {
    // Returns the number of rows exported, or -1 when no path was chosen or the file did not open.
    // That keeps a refused export apart from one that wrote a header and 0 rows.
    CExcel excel(&Doc());
    const std::string path = excel.ChooseExportFile();
    // Written after the choice, so the file does not exist yet when the overwrite question would
    // be asked. The temporary stream closes at the end of the statement, which puts the bytes on
    // disk before OpenFile looks at them.
    if (!path.empty() && !meanwhile.empty()) std::ofstream(path, std::ios::binary) << meanwhile;
    if (path.empty() || !excel.OpenFile(path)) return -1;
    excel.WriteLine(excel.GetHeaderLine(type));
    const int rows = excel.Export(excel.BuildQuery(type), type);
    excel.CloseFile();
    return rows;
  }

  // Cuts at each CR LF, also at one inside a quoted field, so it suits only files whose values
  // hold no line end.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    // "a\r\nb\r\n" leaves start at 6, the size of the text. A tail without CR LF leaves it short
    // and is not among the lines returned.
    EXPECT_EQ(start, text.size()) << "the text does not end with CR LF";
    return lines;
  }
  // A plain cut at commas that knows nothing of quotes: n commas give n + 1 fields, so "a,b,"
  // gives "a", "b" and "".
  static std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    return fields;
  }

  std::string out;
};

TEST_F(ExportTest, FullCurrentDayMatchesTheGoldenFile) {
  AddGoldenRows();
  Prompter().PushPath(out);
  EXPECT_EQ(2, RunExport(CExcel::kFull));
  const std::string written = Read(out);
  EXPECT_EQ(Read(std::string(PV_REPORTS_GOLDEN) + "/full_current_day.csv"), written);

  const std::vector<std::string> lines = Lines(written);
  ASSERT_EQ(3u, lines.size());
  const std::vector<std::string> header = Split(lines[0]);
  // The header names fewer columns than a row has fields: 31 against 35.
  EXPECT_EQ(31u, header.size());
  EXPECT_EQ(" DayPhone", header[24]);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = Split(lines[i]);
    ASSERT_EQ(36u, fields.size()) << "35 fields, each followed by a comma";
    EXPECT_EQ("", fields[35]);
  }
  // The date comes first and 23 columns stand before DayPhone, which puts the number at index 24,
  // under its heading.
  EXPECT_EQ("01632960001", Split(lines[1])[24]);
}

// The file stays in the code page that spreadsheet programs read a CSV file in; only a
// name the code page cannot hold makes it UTF-8 with its mark, never question marks. A
// file that already holds lines keeps their code page: the name outside it becomes
// question marks rather than UTF-8 in the middle of a Windows-1252 file.
TEST_F(ExportTest, NamesBeyondTheCodePageMakeTheFileUtf8) {
  struct Case {
    const char* name;
    std::string surname;  // UTF-8
    std::string written;  // the surname's bytes in the file
    bool mark;            // the file is UTF-8 with its mark
    std::string before;   // the file's lines before the export
  };
  // The literals are split after \xB1 and \xF1 because a hex escape takes in all hex digits that
  // follow, and the "e" of "ez" is one.
  const Case cases[] = {
      {"ASCII", "Adams", "Adams", false, ""},
      {"in the code page",
       "M\xC3\xBCller N\xC3\xBA\xC3\xB1"
       "ez",
       "M\xFCller N\xFA\xF1"
       "ez",
       false, ""},
      {"Polish", "Wi\xC5\x9Bniewski", "Wi\xC5\x9Bniewski", true, ""},
      {"Greek", "\xCE\xA0\xCE\xB1\xCF\x80\xCF\x80\xCE\xAC\xCF\x82",
       "\xCE\xA0\xCE\xB1\xCF\x80\xCF\x80\xCE\xAC\xCF\x82", true, ""},
      {"Chinese", "\xE7\x8E\x8B", "\xE7\x8E\x8B", true, ""},
      {"in the code page, into a file that holds a line", "M\xC3\xBCller", "M\xFCller", false,
       "Caf\xE9\r\n"},
      {"Polish, into a file that holds a line", "Wi\xC5\x9Bniewski", "Wi?niewski", false,
       "Caf\xE9\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM CurrentDay");
    // A file left by the case before would bring up the overwrite question, for which no answer is
    // queued.
    std::filesystem::remove(out);
    AddRow("CurrentDay",
           "'" + c.surname +
               "','Zo\xC3\xAB','7','B','7B','Red','AM','','Ready to Call','','','','',"
               "'1001','N','08:55','','','','','','','','01632960001','','','','','',"
               "'',5");
    Prompter().PushPath(out);
    EXPECT_EQ(1, RunExport(CExcel::kSimple, c.before));
    const std::string written = Read(out);
    // rfind with position 0 tests the start of the text alone. Where neither earlier lines nor a
    // mark are expected the prefix is empty and this holds for any text; the next check then shows
    // that the mark is absent.
    EXPECT_EQ(0u, written.rfind(c.before + (c.mark ? "\xEF\xBB\xBF" : ""), 0)) << written;
    EXPECT_EQ(c.mark, written.find("\xEF\xBB\xBF") != std::string::npos) << written;
    // The forename shows that the whole file shares one encoding: its last letter is the byte EB
    // in the code page and C3 AB in UTF-8, whatever the surname needs.
    EXPECT_NE(std::string::npos,
              written.find("," + c.written + "," + (c.mark ? "Zo\xC3\xAB" : "Zo\xEB") + ","))
        << written;
    // Question marks only where the name's bytes have them.
    EXPECT_EQ(c.written.find('?') != std::string::npos, written.find('?') != std::string::npos)
        << written;
  }
}

TEST_F(ExportTest, SimpleExportLeavesTheFullFieldsEmpty) {
  AddGoldenRows();
  Prompter().PushPath(out);
  EXPECT_EQ(2, RunExport(CExcel::kSimple));
  const std::vector<std::string> lines = Lines(Read(out));
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(15u, Split(lines[0]).size());
  // Of the 21 commas the first ends the RecID field and the other 20 end empty fields, so a simple
  // row has the same 35 fields as a full one.
  EXPECT_EQ(
      "04/03/2024,Adams,Amy,7,B,7B,Red,AM,01/03/2024,Ready to Call,,,,,1001" + std::string(21, ','),
      lines[1]);
}

TEST_F(ExportTest, DatesAndFiltersPerDisplayMode) {
  AddGoldenRows();
  // Excluded for workstation 3 by its year.
  AddRow("CurrentDay",
         "'Cole','Cat','9','D','9D','Red','AM','','','','','','','1003','','','','','','','','',"
         "'','','','','','','','',5");
  // Drops Cole, in year 9, so the current day gives 2 rows out of 3.
  Exec("INSERT INTO Filter (ID, FilterData, WSID) VALUES (1, '9', 3)");
  Exec(
      "INSERT INTO PreviousDay (Surname, Forename, Yr, Reg, Yr_Reg, House, Session, Status,"
      " RecID, SchoolID, [Date]) VALUES ('Dale','Dan','7','B','7B','Red','AM','Called','1004',5,"
      "'01/03/2024')");
  // Mode 0 writes the current date in the chosen format. Mode 1 reads PreviousDay and writes the
  // row's own date as stored, even with format 1, and "-" for the last absence.
  struct Case {
    int mode;
    int dateFormat;
    std::string firstLineStart;
    int rows;
  } cases[] = {
      {0, 0, "04/03/2024,Adams,", 2},
      {0, 1, "2024-03-04 00:00:00,Adams,", 2},
      {1, 1, "01/03/2024,Dale,Dan,7,B,7B,Red,AM,-,", 1},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(out);
    Doc().m_nDisplayMode = c.mode;
    Doc().ExportDateFmt = c.dateFormat;
    Prompter().PushPath(out);
    EXPECT_EQ(c.rows, RunExport(CExcel::kSimple)) << c.mode;
    const std::vector<std::string> lines = Lines(Read(out));
    ASSERT_EQ(static_cast<size_t>(c.rows) + 1, lines.size()) << c.mode;
    EXPECT_EQ(0u, lines[1].rfind(c.firstLineStart, 0)) << lines[1];
  }
}

TEST_F(ExportTest, ValuesThatHoldSeparatorsStayOneField) {
  // The doubled quote is SQL's and reaches the table as one. In the file a comma, a quote or a
  // line end puts the value in quotes and doubles the quotes inside: Sam "Jo" becomes "Sam
  // ""Jo""".
  AddRow("CurrentDay",
         "'O''Neil, Jr','Sam \"Jo\"','7','B','7B','Red','AM','','','','','','Line1' || char(13) "
         "|| char(10) || 'Line2','1005','','','','','','','','','','','','','','','','',5");
  Prompter().PushPath(out);
  EXPECT_EQ(1, RunExport(CExcel::kSimple));
  // The line end inside the quoted field is part of the value.
  EXPECT_EQ(CExcel::GetHeaderLine(0) +
                "\r\n04/03/2024,\"O'Neil, Jr\",\"Sam \"\"Jo\"\"\",7,B,7B,Red,AM,,,,,,"
                "\"Line1\r\nLine2\",1005" +
                std::string(21, ',') + "\r\n",
            Read(out));
}

// One pupil in Temp2 with a number in each of the two tables gives two rows, ADDED from
// UnRestricted and REST from Restricted.
TEST_F(ExportTest, BlockedNumbersAndHeaderOnlyTypes) {
  Exec("INSERT INTO Temp2 (Forename, Surname, Yr_Reg, RecID) VALUES ('Amy','Adams','7B','1001')");
  Exec("INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('1001','07700900001')");
  Exec("INSERT INTO UnRestricted (StudentID, PhoneNo) VALUES ('1001','01632960009')");
  Prompter().PushPath(out);
  EXPECT_EQ(2, RunExport(CExcel::kBlockedNumbers));
  EXPECT_EQ(
      "Surname,Forename,Yr_Reg,PhoneNo,RecID ,Block\r\n"
      "Adams,Amy,7B,01632960009,1001,ADDED\r\n"
      "Adams,Amy,7B,07700900001,1001,REST\r\n",
      Read(out));

  // These types have no query of their own, and Export gives 0 rows for them even when handed a
  // valid one.
  for (int type : {3, 4, 5, 6, 7}) {
    CExcel excel(&Doc());
    EXPECT_EQ("", excel.BuildQuery(type));
    EXPECT_EQ(0, excel.Export("SELECT 1", type)) << type;
  }
  EXPECT_EQ("StudentName,Date,TelephoneNo,MessageStatus,FurtherInfo", CExcel::GetHeaderLine(4));
  EXPECT_EQ("", CExcel::GetHeaderLine(7));
}

TEST_F(ExportTest, BadQueryWritesTheHeaderOnly) {
  Prompter().PushPath(out);
  // The steps are spelled out because RunExport always takes its query from BuildQuery, and this
  // test needs a failing one.
  CExcel excel(&Doc());
  ASSERT_EQ(out, excel.ChooseExportFile());
  ASSERT_TRUE(excel.OpenFile(out));
  excel.WriteLine(CExcel::GetHeaderLine(0));
  EXPECT_EQ(0, excel.Export("SELECT [NoSuchColumn] FROM [CurrentDay]", 0));
  EXPECT_EQ(0, excel.Export("", 0));
  excel.CloseFile();
  // A line written after the close must not reach the file, which the comparison below shows.
  excel.WriteLine("after close");
  EXPECT_EQ(CExcel::GetHeaderLine(0) + "\r\n", Read(out));
  EXPECT_NE(std::string::npos, DayLog().find("Export to Excel. Query failed"));
}

TEST_F(ExportTest, OverwriteQuestionActsOnTheChosenFile) {
  AddGoldenRows();
  const std::string chosen = DriveS("exports/My list-1.csv");
  std::filesystem::create_directories(DriveS("exports"));
  struct Case {
    int answer;
    bool replaced;
  } cases[] = {{IDYES, true}, {IDNO, false}};
  for (const Case& c : cases) {
    // Written afresh in each round, since the Yes round replaces it and the No round must find the
    // old text.
    WriteDriveS("exports/My list-1.csv", "old\r\n");
    Prompter().PushPath(DriveS("exports/My list-1"));  // the default extension is added
    Prompter().Push(c.answer);
    const int rows = RunExport(CExcel::kSimple);
    EXPECT_EQ(c.replaced ? 2 : -1, rows);
    const std::string text = Read(chosen);
    // An export starts with the header's "Date,", so this tells the new file from the "old" line.
    EXPECT_EQ(c.replaced, text.rfind("Date,", 0) == 0) << text;
    const auto& ask = Prompter().Calls().back();
    EXPECT_EQ("This file already exists\nOverwrite existing file: " + chosen, ask.text);
    // Asked once: the save dialog before it leaves the question to the export.
    const auto& choose = Prompter().Calls()[Prompter().Calls().size() - 2];
    EXPECT_EQ("ChooseFile", choose.kind);
    EXPECT_TRUE(choose.callerAsksOverwrite);
  }
  const std::string log = DayLog();
  EXPECT_NE(std::string::npos, log.find("Export to Excel. Requested filename: My list-1.csv"));
  EXPECT_NE(std::string::npos, log.find("Export to Excel. Actual filename: My_list_1.csv"));
  // No file chosen: nothing asked, nothing written.
  const size_t calls = Prompter().Calls().size();
  CExcel excel(&Doc());
  EXPECT_EQ("", excel.ChooseExportFile());
  EXPECT_EQ(calls + 1, Prompter().Calls().size());
}

TEST_F(ExportTest, ExportOptionsAndTheCommand) {
  AddGoldenRows();
  // Cancel ends the export; the check box has already changed the setting.
  Prompter().PushFields({{"ReportType", "1"}, {"ExportDateFmt", "1"}}, IDCANCEL);
  Doc().OnExportData();
  EXPECT_EQ(1, Doc().ExportDateFmt);
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ("CExportDlg", Prompter().Calls()[0].name);
  EXPECT_EQ("Exporting : Current Day view", Prompter().Calls()[0].fields.at("ViewText"));

  // Queued in the order they are used up: the options dialog, the file chooser, then the closing
  // message. ReportType 1 gives the full layout, as the golden file shows.
  Prompter().PushFields({{"ReportType", "1"}, {"ExportDateFmt", "0"}});
  Prompter().PushPath(out);
  Prompter().Push(IDOK);
  Doc().OnExportData();
  EXPECT_EQ(0, Doc().ExportDateFmt);
  EXPECT_EQ("2 students exported to Excel file: \n\n" + out, Prompter().Calls().back().text);
  EXPECT_EQ(Read(std::string(PV_REPORTS_GOLDEN) + "/full_current_day.csv"), Read(out));

  struct Mode {
    int mode;
    const char* text;
  } modes[] = {{1, "Exporting : Last Day Used view"}, {3, "Exporting : Report Wizard view"}};
  // Cancelling each time ends the command at the options dialog, so the last call is that dialog
  // and no path is needed.
  for (const Mode& m : modes) {
    Doc().m_nDisplayMode = m.mode;
    Prompter().Push(IDCANCEL);
    Doc().OnExportData();
    EXPECT_EQ(m.text, Prompter().Calls().back().fields.at("ViewText"));
  }
}

}  // namespace
