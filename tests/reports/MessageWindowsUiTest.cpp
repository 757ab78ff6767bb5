// The templates, letters and text-message windows under the display: each screenshot in
// a process of its own (tests/reports/CMakeLists.txt), and the windows' wiring to their
// models.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/RtfDocument.h"
#include "platform/Opener.h"
#include "controls/ui/AutoRichEditCtrl.h"
#include "controls/ui/SortListCtrl.h"
#include "reports/MessageTemplate.h"
#include "reports/TemplateDlg.h"
#include "reports/ui/CreateLetterWnd.h"
#include "reports/ui/NewTemplateWnd.h"
#include "reports/ui/TemplatePage.h"
#include "reports/ui/TextMessageWnds.h"
#include "tests/controls/ControlFixtures.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/reports/LetterPages.h"
#include "tests/reports/ReportsFixture.h"
// After the test framework and wxWidgets: Xlib's macros would rename their words.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

template <typename T>
T* Child(wxWindow& parent, int id) {
  return dynamic_cast<T*>(parent.FindWindow(id));
}

void Shot(wxWindow& window, const std::string& name) {
  window.Centre();
  window.Show();
  window.Raise();
  RunEventLoopFor(500);
  if (std::getenv("PV_SCREENSHOTS")) {
    EXPECT_TRUE(SaveScreenshot(&window, name + ".png"));
  }
}

// The text a date box shows, whatever kind of box it is.
wxString ShownText(wxWindow* window) {
  if (auto* combo = dynamic_cast<wxComboCtrl*>(window)) return combo->GetValue();
  if (auto* text = dynamic_cast<wxTextCtrl*>(window)) return text->GetValue();
  for (wxWindow* child : window->GetChildren()) {
    const wxString shown = ShownText(child);
    if (!shown.empty()) return shown;
  }
  return "";
}

// The call list as the reply window reads it: one selected line.
class OneLineView : public IDocView {
 public:
  void FillList(const std::string&) override {}
  std::vector<CallListLine> SelectedLines() const override { return lines; }
  std::vector<CallListLine> lines;
};

class MessageWindowsUiTest : public ReportsFixture {
 protected:
  void SetUp() override {
    ReportsFixture::SetUp();
    if (HasFatalFailure()) return;
    Doc().SchEmail = "office@hill.example";
  }
  // A parent's text that matched no pupil, as the service holds it.
  bool AddTextIn(const std::string& dateIn) {
    return sim->AddMessage("textin", {{"MobileNo", "447700900123"},
                                      {"FirstName", "Amy"},
                                      {"LastName", "Adams"},
                                      {"Reply", "Is she in today?"},
                                      {"DateIn", dateIn},
                                      {"ID", "77"},
                                      {"DestNo", "447700900999"}});
  }
};

TEST_F(MessageWindowsUiTest, ShotTemplatesPage) {
  CTemplatePageDlg dlg(nullptr, Doc());
  dlg.Page()->Model().m_strTemplateXmlPath = Prog("template.xml");
  dlg.Page()->InitPage();
  dlg.Fit();
  EXPECT_EQ(3u, Child<wxChoice>(dlg, 1022)->GetCount());
  EXPECT_EQ("Preview of AM Email message", Child<wxStaticText>(dlg, 1198)->GetLabel());
  Child<wxChoice>(dlg, 1022)->SetSelection(0);
  dlg.Page()->Model().OnListChange(0, 0);
  dlg.Page()->Refresh();
  EXPECT_TRUE(Child<wxTextCtrl>(dlg, 1195)->GetValue().StartsWith("Dear Parent,"));
  Shot(dlg, "reports_templates_page");
  // The letter type shows its own preview box and Import.
  dlg.Page()->Model().OnTypeChange(CTemplateDlg::kLetter);
  dlg.Page()->Refresh();
  EXPECT_TRUE(Child<wxButton>(dlg, 1479)->IsShown());
  EXPECT_FALSE(Child<wxChoice>(dlg, 1023)->IsShown());
  EXPECT_NE(std::string::npos,
            Child<CAutoRichEditCtrl>(dlg, 1478)->GetDocument().PlainText().find("Dear"));
  dlg.Hide();
}

// A letter template with a letterhead, as the service stores it (line ends as XML keeps them).
std::string StoredLetterhead() {
  std::string text = ReadControlFixture("letterhead.rtf");
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
    text.erase(at, 1);
  return text;
}

