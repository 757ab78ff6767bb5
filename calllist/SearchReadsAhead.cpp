#include "calllist/SearchReadsAhead.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_set>

#include "calllist/StudentContacts.h"
#include "core/BoundIdTable.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace calllist {

namespace {

// The commands run on the GUI thread, one at a time.
SearchReadsAhead* g_current = nullptr;
SearchListedSessions* g_listedSessions = nullptr;

const char* const kPupilColumnList =
    "[Forename],[Surname],[Yr_Reg],[RecID],[ParentRecID],[House],[Language],[Yr],[Reg],"
    "[HomeLanguage],[ParentRecID2]";
const char* const kNameColumns = "[Forename],[Surname]";
constexpr int kNames = 2;

}  // namespace

std::string PupilSql(const CParvistoPDoc& doc, bool many, bool namesOnly) {
  // A NULL Selected counts as not taken; filters with an empty value exclude nothing.
  // Each filter is a correlated NOT EXISTS on the one pupil's value rather than a NOT IN
  // over the workstation's filter rows: the same rows are left out (the comparison is the
  // column's, as NOT IN's is), but SQLite builds no temporary table of the filter values
  // for every pupil looked up.
  std::string sql =
      !many ? std::string("SELECT ") + kPupilColumnList +
                  " FROM [Temp2] WHERE [RecID] = ? AND ([Selected] = 0 OR [Selected] IS NULL)"
            : std::string("SELECT [Ids].[Id],") + (namesOnly ? kNameColumns : kPupilColumnList) +
                  " FROM " + BoundIdTable() +
                  " AS [Ids] JOIN [Temp2] ON [Temp2].[RecID] = [Ids].[Id] WHERE "
                  "([Selected] = 0 OR [Selected] IS NULL)";
  // The workstation number and the filter kinds are numbers the program holds, written into
  // the text as numbers (the text is the same for every pupil of this workstation and is
  // prepared once); only the pupils' ids are bound.
  const std::string ws = std::to_string(doc.WSID);
  auto exclude = [&](const char* column, int id) {
    sql += std::string(" AND ([Temp2].[") + column +
           "] IS NULL OR NOT EXISTS (SELECT 1 FROM [Filter] WHERE [Filter].[WSID] = " + ws +
           " AND [Temp2].[" + column + "] = [Filter].[FilterData]";
    if (id >= 0) sql += " AND [Filter].[ID] = " + std::to_string(id);
    sql += "))";
  };
  if (doc.Filtersetup != 0) {
    exclude("Reg", 0);
    exclude("Yr", 1);
  } else {
    exclude("Yr_Reg", -1);
  }
  exclude("House", 2);
  exclude("RecID", 3);
  return sql;
}

SearchListedSessions::SearchListedSessions() : previous_(g_listedSessions) {
  g_listedSessions = this;
}

SearchListedSessions::~SearchListedSessions() { g_listedSessions = previous_; }

SearchListedSessions* SearchListedSessions::Current() { return g_listedSessions; }

SearchReadsAhead::SearchReadsAhead(CParvistoPDoc& doc, const std::vector<std::string>& pupils,
                                   bool namesOnly)
    : doc_(doc), namesOnly_(namesOnly), previous_(g_current) {
  g_current = this;
  OdbcSession* local = doc.GetLocalSession();
  if (local == nullptr) return;
  // Each pupil once, as AddStudent binds it.
  std::vector<std::string> ids;
  std::unordered_set<std::string_view> seen;  // over `pupils`, which outlive it
  seen.reserve(pupils.size());
  for (const std::string& id : pupils)
    if (seen.insert(id).second) ids.push_back(id);
  const std::string sql = PupilSql(doc, true, namesOnly);
  const int columns = namesOnly ? kNames : kPupilColumns;
  const auto text = [](const std::string& id) { return OdbcParam::Text(id); };
  for (size_t from = 0; from < ids.size(); from += kBoundIdsAtOnce) {
    const size_t count = std::min(kBoundIdsAtOnce, ids.size() - from);
    OdbcQuery query;
    // Each value is copied once, into the pupil's row.
    query.ReadInPlace();
    HRESULT hr = query.Open(*local, sql, BoundIds(ids, from, text));
    std::map<std::string, std::vector<std::string>, std::less<>> rows;
    for (size_t i = 0; i < count; ++i) rows[ids[from + i]];
    bool strange = false;
    for (hr = SUCCEEDED(hr) ? query.MoveFirst() : hr; hr == S_OK; hr = query.MoveNext()) {
      // The first row of an id, as its own statement takes the first; a row that names no
      // id asked for leaves these pupils to their own statements.
      const std::vector<std::string_view>& values = query.Views();
      const auto row = rows.find(values[0]);
      if (row == rows.end()) strange = true;
      if (row == rows.end() || !row->second.empty()) continue;
      row->second.reserve(static_cast<size_t>(columns));
      for (int c = 1; c <= columns; ++c)
        row->second.emplace_back(values[static_cast<size_t>(c)]);
    }
    // Not read: these pupils are asked on their own.
    if (FAILED(hr) || strange) continue;
    // Every id of the chunk is new here: each row moves in as it stands.
    pupils_.merge(rows);
  }
  pupilsRead_ = true;
}

SearchReadsAhead::~SearchReadsAhead() { g_current = previous_; }

SearchReadsAhead* SearchReadsAhead::Current() { return g_current; }

bool SearchReadsAhead::Pupil(const std::string& recId,
                             const std::string* (&values)[kPupilColumns]) const {
  static const std::string kNone;
  if (!pupilsRead_) return false;
  const auto found = pupils_.find(recId);
  if (found == pupils_.end()) return false;
  const std::vector<std::string>& row = found->second;
  // A pupil whose names leave it out is logged with its other values: its own statement
  // reads them.
  if (namesOnly_ && !row.empty() && (row[0].size() < 2 || row[1].size() < 2)) return false;
  for (int i = 0; i < kPupilColumns; ++i)
    values[i] = static_cast<size_t>(i) < row.size() ? &row[static_cast<size_t>(i)] : &kNone;
  return true;
}

void SearchReadsAhead::ForgetPupils() { pupilsRead_ = false; }

std::unordered_set<std::string>* SearchReadsAhead::Listed(const std::string& session) {
  if (listedFailed_.count(session) != 0) return nullptr;
  auto& kept = g_listedSessions != nullptr ? g_listedSessions->Sessions() : listed_;
  auto found = kept.find(session);
  if (found != kept.end()) return &found->second;
  std::unordered_set<std::string> listed;
  if (!ReadListed(doc_, session, &listed)) {
    listedFailed_.insert(session);
    return nullptr;
  }
  return &kept.emplace(session, std::move(listed)).first->second;
}

}  // namespace calllist
