// Keeping the call list's marks right while a SIMS 7 school's marks are read: a pupil's
// morning and afternoon marks joined in its row, and SIMS's lesson names mapped to the
// school's own.
#include <cstdlib>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

void CParvistoPDoc::UpdateCurrentDayMarks(const std::string& recId, const std::string& mark,
                                          const std::string& session) {
  OdbcSession* local = GetLocalSession();
  if (local == nullptr) return;
  const std::string id = CleanString(recId, 0);
  struct Row {
    long long key;
    std::string marks, session;
  };
  std::vector<Row> rows;
  OdbcQuery query;
  if (FAILED(query.Open(*local,
                        "SELECT [DOSRecID], Marks, Session FROM CurrentDay WHERE RecID = ? AND "
                        "[SchoolID] = ?",
                        {OdbcParam::Text(id), OdbcParam::Int(SchID)})))
    return;
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext())
    rows.push_back({std::atoll(query.GetText(0).c_str()), query.GetText(1), query.GetText(2)});
  query.Close();
  for (const Row& row : rows) {
    std::string rowSession = row.session;
    if (rowSession == "LATE AM") rowSession = "AM(LATE)";
    if (rowSession == "LATE PM") rowSession = "PM(LATE)";
    if (row.marks.size() != 1) continue;
    const bool afternoon = rowSession.compare(0, 2, "AM") == 0 && session == "PM";
    const bool morning = rowSession.compare(0, 2, "PM") == 0 && session == "AM";
    if (!afternoon && !morning) continue;
    WriteLog("Found marks : " + row.marks + " for RecID: " + recId + " session: " + session +
             " AMPM: " + session);
    const std::string joined = afternoon ? row.marks + mark : mark + row.marks;
    // Only the row examined changes: the pupil's other rows may hold other marks.
    local->ExecuteSQL(
        "UPDATE CurrentDay SET Marks = ? WHERE [DOSRecID] = ? AND [SchoolID] = ?",
        {OdbcParam::Text(CleanString(joined, 0)), OdbcParam::Int(row.key), OdbcParam::Int(SchID)});
  }
}

std::string CParvistoPDoc::LogLessonMappingChange(const std::string& lesson) {
  for (int i = 0; i < kLessonMappingCapacity; ++i) {
    const TwoStringRecord& pair = m_LessonMappings[i];
    if (pair.One.empty()) break;
    if (pair.One == lesson) {
      WriteLog("Lesson mapping changed from " + lesson + " to " + pair.Two);
      return pair.Two;
    }
  }
  return lesson;
}