TEST_F(MessageWindowsUiTest, ShotLetterEditor) {
  // The school's letterhead, its logo shown in the box.
  ASSERT_TRUE(sim->AddMessage("no_templates"));
  ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", "40"},
                                           {"MessageType", "3"},
                                           {"MessageBody", StoredLetterhead()},
                                           {"MessageTitle", "Letterhead"},
                                           {"SchoolID", "5"}}));
  CTemplateDlg page;
  page.SetDocument(&Doc());
  page.m_strTemplateXmlPath = Prog("template.xml");
  page.OnInitDialog();
  page.OnTypeChange(CTemplateDlg::kLetter);
  CNewTemplateDlg editor;
  editor.Init(&page, page.m_nPreviewIndex);
  CNewTemplateWnd wnd(nullptr, Doc(), editor);
  EXPECT_EQ("Edit template", wnd.GetTitle());
  EXPECT_TRUE(Child<CAutoRichEditCtrl>(wnd, 1480)->IsShown());
  EXPECT_FALSE(Child<wxTextCtrl>(wnd, 1201)->IsShown());
  EXPECT_EQ("12", Child<wxComboBox>(wnd, 1484)->GetValue());
  Shot(wnd, "reports_letter_editor");
  wnd.Hide();
}

// Edit on the Templates page, typing in the editor window, OK and Save: the service gets
// back every part of the letterhead the editor did not touch, byte for byte. A letter with
// a part the box could not read is not saved over the stored one.
TEST_F(MessageWindowsUiTest, LetterheadEditedAndSavedKeepsEveryPart) {
  const std::string letterhead = StoredLetterhead();
  const std::string broken = "{\\rtf1 Dear parent{\\header cut short";
  for (const std::string& body : {letterhead, broken}) {
    SCOPED_TRACE(body.substr(0, 40));
    ASSERT_TRUE(sim->AddMessage("no_templates"));
    ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", "40"},
                                             {"MessageType", "3"},
                                             {"MessageBody", body},
                                             {"MessageTitle", "Letterhead"},
                                             {"SchoolID", "5"}}));
    CTemplatePageDlg dlg(nullptr, Doc());
    CTemplateDlg& page = dlg.Page()->Model();
    page.m_strTemplateXmlPath = Prog("template.xml");
    dlg.Page()->InitPage();
    page.OnTypeChange(CTemplateDlg::kLetter);
    ASSERT_GE(page.m_nPreviewIndex, 0);
    const size_t asked = Prompter().Calls().size();
    const size_t savedBefore = SentTo("EditMessageTemplate").size();
    Prompter().Push(IDYES);  // overwrite "Letterhead"
    Prompter().Push(IDOK);   // the outcome
    bool typed = false;
    wxTheApp->CallAfter([&] {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* editor = dynamic_cast<CNewTemplateWnd*>(window);
        if (!editor) continue;
        auto* box = Child<CAutoRichEditCtrl>(*editor, 1480);
        box->SetInsertionPointEnd();
        box->WriteText("PS: typed here");
        typed = true;
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(editor->FindWindow(wxID_OK));
        editor->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
        // Refused, the editor stays open: Cancel ends it.
        if (editor->IsModal()) editor->EndModal(wxID_CANCEL);
      }
    });
    page.OnEdit();
    ASSERT_TRUE(typed);
    const auto saved = SentTo("EditMessageTemplate");
    if (body == letterhead) {
      ASSERT_EQ(savedBefore + 1, saved.size());
      const std::string sent = saved.back().Form("msgbody");
      const rtf::Document before = rtf::Read(letterhead);
      std::vector<std::string> parts = before.prolog;
      for (const rtf::Run& run : before.runs)
        if (!run.kept.empty()) parts.push_back(run.kept);
      ASSERT_EQ(9u, parts.size());
      for (std::string part : parts) {
        // Stored with its line ends as backslash-n pairs.
        for (size_t at = part.find('\n'); at != std::string::npos; at = part.find('\n', at + 2))
          part.replace(at, 1, "\\n");
        EXPECT_NE(std::string::npos, sent.find(part)) << part;
      }
      EXPECT_NE(std::string::npos, sent.find("PS: typed here"));
    } else {
      EXPECT_EQ(savedBefore, saved.size());
      bool refused = false;
      for (size_t i = asked; i < Prompter().Calls().size(); ++i)
        refused = refused || Prompter().Calls()[i].text.find("Please save it under a new title") !=
                                 std::string::npos;
      EXPECT_TRUE(refused);
      EXPECT_NE(std::string::npos, DayLog().find("\\header (not closed at the end)"));
    }
    dlg.Destroy();
  }
}

