// The full local schema in a temporary SQLite data source PV_DATA_P, with the document's
// upload connection open on it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/ParvistoPDoc.h"
#include "tests/platform_db/OdbcTestEnv.h"

class LocalDatabase {
 public:
  bool Make(CParvistoPDoc& doc) {
    const char* source = std::getenv("PV_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/resources/schema.sql");
    std::ostringstream schema;
    schema << in.rdbuf();
    if (schema.str().empty() || !env.MakeDatabase("PV_DATA_P", kFile, schema.str())) return false;
    return doc.OpenADOConnection("PV_DATA_P") == 1;
  }
  bool Exec(const std::string& sql) { return env.Exec(kFile, sql); }
  std::string Dump(const std::string& sql) { return env.Dump(kFile, sql); }

  static constexpr const char* kFile = "PV_DATA_P.db";
  OdbcTestEnv env;
};
