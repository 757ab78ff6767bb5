/*
 * Runs a three-page wizard and hands its choices back as text in the caller's map. The constructor
 * makes and chains the pages, then fills them; SelectReport and SelectGroup show or hide the
 * controls that depend on the highlighted entry. Leaving page 2 is checked in OnPageChanging,
 * which may hold the user there or look the pupil up. The controls themselves keep the choices
 * until Finish, when OnFinished reads them all into the map, so a cancelled wizard writes no
 * answers.
 */
#include "reports/ui/ReportWizardDlg.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/ui/ShortDatePicker.h"
#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"
#include "reports/OtherReportsDlg.h"
#include "reports/ReportWizardRules.h"
#include "reports/Wizard2a.h"

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

wxStaticText* Title(wxWindow* page, int n) {
  auto* title = new wxStaticText(page, wxID_ANY, wxString::Format("Report Wizard - Page %d", n));
  title->SetFont(title->GetFont().Bold().Larger());
  return title;
}

// Day and month are padded to two digits: 5 March 2024 becomes 05/03/2024.
std::string DayText(const wxDateTime& day) { return day.Format("%d/%m/%Y").ToStdString(); }

}  // namespace

CReportWizardDlg::CReportWizardDlg(wxWindow* parent, CParvistoPDoc& doc,
                                   std::map<std::string, std::string>& fields)
    : m_doc(doc), m_fields(fields) {
  // The extra style must be set before Create, which builds the button row; set later, the Help
  // button would not appear. This is why the base class is default-constructed and created in a
  // second step.
  SetExtraStyle(wxWIZARD_EX_HELPBUTTON);
  Create(parent, wxID_ANY, "Report Wizard");
  for (auto*& page : m_pPages) page = new wxWizardPageSimple(this);
  wxWizardPageSimple::Chain(m_pPages[0], m_pPages[1]);
  wxWizardPageSimple::Chain(m_pPages[1], m_pPages[2]);
  BuildPage1();
  BuildPage2();
  BuildPage3();
  // Added only after the pages are filled and fitted, so that the wizard's page area is sized to
  // hold the largest of them.
  for (wxWizardPageSimple* page : m_pPages) GetPageAreaSizer()->Add(page);
  Bind(wxEVT_WIZARD_PAGE_CHANGING, &CReportWizardDlg::OnPageChanging, this);
  Bind(wxEVT_WIZARD_FINISHED, &CReportWizardDlg::OnFinished, this);
  Bind(wxEVT_WIZARD_HELP, [this](wxWizardEvent&) { m_doc.Opener().Open(m_fields["HelpURL"]); });
}

void CReportWizardDlg::BuildPage1() {
  wxWizardPageSimple* page = m_pPages[0];
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(Title(page, 1), 0, wxBOTTOM, 10);
  m_pReports = new wxListBox(page, 1159, wxDefaultPosition, wxSize(260, 80));
  for (const std::string& name : reports::ReportNames()) m_pReports->Append(Wx(name));
  top->Add(m_pReports, 0, wxEXPAND);
  auto* number = new wxBoxSizer(wxHORIZONTAL);
  m_pNumberLabel = new wxStaticText(page, 1003, "Days absent");
  m_pNumber = new wxChoice(page, 1002);
  for (const std::string& entry : reports::NumberEntries()) m_pNumber->Append(Wx(entry));
  // SelectReport sets the number only for reports that show the box, so this is the index
  // OnFinished stores if the box is never shown.
  m_pNumber->SetSelection(0);
  number->Add(m_pNumberLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  number->Add(m_pNumber);
  top->Add(number, 0, wxTOP, 8);
  auto* other = new wxStaticBoxSizer(wxHORIZONTAL, page, "Other Reports");
  auto* launch = new wxButton(other->GetStaticBox(), 1153, "Launch");
  other->Add(launch, 0, wxALL, 6);
  top->Add(other, 0, wxTOP | wxEXPAND, 10);
  auto* note = new wxStaticText(page, wxID_ANY,
                                "Please be aware that the data within these reports is based upon "
                                "calls sent. Calls yet to be sent will not be displayed.");
  note->Wrap(300);
  top->Add(note, 0, wxTOP, 10);
  page->SetSizerAndFit(top);

  m_pReports->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { SelectReport(e.GetSelection()); });
  launch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    COtherReportsDlg dlg;
    dlg.DoModal(&m_doc);
  });
  // Selecting an entry in code sends no list event, so the first report's number box has to be set
  // up by a direct call. It comes last because SelectReport uses the label, the choice and the
  // page's sizer.
  SelectReport(0);
}

