/*
 * Keeps a sheet's pages in order and answers OK, Apply and Cancel, with OK and Apply sharing one
 * pass that takes only the pages already shown and stops once a page asks to end the sheet.
 */
#include "config/PropertySheet.h"

#include "platform/Prompter.h"

CPropertyPage* CPropertySheet::GetPage(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return m_Pages[static_cast<size_t>(index)];
}

bool CPropertySheet::SetActivePage(int index) {
  CPropertyPage* page = GetPage(index);
  // An index out of range leaves the active page as it was.
  if (!page) return false;
  m_nActive = index;
  page->Visit();
  return true;
}

bool CPropertySheet::IsApplyEnabled() const {
  for (const CPropertyPage* page : m_Pages)
    if (page->IsModified()) return true;
  return false;
}

bool CPropertySheet::EndRequested() const {
  for (const CPropertyPage* page : m_Pages)
    if (page->EndSheetRequested()) return true;
  return false;
}

void CPropertySheet::ApplyVisited() {
  for (CPropertyPage* page : m_Pages) {
    // A page that ended the sheet while an earlier one applied stops the rest.
    if (EndRequested()) return;
    if (!page->IsVisited()) continue;
    page->OnOK();
    // Cleared after OnOK, so a change mark set while storing does not survive.
    page->SetModified(false);
  }
}

int CPropertySheet::OnOK() {
  if (EndRequested()) return IDCANCEL;
  ApplyVisited();
  return IDOK;
}

void CPropertySheet::OnApply() {
  if (EndRequested()) return;
  ApplyVisited();
}

int CPropertySheet::OnCancel() const { return IDCANCEL; }
