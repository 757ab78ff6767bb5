// Writes and reads the ODBC data sources of the local database.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace OdbcInstaller {

// The driver that stands in for the Access driver on this platform.
extern const char* const kDriverName;

// Writes (or rewrites) the data source `dsn` on the SQLite driver for `databaseFile`.
// On failure returns false with the installer's message in *error when given.
bool WriteDataSource(const std::string& dsn, const std::string& databaseFile, std::string* error);

// Removes the data source; false when there was none or it could not be removed.
bool RemoveDataSource(const std::string& dsn);

// Writes (or rewrites) the data source `dsn` on `driver` with the given keys and values.
bool WriteDataSourceEntries(const std::string& dsn, const std::string& driver,
                            const std::vector<std::pair<std::string, std::string>>& entries,
                            std::string* error);

// The database file a data source names, or "" when the data source is unknown.
std::string ReadDataSourcePath(const std::string& dsn);

// One value of a data source's entry ("" when the data source or the value is missing).
std::string ReadDataSourceValue(const std::string& dsn, const std::string& key);

// The names of the installed ODBC drivers, in the installer's order; false when the
// installer cannot be asked.
bool InstalledDrivers(std::vector<std::string>* names);

}  // namespace OdbcInstaller
