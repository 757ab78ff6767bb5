// The Templates page over CTemplateDlg: type list, slot radios and lists, preview, the
// create, edit, import and delete buttons and the CMIS salutation list. A panel the
// Configure sheet can hold; CTemplatePageDlg shows it alone.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include "reports/TemplateDlg.h"

class CAutoRichEditCtrl;
class CParvistoPDoc;
class wxButton;
class wxChoice;
class wxListBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class CTemplatePage : public wxPanel {
 public:
  CTemplatePage(wxWindow* parent, CParvistoPDoc& doc);
  // The page's first showing: fetch and fill.
  void InitPage();
  // The sheet's OK.
  void OnOK() { m_page.OnOK(); }
  CTemplateDlg& Model() { return m_page; }
  // Shows the model's state.
  void Refresh();

 private:
  CParvistoPDoc& m_doc;
  CTemplateDlg m_page;
  wxListBox* m_pTypes = nullptr;
  wxRadioButton* m_pRadios[3] = {};
  wxChoice* m_pLists[3] = {};
  wxStaticText* m_pCaption = nullptr;
  wxTextCtrl* m_pPreview = nullptr;
  CAutoRichEditCtrl* m_pRichPreview = nullptr;
  wxButton* m_pImport = nullptr;
  wxChoice* m_pSalutation = nullptr;
};

// Dialog 254 "Templates" on its own, with OK and Cancel.
class CTemplatePageDlg : public wxDialog {
 public:
  CTemplatePageDlg(wxWindow* parent, CParvistoPDoc& doc);
  CTemplatePage* Page() const { return m_pPage; }
  int Run();

 private:
  CTemplatePage* m_pPage;
};
