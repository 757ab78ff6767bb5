/*
 * Drives the real wxWidgets login, proxy and change password dialogs through their modal loops.
 * Each RunFromFields call blocks until its dialog closes, so a test first queues its actions with
 * WhenOpen, and these fill the boxes and press buttons from inside the loop. Values enter and
 * leave through a map of named strings, which the tests compare after the call along with the
 * document and the messages shown. Message box answers must be queued before the dialog runs,
 * because the handlers ask for them while it is open.
 */
#include <functional>

#include <wx/button.h>

#include "config/ui/ChangePasswordPage.h"
#include "config/ui/LoginDlg.h"
#include "controls/ui/HyperLink.h"
#include "config/ui/ProxySettingsDlg.h"
#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/core/DocFixture.h"
#include "testing/servicesim/SimProcess.h"

namespace {

using Fields = std::map<std::string, std::string>;

// Acts on the modal dialog of type D once it is open.
template <typename D>
void WhenOpen(std::function<void(D&)> act) {
  // Call this before RunFromFields: CallAfter only queues the work, and the dialog's own event
  // loop then runs it. The lambda holds a copy of act because this function has returned by that
  // time.
  wxTheApp->CallAfter([act] {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<D*>(w);
      // Other top-level windows may exist, so both the type and the modal state must match.
      if (dialog && dialog->IsModal()) {
        act(*dialog);
        return;
      }
    }
    ADD_FAILURE() << "the dialog did not open";
  });
}

// Sends the button event straight to its handler, which has finished when this returns. A missing
// button ends this function with a fatal failure, but the caller's lambda carries on.
void Click(wxWindow& dialog, int id) {
  wxWindow* button = dialog.FindWindow(id);
  ASSERT_NE(nullptr, button) << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

// SetValue on a radio button sends no event, so the event is sent by hand; without it the dialog
// would not react to the new choice.
void Choose(wxRadioButton* radio) {
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  event.SetInt(1);
  radio->GetEventHandler()->ProcessEvent(event);
}

bool Masked(wxTextCtrl* box) { return box->HasFlag(wxTE_PASSWORD); }

// Keeps the texts of message boxes in the order shown and leaves out other kinds of prompt, such
// as path pickers.
std::vector<std::string> Shown(pv::CScriptedPrompter& prompter) {
  std::vector<std::string> out;
  for (const auto& c : prompter.Calls())
    if (c.kind == "MessageBox") out.push_back(c.text);
  return out;
}

class LoginDialogs : public ::testing::Test {
 public:
  LoginDialogs() {
    doc.SetOpener(&opener);
    doc.m_strWebHost = "web.example";
  }
  DocFixture fix;
  // Bound to the document inside fix, so fix has to be declared first: members are initialised in
  // order of declaration.
  CParvistoPDoc& doc = fix.Doc();
  pv::CRecordingOpener opener;
};

TEST_F(LoginDialogs, LogInDialogGathersTheTypedValues) {
  struct Case {
    const char* name;
    std::string userAccounts;
    int button;  // what is pressed
    int result;
    bool userNameShown;
    const char* forgottenPage;
  } cases[] = {
      {"user accounts, OK", "1", wxID_OK, IDOK, true,
       "https://web.example/forgottenpassword/seemis.cfm"},
      {"no user accounts, proxy button", "0", CLogin::kProxySettingsId, CLogin::kProxySettingsId,
       false, "https://web.example/forgottenpassword/"},
      {"cancel", "0", wxID_CANCEL, IDCANCEL, false, "https://web.example/forgottenpassword/"},
  };
  for (const Case& c : cases) {
    Fields fields = {{"SchoolID", "042"},
                     {"Password", "kept"},
                     {"UserName", ""},
                     {"UserAccounts", c.userAccounts},
                     {"FailureCode", "2"}};
    // These are filled while the dialog is open and checked after it has closed, when its controls
    // can no longer be read.
    bool userNameShown = false, masked = false;
    std::string forgotten;
    wxString shownName;
    // Capturing by reference works because RunFromFields, further down in the same pass of the
    // loop, runs this before the locals go out of scope.
    WhenOpen<CLogin>([&](CLogin& dialog) {
      userNameShown = dialog.m_pUserName->IsShown() && dialog.m_pUserNameLabel->IsShown();
      masked = Masked(dialog.m_pPassword);
      forgotten = dialog.m_pForgotten->GetURL();
      // A click on a link opens its page through the document's opener.
      for (CHyperLink* link : {dialog.m_pForgotten, dialog.m_pPrivacy}) {
        // A click is a press followed by a release, both at a point inside the link.
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
          wxMouseEvent press(type);
          press.SetPosition(wxPoint(2, 2));
          link->GetEventHandler()->ProcessEvent(press);
        }
      }
      EXPECT_EQ("042", dialog.m_pSchoolID->GetValue());  // what was typed stays
      dialog.m_pUserName->SetValue("jSmith");
      // Read back from the box to show that the name is put in capitals as it is entered, not
      // first when the dialog closes.
      shownName = dialog.m_pUserName->GetValue();
      dialog.m_pPassword->SetValue("Pw&1");
      Click(dialog, c.button);
    });
    EXPECT_EQ(c.result, CLogin::RunFromFields(nullptr, doc, fields)) << c.name;
    EXPECT_EQ(c.userNameShown, userNameShown) << c.name;
    EXPECT_TRUE(masked) << c.name;
    EXPECT_EQ(c.forgottenPage, forgotten) << c.name;
    // The opener keeps its targets across the cases, so the last two are compared. The min keeps
    // the start of the range valid if fewer than two pages were opened.
    EXPECT_EQ((std::vector<std::string>{
                  c.forgottenPage, "https://web.example/downloads/Parvisto-Privacy-Policy.pdf"}),
              std::vector<std::string>(
                  opener.Targets().end() - std::min<size_t>(2, opener.Targets().size()),
                  opener.Targets().end()))
        << c.name;
    EXPECT_EQ("JSMITH", shownName) << c.name;
    // The proxy button hands back the typed values just as OK does; Cancel leaves the map as it
    // was, with the password still "kept".
    const bool read = c.result != IDCANCEL;
    EXPECT_EQ(read ? "Pw&1" : "kept", fields["Password"]) << c.name;
    EXPECT_EQ(read ? "JSMITH" : "", fields["UserName"]) << c.name;
    EXPECT_EQ("042", fields["SchoolID"]) << c.name;
  }
}

