// The Contact details sheet, the stop-call window, the language-scripts window and the
// filters window driven through their controls on a real display: what each path writes
// into the call list, and to which pupil's row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "tests/pupildialogs_ui/SimulatedService.h"
#include "controls/ui/HyperLink.h"
#include "controls/ui/MediaPlayerCtrl.h"
#include "mis/MisComponents.h"
#include "mis/SIMS.h"
#include "platform/Opener.h"
#include "pupildialogs/ContactSheet.h"
#include "pupildialogs/ui/PupilDialogWindows.h"
#include "testing/misstandins/MisStandIns.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/calllist_db/CallListFixture.h"
#include "tests/controls/WxTestEnv.h"

namespace {

using pv::testing::SimProcess;

const char* const kRowColumns =
    "RecID, Forename, Surname, SchoolID, Session, Status, CallID, DayPhone, Response1, "
    "Response2, DateExpected, TextMessage, MsgPath, TimeResponse, MinsLate";

class ContactSheetWindowTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    StartSimulatedService(Doc(), sim);
    if (HasFatalFailure()) return;
    Doc().m_strAudioHost = sim->HostPort();
    Doc().VoiceMsg = 1;  // the player is given the audio host's address
    Doc().AddView(model.get());
    const char* codes[][2] = {
        {"N", "No reason"}, {"L", "Late"}, {"I", "Illness"}, {"U", "Late after"}};
    for (int i = 0; i < 4; ++i) {
      Doc().m_AttCodes[i].Code = codes[i][0];
      Doc().m_AttCodes[i].Name = codes[i][1];
    }
    // Amended reports stay queued for the next Send/Receive.
    static_cast<CDocSettings&>(Doc()).UpdateReports = 1;
  }
  void TearDown() override {
    for (wxWindow* w : opened) w->Destroy();
    RunEventLoopFor(20);
    pv::SetMisComponents(nullptr);
    Doc().DeleteInternetSession();
    CallListFixture::TearDown();
  }

  void AddRow(const std::string& values) {
    Exec(std::string("INSERT INTO CurrentDay (") + kRowColumns + ") VALUES (" + values + ")");
    model->FillList("");
  }
  int LineOf(const std::string& recId) {
    for (size_t i = 0; i < model->LineCount(); ++i)
      if (model->Lines()[i].cells[0] == recId) return static_cast<int>(i);
    ADD_FAILURE() << recId;
    return 0;
  }
  std::string Row(const std::string& recId, const std::string& columns) {
    return Dump("SELECT " + columns + " FROM CurrentDay WHERE RecID='" + recId + "'");
  }

  wxDialog* OpenSheet(int line) {
    std::map<std::string, std::string> fields = {{"Line", std::to_string(line)}};
    auto* sheet = dynamic_cast<wxDialog*>(
        CreatePupilDialogWindow(nullptr, Doc(), "CMyPropertySheet1", fields));
    EXPECT_NE(nullptr, sheet);
    if (sheet) opened.push_back(sheet);
    return sheet;
  }
  // The two pages reuse control ids, as their dialog resources did: an id of the Amend
  // Report page is looked up on that page.
  static bool Shown(wxWindow* window, int id) {
    wxWindow* control = Control(window, id);
    return control && control->IsShown();
  }
  static wxWindow* Control(wxWindow* window, int id) {
    static const std::set<int> amendIds = {1002, 1017, 1018, 1031, 1009, 1154, 1003, 1182,
                                           1064, 1037, 1183, 1447, 1454, 1502, 1076};
    for (wxWindow* child : window->GetChildren()) {
      auto* book = dynamic_cast<wxNotebook*>(child);
      if (!book || !amendIds.count(id)) continue;
      for (size_t p = 0; p < book->GetPageCount(); ++p)
        if (book->GetPageText(p) == "Amend Report") window = book->GetPage(p);
    }
    wxWindow* control = window->FindWindow(id);
    EXPECT_NE(nullptr, control) << id;
    return control;
  }
  static void Press(wxWindow* window, int id) {
    wxWindow* control = Control(window, id);
    if (!control) return;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
  }
  // Typing: the text control's change event runs as for a key.
  // An edit box, or the text of a date box.
  static void Type(wxWindow* window, int id, const std::string& text) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(Control(window, id)))
      edit->SetValue(wxString::FromUTF8(text));
    else if (auto* box = dynamic_cast<wxComboCtrl*>(Control(window, id)))
      box->SetValue(wxString::FromUTF8(text));
  }
  // A check box set as a click sets it.
  static void Tick(wxWindow* window, int id, bool ticked) {
    auto* box = dynamic_cast<wxCheckBox*>(Control(window, id));
    ASSERT_NE(nullptr, box) << id;
    box->SetValue(ticked);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetInt(ticked ? 1 : 0);
    click.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(click);
  }
  static std::string Text(wxWindow* window, int id) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(Control(window, id)))
      return edit->GetValue().ToStdString(wxConvUTF8);
    auto* box = dynamic_cast<wxComboCtrl*>(Control(window, id));
    return box ? box->GetValue().ToStdString(wxConvUTF8) : "?";
  }
  static std::string PlayerURL(wxWindow* sheet) {
    auto* player = dynamic_cast<CMediaPlayerCtrl*>(Control(sheet, 1037));
    return player ? player->URL() : "?";
  }
  // A left click on a link: the button goes down and up inside it.
  static void ClickLink(wxWindow* window, int id) {
    wxWindow* link = Control(window, id);
    if (!link) return;
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
      wxMouseEvent mouse(type);
      mouse.SetPosition(wxPoint(3, 3));
      mouse.SetEventObject(link);
      link->GetEventHandler()->ProcessEvent(mouse);
    }
  }
  // Runs the dialog modally while `steps` drive it; a dialog that the steps left open is
  // cancelled so that a failing test never hangs.
  static int RunModal(wxDialog* dialog, const std::function<void()>& steps) {
    wxTheApp->CallAfter([dialog, steps] {
      steps();
      if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    return dialog->ShowModal();
  }
  // The modal dialog with this title that opens next, driven by `steps`.
  static void WhenOpen(const wxString& title, const std::function<void(wxDialog*)>& steps) {
    wxTheApp->CallAfter([title, steps] {
      for (wxWindow* w : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(w);
        if (!dialog || !dialog->IsModal() || dialog->GetTitle() != title) continue;
        steps(dialog);
        if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
        return;
      }
      ADD_FAILURE() << "no window " << title;
    });
  }
  bool Asked(const std::string& text) {
    for (const auto& call : Prompter().Calls())
      if (call.text == text) return true;
    return false;
  }
  void Shoot(wxWindow* window, const std::string& name) {
    window->Raise();
    window->Refresh();
    window->Update();
    RunEventLoopFor(1000);
    window->Update();
    // Kept beside the build and, for review, in the worktree's shots folder.
    EXPECT_TRUE(SaveScreenshot(window, "pupildialogs_" + name + ".png"));
    const char* shots = std::getenv("PV_SHOTS_DIR");
    if (shots && *shots) {
      std::filesystem::create_directories(shots);
      const char* dir = std::getenv("PV_BINARY_DIR");
      std::error_code ec;
      std::filesystem::copy_file(std::string(dir ? dir : ".") + "/pupildialogs_" + name + ".png",
                                 std::string(shots) + "/" + name + ".png",
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
  }

  std::unique_ptr<SimProcess> sim;
  std::vector<wxWindow*> opened;
};

// Stop call on the Contacts page, then OK: the sheet writes nothing over the cancelled row
// (no reason "none", no old minutes or further information), and the Amend Report page
// shows the stopped row.
TEST_F(ContactSheetWindowTest, StopCallThenOkKeepsTheStoppedRow) {
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Ready to Call', 0, '07700900123', '', '', '', 'was "
      "here', '', '', 7");
  AddRow(
      "'R2', 'Ben', 'Baker', 5, 'AM', 'Ready to Call', 0, '07700900124', '', '', '', 'other', "
      "'', '', 3");
  wxDialog* sheet = OpenSheet(LineOf("R1"));
  ASSERT_NE(nullptr, sheet);
  const int result = RunModal(sheet, [&] {
    WhenOpen("Stop call", [](wxDialog* stop) {
      Type(stop, 1002, "i");
      Press(stop, wxID_OK);
    });
    Press(sheet, 1152);
    EXPECT_EQ("Cancelled by user ", Text(sheet, 1154));
    EXPECT_EQ("I", Text(sheet, 1003));
    EXPECT_EQ("", Text(sheet, 1182));
    Press(sheet, wxID_OK);
  });
  EXPECT_EQ(wxID_OK, result);
  EXPECT_EQ("Cancelled by user |I - Illness||0|No date provided\n",
            Row("R1", "Status, Response2, TextMessage, MinsLate, DateExpected"));
  EXPECT_EQ("Ready to Call||other|3\n", Row("R2", "Status, Response2, TextMessage, MinsLate"));
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM UpdateCall"));
}

// Fwd, then OK: every field, the player's address and the page's changed state follow the
// pupil on screen, so this pupil's row and report get this pupil's text.
TEST_F(ContactSheetWindowTest, FwdThenOkWritesThePupilOnScreen) {
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Call Stopped', 811, '07700900123', 'Voice msg', '', '', "
      "'Amy note', '/msgs/811.wav', '09:10:00', 0");
  AddRow(
      "'R2', 'Ben', 'Baker', 5, 'AM', 'Call Stopped', 812, '07700900124', 'Voice msg', '', "
      "'05/03/2024', 'Ben note', '/msgs/812.wav', '09:11:00', 0");
  const int first = LineOf("R1");
  ASSERT_EQ(LineOf("R2"), first + 1);
  wxDialog* sheet = OpenSheet(first);
  ASSERT_NE(nullptr, sheet);
  EXPECT_EQ("https://" + sim->HostPort() + "/msgs/811.wav", PlayerURL(sheet));
  Type(sheet, 1182, "Amy note edited");
  Prompter().Push(IDNO);  // do not save Amy's row
  Press(sheet, 1001);
  EXPECT_EQ("Save current record?", Prompter().Calls().back().text);
  EXPECT_EQ("Baker", Text(sheet, 1017));
  EXPECT_EQ("Ben", Text(sheet, 1018));
  EXPECT_EQ("Ben note", Text(sheet, 1182));
  // The date expected as dd/mm/yy; the row keeps it as dd/mm/yyyy.
  EXPECT_EQ("05/03/24", Text(sheet, 1064));
  EXPECT_EQ("https://" + sim->HostPort() + "/msgs/812.wav", PlayerURL(sheet));
  RunModal(sheet, [&] {
    Type(sheet, 1003, "I");
    Press(sheet, wxID_OK);
  });
  EXPECT_EQ("I - Illness|[Ben note]|05/03/2024\n",
            Row("R2", "Response2, TextMessage, DateExpected"));
  EXPECT_EQ("812|I - Illness|[Ben note]\n",
            Dump("SELECT CallID, Response2, TextMessage FROM UpdateCall"));
  EXPECT_EQ("|Amy note\n", Row("R1", "Response2, TextMessage"));
}

// Send call again, then Save File: the row no longer names the old call's recording, so
// nothing of the old call is fetched.
TEST_F(ContactSheetWindowTest, SendCallAgainThenSaveFileFetchesNoOldRecording) {
  ASSERT_TRUE(sim->AddRecording("/msgs/812.wav", "RIFF-old-call"));
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Call Stopped', 812, '07700900123', 'Voice msg', 'I - "
      "Illness', '', 'note', '/msgs/812.wav', '09:10:00', 0");
  wxDialog* sheet = OpenSheet(0);
  ASSERT_NE(nullptr, sheet);
  EXPECT_EQ("https://" + sim->HostPort() + "/msgs/812.wav", PlayerURL(sheet));
  Press(sheet, 1153);
  EXPECT_EQ("||0\n", Row("R1", "MsgPath, TimeResponse, CallID"));
  EXPECT_EQ("", PlayerURL(sheet));
  EXPECT_EQ("", Text(sheet, 1003));
  Prompter().PushPath("S:\\saved.wav");
  Press(sheet, 1183);
  EXPECT_EQ("File download failed - please try again", Prompter().Calls().back().text);
  EXPECT_FALSE(std::filesystem::exists(DriveS("saved.wav")));
}

