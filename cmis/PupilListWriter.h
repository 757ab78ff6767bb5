// Writes the day's pupil list into Temp2 and then gives its rows their house names, in
// as few statements as the local database takes, with the same rows and names as a
// statement for each pupil and each house would leave.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/HResult.h"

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

  // Inserts the rows in their order. A row that the database refuses (a pupil that CMIS
  // gave twice) costs only itself: a chunk that is refused is written again a row at a
  // time. The result is that of the last statement, E_FAIL without an open session.
  HRESULT Insert(const std::vector<PupilListRow>& rows);

  // Replaces each house record number (as text) in Temp2's House by its name, the
  // houses taken in their order, as one UPDATE a house would: a name that is itself a
  // later house's number is renamed again by that house.
  HRESULT NameHouses(const std::vector<std::pair<std::string, int>>& houses);

 private:
  HRESULT InsertChunk(const PupilListRow* rows, size_t count);
  OdbcSession* session_;
};
