/*
 * Puts a template model on screen as a panel, and as a dialog around that panel. Clicks and
 * selections go to the model, m_page, which holds the state; Refresh then copies that state back
 * into the controls. The panel is built without data, so InitPage must run before it is first
 * shown. The dialog does this in Run and passes OK on to the model before it closes.
 */
#include "reports/ui/TemplatePage.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/ui/AutoRichEditCtrl.h"
#include "core/ParvistoPDoc.h"
#include "reports/ui/NewTemplateWnd.h"

namespace {
wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }
}  // namespace

CTemplatePage::CTemplatePage(wxWindow* parent, CParvistoPDoc& doc)
    : wxPanel(parent, wxID_ANY), m_doc(doc) {
  m_page.SetDocument(&doc);
  // The model opens its editor through this hook, which puts the editor window over this panel.
  // The lambda holds the panel's address; the model is a member of the panel, so the two end
  // together.
  m_page.m_fnRunEditor = [this](CNewTemplateDlg& editor) {
    return CNewTemplateWnd::Run(this, m_doc, editor);
  };

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(new wxStaticText(this, wxID_ANY, "Message Type:"), 0, wxBOTTOM, 4);
  m_pTypes = new wxListBox(this, 1197, wxDefaultPosition, wxSize(120, 70));
  // The position in this list is the model's type number: it goes to OnTypeChange as it is, and
  // Refresh selects entry m_nType. The order must therefore match the model's.
  for (const char* type : {"Email", "SMS", "Letter"}) m_pTypes->Append(type);
  left->Add(m_pTypes, 0, wxBOTTOM, 8);
  static const char* const kRadios[] = {"AM message", "PM message", "LATE message"};
  const int radioIds[] = {1205, 1206, 1054};
  const int listIds[] = {1022, 1023, 1024};
  for (int k = 0; k < 3; ++k) {
    // wxRB_GROUP on the first button starts a group that the next two join, so checking one clears
    // the others.
    m_pRadios[k] = new wxRadioButton(this, radioIds[k], kRadios[k], wxDefaultPosition,
                                     wxDefaultSize, k == 0 ? wxRB_GROUP : 0);
    m_pLists[k] = new wxChoice(this, listIds[k], wxDefaultPosition, wxSize(220, -1));
    left->Add(m_pRadios[k], 0, wxTOP, 4);
    left->Add(m_pLists[k], 0, wxBOTTOM, 4);
    // k is captured by value, so each handler keeps its own slot number, 0 to 2, after the loop
    // has moved on.
    m_pRadios[k]->Bind(wxEVT_RADIOBUTTON, [this, k](wxCommandEvent&) {
      m_page.OnSlotClicked(k);
      Refresh();
    });
    m_pLists[k]->Bind(wxEVT_CHOICE, [this, k](wxCommandEvent& e) {
      m_page.OnListChange(k, e.GetSelection());
      Refresh();
    });
  }
  m_pSalutation = new wxChoice(this, 1510);
  for (const char* s : {"Default Salutation", "Postal Title", "Home Salutation"})
    m_pSalutation->Append(s);
  left->Add(m_pSalutation, 0, wxTOP, 8);
  top->Add(left, 0, wxALL, 8);

  auto* right = new wxBoxSizer(wxVERTICAL);
  m_pCaption = new wxStaticText(this, 1198, Wx(m_page.m_strPreviewCaption));
  right->Add(m_pCaption, 0, wxBOTTOM, 4);
  m_pPreview = new wxTextCtrl(this, 1195, "", wxDefaultPosition, wxSize(380, 220),
                              wxTE_MULTILINE | wxTE_READONLY);
  right->Add(m_pPreview, 1, wxEXPAND);
  m_pRichPreview = new CAutoRichEditCtrl(this, 1478, doc.Prompter(), nullptr, wxDefaultPosition,
                                         wxSize(380, 220));
  // The letter preview is for reading only, like the plain one above it. Both sit in the same
  // column, and Refresh leaves one of them visible.
  m_pRichPreview->SetEditable(false);
  right->Add(m_pRichPreview, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* create = new wxButton(this, 1196, "Create new");
  auto* edit = new wxButton(this, 1011, "Edit");
  auto* remove = new wxButton(this, 1207, "Delete");
  m_pImport = new wxButton(this, 1479, "Import");
  for (wxButton* b : {create, edit, remove, m_pImport}) buttons->Add(b, 0, wxALL, 4);
  right->Add(buttons, 0, wxTOP, 4);
  top->Add(right, 1, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  m_pTypes->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
    m_page.OnTypeChange(e.GetSelection());
    Refresh();
  });
  m_pSalutation->Bind(wxEVT_CHOICE,
                      [this](wxCommandEvent& e) { m_page.OnSalutationChange(e.GetSelection()); });
  create->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_page.OnCreateNew();
    Refresh();
  });
  edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_page.OnEdit();
    Refresh();
  });
  m_pImport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_page.OnImport();
    Refresh();
  });
  remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_page.OnDelete();
    Refresh();
  });
}

