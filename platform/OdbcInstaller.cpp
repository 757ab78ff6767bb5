#include "platform/OdbcInstaller.h"

#include <odbcinst.h>

#include "platform/OdbcDataSource.h"

namespace {

std::string InstallerError() {
  std::string text;
  for (WORD i = 1; i <= 8; ++i) {
    DWORD code = 0;
    char message[512] = {0};
    WORD length = 0;
    if (SQLInstallerError(i, &code, message, sizeof message, &length) != SQL_SUCCESS) break;
    if (!text.empty()) text += "; ";
    text += message;
  }
  return text.empty() ? std::string("the data source could not be written") : text;
}

}  // namespace

namespace OdbcInstaller {

const char* const kDriverName = "SQLite3";

bool WriteDataSource(const std::string& dsn, const std::string& databaseFile, std::string* error) {
  if (dsn.empty() || databaseFile.empty()) {
    if (error) *error = "data source name and database file are required";
    return false;
  }
  // Timeout lets a second workstation wait for the other's lock instead of failing at
  // once; NoCreat makes a missing file a failed open rather than a new empty database;
  // full synchronous mode puts each commit on the disk before it counts as done, so a
  // power cut cannot take a committed rollover or result away or damage the file.
  return WriteDataSourceEntries(dsn, kDriverName,
                                {{"Description", "ParvistoP local database"},
                                 {"Database", databaseFile},
                                 {"Timeout", "5000"},
                                 {"NoCreat", "1"},
                                 {"SyncPragma", "FULL"}},
                                error);
}

bool RemoveDataSource(const std::string& dsn) {
  const bool removed = !dsn.empty() && SQLRemoveDSNFromIni(dsn.c_str());
  OdbcDataSource::Forget();
  return removed;
}

bool WriteDataSourceEntries(const std::string& dsn, const std::string& driver,
                            const std::vector<std::pair<std::string, std::string>>& entries,
                            std::string* error) {
  if (dsn.empty() || driver.empty()) {
    if (error) *error = "data source name and driver are required";
    return false;
  }
  // Whatever was written, the next read reads the files again.
  struct ForgetRead {
    ~ForgetRead() { OdbcDataSource::Forget(); }
  } forget;
  if (!SQLWriteDSNToIni(dsn.c_str(), driver.c_str())) {
    if (error) *error = InstallerError();
    return false;
  }
  for (const auto& entry : entries) {
    if (!SQLWritePrivateProfileString(dsn.c_str(), entry.first.c_str(), entry.second.c_str(),
                                      "odbc.ini")) {
      if (error) *error = InstallerError();
      return false;
    }
  }
  return true;
}

std::string ReadDataSourcePath(const std::string& dsn) {
  return ReadDataSourceValue(dsn, "Database");
}

std::string ReadDataSourceValue(const std::string& dsn, const std::string& key) {
  return OdbcDataSource::Value(dsn, key);
}

}  // namespace OdbcInstaller

bool OdbcInstaller::InstalledDrivers(std::vector<std::string>* names) {
  names->clear();
  // A list of names each ended by a zero byte, the list ended by an empty name.
  char buffer[2000] = {0};
  WORD used = 0;
  if (!SQLGetInstalledDrivers(buffer, sizeof buffer - 1, &used)) return false;
  for (const char* p = buffer; *p != 0 && p < buffer + sizeof buffer;) {
    names->emplace_back(p);
    p += names->back().size() + 1;
  }
  return true;
}
