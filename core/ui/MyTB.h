// The main window's toolbar: six labelled buttons and the view-mode list.
#pragma once

#include <wx/choice.h>
#include <wx/toolbar.h>

class CMyTB : public wxToolBar {
 public:
  explicit CMyTB(wxWindow* parent);
  // Adds the buttons and the view-mode list; false when the toolbar could not be made.
  bool Build();
  // The list of display modes (entries "Current Day", "Last Day Used", "Current Report").
  wxChoice* ViewModeCombo() const { return m_pViewMode; }

 private:
  void CreateViewModeCombo();

  wxChoice* m_pViewMode = nullptr;
};
