/*
 * Runs the wizard pages through the prompter on a shared field map, then turns the strings left in
 * it into members, with m_pDoc set first because the date conversion goes through it.
 */
#include "reports/WizardSheet.h"

#include <cstdlib>

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace {

std::string Get(const std::map<std::string, std::string>& fields, const char* key) {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

}  // namespace

int CWizardSheet::DoModal(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  std::map<std::string, std::string> fields = {
      {"InterfaceType", std::to_string(pDoc->InterfaceType)},
      {"HelpURL", "https://" + pDoc->m_strHelpHost + "/2006/help/logged_in/menus.cfm#repwiz"}};
  const int result = pDoc->Prompter().RunDialog("CWizardSheet", fields);
  ReadPages(fields);
  return result;
}

void CWizardSheet::ReadPages(const std::map<std::string, std::string>& fields) {
  m_bFinished = Get(fields, "Finished") == "1" ? 1 : 0;
  // Without Finish the other members keep their earlier values, so a caller must test m_bFinished
  // before reading them.
  if (!m_bFinished) return;
  m_strReport = Get(fields, "Report");
  // An absent or non-numeric field gives 0, the same as the first choice.
  m_nNumberIndex = std::atoi(Get(fields, "NumberIndex").c_str());
  m_strGroup = Get(fields, "Group");
  m_strGroupValue = Get(fields, "GroupValue");
  m_strNameText = Get(fields, "NameText");
  // The pickers give days; the request sends each as "%Y-%m-%d".
  m_tStart = m_pDoc->ParseDateText(Get(fields, "StartDate"), "00:00:00");
  m_tEnd = m_pDoc->ParseDateText(Get(fields, "EndDate"), "00:00:00");
}
