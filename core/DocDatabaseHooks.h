// Services of other subsystems that the first run of the day and the language list call.
// Their owners set them on the document (m_DayServices); a service left unset is skipped
// and reads as the neutral result given beside it, so the day's database work runs and
// is tested without them.
#pragma once

#include <functional>
#include <string>

struct CDayServices {
  // Please-wait window: first and second line, progress bar hidden, no Cancel.
  std::function<void(const std::string& first, const std::string& second)> UpdateWait;

  // MIS reference data at the first start of a day. Relationship codes: the number of
  // stored codes (CMIS table) or the result of the report-file readers, where a
  // negative result means a report without usable data. Unset: 0.
  std::function<int()> ReadRelationCodes;          // stored codes (SIMS 7 and CMIS)
  std::function<int()> GetRelationshipCodesSIMS7;  // through the SIMS 7 bridge
  std::function<int()> GetCMISRelationCodes;       // fetched from CMIS
  std::function<std::string()> GetCMISSetID;       // this year's set id, "" when none
  std::function<int()> GetSEEMISRelationCodes;     // from the SEEMIS contacts report
  std::function<int()> GetWSRelationCodes;         // from the Vadide Zuzuze report
  // Deletes the cached XML files of a helper program, by MIS kind (6, 8, 9).
  std::function<void(int misKind)> DeleteHelperXmlFiles;
  std::function<void()> LogFilters;  // "Filters:" and every filter row

  // Pupil list and the day's data. Unset GetStudentData reads as loaded (1).
  std::function<int()> GetStudentData;
  std::function<int()> GetLastUsedReport;
  std::function<int()> GetBlockList;
  // School details from the service; true with the school's time zone on success.
  std::function<bool(int* timezone)> GetSchoolDetails;
  std::function<void()> SetupLanguageData;
  std::function<int()> GetMotherTongue;
  std::function<int()> ReadLDetailRewriteINI;
  std::function<int()> GetMISStudentCount;  // unset: 0
  std::function<int()> LogTemp2Count;       // unset: the rows of Temp2
  std::function<int()> CountSentCalls;      // unset: 0
  std::function<int()> GetLanguageInfo;     // refills Languages from the service
};
