/*
 * Turns the school's settings into the argument block for the G2 link, and gives its callers
 * bounds-checked and case-blind reading of the rows that come back.
 */
#include "misimport/G2Link.h"

#include <algorithm>
#include <cctype>

#include "core/DocSettings.h"

namespace misimport {

G2Arguments MakeG2Arguments(const CDocSettings& s) {
  G2Arguments a;
  a.address = s.G2Url;
  a.scope = s.G2Sc;
  a.user = s.G2Un;
  a.password = s.G2Pw;
  a.contactRule = s.ParResp;
  // With a ProxyType of 1 or less no proxy address is set, though the proxy user and password are
  // still copied.
  if (s.ProxyType > 1)
    a.proxy = s.m_bSecureLink != 0 ? s.ProxyAddress_sec + ":" + s.ProxyPort_sec
                                   : s.ProxyAddress + ":" + s.ProxyPort;
  a.proxyUser = s.ProxyUN;
  a.proxyPassword = s.ProxyPW;
  a.timeout = s.Timeout;
  return a;
}

std::string Column(const TextList& row, size_t index) {
  return index < row.size() ? row[index] : std::string();
}

bool BeginsNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace misimport
