// Test fixture: a document on the full local schema, the clock fixed on Thursday
// 17 December 2026 10:00, and the MIS components served by stand-ins of the fixture school.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "core/ParvistoPDoc.h"
#include "mis/MisComponents.h"
#include "platform/Clock.h"
#include "testing/misstandins/MisStandIns.h"
#include "tests/calllist_db/CallListDb.h"
#include "tests/core/DocFixture.h"

class MisImportDb : public CallListDb, public DocFixture {
 protected:
  void SetUp() override {
    CallListDb::SetUp();
    // A fatal assertion leaves only the function it stands in, so the caller has to ask before it
    // goes on.
    if (HasFatalFailure()) return;
    today = LocalMoment(2026, 12, 17, 10);
    clock.Set(today);
    pv::SetClock(&clock);
    Doc().Country = 1;
    Doc().CallMode = 1;
    Doc().SIMSQLLogin = "simsuser";
    Doc().SIMSQLPassword = "simspw";
    ASSERT_TRUE(OpenSchoolDocument());
    components = standin::CFixtureMisComponents::FromFile(PV_FIXTURE_SCHOOL);
    ASSERT_EQ("", components->LoadError());
    components->state().today = "2026-12-17";
    pv::SetMisComponents(components.get());
  }
  void TearDown() override {
    pv::SetMisComponents(nullptr);
    pv::SetClock(nullptr);
  }
  void Kind(int interfaceType, int misKind, int sims7 = 0) {
    Doc().InterfaceType = interfaceType;
    Doc().m_nMISKind = misKind;
    Doc().SIMSAttendance7 = sims7;
  }
  std::string DayLog() {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(DriveS("Logs")))
      if (entry.path().extension() == ".txt") text += Read(entry.path().string());
    return text;
  }
  bool Logged(const std::string& text) { return DayLog().find(text) != std::string::npos; }
  size_t CountLogged(const std::string& text) {
    const std::string log = DayLog();
    size_t n = 0;
    // The search moves on by one character, so overlapping finds count too: aa is found twice in
    // aaa.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  std::string Local(const std::string& sql) { return Dump(sql); }

  std::time_t today = 0;
  pv::CFixedClock clock;
  std::unique_ptr<standin::CFixtureMisComponents> components;
};
