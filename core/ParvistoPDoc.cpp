// The document as a whole: construction, close, destruction and its small services.
#include "core/ParvistoPDoc.h"

#include "core/DayLog.h"
#include "core/MainFrameModel.h"
#include "core/UploadLockBeat.h"
#include "mis/SIMS.h"
#include "platform/AppPaths.h"
#include "platform/MachineFacts.h"
#include "platform/Opener.h"
#include "platform/ProcessRunner.h"
#include "platform/Prompter.h"

CParvistoPDoc::CParvistoPDoc()
    : m_strProgramFolder(pv::GetProgramFolder()), m_pLog(std::make_unique<CDayLog>()) {
  m_pLog->Attach(&LogFilePath, &WSID);
  m_pLog->KeepLostLinesInProfile(true);
  ClearCallResult();
}

CParvistoPDoc::~CParvistoPDoc() {
  StartUpdatersAtShutDown();
  // The SIMS .net session ends with the program; the SIMS 7 bridge keeps no session here.
  if (m_pSIMS && InterfaceType == 1 && SIMSAttendance7 == 0) m_pSIMS->Logout(m_nSIMSLoginHandle);
  WriteLog("Program closing down");
  DeleteInternetSession();
  CloseFiles();
  CloseWait();
}

namespace {
// Stands in when no prompter was set: answers every question with Cancel.
pv::CScriptedPrompter& SilentPrompter() {
  static pv::CScriptedPrompter prompter;
  return prompter;
}
}  // namespace

pv::IPrompter& CParvistoPDoc::Prompter() { return m_pPrompter ? *m_pPrompter : SilentPrompter(); }

namespace {
// What cannot be opened (no program to open it on this computer, or a target that is
// refused) is said on screen and in the day log, rather than nothing happening.
class CReportingOpener : public pv::IOpener {
 public:
  CReportingOpener(CParvistoPDoc& doc, pv::IOpener* const& inner, pv::IOpener& fallback)
      : m_doc(doc), m_inner(inner), m_fallback(fallback) {}
  bool Open(const std::string& target) override {
    pv::IOpener& opener = m_inner ? *m_inner : m_fallback;
    if (opener.Open(target)) return true;
    // Pages carry the session key in their query: the log and the message show the
    // address without it.
    const std::string shown = target.substr(0, target.find('?'));
    std::string why = opener.Problem();
    m_doc.WriteLog("Unable to open " + shown + (why.empty() ? "" : ": " + why));
    if (why.empty())
      why = "No program on this computer could open it. Please ask your IT administrator to "
            "install a web browser and the desktop's opener (xdg-utils).";
    m_doc.MessageBox("Parvisto could not open:\n" + shown + "\n\n" + why, "Parvisto",
                     MB_OK | MB_ICONWARNING);
    return false;
  }
  std::string Problem() const override {
    return (m_inner ? *m_inner : m_fallback).Problem();
  }

 private:
  CParvistoPDoc& m_doc;
  pv::IOpener* const& m_inner;  // the document's opener, when one was set
  pv::IOpener& m_fallback;
};
}  // namespace

pv::IOpener& CParvistoPDoc::Opener() {
  static pv::COpener real;
  if (!m_pOpenerReport)
    m_pOpenerReport = std::make_unique<CReportingOpener>(*this, m_pOpener, real);
  return *m_pOpenerReport;
}

pv::IProcessRunner& CParvistoPDoc::ProcessRunner() {
  static pv::CProcessRunner real;
  return m_pProcessRunner ? *m_pProcessRunner : real;
}

pv::IMachineFacts& CParvistoPDoc::MachineFacts() {
  static pv::CMachineFacts real;
  return m_pMachineFacts ? *m_pMachineFacts : real;
}

void CParvistoPDoc::OnCloseDocument() {
  m_bDocumentClosed = true;
  CloseDatabase();
  if (m_pMainFrame) m_pMainFrame->CloseMainWindow();
}

void CParvistoPDoc::RefreshViews() {
  // The first view is the Quick Launch pane; only the call list is refilled.
  if (m_Views.size() >= 2 && m_Views[1]) m_Views[1]->FillList("");
  // A command's end: what it raised while holding the database is said now.
  ShowDeferredMessages();
}

void CParvistoPDoc::ClearPupilContact() { m_PupilContact = PupilContactRecord(); }

void CParvistoPDoc::ClearCallResult() {
  m_CallResult = CallResultRecord();
  m_CallResult.CallTime = "-";
  m_CallResult.ResponseDate = "-";
  m_CallResult.ResponseTime = "-";
  m_CallResult.TxtSent = "0";
}

void CParvistoPDoc::ClearDetailRewriteRules() {
  for (DetailRewriteRule& rule : m_DetailRewriteRules) rule = DetailRewriteRule();
}

std::string CParvistoPDoc::GetSystemCode() const {
  switch (InterfaceType) {
    case 1: return "6";
    case 2: return "2";
    case 3: return "3";
    case 4: return "8";
    case 6: return "9";
    case 7: return "8";
    case 8: return "11";
    case 9: return "12";
    case 10: return "13";
    default: return "";
  }
}