TEST_F(LoginDialogs, ProxyDialogMirrorsChecksAndFillsTheSecurePair) {
  Fields fields = {{"BeforeLogin", "1"},
                   {"HTTPS", "1"},
                   {"ProxyAddress", "old.proxy"},
                   {"ProxyPort", "3128"},
                   {"ProxyUN", "bob"},
                   {"ProxyPW", "px"},
                   {"ProxyAddress_sec", "sec.proxy"},
                   {"ProxyPort_sec", "3129"},
                   {"ProxyType", "2"},
                   {"Timeout", "30"},
                   {"XMLMode", "0"}};
  doc.UserAccounts = 1;
  // Two boxes are expected: one for the missing port and one for the refused change to user
  // accounts.
  fix.Prompter().Push(IDOK);
  fix.Prompter().Push(IDOK);
  WhenOpen<CProxySettingsDlg>([&](CProxySettingsDlg& d) {
    EXPECT_TRUE(d.m_pManual->GetValue());
    EXPECT_TRUE(d.m_pAddressSec->IsEnabled());
    EXPECT_FALSE(d.m_pSecureLink->IsEnabled());
    EXPECT_TRUE(Masked(d.m_pPassword));
    // Typing a new HTTP address overwrites the secure one typed before.
    d.m_pAddress->SetValue("new.proxy");
    EXPECT_EQ("new.proxy", d.m_pAddressSec->GetValue());
    // The system's settings empty both pairs and lock them.
    Choose(d.m_pIE);
    EXPECT_EQ("", d.m_pAddress->GetValue());
    EXPECT_EQ("", d.m_pPortSec->GetValue());
    EXPECT_FALSE(d.m_pAddress->IsEnabled());
    // Manual without a port is refused and the dialog stays open.
    Choose(d.m_pManual);
    EXPECT_TRUE(d.m_pPort->IsEnabled());
    // The switch to the system's settings emptied the boxes, so the address is typed again while
    // the port is still blank.
    d.m_pAddress->SetValue("proxy.school");
    Click(d, wxID_OK);
    EXPECT_TRUE(d.IsModal());
    // ChangeValue sends no text event, so the secure port is not mirrored at this point. The 8080
    // expected in ProxyPort_sec below shows that it is filled by the time OK hands the values
    // back.
    d.m_pPort->ChangeValue("8080");
    Choose(d.m_pXmlMode);
    // Nobody is logged in yet, so user accounts cannot be switched off here.
    EXPECT_TRUE(d.m_pUserAccounts->GetValue());
    d.m_pUserAccounts->SetValue(false);
    // Setting a check box from code sends no event either. The handler run by this one shows the
    // refusal and puts the tick back.
    wxCommandEvent untick(wxEVT_CHECKBOX, d.m_pUserAccounts->GetId());
    untick.SetEventObject(d.m_pUserAccounts);
    d.m_pUserAccounts->GetEventHandler()->ProcessEvent(untick);
    EXPECT_TRUE(d.m_pUserAccounts->GetValue());
    Click(d, wxID_OK);
  });
  EXPECT_EQ(IDOK, CProxySettingsDlg::RunFromFields(nullptr, doc, fields));
  EXPECT_EQ((std::vector<std::string>{
                "Please enter proxy address and port number if you wish to use manual "
                "configuration setting",
                "This setting can only be edited by the Parvisto administrator user"}),
            Shown(fix.Prompter()));
  EXPECT_EQ(1, doc.UserAccounts);
  EXPECT_EQ("2", fields["ProxyType"]);
  EXPECT_EQ("proxy.school", fields["ProxyAddress"]);
  EXPECT_EQ("8080", fields["ProxyPort"]);
  EXPECT_EQ("proxy.school", fields["ProxyAddress_sec"]);
  EXPECT_EQ("8080", fields["ProxyPort_sec"]);
  // The proxy user name and password survive the change to the system's settings and back.
  EXPECT_EQ("bob", fields["ProxyUN"]);
  EXPECT_EQ("px", fields["ProxyPW"]);
  EXPECT_EQ("30", fields["Timeout"]);
  EXPECT_EQ("1", fields["XMLMode"]);
  EXPECT_EQ(1, doc.XMLMode);  // the request mode is the dialog's own to write

  // Cancel hands nothing back.
  Fields before = fields;
  WhenOpen<CProxySettingsDlg>([](CProxySettingsDlg& d) {
    d.m_pUserName->SetValue("eve");
    Click(d, wxID_CANCEL);
  });
  EXPECT_EQ(IDCANCEL, CProxySettingsDlg::RunFromFields(nullptr, doc, fields));
  // The whole map is compared, so neither the typed "eve" nor a change to another entry could slip
  // through.
  EXPECT_EQ(before, fields);
}

