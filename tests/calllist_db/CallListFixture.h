// A document whose local database is a temporary data source with the full schema, its
// three list tables open, a fixed clock (Monday 4 March 2024, 10:15) and the call list's
// model on it, as the view uses it.
#pragma once

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "calllist/CallListModel.h"
#include "platform/Clock.h"
#include "tests/calllist_db/CallListDb.h"
#include "tests/core/DocFixture.h"

class CallListFixture : public CallListDb, public DocFixture {
 protected:
  void SetUp() override {
    CallListDb::SetUp();
    if (HasFatalFailure()) return;
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 10;
    tm.tm_min = 15;
    tm.tm_isdst = -1;
    clock.Set(std::mktime(&tm));
    pv::SetClock(&clock);
    Doc().SchID = 5;
    Doc().WSID = 3;
    Doc().Country = 1;
    Doc().CallMode = 1;
    Doc().Filtersetup = 1;
    Doc().SchSTD = "01632";
    Doc().DataFilePath = "S:\\";
    Doc().LogFilePath = "S:\\Logs";
    std::filesystem::create_directories(DriveS("Logs"));
    Doc().OpenLog();
    ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
    ASSERT_EQ(1, Doc().OpenPreviousDay("PV_DATA_P"));
    ASSERT_EQ(1, Doc().OpenReportWizard("PV_DATA_P"));
    model = std::make_unique<calllist::CallListModel>(Doc());
  }
  void TearDown() override { pv::SetClock(nullptr); }

  std::string DayLog() {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(DriveS("Logs")))
      text += Read(entry.path().string());
    return text;
  }
  // One column of the lines, joined by "|".
  std::string Cells(int column) {
    std::string out;
    for (const CallListLine& line : model->Lines())
      out += (out.empty() ? "" : "|") + line.cells[static_cast<size_t>(column)];
    return out;
  }
  void Scripts(std::initializer_list<std::pair<int, const char*>> scripts) {
    int i = 0;
    for (const auto& s : scripts) {
      Doc().m_Languages[i].LanguageID = s.first;
      Doc().m_Languages[i++].Description = s.second;
    }
    Doc().m_nLanguageCount = i;
  }

  pv::CFixedClock clock;
  std::unique_ptr<calllist::CallListModel> model;
};
