// Test fixture helper: a private ODBC configuration (ODBCINI and ODBCSYSINI point to a
// temporary folder), SQLite database files built with the sqlite3 library in a temporary
// folder of each fixture, and data sources on them written through the layer's own
// installer.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/OdbcInstaller.h"

class OdbcTestEnv {
 public:
  OdbcTestEnv() {
    char pattern[] = "/tmp/pv_odbc_XXXXXX";
    dir_ = mkdtemp(pattern);
    // The driver manager keeps the first ODBCSYSINI it sees for the rest of the process and
    // serves its files from a cache for a while, so the configuration stays in one folder
    // for the whole process; deleting it with the first fixture made later fixtures lose
    // their driver once the cache expired (seen only on slow, loaded runs).
    const std::string& config = ConfigDir();
    if (live_++ == 0) {
      std::ofstream(config + "/odbcinst.ini")
          << "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" << DriverPath()
          << "\nSetup=" << DriverPath() << "\nUsageCount=1\n";
      std::ofstream(config + "/odbc.ini") << "";
    }
    setenv("ODBCSYSINI", config.c_str(), 1);
    setenv("ODBCINI", (config + "/odbc.ini").c_str(), 1);
  }
  ~OdbcTestEnv() {
    --live_;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static std::string DriverPath() {
    const char* candidates[] = {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                                "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                                "/usr/lib/odbc/libsqlite3odbc.so"};
    for (const char* c : candidates)
      if (access(c, R_OK) == 0) return c;
    return candidates[0];
  }

  const std::string& Dir() const { return dir_; }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }

  // Creates the database file with the statements and a data source on it.
  bool MakeDatabase(const std::string& dsn, const std::string& fileName, const std::string& ddl) {
    sqlite3* db = nullptr;
    if (sqlite3_open(File(fileName).c_str(), &db) != SQLITE_OK) return false;
    char* err = nullptr;
    int rc = sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, &err);
    if (err) {
      lastError_ = err;
      sqlite3_free(err);
    }
    sqlite3_close(db);
    return rc == SQLITE_OK && OdbcInstaller::WriteDataSource(dsn, File(fileName), &lastError_);
  }

  // Runs statements straight on the file, beside the layer, to set up or check rows.
  bool Exec(const std::string& fileName, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(File(fileName).c_str(), &db) != SQLITE_OK) return false;
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (err) {
      lastError_ = err;
      sqlite3_free(err);
    }
    sqlite3_close(db);
    return rc == SQLITE_OK;
  }

  // The rows of a query straight from the file, columns joined by "|", NULL as "<null>".
  std::string Dump(const std::string& fileName, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(File(fileName).c_str(), &db) != SQLITE_OK) return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
          if (i) out += "|";
          const unsigned char* t = sqlite3_column_text(st, i);
          out += t ? reinterpret_cast<const char*>(t) : "<null>";
        }
        out += "\n";
      }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }

  const std::string& LastError() const { return lastError_; }

 private:
  static const std::string& ConfigDir() {
    static const std::string dir = [] {
      char pattern[] = "/tmp/pv_odbcconf_XXXXXX";
      std::string made = mkdtemp(pattern);
      static std::string removeAtExit;
      removeAtExit = made;
      atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(removeAtExit, ec);
      });
      return made;
    }();
    return dir;
  }

  static inline int live_ = 0;
  std::string dir_;
  std::string lastError_;
};
