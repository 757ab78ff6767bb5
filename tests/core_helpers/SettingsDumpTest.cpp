#include "core/SettingsDump.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& label) {
  std::vector<std::string> found;
  for (const auto& line : lines)
    if (line.compare(0, label.size(), label) == 0) found.push_back(line);
  return found;
}

TEST(SettingsDump, NamedValuesAndRenamedLabels) {
  struct Case {
    std::string key;
    std::string value;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"CallMode", "1", "CallMode=\tCall all"},
      {"CallMode", "3", "CallMode=\t3"},
      {"Country", "0", "Country=\tROI"},
      {"Country", "5", "Country=\tUK"},
      {"ADDYR", "2", "ADDYR=\tremove reg grp"},
      {"SendLateSMS", "0", "Send LATE SMS only:\tNO(0)"},
      {"SendLateSMS", "4", "Send LATE SMS only:\tYES(1)"},
      {"ParResp", "9", "ParResp=\t9"},
      {"Rep_UN", "0", "Rep_UN=\tDONT Include Unable to Call data (0)"},
      {"Rep_CAN", "1", "Rep_CAN=\tInclude Cancelled call data (1)"},
      {"ShowCancelled", "1", "ShowCancelled=\tFalse (1) - cancelled calls are hidden"},
      {"UserAccounts", "1", "UserAccounts=\tEnabled (1)"},
      {"VoiceMsg", "2", "VoiceMsg=\tHigh Compatability (2)"},
      {"WriteBack", "0", "WriteBack=\tDisable (3)"},
      {"XMLMode", "0", "XMLmode=\tCHTTPFILE (0 - default)"},
      {"XMLMode", "1", "XMLmode=\tMSXML (1)"},
      {"LATE", "L", "LATE AM=\tL"},
      {"LATEPM", "U", "LATE PM=\tU"},
      {"MediaPlayerVol", "-600", "MediaVolume=\t-600"},
      {"DefaultScriptID", "12", "ScriptID=\t12"},
      {"Timezone", "0", "TimeZone=\t0"},
      {"HTTPS", "1", "HTTPS=\t1"},
      {"C18", "80", "m_c18=\t80"},
      {"SchName", "St Mary's & 100%", "SchName=\tSt Mary's & 100%"},
  };
  for (const Case& c : cases) {
    const auto lines = BuildSettingsDump({{c.key, c.value}});
    const std::string label = c.line.substr(0, c.line.find('\t') + 1);
    EXPECT_EQ(LinesStartingWith(lines, label), std::vector<std::string>{c.line})
        << c.key << "=" << c.value;
  }
}

TEST(SettingsDump, SectionsFollowTheInterfaceTypeAndPasswordsNeverAppear) {
  struct Case {
    int interfaceType;
    std::string firstMisLabel;
    size_t misLines;
  };
  const std::vector<Case> cases = {
      {0, "", 0},          {1, "SIMSQLLogin=\t", 12},
      {2, "SetID=\t", 11}, {8, "SEEMISContactsPath=\t", 4},
      {12, "G2Url=\t", 3}, {6, "", 0},
  };
  for (const Case& c : cases) {
    const SettingsList settings = {{"InterfaceType", std::to_string(c.interfaceType)},
                                   {"ProxyUN", "proxyuser"},
                                   {"ProxyPW", "secret1"},
                                   {"ServicePW", "secret2"},
                                   {"SQLPwd", "secret3"},
                                   {"e1PW", "secret4"},
                                   {"G2Pw", "secret5"},
                                   {"SIMSQLPassword", "secret6"},
                                   {"G2Un", "g2user"},
                                   {"SQLLogin", "sa"}};
    const auto lines = BuildSettingsDump(settings);
    EXPECT_EQ(lines.front(), "General INI File settings:");
    const auto connection = std::find(lines.begin(), lines.end(), "CONNECTION:");
    ASSERT_NE(connection, lines.end());
    EXPECT_EQ(connection - lines.begin(), 59);
    EXPECT_EQ(lines.size(), 60u + 8 + c.misLines + 21) << c.interfaceType;
    const auto proxyUN = std::find(lines.begin(), lines.end(), "ProxyUN=\tproxyuser");
    ASSERT_NE(proxyUN, lines.end());
    EXPECT_EQ(*(proxyUN + 1), "ProxyAddress_sec=\t");
    if (c.misLines) {
      EXPECT_EQ(lines[68], c.firstMisLabel) << c.interfaceType;
    }
    EXPECT_EQ(lines[68 + c.misLines], "m_c0=\t");
    EXPECT_EQ(lines.back(), "DisableCompact=\t");
    for (const auto& line : lines) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

TEST(SettingsDump, PasswordKeys) {
  for (const char* key :
       {"ProxyPW", "ServicePW", "SQLPwd", "e1PW", "G2Pw", "SIMSQLPassword", "NewPassword"})
    EXPECT_TRUE(IsPasswordKey(key)) << key;
  for (const char* key : {"ProxyUN", "ProxyPort", "ShowPV", "SQLLogin", "G2Un", "ServiceUN"})
    EXPECT_FALSE(IsPasswordKey(key)) << key;
}

}  // namespace
