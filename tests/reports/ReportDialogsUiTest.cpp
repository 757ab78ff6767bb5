// The report windows on screen, with a screenshot of each kept beside the build for review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <set>

#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

#include "calllist/ui/ParvistoPView.h"
#include "controls/ui/PrintSupport.h"
#include "core/ui/MainFrame.h"
#include "controls/ui/ShortDatePicker.h"
#include "reports/ui/ReportDetailWnd.h"
#include "reports/ui/ReportListDlgs.h"
#include "reports/ui/ReportWizardDlg.h"
#include "tests/controls/PdfReader.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/reports/ReportsFixture.h"

namespace {

// Saved only in the runs that take screenshots, one window per process.
void Screenshot(wxWindow& window, const std::string& name) {
  RunEventLoopFor(300);
  if (!std::getenv("PV_SCREENSHOTS")) return;
  const char* dir = std::getenv("PV_BINARY_DIR");
  const std::string path = std::string(dir ? dir : ".") + "/" + name + ".png";
  const wxRect area = window.GetScreenRect();
  wxBitmap shot(area.GetWidth(), area.GetHeight());
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, area.GetWidth(), area.GetHeight(), &screen, area.GetX(), area.GetY());
  }
  EXPECT_TRUE(shot.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
}

template <typename T>
T* Child(wxWindow& parent, int id) {
  return dynamic_cast<T*>(parent.FindWindow(id));
}

class ReportDialogsUiTest : public ReportsFixture {};

