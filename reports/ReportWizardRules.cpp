/*
 * Holds the decisions of the report wizard apart from its pages: which reports and groups are
 * offered, what a chosen group asks for next, and which request comes out at the end. Reports and
 * groups are recognised by their displayed texts, so a changed entry must be changed in every
 * function that compares it. Only the group values need the document and its local database; the
 * other results depend on the arguments alone.
 */
#include "reports/ReportWizardRules.h"

#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"

namespace reports {

const char* const kEnterNameMessage = "Please enter a name to continue";

const std::vector<std::string>& ReportNames() {
  static const std::vector<std::string> names = {"Absent Report", "Persistent Truants",
                                                 "Check Telephone Numbers"};
  return names;
}

NumberBox NumberBoxFor(const std::string& report) {
  if (report == "Persistent Truants") return {true, "Days absent", 3};
  if (report == "Check Telephone Numbers") return {true, "Instances", 3};
  return {};
}

std::vector<std::string> NumberEntries() {
  std::vector<std::string> entries;
  for (int i = 1; i <= 9; ++i) entries.push_back(std::to_string(i));
  return entries;
}

std::vector<std::string> GroupNames(int interfaceType) {
  std::vector<std::string> groups = {"All pupils", "Year group", "Class group", "House group"};
  // Added before "Surname" so that "Surname" stays the last entry.
  if (interfaceType != 6) groups.push_back("Individual Student");
  groups.push_back("Surname");
  return groups;
}

GroupChoice GroupChoiceFor(const std::string& group) {
  if (group == "Year group")
    return {GroupChoice::kValues, "Select Year Group", GroupChoice::kYears};
  if (group == "Class group")
    return {GroupChoice::kValues, "Select Class ID", GroupChoice::kClasses};
  if (group == "House group")
    return {GroupChoice::kValues, "Insert House Group", GroupChoice::kHouses};
  // Both ask for a last name; Page2Next tells them apart later, since only the individual pupil
  // has to be confirmed.
  if (group == "Individual Student" || group == "Surname")
    return {GroupChoice::kName, "Insert last name", GroupChoice::kYears};
  return {};
}

std::vector<std::string> HouseGroups(CParvistoPDoc& doc) {
  std::vector<std::string> houses;
  OdbcSession* session = doc.GetLocalSession();
  if (!session) return houses;
  OdbcQuery query;
  // The IS NOT NULL is needed: in SQL, NOT IN against a set that holds a NULL is never true, so
  // one empty filter entry would hide all houses.
  const std::string sql =
      "SELECT DISTINCT [House] FROM [Temp2] where [House] NOT IN ( SELECT [FilterData] FROM "
      "[Filter] WHERE [WSID]=? AND [FilterData] IS NOT NULL) ORDER BY [House] ASC";
  if (FAILED(query.Open(*session, sql, {OdbcParam::Int(doc.WSID)}))) {
    doc.WriteLog("House groups could not be read: " + session->LastErrorText());
    return houses;
  }
  // Stops at the first result other than S_OK, be it the end of the rows or an error; the houses
  // read so far are returned.
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext())
    if (!query.GetText(0).empty()) houses.push_back(query.GetText(0));
  return houses;
}

std::vector<std::string> GroupValues(CParvistoPDoc& doc, GroupChoice::Source source) {
  switch (source) {
    case GroupChoice::kYears: return doc.m_YearList;
    case GroupChoice::kClasses: return doc.m_RegList;
    case GroupChoice::kHouses: return HouseGroups(doc);
  }
  return {};
}

Page2Step Page2Next(bool nameShown, const std::string& nameText, const std::string& group) {
  if (!nameShown) return Page2Step::kGoOn;
  if (nameText.empty()) return Page2Step::kStay;
  // Comparing the first ten characters matches both "Individual Student" and the bare
  // "Individual"; a shorter text such as "Surname" simply differs.
  return group.compare(0, 10, "Individual") == 0 ? Page2Step::kConfirmPupil : Page2Step::kGoOn;
}

std::string StoredGroup(const std::string& group) {
  // "Individual Student" passes unchanged, so the two name searches stay distinct for the service.
  return group == "Surname" ? "Individual" : group;
}

bool RequestFor(const std::string& report, const std::string& group, const std::string& groupValue,
                const std::string& nameText, int numberIndex, ReportRequest* request) {
  ReportRequest r;
  r.group = StoredGroup(group);
  // A typed name wins over a chosen value: "Smith" with the value "7" sends "Smith". The value is
  // used only when the name text is empty.
  r.param = nameText.empty() ? groupValue : nameText;
  if (report == "Absent Report") {
    r.method = 0;
  } else if (report == "Persistent Truants") {
    r.method = 11;
    r.number = numberIndex;
  } else if (report == "Check Telephone Numbers") {
    r.method = 2;
    r.number = numberIndex;
  } else if (report == "Unobtainable report") {
    r.method = 39;
  } else if (report == "Text Failed report") {
    r.method = 41;
  } else {
    // The result is built in a local copy, so an unknown name leaves the caller's request
    // untouched.
    return false;
  }
  *request = r;
  return true;
}

}  // namespace reports
