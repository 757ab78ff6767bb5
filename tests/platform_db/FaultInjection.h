// Test helpers that make the file system or the database fail the way another
// workstation, a full folder or a stale file makes them fail, for tests of how the
// program reports it. They work for the superuser too, whom file modes do not stop.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

// Another connection to a database file that holds a read lock (an open read
// transaction) until it is released or destroyed: a write on the file can go on, but
// its commit cannot, as when another workstation is reading the same shared database.
class HeldReadLock {
 public:
  HeldReadLock(const std::string& file, const std::string& table) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) return;
    const std::string sql = "BEGIN; SELECT COUNT(*) FROM [" + table + "];";
    holding_ = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~HeldReadLock() { Release(); }
  HeldReadLock(const HeldReadLock&) = delete;
  HeldReadLock& operator=(const HeldReadLock&) = delete;

  bool Holding() const { return holding_; }
  void Release() {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
    holding_ = false;
  }

 private:
  sqlite3* db_ = nullptr;
  bool holding_ = false;
};

// Puts a folder holding a file where `target` must be created, so that renaming a
// finished file onto that name fails, whoever runs the test. False when the folder could
// not be made.
inline bool BlockRenameOnto(const std::string& target) {
  std::error_code ec;
  std::filesystem::create_directories(target, ec);
  if (ec) return false;
  std::ofstream(target + "/keep") << "in the way";
  return std::filesystem::is_directory(target, ec) && std::filesystem::exists(target + "/keep", ec);
}
