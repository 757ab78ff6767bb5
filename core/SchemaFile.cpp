/*
 * Creates a database file and fills it from a text of SQL statements. CreateDatabase reads the
 * schema before it touches the disk, then creates the empty file, writes the data source and opens
 * a session on it. Run splits the text and executes the pieces in order inside one transaction. A
 * failure after the file has been created deletes it again.
 */
#include "core/SchemaFile.h"

#include <fstream>
#include <sstream>

#include "core/SettingsPaths.h"
#include "platform/OdbcInstaller.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/PathMap.h"
#include "platform/PlainFile.h"

namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(pv::MapPath(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

}  // namespace

std::vector<std::string> CSchemaFile::SplitStatements(const std::string& text) {
  std::vector<std::string> statements;
  std::string current;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t comment = line.find("--");
    // The comment is cut before the trim, so "x; -- note" still ends in ";" and closes its
    // statement.
    if (comment != std::string::npos) line = line.substr(0, comment);
    line = Trim(line);
    if (line.empty()) continue;
    if (!current.empty()) current += "\n";
    current += line;
    // A semicolon inside a line does not split it: "a; b;" on one line stays a single statement.
    if (line.back() == ';') {
      current.pop_back();
      statements.push_back(Trim(current));
      current.clear();
    }
  }
  // A last statement without its semicolon is kept too.
  if (!Trim(current).empty()) statements.push_back(Trim(current));
  return statements;
}

HRESULT CSchemaFile::Run(OdbcSession& session, const std::string& text, std::string* error) {
  const std::vector<std::string> statements = SplitStatements(text);
  if (statements.empty()) {
    if (error) *error = "the schema holds no statement";
    return E_INVALIDARG;
  }
  // The return on a failure below skips Commit, so the rollback is left to this object going out
  // of scope.
  OdbcTransaction transaction(session);
  for (const std::string& sql : statements) {
    const HRESULT hr = session.ExecuteSQL(sql);
    if (FAILED(hr)) {
      if (error) *error = session.LastErrorText() + " in: " + sql.substr(0, sql.find('\n'));
      return hr;
    }
  }
  const HRESULT hr = transaction.Commit();
  if (FAILED(hr) && error) *error = session.LastErrorText();
  return hr;
}

HRESULT CSchemaFile::CreateDatabase(const std::string& dsn, const std::string& databaseFile,
                                    const std::string& schemaFile, std::string* error) {
  std::string text;
  if (!ReadWholeFile(schemaFile, &text)) {
    if (error) *error = "the schema file " + schemaFile + " cannot be read";
    return E_FAIL;
  }
  // Must come before the file is created: the failure paths below delete databaseFile, which may
  // only ever be the one made here.
  if (SettingsFileExists(databaseFile)) {
    if (error) *error = "the database file " + databaseFile + " exists already";
    return E_INVALIDARG;
  }
  // An empty file is an empty database to the driver, which will not create one itself.
  // The workstations of the school share it through their group; nobody else may read
  // pupils' data (the driver's journal takes the same mode).
  {
    CPlainFile file;
    if (!file.Open(pv::MapPath(databaseFile), FileOpenMode::CreateEmpty)) {
      if (error) *error = "the database file " + databaseFile + " cannot be created";
      return E_FAIL;
    }
  }
  SetFileMode(pv::MapPath(databaseFile), kSharedDatabaseMode);
  HRESULT hr = E_FAIL;
  if (!OdbcInstaller::WriteDataSource(dsn, databaseFile, error)) {
    SettingsDeleteFile(databaseFile);
    return E_FAIL;
  }
  {
    // The inner scope destroys the session before the delete below, so the file is not removed
    // while this session is still open on it.
    OdbcSession session;
    hr = session.Open(dsn);
    if (FAILED(hr)) {
      if (error) *error = session.LastErrorText();
    } else {
      hr = Run(session, text, error);
    }
  }
  if (FAILED(hr)) SettingsDeleteFile(databaseFile);
  return hr;
}