// A letter stored as the service gives it back (line ends as backslash-n pairs), with a
// picture whose data lines begin with letters and paragraphs on lines of their own:
// opened with Edit and saved with OK untouched, the service gets the picture's bytes and
// every word back.
TEST_F(MessageWindowsUiTest, AStoredLetterSavedByTheEditorKeepsItsPictureAndEveryWord) {
  const std::string written = ReadControlFixture("picture-and-small-letter-lines.rtf");
  ASSERT_TRUE(sim->AddMessage("no_templates"));
  ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", "40"},
                                           {"MessageType", "3"},
                                           {"MessageBody", templates::TextToBody(written)},
                                           {"MessageTitle", "Office suite letter"},
                                           {"SchoolID", "5"}}));
  CTemplatePageDlg dlg(nullptr, Doc());
  CTemplateDlg& page = dlg.Page()->Model();
  page.m_strTemplateXmlPath = Prog("template.xml");
  dlg.Page()->InitPage();
  page.OnTypeChange(CTemplateDlg::kLetter);
  ASSERT_GE(page.m_nPreviewIndex, 0);
  Prompter().Push(IDYES);  // overwrite
  Prompter().Push(IDOK);   // the outcome
  bool pressed = false;
  wxTheApp->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* editor = dynamic_cast<CNewTemplateWnd*>(window);
      if (!editor) continue;
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(editor->FindWindow(wxID_OK));
      editor->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
      pressed = true;
      if (editor->IsModal()) editor->EndModal(wxID_CANCEL);
    }
  });
  page.OnEdit();
  dlg.Destroy();
  ASSERT_TRUE(pressed);
  const auto saved = SentTo("EditMessageTemplate");
  ASSERT_EQ(1u, saved.size());
  const rtf::Document sent = rtf::Read(templates::BodyToText(saved.back().Form("msgbody"), true));
  rtf::Picture original, kept;
  for (const rtf::Run& run : rtf::Read(written).runs)
    if (rtf::FindPicture(run.kept, &original)) break;
  for (const rtf::Run& run : sent.runs)
    if (rtf::FindPicture(run.kept, &kept)) break;
  ASSERT_EQ(83u, original.bytes.size());
  EXPECT_EQ(original.bytes, kept.bytes);
  const std::string text = sent.PlainText();
  EXPECT_NE(std::string::npos,
            text.find("and the quick brown fox writes to [firstname] [lastname]"))
      << text;
  EXPECT_NE(std::string::npos, text.find("nothing else is due")) << text;
  for (const char* word : {"owidctlpar", "ouicompat", "ofpages"})
    EXPECT_EQ(std::string::npos, text.find(word)) << text;
}

// A letter template imported through the editor window and saved prints, in a word
// processor nobody here wrote, the pages the file's RTF sets out (the office suite's own
// file printed beside it), and three parents' letters from it give three times those
// pages, each letter on pages of its own numbered from 1.
TEST_F(MessageWindowsUiTest, AnImportedTemplatePrintsItsPagesAndEachParentsLetterOnItsOwn) {
  struct Case {
    const char* fixture;
    const char* title;
    std::vector<std::string> pages;  // of the template, and of each letter
    bool sameAsFile;                 // the file as it was prints them too
  } cases[] = {
      {"saved-landscape-slip.rtf", "Imported slip", {"A4", "A4", "A4L"}, true},
      // A first section that says "no break" (which the word processor reads as how the
      // section ends) and a page break: the file alone prints two pages there.
      {"first-section-no-break.rtf", "Imported no break", {"A4", "A4", "A4L"}, false},
  };
  Exec("INSERT INTO Address VALUES ('1001','2 Low Lane, Hill Town','Mr and Mrs Adams',5)");
  std::vector<std::string> files;
  int id = 70;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string source =
        std::string(std::getenv("PV_SOURCE_DIR")) + "/tests/controls/fixtures/" + c.fixture;
    ASSERT_TRUE(sim->AddMessage("no_templates"));
    CTemplatePageDlg dlg(nullptr, Doc());
    CTemplateDlg& page = dlg.Page()->Model();
    page.m_strTemplateXmlPath = Prog("template.xml");
    dlg.Page()->InitPage();
    page.OnTypeChange(CTemplateDlg::kLetter);
    Prompter().PushPath(source);
    Prompter().Push(IDOK);  // "Template added OK"
    bool pressed = false;
    wxTheApp->CallAfter([&] {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* editor = dynamic_cast<CNewTemplateWnd*>(window);
        if (!editor) continue;
        Child<wxTextCtrl>(*editor, 1200)->SetValue(c.title);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(editor->FindWindow(wxID_OK));
        editor->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
        pressed = true;
        if (editor->IsModal()) editor->EndModal(wxID_CANCEL);
      }
    });
    page.OnImport();
    ASSERT_TRUE(pressed);
    const auto saved = SentTo("CreateMessageTemplate");
    ASSERT_FALSE(saved.empty());
    ASSERT_EQ(c.title, saved.back().Form("msgtitle"));
    const std::string body = saved.back().Form("msgbody");
    dlg.Destroy();
    // The template as the editor saved it, printed on its own, and as the service gives
    // it back for letters.
    const std::string alone = Prog(std::string(c.title) + ".rtf");
    std::ofstream(alone, std::ios::binary) << templates::BodyToText(body, true);
    files.push_back(source);
    files.push_back(alone);
    ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", std::to_string(id++)},
                                             {"MessageType", "3"},
                                             {"MessageBody", body},
                                             {"MessageTitle", c.title},
                                             {"SchoolID", "5"}}));
    CCreateLetterDlg letters;
    letters.Init(&Doc(), {{"1001", "Amy", "Adams", "7", "7B", "Red", "04/03/2024"},
                          {"1002", "Ben", "Brown", "8", "8A", "Blue", "01/03/2024"},
                          {"1003", "Cal", "Cole", "9", "9C", "Green", "29/02/2024"}});
    letters.m_strAuditPath = Prog("letters.xml");
    letters.OnInitDialog();
    for (size_t i = 0; i < letters.m_LetterList.size(); ++i)
      if (letters.m_LetterList[i] == c.title) letters.OnLetterChange(static_cast<int>(i));
    Prompter().Push(IDNO);
    ASSERT_EQ(1, letters.CreateLetters());
    files.push_back(letters.m_strLettersPath);
  }
  const std::string dir = Prog("office");
  if (!letters::PrintWithOffice(files, dir)) return;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.title);
    if (c.sameAsFile) {
      EXPECT_EQ(c.pages, pdf::PageShapes(letters::PdfOf(files[3 * i], dir)));
    }
    EXPECT_EQ(c.pages, pdf::PageShapes(letters::PdfOf(files[3 * i + 1], dir)));
    letters::ExpectLetterPages(letters::PdfOf(files[3 * i + 2], dir), c.pages,
                               {"Adams", "Brown", "Cole"}, true, true);
  }
}

