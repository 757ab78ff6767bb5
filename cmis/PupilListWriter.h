// Writes the day's pupil list into Temp2 and then gives its rows their house names, in
// as few statements as the local database takes, with the same rows and names as a
// statement for each pupil and each house would leave.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/HResult.h"
#include "platform/OdbcParam.h"

class OdbcSession;

struct PupilListRow {
  std::string forename, recId, surname, yrReg, yr, reg, house, language;
};

class CPupilListWriter {
 public:
  // Pupils a statement: the statement's text is prepared once for every full chunk, and
  // its values stay well below the number that any SQLite build binds.
  static constexpr size_t kRowsPerStatement = 100;
  // Houses whose names one statement sets (three values each).
  static constexpr size_t kHousesPerStatement = 200;

  explicit CPupilListWriter(OdbcSession* session) : session_(session) {}

  // Inserts the rows in their order, then replaces each house record number (as text) in
  // Temp2's House by its name, the houses taken in their order, as one UPDATE a house
  // would (a name that is itself a later house's number is renamed again by that house).
  // The new rows are inserted with their names already where that leaves the same rows,
  // so that the rename has only rows that were there before to change. A row that the
  // database refuses (a pupil that CMIS gave twice) costs only itself. The result is that
  // of the last statement, E_FAIL without an open session.
  HRESULT Write(std::vector<PupilListRow> rows,
                const std::vector<std::pair<std::string, int>>& houses);

 private:
  // Each house number with what a House value of that number ends as after every
  // house's rename in turn.
  using Names = std::vector<std::pair<std::string, std::string>>;
  static Names FinalNames(const std::vector<std::pair<std::string, int>>& houses);
  HRESULT Insert(const std::vector<PupilListRow>& rows);
  HRESULT InsertChunk(const PupilListRow* rows, size_t count);
  HRESULT NameHouses(const std::vector<std::pair<std::string, int>>& houses, const Names& finals);
  OdbcSession* session_;
  std::vector<OdbcParam> params_;  // a chunk's values, their room kept for the next chunk
};