// The index must be that of an existing entry, as its text is what NumberBoxFor looks up. When the
// box is hidden its label and selection are left as they were. The selection made here sends no
// event, so the list's handler does not call back into this method.
void CReportWizardDlg::SelectReport(int index) {
  m_pReports->SetSelection(index);
  const reports::NumberBox box = reports::NumberBoxFor(m_pReports->GetString(index).ToStdString());
  m_pNumber->Show(box.shown);
  m_pNumberLabel->Show(box.shown);
  if (box.shown) {
    m_pNumberLabel->SetLabel(Wx(box.label));
    m_pNumber->SetSelection(box.selected);
  }
  m_pPages[0]->Layout();
}

void CReportWizardDlg::BuildPage2() {
  wxWizardPageSimple* page = m_pPages[1];
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(Title(page, 2), 0, wxBOTTOM, 10);
  top->Add(new wxStaticText(page, wxID_ANY, "Select group"));
  m_pGroups = new wxListBox(page, 1160, wxDefaultPosition, wxSize(260, 140));
  // The groups on offer depend on the document's InterfaceType, so an index in this list has no
  // fixed meaning; SelectGroup and OnFinished go by the entry's text.
  for (const std::string& group : reports::GroupNames(m_doc.InterfaceType))
    m_pGroups->Append(Wx(group));
  top->Add(m_pGroups, 0, wxEXPAND);
  m_pPrompt = new wxStaticText(page, 1165, "Insert last name");
  m_pValues = new wxChoice(page, 1164, wxDefaultPosition, wxSize(200, -1));
  m_pName = new wxTextCtrl(page, 1003, "", wxDefaultPosition, wxSize(200, -1));
  top->Add(m_pPrompt, 0, wxTOP, 10);
  top->Add(m_pValues, 0, wxTOP, 4);
  top->Add(m_pName, 0, wxTOP, 4);
  page->SetSizerAndFit(top);
  m_pGroups->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { SelectGroup(e.GetSelection()); });
  SelectGroup(0);
}

// Shows at most one of the two inputs: the choice list for kValues, the text box for kName, and
// neither input nor prompt for kNothing. Which one is shown matters later, since OnPageChanging
// and OnFinished use IsShown to decide what counts.
void CReportWizardDlg::SelectGroup(int index) {
  m_pGroups->SetSelection(index);
  const reports::GroupChoice choice =
      reports::GroupChoiceFor(m_pGroups->GetString(index).ToStdString());
  m_pPrompt->Show(choice.kind != reports::GroupChoice::kNothing);
  m_pPrompt->SetLabel(Wx(choice.prompt));
  m_pValues->Show(choice.kind == reports::GroupChoice::kValues);
  m_pName->Show(choice.kind == reports::GroupChoice::kName);
  if (choice.kind == reports::GroupChoice::kValues) {
    // One choice control serves all the groups with values, so the previous group's entries must
    // go first.
    m_pValues->Clear();
    for (const std::string& value : reports::GroupValues(m_doc, choice.source))
      m_pValues->Append(Wx(value));
    // If the group has no values, nothing is selected and GroupValue ends up empty.
    if (m_pValues->GetCount() > 0) m_pValues->SetSelection(0);
  } else if (choice.kind == reports::GroupChoice::kName) {
    m_pName->SetFocus();
  }
  m_pPages[1]->Layout();
}

