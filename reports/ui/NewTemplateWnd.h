// Dialog 255 "Add New Template" over CNewTemplateDlg: title, placeholder list and Insert,
// the plain body box of e-mails and texts with the length counters, and for letters the
// formatting box with B, I, Colour, face and size.
#pragma once

#include <wx/dialog.h>

#include "reports/NewTemplateDlg.h"

class CAutoRichEditCtrl;
class CParvistoPDoc;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

class CNewTemplateWnd : public wxDialog {
 public:
  CNewTemplateWnd(wxWindow* parent, CParvistoPDoc& doc, CNewTemplateDlg& editor);
  // Runs the editor for the page: IDOK with the editor's title, body and MessageID set.
  static int Run(wxWindow* parent, CParvistoPDoc& doc, CNewTemplateDlg& editor);
  // The import's file chooser and reading: false when the editor is to close as Cancel.
  bool Import();
  CAutoRichEditCtrl* Rich() const { return m_pRich; }

 private:
  void OnInsert();
  void OnBodyChanged();
  void OnRichSelChange();
  void OnOK();

  CParvistoPDoc& m_doc;
  CNewTemplateDlg& m_editor;
  wxTextCtrl* m_pTitle = nullptr;
  wxComboBox* m_pPlaceholders = nullptr;
  wxTextCtrl* m_pBody = nullptr;
  CAutoRichEditCtrl* m_pRich = nullptr;
  wxComboBox* m_pFaces = nullptr;
  wxComboBox* m_pSizes = nullptr;
  wxTextCtrl* m_pCount = nullptr;
  wxStaticText* m_pLength = nullptr;
};
