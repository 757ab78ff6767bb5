/*
 * Offers a fixed list of web report pages through the prompter and opens the chosen one outside
 * the program. The choice travels as a position in the static list, from the dialog's field
 * through OpenReport to ReportURL, which builds the address from the document's host, identity and
 * interface type. ReportURL reads the document pointer that DoModal stores, so m_pDoc must be set
 * before it or OpenReport is called.
 */
#include "reports/OtherReportsDlg.h"

#include <cstdlib>
#include <map>

#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"

const std::vector<COtherReportsDlg::Report>& COtherReportsDlg::Reports() {
  // The dialog hands back a position in this table, so moving an entry changes the page that a
  // given selection opens.
  static const std::vector<Report> reports = {
      {"Usage Report", "/reports/index.cfm"},
      {"Parent Responses Report", "/reports/report2.cfm"},
      {"Number Trace", "/reports/number_trace.cfm"},
      {"Letters Sent Report", "/reports/letters_sent_report.cfm"},
      {"SMS Replies Report", "/reports/sms_replies.cfm"},
      {"SMS Unallocated Report", "/reports/sms_unallocated.cfm"},
      {"Time Sent Report", "/reports/TimeSentReport.cfm"},
  };
  return reports;
}

// The report pages know the MIS by numbers of their own, which differ from the
// document's system code for interface types 11 and 12.
std::string COtherReportsDlg::SystemCode(int interfaceType) {
  switch (interfaceType) {
    case 1: return "6";
    case 2: return "2";
    case 3: return "3";
    case 4:
    case 7: return "8";
    case 6: return "9";
    case 8: return "11";
    case 9: return "12";
    case 10: return "13";
    case 11: return "14";
    case 12: return "15";
    // An unlisted type such as 5 still gets an address, with nothing behind "&system=".
    default: return "";
  }
}

int COtherReportsDlg::DoModal(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  std::string names;
  for (const Report& r : Reports()) names += std::string(r.name) + "\n";
  // The prompter gets this map by reference, and the choice is read back from "Selected"
  // afterwards.
  std::map<std::string, std::string> fields = {{"Reports", names}, {"Selected", "0"}};
  const int result = pDoc->Prompter().RunDialog("COtherReportsDlg", fields);
  if (result == IDOK) OpenReport(std::atoi(fields["Selected"].c_str()));
  return result;
}

std::string COtherReportsDlg::ReportURL(int position) const {
  // The empty address is what keeps OpenReport from opening anything when no entry is selected.
  if (position < 0 || static_cast<size_t>(position) >= Reports().size()) return "";
  const CParvistoPDoc& doc = *m_pDoc;
  // The query values are form-encoded; the session hash is never written to the log.
  std::string query;
  if (doc.Demo == 3)
    query = "?schoolid=" + doc.CleanString(doc.DemoSchoolID, 1);
  else
    query = "?HIDSID=" + doc.CleanString(std::to_string(doc.SchID), 1) +
            "&HID=" + doc.CleanString(doc.m_strSessionHash, 1);
  return "https://" + doc.m_strReportHost + Reports()[static_cast<size_t>(position)].path + query +
         "&product=1&system=" + SystemCode(doc.InterfaceType);
}

void COtherReportsDlg::OpenReport(int position) {
  const std::string url = ReportURL(position);
  if (!url.empty()) m_pDoc->Opener().Open(url);
}