TEST_F(LoginDialogs, ChangePasswordPageStaysOpenUntilTheServiceTakesTheChange) {
  using pv::testing::SimProcess;
  SimProcess::ExportCaFile();
  SimProcess sim;
  ASSERT_TRUE(sim.Start());
  ASSERT_TRUE(sim.Set("school_id", "42"));
  // The simulator is given the new password from the start, since the hash is fetched with that
  // password after the change.
  ASSERT_TRUE(sim.Set("admin_password", "Brand-new9"));
  doc.BaseUrl = sim.HostPort();
  doc.SchID = 42;
  doc.m_strSchID = "42";
  doc.m_strUserName = "admin";
  // One answer is for the mismatch message and one for the success message.
  fix.Prompter().Push(IDOK);
  fix.Prompter().Push(IDOK);

  Fields fields = {{"RunAlone", "1"}, {"ChangeNeeded", "1"}, {"SessionHash", ""}};
  WhenOpen<CChangePasswordPage>([](CChangePasswordPage& page) {
    for (wxTextCtrl* box : {page.m_pOld, page.m_pNew, page.m_pConfirm}) {
      EXPECT_TRUE(Masked(box));
      // AppendText obeys the length limit as typing does: 49 characters fit, and the "y" after
      // them is dropped.
      box->AppendText(std::string(49, 'x'));
      box->AppendText("y");
      EXPECT_EQ(std::string(49, 'x'), box->GetValue());  // each field stops at 49 characters
      box->SetValue("");
    }
    EXPECT_TRUE(page.FindWindow(wxID_OK)->IsShown());
    page.m_pOld->SetValue("Old-pass1");
    page.m_pNew->SetValue("Brand-new9");
    // The label follows the new password while it is typed; "Brand-new9" has 10 characters.
    EXPECT_EQ("10", page.m_pLength->GetLabel());
    // Differs from the new password in one capital letter, which is enough to be refused.
    page.m_pConfirm->SetValue("brand-new9");
    Click(page, wxID_OK);
    EXPECT_TRUE(page.IsModal());  // refused here; the typed texts stay
    EXPECT_EQ("Old-pass1", page.m_pOld->GetValue());
    page.m_pConfirm->SetValue("Brand-new9");
    Click(page, wxID_OK);
  });
  EXPECT_EQ(IDOK, CChangePasswordPage::RunFromFields(nullptr, doc, fields));
  EXPECT_EQ("0", fields["ChangeNeeded"]);
  EXPECT_GT(fields["SessionHash"].size(), 10u);
  // The new hash must reach both the caller's map and the document.
  EXPECT_EQ(fields["SessionHash"], doc.m_strSessionHash);
  EXPECT_EQ(
      (std::vector<std::string>{"New Password & Confirm Password do not match - please try again",
                                "Password Changed OK"}),
      Shown(fix.Prompter()));

  fields = {{"RunAlone", "1"}, {"ChangeNeeded", "1"}, {"SessionHash", ""}};
  WhenOpen<CChangePasswordPage>([](CChangePasswordPage& page) { Click(page, wxID_CANCEL); });
  EXPECT_EQ(IDCANCEL, CChangePasswordPage::RunFromFields(nullptr, doc, fields));
  // Cancel also sets ChangeNeeded to 0, so the IDCANCEL result, not this entry, tells the caller
  // that nothing was changed.
  EXPECT_EQ("0", fields["ChangeNeeded"]);
}

}  // namespace