// The windows of the display from the bottom up, as the window manager stacks them.
std::vector<unsigned long> Stacking(Display* display) {
  std::vector<unsigned long> windows;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), 0, 4096, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data && format == 32)
    windows.assign(reinterpret_cast<unsigned long*>(data),
                   reinterpret_cast<unsigned long*>(data) + count);
  if (data) XFree(data);
  return windows;
}

// Answers Create's questions by doing first what a user does: clicking this program's box,
// which puts this program's windows on top; notes whether the letters had shown by then.
class ClickingPrompter : public pv::CScriptedPrompter {
 public:
  ClickingPrompter(Display* display, wxWindow& letters)
      : m_display(display), m_letters(letters), m_before(Stacking(display).size()) {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override {
    // Letters opened before the question would show within this time.
    for (int waited = 0; waited < 50 && !shownBefore; ++waited) {
      RunEventLoopFor(100);
      shownBefore = Stacking(m_display).size() > m_before;
    }
    m_letters.Raise();
    m_letters.SetFocus();
    RunEventLoopFor(300);
    return CScriptedPrompter::MessageBox(text, caption, style);
  }
  bool shownBefore = false;

 private:
  Display* m_display;
  wxWindow& m_letters;
  size_t m_before;  // the windows before the letters opened
};

// Ends, on every way out of the test, the programs it started: the window manager, and
// xdg-open with the letters' viewer it runs (in the process group the opener gives it),
// whose pid the viewer writes into `viewerPidFile`. On a display that outlives the test
// they would stay, and keep the test's output open.
class StartedPrograms {
 public:
  explicit StartedPrograms(std::string viewerPidFile) : m_viewerPidFile(std::move(viewerPidFile)) {}
  ~StartedPrograms() {
    pid_t viewer = 0;
    std::ifstream(m_viewerPidFile) >> viewer;
    if (viewer > 0) {
      const pid_t group = getpgid(viewer);
      const pid_t target = group > 0 && group != getpgrp() ? -group : viewer;
      kill(target, SIGTERM);
      for (int waited = 0; waited < 100 && kill(viewer, 0) == 0; ++waited) usleep(50000);
      if (kill(viewer, 0) == 0) kill(target, SIGKILL);
    }
    if (wm > 0) {
      kill(wm, SIGTERM);
      waitpid(wm, nullptr, 0);
    }
  }
  StartedPrograms(const StartedPrograms&) = delete;
  StartedPrograms& operator=(const StartedPrograms&) = delete;
  pid_t wm = -1;

