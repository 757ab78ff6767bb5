// Re-check parent contacts, Recheck data and the absence search of a SIMS school, on both
// routes (the SIMS 7 bridge and the SIMS .net objects): SIMS is asked while another
// connection writes to the shared database, and a SIMS that does not answer the re-check
// leaves every row as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <memory>

#include "mis/SIMS.h"
#include "platform/Prompter.h"
#include "tests/calllist_sims/SimsDb.h"

namespace {

// The components of the fixture school; each question for marks or contacts first runs
// `meanwhile`, as another workstation would work while SIMS answers.
class AskedMeanwhile : public IMisComponents {
 public:
  AskedMeanwhile(IMisComponents& inner, std::function<void()> meanwhile)
      : inner_(inner), meanwhile_(std::move(meanwhile)) {}

  class Bridge : public ISims7Bridge {
   public:
    Bridge(std::unique_ptr<ISims7Bridge> inner, const std::function<void()>& meanwhile)
        : inner_(std::move(inner)), meanwhile_(meanwhile) {}
    bool GetHelperVersion(std::string* version) override {
      return inner_->GetHelperVersion(version);
    }
    MisFailure GetParentData(long personId, long contactChoice,
                             std::optional<TextTable>* contacts) override {
      meanwhile_();
      return inner_->GetParentData(personId, contactChoice, contacts);
    }
    MisFailure GetSessionMarks(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth,
                               int toDay, const std::string& groupType, const std::string& groupId,
                               std::optional<TextTable>* marks) override {
      meanwhile_();
      return inner_->GetSessionMarks(fromYear, fromMonth, fromDay, toYear, toMonth, toDay,
                                     groupType, groupId, marks);
    }

   private:
    std::unique_ptr<ISims7Bridge> inner_;
    const std::function<void()>& meanwhile_;
  };
  class Reader : public ISimsStudentReader {
   public:
    Reader(std::unique_ptr<ISimsStudentReader> inner, const std::function<void()>& meanwhile)
        : inner_(std::move(inner)), meanwhile_(meanwhile) {}
    MisFailure GetStudents(long session, long long day,
                           std::unique_ptr<IAdoRecordset>* students) override {
      meanwhile_();
      return inner_->GetStudents(session, day, students);
    }
    MisFailure GetContacts(long session, long personId,
                           std::unique_ptr<IAdoRecordset>* contacts) override {
      meanwhile_();
      return inner_->GetContacts(session, personId, contacts);
    }

   private:
    std::unique_ptr<ISimsStudentReader> inner_;
    const std::function<void()>& meanwhile_;
  };

  std::unique_ptr<ISims7Bridge> CreateSims7Bridge() override {
    return std::make_unique<Bridge>(inner_.CreateSims7Bridge(), meanwhile_);
  }
  std::unique_ptr<IG2Link> CreateG2Link() override { return inner_.CreateG2Link(); }
  std::unique_ptr<ISimsLogin> CreateSimsLogin() override { return inner_.CreateSimsLogin(); }
  std::unique_ptr<ISimsStudentReader> CreateSimsStudentReader() override {
    return std::make_unique<Reader>(inner_.CreateSimsStudentReader(), meanwhile_);
  }
  std::unique_ptr<ISimsXmlReader> CreateSimsAttendanceReader() override {
    return inner_.CreateSimsAttendanceReader();
  }
  std::unique_ptr<ISimsXmlReader> CreateSimsPersonReader() override {
    return inner_.CreateSimsPersonReader();
  }

 private:
  IMisComponents& inner_;
  std::function<void()> meanwhile_;
};

class SimsRecheck : public SimsDb {
 protected:
  struct Route {
    const char* name;
    int sims7;
    const char* contactCall;  // the stand-in's name of the contact question
  };
  const Route routes_[2] = {{"SIMS 7 bridge", 1, "sims7.GetParentData"},
                            {"SIMS .net objects", 0, "sims.GetContacts"}};

