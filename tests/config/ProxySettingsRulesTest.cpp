/*
 * Checks the rules behind the proxy settings and behind the User Accounts tick box, with no dialog
 * object involved. The proxy tests fill a plain ProxySettingsValues, let ApplyProxyOk or
 * SelectProxyType change it in place, and convert it from and to a map of string fields. The
 * accounts test calls SwitchUserAccounts on a document from DocFixture; an answer has to be queued
 * in the fixture's prompter before the call, and the prompter afterwards holds what was shown.
 * Each pass of a loop starts from fresh values, so no case depends on the one before.
 */
#include <gtest/gtest.h>

#include "config/ProxySettingsRules.h"
#include "config/UserAccountsSwitch.h"
#include "core/ParvistoPDoc.h"
#include "tests/core/DocFixture.h"

namespace {

// The two halves of the secure pair are filled separately: "secure.school" with an empty port
// keeps its own host and takes 8080 from the main pair. The wanted pair is compared for refused
// cases too, so a refusal must leave the values alone, as with "x" and "1" when the main address
// is missing.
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
      {"manual, only the HTTPS port missing", 2, "proxy.school", "8080", "secure.school", "", true,
       "secure.school", "8080"},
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
  // The loop compares the message with the constant itself and would pass for any wording, so the
  // text is pinned here.
  EXPECT_STREQ(
      "Please enter proxy address and port number if you wish to use manual configuration "
      "setting",
      kProxyManualIncomplete);
}

// Choosing type 2 while already on 2 must not clear anything; types 0 and 1 must. One field from
// each pair stands for the pair: the plain address and the secure port.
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

// Only leading spaces and tabs go. " pw " becomes "pw ", because a blank at the end may belong to
// the password.
TEST(ProxySettingsRules, FieldsRoundTripWithoutLeadingBlanks) {
  std::map<std::string, std::string> fields = {
      {"HTTPS", "1"},        {"ProxyAddress", "  proxy"}, {"ProxyPort", " 8080"},
      {"ProxyUN", "\tbob"},  {"ProxyPW", " pw "},         {"ProxyAddress_sec", ""},
      {"ProxyPort_sec", ""}, {"ProxyType", "2"},          {"Timeout", "45"},
      {"XMLMode", "1"},      {"BeforeLogin", "1"}};
  const ProxySettingsValues v = ProxyValuesFromFields(fields);
  EXPECT_EQ("proxy", v.address);
  EXPECT_EQ("8080", v.port);
  EXPECT_EQ("bob", v.userName);
  EXPECT_EQ("pw ", v.password);
  EXPECT_EQ(2, v.proxyType);
  EXPECT_EQ(45, v.timeout);
  EXPECT_EQ(1, v.xmlMode);
  // The map already holds an entry before the call, and it must still be there afterwards along
  // with the proxy fields.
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

namespace {

// SwitchUserAccounts returns the state the box must show afterwards, so a refused untick returns
// true. Switching on also sets the user name to "ADMIN", and switching off empties it. Interface
// type 8 refuses even the administrator.
TEST(UserAccountsSwitch, OnlyTheAdministratorSwitchesAccountsOff) {
  struct Case {
    const char* name;
    int interfaceType, accounts;
    std::string user;
    bool ticked;
    int answer;  // to the question, when asked
    bool boxAfter;
    int accountsAfter;
    std::string userAfter;
    std::string shown;
  } cases[] = {
      {"user switches on", 1, 0, "", true, IDYES, true, 1, "ADMIN",
       "Are you sure you want to turn User Accounts on?\n\nThis setting creates an extra layer "
       "of security when logging on.\n"},
      {"user declines", 1, 0, "", true, IDNO, false, 0, "",
       "Are you sure you want to turn User Accounts on?\n\nThis setting creates an extra layer "
       "of security when logging on.\n"},
      {"user may not switch off", 1, 1, "jsmith", false, 0, true, 1, "jsmith",
       "This setting can only be edited by the Parvisto administrator user"},
      {"nobody logged in may not switch off", 1, 1, "", false, 0, true, 1, "",
       "This setting can only be edited by the Parvisto administrator user"},
      {"administrator switches off", 1, 1, "Admin", false, 0, false, 0, "", ""},
      {"SEEMIS cannot change it", 8, 1, "admin", false, 0, true, 1, "admin",
       "Sorry this setting cannot be switched off"},
  };
  for (const Case& c : cases) {
    DocFixture fix;
    CParvistoPDoc& doc = fix.Doc();
    doc.InterfaceType = c.interfaceType;
    doc.UserAccounts = c.accounts;
    doc.m_strUserName = c.user;
    // An answer of 0 means that no question is expected, so nothing is queued; IDYES and IDNO are
    // both non-zero.
    if (c.answer) fix.Prompter().Push(c.answer);
    EXPECT_EQ(c.boxAfter, SwitchUserAccounts(doc, c.ticked)) << c.name;
    EXPECT_EQ(c.accountsAfter, doc.UserAccounts) << c.name;
    EXPECT_EQ(c.userAfter, doc.m_strUserName) << c.name;
    const auto& calls = fix.Prompter().Calls();
    EXPECT_EQ(c.shown.empty() ? 0u : 1u, calls.size()) << c.name;
    // EXPECT_EQ does not stop the test on a wrong count, so the list is checked again before its
    // first entry is read.
    if (!calls.empty()) {
      EXPECT_EQ(c.shown, calls[0].text) << c.name;
    }
  }
}

}  // namespace
