// The attendance-code editor's rules: the check box, Add, Update, Delete and Close, and
// Save into the file that the code loading reads for each interface type.
#include <gtest/gtest.h>

#include "core/AttendanceCodeFile.h"
#include "core/ParvistoPDoc.h"
#include "misimport/AttCodesRules.h"
#include "tests/core/DocFixture.h"

namespace {

// Drives the attendance-code editor's rules object without a dialog: the tests set its public
// fields, call its handlers and check its rows, its button flags, the messages shown and the
// document's table. SetUp gives each test a document with folders on the fixture's S: drive, an
// open log and a table of two codes. Rows() and Table() flatten the editor's rows and the
// document's codes into the same Code=Text; form, so a test can tell an edit that still sits in
// the editor from one that has reached the document.
class AttCodesRulesTest : public ::testing::Test, public DocFixture {
 protected:
  void SetUp() override {
    Doc().DataFilePath = "S:\\Data";
    Doc().SIMSServer = "S:\\SIMS";
    Doc().LogFilePath = "S:\\Logs";
    // The folders are made before the log is opened or a code file is written. A save into a
    // folder that does not exist fails, which SaveRefusedLeavesFileAndTable uses on purpose.
    std::filesystem::create_directories(DriveS("Logs"));
    std::filesystem::create_directories(DriveS("Data/Parvisto"));
    std::filesystem::create_directories(DriveS("SIMS/Parvisto"));
    Doc().OpenLog();
    SetTable({{"N", "No reason yet provided"}, {"O", "Unauthorised"}});
  }
  void SetTable(const std::vector<AttCodeRow>& rows) {
    // Each slot is cleared first because the first empty code ends the table. Putting one row over
    // N and O without this would leave O standing behind it. The rows given must fit into
    // m_AttCodes.
    for (AttendanceCodeEntry& e : Doc().m_AttCodes) e = AttendanceCodeEntry();
    for (size_t i = 0; i < rows.size(); ++i) {
      Doc().m_AttCodes[i].Code = rows[i].Code;
      Doc().m_AttCodes[i].Name = rows[i].Description;
    }
  }
  static std::string Rows(const CAttCodesRules& r) {
    std::string out;
    for (const AttCodeRow& row : r.m_Rows) out += row.Code + "=" + row.Description + ";";
    return out;
  }
  std::string Table() {
    std::string out;
    for (const AttendanceCodeEntry& e : Doc().m_AttCodes) {
      // An empty code marks the end of the table; a completely filled table ends with the array
      // instead.
      if (e.Code.empty()) break;
      out += e.Code + "=" + e.Name + ";";
    }
    return out;
  }
  std::vector<std::string> Asked() {
    std::vector<std::string> texts;
    for (const auto& call : Prompter().Calls()) texts.push_back(call.text);
    return texts;
  }
  // The last message shown; a failure, not a crash, when nothing was shown.
  std::string LastAsked() {
    const std::vector<std::string> texts = Asked();
    if (texts.empty()) {
      ADD_FAILURE() << "no message was shown";
      return "";
    }
    return texts.back();
  }
};

}  // namespace

TEST_F(AttCodesRulesTest, CodesFromTheMisShowNothingUntilTheBoxIsTicked) {
  Doc().ReadINICodes = 0;
  CAttCodesRules r(&Doc());
  r.OnInitDialog();
  EXPECT_EQ("", Rows(r));
  EXPECT_FALSE(r.m_bListEnabled || r.m_bEditsEnabled || r.m_bSave || r.m_bReadFromFile);
  r.OnReadFromFile(true);
  // Ticking the box enables the list and the edit boxes, but the list starts empty.
  EXPECT_EQ("", Rows(r));  // the MIS's codes do not come back
  EXPECT_TRUE(r.m_bListEnabled && r.m_bEditsEnabled && r.m_bSave);
  EXPECT_EQ(1, Doc().ReadINICodes);
  EXPECT_EQ(3, Doc().WriteBack);
  // The tick is stored at once, without Save: both values are already in the document and in the
  // central settings file.
  EXPECT_EQ("1", Doc().ReadINIString("ReadINICodes", "", Doc().GetCentralSettingsPath()));
  EXPECT_EQ("3", Doc().ReadINIString("WriteBack", "", Doc().GetCentralSettingsPath()));
  r.OnReadFromFile(false);
  EXPECT_FALSE(r.m_bListEnabled || r.m_bSave);
  EXPECT_EQ(2, Doc().WriteBack);
  // The whole list is compared, so this also proves that each change of the box shows exactly one
  // message and that OnInitDialog shows none.
  EXPECT_EQ((std::vector<std::string>{
                "Attendance codes are set to read from your own selections\n\nPlease restart "
                "Parvisto for setting to take effect",
                "Attendance codes are set to read from your schools database"}),
            Asked());
}