// A recording the audio host does not serve: the message, the log line, no file, and the
// player falls back to the host's address.
TEST_F(ContactSheetWindowTest, ARecordingThatCannotBeFetched) {
  Doc().VoiceMsg = 0;
  Doc().AudioPath = "S:\\Audio";
  std::filesystem::create_directories(DriveS("Audio"));
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Answered', 812, '07700900123', 'Voice msg', '', '', '', "
      "'/msgs/gone.wav', '09:10:00', 0");
  wxDialog* sheet = OpenSheet(0);
  ASSERT_NE(nullptr, sheet);
  EXPECT_EQ("https://" + sim->HostPort() + "/msgs/gone.wav", PlayerURL(sheet));
  Prompter().PushPath("S:\\saved.wav");
  Press(sheet, 1183);
  EXPECT_EQ("File download failed - please try again", Prompter().Calls().back().text);
  EXPECT_FALSE(std::filesystem::exists(DriveS("saved.wav")));
  EXPECT_FALSE(std::filesystem::exists(DriveS("saved.wav.part")));
  EXPECT_NE(std::string::npos, DayLog().find("Failed to download voice file"));
}

// OK after another workstation changed the row: the message, the log line, and neither
// that row nor any other pupil's row is written.
TEST_F(ContactSheetWindowTest, OkAfterTheRowChangedElsewhereWritesNothing) {
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Call Stopped', 811, '07700900123', '', '', '', 'note', '', "
      "'', 0");
  AddRow(
      "'R2', 'Ben', 'Baker', 5, 'AM', 'Call Stopped', 812, '07700900124', '', '', '', '', '', '', "
      "0");
  wxDialog* sheet = OpenSheet(LineOf("R1"));
  ASSERT_NE(nullptr, sheet);
  Exec(
      "UPDATE CurrentDay SET Response2='N - No reason', TextMessage='[by office 2]' WHERE "
      "RecID='R1'");
  RunModal(sheet, [&] {
    Type(sheet, 1003, "I");
    Press(sheet, wxID_OK);
  });
  EXPECT_TRUE(Asked("CAUTION: Failed to update record-please try again"));
  EXPECT_NE(std::string::npos, DayLog().find("was changed at another workstation"));
  EXPECT_EQ("N - No reason|[by office 2]\n", Row("R1", "Response2, TextMessage"));
  EXPECT_EQ("|\n", Row("R2", "Response2, TextMessage"));
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM UpdateCall"));
}

