#include "cmis/CMIS.h"

#include <regex>

#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace {

int ForEachRow(OdbcSession* session, const std::string& sql, const std::vector<OdbcParam>& params,
               const std::function<void(const OdbcQuery&)>& row) {
  if (session == nullptr || !session->IsOpen()) return -1;
  OdbcQuery query;
  if (FAILED(query.Open(*session, sql, params))) return -1;
  int count = 0;
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
    ++count;
    row(query);
  }
  return count;
}

// Walks the table from its first entry to the first empty Code, the end of the table.
template <typename Match>
int FindEntry(const CParvistoPDoc* pDoc, Match match) {
  int i = 0;
  for (; i < kAttendanceCodeCapacity && !pDoc->m_AttCodes[i].Code.empty(); ++i)
    if (match(pDoc->m_AttCodes[i])) return i;
  return i;
}

}  // namespace

bool CCMIS::IsValidTableOwner(const std::string& owner) {
  static const std::regex name("[A-Za-z_][A-Za-z0-9_]*");
  return owner.empty() || std::regex_match(owner, name);
}

std::string CCMIS::Prefix(const CParvistoPDoc* pDoc) {
  const std::string& owner = pDoc->TableOwner;
  if (owner.size() <= 1 || !IsValidTableOwner(owner)) return std::string();
  return owner + ".";
}

std::string CCMIS::GetCatMapValue(const std::string& code, CParvistoPDoc* pDoc) {
  const int i = FindEntry(pDoc, [&](const AttendanceCodeEntry& e) { return e.Code == code; });
  return i < kAttendanceCodeCapacity && !pDoc->m_AttCodes[i].Code.empty()
             ? pDoc->m_AttCodes[i].CatMapValue
             : std::string();
}

int CCMIS::GetCatMapIndex(const std::string& text, CParvistoPDoc* pDoc) {
  return FindEntry(pDoc, [&](const AttendanceCodeEntry& e) { return e.CatMapValue == text; });
}

int CCMIS::GetCodeIndex(const std::string& code, CParvistoPDoc* pDoc) {
  return FindEntry(pDoc, [&](const AttendanceCodeEntry& e) { return e.Code == code; });
}

std::string CCMIS::GetCodeFromCatMapValue(int value, CParvistoPDoc* pDoc) {
  const int i = GetCatMapIndex(std::to_string(value), pDoc);
  return i < kAttendanceCodeCapacity ? pDoc->m_AttCodes[i].Code : std::string();
}

int CCMIS::ForEachCMISRow(CParvistoPDoc* pDoc, const std::string& sql,
                          const std::function<void(const OdbcQuery&)>& row) {
  return ForEachRow(pDoc->GetCMISDatabase().m_pSession, sql, {}, row);
}

int CCMIS::ForEachCMISRow(CParvistoPDoc* pDoc, const std::string& sql,
                          const std::vector<OdbcParam>& params,
                          const std::function<void(const OdbcQuery&)>& row) {
  return ForEachRow(pDoc->GetCMISDatabase().m_pSession, sql, params, row);
}

int CCMIS::ForEachLocalRow(CParvistoPDoc* pDoc, const std::string& sql,
                           const std::function<void(const OdbcQuery&)>& row) {
  return ForEachRow(pDoc->GetLocalSession(), sql, {}, row);
}

std::string CCMIS::Text(const OdbcQuery& query, int position) {
  if (position < 1 || static_cast<size_t>(position) > query.ColumnCount()) return std::string();
  return query.GetText(static_cast<size_t>(position - 1));
}

int CCMIS::Int(const OdbcQuery& query, int position) {
  if (position < 1 || static_cast<size_t>(position) > query.ColumnCount()) return 0;
  return query.GetInt(static_cast<size_t>(position - 1));
}
