#include "cmis/CMIS.h"

#include <cstdlib>
#include <regex>
#include <utility>

#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace {

int ForEachRow(OdbcSession* session, const std::string& sql, const std::vector<OdbcParam>& params,
               const CCMIS::RowFunction& row, CFetchStep::Rows* kept = nullptr) {
  if (session == nullptr || !session->IsOpen()) return -1;
  OdbcQuery query;
  // Each row is handed on (and kept) as it is read: its values are not copied into
  // strings of the query's first.
  query.ReadInPlace();
  if (FAILED(query.Open(*session, sql, params))) return -1;
  int count = 0;
  HRESULT hr = query.MoveFirst();
  for (; hr == S_OK; hr = query.MoveNext()) {
    ++count;
    const std::vector<std::string_view>& views = query.Views();
    if (kept != nullptr) kept->Add(views.data(), views.size(), query.Nulls());
    row(CCMIS::Row(views.data(), views.size(), query.Nulls()));
  }
  // A read that broke off part way is no shorter answer: the rows after it are missing.
  return FAILED(hr) ? -1 : count;
}

// A statement and its values as one text, the key of its kept answer.
std::string Question(const std::string& sql, const std::vector<OdbcParam>& params) {
  size_t size = sql.size();
  for (const OdbcParam& p : params)
    size += 2 + (p.kind == OdbcParam::Kind::Text ? p.text.size() : 24);
  std::string key;
  key.reserve(size);
  key = sql;
  for (const OdbcParam& p : params) {
    key += '\x1f';
    switch (p.kind) {
      case OdbcParam::Kind::Null: key += 'N'; break;
      case OdbcParam::Kind::Integer: key += 'I'; key += std::to_string(p.integer); break;
      case OdbcParam::Kind::Real: key += 'R'; key += std::to_string(p.real); break;
      case OdbcParam::Kind::Text: key += 'T'; key += p.text; break;
    }
  }
  return key;
}

// The CMIS database's answer: in a command's write step the one its fetch step kept (the
// write step holds the shared database and asks CMIS nothing); in its fetch step asked
// and kept; otherwise asked.
int AskCMIS(CParvistoPDoc* pDoc, const std::string& sql, const std::vector<OdbcParam>& params,
            const CCMIS::RowFunction& row) {
  OdbcSession* session = pDoc->GetCMISDatabase().m_pSession;
  if (!CFetchStep::Fetching() && !CFetchStep::Writing())
    return ForEachRow(session, sql, params, row);
  const std::string question = Question(sql, params);
  const CFetchStep::Rows* made = CFetchStep::MadeRows(question);
  if (made == nullptr) made = CFetchStep::RowsAhead(question);
  if (made != nullptr) {
    std::vector<std::string_view> views(made->columns);
    for (size_t i = 0; i < made->count; ++i) {
      for (size_t c = 0; c < made->columns; ++c) views[c] = made->Value(i, c);
      row(CCMIS::Row(views.data(), made->columns, made->nulls, i * made->columns));
    }
    return made->result;
  }
  if (CFetchStep::Writing()) {
    // Not asked: an answer the fetch step did not fetch counts as not given.
    pDoc->WriteLog("CMIS was not asked while the shared database is written: " + sql);
    return -1;
  }
  CFetchStep::Rows kept;
  kept.result = ForEachRow(session, sql, params, row, &kept);
  const int result = kept.result;
  CFetchStep::KeepRows(question, std::move(kept));
  return result;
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

int CCMIS::ForEachCMISRow(CParvistoPDoc* pDoc, const std::string& sql, const RowFunction& row) {
  return AskCMIS(pDoc, sql, {}, row);
}

int CCMIS::ForEachCMISRow(CParvistoPDoc* pDoc, const std::string& sql,
                          const std::vector<OdbcParam>& params, const RowFunction& row) {
  return AskCMIS(pDoc, sql, params, row);
}

int CCMIS::ReadCMISRows(CParvistoPDoc* pDoc, const std::string& sql,
                        const std::vector<OdbcParam>& params, const RowFunction& row) {
  return ForEachRow(pDoc->GetCMISDatabase().m_pSession, sql, params, row);
}

void CCMIS::KeepAnswerAhead(const std::string& sql, const std::vector<OdbcParam>& params,
                            CFetchStep::Rows rows) {
  rows.result = static_cast<int>(rows.count);
  CFetchStep::KeepRowsAhead(Question(sql, params), std::move(rows));
}

int CCMIS::ForEachLocalRow(CParvistoPDoc* pDoc, const std::string& sql, const RowFunction& row) {
  return ForEachRow(pDoc->GetLocalSession(), sql, {}, row);
}

int32_t CCMIS::Row::GetInt(size_t column) const {
  if (IsNull(column) || column >= count_) return 0;
  // A view is not ended by a NUL; a number's text is short enough to need no allocation.
  const std::string text(values_[column]);
  return static_cast<int32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

std::string CCMIS::Text(const Row& row, int position) {
  if (position < 1 || static_cast<size_t>(position) > row.ColumnCount()) return std::string();
  return std::string(row.GetText(static_cast<size_t>(position - 1)));
}

int CCMIS::Int(const Row& row, int position) {
  if (position < 1 || static_cast<size_t>(position) > row.ColumnCount()) return 0;
  return row.GetInt(static_cast<size_t>(position - 1));
}

void CCMIS::NotAnswered(CParvistoPDoc* pDoc, const std::string& what) {
  if (!CFetchStep::Fetching()) return;
  OdbcSession* mis = pDoc->GetCMISDatabase().m_pSession;
  CFetchStep::Run run;
  run.failed = true;
  run.detail = "CMIS did not answer for " + what +
               (mis != nullptr && !mis->LastErrorText().empty()
                    ? " (" + mis->LastErrorText() + ")"
                    : std::string(" (its database could not be read)"));
  CFetchStep::Keep("CMIS " + what, run);
}

void CCMIS::Log(CParvistoPDoc* pDoc, const std::string& text) {
  if (!CFetchStep::Fetching()) pDoc->WriteLog(text);
}
