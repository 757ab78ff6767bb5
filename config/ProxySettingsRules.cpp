/*
 * Carries the proxy settings between a map of dialog texts, a struct of typed values and the
 * document. ProxyFieldsFromDocument fills the map, ProxyValuesFromFields turns it into the struct,
 * and ProxyValuesToFields writes the struct back. SelectProxyType and ApplyProxyOk enforce the
 * rules on the struct in between. StoreProxyFields puts a returned map into the document but saves
 * nothing, so its caller must do that.
 */
#include "config/ProxySettingsRules.h"

#include <cstdlib>

#include "core/ParvistoPDoc.h"

const char kProxyManualIncomplete[] =
    "Please enter proxy address and port number if you wish to use manual configuration "
    "setting";

namespace {

std::string Field(const std::map<std::string, std::string>& fields, const char* key) {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

std::string TrimLeft(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The default stands in only for an absent or empty text. Other text goes through strtol, so "20s"
// gives 20 and "abc" gives 0, not the default.
int Number(const std::map<std::string, std::string>& fields, const char* key, int def) {
  const std::string text = Field(fields, key);
  return text.empty() ? def : static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

ProxySettingsValues ProxyValuesFromFields(const std::map<std::string, std::string>& fields) {
  ProxySettingsValues v;
  v.https = Number(fields, "HTTPS", 1);
  v.address = TrimLeft(Field(fields, "ProxyAddress"));
  v.port = TrimLeft(Field(fields, "ProxyPort"));
  v.addressSec = TrimLeft(Field(fields, "ProxyAddress_sec"));
  v.portSec = TrimLeft(Field(fields, "ProxyPort_sec"));
  v.userName = TrimLeft(Field(fields, "ProxyUN"));
  v.password = TrimLeft(Field(fields, "ProxyPW"));
  v.proxyType = Number(fields, "ProxyType", 1);
  v.timeout = Number(fields, "Timeout", 20);
  v.xmlMode = Number(fields, "XMLMode", 0);
  return v;
}

// Sets ten keys and leaves other entries alone, so an extra one such as BeforeLogin survives.
void ProxyValuesToFields(const ProxySettingsValues& v, std::map<std::string, std::string>& fields) {
  fields["HTTPS"] = std::to_string(v.https);
  fields["ProxyAddress"] = v.address;
  fields["ProxyPort"] = v.port;
  fields["ProxyAddress_sec"] = v.addressSec;
  fields["ProxyPort_sec"] = v.portSec;
  fields["ProxyUN"] = v.userName;
  fields["ProxyPW"] = v.password;
  fields["ProxyType"] = std::to_string(v.proxyType);
  fields["Timeout"] = std::to_string(v.timeout);
  fields["XMLMode"] = std::to_string(v.xmlMode);
}

void SelectProxyType(ProxySettingsValues& values, int proxyType) {
  values.proxyType = proxyType;
  if (proxyType == 2) return;
  values.address.clear();
  values.port.clear();
  values.addressSec.clear();
  values.portSec.clear();
}

bool ApplyProxyOk(ProxySettingsValues& values, std::string* message) {
  if (values.proxyType != 2) return true;
  if (values.address.empty() || values.port.empty()) {
    if (message) *message = kProxyManualIncomplete;
    return false;
  }
  // Address and port are filled separately. With HTTP port 8080 and only an HTTPS address entered,
  // that address stays and its port becomes 8080.
  if (values.portSec.empty()) values.portSec = values.port;
  if (values.addressSec.empty()) values.addressSec = values.address;
  return true;
}

// The map holds copies, so a cancelled dialog leaves the document as it was.
std::map<std::string, std::string> ProxyFieldsFromDocument(const CParvistoPDoc& doc) {
  return {{"HTTPS", std::to_string(doc.m_bSecureLink)},
          {"ProxyAddress", doc.ProxyAddress},
          {"ProxyPort", doc.ProxyPort},
          {"ProxyUN", doc.ProxyUN},
          {"ProxyPW", doc.ProxyPW},
          {"ProxyAddress_sec", doc.ProxyAddress_sec},
          {"ProxyPort_sec", doc.ProxyPort_sec},
          {"ProxyType", std::to_string(doc.ProxyType)},
          {"Timeout", std::to_string(doc.Timeout)},
          {"XMLMode", std::to_string(doc.XMLMode)}};
}

// An absent entry is stored too, as an empty text or 0, so the map must carry every field read
// here, as one from ProxyFieldsFromDocument does.
void StoreProxyFields(CParvistoPDoc& doc, const std::map<std::string, std::string>& fields) {
  doc.m_bSecureLink = Number(fields, "HTTPS", 0);
  doc.ProxyAddress = Field(fields, "ProxyAddress");
  doc.ProxyPort = Field(fields, "ProxyPort");
  doc.ProxyUN = Field(fields, "ProxyUN");
  doc.ProxyPW = Field(fields, "ProxyPW");
  doc.ProxyAddress_sec = Field(fields, "ProxyAddress_sec");
  doc.ProxyPort_sec = Field(fields, "ProxyPort_sec");
  doc.ProxyType = Number(fields, "ProxyType", 0);
  doc.Timeout = Number(fields, "Timeout", 0);
  // Logged after the assignments, so the lines show the values now in force.
  doc.WriteLog("Proxy settings saved https: " + std::to_string(doc.m_bSecureLink));
  doc.WriteLog("Proxy settings saved address: " + doc.ProxyAddress);
  doc.WriteLog("Proxy settings saved port: " + doc.ProxyPort);
  doc.WriteLog("Proxy settings saved un: " + doc.ProxyUN);
  doc.WriteLog("Proxy settings saved secure address: " + doc.ProxyAddress_sec);
  doc.WriteLog("Proxy settings saved secure port: " + doc.ProxyPort_sec);
  doc.WriteLog("Proxy settings saved type: " + std::to_string(doc.ProxyType));
}
