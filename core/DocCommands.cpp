// The document's own small command handlers: help and support pages, the log viewer, the
// number-trace page and refreshing the call list.
#include "core/ParvistoPDoc.h"
#include "platform/PathMap.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"

void CParvistoPDoc::OnOnlineKnowledgebase() {
  Opener().Open("https://" + m_strSupportHost + "/support/index.php?Default&product=7");
}

void CParvistoPDoc::OnHelpTopics() { Opener().Open(m_strUserGuideURL); }

// The number-trace page knows two more MIS than the web reports, and any other interface
// type goes as its own number.
static std::string NumberTraceSystemCode(const CParvistoPDoc& doc) {
  if (doc.InterfaceType == 11) return "14";
  if (doc.InterfaceType == 12) return "15";
  const std::string code = doc.GetSystemCode();
  return code.empty() ? std::to_string(doc.InterfaceType) : code;
}

std::string CParvistoPDoc::NumberTraceURL() const {
  std::string query;
  if (Demo == 3) {
    query = "schoolid=" + CleanString(DemoSchoolID, 1) + "&password=" + CleanString(DemoPW, 1);
  } else {
    query = "HIDSID=" + CleanString(m_strSchID, 1) + "&HID=" + CleanString(m_strSessionHash, 1);
  }
  return "https://" + m_strReportHost + "/redesign2/reports/number_trace.cfm?" + query +
         "&product=1&system=" + NumberTraceSystemCode(*this);
}

void CParvistoPDoc::OnSearchPhoneNumber() { Opener().Open(NumberTraceURL()); }

void CParvistoPDoc::OnViewLogFile() {
  // The chooser starts in the day log's folder as this computer reaches it.
  std::string path = pv::MapPath(LogFilePath);
  if (!path.empty() && path.back() != '/') path += '/';
  if (Prompter().ChooseFile("Open", "Log Files (*.txt)|*.txt|All files (*.*)|*.*||", false, path))
    Opener().Open(path);
}

void CParvistoPDoc::OnRefreshScreen() {
  if (!m_Views.empty() && m_Views.back()) m_Views.back()->FillList("");
}
