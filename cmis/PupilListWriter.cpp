// The pupil list's statements into Temp2: pupils in chunks, house names in one UPDATE.
#include "cmis/PupilListWriter.h"

#include <algorithm>

#include "platform/OdbcParam.h"
#include "platform/OdbcSession.h"

namespace {

std::string InsertText(size_t rows) {
  std::string sql =
      "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],"
      "[Language]) VALUES";
  sql.reserve(sql.size() + rows * 18);
  for (size_t r = 0; r < rows; ++r) sql += r == 0 ? "(?,?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?,?)";
  return sql;
}

// The row's values into its eight parameters, each text into the room the parameter kept
// from the chunk before.
void PutValues(const PupilListRow& p, OdbcParam* params) {
  for (const std::string* v :
       {&p.forename, &p.recId, &p.surname, &p.yrReg, &p.yr, &p.reg, &p.house, &p.language}) {
    params->kind = OdbcParam::Kind::Text;
    params->text.assign(*v);
    ++params;
  }
}

}  // namespace

HRESULT CPupilListWriter::InsertChunk(const PupilListRow* rows, size_t count) {
  params_.resize(count * 8);
  for (size_t r = 0; r < count; ++r) PutValues(rows[r], &params_[r * 8]);
  if (count != kRowsPerStatement) return session_->ExecuteSQL(InsertText(count), params_);
  static const std::string kFullChunk = InsertText(kRowsPerStatement);
  return session_->ExecuteSQL(kFullChunk, params_);
}

HRESULT CPupilListWriter::Insert(const std::vector<PupilListRow>& rows) {
  if (session_ == nullptr || !session_->IsOpen()) return rows.empty() ? S_OK : E_FAIL;
  // The Access dialect has no list of rows after VALUES.
  const size_t chunk = session_->IsAccess() ? 1 : kRowsPerStatement;
  HRESULT hr = S_OK;
  for (size_t at = 0; at < rows.size(); at += chunk) {
    const size_t count = std::min(chunk, rows.size() - at);
    hr = InsertChunk(&rows[at], count);
    // A refused statement wrote none of its rows; each is tried on its own, so that
    // only the rows the database refuses are left out.
    if (FAILED(hr) && count > 1)
      for (size_t r = at; r < at + count; ++r) hr = InsertChunk(&rows[r], 1);
  }
  return hr;
}

CPupilListWriter::Names CPupilListWriter::FinalNames(
    const std::vector<std::pair<std::string, int>>& houses) {
  Names finals;
  for (const auto& [name, recordNum] : houses) {
    const std::string number = std::to_string(recordNum);
    if (std::any_of(finals.begin(), finals.end(), [&](const auto& f) { return f.first == number; }))
      continue;
    std::string value = number;
    for (const auto& [laterName, laterNum] : houses)
      if (value == std::to_string(laterNum)) value = laterName;
    finals.emplace_back(number, value);
  }
  return finals;
}

HRESULT CPupilListWriter::Write(std::vector<PupilListRow> rows,
                                const std::vector<std::pair<std::string, int>>& houses) {
  const Names finals = FinalNames(houses);
  const auto finalOf = [&](const std::string& value) -> const std::string* {
    for (const auto& [number, name] : finals)
      if (number == value) return &name;
    return nullptr;
  };
  // A new row named before the rename is left alone by it only when no house's final
  // name is a number that the rename changes again; otherwise the numbers are written
  // and renamed with the rows before them, as one statement a house would.
  const bool nameFirst = std::all_of(finals.begin(), finals.end(), [&](const auto& f) {
    const std::string* again = finalOf(f.second);
    return again == nullptr || *again == f.second;
  });
  if (nameFirst)
    for (PupilListRow& row : rows)
      if (const std::string* name = finalOf(row.house)) row.house = *name;
  HRESULT hr = S_OK;
  if (!rows.empty()) hr = Insert(rows);
  if (!houses.empty()) hr = NameHouses(houses, finals);
  return hr;
}

HRESULT CPupilListWriter::NameHouses(const std::vector<std::pair<std::string, int>>& houses,
                                     const Names& finals) {
  if (session_ == nullptr || !session_->IsOpen()) return E_FAIL;
  const auto renameOneByOne = [&] {
    HRESULT hr = S_OK;
    for (const auto& [name, recordNum] : houses)
      hr =
          session_->ExecuteSQL("UPDATE Temp2 SET [House] = ? WHERE [House] = ?",
                               {OdbcParam::Text(name), OdbcParam::Text(std::to_string(recordNum))});
    return hr;
  };
  // The Access dialect has no CASE; a school with a great many houses is named a house
  // a statement rather than in statements that would rename each other's results.
  if (session_->IsAccess() || finals.size() > kHousesPerStatement) return renameOneByOne();
  std::string sql = "UPDATE Temp2 SET [House] = CASE [House]";
  std::vector<OdbcParam> params;
  params.reserve(finals.size() * 3);
  for (const auto& [number, value] : finals) {
    sql += " WHEN ? THEN ?";
    params.push_back(OdbcParam::Text(number));
    params.push_back(OdbcParam::Text(value));
  }
  sql += " ELSE [House] END WHERE [House] IN (";
  for (size_t i = 0; i < finals.size(); ++i) {
    sql += i == 0 ? "?" : ",?";
    params.push_back(OdbcParam::Text(finals[i].first));
  }
  sql += ")";
  return session_->ExecuteSQL(sql, params);
}
