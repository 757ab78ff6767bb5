/*
 * Checks a request's form against a fixed list of keys for its method. Methods are looked up by
 * name, and one without an entry passes unchecked, so a new method is not checked until it is
 * added here.
 */
#include "testing/servicesim/RequiredKeys.h"

#include <map>
#include <vector>

namespace pv::sim {

std::string MissingKey(const std::string& method, const FormBody& form) {
  // Each entry is a list of keys; an entry with "|" accepts either spelling.
  static const std::map<std::string, std::vector<std::string>> kKeys = {
      {"AddCallNewSP", {"xmlMsg", "InterfaceID"}},
      {"AddCall2New", {"xmlMsg", "InterfaceID"}},
      {"CheckCallIDs", {"SchoolID"}},
      {"GetResp", {"ID", "start", "end", "group", "param"}},
      {"GetCheckPhoneReport", {"ID", "start", "end", "group", "param", "nNum"}},
      {"GetPersistantReport2", {"ID", "start", "end", "group", "param", "nNum"}},
      {"GetLastUsed", {"nSchoolID", "sGroup", "sParam"}},
      {"QueryNumTraceReport", {"ID", "start", "end", "action"}},
      {"QueryTxtFailReport", {"ID", "start", "end", "action"}},
      {"GetReportDetail", {"ID", "start", "end", "recid"}},
      {"GetReportDetail_cp", {"ID", "start", "end", "recid"}},
      {"GetVersion2", {"InterfaceType"}},
      // The version report says "Version", the installation report "version".
      {"UpdatePVVersions", {"ID", "Version|version", "interfaceid", "Installed"}},
      {"UpdateReports334", {"DateExpected", "Response", "CallID", "LanguageID"}},
  };
  // Keys are tried in the order listed, so a request lacking several is told of the first:
  // GetLastUsed with only sParam gives "nSchoolID".
  auto it = kKeys.find(method);
  if (it == kKeys.end()) return {};
  for (const std::string& entry : it->second) {
    const size_t bar = entry.find('|');
    if (bar == std::string::npos) {
      if (!form.Has(entry)) return entry;
    } else if (!form.Has(entry.substr(0, bar)) && !form.Has(entry.substr(bar + 1))) {
      return entry.substr(0, bar);
    }
  }
  return {};
}

}  // namespace pv::sim