TEST_F(AttCodesRulesTest, AddUpdateDeleteAndClose) {
  Doc().ReadINICodes = 1;
  CAttCodesRules r(&Doc());
  r.OnInitDialog();
  EXPECT_EQ("N=No reason yet provided;O=Unauthorised;", Rows(r));
  EXPECT_TRUE(r.m_bSave && r.m_bListEnabled);
  // Both boxes filled: Add and Clear; a description change also allows Update.
  r.m_Code = "L";
  r.OnChangeCode();
  // Only the code is filled so far, and Add needs both texts.
  EXPECT_FALSE(r.m_bAdd);
  r.m_Description = "Late";
  r.OnChangeDescription();
  EXPECT_TRUE(r.m_bAdd && r.m_bClear && r.m_bUpdate);
  r.OnChangeCode();
  // Both boxes are still filled, but a change of the code withdraws Update again.
  EXPECT_FALSE(r.m_bUpdate);
  r.OnAdd();
  EXPECT_EQ("L=Late;N=No reason yet provided;O=Unauthorised;", Rows(r));
  // The new row is listed first and selected, and both boxes are emptied for the next entry.
  EXPECT_EQ(0, r.m_nSelect);
  EXPECT_EQ("", r.m_Code + r.m_Description);
  EXPECT_EQ(1, r.m_bChanged);
  r.m_Code = "N";
  r.m_Description = "Again";
  r.OnAdd();
  EXPECT_EQ("This code already exists - please enter another code", LastAsked());
  EXPECT_EQ("N", r.m_Code);  // the boxes keep their texts
  // The row is found by the code in the box, not by the selection: no row has been clicked since L
  // was added, yet N is the one that changes.
  r.OnUpdate();
  EXPECT_EQ("L=Late;N=Again;O=Unauthorised;", Rows(r));
  r.m_Code = "Z";
  r.m_Description = "Nothing";
  r.OnUpdate();
  EXPECT_EQ("Update failed - code doesnt exist - use 'Add' button", LastAsked());
  // Row 2 of L, N, O is O; a click copies the row into the boxes and allows Update and Delete.
  r.OnListClick(2);
  EXPECT_EQ("O", r.m_Code);
  EXPECT_TRUE(r.m_bUpdate && r.m_bDelete && r.m_bClear);
  // From row 2 with true the boxes show row 1, so the flag stands for the move upwards.
  r.OnListKeyDown(2, true);
  EXPECT_EQ("N", r.m_Code);
  // Both indexes count in the list as it was before the deletion: 2 is O and 0 is L, so only N
  // stays.
  r.OnDelete({2, 0});
  EXPECT_EQ("N=Again;", Rows(r));
  // Close after changes asks; No closes without saving.
  Prompter().Push(IDNO);
  r.OnCloseButton();
  EXPECT_EQ("Do you want to save changes?", LastAsked());
  ASSERT_FALSE(Prompter().Calls().empty());
  EXPECT_EQ(MB_YESNO, Prompter().Calls().back().style);
  // The edits lived in the editor's rows alone, so the document still has the table from SetUp.
  EXPECT_EQ("N=No reason yet provided;O=Unauthorised;", Table());
}

