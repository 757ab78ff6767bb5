#include "misimport/ui/WriteBackMarksPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/ui/HMXStatic.h"
#include "core/ParvistoPDoc.h"
#include "platform/ui/WxPrompter.h"

namespace {

enum {
  IDC_ALLOW = 1094,
  IDC_PROMPT = 1095,
  IDC_DISABLE = 1096,
  IDC_NO_WRITEBACK = 1019,
  IDC_ALL_ATTEND_LABEL = 1085,
  IDC_ALL_ATTEND = 1086,
  IDC_FURTHER_INFO = 1450,
  IDC_LATE_MINS = 1451,
  IDC_CONFIRM = 1468,
  IDC_HEADING_PV = 1456,
  IDC_HEADING_SIMS = 1457,
  IDC_IMPORTANT = 1459,
  IDC_LM_TEXT = 1460,
  IDC_IMAGE_1 = 1455,
  IDC_IMAGE_2 = 267,
  IDC_IMAGE_3 = 270,
  IDC_ICON = 1458
};

// A plain picture of the program's own: a framed panel with a caption.
wxBitmap PlainImage(int width, int height, const wxString& caption) {
  wxBitmap bitmap(width, height);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(wxColour(236, 240, 244)));
  dc.Clear();
  dc.SetPen(wxPen(wxColour(120, 130, 140)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, width, height);
  dc.SetTextForeground(wxColour(60, 70, 80));
  const wxSize extent = dc.GetTextExtent(caption);
  dc.DrawText(caption, (width - extent.x) / 2, (height - extent.y) / 2);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

CWriteBackMarksPage::CWriteBackMarksPage(wxWindow* parent, CParvistoPDoc* doc)
    : wxPanel(parent, wxID_ANY), m_Rules(doc) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  const struct {
    int id;
    const char* text;
  } modes[] = {{IDC_ALLOW, "Allow writeback"},
               {IDC_PROMPT, "Prompt user before writeback"},
               {IDC_DISABLE, "Disable writeback"}};
  // A group always holds a chosen button here; a hidden one holds it for any other value.
  m_pNoMode = new wxRadioButton(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pNoMode->Hide();
  for (int i = 0; i < 3; ++i) {
    m_pModes[i] = new wxRadioButton(this, modes[i].id, modes[i].text);
    const int mode = i + 1;
    m_pModes[i]->Bind(wxEVT_RADIOBUTTON, [this, mode](wxCommandEvent&) { m_Rules.OnRadio(mode); });
    top->Add(m_pModes[i], 0, wxLEFT | wxTOP, 8);
  }
  // The protected codes have a box of their own that never shows.
  m_pNoWriteback = new wxTextCtrl(this, IDC_NO_WRITEBACK);
  m_pNoWriteback->ForceUpper();
  m_pNoWriteback->Hide();
  auto* attend = new wxBoxSizer(wxHORIZONTAL);
  m_pAllAttendLabel = new wxStaticText(this, IDC_ALL_ATTEND_LABEL, "All Attend Code");
  m_pAllAttend = new wxTextCtrl(this, IDC_ALL_ATTEND, "", wxDefaultPosition, wxSize(60, -1));
  attend->Add(m_pAllAttendLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  attend->Add(m_pAllAttend);
  top->Add(attend, 0, wxALL, 8);
  m_pConfirm = new wxCheckBox(this, IDC_CONFIRM, "Display confirmation of writeback");
  m_pFurtherInfo = new wxCheckBox(this, IDC_FURTHER_INFO,
                                  "Write 'Further Info' back to SIMS Attendance (as comments)");
  m_pLateMins =
      new wxCheckBox(this, IDC_LATE_MINS, "Write 'Minutes Late' info back to SIMS Attendance");
  for (wxCheckBox* box : {m_pConfirm, m_pFurtherInfo, m_pLateMins}) {
    top->Add(box, 0, wxLEFT | wxTOP, 8);
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_Rules.OnChange(); });
  }
  m_pAllAttend->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_Rules.OnChange(); });

  auto* group = new wxBoxSizer(wxVERTICAL);
  auto* important = new CHMXStatic(this, IDC_IMPORTANT,
                                   "Important information for schools using SIMS Lesson Monitor :");
  auto* text = new wxStaticText(
      this, IDC_LM_TEXT,
      "To ensure that marks written back by Parvisto write to lessons, please tick 'Copy reason "
      "for absence tickbox within SIMS.net: \n\n>Tools>Setups>Lesson Monitor Options>Lesson "
      "Monitor Setup\n\nScreenshot taken from SIMS.net:");
  text->Wrap(460);
  auto* icon = new wxStaticBitmap(this, IDC_ICON, PlainImage(32, 32, "i"));
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(icon, 0, wxRIGHT, 6);
  head->Add(important, 0, wxALIGN_CENTER_VERTICAL);
  group->Add(head, 0, wxTOP, 10);
  group->Add(text, 0, wxTOP, 6);
  auto* images = new wxBoxSizer(wxHORIZONTAL);
  auto* pv = new wxStaticText(this, IDC_HEADING_PV, "Parvisto (Amend Report)");
  auto* sims = new wxStaticText(this, IDC_HEADING_SIMS, "SIMS Attendance");
  auto* image1 = new wxStaticBitmap(this, IDC_IMAGE_1, PlainImage(112, 103, "Amend Report"));
  auto* image2 = new wxStaticBitmap(this, IDC_IMAGE_2, PlainImage(112, 103, "Attendance"));
  auto* image3 = new wxStaticBitmap(this, IDC_IMAGE_3, PlainImage(282, 59, "Lesson Monitor Setup"));
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(pv);
  left->Add(image1);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(sims);
  right->Add(image2);
  images->Add(left, 0, wxRIGHT, 10);
  images->Add(right);
  group->Add(images, 0, wxTOP, 6);
  group->Add(image3, 0, wxTOP, 6);
  top->Add(group, 0, wxALL, 8);
  m_SIMS7Group = {important, text, icon, pv, sims, image1, image2, image3};
  SetSizer(top);
  SetDocument(doc);
}