// The page's own writes (a block, another session) are not taken for another
// workstation's: OK afterwards cancels the row with the amended reason.
TEST_F(ContactSheetWindowTest, OwnChangesThenOkWrite) {
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Ready to Call', 0, '07700900123', '', '', '', '', '', "
      "'', 0");
  Exec("UPDATE CurrentDay SET Phone2='07700900456'");
  model->FillList("");
  wxDialog* sheet = OpenSheet(0);
  ASSERT_NE(nullptr, sheet);
  Tick(sheet, 1131, true);
  auto* session = dynamic_cast<wxChoice*>(Control(sheet, 1055));
  ASSERT_NE(nullptr, session);
  session->SetSelection(1);
  wxCommandEvent pick(wxEVT_CHOICE, 1055);
  pick.SetInt(1);
  pick.SetEventObject(session);
  session->GetEventHandler()->ProcessEvent(pick);
  RunModal(sheet, [&] {
    Type(sheet, 1003, "N");
    Type(sheet, 1182, "Dentist");
    Tick(sheet, 1145, false);       // a date is given
    Type(sheet, 1064, "24/12/26");  // typed as the box shows dates
    Press(sheet, wxID_OK);
  });
  EXPECT_FALSE(Asked("CAUTION: Failed to update record-please try again"));
  EXPECT_EQ("PM|1|Cancelled by user |N - No reason|[Dentist]|24/12/2026\n",
            Row("R1", "Session, Block2, Status, Response2, TextMessage, DateExpected"));
}

