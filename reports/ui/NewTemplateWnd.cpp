/*
 * Lets the user write a template, with one window serving both letters and plain messages. Both
 * body boxes are built each time, and the editor's type decides which one is shown and read back.
 * A plain body is copied to the editor at each change, for the counters, while a letter's
 * formatting is converted only on OK. OK then closes the window only if the editor accepts the
 * result. For an import, Run has the chosen file loaded before the window is shown.
 */
#include "reports/ui/NewTemplateWnd.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/ui/AutoRichEditCtrl.h"
#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "reports/TemplateDlg.h"

namespace {
wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }
}  // namespace

CNewTemplateWnd::CNewTemplateWnd(wxWindow* parent, CParvistoPDoc& doc, CNewTemplateDlg& editor)
    : wxDialog(parent, wxID_ANY, Wx(editor.m_strCaption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc),
      m_editor(editor) {
  const bool letter = editor.m_nType == CTemplateDlg::kLetter;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxFlexGridSizer(4, 6, 6);
  head->Add(new wxStaticText(this, wxID_ANY, "Template Title"), 0, wxALIGN_CENTER_VERTICAL);
  m_pTitle = new wxTextCtrl(this, 1200, Wx(editor.m_strTitle), wxDefaultPosition, wxSize(260, -1));
  m_pTitle->SetMaxLength(CNewTemplateDlg::kMaxTitle);
  head->Add(m_pTitle);
  head->Add(new wxStaticText(this, wxID_ANY, "Placeholder"), 0, wxALIGN_CENTER_VERTICAL);
  m_pPlaceholders = new wxComboBox(this, 1022, "", wxDefaultPosition, wxSize(180, -1), 0, nullptr,
                                   wxCB_READONLY | wxCB_SORT);
  for (const std::string& p : CNewTemplateDlg::PlaceholderList(editor.m_nType))
    m_pPlaceholders->Append(Wx(p));
  if (!letter) m_pPlaceholders->SetStringSelection(CNewTemplateDlg::kNoPlaceholder);
  auto* placeholderRow = new wxBoxSizer(wxHORIZONTAL);
  placeholderRow->Add(m_pPlaceholders);
  auto* insert = new wxButton(this, 1199, "Insert");
  placeholderRow->Add(insert, 0, wxLEFT, 4);
  head->Add(placeholderRow);
  top->Add(head, 0, wxALL, 8);

  auto* format = new wxBoxSizer(wxHORIZONTAL);
  auto* bold = new wxButton(this, 1001, "B", wxDefaultPosition, wxSize(32, -1));
  auto* italic = new wxButton(this, 1003, "I", wxDefaultPosition, wxSize(32, -1));
  auto* colour = new wxButton(this, 1486, "Colour");
  m_pFaces = new wxComboBox(this, 1485, "", wxDefaultPosition, wxSize(180, -1), 0, nullptr,
                            wxCB_READONLY | wxCB_SORT);
  m_pSizes =
      new wxComboBox(this, 1484, "", wxDefaultPosition, wxSize(70, -1), 0, nullptr, wxCB_READONLY);
  for (const char* s : {"6", "8", "10", "12", "14", "18", "20", "24", "36", "48"})
    m_pSizes->Append(s);
  // The element type is spelled out because the pointers are of different classes, from which the
  // loop could deduce no common type.
  for (wxWindow* w : std::initializer_list<wxWindow*>{bold, italic, colour, m_pFaces, m_pSizes})
    format->Add(w, 0, wxRIGHT, 4);
  top->Add(format, 0, wxLEFT | wxRIGHT, 8);

  m_pBody = new wxTextCtrl(this, 1201, Wx(editor.m_strBody), wxDefaultPosition, wxSize(520, 260),
                           wxTE_MULTILINE | wxTE_PROCESS_ENTER);
  top->Add(m_pBody, 1, wxEXPAND | wxALL, 8);
  // The log callback keeps a reference to the document, which must therefore outlive this window.
  m_pRich = new CAutoRichEditCtrl(
      this, 1480, doc.Prompter(), [&doc](const std::string& line) { doc.WriteLog(line); },
      wxDefaultPosition, wxSize(520, 260));
  top->Add(m_pRich, 1, wxEXPAND | wxALL, 8);

  auto* counters = new wxBoxSizer(wxHORIZONTAL);
  m_pCount = new wxTextCtrl(this, 1203, Wx(editor.m_strSmsCount), wxDefaultPosition,
                            wxSize(120, -1), wxTE_READONLY);
  m_pLength = new wxStaticText(this, 1204, Wx(editor.m_strSmsLength));
  counters->Add(m_pCount, 0, wxRIGHT, 8);
  counters->Add(m_pLength, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(counters, 0, wxLEFT | wxRIGHT, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, 1153, "Help");
  buttons->Add(help, 0, wxALL, 4);
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);

  std::vector<std::string> faces;
  m_pRich->GetSystemFonts(&faces);
  for (const std::string& f : faces) m_pFaces->Append(Wx(f));
  // Arial and 12 are only what the boxes show at first: selecting them in code raises no event, so
  // the text is not changed.
  if (!m_pFaces->IsListEmpty()) m_pFaces->SetStringSelection("Arial");
  m_pSizes->SetStringSelection("12");

  // The formatting box is for letters; the counters for texts.
  for (wxWindow* w :
       std::initializer_list<wxWindow*>{bold, italic, colour, m_pFaces, m_pSizes, m_pRich})
    w->Show(letter);
  m_pBody->Show(!letter);
  m_pCount->Show(editor.m_nType == CTemplateDlg::kSms);
  m_pLength->Show(editor.m_nType == CTemplateDlg::kSms);
  if (letter) m_pRich->SetRtf(editor.m_strBody);
  // A sizer gives hidden controls no room, so the fit has to follow the Show calls; done earlier,
  // a letter's window would be sized for the plain body as well.
  SetSizerAndFit(top);

  insert->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnInsert(); });
  m_pBody->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnBodyChanged(); });
  // Each formatting control hands the focus back to the text, so the user can type on without
  // another click.
  bold->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_pRich->SetSelectionBold();
    m_pRich->SetFocus();
  });
  italic->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_pRich->SetSelectionItalic();
    m_pRich->SetFocus();
  });
  colour->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_pRich->SelectColor();
    m_pRich->SetFocus();
  });
  m_pFaces->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
    m_pRich->SetFontName(m_pFaces->GetValue().utf8_string());
    m_pRich->SetFocus();
  });
  m_pSizes->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
    m_pRich->SetFontSize(std::atoi(m_pSizes->GetValue().utf8_string().c_str()));
    m_pRich->SetFocus();
  });
  m_pRich->Bind(wxEVT_RICHTEXT_SELECTION_CHANGED, [this](wxRichTextEvent&) { OnRichSelChange(); });
  help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_doc.Opener().Open("https://" + m_doc.m_strHelpHost +
                        "/2006/help/logged_in/configure_menu.cfm#templates");
  });
  // This handler runs in place of the dialog's own OK handling, which would close the window even
  // when the editor refuses the template.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent& e) { OnOK(); }, wxID_OK);
}

