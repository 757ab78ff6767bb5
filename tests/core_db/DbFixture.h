// A document on a temporary data source "PV_DATA_P" built from the schema file, with its
// day log in a temporary folder and the process clock fixed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/SchemaFile.h"
#include "platform/Clock.h"
#include "tests/core/DocFixture.h"
#include "tests/platform_db/OdbcTestEnv.h"

inline std::string SchemaPath() {
  const char* source = std::getenv("PV_SOURCE_DIR");
  return std::string(source ? source : ".") + "/resources/schema.sql";
}

// 12:00 local time (TZ is pinned by the test runner) of the given day.
inline std::time_t Noon(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pv::SetClock(&clock);
    dbFile = env.File("PV_DATA_P.mdb");
    std::string error;
    ASSERT_EQ(S_OK, CSchemaFile::CreateDatabase("PV_DATA_P", dbFile, SchemaPath(), &error))
        << error;
    std::filesystem::create_directories(env.File("logs"));
    Doc().LogFilePath = env.File("logs") + "/";
    Doc().OpenLog();
    Doc().DSNNAME = "PV_DATA_P";
    Doc().SchID = 5;
    Doc().m_strSchID = "5";
    Doc().WSID = 3;
  }
  void TearDown() override { pv::SetClock(nullptr); }

  CParvistoPDoc& Doc() { return docs.Doc(); }
  // Opens the tables and the uploads' connection as start-up does.
  void OpenAll() {
    ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
    ASSERT_EQ(1, Doc().OpenPreviousDay("PV_DATA_P"));
    ASSERT_EQ(1, Doc().OpenReportWizard("PV_DATA_P"));
    ASSERT_EQ(1, Doc().OpenDateTable("PV_DATA_P"));
    ASSERT_EQ(1, Doc().OpenADOConnection("PV_DATA_P"));
  }
  bool Exec(const std::string& sql) { return env.Exec("PV_DATA_P.mdb", sql); }
  std::string Dump(const std::string& sql) { return env.Dump("PV_DATA_P.mdb", sql); }
  // Everything the day log holds so far.
  std::string Log() {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(env.File("logs")))
      all += TempFolder::Read(entry.path().string());
    return all;
  }
  bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }

  OdbcTestEnv env;
  DocFixture docs;
  pv::CFixedClock clock{Noon(2026, 12, 17)};
  std::string dbFile;
};
