// The relationship dialog: which CMIS relationships count as parent contacts. The lists
// and buttons only show and command CRelationsRules.
#pragma once

#include <map>
#include <string>

#include <wx/dialog.h>

#include "cmis/RelationsRules.h"

class CParvistoPDoc;
class CSortListCtrl;

namespace pv {
class CWxPrompter;
}

class CRelationsDlg : public wxDialog {
 public:
  explicit CRelationsDlg(wxWindow* parent, CParvistoPDoc* doc);
  // Keeps the document and runs the dialog modally.
  int DoModal(CParvistoPDoc* doc);

  CSortListCtrl* Available() { return m_pAvailable; }
  CSortListCtrl* Used() { return m_pUsed; }
  CRelationsRules& Rules() { return m_Rules; }

  void OnAdd();
  void OnRemove();
  void OnOK();
  void OnDeleteAll();
  void OnHelp();
  // Shows the rules' lists.
  void Fill();

 private:
  CParvistoPDoc* m_pDoc;
  CRelationsRules m_Rules;
  CSortListCtrl* m_pAvailable = nullptr;
  CSortListCtrl* m_pUsed = nullptr;
};

// Registers "CRelationsDlg" with the program's prompter, for the relation-code load.
void RegisterCMISDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc);
