#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "tests/pupildialogs_ui/SimulatedService.h"
#include "controls/ui/PrintSupport.h"
#include "platform/Clock.h"
#include "pupildialogs/ContactSheet.h"
#include "pupildialogs/ui/PupilDialogWindows.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/calllist_db/CallListFixture.h"
#include "tests/controls/PdfReader.h"
#include "tests/controls/WxTestEnv.h"

namespace {

using pv::testing::SimProcess;

// Every window of the pupil and call dialogs opened once, in a state that shows what it is
// for, and kept as a picture beside the build.
class DialogWindowsTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    StartSimulatedService(Doc(), sim);
    if (HasFatalFailure()) return;
    Doc().m_strAudioHost = "127.0.0.1:1";
    Doc().AddView(model.get());
    Exec(
        "INSERT INTO Temp2 (RecID, Surname, Forename, Yr_Reg, Yr, Reg, House, Language, Selected)"
        " VALUES ('R1', 'Adams', 'Amy', '7A', '7', '7A', 'Red', '1', 0),"
        " ('R2', 'Baker', 'Ben', '7B', '7', '7B', 'Blue', '1', 0),"
        " ('R3', 'Cole', 'Cy', '8A', '8', '8A', 'Red', '1', 0)");
    Exec(
        "INSERT INTO CurrentDay (RecID, Forename, Surname, SchoolID, Session, Status, CallID, "
        "DayPhone, Phone2, Block1, Phone1Desc, Phone2Desc, Response1, Response2, Yr, Reg) VALUES "
        "('R1', 'Amy', 'Adams', 5, 'AM', 'Call queuing', 812, '07700900001', '07700900002', 1, "
        "'Mum Home', 'Mum Mobile', '', '', '7', '7A')");
    model->FillList("");
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(sim->AddTrace({{"call_ID", "812"},
                                 {"TelephoneNo", "0770090000" + std::to_string(i + 1)},
                                 {"TimeStart", "2024-03-04T09:1" + std::to_string(i) + ":00"},
                                 {"Duration", "20"},
                                 {"Description", "No answer"}}));
  }
  void TearDown() override {
    Doc().DeleteInternetSession();
    CallListFixture::TearDown();
  }
  wxWindow* Open(const std::string& name, std::map<std::string, std::string> fields = {}) {
    wxWindow* window = CreatePupilDialogWindow(nullptr, Doc(), name, fields);
    EXPECT_NE(nullptr, window) << name;
    if (window) {
      window->Show();
      RunEventLoopFor(100);
    }
    return window;
  }
  void Click(wxWindow* window, int id, wxEventType type = wxEVT_BUTTON, int value = 0) {
    wxWindow* control = window->FindWindow(id);
    ASSERT_NE(nullptr, control) << id;
    if (auto* list = dynamic_cast<wxListBox*>(control)) list->SetSelection(value);
    wxCommandEvent event(type, id);
    event.SetInt(value);
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
    RunEventLoopFor(50);
  }
  void Shoot(wxWindow* window, const std::string& name) {
    RunEventLoopFor(150);
    const char* dir = std::getenv("PV_BINARY_DIR");
    const wxRect rect = window->GetScreenRect();
    wxBitmap shot(rect.width, rect.height);
    {
      wxScreenDC screen;
      wxMemoryDC memory(shot);
      memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const std::string file = std::string(dir ? dir : ".") + "/pupildialogs_" + name + ".png";
    EXPECT_TRUE(shot.SaveFile(file, wxBITMAP_TYPE_PNG)) << file;
    window->Destroy();
    RunEventLoopFor(20);
  }

  std::unique_ptr<SimProcess> sim;
  // Views a test adds; the document keeps them until it ends.
  std::vector<std::unique_ptr<calllist::CallListModel>> lists;
};

