/*
 * Turns a list of settings into readable text lines, each a fixed label followed by the stored
 * value or a wording for it. BuildSettingsDump goes through static label tables in a fixed order:
 * general, connection, at most one table picked by InterfaceType, then a short tail. AddLines does
 * the same work for each table: it skips password keys, looks up the setting and translates
 * numbers that have a wording. A setting without a label in the chosen tables does not appear.
 */
#include "core/SettingsDump.h"

#include <cctype>
#include <strings.h>

namespace {

// One number a setting can hold and the wording written in its place.
struct NamedValue {
  int Value;
  const char* Text;
};

// Describes one output line. Text and Key may differ, as "MediaVolume" is read from
// MediaPlayerVol. With Names empty the stored value is copied unchanged and Otherwise is not
// consulted.
struct Label {
  const char* Text;  // written as is, with its final tab
  const char* Key;
  std::vector<NamedValue> Names;
  const char* Otherwise = nullptr;  // null: any value not named is written as it stands
};

// Built on the first call and shared afterwards. The order of the entries is the order of the
// lines in the dump.
const std::vector<Label>& GeneralLabels() {
  static const std::vector<Label> labels = {
      {"SchName=\t", "SchName", {}},
      {"SchID=\t", "SchID", {}},
      {"SchEmail=\t", "SchEmail", {}},
      {"SchSTD=\t", "SchSTD", {}},
      {"SchPhone=\t", "SchPhone", {}},
      {"ADDYR=\t", "ADDYR", {{0, "no dup"}, {1, "remove yr grp"}, {2, "remove reg grp"}}},
      {"AmendTabOrder=\t", "AmendTabOrder", {}},
      {"AttendType=\t", "AttendType", {}},
      {"AudioPath=\t", "AudioPath", {}},
      {"AutoPlay=\t", "AutoPlay", {}},
      {"AutoUpdate=\t", "AutoUpdate", {}},
      {"AM=\t", "AM", {}},
      {"PM=\t", "PM", {}},
      {"Browser=\t", "Browser", {}},
      {"CallMode=\t", "CallMode", {{1, "Call all"}, {2, "Call landlines txt mobiles"}}},
      {"Collate=\t", "Collate", {}},
      {"Country=\t", "Country", {{0, "ROI"}, {1, "UK"}, {2, "NZ"}, {3, "AUS"}, {4, "USA"}}, "UK"},
      {"DataFilePath=\t", "DataFilePath", {}},
      {"Demo=\t", "Demo", {}},
      {"DisableRefresh=\t", "DisableRefresh", {}},
      {"Enc=\t", "Enc", {}},
      {"Filtersetup=\t", "Filtersetup", {}},
      {"IgnoreDayNos=\t", "IgnoreDayNos", {}},
      {"IgnoreHomNos=\t", "IgnoreHomNos", {}},
      {"IgnoreMobNos=\t", "IgnoreMobNos", {}},
      {"IgnoreEmail=\t", "IgnoreEmail", {}},
      {"InterfaceType=\t", "InterfaceType", {}},
      {"LATE AM=\t", "LATE", {}},
      {"LATE PM=\t", "LATEPM", {}},
      {"LateCodes=\t", "LateCodes", {}},
      {"Send LATE SMS only:\t", "SendLateSMS", {{0, "NO(0)"}}, "YES(1)"},
      {"Language=\t", "Language", {}},
      {"LogDays=\t", "LogDays", {}},
      {"LogFilePath=\t", "LogFilePath", {}},
      {"MdbPath=\t", "MdbPath", {}},
      {"MdbBackupPath=\t", "MdbBackupPath", {}},
      {"MediaVolume=\t", "MediaPlayerVol", {}},
      {"ParResp=\t",
       "ParResp",
       {{0, "Parental Responsibility (0)"}, {1, "Contact Priority 1+2 (1)"}}},
      {"ReadCodes=\t", "ReadINICodes", {}},
      {"ReasonCodes=\t", "ReasonCodes", {}},
      {"Rep_UN=\t",
       "Rep_UN",
       {{1, "Include Unable to Call data (1)"}},
       "DONT Include Unable to Call data (0)"},
      {"Rep_CAN=\t",
       "Rep_CAN",
       {{1, "Include Cancelled call data (1)"}},
       "DONT Include Cancelled Call data (0)"},
      {"ReportPoints=\t", "ReportPoints", {}},
      {"ScriptID=\t", "DefaultScriptID", {}},
      {"ShowCancelled=\t",
       "ShowCancelled",
       {{0, "True (0)"}},
       "False (1) - cancelled calls are hidden"},
      {"ShowSideBar=\t", "ShowSideBar", {}},
      {"ShowPV=\t", "ShowPV", {}},
      {"ShowTV=\t", "ShowTV", {}},
      {"ShowQNE=\t", "ShowQNE", {}},
      {"ShowBG=\t", "ShowBG", {}},
      {"TimeZone=\t", "Timezone", {}},
      {"UpdateReports=\t", "UpdateReports", {}},
      {"UserAccounts=\t", "UserAccounts", {{1, "Enabled (1)"}}, "Disabled (0)"},
      {"VoiceMsg=\t",
       "VoiceMsg",
       {{0, "Download (0)"}, {1, "Web browser (1)"}},
       "High Compatability (2)"},
      {"WavDays=\t", "WavDays", {}},
      {"WriteBack=\t", "WriteBack", {{1, "Allow (1)"}, {2, "Prompt (2)"}}, "Disable (3)"},
      {"WSID=\t", "WSID", {}},
      {"XMLmode=\t", "XMLMode", {{0, "CHTTPFILE (0 - default)"}}, "MSXML (1)"},
  };
  return labels;
}

// Written for every InterfaceType, under the "CONNECTION:" heading.
const std::vector<Label>& ConnectionLabels() {
  static const std::vector<Label> labels = {
      {"HTTPS=\t", "HTTPS", {}},
      {"ProxyAddress=\t", "ProxyAddress", {}},
      {"ProxyPort=\t", "ProxyPort", {}},
      {"ProxyUN=\t", "ProxyUN", {}},
      {"ProxyAddress_sec=\t", "ProxyAddress_sec", {}},
      {"ProxyPort_sec=\t", "ProxyPort_sec", {}},
      {"Timeout=\t", "Timeout", {}},
      {"ProxyType=\t", "ProxyType", {}},
  };
  return labels;
}

// Used for InterfaceType 1. Several labels differ from their keys, for instance "SIMSAtt7OnThisWS"
// shows SIMSDOTNETDLL, so changing a label must leave its key alone.
const std::vector<Label>& SimsLabels() {
  static const std::vector<Label> labels = {
      {"SIMSQLLogin=\t", "SIMSQLLogin", {}},
      {"SIMSServer=\t", "SIMSServer", {}},
      {"SIMSAtt7=\t", "SIMSAttendance7", {}},
      {"SIMSAtt7FurtherInfo=\t", "SIMSFurtherInfo", {}},
      {"SIMSAtt7LateMins=\t", "SIMSAllowLateMins", {}},
      {"SIMSAtt7OnThisWS=\t", "SIMSDOTNETDLL", {}},
      {"LESSON=\t", "LESSON", {}},
      {"LATE LESSON=\t", "LATELESSON", {}},
      {"LessonCodes=\t", "LessonCodes", {}},
      {"WritebackConf=\t", "WritebackConf", {}},
      {"SIMSdotnet4=\t", "SIMSdotnet4", {}},
      {"SIMS Group Type=\t", "SIMSGrpType", {}},
  };
  return labels;
}

// No setting backs the label "CMISUseROI=\t", so it has no line.
const std::vector<Label>& CmisLabels() {
  static const std::vector<Label> labels = {
      {"SetID=\t", "SetID", {}},
      {"NoWriteback=\t", "NoWriteback", {}},
      {"TableOwner=\t", "TableOwner", {}},
      {"DBType=\t", "DBType", {}},
      {"AllAttendCode=\t", "AllAttendCode", {}},
      {"SQLLogin=\t", "SQLLogin", {}},
      {"CMISUseROIOther=\t", "UseROIOther", {}},
      {"CMISSalutation=\t", "CMISSalutation", {}},
      {"UseROIMotherHome=\t", "UseROIMotherHome", {}},
      {"ROIStd=\t", "ROIStd", {}},
      {"UseRepublic=\t", "UseRepublic", {}},
  };
  return labels;
}

// Used for InterfaceType 8. The first label takes its value from SheetFileName.
const std::vector<Label>& SeemisLabels() {
  static const std::vector<Label> labels = {
      {"SEEMISContactsPath=\t", "SheetFileName", {}},
      {"SEEMISAttendPath=\t", "SEEMISAttendPath", {}},
      {"SEEMIS AMrollcall=\t", "AMrollcall", {}},
      {"SEEMIS PMrollcall=\t", "PMrollcall", {}},
  };
  return labels;
}

const std::vector<Label>& G2Labels() {
  static const std::vector<Label> labels = {
      {"G2Url=\t", "G2Url", {}},
      {"G2Un=\t", "G2Un", {}},
      {"G2Sc=\t", "G2Sc", {}},
  };
  return labels;
}

// Only the text is lowered, so part must be given in lower case or it can never match.
bool ContainsNoCase(const std::string& text, const char* part) {
  std::string lower;
  for (char c : text)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower.find(part) != std::string::npos;
}

// Ignores case, and the first of several equal keys wins. The pointer refers into the caller's
// list and holds only while that list is unchanged; null means the key is absent, which differs
// from a stored empty value.
const std::string* Find(const SettingsList& settings, const std::string& key) {
  for (const auto& entry : settings)
    if (strcasecmp(entry.first.c_str(), key.c_str()) == 0) return &entry.second;
  return nullptr;
}

// Accepts an optional sign followed by digits and nothing else. Empty text, a lone sign, or a
// space anywhere returns false and leaves value as the caller set it.
bool ParseNumber(const std::string& text, int& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i])) || v > 1000000000) return false;
    v = v * 10 + (text[i] - '0');
  }
  value = static_cast<int>(negative ? -v : v);
  return true;
}