void CWriteBackMarksPage::SetDocument(CParvistoPDoc* doc) {
  m_Rules = CWriteBackMarksPageRules(doc);
}

void CWriteBackMarksPage::OnSetActive() {
  m_Rules.OnOpen();
  m_pNoWriteback->ChangeValue(wxString::FromUTF8(m_Rules.m_NoWriteback));
  m_pAllAttend->ChangeValue(wxString::FromUTF8(m_Rules.m_AllAttendCode));
  m_pNoMode->SetValue(true);
  for (int i = 0; i < 3; ++i)
    if (m_Rules.m_nMode == i + 1) m_pModes[i]->SetValue(true);
  m_pAllAttendLabel->Show(m_Rules.m_bShowAllAttend);
  m_pAllAttend->Show(m_Rules.m_bShowAllAttend);
  m_pModes[0]->Enable(m_Rules.m_bAllowEnabled);
  m_pModes[1]->Enable(m_Rules.m_bAllowEnabled);
  m_pFurtherInfo->Enable(m_Rules.m_bSIMS7ChecksEnabled);
  m_pLateMins->Enable(m_Rules.m_bSIMS7ChecksEnabled);
  for (wxCheckBox* box : {m_pConfirm, m_pFurtherInfo, m_pLateMins}) box->Show(m_Rules.m_bSIMS7);
  for (wxWindow* w : m_SIMS7Group) w->Show(m_Rules.m_bSIMS7);
  if (m_Rules.m_bSIMS7) static_cast<CHMXStatic*>(m_SIMS7Group[0])->SetBold(true);
  m_pConfirm->SetValue(m_Rules.m_bConfirm);
  m_pFurtherInfo->SetValue(m_Rules.m_bFurtherInfo);
  m_pLateMins->SetValue(m_Rules.m_bLateMins);
  Layout();
}

void CWriteBackMarksPage::OnOK() {
  m_Rules.m_NoWriteback = m_pNoWriteback->GetValue().ToStdString(wxConvUTF8);
  m_Rules.m_AllAttendCode = m_pAllAttend->GetValue().ToStdString(wxConvUTF8);
  m_Rules.m_bConfirm = m_pConfirm->IsShown() && m_pConfirm->GetValue();
  m_Rules.m_bFurtherInfo = m_pFurtherInfo->IsShown() && m_pFurtherInfo->GetValue();
  m_Rules.m_bLateMins = m_pLateMins->IsShown() && m_pLateMins->GetValue();
  m_Rules.OnOK();
}

int CWriteBackMarksPage::DoModal(wxWindow* parent, CParvistoPDoc* doc) {
  wxDialog dialog(parent, wxID_ANY, "Mark Writeback");
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* page = new CWriteBackMarksPage(&dialog, doc);
  top->Add(page, 1, wxEXPAND);
  top->Add(dialog.CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  dialog.SetSizer(top);
  page->OnSetActive();
  dialog.Fit();
  const int result = dialog.ShowModal();
  if (result == wxID_OK) page->OnOK();
  return result;
}

void RegisterWriteBackMarksPage(pv::CWxPrompter& prompter, CParvistoPDoc& doc) {
  prompter.RegisterDialog("CWriteBackMarksPage", [&doc](wxWindow* parent, auto&) {
    return CWriteBackMarksPage::DoModal(parent, &doc) == wxID_OK ? IDOK : IDCANCEL;
  });
}
