// The ODBC data sources as the driver manager finds them in its configuration files, read
// once and again only when a file changed. Asked for one attribute at a time, the driver
// manager and the driver open both files (and look up the user's home folder) for every
// attribute of every connection: dozens of opens a connection, each a trip over the
// network where the home folders lie on a file server.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace OdbcDataSource {

using Keys = std::vector<std::pair<std::string, std::string>>;

// The data source's section: its driver and its other keys, in file order. The user's
// file (ODBCINI, or .odbc.ini in the home folder) is read before the system's (odbc.ini
// in ODBCSYSINI's folder or the driver manager's own); the first file that holds the
// section gives all of it, as the driver manager reads it (ODBCSEARCH narrows the search
// to one of the files). False when no file holds the data source.
bool Find(const std::string& dataSource, std::string* driver, Keys* keys);

// One key of the data source ("" when the data source or the key is missing); "Driver"
// is a key like the others.
std::string Value(const std::string& dataSource, const std::string& key);

// A connection string that hands the driver the data source's every key as it stands, so
// that neither the driver manager nor the driver reads the configuration again for it;
// `overrides` replace or add keys (a shorter busy time-out, the user and password a
// connection is made with). "" when the data source must be connected to by its name: it
// is unknown, its driver is not one whose keys mean the same in a connection string, or a
// value cannot be carried in one (a ';', a leading '{').
std::string ConnectionString(const std::string& dataSource, const Keys& overrides = {});

// Our own writes to the configuration call this, so that the next read reads the files
// even where a rewrite leaves their size and times as they were.
void Forget();

}  // namespace OdbcDataSource