// Appends one line per label, also for a setting that is absent, so the dump keeps the same rows
// whatever the list holds.
void AddLines(const std::vector<Label>& labels, const SettingsList& settings,
              std::vector<std::string>& lines) {
  for (const Label& label : labels) {
    // Tested on the key before the lookup, so such a setting yields no line at all, not even its
    // label.
    if (IsPasswordKey(label.Key)) continue;
    const std::string* stored = Find(settings, label.Key);
    std::string value = stored ? *stored : std::string();
    if (!label.Names.empty()) {
      int number = 0;
      const bool isNumber = ParseNumber(value, number);
      const char* named = nullptr;
      // number stays 0 when the text does not parse; without the isNumber test, "abc" in
      // SendLateSMS would be shown as "NO(0)".
      for (const NamedValue& n : label.Names)
        if (isNumber && n.Value == number) named = n.Text;
      // Otherwise also covers missing and non-numeric values: Country "9" and an absent Country
      // both give "UK". CallMode has no Otherwise, so "3" is written as "3" and an absent one
      // leaves the label alone.
      if (named)
        value = named;
      else if (label.Otherwise)
        value = label.Otherwise;
    }
    lines.push_back(label.Text + value);
  }
}

}  // namespace

// Judges the key's name, not its value. The match may sit anywhere and in either case, so "MyPW"
// and "oldPassword2" both count.
bool IsPasswordKey(const std::string& key) {
  return ContainsNoCase(key, "pw") || ContainsNoCase(key, "pwd") || ContainsNoCase(key, "password");
}