// The sheet on each list the office opens it from. A block ticked on the Contacts page and
// a reason typed on the Amend Report page, then OK or Fwd answered "Yes" to the save: the
// page's own writes are not taken for another workstation's, and the reason reaches the
// list's table. A block alone writes nothing of the Amend Report page. A row another
// workstation deleted meanwhile is refused, nothing written.
TEST_F(ContactSheetWindowTest, TheSheetOnEachListKeepsWhatWasTyped) {
  struct Case {
    int mode;
    const char* table;
    const char* reason;  // typed on the Amend Report page, "" for none
    bool fwd;            // leave by Fwd answered "Yes" instead of OK
    bool deleted;        // another workstation deletes the row before OK
    const char* want;    // Block2|Response2|TextMessage afterwards, "" when the row is gone
  };
  const Case cases[] = {
      {0, "CurrentDay", "I", false, false, "1|I - Illness|[note]\n"},
      {0, "CurrentDay", "I", true, false, "1|I - Illness|[note]\n"},
      {0, "CurrentDay", "", false, false, "1||note\n"},
      {0, "CurrentDay", "I", false, true, ""},
      {1, "PreviousDay", "I", false, false, "1|I - Illness|[note]\n"},
      {1, "PreviousDay", "I", true, false, "1|I - Illness|[note]\n"},
      {1, "PreviousDay", "", false, false, "1||note\n"},
      {1, "PreviousDay", "I", false, true, ""},
      {2, "ReportWizard", "I", false, false, "<null>|I - Illness|[note]\n"},
      {2, "ReportWizard", "I", true, false, "<null>|I - Illness|[note]\n"},
      {2, "ReportWizard", "I", false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + (c.fwd ? " Fwd" : " OK") + (c.deleted ? " deleted" : ""));
    for (const char* t : {"CurrentDay", "PreviousDay", "ReportWizard", "Restricted", "UpdateCall"})
      Exec(std::string("DELETE FROM ") + t);
    const size_t callsFrom = Prompter().Calls().size();
    const size_t logFrom = DayLog().size();
    auto asked = [&](const std::string& text) {
      for (size_t i = callsFrom; i < Prompter().Calls().size(); ++i)
        if (Prompter().Calls()[i].text == text) return true;
      return false;
    };
    Doc().m_nDisplayMode = c.mode;
    Exec(std::string("INSERT INTO ") + c.table +
         " (RecID, Forename, Surname, SchoolID, Session, Status, CallID, DayPhone, Phone2, "
         "Response2, TextMessage" +
         (c.mode > 0 ? ", Date" : "") +
         ") VALUES ('R1', 'Amy', 'Adams', 5, 'AM', 'Call Stopped', 811, '07700900123', "
         "'07700900456', '', 'note'" +
         (c.mode > 0 ? ", '01/03/2024'" : "") + ")");
    model->FillList("");
    ASSERT_EQ(1u, model->LineCount());
    wxDialog* sheet = OpenSheet(0);
    ASSERT_NE(nullptr, sheet);
    Tick(sheet, 1131, true);
    if (*c.reason) Type(sheet, 1003, c.reason);
    if (c.deleted) Exec(std::string("DELETE FROM ") + c.table);
    if (c.fwd) {
      Prompter().Push(IDYES);  // save the current record
      Press(sheet, 1001);
      EXPECT_TRUE(asked("Save current record?"));
    } else {
      RunModal(sheet, [&] { Press(sheet, wxID_OK); });
    }
    const std::string log = DayLog().substr(logFrom);
    EXPECT_EQ(c.deleted, asked("CAUTION: Failed to update record-please try again"));
    EXPECT_EQ(std::string::npos, log.find("was changed at another workstation"));
    EXPECT_EQ(c.deleted, log.find("is no longer in the list") != std::string::npos);
    EXPECT_EQ(c.want, Dump(std::string("SELECT Block2, Response2, TextMessage FROM ") + c.table +
                           " WHERE RecID='R1'"));
    if (c.deleted) {
      EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM UpdateCall"));
    }
    sheet->Destroy();
    opened.pop_back();
    RunEventLoopFor(20);
  }
}

