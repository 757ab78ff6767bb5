// A database that can grow only so far, as on a disk with that much room left: a data
// source that loads this extension (the driver's "LoadExt" entry) gets, on each connection
// it opens while PV_TEST_DB_ROOM is set, SQLite's own page limit at the file's size that
// moment plus that many bytes. A write past it fails as a full disk does (SQLITE_FULL),
// through the real driver and program. Without the variable nothing is changed.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <cstdlib>
#include <string>

namespace {

long long PragmaNumber(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  long long value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    value = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return value;
}

}  // namespace

extern "C" int sqlite3_extension_init(sqlite3* db, char** error,
                                      const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  const char* room = std::getenv("PV_TEST_DB_ROOM");
  if (room == nullptr || *room == '\0') return SQLITE_OK;
  const long long pages = PragmaNumber(db, "PRAGMA page_count");
  const long long pageSize = PragmaNumber(db, "PRAGMA page_size");
  if (pages < 0 || pageSize <= 0) {
    if (error) *error = sqlite3_mprintf("the database's size could not be read");
    return SQLITE_ERROR;
  }
  const std::string limit =
      "PRAGMA max_page_count = " + std::to_string(pages + std::atoll(room) / pageSize);
  return sqlite3_exec(db, limit.c_str(), nullptr, nullptr, error);
}
