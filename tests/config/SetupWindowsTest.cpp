// The set-up windows on screen, with a screenshot of each kept beside the build.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <wx/arrstr.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "config/InterfaceType.h"
#include "config/SetupCommands.h"
#include "config/SetupHelpDialogs.h"
#include "config/ui/SchoolPageWnd.h"
#include "config/ui/SetupWindows.h"
#include "server/ProgramVersion.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/core/DocFixture.h"

namespace {

using Fields = std::map<std::string, std::string>;

// Saved only in the runs that take screenshots: Xvfb without a window manager shows only
// the first window a program maps, so each runs in a process of its own.
void Screenshot(wxWindow& window, const std::string& name) {
  RunEventLoopFor(400);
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

class SetupWindowsTest : public ::testing::Test {
 public:
  // Shows the named window with the fields, lets `look` check it, then closes it.
  void Show(const std::string& name, Fields fields, const std::string& shot,
            const std::function<void(wxDialog&)>& look = nullptr) {
    std::unique_ptr<wxDialog> window(CreateSetupDialogWindow(nullptr, fix.Doc(), name, fields));
    ASSERT_TRUE(window);
    window->Centre();
    window->Show();
    window->Raise();
    RunEventLoopFor(500);
    if (look) look(*window);
    Screenshot(*window, shot);
    window->Hide();
    RunEventLoopFor(50);
  }
  Fields InterfaceFields(int misKind) {
    CInterfaceType model;
    model.m_pDoc = &fix.Doc();
    model.OnInitDialog();
    model.SelectMISKind(misKind);
    return model.ToFields();
  }
  DocFixture fix;
};

template <typename T>
T* Child(wxWindow& parent, int id) {
  return dynamic_cast<T*>(parent.FindWindow(id));
}

TEST_F(SetupWindowsTest, ShotWizard) {
  Show("CNewInstall", {{"SchoolID", ""}, {"AreaCode", ""}}, "config_setup_wizard", [](wxDialog& w) {
    EXPECT_EQ("Enter valid", Child<wxStaticText>(w, 1017)->GetLabel());
    EXPECT_FALSE(w.FindWindow(wxID_OK)->IsEnabled());
    Child<wxTextCtrl>(w, 1045)->SetValue("42");
    Child<wxTextCtrl>(w, 1060)->SetValue("0");
    EXPECT_EQ("Config reqd", Child<wxStaticText>(w, 1017)->GetLabel());
    EXPECT_FALSE(w.FindWindow(wxID_OK)->IsEnabled());
    Child<wxTextCtrl>(w, 1060)->SetValue("01632");
    EXPECT_EQ("Valid", Child<wxStaticText>(w, 1017)->GetLabel());
    EXPECT_TRUE(w.FindWindow(wxID_OK)->IsEnabled());
  });
}

TEST_F(SetupWindowsTest, ShotInterfaceSIMS) {
  Show("CInterfaceType", InterfaceFields(0), "config_interface_sims", [](wxDialog& w) {
    EXPECT_TRUE(Child<wxRadioButton>(w, 1050)->GetValue());
    EXPECT_EQ("Path to SIMS Server", Child<wxStaticText>(w, 1062)->GetLabel());
    EXPECT_TRUE(w.FindWindow(1453)->IsShown());
    EXPECT_FALSE(w.FindWindow(1158)->IsShown());
  });
}

TEST_F(SetupWindowsTest, ShotInterfaceCMIS) {
  Show("CInterfaceType", InterfaceFields(1), "config_interface_cmis", [](wxDialog& w) {
    EXPECT_EQ("Database type", Child<wxStaticText>(w, 1122)->GetLabel());
    EXPECT_TRUE(w.FindWindow(1079)->IsShown());
  });
}

TEST_F(SetupWindowsTest, ShotInterfaceSEEMIS) {
  Show("CInterfaceType", InterfaceFields(3), "config_interface_seemis", [](wxDialog& w) {
    EXPECT_EQ("Contacts Report", Child<wxStaticText>(w, 1060)->GetLabel());
    EXPECT_TRUE(w.FindWindow(1155)->IsShown());
    EXPECT_FALSE(w.FindWindow(1056)->IsShown());
  });
}

TEST_F(SetupWindowsTest, ShotConfirmation) {
  Show("CNewInstall2",
       {{"SchName", "Demo Primary School"},
        {"SchSTD", "01632"},
        {"SchPhone", "960000"},
        {"SchEmail", "office@school.example"},
        {"YesEnabled", "1"}},
       "config_school_confirmation", [](wxDialog& w) {
         EXPECT_EQ("Demo Primary School", Child<wxTextCtrl>(w, 1003)->GetValue());
         EXPECT_FALSE(Child<wxTextCtrl>(w, 1003)->IsEditable());
       });
}

TEST_F(SetupWindowsTest, ShotEmergency) {
  Show("CEmergencyDlg",
       {{"Mobile", "07700900123"},
        {"Email", "head@school.example"},
        {"Reminder",
         "Its been over 90 days since this info was entered - please check its still "
         "correct"}},
       "config_emergency_contact", [](wxDialog& w) {
         EXPECT_EQ("07700900123", Child<wxTextCtrl>(w, 1190)->GetValue());
         EXPECT_EQ("head@school.example", Child<wxTextCtrl>(w, 1191)->GetValue());
         EXPECT_EQ(
             "Its been over 90 days since this info was entered - please check its still correct",
             Child<wxStaticText>(w, 1192)->GetLabel());
         EXPECT_EQ("Parvisto Customer Service", w.GetTitle());
         // The request is shown whole: every line of it within its control and the window.
         const std::string request =
             "Please provide us with a contact mobile phone and/or email address so we may "
             "advise you should a technical issue occur which will affect your use of Parvisto "
             "or Tavrel";
         wxStaticText* shown = nullptr;
         for (wxWindow* child : w.GetChildren()) {
           auto* text = dynamic_cast<wxStaticText*>(child);
           if (text && text->GetLabel().StartsWith("Please provide")) shown = text;
         }
         ASSERT_NE(nullptr, shown);
         wxString label = shown->GetLabel();
         label.Replace("\n", " ");
         EXPECT_EQ(request, label.utf8_string());
         wxClientDC dc(shown);
         dc.SetFont(shown->GetFont());
         wxCoord width = 0, height = 0;
         dc.GetMultiLineTextExtent(shown->GetLabel(), &width, &height);
         EXPECT_LE(width, shown->GetSize().x);
         EXPECT_LE(height, shown->GetSize().y);
         EXPECT_LE(shown->GetRect().GetRight(), w.GetClientSize().x);
         EXPECT_EQ("Save", w.FindWindow(wxID_OK)->GetLabel());
         EXPECT_EQ("Skip", w.FindWindow(wxID_CANCEL)->GetLabel());
       });
}

// A port that takes the connection and never answers: a page that keeps loading.
class SilentServer {
 public:
  SilentServer() {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(m_fd, 8) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      m_port = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (m_fd >= 0) close(m_fd);
  }
  int Port() const { return m_port; }

 private:
  int m_fd = -1;
  int m_port = 0;
};

// The news window shows its two lines and, while its page loads, the notice.
TEST_F(SetupWindowsTest, ShotNews) {
  SilentServer server;
  ASSERT_NE(0, server.Port());
  Show("CBrowserDialog",
       {{"VersionLine", "Parvisto version number: V4.104 (Your software is up to date)"},
        {"InterfaceLine", "Parvisto is interfaced with: SIMS"},
        {"Page", "http://127.0.0.1:" + std::to_string(server.Port()) + "/news"}},
       "config_news", [](wxDialog& w) {
         EXPECT_EQ("Parvisto version number: V4.104 (Your software is up to date)",
                   Child<wxStaticText>(w, 1505)->GetLabel());
         EXPECT_EQ("Parvisto is interfaced with: SIMS", Child<wxStaticText>(w, 1506)->GetLabel());
         auto* notice = Child<wxStaticText>(w, 1503);
         ASSERT_NE(nullptr, notice);
         EXPECT_EQ("Downloading information - please wait", notice->GetLabel());
         EXPECT_TRUE(notice->IsShown());
       });
}

// Once the page has loaded (or failed) the notice goes.
TEST_F(SetupWindowsTest, NewsNoticeGoesWhenThePageHasLoaded) {
  for (const char* page : {"about:blank", "http://127.0.0.1:9/closed"}) {
    Show("CBrowserDialog", {{"VersionLine", "V"}, {"InterfaceLine", "I"}, {"Page", page}}, "",
         [page](wxDialog& w) {
           const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
           while (w.FindWindow(1503)->IsShown() && std::chrono::steady_clock::now() < end)
             RunEventLoopFor(50);
           EXPECT_FALSE(w.FindWindow(1503)->IsShown()) << page;
         });
  }
}

// The version shown is the program's own.
TEST_F(SetupWindowsTest, NewsShowsTheProgramsVersion) {
  fix.Prompter().Push(IDOK);
  OnNewsUpdates(fix.Doc());
  const auto& call = fix.Prompter().Calls().back();
  ASSERT_EQ("CBrowserDialog", call.name);
  EXPECT_EQ(0u, call.fields.at("VersionLine")
                    .find(std::string("Parvisto version number: V") + kProgramVersion));
}

TEST_F(SetupWindowsTest, SchoolPageWithoutTheServiceShowsNothingAndSendsNothing) {
  fix.Doc().BaseUrl = "127.0.0.1:1";
  fix.Doc().Timeout = 2;
  wxFrame frame(nullptr, wxID_ANY, "Configure");
  CSchoolPage model;
  model.SetDocument(&fix.Doc());
  CSchoolPageWnd page(&frame, model);
  page.OnFirstShow();
  EXPECT_TRUE(page.WasShown());
  EXPECT_FALSE(page.Page().m_bLoaded);
  EXPECT_EQ("", Child<wxTextCtrl>(page, 1003)->GetValue());
  Child<wxTextCtrl>(page, 1003)->SetValue("Typed School");
  page.OnOK();
  EXPECT_EQ("Error", fix.Doc().SchName);
  // The window shows the model it was given (the sheet's), and OK takes the controls into it.
  EXPECT_EQ("Typed School", model.m_strSchoolName);
}

TEST_F(SetupWindowsTest, UnconfirmedSchoolOffersOnlyNo) {
  Fields fields = {{"SchName", "Error"}, {"YesEnabled", "0"}};
  std::unique_ptr<wxDialog> window(
      CreateSetupDialogWindow(nullptr, fix.Doc(), "CNewInstall2", fields));
  EXPECT_FALSE(window->FindWindow(wxID_OK)->IsEnabled());
  EXPECT_TRUE(window->FindWindow(wxID_CANCEL)->IsEnabled());
}

}  // namespace

namespace {

// The welcome window's instructions show every word, in lines no wider than the text's
// room in the window, for an administrator and for everyone else.
TEST_F(SetupWindowsTest, QuickstartInstructionsShowEveryWordWhole) {
  for (const char* text : {CToolTipsDlg::kAdminText, CToolTipsDlg::kQuickStartText}) {
    SCOPED_TRACE(text);
    Show("CToolTipsDlg", {{"Text", text}, {"Admin", "0"}, {"ShowAtStart", "1"}}, "",
         [text](wxDialog& w) {
           auto* label = Child<wxStaticText>(w, 1144);
           ASSERT_NE(nullptr, label);
           const wxRect room = label->GetRect();
           EXPECT_TRUE(wxRect(w.GetClientSize()).Contains(room));
           wxClientDC dc(label);
           dc.SetFont(label->GetFont());
           wxString shown = label->GetLabel(), words;
           for (const wxString& line : wxSplit(shown, '\n')) {
             EXPECT_LE(dc.GetTextExtent(line).x, room.width) << line.utf8_string();
             words += line + " ";
           }
           auto squeeze = [](wxString s) {
             s.Replace("\n", " ");
             while (s.Replace("  ", " ")) {
             }
             return s.Trim().Trim(false);
           };
           EXPECT_EQ(squeeze(wxString::FromUTF8(text)), squeeze(words));
         });
  }
}

}  // namespace
