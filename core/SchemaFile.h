// Builds the empty local database from the schema file: the statements are run one by
// one, in one transaction, so a failure leaves no half-built database behind.
#pragma once

#include <string>
#include <vector>

#include "platform/HResult.h"

class OdbcSession;

class CSchemaFile {
 public:
  // The statements of a schema text: each ends with ";" at the end of a line. From "--"
  // to the end of a line is a comment (the schema holds no "--" inside a quoted text).
  static std::vector<std::string> SplitStatements(const std::string& text);

  // Runs every statement of the text on the session; the first failure rolls all back
  // and is described in *error.
  static HRESULT Run(OdbcSession& session, const std::string& text, std::string* error);

  // Creates the database file (which must not exist yet), writes the data source `dsn`
  // on it and builds the schema from `schemaFile`. On failure the new file is removed.
  static HRESULT CreateDatabase(const std::string& dsn, const std::string& databaseFile,
                                const std::string& schemaFile, std::string* error);
};