TEST_F(DialogWindowsTest, EachWindowOpensInATellingState) {
  wxWindow* sheet = Open("CMyPropertySheet1", {{"Line", "0"}});
  ASSERT_NE(nullptr, sheet);
  // The blocked number is drawn grey; a queuing call may be stopped, not sent again.
  EXPECT_EQ(wxColour(200, 200, 200), sheet->FindWindow(1026)->GetForegroundColour());
  EXPECT_TRUE(sheet->FindWindow(1152)->IsEnabled());
  EXPECT_FALSE(sheet->FindWindow(1153)->IsEnabled());
  EXPECT_FALSE(sheet->FindWindow(1055)->IsEnabled());
  Shoot(sheet, "contact_details");

  wxWindow* select = Open("CSelectPupilsDlg");
  ASSERT_NE(nullptr, select);
  Click(select, 1199, wxEVT_LISTBOX, 4);
  Click(select, 1195);
  EXPECT_EQ(3, static_cast<wxListCtrl*>(select->FindWindow(1209))->GetItemCount());
  EXPECT_TRUE(select->FindWindow(wxID_OK)->IsEnabled());
  Shoot(select, "select_students");

  wxWindow* blocked = Open("CSelectBlockedParentsDlg");
  ASSERT_NE(nullptr, blocked);
  Click(blocked, 1199, wxEVT_LISTBOX, 4);
  Click(blocked, 1195);
  Shoot(blocked, "first_parent");

  Doc().m_Languages[0] = {1, "English", 0, "en"};
  Doc().m_Languages[1] = {2, "Polish", 0, "pl"};
  Doc().m_nLanguageCount = 2;
  wxWindow* languages = Open("CManageLanguagesDlg");
  ASSERT_NE(nullptr, languages);
  Click(languages, 1199, wxEVT_LISTBOX, 4);
  Shoot(languages, "language_scripts");

  wxWindow* attempts = Open("CContactAttemptsDlg", {{"RecID", "R1"}, {"CallID", "812"}});
  ASSERT_NE(nullptr, attempts);
  EXPECT_EQ(3, static_cast<wxListCtrl*>(attempts->FindWindow(1418))->GetItemCount());
  Shoot(attempts, "contact_attempts");

  Exec("INSERT INTO Filter (ID, FilterData, WSID) VALUES (1, '8', 3)");
  wxWindow* filters = Open("CFilterClassIDPage");
  ASSERT_NE(nullptr, filters);
  EXPECT_EQ(1, static_cast<wxListCtrl*>(filters->FindWindow(1006))->GetItemCount());
  Shoot(filters, "filters");

  Doc().LESSON = 1;
  wxWindow* session = Open("CSelectSession");
  ASSERT_NE(nullptr, session);
  Shoot(session, "select_session");

  for (const char* name : {"contact_details", "select_students", "first_parent", "language_scripts",
                           "contact_attempts", "filters", "select_session"}) {
    const char* dir = std::getenv("PV_BINARY_DIR");
    EXPECT_TRUE(
        std::filesystem::exists(std::string(dir ? dir : ".") + "/pupildialogs_" + name + ".png"))
        << name;
  }
}

// Print on the attempts list: through the print dialog into a PDF titled "Contact Attempt
// Report" with the pupil, the date and every attempt.
TEST_F(DialogWindowsTest, ContactAttemptsPrintToPdf) {
  wxWindow* attempts = Open("CContactAttemptsDlg", {{"RecID", "R1"}, {"CallID", "812"}});
  ASSERT_NE(nullptr, attempts);
  const std::string pdfPath = DriveS("attempts.pdf");
  Prompter().PushFields({{"File", pdfPath}});
  Prompter().Push(IDOK);  // the message that names the file
  Click(attempts, 1419);
  ASSERT_GE(Prompter().Calls().size(), 2u);
  EXPECT_EQ(printing::kPrintDialogName, Prompter().Calls().end()[-2].name);
  EXPECT_NE(std::string::npos, Prompter().Calls().back().text.find(pdfPath));
  EXPECT_EQ(1, pdf::Pages(pdfPath));
  EXPECT_TRUE(pdf::Landscape(pdfPath));
  const std::string text = pdf::Text(pdfPath);
  for (const std::string& expected :
       {std::string("Contact Attempt Report"), std::string("Student name: Amy Adams"),
        "Date: " + pupildialogs::TodayText(), std::string("Phone/Email"),
        std::string("Description"), std::string("07700900001"), std::string("07700900003"),
        std::string("09:12:00"), std::string("No answer")})
    EXPECT_NE(std::string::npos, text.find(expected)) << expected;
  EXPECT_EQ(0, Doc().m_bPrintContactAttempts);
  attempts->Destroy();
  RunEventLoopFor(20);
}