// Runs the wizard from `page` as the command runs it, `look` acting while it runs.
void RunWizardOn(CReportWizardDlg* wizard, int page, std::function<void()> look) {
  wizard->CallAfter([wizard, look] {
    RunEventLoopFor(300);
    look();
    wizard->EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(wizard->RunWizard(wizard->Page(page)));
  wizard->Destroy();
  RunEventLoopFor(50);
}

// One page of the wizard on a window of its own. Xvfb without a window manager shows only
// the first window a program maps, so each screenshot test runs in a process of its own
// (tests/reports/CMakeLists.txt).
void ShowWizardPage(CParvistoPDoc& doc, int page) {
  doc.m_YearList = {"Y7", "Y8"};
  std::map<std::string, std::string> fields;
  auto* wizard = new CReportWizardDlg(nullptr, doc, fields);
  wizard->FitToPage(wizard->Page(1));
  wizard->ShowPage(wizard->Page(1));
  if (page > 1) wizard->ShowPage(wizard->Page(page));
  if (page == 1) wizard->SelectReport(1);
  if (page == 2) wizard->SelectGroup(1);
  wizard->Centre();
  wizard->Show();
  wizard->Raise();
  RunEventLoopFor(500);
  if (page == 1) {
    auto* number = Child<wxChoice>(*wizard->Page(1), 1002);
    ASSERT_NE(nullptr, number);
    EXPECT_TRUE(number->IsShown());
    EXPECT_EQ("4", number->GetStringSelection());
  }
  if (page == 2) {
    auto* values = Child<wxChoice>(*wizard->Page(2), 1164);
    ASSERT_NE(nullptr, values);
    EXPECT_EQ(2u, values->GetCount());
    EXPECT_EQ("Y7", values->GetStringSelection());
  }
  Screenshot(*wizard, "reports_wizard_page" + std::to_string(page));
  wizard->Hide();
  wizard->Destroy();
  RunEventLoopFor(50);
}

TEST_F(ReportDialogsUiTest, ShotWizardPage1) { ShowWizardPage(Doc(), 1); }
TEST_F(ReportDialogsUiTest, ShotWizardPage2) { ShowWizardPage(Doc(), 2); }
TEST_F(ReportDialogsUiTest, ShotWizardPage3) { ShowWizardPage(Doc(), 3); }

TEST_F(ReportDialogsUiTest, ShotReportDetail) {
  ASSERT_TRUE(sim->AddResult({{"date_in", "2009-01-05T08:31:02"},
                              {"call_ID", "5001"},
                              {"reason", "post"},
                              {"action1", "1"},
                              {"main_reason", "Ill"},
                              {"st_telephone1", "01632960001"},
                              {"st_telephone2", "07700900001"}},
                             13));
  ASSERT_TRUE(sim->AddResult({{"date_in", "2009-01-06T09:00:00"},
                              {"call_ID", "5002"},
                              {"reason", "late"},
                              {"st_telephone1", "01632960002"}},
                             13));
  std::map<std::string, std::string> row = {
      {"Line", "0"},          {"RecID", "1001"},    {"Surname", "Adams"},
      {"Forename", "Amy"},    {"Class", "7B"},      {"Count", "2"},
      {"From", "05-01-2009"}, {"To", "09-01-2009"}, {"Kind", "11"}};
  CReportDetailWnd wnd(nullptr, Doc(), row);
  wnd.Centre();
  wnd.Show();
  wnd.Raise();
  RunEventLoopFor(500);
  ASSERT_EQ(2, wnd.List()->GetItemCount());
  EXPECT_EQ("01632960001", Child<wxTextCtrl>(wnd, 1026)->GetValue());
  wnd.SelectLine(1);
  EXPECT_EQ("01632960002", Child<wxTextCtrl>(wnd, 1026)->GetValue());
  EXPECT_EQ("", Child<wxTextCtrl>(wnd, 1025)->GetValue());
  EXPECT_EQ("Adams", Child<wxTextCtrl>(wnd, 1017)->GetValue());
  Screenshot(wnd, "reports_report_detail");
  wnd.Hide();
}

// Print: the report's title, the pupil and the dates over every line, hidden columns left out,
// long reasons wrapped; the button goes through the print dialog, whose "File" answer is a PDF.
TEST_F(ReportDialogsUiTest, PrintGivesAPdfWithTitleAndEveryLine) {
  const std::string longReason =
      "Parent rang back twice and asked the school to call again after the doctor's visit";
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(sim->AddResult({{"date_in", "2009-01-0" + std::to_string(5 + i % 4) + "T08:31:02"},
                                {"call_ID", std::to_string(6000 + i)},
                                {"reason", i % 2 ? "late" : "post"},
                                {"main_reason", i == 3 ? longReason : "Ill" + std::to_string(i)},
                                {"st_telephone1", "0163296" + std::to_string(1000 + i)}},
                               13));
  std::map<std::string, std::string> row = {
      {"Line", "0"},          {"RecID", "1001"},    {"Surname", "Adams"},
      {"Forename", "Amy"},    {"Class", "7B"},      {"Count", "12"},
      {"From", "05-01-2009"}, {"To", "09-01-2009"}, {"Kind", "11"}};
  CReportDetailWnd wnd(nullptr, Doc(), row);
  ASSERT_EQ(12, wnd.List()->GetItemCount());

  const std::string pdfPath = DriveS("detail.pdf");
  Prompter().PushFields({{"File", pdfPath}});
  Prompter().Push(IDOK);  // the message that names the file
  wxCommandEvent click(wxEVT_BUTTON, 1461);
  click.SetEventObject(wnd.FindWindow(1461));
  wnd.FindWindow(1461)->GetEventHandler()->ProcessEvent(click);

  ASSERT_GE(Prompter().Calls().size(), 2u);
  const auto& dialog = Prompter().Calls().end()[-2];
  EXPECT_EQ(printing::kPrintDialogName, dialog.name);
  EXPECT_EQ("Report Detail (Persistant Truant)", dialog.fields.at("DocName"));
  EXPECT_NE(std::string::npos, Prompter().Calls().back().text.find(pdfPath));
  ASSERT_GE(pdf::Pages(pdfPath), 1);
  EXPECT_TRUE(pdf::Landscape(pdfPath));
  const std::string text = pdf::Text(pdfPath);
  for (const char* expected : {"Report Detail (Persistant Truant)", "Student name: Amy Adams",
                               "Date: 05-01-2009 - 09-01-2009", "Date", "Session", "Reason", "PM",
                               "LATE", "Ill0", "Ill11"})
    EXPECT_NE(std::string::npos, text.find(expected)) << expected;
  const auto words = pdf::Words(pdfPath);
  std::set<std::string> printed;
  for (const pdf::Word& w : words) printed.insert(w.text);
  for (int i = 0; i < 12; ++i) {
    if (i != 3) {
      EXPECT_EQ(1u, printed.count("Ill" + std::to_string(i))) << i;
    }
    // Numbers and call ids are hidden columns: on screen for the fields, not on paper.
    EXPECT_EQ(std::string::npos, text.find("0163296" + std::to_string(1000 + i))) << i;
    EXPECT_EQ(std::string::npos, text.find(std::to_string(6000 + i))) << i;
  }
  // The long reason wraps onto more lines of its cell and keeps every word.
  const pdf::Word first = pdf::Find(words, "Parent");
  const pdf::Word last = pdf::Find(words, "visit");
  EXPECT_GT(last.y, first.y + 5);

  // An empty detail prints nothing and asks nothing.
  const size_t asked = Prompter().Calls().size();
  wnd.List()->DeleteAllItems();
  EXPECT_FALSE(wnd.Print());
  EXPECT_EQ(asked, Prompter().Calls().size());
}

TEST_F(ReportDialogsUiTest, NoMatchCannotBeConfirmed) {
  std::map<std::string, std::string> fields = {
      {"Rows", "No match\t\t\t\n"}, {"NoMatch", "1"}, {"NoteMode", "1"}};
  CConfirmPupilDlg dlg(nullptr, Doc(), fields);
  dlg.Show();
  dlg.List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  RunEventLoopFor(100);
  EXPECT_FALSE(dlg.FindWindow(wxID_OK)->IsEnabled());
  dlg.Hide();

  std::map<std::string, std::string> found = {{"Rows", "Amy\tSmith\t7B\t1\n"}, {"NoMatch", "0"}};
  CConfirmPupilDlg pick(nullptr, Doc(), found);
  pick.Show();
  EXPECT_FALSE(pick.FindWindow(wxID_OK)->IsEnabled());
  pick.List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  RunEventLoopFor(100);
  EXPECT_TRUE(pick.FindWindow(wxID_OK)->IsEnabled());
  pick.Hide();
}

TEST_F(ReportDialogsUiTest, WizardPagesAsTheCommandRunsThem) {
  Doc().m_YearList = {"Y7", "Y8"};
  std::map<std::string, std::string> fields;
  auto* wizard = new CReportWizardDlg(nullptr, Doc(), fields);
  RunWizardOn(wizard, 1, [&] {
    wizard->SelectReport(1);
    auto* number = Child<wxChoice>(*wizard->Page(1), 1002);
    ASSERT_NE(nullptr, number);
    EXPECT_TRUE(number->IsShown());
    EXPECT_EQ("4", number->GetStringSelection());
    // The numbers 1 to 9.
    ASSERT_EQ(9u, number->GetCount());
    for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(std::to_string(i + 1), number->GetString(i));
    EXPECT_FALSE(wizard->FindWindow(wxID_BACKWARD)->IsEnabled());
    EXPECT_TRUE(wizard->ShowPage(wizard->Page(2)));
    wizard->SelectGroup(5);  // Surname
    EXPECT_TRUE(Child<wxTextCtrl>(*wizard->Page(2), 1003)->IsShown());
    // Next with the name empty stays, saying why; with a surname it goes on.
    EXPECT_FALSE(wizard->ShowPage(wizard->Page(3)));
    ASSERT_EQ(1u, Prompter().Calls().size());
    EXPECT_EQ("Please enter a name to continue", Prompter().Calls()[0].text);
    Child<wxTextCtrl>(*wizard->Page(2), 1003)->ChangeValue("Smith");
    EXPECT_TRUE(wizard->ShowPage(wizard->Page(3)));
    // Both dates as dd/mm/yyyy, as every other date of the program, whatever the locale;
    // a date typed so (or with a two-digit year) is taken, another text leaves the last
    // good date.
    for (int id : {1162, 1163}) {
      auto* picker = Child<CShortDatePicker>(*wizard->Page(3), id);
      ASSERT_NE(nullptr, picker) << id;
      EXPECT_EQ(wxDateTime::Today().Format("%d/%m/%Y"), picker->GetValue()) << id;
      picker->SetValue("04/03/2024");
      EXPECT_EQ(wxDateTime(4, wxDateTime::Mar, 2024), picker->GetDate());
      picker->SetValue("05/03/24");
      EXPECT_EQ(wxDateTime(5, wxDateTime::Mar, 2024), picker->GetDate());
      picker->SetValue("31/02/2024");
      EXPECT_EQ(wxDateTime(5, wxDateTime::Mar, 2024), picker->GetDate());
    }
  });
  EXPECT_EQ(0u, fields.count("Finished"));
}

// The Report Wizard's report printed through File, Print: a report the service returned
// no rows for, run after one it returned rows for, names the period chosen for it, not
// the earlier report's; so does the same report after a restart, when the program has
// nothing but the kept choice to name it by.
TEST_F(ReportDialogsUiTest, AnEmptyReportNamesItsChosenPeriodAfterAFullOneAndAfterARestart) {
  auto run = [&](const std::string& start, const std::string& end, bool empty) {
    Prompter().PushFields({{"Report", "Absent Report"},
                           {"NumberIndex", "0"},
                           {"Group", "All pupils"},
                           {"GroupValue", ""},
                           {"NameText", ""},
                           {"StartDate", start},
                           {"EndDate", end},
                           {"Finished", "1"}});
    if (empty) Prompter().Push(IDOK);  // "There were no data to retrieve ..."
    Doc().OnReportWizard();
  };
  auto print = [&](CMainFrame& frame, const std::string& name) {
    const std::string path = DriveS(name);
    // The message that names the file is left unanswered: a print that did not show it
    // leaves no answer behind for the next prompt.
    Prompter().PushFields({{"File", path}, {"FromPage", "1"}, {"ToPage", "65535"}});
    wxCommandEvent event(wxEVT_MENU, CMainFrame::ToWxId(ID_FILE_PRINT));
    frame.ProcessWindowEvent(event);
    EXPECT_NE(std::string::npos, Prompter().Calls().back().text.find(path));
    return std::regex_replace(pdf::Text(path), std::regex("\\s+"), " ");
  };
  Doc().SchName = "Hill School";
  auto* frame = new CMainFrame(Doc());
  frame->SetSize(1200, 700);
  frame->Show();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(sim->AddResult({{"call_ID", std::to_string(7001 + i)},
                                {"student_ID", std::to_string(1001 + i)},
                                {"first_name", "Amy"},
                                {"last_name", "Adams" + std::to_string(i)}},
                               1));  // the service's answer to the absent report too
  run("14/12/2026", "18/12/2026", false);
  std::string text = print(*frame, "full.pdf");
  EXPECT_NE(std::string::npos,
            text.find("Historic Activity Report From : 14/12/2026 To : 18/12/2026"))
      << text;
  EXPECT_NE(std::string::npos, text.find("Adams2")) << text;

  ASSERT_TRUE(sim->Reset());
  run("01/07/2026", "03/07/2026", true);
  EXPECT_EQ("There were no data to retrieve for specified dates", Prompter().Calls().back().text);
  text = print(*frame, "empty.pdf");
  const std::string chosen = "Historic Activity Report From : 01/07/2026 To : 03/07/2026";
  EXPECT_NE(std::string::npos, text.find(chosen)) << text;
  EXPECT_NE(std::string::npos, text.find("No data found")) << text;
  EXPECT_EQ(std::string::npos, text.find("/12/2026")) << text;
  frame->Close(true);
  RunEventLoopFor(20);

  // A restart: a new program's document on the same database, profile and day.
  {
    CParvistoPDoc again;
    again.SetProgramFolder(Prog(""));
    again.SetPrompter(&Prompter());
    again.SchID = 5;
    again.WSID = 3;
    again.SchName = "Hill School";
    again.LogFilePath = "S:\\Logs";
    again.OpenLog();
    ASSERT_EQ(1, again.OpenCurrentDay("PV_DATA_P"));
    ASSERT_EQ(1, again.OpenPreviousDay("PV_DATA_P"));
    ASSERT_EQ(1, again.OpenReportWizard("PV_DATA_P"));
    ASSERT_EQ(0, again.m_tReportFrom);
    auto* restarted = new CMainFrame(again);
    restarted->SetSize(1200, 700);
    restarted->Show();
    again.m_nDisplayMode = kModeAbsenceReport;
    again.RefreshViews();
    text = print(*restarted, "restarted.pdf");
    EXPECT_NE(std::string::npos, text.find(chosen)) << text;
    EXPECT_EQ(std::string::npos, text.find("1970")) << text;
    restarted->Close(true);
    RunEventLoopFor(20);
  }
}

}  // namespace

namespace {

// A report for a period the service has nothing for: after its box the main window is
// back at the list it showed, with its lines and counts, and the view list at its entry.
TEST_F(ReportDialogsUiTest, AnEmptyPeriodLeavesTheListAsItWas) {
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, Forename, Yr, Reg, Yr_Reg, SchoolID, Session, "
      "Status) VALUES ('R1', 'Adams', 'Amy', '7', '7B', '7 7B', 5, 'AM', 'Ready to Call'), "
      "('R2', 'Brown', 'Ben', '8', '8C', '8 8C', 5, 'AM', 'Ready to Call')");
  auto* frame = new CMainFrame(Doc());
  frame->SetSize(1200, 700);
  frame->Show();
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    if (mode == 1)
      Exec(
          "INSERT INTO PreviousDay (RecID, Surname, Forename, Yr, Reg, Yr_Reg, SchoolID, "
          "Session, Status, [Date]) VALUES ('R9', 'Cole', 'Cat', '9', '9A', '9 9A', 5, 'AM', "
          "'Aware ', '2026-12-24 00:00:00')");
    wxCommandEvent choose(
        wxEVT_MENU, CMainFrame::ToWxId(mode == 0 ? ID_VIEW_CURRENT_DAY : ID_VIEW_LAST_DAY_USED));
    frame->ProcessWindowEvent(choose);
    auto* list = dynamic_cast<wxListCtrl*>(frame->CallList());
    ASSERT_NE(nullptr, list);
    const int lines = list->GetItemCount();
    ASSERT_EQ(mode == 0 ? 2 : 1, lines);
    const std::string count = std::to_string(Doc().m_nListedPupils);

    Prompter().PushFields({{"Report", "Absent Report"},
                           {"NumberIndex", "0"},
                           {"Group", "All pupils"},
                           {"GroupValue", ""},
                           {"NameText", ""},
                           {"StartDate", "01/07/2026"},
                           {"EndDate", "03/07/2026"},
                           {"Finished", "1"}});
    Prompter().Push(IDOK);  // "There were no data to retrieve ..."
    Doc().OnReportWizard();
    EXPECT_EQ("There were no data to retrieve for specified dates", Prompter().Calls().back().text);
    RunEventLoopFor(50);
    EXPECT_EQ(mode, Doc().m_nDisplayMode);
    EXPECT_EQ(mode, frame->ToolBar()->ViewModeCombo()->GetSelection());
    EXPECT_EQ(lines, list->GetItemCount());
    EXPECT_EQ(count, std::to_string(Doc().m_nListedPupils));
  }
  frame->Close(true);
  RunEventLoopFor(20);
}

}  // namespace
