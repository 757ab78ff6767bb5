// Build step: makes the empty local database that a new workstation's set-up copies into
// the school's data folder. Usage: pv_make_empty_database <schema file> <database file>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/SchemaFile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <schema file> <database file>\n", argv[0]);
    return 2;
  }
  const std::string schema = argv[1];
  const std::string database = argv[2];
  // The data source the schema runs through is written to a file of the build's own, so
  // the builder's ODBC configuration is left as it was.
  const std::string odbcIni = database + ".odbc.ini";
  setenv("ODBCINI", odbcIni.c_str(), 1);
  std::error_code ec;
  std::filesystem::remove(database, ec);
  std::string error;
  const HRESULT hr = CSchemaFile::CreateDatabase("PV_EMPTY_DATABASE", database, schema, &error);
  std::filesystem::remove(odbcIni, ec);
  if (FAILED(hr)) {
    std::fprintf(stderr, "the empty database was not made: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
