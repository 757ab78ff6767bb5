/*
 * Runs the import of blocked and added phone numbers from an older database into the current one,
 * and checks the rows stored, the messages shown and the lines logged. SetUp builds the local
 * database from the schema file, opens the log and then the day; each test makes the old SIMS
 * source itself before it calls the import. Messages and log text pile up for the length of a
 * test, so a later import is judged by what it adds to them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "tests/core/DocFixture.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

// The search restarts one character after each hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const char kOldTables[] =
    "CREATE TABLE Restricted (ID INTEGER, StudentID TEXT, PhoneNo TEXT);"
    "CREATE TABLE UnRestricted (ID INTEGER, StudentID TEXT, PhoneNo TEXT);"
    "CREATE TABLE [Date] ([Date] DATETIME);";

// The current local database open through the document, and the previous version's
// database as the data source SIMS.
class CoreImport : public ::testing::Test {
 public:
  void SetUp() override {
    std::ifstream in(PV_SCHEMA_FILE, std::ios::binary);
    std::ostringstream schema;
    schema << in.rdbuf();
    ASSERT_TRUE(env.MakeDatabase("PV_DATA_P", "PV_DATA_P.db", schema.str())) << env.LastError();
    // Set before OpenLog, so that the log goes to the folder Log() reads back.
    Doc().LogFilePath = "S:\\Logs";
    Doc().OpenLog();
    ASSERT_EQ(Doc().OpenCurrentDay("PV_DATA_P"), 1);
  }
  void MakeOldDatabase(const std::string& ddl, const std::string& rows) {
    ASSERT_TRUE(env.MakeDatabase("SIMS", "old.db", ddl + rows)) << env.LastError();
  }
  CParvistoPDoc& Doc() { return f.Doc(); }
  // One "StudentID|PhoneNo" line for each row. The order by ID makes rows stored earlier come
  // first, which the expected texts rely on.
  std::string Local(const std::string& table) {
    return env.Dump("PV_DATA_P.db", "SELECT StudentID, PhoneNo FROM " + table + " ORDER BY ID");
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& c : f.Prompter().Calls()) out.push_back(c.text);
    return out;
  }
  std::string Log() {
    std::string all;
    // The iteration order of a directory is unspecified, so tests may look for lines or count
    // them, but not rely on the order of text from different files.
    for (const auto& e : std::filesystem::directory_iterator(f.DriveS("Logs")))
      all += DocFixture::Read(e.path());
    return all;
  }

  OdbcTestEnv env;
  DocFixture f;
};

TEST_F(CoreImport, CopiesPairsTheLocalTablesLack) {
  // Rows 1 and 2 hold the same pair, so the second must be refused because the first has just been
  // stored. Row 3 meets the pair inserted locally below, and row 4 holds characters that cleaning
  // changes. Of four blocked rows, two are therefore imported.
  MakeOldDatabase(kOldTables,
                  "INSERT INTO Restricted VALUES (1, 'A1', '0161 111');"
                  "INSERT INTO Restricted VALUES (2, 'A1', '0161 111');"
                  "INSERT INTO Restricted VALUES (3, 'B2', '0161 222');"
                  "INSERT INTO Restricted VALUES (4, 'O''Neil', '0700*1');"
                  "INSERT INTO UnRestricted VALUES (1, 'C3', '07700 900333');");
  ASSERT_TRUE(env.Exec("PV_DATA_P.db",
                       "INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('B2', '0161 222')"));
  Doc().OnImportBlockedNumbers();

  // Values are stored cleaned, as the program cleans what it puts into statements.
  EXPECT_EQ(Local("Restricted"), "B2|0161 222\nA1|0161 111\nO Neil|07001\n");
  EXPECT_EQ(Local("UnRestricted"), "C3|07700 900333\n");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Phone Blocks imported : 2",
                                                  "Added Phone numbers imported : 1"}));
  const std::string log = Log();
  for (const char* line : {"Opening V2 [Restricted] table", "Phone Block Imported: A1 0161 111",
                           "Phone Block NOT Imported as it already exists: A1 0161 111",
                           "Phone Block NOT Imported as it already exists: B2 0161 222",
                           "Phone Block Imported: O Neil 07001", "Opening V2 [Unrestricted] table",
                           "Added phone number Imported: C3 07700 900333"})
    EXPECT_NE(log.find(line), std::string::npos) << line;

  // Running it again imports nothing new.
  Doc().OnImportBlockedNumbers();
  // O'Neil with 0700*1 was stored as O Neil with 07001, so the repeat finds it only if the cleaned
  // values are compared; the raw ones would be added a second time.
  EXPECT_EQ(Local("Restricted"), "B2|0161 222\nA1|0161 111\nO Neil|07001\n");
  EXPECT_EQ(Messages().size(), 4u);
  EXPECT_EQ(Messages()[2], "Phone Blocks imported : 0");
  EXPECT_EQ(Messages()[3], "Added Phone numbers imported : 0");
}

TEST_F(CoreImport, FailuresOfTheOldDatabase) {
  struct Case {
    const char* name;
    std::string ddl;  // "" : no SIMS data source at all
    std::vector<std::string> messageStarts;
    // Whether the run gets as far as opening the old added-numbers table. A failure on the
    // blocked-numbers table ends the run before that.
    bool triesAddedNumbers;
  } cases[] = {
      {"no data source", "", {"Exception occured in OpenBlockTable\nError: "}, false},
      {"no added-numbers table",
       "CREATE TABLE Restricted (ID INTEGER, StudentID TEXT, PhoneNo TEXT);",
       {"Phone Blocks imported : 0", "Exception occured in OpenBlockTable\nError: "},
       true},
      {"no blocked-numbers table",
       "CREATE TABLE UnRestricted (ID INTEGER, StudentID TEXT, PhoneNo TEXT);",
       {"Exception occured in OpenBlockTable\nError: "},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc().m_strPreviousDataSource = c.ddl.empty() ? "NO_SUCH_SOURCE" : "SIMS";
    if (!c.ddl.empty()) {
      // The third case needs Restricted to be missing, so the file that the second case made with
      // that table must not be reused. Removing a file that isn't there yet is no error.
      std::filesystem::remove(env.File("old.db"));
      MakeOldDatabase(c.ddl, "");
    }
    // The cases share one document, so both baselines are taken just before the import and only
    // what follows them is judged.
    const size_t before = Messages().size();
    const size_t triedBefore = Count(Log(), "Opening V2 [Unrestricted] table");
    Doc().OnImportBlockedNumbers();
    const std::vector<std::string> all = Messages();
    const std::vector<std::string> shown(all.begin() + static_cast<long>(before), all.end());
    // Fatal on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(shown.size(), c.messageStarts.size());
    // rfind from position 0 can match only at the start, which makes this a prefix test; the error
    // text after "Error: " is left open.
    for (size_t i = 0; i < shown.size(); ++i)
      EXPECT_EQ(shown[i].rfind(c.messageStarts[i], 0), 0u) << shown[i];
    EXPECT_EQ(Count(Log(), "Opening V2 [Unrestricted] table") > triedBefore, c.triesAddedNumbers);
  }
}

}  // namespace
