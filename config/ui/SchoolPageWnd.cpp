#include "config/ui/SchoolPageWnd.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string Utf8(const wxString& text) { return text.ToStdString(wxConvUTF8); }

struct TextControl {
  int id;
  std::string CSchoolDetailsForm::*field;
  size_t maxLength;  // 0: none
};

// The text controls of the form, in the order of its data exchange.
const TextControl kTexts[] = {
    {1003, &CSchoolDetailsForm::m_strSchoolName, 0},
    {1098, &CSchoolDetailsForm::m_strIVRSchoolName, 0},
    {1030, &CSchoolDetailsForm::m_strEmail, 0},
    {1091, &CSchoolDetailsForm::m_strPhone, 10},
    {1060, &CSchoolDetailsForm::m_strAreaCode, 6},
    {1085, &CSchoolDetailsForm::m_strAddress1, 0},
    {1086, &CSchoolDetailsForm::m_strAddress2, 0},
    {1087, &CSchoolDetailsForm::m_strAddress3, 0},
    {1088, &CSchoolDetailsForm::m_strCounty, 0},
    {1222, &CSchoolDetailsForm::m_strFax, 0},
    {1002, &CSchoolDetailsForm::m_strFaxAreaCode, 0},
    {1231, &CSchoolDetailsForm::m_strFirstName, 0},
    {1230, &CSchoolDetailsForm::m_strLastName, 0},
    {1083, &CSchoolDetailsForm::m_strPosition, 0},
    {1089, &CSchoolDetailsForm::m_strPostCode, 0},
    {1228, &CSchoolDetailsForm::m_strTitle, 0},
};

}  // namespace

CSchoolPageWnd::CSchoolPageWnd(wxWindow* parent, CSchoolPage& page)
    : wxPanel(parent), m_page(page) {
  m_page.m_bHasWindow = true;
  for (const TextControl& t : kTexts) {
    auto* text =
        new wxTextCtrl(this, t.id, "", wxDefaultPosition, wxSize(t.maxLength ? 90 : 200, -1));
    if (t.maxLength) text->SetMaxLength(t.maxLength);
    text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_page.SetModified(); });
    m_texts[t.id] = text;
  }
  const auto row = [this](wxFlexGridSizer* grid, const char* label, int id) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_texts[id], 1, wxEXPAND);
  };
  const auto pair = [this](wxFlexGridSizer* grid, const char* label, int area, int number) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* both = new wxBoxSizer(wxHORIZONTAL);
    both->Add(m_texts[area], 1, wxRIGHT, 4);
    both->Add(m_texts[number], 2);
    grid->Add(both, 1, wxEXPAND);
  };
  auto* school = new wxStaticBoxSizer(wxVERTICAL, this, "School");
  auto* schoolGrid = new wxFlexGridSizer(2, 4, 6);
  schoolGrid->AddGrowableCol(1);
  row(schoolGrid, "Name", 1003);
  row(schoolGrid, "pronounced as", 1098);
  school->Add(schoolGrid, 0, wxEXPAND | wxALL, 4);
  auto* person = new wxStaticBoxSizer(wxVERTICAL, this, "Response person");
  auto* personGrid = new wxFlexGridSizer(2, 4, 6);
  personGrid->AddGrowableCol(1);
  row(personGrid, "Title", 1228);
  row(personGrid, "First", 1231);
  row(personGrid, "Last", 1230);
  row(personGrid, "Position", 1083);
  person->Add(personGrid, 0, wxEXPAND | wxALL, 4);
  auto* address = new wxStaticBoxSizer(wxVERTICAL, this, "Address");
  auto* addressGrid = new wxFlexGridSizer(2, 4, 6);
  addressGrid->AddGrowableCol(1);
  row(addressGrid, "Line1", 1085);
  row(addressGrid, "Line2", 1086);
  row(addressGrid, "Line3", 1087);
  row(addressGrid, "County", 1088);
  row(addressGrid, "Post code", 1089);
  row(addressGrid, "Email", 1030);
  pair(addressGrid, "Phone", 1060, 1091);
  pair(addressGrid, "Fax", 1002, 1222);
  address->Add(addressGrid, 0, wxEXPAND | wxALL, 4);
  auto* evening = new wxStaticBoxSizer(wxVERTICAL, this, "Evening calling");
  evening->Add(new wxStaticText(this, wxID_ANY,
                                "Calls which have not been responded to during the day will "
                                "resume again in the evening. Use the settings here to control "
                                "what time these calls resume, and when they end",
                                wxDefaultPosition, wxSize(300, -1)),
               0, wxALL, 4);
  m_pStart = new wxChoice(this, 1022);
  for (const char* item : CSchoolDetailsForm::kStartItems) m_pStart->Append(item);
  m_pStop = new wxChoice(this, 1101);
  for (const char* item : CSchoolDetailsForm::kStopItems) m_pStop->Append(item);
  for (wxChoice* list : {m_pStart, m_pStop})
    list->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_page.SetModified(); });
  auto* times = new wxFlexGridSizer(2, 4, 6);
  times->Add(new wxStaticText(this, wxID_ANY, "Start time"), 0, wxALIGN_CENTER_VERTICAL);
  times->Add(m_pStart);
  times->Add(new wxStaticText(this, wxID_ANY, "Latest call time"), 0, wxALIGN_CENTER_VERTICAL);
  times->Add(m_pStop);
  evening->Add(times, 0, wxALL, 4);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(school, 0, wxEXPAND | wxBOTTOM, 6);
  left->Add(person, 0, wxEXPAND);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(address, 0, wxEXPAND | wxBOTTOM, 6);
  right->Add(evening, 0, wxEXPAND);
  auto* all = new wxBoxSizer(wxHORIZONTAL);
  all->Add(left, 1, wxEXPAND | wxALL, 6);
  all->Add(right, 1, wxEXPAND | wxALL, 6);
  SetSizerAndFit(all);
}

void CSchoolPageWnd::OnFirstShow() {
  if (m_bShown) return;
  m_bShown = true;
  m_page.OnInitDialog();
  if (m_page.m_bLoaded) Fill();
  m_page.SetModified(false);
}

void CSchoolPageWnd::Fill() {
  for (const TextControl& t : kTexts) m_texts[t.id]->ChangeValue(Wx(m_page.*t.field));
  if (m_page.m_nEveStart >= 0) m_pStart->SetSelection(m_page.m_nEveStart);
  if (m_page.m_nEveStop >= 0) m_pStop->SetSelection(m_page.m_nEveStop);
}

void CSchoolPageWnd::Pull() {
  for (const TextControl& t : kTexts) m_page.*t.field = Utf8(m_texts[t.id]->GetValue());
  m_page.m_nEveStart = m_pStart->GetSelection();
  m_page.m_nEveStop = m_pStop->GetSelection();
}

void CSchoolPageWnd::OnOK() {
  if (!m_bShown) return;
  Pull();
  m_page.OnOK();
  if (m_page.m_bLoaded) Fill();
}
