// The controls of the workstation filters page, on a page model that its owner keeps:
// the Filters dialog and the Configure sheet's "Filters" tab show the same panel.
#pragma once

#include <wx/panel.h>

#include "pupildialogs/FilterPage.h"

class wxChoice;
class wxListCtrl;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class CFiltersPanel : public wxPanel {
 public:
  // The page has been given its document and initialised.
  CFiltersPanel(wxWindow* parent, CFilterClassIDPage& page);
  void ShowPage();
  // The style chosen into the page, before its OnOK.
  void ReadStyle();

 private:
  CFilterClassIDPage& m_page;
  wxChoice* m_kind;
  wxStaticText* m_text;
  wxListCtrl *m_available, *m_filtered;
  wxTextCtrl* m_surname;
  wxRadioButton* m_separate;
};
