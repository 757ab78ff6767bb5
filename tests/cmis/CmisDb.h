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
    today = LocalMoment(2026, 12, 17, 10);
    clock.Set(today);
    pv::SetClock(&clock);
    Doc().Country = 1;
    Doc().CallMode = 1;
    Doc().SchSTD = "01632";
    Doc().InterfaceType = 2;
    Doc().m_nMISKind = 1;
    Doc().SetID = "2026";
    ASSERT_TRUE(OpenSchoolDocument());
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