 private:
  std::string m_viewerPidFile;
};

// Create asks its questions (the audit, the students' calls) and then opens the letters
// in the program the desktop has for them (here a plain X program, through xdg-open as
// ever) under a window manager: the letters' window shows only once they are answered,
// and stands above the main window and the Create Letters window.
TEST_F(MessageWindowsUiTest, LettersComeToTheFrontOnceTheQuestionIsAnswered) {
  for (const char* tool : {"openbox", "xmessage", "xdg-open"})
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << tool << " (scripts/install-deps.sh) is missing";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, display);
  const std::string home = Prog("desktop");
  StartedPrograms started(home + "/viewer.pid");
  started.wm = fork();
  ASSERT_GE(started.wm, 0);
  if (started.wm == 0) {
    std::freopen("/dev/null", "w", stderr);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The desktop's program for letters files: xmessage showing the file's name.
  std::filesystem::create_directories(home + "/data/applications");
  std::filesystem::create_directories(home + "/config");
  const std::string viewer = home + "/letters-viewer";
  std::ofstream(viewer) << "#!/bin/sh\necho $$ > '" << home
                        << "/viewer.pid'\nexec xmessage -title Letters \"$@\"\n";
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  std::ofstream(home + "/data/applications/pv-letters.desktop")
      << "[Desktop Entry]\nType=Application\nName=Letters\nExec=" << viewer
      << " %f\n"
         "MimeType=application/rtf;text/rtf;\n";
  std::ofstream(home + "/config/mimeapps.list")
      << "[Default Applications]\napplication/rtf=pv-letters.desktop\n"
         "text/rtf=pv-letters.desktop\n";
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  pv::COpener realOpener;
  Doc().SetOpener(&realOpener);

  auto* main = new wxFrame(nullptr, wxID_ANY, "Parvisto", wxPoint(0, 0), wxSize(1000, 700));
  main->Show();
  CCreateLetterDlg letters;
  letters.Init(&Doc(), {{"1001", "Amy", "Adams", "7", "7B", "Red", "04/03/2024"}});
  letters.m_strAuditPath = Prog("letters.xml");
  letters.m_bAskCalls = true;
  letters.OnInitDialog();
  letters.OnLetterChange(1);
  auto* wnd = new CCreateLetterWnd(main, Doc(), letters);
  wnd->Show();
  for (int waited = 0; waited < 100 && Stacking(display).size() < 2; ++waited) RunEventLoopFor(100);
  ASSERT_EQ(2u, Stacking(display).size()) << "the window manager did not start";
  const std::vector<unsigned long> ours = Stacking(display);

  ClickingPrompter prompter(display, *wnd);
  prompter.Push(IDNO);
  prompter.Push(IDYES);
  Doc().SetPrompter(&prompter);
  wxCommandEvent press(wxEVT_BUTTON, 1104);
  press.SetEventObject(wnd->FindWindow(1104));
  wnd->FindWindow(1104)->GetEventHandler()->ProcessEvent(press);
  Doc().SetPrompter(&Prompter());
  EXPECT_EQ(2u, prompter.Calls().size());
  EXPECT_FALSE(prompter.shownBefore) << "the letters opened before the questions";
  unsigned long top = 0;
  for (int waited = 0; waited < 50; ++waited) {
    RunEventLoopFor(100);
    const std::vector<unsigned long> now = Stacking(display);
    top = now.empty() ? 0 : now.back();
    if (top && std::find(ours.begin(), ours.end(), top) == ours.end()) break;
  }
  EXPECT_EQ(3u, Stacking(display).size()) << "the letters did not show: " << realOpener.Problem();
  EXPECT_EQ(ours.end(), std::find(ours.begin(), ours.end(), top)) << "the letters stay behind";

  Doc().SetOpener(&opener);
  wnd->Destroy();
  main->Destroy();
  RunEventLoopFor(100);
  XCloseDisplay(display);
}

// Send Letter's window as the command runs it on today's list: Create asks about the
// students' calls (after the audit, before the letters open), and the answer goes back to
// the command with the window's close.
TEST_F(MessageWindowsUiTest, TheLettersWindowAsksAboutTheCallsBeforeTheLettersOpen) {
  std::map<std::string, std::string> fields = {
      {"Rows", "1"}, {"Row0", "1001\tAmy\tAdams\t7\t7B\tRed\t04/03/2024"}, {"AskCalls", "1"}};
  Prompter().Push(IDNO);  // no audit
  Prompter().Push(IDNO);  // the letter takes the place of the call
  bool pressed = false;
  wxTheApp->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      // The letters window Run shows, not one an earlier test left to be deleted.
      auto* wnd = dynamic_cast<CCreateLetterWnd*>(window);
      if (!wnd || !wnd->IsModal()) continue;
      auto* letters = Child<wxComboBox>(*wnd, 1022);
      letters->SetSelection(letters->FindString("Absence letter"));
      wxCommandEvent choose(wxEVT_COMBOBOX, 1022);
      choose.SetEventObject(letters);
      choose.SetInt(letters->GetSelection());
      letters->GetEventHandler()->ProcessEvent(choose);
      wxCommandEvent press(wxEVT_BUTTON, 1104);
      press.SetEventObject(wnd->FindWindow(1104));
      wnd->FindWindow(1104)->GetEventHandler()->ProcessEvent(press);
      pressed = true;
      wnd->EndModal(wxID_OK);
    }
  });
  CCreateLetterWnd::Run(nullptr, Doc(), fields);
  ASSERT_TRUE(pressed);
  EXPECT_EQ("7", fields["CallsAnswer"]);
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ("Audit Trail", Prompter().Calls()[0].caption);
  EXPECT_EQ("Alter status of selected calls", Prompter().Calls()[1].caption);
  EXPECT_EQ(1u, opener.Targets().size());
}