void CReportWizardDlg::BuildPage3() {
  wxWizardPageSimple* page = m_pPages[2];
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(Title(page, 3), 0, wxBOTTOM, 10);
  top->Add(new wxStaticText(page, wxID_ANY, "Start date :"));
  m_pStart = new CShortDatePicker(page, 1162, wxDateTime::Today(), true);
  top->Add(m_pStart, 0, wxBOTTOM, 10);
  top->Add(new wxStaticText(page, wxID_ANY, "End date :"));
  m_pEnd = new CShortDatePicker(page, 1163, wxDateTime::Today(), true);
  top->Add(m_pEnd);
  page->SetSizerAndFit(top);
}

// The event carries the page being left, so only moves away from page 2 are handled; the others go
// through unchecked.
void CReportWizardDlg::OnPageChanging(wxWizardEvent& event) {
  if (event.GetPage() != m_pPages[1]) return;
  // Going back to page 1 drops the typed name, so page 2 has an empty name box when it is next
  // reached.
  if (!event.GetDirection()) {
    m_pName->Clear();
    return;
  }
  const std::string group = m_pGroups->GetStringSelection().ToStdString();
  const std::string name = m_pName->GetValue().ToStdString(wxConvUTF8);
  switch (reports::Page2Next(m_pName->IsShown(), name, group)) {
    case reports::Page2Step::kStay:
      m_doc.MessageBox(reports::kEnterNameMessage, "Report Wizard", MB_OK);
      // Without the veto the wizard would move on to page 3 after the message.
      event.Veto();
      return;
    case reports::Page2Step::kConfirmPupil: {
      CWizard2a dlg;
      // After OK the box holds the record id in place of the typed name, and OnFinished passes
      // that on as NameText.
      if (dlg.DoModal(&m_doc, name, 1) == IDOK) m_pName->SetValue(Wx(dlg.m_strRecID));
      m_pName->Show();
      return;
    }
    case reports::Page2Step::kGoOn: return;
  }
}

// NumberIndex is written even when the number box is hidden, and then holds its last selection.
// GroupValue and NameText are emptied when their control is hidden, so a value left from another
// group does not slip through.
void CReportWizardDlg::OnFinished(wxWizardEvent&) {
  m_fields["Report"] = m_pReports->GetStringSelection().ToStdString(wxConvUTF8);
  m_fields["NumberIndex"] = std::to_string(m_pNumber->GetSelection());
  m_fields["Group"] = m_pGroups->GetStringSelection().ToStdString(wxConvUTF8);
  // IsShown reports the control's own flag, not whether it can be seen, so it still tells which
  // input was chosen although page 2 is no longer on screen.
  m_fields["GroupValue"] =
      m_pValues->IsShown() ? m_pValues->GetStringSelection().ToStdString(wxConvUTF8) : "";
  m_fields["NameText"] = m_pName->IsShown() ? m_pName->GetValue().ToStdString(wxConvUTF8) : "";
  m_fields["StartDate"] = DayText(m_pStart->GetDate());
  m_fields["EndDate"] = DayText(m_pEnd->GetDate());
  m_fields["Finished"] = "1";
}

int CReportWizardDlg::Run(wxWindow* parent, CParvistoPDoc& doc,
                          std::map<std::string, std::string>& fields) {
  // Made on the heap and ended with Destroy, which lets wxWidgets delete the window once its
  // pending events are done. RunWizard returns only when the wizard is finished or cancelled, so
  // the caller's map is complete by then.
  auto* wizard = new CReportWizardDlg(parent, doc, fields);
  const bool finished = wizard->RunWizard(wizard->Page(1));
  wizard->Destroy();
  return finished ? IDOK : IDCANCEL;
}
