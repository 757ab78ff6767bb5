// What the proxy settings dialog computes: its values as the dialog fields carry them, the
// proxy kinds, and the rules of its OK button.
#pragma once

#include <map>
#include <string>

struct ProxySettingsValues {
  int https = 1;           // the secure link; the dialog only shows it
  std::string address;     // ProxyAddress
  std::string port;        // ProxyPort
  std::string addressSec;  // ProxyAddress_sec
  std::string portSec;     // ProxyPort_sec
  std::string userName;    // ProxyUN
  std::string password;    // ProxyPW
  int proxyType = 1;       // 0 none, 1 the system's settings, 2 manual
  int timeout = 20;        // seconds
  int xmlMode = 0;         // 0 first transport, 1 second transport
};

// The values of the dialog's fields (HTTPS, ProxyAddress, ..., XMLMode); the texts lose
// their leading blanks as the dialog shows them.
ProxySettingsValues ProxyValuesFromFields(const std::map<std::string, std::string>& fields);
void ProxyValuesToFields(const ProxySettingsValues& values,
                         std::map<std::string, std::string>& fields);

// Choosing no proxy or the system's settings empties both address/port pairs; the manual
// kind keeps them.
void SelectProxyType(ProxySettingsValues& values, int proxyType);

// The OK button: false, with the message to show, when the manual kind lacks the HTTP
// address or port; otherwise an empty HTTPS address or port takes the HTTP one.
bool ApplyProxyOk(ProxySettingsValues& values, std::string* message);

extern const char kProxyManualIncomplete[];

class CParvistoPDoc;

// The dialog's fields from the document's proxy settings (HTTPS to XMLMode).
std::map<std::string, std::string> ProxyFieldsFromDocument(const CParvistoPDoc& doc);
// Stores what the dialog returned (HTTPS, addresses, ports, user name, password, proxy
// type and time-out; XMLMode is left to the caller) and writes the seven log lines of a
// proxy change. The password never reaches the log.
void StoreProxyFields(CParvistoPDoc& doc, const std::map<std::string, std::string>& fields);