// Back on the first row and Fwd on the last: the messages, the log lines, the save of the
// row on screen only, and the page staying on that row.
TEST_F(ContactSheetWindowTest, BackAtTheFirstRowAndFwdAtTheLast) {
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Call Stopped', 811, '07700900123', '', '', '', '', '', '', "
      "0");
  AddRow(
      "'R2', 'Ben', 'Baker', 5, 'AM', 'Call Stopped', 812, '07700900124', '', '', '', '', '', '', "
      "0");
  ASSERT_EQ(0, LineOf("R1"));
  wxDialog* sheet = OpenSheet(0);
  ASSERT_NE(nullptr, sheet);
  Type(sheet, 1003, "I");
  Prompter().Push(IDYES);  // save the current record
  Press(sheet, 1000);
  EXPECT_TRUE(Asked("You are at the start of the list"));
  EXPECT_NE(std::string::npos, DayLog().find("Back at the first row of the list, RecID: R1"));
  EXPECT_EQ("Adams", Text(sheet, 1017));
  EXPECT_EQ("I - Illness\n", Row("R1", "Response2"));
  EXPECT_EQ("\n", Row("R2", "Response2"));
  Press(sheet, 1001);
  EXPECT_EQ("Baker", Text(sheet, 1017));
  Press(sheet, 1001);
  EXPECT_TRUE(Asked("There are no more records"));
  EXPECT_NE(std::string::npos, DayLog().find("Fwd past the last row of the list, RecID: R2"));
  EXPECT_EQ("Baker", Text(sheet, 1017));
  EXPECT_EQ("I - Illness\n\n", Dump("SELECT Response2 FROM CurrentDay ORDER BY RecID"));
}

// A SIMS 7 school: the Amend Report page shows the minutes-late edit for L, the box that
// keeps the further information out of SIMS, and the lesson link, whose one click writes
// the lesson mark once through the bridge and shows the confirmation.
TEST_F(ContactSheetWindowTest, Sims7LessonLinkWritesOncePerClick) {
  standin::CFixtureMisComponents bridge;
  fixture::Pupil pupil;
  pupil.id = "12";
  bridge.state().school.pupils.push_back(pupil);
  pv::SetMisComponents(&bridge);
  Doc().InterfaceType = 1;
  Doc().SIMSAttendance7 = 1;
  Doc().SIMSFurtherInfo = 1;
  Doc().SIMSAllowLateMins = 1;
  Doc().WritebackConf = 1;
  Doc().m_nMaxLessons = 5;
  Doc().SIMSQLLogin = "simsuser";
  Doc().SIMSQLPassword = "simspw";
  Doc().AmendTabOrder = 1;  // the Amend Report page first
  AddRow(
      "'12', 'Amy', 'Adams', 5, 'AM', 'Answered', 811, '07700900123', 'Answered', 'N - No "
      "reason', '', 'Dentist', '', '', 0");
  wxDialog* sheet = OpenSheet(0);
  ASSERT_NE(nullptr, sheet);
  sheet->Show();
  RunEventLoopFor(100);
  EXPECT_TRUE(Shown(sheet, 1502));
  EXPECT_TRUE(Shown(sheet, 1454));
  EXPECT_FALSE(Shown(sheet, 1447));
  Type(sheet, 1003, "L");
  EXPECT_TRUE(Shown(sheet, 1447));
  Type(sheet, 1003, "N");

  Prompter().PushFields({{"Mark", "L - Late"},
                         {"FirstLesson", "2"},
                         {"LastLesson", "3"},
                         {"FirstNumber", "2"},
                         {"LastNumber", "3"}});
  Prompter().Push(IDOK);  // the confirmation
  ClickLink(sheet, 1502);
  size_t lessons = 0, confirmations = 0;
  for (const auto& call : Prompter().Calls()) {
    lessons += call.name == "CWriteBackLessons";
    confirmations += call.name == "CWritebackConfirm";
  }
  EXPECT_EQ(1u, lessons);
  EXPECT_EQ(1u, confirmations);
  ASSERT_EQ(1u, bridge.state().written.size());
  EXPECT_EQ("12", bridge.state().written[0].personId);
  EXPECT_EQ("L", bridge.state().written[0].mark);
  EXPECT_EQ("2-3", bridge.state().written[0].lessons);
  EXPECT_NE(std::string::npos,
            DayLog().find("Request to writeback lesson mark : L From : 2 To: 3"));
  Shoot(sheet, "amend_report_sims7");
  sheet->Hide();
}