// The office's prompter, with the Select Students dialog run as the real window, modally:
// the whole school is chosen and OK pressed, as the office does. Before OK the day log's
// disk fills, so that the chosen pupils' rows raise a box while the database is held.
class SelectingPrompter : public pv::IPrompter {
 public:
  SelectingPrompter(pv::IPrompter& inner, CParvistoPDoc& doc, std::function<void()> beforeOk)
      : inner_(inner), doc_(doc), beforeOk_(std::move(beforeOk)) {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override {
    return inner_.MessageBox(text, caption, style);
  }
  bool ChooseFile(const std::string& title, const std::string& filter, bool save,
                  std::string& path) override {
    return inner_.ChooseFile(title, filter, save, path);
  }
  bool ChooseFolder(const std::string& title, std::string& path) override {
    return inner_.ChooseFolder(title, path);
  }
  int RunDialog(const std::string& name, std::map<std::string, std::string>& fields) override {
    if (name != "CSelectPupilsDlg") return inner_.RunDialog(name, fields);
    std::unique_ptr<wxWindow> window(CreatePupilDialogWindow(nullptr, doc_, name, fields));
    auto* dialog = dynamic_cast<wxDialog*>(window.get());
    if (dialog == nullptr) return IDCANCEL;
    auto click = [dialog](int id, wxEventType type, int value) {
      wxWindow* control = dialog->FindWindow(id);
      if (auto* list = dynamic_cast<wxListBox*>(control)) list->SetSelection(value);
      wxCommandEvent event(type, id);
      event.SetInt(value);
      event.SetEventObject(control);
      control->GetEventHandler()->ProcessEvent(event);
    };
    dialog->CallAfter([this, click] {
      click(1199, wxEVT_LISTBOX, 4);  // the whole school
      click(1195, wxEVT_BUTTON, 0);   // Add All
      beforeOk_();
      click(wxID_OK, wxEVT_BUTTON, 0);
    });
    return dialog->ShowModal() == wxID_OK ? IDOK : IDCANCEL;
  }

 private:
  pv::IPrompter& inner_;
  CParvistoPDoc& doc_;
  std::function<void()> beforeOk_;
};

// Select Students while another workstation sends its calls: the dialog adds the chosen
// pupils, the box raised while it held the database is shown when the command ends, its
// please-wait window is gone and the list shows the new rows.
TEST_F(DialogWindowsTest, SelectStudentsWhileAnotherWorkstationSendsEndsInFull) {
  Doc().InterfaceType = 8;
  Doc().m_nMISKind = 3;
  Doc().m_strSchID = "5";
  Exec("UPDATE DbBusy SET Busy = 2");
  Doc().m_nLastDbBusy = 1;
  const std::string logFolder = Doc().LogFilePath;
  SelectingPrompter selecting(Prompter(), Doc(), [&] {
    // The day's file can take no more, as on a full disk.
    const std::string full = DriveS("fulllog");
    std::filesystem::create_directories(full);
    char day[32];
    const std::tm tm = pv::LocalTime(pv::GetClock().Now());
    std::strftime(day, sizeof day, "%d-%m-%Y.txt", &tm);
    std::filesystem::create_symlink("/dev/full", full + "/" + day);
    Doc().LogFilePath = full + "/";
    Doc().OpenLog();
  });
  Doc().SetPrompter(&selecting);
  // The call list as the main window's second pane holds it (the first is Quick Launch).
  auto* list = new calllist::CallListModel(Doc());
  lists.emplace_back(list);
  Doc().AddView(list);
  list->FillList("");
  ASSERT_EQ(1u, list->Lines().size());
  const size_t shown = Prompter().Calls().size();
  Doc().OnSelectStudents();
  Doc().SetPrompter(&Prompter());
  Doc().LogFilePath = logFolder;
  Doc().OpenLog();
  EXPECT_EQ("R1\nR2\nR3\n", Dump("SELECT DISTINCT RecID FROM CurrentDay ORDER BY RecID"));
  std::vector<std::string> boxes;
  for (size_t i = shown; i < Prompter().Calls().size(); ++i)
    if (Prompter().Calls()[i].kind == "MessageBox") boxes.push_back(Prompter().Calls()[i].text);
  EXPECT_EQ(1u, boxes.size());
  boxes.resize(1);
  EXPECT_NE(std::string::npos, boxes[0].find("could not write to its day log")) << boxes[0];
  EXPECT_FALSE(Doc().IsWaitOpen());
  // Refilled: the rows the dialog added are shown beside the one listed before.
  EXPECT_EQ(3u, list->Lines().size());
}

}  // namespace