  // Nobody listed yet.
  void Morning(const Route& route) {
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0;");
    Kind(1, 0, route.sims7);
    Doc().m_nSIMSReconnect = 0;
    if (route.sims7 == 0)
      Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("simsuser", "simspw", "PC1");
  }
  // The absences listed with their contacts, as the day's search leaves them.
  void Day(const Route& route) {
    Morning(route);
    ASSERT_LT(0, Doc().GetAbsentStudentsSIMS(0));
    Doc().ValidateData();
    ASSERT_NE("", Local("SELECT ContactFirstName FROM CurrentDay WHERE RecID='4711'"));
  }
  std::string Tables() {
    return Local("SELECT * FROM CurrentDay ORDER BY DOSRecID") + "--\n" +
           Local("SELECT * FROM Temp2 ORDER BY RecID");
  }
};

// Each question for marks or contacts is answered while another workstation's write gets
// the database at once (no busy wait): nothing of the command holds it. The rows then
// get their contacts (again).
TEST_F(SimsRecheck, AnotherConnectionWritesWhileSIMSIsAsked) {
  struct Run {
    const Route& route;
    std::string command;
  };
  // The SIMS 7 pupil list (Recheck data) is asked inside the command still.
  const Run runs[] = {{routes_[0], "Re-check parent contacts"},
                      {routes_[0], "Get Absent Students"},
                      {routes_[1], "Re-check parent contacts"},
                      {routes_[1], "Get Absent Students"},
                      {routes_[1], "Recheck data"}};
  for (const Run& run : runs) {
    const Route& route = run.route;
    const std::string& command = run.command;
    SCOPED_TRACE(std::string(route.name) + " " + command);
    if (command != "Get Absent Students") {
      ASSERT_NO_FATAL_FAILURE(Day(route));
      if (command == "Re-check parent contacts")
        Exec("UPDATE CurrentDay SET ContactFirstName = 'stale' WHERE RecID = '4711'");
    } else {
      Morning(route);
    }
    int writes = 0, refused = 0;
    std::string refusal;
    AskedMeanwhile asked(*components, [&] {
      sqlite3* db = nullptr;
      sqlite3_open(env.File("PV_DATA_P.db").c_str(), &db);
      char* error = nullptr;
      const std::string sql =
          "BEGIN IMMEDIATE; INSERT INTO CurrentDay (SchoolID, RecID, Session) VALUES (" +
          std::to_string(Doc().SchID + 1) + ", 'Q" + std::to_string(writes) + "', 'AM'); COMMIT";
      ++writes;
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        ++refused;
        if (error) refusal = error;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      sqlite3_free(error);
      sqlite3_close(db);
    });
    pv::SetMisComponents(&asked);
    if (command == "Re-check parent contacts")
      Doc().OnRecheckParentContacts();
    else if (command == "Recheck data")
      Doc().RecheckData();
    else
      Doc().OnGetAbsentStudents();
    pv::SetMisComponents(components.get());
    EXPECT_LT(0, writes);
    EXPECT_EQ(0, refused) << refusal;
    EXPECT_EQ(
        std::to_string(writes) + "\n",
        Local("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID)));
    EXPECT_EQ("Mary\n", Local("SELECT ContactFirstName FROM CurrentDay WHERE RecID='4711'"));
    EXPECT_EQ("1\n", Local("SELECT COUNT(*) FROM CurrentDay WHERE RecID='4711'"));
  }
}

// SIMS that does not answer the contact question stops the command before anything is
// cleared: every row as it was, and the office told that nothing was changed.
TEST_F(SimsRecheck, ASIMSThatDoesNotAnswerLeavesTheRowsAsTheyWere) {
  for (const Route& route : routes_) {
    SCOPED_TRACE(route.name);
    ASSERT_NO_FATAL_FAILURE(Day(route));
    const std::string before = Tables();
    components->FailCom(route.contactCall, static_cast<long>(0x80004005L), "Unspecified error",
                        "SIMS", "SIMS is not reachable");
    const size_t shown = Prompter().Calls().size();
    Doc().OnRecheckParentContacts();
    components->state().faults.clear();
    EXPECT_EQ(before, Tables());
    ASSERT_LT(shown, Prompter().Calls().size());
    const std::string message = Prompter().Calls().back().text;
    EXPECT_NE(std::string::npos, message.find("SIMS did not answer")) << message;
    EXPECT_NE(std::string::npos, message.find("Nothing has been changed")) << message;
  }
}

}  // namespace
