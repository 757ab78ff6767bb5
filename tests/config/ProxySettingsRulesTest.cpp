#include <gtest/gtest.h>

#include "config/ProxySettingsRules.h"

namespace {

TEST(ProxySettingsRules, OkChecksManualEntriesAndFillsTheSecurePair) {
  struct Case {
    const char* name;
    int type;
    std::string address, port, addressSec, portSec;
    bool accepted;
    std::string wantAddressSec, wantPortSec;
  } cases[] = {
      {"manual, HTTP only: the HTTPS pair copies it", 2, "proxy.school", "8080", "", "", true,
       "proxy.school", "8080"},
      {"manual, own HTTPS pair kept", 2, "proxy.school", "8080", "secure.school", "8443", true,
       "secure.school", "8443"},
      {"manual, only the HTTPS port missing", 2, "proxy.school", "8080", "secure.school", "",
       true, "secure.school", "8080"},
      {"manual without port", 2, "proxy.school", "", "", "", false, "", ""},
      {"manual without address", 2, "", "8080", "x", "1", false, "x", "1"},
      {"system settings need nothing", 1, "", "", "", "", true, "", ""},
      {"no proxy needs nothing", 0, "", "", "", "", true, "", ""},
  };
  for (const Case& c : cases) {
    ProxySettingsValues v;
    v.proxyType = c.type;
    v.address = c.address;
    v.port = c.port;
    v.addressSec = c.addressSec;
    v.portSec = c.portSec;
    std::string message;
    EXPECT_EQ(c.accepted, ApplyProxyOk(v, &message)) << c.name;
    EXPECT_EQ(c.wantAddressSec, v.addressSec) << c.name;
    EXPECT_EQ(c.wantPortSec, v.portSec) << c.name;
    EXPECT_EQ(c.accepted ? "" : kProxyManualIncomplete, message) << c.name;
  }
  EXPECT_STREQ(
      "Please enter proxy address and port number if you wish to use manual configuration "
      "setting",
      kProxyManualIncomplete);
}

TEST(ProxySettingsRules, LeavingManualEmptiesBothPairs) {
  for (int type : {0, 1, 2}) {
    ProxySettingsValues v;
    v.proxyType = 2;
    v.address = "a", v.port = "1", v.addressSec = "b", v.portSec = "2";
    v.userName = "u", v.password = "p";
    SelectProxyType(v, type);
    EXPECT_EQ(type, v.proxyType);
    const bool kept = type == 2;
    EXPECT_EQ(kept ? "a" : "", v.address) << type;
    EXPECT_EQ(kept ? "2" : "", v.portSec) << type;
    // The proxy's own credentials stay in every case.
    EXPECT_EQ("u", v.userName);
    EXPECT_EQ("p", v.password);
  }
}

TEST(ProxySettingsRules, FieldsRoundTripWithoutLeadingBlanks) {
  std::map<std::string, std::string> fields = {
      {"HTTPS", "1"},         {"ProxyAddress", "  proxy"}, {"ProxyPort", " 8080"},
      {"ProxyUN", "\tbob"},   {"ProxyPW", " pw "},         {"ProxyAddress_sec", ""},
      {"ProxyPort_sec", ""},  {"ProxyType", "2"},          {"Timeout", "45"},
      {"XMLMode", "1"},       {"BeforeLogin", "1"}};
  const ProxySettingsValues v = ProxyValuesFromFields(fields);
  EXPECT_EQ("proxy", v.address);
  EXPECT_EQ("8080", v.port);
  EXPECT_EQ("bob", v.userName);
  EXPECT_EQ("pw ", v.password);
  EXPECT_EQ(2, v.proxyType);
  EXPECT_EQ(45, v.timeout);
  EXPECT_EQ(1, v.xmlMode);
  std::map<std::string, std::string> out = {{"BeforeLogin", "1"}};
  ProxyValuesToFields(v, out);
  EXPECT_EQ("proxy", out["ProxyAddress"]);
  EXPECT_EQ("45", out["Timeout"]);
  EXPECT_EQ("1", out["BeforeLogin"]);
  // Missing numbers take the settings' defaults.
  const ProxySettingsValues empty = ProxyValuesFromFields({});
  EXPECT_EQ(1, empty.proxyType);
  EXPECT_EQ(20, empty.timeout);
  EXPECT_EQ(1, empty.https);
}

}  // namespace
