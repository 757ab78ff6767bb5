// Test fixture: a document whose local database is the full schema in a temporary SQLite
// data source, and whose CMIS data source PV_CMIS is a CMIS fixture. With the owner
// "dbo" the school's tables stand in an attached schema dbo beside decoy tables of the
// same names, so a statement that loses the owner reads the decoys.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "tests/calllist_db/CallListDb.h"
#include "tests/core/DocFixture.h"
#include "testing/cmisfixture/CmisFixture.h"

class CmisDb : public CallListDb, public DocFixture {
 protected:
  void SetUp() override {
    CallListDb::SetUp();
    if (HasFatalFailure()) return;
    std::tm tm{};
    tm.tm_year = 2026 - 1900;  // Thursday 17 December 2026, 10:00
    tm.tm_mon = 11;
    tm.tm_mday = 17;
    tm.tm_hour = 10;
    tm.tm_isdst = -1;
    today = std::mktime(&tm);
    clock.Set(today);
    pv::SetClock(&clock);
    Doc().SchID = 5;
    Doc().m_strSchID = "5";
    Doc().WSID = 1;
    Doc().Country = 1;
    Doc().CallMode = 1;
    Doc().SchSTD = "01632";
    Doc().InterfaceType = 2;
    Doc().m_nMISKind = 1;
    Doc().SetID = "2026";
    Doc().DataFilePath = "S:\\";
    Doc().LogFilePath = "S:\\Logs";
    std::filesystem::create_directories(DriveS("Logs"));
    Doc().OpenLog();
    ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  }
  void TearDown() override { pv::SetClock(nullptr); }

  // Writes the CMIS database for the owner and dialect and opens it as the program does.
  void OpenCmis(const CmisFixture& fixture, const std::string& owner, int attendType) {
    Doc().TableOwner = owner;
    Doc().AttendType = attendType;
    if (owner.empty()) {
      ASSERT_TRUE(env.MakeDatabase("PV_CMIS", "cmis.db", fixture.Sql())) << env.LastError();
    } else {
      ASSERT_TRUE(env.MakeDatabase("PV_CMIS", "cmis.db", CmisFixture::DecoySql(Doc().SetID)))
          << env.LastError();
      ASSERT_TRUE(env.Exec("cmis_owner.db", fixture.Sql())) << env.LastError();
    }
    ASSERT_EQ(1, Doc().OpenCMISDatabase());
    if (!owner.empty()) {
      ASSERT_EQ(S_OK, Doc().GetCMISDatabase().ExecuteSQL(
                          "ATTACH DATABASE '" + env.File("cmis_owner.db") + "' AS " + owner));
    }
  }

  std::string DayLog() {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(DriveS("Logs")))
      text += Read(entry.path().string());
    return text;
  }
  bool Logged(const std::string& text) { return DayLog().find(text) != std::string::npos; }
  std::string Local(const std::string& sql) { return Dump(sql); }

  std::time_t today = 0;
  pv::CFixedClock clock;
};