// Send Letter's window closed at once, or with Escape on Create's first question, makes
// no letters and hands no pupil back whose call may change; a Create that makes them hands
// back the pupils it wrote for. Create's long path line moves neither window nor button.
TEST_F(MessageWindowsUiTest, OnlyLettersMadeLetCallsChangeAndTheButtonsStayPut) {
  const std::string folder =
      Prog("letters for the office of a school with a long name, " + std::string(120, 'x'));
  std::filesystem::create_directories(folder);
  Doc().SetProgramFolder(folder);
  struct Case {
    const char* what;
    bool create;
    int audit;             // the answer to the Audit Trail question
    const char* lettered;  // the RecIDs handed back
    const char* callsAnswer;
    size_t letterFiles;
  } cases[] = {{"closed at once", false, 0, "", "0", 0},
               {"Escape on the audit question", true, IDCANCEL, "", "0", 0},
               {"created", true, IDNO, "1001\t1002", "6", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      std::filesystem::remove(entry.path());
    std::map<std::string, std::string> fields = {
        {"Rows", "2"},
        {"Row0", "1001\tAmy\tAdams\t7\t7B\tRed\t04/03/2024"},
        {"Row1", "1002\tBen\tBrown\t8\t8A\tBlue\t01/03/2024"},
        {"AskCalls", "1"}};
    const size_t asked = Prompter().Calls().size();
    if (c.create) Prompter().Push(c.audit);
    if (c.create && c.audit != IDCANCEL) Prompter().Push(IDYES);  // the calls still go
    bool closed = false;
    wxPoint createAt, closeAt, createAfter, closeAfter;
    wxSize sizeBefore, sizeAfter;
    wxTheApp->CallAfter([&] {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* wnd = dynamic_cast<CCreateLetterWnd*>(window);
        if (!wnd || !wnd->IsModal()) continue;
        auto* letters = Child<wxComboBox>(*wnd, 1022);
        letters->SetSelection(letters->FindString("Absence letter"));
        wxCommandEvent choose(wxEVT_COMBOBOX, 1022);
        choose.SetEventObject(letters);
        choose.SetInt(letters->GetSelection());
        letters->GetEventHandler()->ProcessEvent(choose);
        wxWindow* create = wnd->FindWindow(1104);
        wxWindow* close = wnd->FindWindow(wxID_OK);
        createAt = create->GetScreenPosition();
        closeAt = close->GetScreenPosition();
        sizeBefore = wnd->GetSize();
        if (c.create) {
          wxCommandEvent press(wxEVT_BUTTON, 1104);
          press.SetEventObject(create);
          create->GetEventHandler()->ProcessEvent(press);
        }
        wxYield();
        createAfter = create->GetScreenPosition();
        closeAfter = close->GetScreenPosition();
        sizeAfter = wnd->GetSize();
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        press.SetEventObject(close);
        close->GetEventHandler()->ProcessEvent(press);
        closed = !wnd->IsModal();
        if (!closed) wnd->EndModal(wxID_OK);
      }
    });
    CCreateLetterWnd::Run(nullptr, Doc(), fields);
    EXPECT_TRUE(closed);
    EXPECT_EQ(c.lettered, fields["Lettered"]);
    EXPECT_EQ(c.callsAnswer, fields["CallsAnswer"]);
    EXPECT_EQ(asked + (c.create ? 1 : 0) + (c.create && c.audit != IDCANCEL ? 1 : 0),
              Prompter().Calls().size());
    EXPECT_FALSE(Prompter().RanDry());
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".rtf") ++files;
    EXPECT_EQ(c.letterFiles, files);
    EXPECT_EQ(createAt, createAfter);
    EXPECT_EQ(closeAt, closeAfter);
    EXPECT_EQ(sizeBefore, sizeAfter);
  }
  EXPECT_TRUE(SentTo("AddLetterAuditTrail").empty());
}

TEST_F(MessageWindowsUiTest, ShotCreateLetters) {
  Exec("INSERT INTO Address VALUES ('1001','2 Low Lane, Hill Town','Mr and Mrs Adams',5)");
  std::map<std::string, std::string> fields = {
      {"Rows", "2"},
      {"Row0", "1001\tAmy\tAdams\t7\t7B\tRed\t04/03/2024"},
      {"Row1", "1002\tBen\tBrown\t8\t8A\tBlue\t01/03/2024"}};
  CCreateLetterDlg letters;
  letters.Init(&Doc(), CCreateLetterWnd::PupilsOf(fields));
  letters.m_strAuditPath = Prog("letters.xml");
  letters.OnInitDialog();
  letters.OnLetterChange(1);
  CCreateLetterWnd wnd(nullptr, Doc(), letters);
  EXPECT_EQ(2, wnd.List()->GetItemCount());
  EXPECT_NE(std::string::npos, Child<CAutoRichEditCtrl>(wnd, 1483)->GetDocument().PlainText().find(
                                   "Dear Mr and Mrs Adams"));
  Shot(wnd, "reports_create_letters");

  // Create: the line above the letters names the file they went to, whole.
  Prompter().Push(IDNO);
  wxCommandEvent press(wxEVT_BUTTON, 1104);
  press.SetEventObject(wnd.FindWindow(1104));
  wnd.FindWindow(1104)->GetEventHandler()->ProcessEvent(press);
  RunEventLoopFor(50);
  ASSERT_FALSE(letters.m_strLettersPath.empty());
  EXPECT_EQ(0u, letters.m_strLettersPath.find(Prog("")));
  auto* caption = Child<wxStaticText>(wnd, 1488);
  ASSERT_NE(nullptr, caption);
  // On as many lines as it takes, each within the window.
  wxString label = caption->GetLabel();
  const wxArrayString lines = wxSplit(label, '\n', '\0');
  label.Replace("\n", "");
  EXPECT_NE(wxString::npos, label.find(wxString::FromUTF8(letters.m_strLettersPath))) << label;
  for (const wxString& line : lines)
    EXPECT_GE(caption->GetSize().x, caption->GetTextExtent(line).x) << line;
  wnd.Hide();
}

