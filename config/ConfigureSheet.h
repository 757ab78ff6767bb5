// The Configure sheet without its window: its eleven pages in their order, how the
// document reaches them, and the help page of each. The window (or a test) runs it
// through the runner set with SetRunner; without one the sheet is asked for through the
// prompter by the name "CMyPropertySheet2".
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "config/CallSettingsPage.h"
#include "config/DisplayandReportPage.h"
#include "config/GlobalBlockPage.h"
#include "config/LogFileDlgPage.h"
#include "config/PropertySheet.h"
#include "config/SchoolDetails.h"
#include "config/SettingsPage.h"
#include "config/TestNetPage.h"
#include "pupildialogs/FilterPage.h"

// A page whose model belongs to another subsystem (or that joins the sheet later): what
// it does on each step is given by the code that owns it.
class CJoinedPage : public CPropertyPage {
 public:
  explicit CJoinedPage(std::string caption) : CPropertyPage(std::move(caption)) {}
  int SetDocument(CParvistoPDoc* doc) override {
    m_pDoc = doc;
    if (onSetDocument) onSetDocument(doc);
    return 0;
  }
  void OnInitDialog() override {
    if (onInit) onInit();
  }
  void OnOK() override {
    if (onOK) onOK();
  }
  std::function<void(CParvistoPDoc*)> onSetDocument;
  std::function<void()> onInit, onOK;
};

// Page 8: the password change runs when the sheet applies its pages.
class CPasswordPageRules : public CPropertyPage {
 public:
  CPasswordPageRules() : CPropertyPage("Change Password") {}
  void OnInitDialog() override;
  void OnOK() override;
  // A field changed: the page is marked changed once all three are filled and the new
  // and confirmed passwords have the same length.
  void OnFieldChanged();
  std::string m_strOld, m_strNew, m_strConfirm;
  std::string m_strUserName;  // shown in capitals; empty without user accounts
};

class CMyPropertySheet2 : public CPropertySheet {
 public:
  enum Page {
    kConnection,
    kCalling,
    kFilters,
    kDisplay,
    kLogFile,
    kTest,
    kWriteBack,
    kSchool,
    kPassword,
    kBlocks,
    kTemplates,
    kPageCount
  };
  using Runner = std::function<int(CMyPropertySheet2&)>;
  // The window of the running program; tests set their own, and reset it with nullptr.
  static void SetRunner(Runner runner);

  explicit CMyPropertySheet2(const std::string& caption = "Configure Parvisto");
  ~CMyPropertySheet2() override;

  int DoModal(CParvistoPDoc* doc);
  int SetPageDocument(CParvistoPDoc* doc);
  // The help address of page `index` for this document's user.
  std::string HelpAddress(int index) const;
  void OnHelp();

  CParvistoPDoc* Document() const { return m_pDoc; }
  CSettingsPage& Connection() { return m_Connection; }
  CCallSettingsPage& Calling() { return m_Calling; }
  CFilterClassIDPage& FilterModel() { return m_FilterModel; }
  CJoinedPage& Filters() { return m_Filters; }
  CDisplayandReportPage& Display() { return m_Display; }
  CLogFileDlgPage& LogFile() { return m_LogFile; }
  CTestNetPage& Test() { return m_Test; }
  CJoinedPage& WriteBack() { return m_WriteBack; }
  CJoinedPage& School() { return m_School; }
  CSchoolPage& SchoolModel() { return m_SchoolModel; }
  CPasswordPageRules& Password() { return m_Password; }
  CGlobalBlockPage& Blocks() { return m_Blocks; }
  CJoinedPage& Templates() { return m_Templates; }

 private:
  CParvistoPDoc* m_pDoc = nullptr;
  CSettingsPage m_Connection;
  CCallSettingsPage m_Calling;
  CFilterClassIDPage m_FilterModel;
  CJoinedPage m_Filters{"Filters"};
  CDisplayandReportPage m_Display;
  CLogFileDlgPage m_LogFile;
  CTestNetPage m_Test;
  CJoinedPage m_WriteBack{"Mark Writeback"};
  CSchoolPage m_SchoolModel;
  CJoinedPage m_School{"School Details"};
  CPasswordPageRules m_Password;
  CGlobalBlockPage m_Blocks;
  CJoinedPage m_Templates{"Templates"};
};