// Each interface type's file lies where the code loading reads it, with its separator; the
// saved file reads back as the new table.
TEST_F(AttCodesRulesTest, SaveWritesTheFileEachInterfaceTypeReads) {
  // Types 1 and 2 share a file under the SIMS server folder, while 8 and 10 use the data folder.
  // Only type 8 separates with an equals sign.
  const struct {
    int type;
    const char* file;
    const char* text;
  } cases[] = {
      {1, "SIMS/Parvisto/Attcodes.ini", "A - Absent\r\nB - Off site\r\n"},
      {2, "SIMS/Parvisto/Attcodes.ini", "A - Absent\r\nB - Off site\r\n"},
      {8, "Data/Attcodes.ini", "A = Absent\r\nB = Off site\r\n"},
      {10, "Data/Attcodes.ini", "A - Absent\r\nB - Off site\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Both places are emptied, so a file left by the previous type cannot pass for this one's. The
    // old file written next makes the save replace something.
    std::filesystem::remove(DriveS("SIMS/Parvisto/Attcodes.ini"));
    std::filesystem::remove(DriveS("Data/Attcodes.ini"));
    WriteDriveS(c.file, "OLD - old code\r\n");
    Doc().InterfaceType = c.type;
    Doc().ReadINICodes = 1;
    CAttCodesRules r(&Doc());
    r.m_Rows = {{"A", "Absent"}, {"B", "Off site"}};
    EXPECT_TRUE(r.OnSave());
    EXPECT_EQ(c.text, Read(DriveS(c.file)));
    // No .new file may stay beside the saved one.
    EXPECT_FALSE(Exists(DriveS(std::string(c.file) + ".new")));
    EXPECT_EQ("A=Absent;B=Off site;", Table());
    EXPECT_EQ("Attendance codes amended ok", LastAsked());
    // The save has already filled the table, so it is emptied here; the two codes found below can
    // then come only from the file.
    SetTable({});
    // The file must be opened before its codes are read, hence the assertion that ends the test if
    // the opening fails.
    ASSERT_GT(Doc().OpenAttCodesFile(CAttCodesRules::CodeFileFolder(Doc())), 0);
    EXPECT_EQ(2, Doc().ReadINIAttendanceCodes());
    EXPECT_EQ("A=Absent;B=Off site;", Table());
  }
}

TEST_F(AttCodesRulesTest, SaveRefusedLeavesFileAndTable) {
  Doc().InterfaceType = 10;
  WriteDriveS("Data/Attcodes.ini", "OLD - old code\r\n");
  CAttCodesRules r(&Doc());
  // One row more than the limit of 200; the loop gives them the distinct codes C0 to C200.
  r.m_Rows.assign(201, {"X", "Too many"});
  for (size_t i = 0; i < r.m_Rows.size(); ++i) r.m_Rows[i].Code = "C" + std::to_string(i);
  EXPECT_FALSE(r.OnSave());
  EXPECT_EQ(
      "Parvisto can keep at most 200 attendance codes\n\nPlease delete some codes and save again",
      LastAsked());
  EXPECT_EQ("OLD - old code\r\n", Read(DriveS("Data/Attcodes.ini")));
  EXPECT_EQ("N=No reason yet provided;O=Unauthorised;", Table());

  // A folder that cannot take the file: the failure message, nothing changed.
  Doc().DataFilePath = "S:\\Missing";
  // With exactly 200 rows the limit no longer refuses the save, so only the missing folder can
  // make it fail.
  r.m_Rows.resize(200);
  EXPECT_FALSE(r.OnSave());
  // A find result of 0 means that the message begins with this text; what follows it is left open.
  EXPECT_EQ(0u, LastAsked().find("Failed to update Attendance code file\n\nPlease try again"));
  EXPECT_EQ("N=No reason yet provided;O=Unauthorised;", Table());
  // Two hundred codes are kept, all of them.
  Doc().DataFilePath = "S:\\Data";
  EXPECT_TRUE(r.OnSave());
  // Index 199 is the two hundredth code, C199, so nothing was cut off at the end.
  EXPECT_EQ("C199", Doc().m_AttCodes[199].Code);
}
