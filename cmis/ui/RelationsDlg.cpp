/*
 * Shows the available and used relationships side by side and passes each button on to
 * CRelationsRules. The constructor builds the controls, loads the rules and fills both lists;
 * after that a handler lets the rules change their vectors and calls Fill to show them again.
 * Selected rows travel as plain positions, which the rules use as indexes into the vectors. The
 * dialog is opened by name through the prompter.
 */
#include "cmis/ui/RelationsDlg.h"

#include <vector>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "controls/ui/SortListCtrl.h"
#include "core/ParvistoPDoc.h"
#include "platform/ui/WxPrompter.h"

namespace {

enum {
  IDC_HELPTEXT = 1007,
  IDC_ADD = 1153,
  IDC_REMOVE = 1179,
  IDC_AVAILABLE = 1005,
  IDC_USED = 1006,
  IDC_HELP = 1011,
  IDC_DELETE_ALL = 1134
};

std::vector<long> SelectedRows(const wxListCtrl* list) {
  std::vector<long> rows;
  // Each search starts after the row it is given, so -1 begins at the top and -1 comes back at the
  // end: with rows 1 and 3 selected, i runs 1, 3, -1.
  for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(i);
  return rows;
}

// Rows go in in the vector's order, since their positions later serve as indexes into it. Clearing
// the items leaves the column headings in place.
void ShowRows(CSortListCtrl* list, const std::vector<RelationRow>& rows) {
  list->DeleteAllItems();
  for (const RelationRow& row : rows) list->AddItem(row.Code, row.Description);
}

}  // namespace

CRelationsDlg::CRelationsDlg(wxWindow* parent, CParvistoPDoc* doc)
    : wxDialog(parent, wxID_ANY, "Allow / Block Relationships for students"),
      m_pDoc(doc),
      m_Rules(doc) {
  // Nothing here is deleted by hand: the dialog owns its child windows, each sizer owns the sizers
  // added to it, and SetSizerAndFit hands top to the dialog.
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Relationships");
  box->Add(new wxStaticText(this, IDC_HELPTEXT,
                            "To add relationship, highlight an available relationship and click "
                            "'Add' button\n\nTo remove relationship, highlight a relationship in "
                            "the 'Used' column, and click 'Remove' button"),
           0, wxALL, 5);
  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(new wxStaticText(this, wxID_ANY, "Available relationships"), 0, wxBOTTOM, 3);
  m_pAvailable = new CSortListCtrl(this, IDC_AVAILABLE, wxDefaultPosition, wxSize(230, 200));
  left->Add(m_pAvailable, 1, wxEXPAND);
  auto* middle = new wxBoxSizer(wxVERTICAL);
  auto* add = new wxButton(this, IDC_ADD, "Add  >>");
  auto* remove = new wxButton(this, IDC_REMOVE, "<< Remove");
  // Together with the spacer below the buttons, this keeps them centred vertically beside the
  // lists.
  middle->AddStretchSpacer();
  middle->Add(add, 0, wxALL, 4);
  middle->Add(remove, 0, wxALL, 4);
  middle->AddStretchSpacer();
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(new wxStaticText(this, wxID_ANY, "Used by Parvisto to obtain contact info"), 0,
             wxBOTTOM, 3);
  m_pUsed = new CSortListCtrl(this, IDC_USED, wxDefaultPosition, wxSize(230, 200));
  right->Add(m_pUsed, 1, wxEXPAND);
  lists->Add(left, 1, wxEXPAND | wxALL, 5);
  lists->Add(middle, 0, wxEXPAND);
  lists->Add(right, 1, wxEXPAND | wxALL, 5);
  box->Add(lists, 1, wxEXPAND);
  top->Add(box, 1, wxEXPAND | wxALL, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, IDC_HELP, "Help");
  auto* deleteAll = new wxButton(this, IDC_DELETE_ALL, "Delete All");
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->Add(help, 0, wxALL, 4);
  buttons->Add(deleteAll, 0, wxALL, 4);
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxALL, 4);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizerAndFit(top);

  for (CSortListCtrl* list : {m_pAvailable, m_pUsed}) {
    list->SetHeadings("Relationship code,100;Description,100");
    list->LoadColumnInfo();
  }
  add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
  remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
  help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); });
  deleteAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteAll(); });
  // The handler does not skip the event, so wxDialog's own treatment of wxID_OK does not run and
  // OnOK has to end the modal loop itself.
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
  m_Rules.Load();
  Fill();
}

// Only m_pDoc is replaced; the rules keep the constructor's document, so both calls should be
// given the same one.
int CRelationsDlg::DoModal(CParvistoPDoc* doc) {
  m_pDoc = doc;
  return ShowModal();
}

void CRelationsDlg::Fill() {
  ShowRows(m_pAvailable, m_Rules.m_Available);
  ShowRows(m_pUsed, m_Rules.m_Used);
}

void CRelationsDlg::OnAdd() {
  if (m_Rules.Add(SelectedRows(m_pAvailable))) Fill();
}

void CRelationsDlg::OnRemove() {
  if (m_Rules.Remove(SelectedRows(m_pUsed))) Fill();
}

void CRelationsDlg::OnOK() {
  m_Rules.OnOK();
  EndModal(wxID_OK);
}

void CRelationsDlg::OnDeleteAll() {
  m_Rules.DeleteAll();
  // Also runs when the user declined the delete; the rules' lists are then unchanged and the same
  // rows come back.
  Fill();
}

void CRelationsDlg::OnHelp() { m_Rules.Help(); }

// The callback holds doc by reference, so the document must outlive the registration. A new dialog
// is built for each run, which reloads the lists from the table.
void RegisterCMISDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc) {
  prompter.RegisterDialog("CRelationsDlg",
                          [&doc](wxWindow* parent, std::map<std::string, std::string>&) {
                            CRelationsDlg dialog(parent, &doc);
                            // Any other way of closing gives IDCANCEL, but that undoes nothing:
                            // rows moved before it have already been written.
                            return dialog.DoModal(&doc) == wxID_OK ? IDOK : IDCANCEL;
                          });
}
