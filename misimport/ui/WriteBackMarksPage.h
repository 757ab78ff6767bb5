// The "Mark Writeback" page of the Configure sheet: its controls show and command
// CWriteBackMarksPageRules.
#pragma once

#include <vector>

#include <wx/panel.h>

#include "misimport/WriteBackMarksPageRules.h"

class CParvistoPDoc;
class CHMXStatic;
class wxCheckBox;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

namespace pv {
class CWxPrompter;
}

class CWriteBackMarksPage : public wxPanel {
 public:
  CWriteBackMarksPage(wxWindow* parent, CParvistoPDoc* doc);
  void SetDocument(CParvistoPDoc* doc);
  // Runs the page as a dialog of its own; OK stores the settings.
  static int DoModal(wxWindow* parent, CParvistoPDoc* doc);
  CWriteBackMarksPageRules& Rules() { return m_Rules; }
  // Opening the page: the values and what shows.
  void OnSetActive();
  // The sheet's OK or Apply.
  void OnOK();

  wxRadioButton* m_pModes[3] = {nullptr, nullptr, nullptr};
  wxRadioButton* m_pNoMode = nullptr;
  wxTextCtrl* m_pNoWriteback = nullptr;
  wxTextCtrl* m_pAllAttend = nullptr;
  wxStaticText* m_pAllAttendLabel = nullptr;
  wxCheckBox* m_pFurtherInfo = nullptr;
  wxCheckBox* m_pLateMins = nullptr;
  wxCheckBox* m_pConfirm = nullptr;

 private:
  CWriteBackMarksPageRules m_Rules;
  std::vector<wxWindow*> m_SIMS7Group;
};

// Registers "CWriteBackMarksPage" with the program's prompter.
void RegisterWriteBackMarksPage(pv::CWxPrompter& prompter, CParvistoPDoc& doc);
