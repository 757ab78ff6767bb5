// Another workstation of the school, writing to the shared database file at each moment the
// command under test waits on something outside it: a box or dialog for the office, a
// statement to the MIS's database. Its write is refused at once (no busy wait) while this
// workstation holds the database, so each refusal is a wait made with the database held.
#pragma once

#include <sqlite3.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Prompter.h"

class OtherWorkstation {
 public:
  OtherWorkstation(std::string databaseFile, int schoolId)
      : file_(std::move(databaseFile)), schoolId_(schoolId) {}

  // One row of its own, in a transaction of its own; `at` names the moment.
  void Write(const std::string& at) {
    sqlite3* db = nullptr;
    sqlite3_open(file_.c_str(), &db);
    const std::string sql =
        "BEGIN IMMEDIATE; INSERT INTO CurrentDay (SchoolID, RecID, Session) VALUES (" +
        std::to_string(schoolId_) + ", 'W" + std::to_string(writes) + "', 'AM'); COMMIT";
    ++writes;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      refusedAt.push_back(at);
    }
    sqlite3_close(db);
  }
  int Refused() const { return static_cast<int>(refusedAt.size()); }
  // Where the writes were refused, one line each.
  std::string Where() const {
    std::string text;
    for (const std::string& at : refusedAt) text += at + "\n";
    return text;
  }

  int writes = 0;
  std::vector<std::string> refusedAt;

 private:
  std::string file_;
  int schoolId_;
};

// The office's boxes and dialogs reach `inner` each after the other workstation's write.
class PrompterWithOtherWorkstation : public pv::IPrompter {
 public:
  PrompterWithOtherWorkstation(pv::IPrompter& inner, OtherWorkstation& other)
      : inner_(inner), other_(other) {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override {
    other_.Write("box: " + text);
    return inner_.MessageBox(text, caption, style);
  }
  bool ChooseFile(const std::string& title, const std::string& filter, bool save,
                  std::string& path) override {
    other_.Write("file chooser: " + title);
    return inner_.ChooseFile(title, filter, save, path);
  }
  bool ChooseFolder(const std::string& title, std::string& path) override {
    other_.Write("folder chooser: " + title);
    return inner_.ChooseFolder(title, path);
  }
  int RunDialog(const std::string& name, std::map<std::string, std::string>& fields) override {
    other_.Write("dialog: " + name);
    return inner_.RunDialog(name, fields);
  }

 private:
  pv::IPrompter& inner_;
  OtherWorkstation& other_;
};