std::vector<std::string> BuildSettingsDump(const SettingsList& settings) {
  std::vector<std::string> lines;
  lines.push_back("General INI File settings:");
  AddLines(GeneralLabels(), settings, lines);
  lines.push_back("CONNECTION:");
  AddLines(ConnectionLabels(), settings, lines);

  // Remains 0 when the setting is missing or not a number, and 0 selects no extra table.
  int interfaceType = 0;
  if (const std::string* stored = Find(settings, "InterfaceType"))
    ParseNumber(*stored, interfaceType);
  // The chosen table follows the connection lines without a heading of its own. Any value other
  // than 1, 2, 8 or 12 adds nothing here.
  if (interfaceType == 1)
    AddLines(SimsLabels(), settings, lines);
  else if (interfaceType == 2)
    AddLines(CmisLabels(), settings, lines);
  else if (interfaceType == 8)
    AddLines(SeemisLabels(), settings, lines);
  else if (interfaceType == 12)
    AddLines(G2Labels(), settings, lines);

  std::vector<Label> tail;
  // Label stores bare pointers, so the texts must outlive the tail; literals do, while strings put
  // together in the loop would be gone before AddLines reads them.
  static const char* const widthLabels[] = {
      "m_c0=\t",  "m_c1=\t",  "m_c2=\t",  "m_c3=\t",  "m_c4=\t",  "m_c5=\t",  "m_c6=\t",
      "m_c7=\t",  "m_c8=\t",  "m_c9=\t",  "m_c10=\t", "m_c11=\t", "m_c12=\t", "m_c13=\t",
      "m_c14=\t", "m_c15=\t", "m_c16=\t", "m_c17=\t", "m_c18=\t"};
  // Runs parallel to widthLabels, entry for entry; both need as many entries as the loop below
  // counts.
  static const char* const widthKeys[] = {"C0",  "C1",  "C2",  "C3",  "C4",  "C5",  "C6",
                                          "C7",  "C8",  "C9",  "C10", "C11", "C12", "C13",
                                          "C14", "C15", "C16", "C17", "C18"};
  // For i = 3 this gives the label "m_c3=" with the value of key C3.
  for (int i = 0; i < 19; ++i) tail.push_back({widthLabels[i], widthKeys[i], {}});
  tail.push_back({"ExportDateFmt=\t", "ExportDateFmt", {}});
  tail.push_back({"DisableCompact=\t", "DisableCompact", {}});
  AddLines(tail, settings, lines);
  return lines;
}
