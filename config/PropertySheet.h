// The rule of a property sheet without its window: pages in the order they were added,
// the active page, and what OK, Apply and Cancel do. OK and Apply apply every page that
// has been shown, in page order; Apply keeps the sheet open and is available while a
// page holds changes; Cancel applies nothing and undoes nothing a page did at once. A
// page may end the sheet as Cancel does (it then applies nothing either).
#pragma once

#include <string>
#include <vector>

#include "config/PropertyPage.h"

class CPropertySheet {
 public:
  explicit CPropertySheet(std::string caption) : m_strCaption(std::move(caption)) {}
  virtual ~CPropertySheet() = default;

  void AddPage(CPropertyPage* page) { m_Pages.push_back(page); }
  int GetPageCount() const { return static_cast<int>(m_Pages.size()); }
  CPropertyPage* GetPage(int index) const;
  const std::string& Caption() const { return m_strCaption; }

  // Shows page `index` (a first visit initialises it); false for an index out of range.
  bool SetActivePage(int index);
  int GetActiveIndex() const { return m_nActive; }
  bool IsApplyEnabled() const;
  // A page asked to end the sheet; the window closes as Cancel.
  bool EndRequested() const;

  // The buttons: the sheet's result (IDOK, IDCANCEL). OK applies the shown pages unless
  // a page ended the sheet, which then answers IDCANCEL.
  int OnOK();
  void OnApply();
  int OnCancel() const;

 private:
  void ApplyVisited();

  std::string m_strCaption;
  std::vector<CPropertyPage*> m_Pages;
  int m_nActive = -1;
};