// Every shown column of the pupils shows its texts whole (the dates above all); the
// hidden ones stay hidden.
TEST_F(MessageWindowsUiTest, CreateLettersColumnsShowTheirTextsWhole) {
  std::map<std::string, std::string> fields = {
      {"Rows", "2"},
      {"Row0", "1001\tAmy\tAdams\t7\t7B\tRed\t04/03/2024"},
      {"Row1", "1002\tBartholomew\tBrown-Fotheringham\t10\t10AB\tBlue\t28/12/2026"}};
  CCreateLetterDlg letters;
  letters.Init(&Doc(), CCreateLetterWnd::PupilsOf(fields));
  letters.OnInitDialog();
  CCreateLetterWnd wnd(nullptr, Doc(), letters);
  wnd.Show();
  RunEventLoopFor(50);
  CSortListCtrl* list = wnd.List();
  for (int c = 0; c < list->GetColumnCount(); ++c) {
    if (c == CCreateLetterDlg::kClass || c == CCreateLetterDlg::kID ||
        c == CCreateLetterDlg::kStatus || c == CCreateLetterDlg::kLanguage ||
        c == CCreateLetterDlg::kYr || c == CCreateLetterDlg::kRegHidden) {
      EXPECT_EQ(0, list->GetColumnWidth(c)) << c;
      continue;
    }
    for (int row = 0; row < list->GetItemCount(); ++row) {
      const wxString text = list->GetItemText(row, c);
      EXPECT_GE(list->GetColumnWidth(c), list->GetTextExtent(text).x + 8)
          << "column " << c << " cuts " << text;
    }
  }
  wnd.Hide();
}

// Text Messages In shows its dates as the call list does, dd/mm/yyyy, in a locale whose
// own form puts the month first; Refresh asks for the dates the boxes show.
TEST_F(MessageWindowsUiTest, TextMessagesInDatesAreDayMonthYear) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "en_US.UTF-8");  // where installed; the C locale is month-first too
  CUnallolcatedSMSDlg texts;
  texts.Init(&Doc(), 0);
  texts.OnInitDialog();
  texts.m_strFrom = "2026-12-17";
  texts.m_strTo = "2026-12-18";
  {
    CUnallocatedSMSWnd wnd(nullptr, Doc(), texts);
    EXPECT_EQ("17/12/2026", ShownText(wnd.FindWindow(1064)).utf8_string());
    EXPECT_EQ("18/12/2026", ShownText(wnd.FindWindow(1065)).utf8_string());
    auto* from = dynamic_cast<wxComboCtrl*>(wnd.FindWindow(1064));
    ASSERT_NE(nullptr, from);
    from->SetValue("03/02/2026");
    wxCommandEvent press(wxEVT_BUTTON, 1493);
    Child<wxButton>(wnd, 1493)->GetEventHandler()->ProcessEvent(press);
    const auto asked = SentTo("GetUnallocSMS");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ("SchoolID=5&DateStart=2026-02-03&DateEnd=2026-12-18", asked.back().body);
  }
  std::setlocale(LC_ALL, before.c_str());
}

// A day without texts that matched no pupil: the window says so in one line, and its
// date boxes show their dates whole.
TEST_F(MessageWindowsUiTest, TextMessagesInWithoutTexts) {
  CUnallolcatedSMSDlg texts;
  texts.Init(&Doc(), 0);
  texts.OnInitDialog();
  texts.m_strFrom = "2026-12-17";
  texts.m_strTo = "2026-12-18";
  CUnallocatedSMSWnd wnd(nullptr, Doc(), texts);
  Shot(wnd, "reports_texts_in_empty");
  auto* list = Child<CSortListCtrl>(wnd, 1492);
  ASSERT_NE(nullptr, list);
  // The line that says there are none, shown whole in one line.
  wxStaticText* none = nullptr;
  for (wxWindow* child : wnd.GetChildren())
    if (auto* label = dynamic_cast<wxStaticText*>(child))
      if (label->GetLabel() == "No Unallocated Text messages") none = label;
  ASSERT_NE(nullptr, none);
  EXPECT_TRUE(none->IsShown());
  EXPECT_FALSE(list->IsShown());
  EXPECT_LE(none->GetTextExtent(none->GetLabel()).x, none->GetClientSize().x);
  // Each date box shows its date whole: its text box is as wide as the toolkit needs
  // for that text.
  for (int id : {1064, 1065}) {
    SCOPED_TRACE(id);
    auto* box = dynamic_cast<wxComboCtrl*>(wnd.FindWindow(id));
    ASSERT_NE(nullptr, box);
    ASSERT_NE(nullptr, box->GetTextCtrl());
    const wxString shown = box->GetValue();
    EXPECT_EQ(10u, shown.length()) << shown;
    wxTextCtrl* text = box->GetTextCtrl();
    EXPECT_LE(text->GetSizeFromTextSize(text->GetTextExtent(shown).x).x, text->GetSize().x)
        << shown;
  }

  // Texts come in: Refresh shows the list again.
  ASSERT_TRUE(AddTextIn("2026-12-18T08:05:09"));
  wxCommandEvent press(wxEVT_BUTTON, 1493);
  Child<wxButton>(wnd, 1493)->GetEventHandler()->ProcessEvent(press);
  EXPECT_TRUE(list->IsShown());
  EXPECT_FALSE(none->IsShown());
  EXPECT_EQ(1, list->GetItemCount());
  wnd.Hide();
}