// OnInitDialog comes first, because Refresh only shows what the model already holds.
void CTemplatePage::InitPage() {
  m_page.OnInitDialog();
  Refresh();
}

// Rebuilds what depends on the model, whatever changed, so a handler needs no knowledge of its
// effects. The selections, radio values and plain text set here send no events, so the handlers
// are not called again. It takes no arguments and hides wxWindow's Refresh; a repaint through a
// CTemplatePage must name the base class.
void CTemplatePage::Refresh() {
  const bool letter = m_page.m_nType == CTemplateDlg::kLetter;
  if (m_pTypes->GetSelection() != m_page.m_nType) m_pTypes->SetSelection(m_page.m_nType);
  m_pRadios[0]->SetLabel(letter ? "Saved messages" : "AM message");
  for (int k = 0; k < 3; ++k) {
    const CTemplateDlg::List& list = m_page.m_Lists[k];
    // The items may differ from the last showing, so the list is emptied and refilled before its
    // selection is set; Clear also drops the old selection.
    m_pLists[k]->Clear();
    for (const std::string& item : list.items) m_pLists[k]->Append(Wx(item));
    m_pLists[k]->SetSelection(list.selection);
    // With m_nCheckedSlot at 1, the second button is set and the first and third are cleared.
    m_pRadios[k]->SetValue(m_page.m_nCheckedSlot == k);
    // A letter uses slot 0 alone, under the label "Saved messages"; the other two slots are hidden
    // and come back for Email and SMS.
    if (k > 0) {
      m_pRadios[k]->Show(!letter);
      m_pLists[k]->Show(!letter);
    }
  }
  m_pImport->Show(letter);
  m_pSalutation->Show(m_page.m_bShowSalutation);
  if (m_page.m_bShowSalutation) m_pSalutation->SetSelection(m_page.m_nSalutation);
  m_pCaption->SetLabel(Wx(m_page.m_strPreviewCaption));
  m_pPreview->Show(!letter);
  m_pRichPreview->Show(letter);
  // A letter's body is given to the rich control as RTF, unconverted; the other types are plain
  // UTF-8 text and go through Wx.
  if (letter)
    m_pRichPreview->SetRtf(m_page.m_strPreviewBody);
  else
    m_pPreview->ChangeValue(Wx(m_page.m_strPreviewBody));
  // Showing and hiding controls does not move their neighbours; the sizers close the gaps only
  // when laid out again.
  Layout();
}

CTemplatePageDlg::CTemplatePageDlg(wxWindow* parent, CParvistoPDoc& doc)
    : wxDialog(parent, wxID_ANY, "Templates") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_pPage = new CTemplatePage(this, doc);
  top->Add(m_pPage, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);
  // Bound without an id, so it sees both dialog buttons. The model's OnOK runs while the dialog is
  // still open, and Skip then lets wxDialog do its own closing; without it neither OK nor Cancel
  // would end the dialog.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    if (e.GetId() == wxID_OK) m_pPage->OnOK();
    e.Skip();
  });
}

int CTemplatePageDlg::Run() {
  // Filled before Fit, since the first Refresh decides which controls are visible, and before
  // ShowModal, which does not return until the dialog closes.
  m_pPage->InitPage();
  Fit();
  return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}
