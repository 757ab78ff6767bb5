// The templates, letters and text-message windows under the display: each screenshot in
// a process of its own (tests/reports/CMakeLists.txt), and the windows' wiring to their
// models.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/ui/AutoRichEditCtrl.h"
#include "controls/ui/SortListCtrl.h"
#include "reports/TemplateDlg.h"
#include "reports/ui/CreateLetterWnd.h"
#include "reports/ui/NewTemplateWnd.h"
#include "reports/ui/TemplatePage.h"
#include "reports/ui/TextMessageWnds.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/reports/ReportsFixture.h"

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

class MessageWindowsUiTest : public ReportsFixture {
 protected:
  void SetUp() override {
    ReportsFixture::SetUp();
    if (HasFatalFailure()) return;
    Doc().SchEmail = "office@hill.example";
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

TEST_F(MessageWindowsUiTest, ShotLetterEditor) {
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
  wnd.Hide();
}

TEST_F(MessageWindowsUiTest, ShotSmsReply) {
  ASSERT_TRUE(sim->AddMessage("textin", {{"MobileNo", "447700900123"},
                                         {"FirstName", "Amy"},
                                         {"LastName", "Adams"},
                                         {"Reply", "Is she in today?"},
                                         {"DateIn", "2024-03-03T08:05:09"},
                                         {"ID", "77"},
                                         {"DestNo", "447700900999"}}));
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

}  // namespace