// The lesson link with lesson mappings loaded: the lists show the lessons' names, the MIS
// is given the chosen lessons' identifiers (a period without a mapped name keeps its
// number), and the log tells the marks before and the remapping. The page's hidden Play
// Message button and its "Reason codes" group are there.
TEST_F(ContactSheetWindowTest, LessonLinkGivesTheMisTheLessonsIdentifiers) {
  struct Case {
    bool mapped;  // lesson mappings loaded
    const char* first;
    const char* last;
    int firstNumber, lastNumber;  // the lessons' places in the lists
    const char* written;
    const char* remapped;  // the log line, "" when none is expected
  };
  const Case cases[] = {
      {true, "P1", "P2", 2, 3, "102-103",
       "Remapped writeback lesson mark : L From : 102 To: 103 Date: 04/03/2024"},
      {true, "P1", "4", 2, 4, "102-4",
       "Remapped writeback lesson mark : L From : 102 To: 4 Date: 04/03/2024"},
      {true, "P2", "P4", 3, 5, "103-105",
       "Remapped writeback lesson mark : L From : 103 To: 105 Date: 04/03/2024"},
      {false, "2", "3", 2, 3, "2-3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "-" + c.last);
    standin::CFixtureMisComponents bridge;
    fixture::Pupil pupil;
    pupil.id = "12";
    bridge.state().school.pupils.push_back(pupil);
    pv::SetMisComponents(&bridge);
    Doc().InterfaceType = 1;
    Doc().SIMSAttendance7 = 1;
    Doc().WritebackConf = 1;
    Doc().m_nMaxLessons = 5;
    Doc().SIMSQLLogin = "simsuser";
    Doc().SIMSQLPassword = "simspw";
    Doc().AmendTabOrder = 1;  // the Amend Report page first
    Doc().m_nLessonMappingFlag = c.mapped ? 1 : 0;
    const char* mappings[][2] = {
        {"101", "Reg"}, {"102", "P1"}, {"103", "P2"}, {"104", ""}, {"105", "P4"}};
    for (int i = 0; i < 5; ++i) {
      Doc().m_LessonMappings[i].One = mappings[i][0];
      Doc().m_LessonMappings[i].Two = c.mapped ? mappings[i][1] : "";
    }
    Exec("DELETE FROM CurrentDay");
    AddRow(
        "'12', 'Amy', 'Adams', 5, 'AM', 'Answered', 811, '07700900123', 'Answered', 'N - No "
        "reason', '', '', '', '', 0");
    const size_t logFrom = DayLog().size();
    wxDialog* sheet = OpenSheet(0);
    ASSERT_NE(nullptr, sheet);
    EXPECT_FALSE(Shown(sheet, 1076));
    bool group = false;
    for (wxWindow* w = Control(sheet, 1005); w && w != sheet; w = w->GetParent())
      group = group || w->GetLabel() == "Reason codes";
    EXPECT_TRUE(group);
    Prompter().PushFields({{"Mark", "L - Late"},
                           {"FirstLesson", c.first},
                           {"LastLesson", c.last},
                           {"FirstNumber", std::to_string(c.firstNumber)},
                           {"LastNumber", std::to_string(c.lastNumber)}});
    Prompter().Push(IDOK);  // the confirmation
    sheet->Show();
    RunEventLoopFor(100);
    ClickLink(sheet, 1502);
    sheet->Hide();
    ASSERT_EQ(1u, bridge.state().written.size());
    EXPECT_EQ(c.written, bridge.state().written[0].lessons);
    const std::string log = DayLog().substr(logFrom);
    bool currentMarks = false;  // the page's own line, with the day
    for (size_t at = log.find("Current Marks for : 12 "); at != std::string::npos;
         at = log.find("Current Marks for : 12 ", at + 1)) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      currentMarks = currentMarks || line.find(" Date: 04/03/2024") != std::string::npos;
    }
    EXPECT_TRUE(currentMarks) << log;
    EXPECT_NE(std::string::npos,
              log.find(std::string("Request to writeback lesson mark : L From : ") + c.first +
                       " To: " + c.last + " Date: 04/03/2024"))
        << log;
    if (*c.remapped) {
      EXPECT_NE(std::string::npos, log.find(c.remapped)) << log;
    } else {
      EXPECT_EQ(std::string::npos, log.find("Remapped")) << log;
    }
    sheet->Destroy();
    opened.pop_back();
    RunEventLoopFor(20);
    pv::SetMisComponents(nullptr);
  }
}

