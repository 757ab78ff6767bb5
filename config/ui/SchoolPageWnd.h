// The School Details page as a window: the form of the school's record on the service,
// over its page model. The sheet shows it, calls OnFirstShow once and OnOK on every
// confirmation once it has been shown.
#pragma once

#include <map>

#include <wx/panel.h>

#include "config/SchoolDetails.h"

class wxChoice;
class wxTextCtrl;

class CSchoolPageWnd : public wxPanel {
 public:
  // The window shows and sends `page`, the sheet's page model, which holds the document.
  explicit CSchoolPageWnd(wxWindow* parent, CSchoolPage& page);

  // Loads the record and puts it into the controls (nothing when it could not be read).
  void OnFirstShow();
  // Takes the controls into the page and sends the record.
  void OnOK();
  bool WasShown() const { return m_bShown; }
  CSchoolPage& Page() { return m_page; }

 private:
  void Fill();
  void Pull();

  CSchoolPage& m_page;
  bool m_bShown = false;
  std::map<int, wxTextCtrl*> m_texts;
  wxChoice* m_pStart = nullptr;
  wxChoice* m_pStop = nullptr;
};
