// The attendance-code editor ("Edit Attendance codes"): the list, the two edit boxes and
// the buttons show and command CAttCodesRules.
#pragma once

#include <chrono>

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "misimport/AttCodesRules.h"

class CParvistoPDoc;
class CSortListCtrl;
class wxButton;
class wxCheckBox;
class wxTextCtrl;

namespace pv {
class CWxPrompter;
}

class CAttCodesDlg : public wxDialog {
 public:
  explicit CAttCodesDlg(wxWindow* parent, CParvistoPDoc* doc);
  // Keeps the document and runs the dialog modally.
  int DoModal(CParvistoPDoc* doc);

  CAttCodesRules& Rules() { return m_Rules; }
  CSortListCtrl* List() { return m_pList; }
  wxTextCtrl* CodeBox() { return m_pCode; }
  wxTextCtrl* DescriptionBox() { return m_pDescription; }

  void OnAdd();
  void OnUpdate();
  void OnDelete();
  void OnClear();
  void OnReadFromFile();
  void OnSave();
  void OnCloseButton();
  // The hidden Edit button: the first selected row into the boxes.
  void OnEdit();
  // Up or Down in the list: the row above or below the selection mark into the boxes.
  void OnListKeyDown(bool up);
  // Shows the rules' rows, boxes and enabled states.
  void ShowRules();

 private:
  void TakeBoxes();
  // A click on a column heading: the second of two within the system's double-click
  // time is a double-click on the heading, which runs OnEdit; any other click sorts.
  void OnHeadingClick(wxListEvent& event);
  bool m_bShowing = false;
  bool m_bHeadingClicked = false;
  std::chrono::steady_clock::time_point m_HeadingClickAt;
  CParvistoPDoc* m_pDoc;
  CAttCodesRules m_Rules;
  CSortListCtrl* m_pList = nullptr;
  wxTextCtrl* m_pCode = nullptr;
  wxTextCtrl* m_pDescription = nullptr;
  wxCheckBox* m_pReadFromFile = nullptr;
  wxButton *m_pAdd = nullptr, *m_pUpdate = nullptr, *m_pDelete = nullptr, *m_pClear = nullptr,
           *m_pSave = nullptr;
};

// Registers "CAttCodesDlg" with the program's prompter, for menu command 32792.
void RegisterAttCodesDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc);
