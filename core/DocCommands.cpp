// The document's own small command handlers: help and support pages, the log viewer, the
// number-trace page and refreshing the call list.
#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"

void CParvistoPDoc::OnOnlineKnowledgebase() {
  Opener().Open("https://" + m_strSupportHost + "/support/index.php?Default&product=7");
}

void CParvistoPDoc::OnHelpTopics() { Opener().Open(m_strUserGuideURL); }

// The number-trace page knows a few more MIS than the web reports: unknown interface
// types go as their own number.
static std::string NumberTraceSystemCode(int interfaceType) {
  switch (interfaceType) {
    case 1: return "6";
    case 2: return "2";
    case 3: return "3";
    case 4: return "8";
    case 6: return "9";
    case 7: return "8";
    case 8: return "11";
    case 9: return "12";
    case 10: return "13";
    case 11: return "14";
    case 12: return "15";
    default: return std::to_string(interfaceType);
  }
}

std::string CParvistoPDoc::NumberTraceURL() const {
  std::string query;
  if (Demo == 3) {
    query = "schoolid=" + CleanString(DemoSchoolID, 1) + "&password=" + CleanString(DemoPW, 1);
  } else {
    query = "HIDSID=" + CleanString(m_strSchID, 1) + "&HID=" + CleanString(m_strSessionHash, 1);
  }
  return "https://" + m_strReportHost + "/redesign2/reports/number_trace.cfm?" + query +
         "&product=1&system=" + NumberTraceSystemCode(InterfaceType);
}

void CParvistoPDoc::OnSearchPhoneNumber() { Opener().Open(NumberTraceURL()); }

void CParvistoPDoc::OnViewLogFile() {
  std::string path = LogFilePath;
  if (Prompter().ChooseFile("Open", "Log Files (*.txt)|*.txt|All files (*.*)|*.*||", false, path))
    Opener().Open(path);
}

void CParvistoPDoc::OnRefreshScreen() {
  if (!m_Views.empty() && m_Views.back()) m_Views.back()->FillList("");
}
