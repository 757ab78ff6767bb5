#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/propdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "config/ConfigureSheet.h"
#include "config/PasswordChange.h"
#include "config/ui/ConfigureSheetWindow.h"
#include "tests/calllist_db/CallListFixture.h"
#include "tests/controls/WxTestEnv.h"

namespace {

// Each window of the Configure sheet and its side dialogs, opened in a state that shows what
// it is for and kept as a picture beside the build. Each picture is its own test run (the
// display paints only the first window of a process).
class ConfigWindows : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    Doc().InterfaceType = 2;
    // No request leaves the machine: the lists that ask the service stay empty.
    Doc().BaseUrl = "127.0.0.1:1";
    Doc().Timeout = 10;
    Doc().m_strSchID = "5";
    Doc().AddView(model.get());
    Exec(
        "INSERT INTO Temp2 (RecID, Surname, Forename, Yr_Reg, Yr, Reg) VALUES "
        "('R1', 'Adams', 'Amy', '7A', '7', '7A'), ('R2', 'Baker', 'Ben', '8B', '8', '8B')");
    Exec(
        "INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('GLOBAL', '07700900999'), "
        "('R1', '07700900001')");
    Exec("INSERT INTO UnRestricted (StudentID, PhoneNo) VALUES ('R2', '07700900002')");
    WriteDriveS("Logs/03-03-2024.txt", "log");
  }
  void ShootSheet(int page, const std::string& name) {
    CMyPropertySheet2 sheet;
    sheet.SetPageDocument(&Doc());
    sheet.DoModal(&Doc());  // no runner: keeps the document, the prompter answers
    std::unique_ptr<wxWindow> window(CreateConfigureSheetWindow(nullptr, sheet, page));
    auto* dialog = dynamic_cast<wxPropertySheetDialog*>(window.get());
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(static_cast<size_t>(CMyPropertySheet2::kPageCount),
              dialog->GetBookCtrl()->GetPageCount());
    EXPECT_EQ(wxString::FromUTF8(sheet.GetPage(page)->Caption()),
              dialog->GetBookCtrl()->GetPageText(static_cast<size_t>(page)));
    EXPECT_TRUE(sheet.GetPage(page)->IsVisited());
    window->Show();
    RunEventLoopFor(300);
    EXPECT_TRUE(SaveScreenshot(window.get(), "config_" + name + ".png"));
    window->Hide();
  }
  void ShootDialog(const std::string& dialog, const std::string& name,
                   std::map<std::string, std::string> fields = {}) {
    std::unique_ptr<wxWindow> window(CreateConfigDialogWindow(nullptr, Doc(), dialog, fields));
    ASSERT_NE(nullptr, window);
    window->Show();
    RunEventLoopFor(300);
    EXPECT_TRUE(SaveScreenshot(window.get(), "config_" + name + ".png"));
    window->Hide();
  }
};

TEST_F(ConfigWindows, Connection) { ShootSheet(CMyPropertySheet2::kConnection, "connection"); }
TEST_F(ConfigWindows, Calling) { ShootSheet(CMyPropertySheet2::kCalling, "calling"); }
TEST_F(ConfigWindows, Filters) { ShootSheet(CMyPropertySheet2::kFilters, "filters"); }
TEST_F(ConfigWindows, Display) { ShootSheet(CMyPropertySheet2::kDisplay, "display"); }
TEST_F(ConfigWindows, LogFile) {
  Doc().LogFilePath = "S:\\Logs";
  ShootSheet(CMyPropertySheet2::kLogFile, "logfile");
}
TEST_F(ConfigWindows, Test) { ShootSheet(CMyPropertySheet2::kTest, "test"); }
TEST_F(ConfigWindows, WriteBack) { ShootSheet(CMyPropertySheet2::kWriteBack, "writeback"); }
TEST_F(ConfigWindows, School) { ShootSheet(CMyPropertySheet2::kSchool, "school"); }
// The Change Password tab: its guidelines, the user name only with user accounts, the
// length of the new password in characters.
TEST_F(ConfigWindows, Password) {
  for (int accounts : {0, 1}) {
    Doc().UserAccounts = accounts;
    Doc().m_strUserName = "jsmith";
    CMyPropertySheet2 sheet;
    sheet.SetPageDocument(&Doc());
    sheet.DoModal(&Doc());
    std::unique_ptr<wxWindow> window(
        CreateConfigureSheetWindow(nullptr, sheet, CMyPropertySheet2::kPassword));
    auto* dialog = dynamic_cast<wxPropertySheetDialog*>(window.get());
    ASSERT_NE(nullptr, dialog);
    wxWindow* page = dialog->GetBookCtrl()->GetPage(CMyPropertySheet2::kPassword);
    std::vector<std::string> labels;
    for (wxWindow* child : page->GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(child))
        labels.push_back(text->GetLabel().utf8_string());
    for (const char* guideline : kPasswordGuidelines) {
      const std::string flat = wxStaticText(page, wxID_ANY, guideline).GetLabel().utf8_string();
      bool found = false;
      for (const std::string& label : labels) {
        std::string joined = label;
        for (char& c : joined)
          if (c == '\n') c = ' ';
        found = found || joined.find(flat.substr(0, 40)) != std::string::npos;
      }
      EXPECT_TRUE(found) << guideline;
    }
    auto* userLabel = dynamic_cast<wxStaticText*>(page->FindWindow(1143));
    ASSERT_NE(nullptr, userLabel);
    EXPECT_EQ("User name", userLabel->GetLabel().utf8_string());
    EXPECT_EQ(accounts != 0, userLabel->IsShown()) << accounts;
    EXPECT_EQ(accounts ? "JSMITH" : "",
              dynamic_cast<wxStaticText*>(page->FindWindow(1136))->GetLabel().utf8_string());
    auto* newPassword = dynamic_cast<wxTextCtrl*>(page->FindWindow(1040));
    ASSERT_NE(nullptr, newPassword);
    newPassword->SetValue(wxString::FromUTF8("caf\xC3\xA9\xC3\xA9"));
    EXPECT_EQ("5", dynamic_cast<wxStaticText*>(page->FindWindow(1141))->GetLabel().utf8_string());
    if (accounts == 0) {
      window->Show();
      RunEventLoopFor(300);
      EXPECT_TRUE(SaveScreenshot(window.get(), "config_password.png"));
      window->Hide();
    }
  }
}
TEST_F(ConfigWindows, Blocks) { ShootSheet(CMyPropertySheet2::kBlocks, "blocks"); }
TEST_F(ConfigWindows, Templates) { ShootSheet(CMyPropertySheet2::kTemplates, "templates"); }
TEST_F(ConfigWindows, ConnectionAlone) { ShootDialog("CSettingsPage", "connection_alone"); }
TEST_F(ConfigWindows, ColumnWidths) { ShootDialog("CColumnWidths", "column_widths"); }
TEST_F(ConfigWindows, Users) { ShootDialog("CEditUserDlg", "users"); }
TEST_F(ConfigWindows, AddUser) {
  ShootDialog("CAddNewUserDlg", "edit_user", {{"AddMode", "0"}, {"UserName", "JONES"}});
}

}  // namespace