// The stop-call window of a SIMS 7 school: its optional group, the minutes for L, and Help.
TEST_F(ContactSheetWindowTest, StopCallWindowHelpAndOptionalGroup) {
  pv::CRecordingOpener opener;
  Doc().SetOpener(&opener);
  Doc().m_strWebHost = "www.example.org";
  Doc().SIMSAttendance7 = 1;
  Doc().SIMSAllowLateMins = 1;
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Ready to Call', 0, '07700900123', '', '', '', '', '', '', "
      "0");
  wxDialog* sheet = OpenSheet(0);
  ASSERT_NE(nullptr, sheet);
  sheet->Show();
  RunModal(sheet, [&] {
    WhenOpen("Stop call", [&](wxDialog* stop) {
      wxWindow* group = Control(stop, 1442);
      ASSERT_NE(nullptr, group);
      EXPECT_TRUE(group->IsShown());
      EXPECT_EQ("Optional information to writeback to SIMS", group->GetLabel());
      EXPECT_TRUE(Shown(stop, 1159));
      EXPECT_FALSE(Shown(stop, 1445));
      Type(stop, 1002, "L");
      EXPECT_TRUE(Shown(stop, 1445));
      Press(stop, 1153);
      ASSERT_EQ(1u, opener.Targets().size());
      EXPECT_EQ("https://www.example.org/2006/help/logged_in/amend_contacts_report.cfm#stop",
                opener.Targets()[0]);
      Shoot(stop, "stop_call");
      stop->EndModal(wxID_CANCEL);
    });
    Press(sheet, 1152);
  });
  EXPECT_EQ("Ready to Call\n", Row("R1", "Status"));
}

// Stop call, then OK in the stop window, at a school that writes marks back: the mark SIMS
// does not take is told once, naming the pupil, the mark and the session, on both SIMS
// roads; the one SIMS takes is written and nothing is said.
TEST_F(ContactSheetWindowTest, StopCallWriteBackSaysWhatDidNotReachSims) {
  const char* const kTold =
      "The mark I for Amy Adams (MIS id 12) did not reach SIMS: AM 04/03/2024.\n\nPlease enter "
      "the mark in SIMS yourself. The day log says what SIMS answered.";
  struct Case {
    const char* name;
    int sims7;
    const char* fail;  // the stand-in's write that fails ("": none)
    const char* told;  // the box after the stop window closed (nullptr: none)
    const char* written;
  } const cases[] = {
      {"SIMS 7 bridge refuses", 1, "sims7.WriteSessionMark", kTold, ""},
      {"SIMS 7 bridge takes it", 1, "", nullptr, "12|AM|I|2024-03-04|2024-03-04\n"},
      {"SIMS .net COM error", 0, "sims.WriteSessionMark", kTold, ""},
      {"SIMS .net takes it", 0, "", nullptr, "12|AM|I|2024-03-04|2024-03-04\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM CurrentDay");
    standin::CFixtureMisComponents bridge;
    fixture::Pupil pupil;
    pupil.id = "12";
    bridge.state().school.pupils.push_back(pupil);
    pv::SetMisComponents(&bridge);
    if (*c.fail && c.sims7)
      bridge.Fail(c.fail, "refuse");
    else if (*c.fail)
      bridge.FailCom(c.fail, static_cast<long>(0x80004005L), "Unspecified error", "SIMS",
                     "The attendance record is locked by another user");
    Doc().InterfaceType = 1;
    Doc().SIMSAttendance7 = c.sims7;
    Doc().WriteBack = 1;
    Doc().WritebackConf = 0;
    Doc().SIMSQLLogin = "simsuser";
    Doc().SIMSQLPassword = "simspw";
    if (c.sims7 == 0) Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("simsuser", "simspw", "PC1");
    AddRow(
        "'12', 'Amy', 'Adams', 5, 'AM', 'Ready to Call', 0, '07700900123', '', '', '', '', '', "
        "'', 0");
    Prompter() = pv::CScriptedPrompter();
    Prompter().Push(IDNO);  // the PM session too?
    Prompter().Push(IDOK);  // what did not reach SIMS
    wxDialog* sheet = OpenSheet(LineOf("12"));
    ASSERT_NE(nullptr, sheet);
    RunModal(sheet, [&] {
      WhenOpen("Stop call", [](wxDialog* stop) {
        Type(stop, 1002, "i");
        Press(stop, wxID_OK);
      });
      Press(sheet, 1152);
      Press(sheet, wxID_OK);
    });
    std::string boxes;
    for (const auto& call : Prompter().Calls())
      if (call.kind == "MessageBox") boxes += call.text + "\n";
    EXPECT_EQ(std::string("Do you wish to writeback mark for PM session?\n") +
                  (c.told ? c.told + std::string("\n") : ""),
              boxes);
    std::string written;
    for (const standin::WrittenMark& w : bridge.state().written)
      written += w.personId + "|" + w.session + "|" + w.mark + "|" + w.from + "|" + w.to + "\n";
    EXPECT_EQ(c.written, written);
    EXPECT_EQ("Cancelled by user |I - Illness\n", Row("12", "Status, Response2"));
    pv::SetMisComponents(nullptr);
  }
}