TEST_F(MessageWindowsUiTest, ShotSmsReply) {
  ASSERT_TRUE(AddTextIn("2024-03-03T08:05:09"));
  ASSERT_TRUE(sim->AddMessage("event", {{"callid", "77"},
                                        {"msgstatus", "Received"},
                                        {"mobile_no", "447700900123"},
                                        {"datein", "2024-03-03T08:05:09"},
                                        {"message", "Is she in today?"}}));
  CUnallolcatedSMSDlg texts;
  texts.Init(&Doc(), 0);
  texts.OnInitDialog();
  texts.m_nSelected = 0;
  CSMSReplyDlg reply;
  reply.Init(&Doc(), &texts);
  reply.OnInitDialog();
  CSMSReplyWnd wnd(nullptr, Doc(), reply);
  auto* box = Child<wxTextCtrl>(wnd, 1002);
  EXPECT_TRUE(box->IsEnabled());
  box->SetValue(std::string(160, 'a'));
  EXPECT_EQ("Billed as 2 text messages", Child<wxStaticText>(wnd, 1519)->GetLabel());
  box->SetValue("We will call you back");
  EXPECT_EQ("Enter your text reply to 07700900123 here:",
            Child<wxStaticText>(wnd, 1522)->GetLabel());
  Shot(wnd, "reports_sms_reply");
  wnd.Hide();
}

// A reply from the call list goes from the school's dedicated number: when no request
// brought it before (Text Messages In not shown at start-up, or its request failed), the
// reply window asks for it as it opens; a number already known is not asked again; a
// request that fails leaves the default number, and the next opening asks again.
TEST_F(MessageWindowsUiTest, ReplyFromTheCallListGoesFromTheDedicatedNumber) {
  ASSERT_TRUE(sim->AddMessage("longnumber", {{"Longnumber", "447700900555"}}));
  ASSERT_TRUE(sim->AddMessage("event", {{"callid", "5005"},
                                        {"msgstatus", "Received"},
                                        {"mobile_no", "447700900123"},
                                        {"datein", "2024-03-03T08:05:09"},
                                        {"message", "Is she in today?"}}));
  OneLineView view;
  CallListLine line;
  line.cells[0] = "1001";
  line.cells[1] = "Adams";
  line.cells[2] = "Amy";
  line.cells[11] = "5005";
  view.lines = {line};
  Doc().AddView(&view);
  struct Case {
    const char* known;  // the number the program holds as the window opens
    bool failing;       // the service refuses the number's request
    int asked;          // requests for the number as the window opens
    const char* sentFrom;
  };
  const Case cases[] = {
      {"", true, 1, ""},
      {"", false, 1, "07700900555"},
      {"07700900111", false, 0, "07700900111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.known) + (c.failing ? " failing" : ""));
    Doc().m_strSchoolLongNumber = c.known;
    if (c.failing) {
      ASSERT_TRUE(sim->SetFailure("status", 500, 0, "CheckForLongnumber"));
    }
    const size_t asked = SentTo("CheckForLongnumber").size();
    const size_t sent = SentTo("AddSendSMSMsg").size();
    CSMSReplyDlg reply;
    reply.Init(&Doc(), nullptr);
    reply.OnInitDialog();
    ASSERT_TRUE(sim->ClearFailure());
    CSMSReplyWnd wnd(nullptr, Doc(), reply);
    wnd.Show();
    EXPECT_EQ(asked + static_cast<size_t>(c.asked), SentTo("CheckForLongnumber").size());
    Child<wxTextCtrl>(wnd, 1002)->SetValue("We will call you back");
    Prompter().Push(IDYES);  // send to the parent
    wxCommandEvent press(wxEVT_BUTTON, 1520);
    press.SetEventObject(Child<wxButton>(wnd, 1520));
    Child<wxButton>(wnd, 1520)->GetEventHandler()->ProcessEvent(press);
    const auto to = SentTo("AddSendSMSMsg");
    ASSERT_EQ(sent + 1, to.size());
    EXPECT_EQ(c.sentFrom, to.back().Form("longnumber"));
    wnd.Hide();
  }
}

}  // namespace
