// Test fixture: a document on the full local schema in a temporary SQLite data source, on
// Thursday 7 March 2024, with the fake helper installed under the school's helper name in
// its sub-folder of the program folder. The helper writes the test school's files with
// that day's DateGenerated unless a test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "tests/calllist_db/CallListDb.h"
#include "tests/core/DocFixture.h"

class MisDb : public CallListDb, public DocFixture {
 protected:
  void SetUp() override {
    CallListDb::SetUp();
    if (HasFatalFailure()) return;
    today = LocalMoment(2024, 3, 7, 10);
    clock.Set(today);
    pv::SetClock(&clock);
    setenv("PV_FAKE_RECORD", Prog("fake-record.txt").c_str(), 1);
    setenv("PV_FAKE_DATEGEN", "07/03/2024", 1);
    for (const char* name : {"PV_FAKE_CUT", "PV_FAKE_CASE", "PV_FAKE_SLEEP_MS", "PV_FAKE_NOWRITE",
                             "PV_FAKE_EXIT", "PV_FAKE_PUPILS"})
      unsetenv(name);
    Doc().CallMode = 1;
    Doc().ReasonCodes = "N;O;";
    Doc().LateCodes = "L;";
    ASSERT_TRUE(OpenSchoolDocument());
  }
  void TearDown() override {
    pv::SetClock(nullptr);
    unsetenv("PV_FAKE_RECORD");
    unsetenv("PV_FAKE_DATEGEN");
  }

  // Makes the school one of the helper kinds and installs the fake helper for it.
  void School(int interfaceType) {
    struct Kind {
      int type, kind;
      const char *folder, *program;
    };
    const Kind kinds[] = {{16, 5, "Progresso", "Fennimor.exe"},
                          {17, 7, "Scholarpack", "Gaskolin.exe"},
                          {18, 6, "Progresso", "Fennimor.exe"},
                          {19, 8, "TeacherCenter", "Halvaret.exe"},
                          {20, 9, "IntegrisDataShare", "Delmarek.exe"}};
    for (const Kind& k : kinds) {
      if (k.type != interfaceType) continue;
      Doc().InterfaceType = k.type;
      Doc().m_nMISKind = k.kind;
      std::filesystem::create_directories(Prog(k.folder));
      const std::string target = Prog(std::string(k.folder) + "/" + k.program);
      std::filesystem::copy_file(std::string(PV_MIS_HELPERS_DIR) + "/" + k.program, target,
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::permissions(target, std::filesystem::perms::owner_all);
    }
  }

  // The helper runs so far: the working folder, then the program and its arguments.
  std::vector<std::vector<std::string>> Runs() {
    std::vector<std::vector<std::string>> runs;
    std::ifstream in(Prog("fake-record.txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> fields;
      std::stringstream parts(line);
      std::string field;
      while (std::getline(parts, field, '\t')) fields.push_back(field);
      runs.push_back(fields);
    }
    return runs;
  }

  // Another workstation's write to the shared database, in a transaction of its own that
  // is refused at once (no busy wait) while the database is locked for writing: true when
  // it was kept; `error` gets the database's words otherwise.
  bool OtherWorkstationWrites(const std::string& sql, std::string* error) {
    sqlite3* db = nullptr;
    sqlite3_open(env.File("PV_DATA_P.db").c_str(), &db);
    char* text = nullptr;
    const bool kept = sqlite3_exec(db, ("BEGIN IMMEDIATE; " + sql + "; COMMIT").c_str(), nullptr,
                                   nullptr, &text) == SQLITE_OK;
    if (text) *error = text;
    sqlite3_free(text);
    sqlite3_close(db);
    return kept;
  }

  std::string DayLog() {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(DriveS("Logs")))
      text += Read(entry.path().string());
    return text;
  }
  bool Logged(const std::string& text) { return DayLog().find(text) != std::string::npos; }
  // Rows of a query as text, one line a row.
  std::string Rows(const std::string& sql) { return Dump(sql); }

  std::time_t today = 0;
  pv::CFixedClock clock;
};
