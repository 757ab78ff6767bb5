// A page of a property sheet without its window: the document it works on, whether it
// has been shown (only shown pages apply their values), whether it holds changes not yet
// applied (the sheet's Apply follows this), and a request to end the sheet at once.
#pragma once

#include <string>

class CParvistoPDoc;

class CPropertyPage {
 public:
  explicit CPropertyPage(std::string caption) : m_strCaption(std::move(caption)) {}
  virtual ~CPropertyPage() = default;
  CPropertyPage(const CPropertyPage&) = delete;
  CPropertyPage& operator=(const CPropertyPage&) = delete;

  virtual int SetDocument(CParvistoPDoc* doc) {
    m_pDoc = doc;
    return 0;
  }
  // The first time the page is shown.
  virtual void OnInitDialog() {}
  // The sheet's OK or Apply: the page stores its values.
  virtual void OnOK() {}

  const std::string& Caption() const { return m_strCaption; }
  void SetModified(bool changed = true) { m_bModified = changed; }
  bool IsModified() const { return m_bModified; }
  bool IsVisited() const { return m_bVisited; }
  // Shows the page; the first visit initialises it.
  void Visit() {
    if (m_bVisited) return;
    m_bVisited = true;
    OnInitDialog();
  }
  // The page closes the sheet as Cancel does, without applying any page.
  void EndSheetAsCancel() { m_bEndSheet = true; }
  bool EndSheetRequested() const { return m_bEndSheet; }

  CParvistoPDoc* m_pDoc = nullptr;

 private:
  std::string m_strCaption;
  bool m_bVisited = false;
  bool m_bModified = false;
  bool m_bEndSheet = false;
};