// Writes the chosen placeholder at the insertion point of the box in use; one without text inserts
// nothing. In the plain box the write raises a text event, so OnBodyChanged brings the counters up
// to date without a call here.
void CNewTemplateWnd::OnInsert() {
  const std::string text =
      CNewTemplateDlg::PlaceholderText(m_pPlaceholders->GetValue().utf8_string());
  if (text.empty()) return;
  if (m_editor.m_nType == CTemplateDlg::kLetter)
    m_pRich->WriteText(Wx(text));
  else
    m_pBody->WriteText(Wx(text));
}

// Copies the box into the editor first, since UpdateSmsCount works on the editor's data and not on
// the control. ChangeValue then shows the count without raising a text event, as SetValue would.
void CNewTemplateWnd::OnBodyChanged() {
  m_editor.m_strBody = m_pBody->GetValue().utf8_string();
  m_editor.UpdateSmsCount();
  m_pCount->ChangeValue(Wx(m_editor.m_strSmsCount));
  m_pLength->SetLabel(Wx(m_editor.m_strSmsLength));
}

// Makes the face and size boxes follow the cursor. Setting a selection in code raises no combo box
// event, so the format shown is not applied to the text again. A size not in the list, such as 11,
// is appended once at the end and then selected; without that the box would go on showing the
// previous size.
void CNewTemplateWnd::OnRichSelChange() {
  m_pFaces->SetStringSelection(Wx(m_pRich->GetSelectionFontName()));
  const wxString size = wxString::Format("%d", m_pRich->GetSelectionFontSize());
  if (m_pSizes->FindString(size) == wxNOT_FOUND) m_pSizes->Append(size);
  m_pSizes->SetStringSelection(size);
}

// Title and body must be in the editor before its own OnOK runs, as that call decides whether the
// window may close. A letter also hands over the parts its conversion dropped.
void CNewTemplateWnd::OnOK() {
  m_editor.m_strTitle = m_pTitle->GetValue().utf8_string();
  if (m_editor.m_nType == CTemplateDlg::kLetter) {
    const rtf::Document letter = m_pRich->GetDocument();
    m_editor.m_strBody = CNewTemplateDlg::LetterRtf(letter);
    m_editor.m_droppedParts = letter.dropped;
  } else {
    m_editor.m_strBody = m_pBody->GetValue().utf8_string();
    // The box's own line ends are LF; the stored form counts on CR LF.
    std::string crlf;
    for (char c : m_editor.m_strBody) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    m_editor.m_strBody = crlf;
    // The longer line ends changed the body after the last count: "a\nb" has grown from 3 to 4
    // bytes.
    m_editor.UpdateSmsCount();
  }
  if (m_editor.OnOK()) {
    EndModal(wxID_OK);
    return;
  }
  // The editor names the control to return to by its ID: 1200 is the title, 1480 the letter box,
  // and any other value leads to the plain body.
  wxWindow* focus = m_editor.m_nFocus == 1200   ? static_cast<wxWindow*>(m_pTitle)
                    : m_editor.m_nFocus == 1480 ? static_cast<wxWindow*>(m_pRich)
                                                : static_cast<wxWindow*>(m_pBody);
  focus->SetFocus();
}

// Only a cancelled file chooser gives false. When ReadImportFile fails the result is still true
// and the letter box keeps what the constructor put there, so the editor opens all the same.
bool CNewTemplateWnd::Import() {
  std::string path;
  if (!m_doc.Prompter().ChooseFile(
          "Import template", "Rich Text Files (*.rtf)|*.rtf|All files (*.*)|*.*||", false, path))
    return false;
  std::string rtf;
  if (m_editor.ReadImportFile(path, &rtf)) m_pRich->SetRtf(rtf);
  return true;
}

int CNewTemplateWnd::Run(wxWindow* parent, CParvistoPDoc& doc, CNewTemplateDlg& editor) {
  CNewTemplateWnd wnd(parent, doc, editor);
  // An index of -2 asks for an import. The chooser comes before ShowModal, so cancelling it ends
  // the call without the editor having appeared.
  if (editor.m_nIndex == -2 && !wnd.Import()) return IDCANCEL;
  return wnd.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}
