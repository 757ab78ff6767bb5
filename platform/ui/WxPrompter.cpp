/*
 * Shows the program's questions as modal wxWidgets dialogs and hands the answers back as
 * Win32-style button ids or paths. Texts go in, and chosen paths come out, as UTF-8. Each dialog
 * asks Parent for its owner as it opens. The choosers change the caller's path only when the user
 * confirms, so a cancelled one leaves it as it was.
 */
#include "platform/ui/WxPrompter.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "platform/ShownText.h"

namespace pv {

// The finder is asked afresh on each call. Without one, or when it finds no window, the stored
// parent is used, which may itself be null.
wxWindow* CWxPrompter::Parent(bool box) const {
  wxWindow* found = m_finder ? m_finder(box) : nullptr;
  return found ? found : m_parent;
}

int CWxPrompter::MessageBox(const std::string& text, const std::string& caption, unsigned style) {
  long wxStyle = 0;
  // The low four bits hold the button set and the next four the icon: MB_YESNO | MB_ICONQUESTION
  // is 0x24, read here as 4 and below as 0x20.
  switch (style & 0xF) {
    case MB_OKCANCEL: wxStyle = wxOK | wxCANCEL; break;
    case MB_YESNOCANCEL: wxStyle = wxYES_NO | wxCANCEL; break;
    case MB_YESNO: wxStyle = wxYES_NO; break;
    case MB_RETRYCANCEL: wxStyle = wxOK | wxCANCEL; break;
    default: wxStyle = wxOK; break;
  }
  switch (style & 0xF0) {
    case MB_ICONERROR: wxStyle |= wxICON_ERROR; break;
    case MB_ICONQUESTION: wxStyle |= wxICON_QUESTION; break;
    case MB_ICONWARNING: wxStyle |= wxICON_WARNING; break;
    case MB_ICONINFORMATION: wxStyle |= wxICON_INFORMATION; break;
    default: break;
  }
  wxMessageDialog dlg(Parent(true), wxString::FromUTF8(KeepPathsWhole(text)),
                      wxString::FromUTF8(caption), wxStyle);
  switch (dlg.ShowModal()) {
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    // Retry/Cancel was shown with an OK button, so OK has to be turned back into IDRETRY for that
    // style.
    case wxID_OK: return (style & 0xF) == MB_RETRYCANCEL ? IDRETRY : IDOK;
    default: return IDCANCEL;
  }
}

bool CWxPrompter::ChooseFile(const std::string& title, const std::string& filter, bool save,
                             std::string& path) {
  return RunFileDialog(title, filter, save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : wxFD_OPEN, path);
}

bool CWxPrompter::ChooseNewFile(const std::string& title, const std::string& filter,
                                std::string& path) {
  return RunFileDialog(title, filter, wxFD_SAVE, path);
}

bool CWxPrompter::RunFileDialog(const std::string& title, const std::string& filter, long style,
                                std::string& path) {
  // Filters may end in "||", as MFC writes them; wxWidgets wants no bar after the last pattern.
  std::string wildcard = filter;
  while (!wildcard.empty() && wildcard.back() == '|') wildcard.pop_back();
  std::string folder, file = path;
  // "a/b/c.wav" opens in "a/b/" with "c.wav" filled in; without a slash the whole path is the
  // suggested name.
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    folder = path.substr(0, slash + 1);
    file = path.substr(slash + 1);
  }
  wxFileDialog dlg(Parent(), wxString::FromUTF8(title), wxString::FromUTF8(folder),
                   wxString::FromUTF8(file), wxString::FromUTF8(wildcard), style);
  if (dlg.ShowModal() != wxID_OK) return false;
  path = dlg.GetPath().ToStdString(wxConvUTF8);
  return true;
}

bool CWxPrompter::ChooseFolder(const std::string& title, std::string& path) {
  wxDirDialog dlg(Parent(), wxString::FromUTF8(title), wxString::FromUTF8(path));
  if (dlg.ShowModal() != wxID_OK) return false;
  path = dlg.GetPath().ToStdString(wxConvUTF8);
  return true;
}

int CWxPrompter::RunDialog(const std::string& name, std::map<std::string, std::string>& fields) {
  auto it = m_dialogs.find(name);
  return it == m_dialogs.end() ? IDCANCEL : it->second(Parent(), fields);
}

}  // namespace pv