// Language scripts: a double-click appends the selected candidates in list order, one on
// the chosen list does nothing, and Change writes the new script for exactly those pupils.
TEST_F(ContactSheetWindowTest, LanguageScriptsDoubleClickAndChange) {
  Exec(
      "INSERT INTO Temp2 (RecID, Surname, Forename, Yr_Reg, Yr, Reg, House, Language, Selected)"
      " VALUES ('R1', 'Adams', 'Amy', '7A', '7', '7A', 'Red', '1', 0),"
      " ('R2', 'Baker', 'Ben', '7B', '7', '7B', 'Blue', '1', 0),"
      " ('R3', 'Cole', 'Cy', '8A', '8', '8A', 'Red', '1', 0)");
  Scripts({{1, "English"}, {2, "Polish"}});
  std::map<std::string, std::string> fields;
  wxWindow* window = CreatePupilDialogWindow(nullptr, Doc(), "CManageLanguagesDlg", fields);
  ASSERT_NE(nullptr, window);
  opened.push_back(window);
  window->Show();
  auto* groups = dynamic_cast<wxListBox*>(Control(window, 1199));
  groups->SetSelection(4);
  wxCommandEvent pick(wxEVT_LISTBOX, 1199);
  pick.SetInt(4);
  pick.SetEventObject(groups);
  groups->GetEventHandler()->ProcessEvent(pick);
  auto* candidates = dynamic_cast<wxListCtrl*>(Control(window, 1208));
  auto* chosen = dynamic_cast<wxListCtrl*>(Control(window, 1209));
  ASSERT_EQ(3, candidates->GetItemCount());
  candidates->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  candidates->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  auto activate = [](wxListCtrl* list) {
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
    event.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(event);
  };
  const wxString firstTwo[2] = {candidates->GetItemText(0), candidates->GetItemText(1)};
  activate(candidates);
  ASSERT_EQ(2, chosen->GetItemCount());
  EXPECT_EQ(firstTwo[0], chosen->GetItemText(0));
  EXPECT_EQ(firstTwo[1], chosen->GetItemText(1));
  chosen->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  activate(chosen);
  EXPECT_EQ(2, chosen->GetItemCount());
  auto* combo = dynamic_cast<wxChoice*>(Control(window, 1022));
  combo->SetSelection(1);
  wxCommandEvent choose(wxEVT_CHOICE, 1022);
  choose.SetInt(1);
  choose.SetEventObject(combo);
  combo->GetEventHandler()->ProcessEvent(choose);
  Press(window, 1163);
  EXPECT_TRUE(Asked("2 Students Language changed"));
  EXPECT_EQ("R1|2\nR2|2\nR3|1\n", Dump("SELECT RecID, Language FROM Temp2 ORDER BY RecID"));
}

// Filters: a double-click on the available list adds the value, one on the filtered list
// removes it.
TEST_F(ContactSheetWindowTest, FiltersDoubleClickAddsAndRemoves) {
  Exec(
      "INSERT INTO Temp2 (RecID, Surname, Forename, Yr_Reg, Yr, Reg, House, Language, Selected)"
      " VALUES ('R1', 'Adams', 'Amy', '7A', '7', '7A', 'Red', '1', 0),"
      " ('R3', 'Cole', 'Cy', '8A', '8', '8A', 'Red', '1', 0)");
  std::map<std::string, std::string> fields;
  wxWindow* window = CreatePupilDialogWindow(nullptr, Doc(), "CFilterClassIDPage", fields);
  ASSERT_NE(nullptr, window);
  opened.push_back(window);
  window->Show();
  auto* available = dynamic_cast<wxListCtrl*>(Control(window, 1005));
  auto* filtered = dynamic_cast<wxListCtrl*>(Control(window, 1006));
  ASSERT_EQ(2, available->GetItemCount());
  auto activate = [](wxListCtrl* list, long row) {
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
    event.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(event);
  };
  activate(available, 0);
  EXPECT_EQ(1, available->GetItemCount());
  ASSERT_EQ(1, filtered->GetItemCount());
  EXPECT_EQ("1\n", Dump("SELECT COUNT(*) FROM Filter WHERE WSID=3 AND ID=1"));
  activate(filtered, 0);
  EXPECT_EQ(0, filtered->GetItemCount());
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Filter"));
}

}  // namespace
