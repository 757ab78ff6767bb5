// Test fixture: a document whose local database is the full schema in a temporary SQLite
// data source, a fixed day (Thursday 17 December 2026, 10:00) and report files written on
// drive S:, each last modified on a day the test chooses.
#pragma once

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/Opener.h"
#include "tests/calllist_db/CallListDb.h"
#include "tests/core/DocFixture.h"

class ReportDb : public CallListDb, public DocFixture {
 protected:
  void SetUp() override {
    CallListDb::SetUp();
    if (HasFatalFailure()) return;
    today = LocalMoment(2026, 12, 17, 10);
    clock.Set(today);
    pv::SetClock(&clock);
    Doc().SetOpener(&opener);
    std::filesystem::create_directories(DriveS("Reports"));
    ASSERT_TRUE(OpenSchoolDocument());
  }
  void TearDown() override { pv::SetClock(nullptr); }

  // Writes S:\Reports\<name> with `text` as it stands, last modified `daysAgo` days back.
  std::string Report(const std::string& name, const std::string& text, int daysAgo = 0) {
    WriteDriveS("Reports/" + name, text);
    const std::time_t when = today - daysAgo * 86400;
    utimbuf times{when, when};
    utime(DriveS("Reports/" + name).c_str(), &times);
    return "S:\\Reports\\" + name;
  }
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }

  std::string DayLog() {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(DriveS("Logs")))
      if (entry.path().filename() != "NoParents.txt") text += Read(entry.path().string());
    return text;
  }
  bool Logged(const std::string& text) { return DayLog().find(text) != std::string::npos; }
  size_t CountLogged(const std::string& text) {
    const std::string log = DayLog();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // The texts of the message boxes shown so far.
  std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& call : Prompter().Calls()) texts.push_back(call.text);
    return texts;
  }
  void Pupil(const std::string& id, const std::string& surname, const std::string& forename) {
    Exec("INSERT INTO Temp2 (RecID, Surname, Forename, Yr, Reg, Yr_Reg) VALUES ('" + id + "','" +
         surname + "','" + forename + "','7','7A','7A')");
  }

  std::time_t today = 0;
  pv::CFixedClock clock;
  pv::CRecordingOpener opener;
};
