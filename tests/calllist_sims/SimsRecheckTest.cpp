// Re-check parent contacts, Recheck data and the absence search of a SIMS school, on both
// routes (the SIMS 7 bridge and the SIMS .net objects), and of an Integris G2 school: the
// MIS is asked while another connection writes to the shared database, and a MIS that
// fails or does not answer a re-check leaves every row as it was.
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
    MisFailure LoginToSIMS(const std::string& userName, const std::string& password,
                           std::optional<TextList>* answer) override {
      meanwhile_();
      return inner_->LoginToSIMS(userName, password, answer);
    }
    MisFailure GetXmlStudents(std::string* text) override {
      meanwhile_();
      return inner_->GetXmlStudents(text);
    }
    MisFailure GetStudentsCount(long* count) override {
      meanwhile_();
      return inner_->GetStudentsCount(count);
    }
    MisFailure GetStudentHomeLanguage(long personId, std::optional<TextList>* language) override {
      meanwhile_();
      return inner_->GetStudentHomeLanguage(personId, language);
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

  class Link : public IG2Link {
   public:
    Link(std::unique_ptr<IG2Link> inner, const std::function<void()>& meanwhile)
        : inner_(std::move(inner)), meanwhile_(meanwhile) {}
    bool GetVersion(std::string* version) override { return inner_->GetVersion(version); }
    MisFailure GetPupils(const G2Arguments& args, const std::string& mode,
                         std::optional<TextTable>* pupils) override {
      meanwhile_();
      return inner_->GetPupils(args, mode, pupils);
    }
    MisFailure GetParentContacts(const G2Arguments& args, const std::string& mode,
                                 std::optional<TextTable>* contacts) override {
      meanwhile_();
      return inner_->GetParentContacts(args, mode, contacts);
    }
    MisFailure GetAbsences(const G2Arguments& args, const std::string& codes,
                           const std::string& fromDate, const std::string& toDate,
                           std::optional<TextTable>* absences) override {
      meanwhile_();
      return inner_->GetAbsences(args, codes, fromDate, toDate, absences);
    }

   private:
    std::unique_ptr<IG2Link> inner_;
    const std::function<void()>& meanwhile_;
  };

  std::unique_ptr<ISims7Bridge> CreateSims7Bridge() override {
    return std::make_unique<Bridge>(inner_.CreateSims7Bridge(), meanwhile_);
  }
  std::unique_ptr<IG2Link> CreateG2Link() override {
    return std::make_unique<Link>(inner_.CreateG2Link(), meanwhile_);
  }
  std::unique_ptr<ISimsLogin> CreateSimsLogin() override { return inner_.CreateSimsLogin(); }
  std::unique_ptr<ISimsStudentReader> CreateSimsStudentReader() override {
    return std::make_unique<Reader>(inner_.CreateSimsStudentReader(), meanwhile_);
  }
  class XmlReader : public ISimsXmlReader {
   public:
    XmlReader(std::unique_ptr<ISimsXmlReader> inner, const std::function<void()>& meanwhile)
        : inner_(std::move(inner)), meanwhile_(meanwhile) {}
    MisFailure XmlRequest(long session, const std::string& request,
                          std::optional<std::string>* reply) override {
      meanwhile_();
      return inner_->XmlRequest(session, request, reply);
    }

   private:
    std::unique_ptr<ISimsXmlReader> inner_;
    const std::function<void()>& meanwhile_;
  };
  std::unique_ptr<ISimsXmlReader> CreateSimsAttendanceReader() override {
    return std::make_unique<XmlReader>(inner_.CreateSimsAttendanceReader(), meanwhile_);
  }
  std::unique_ptr<ISimsXmlReader> CreateSimsPersonReader() override {
    return std::make_unique<XmlReader>(inner_.CreateSimsPersonReader(), meanwhile_);
  }

 private:
  IMisComponents& inner_;
  std::function<void()> meanwhile_;
};

class SimsRecheck : public SimsDb {
 protected:
  struct Route {
    const char* name;
    int interfaceType, misKind, sims7;
  };
  const Route sims7_{"SIMS 7 bridge", 1, 0, 1};
  const Route simsNet_{"SIMS .net objects", 1, 0, 0};
  const Route g2_{"Integris G2 link", 12, 2, 0};

  // Nobody listed yet.
  void Morning(const Route& route) {
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0;");
    Kind(route.interfaceType, route.misKind, route.sims7);
    Doc().m_nSIMSReconnect = 0;
    if (route.interfaceType == 1 && route.sims7 == 0)
      Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("simsuser", "simspw", "PC1");
    if (route.interfaceType == 12) {
      Doc().G2Url = "https://g2.example";
      Doc().G2Sc = "SC1";
      Doc().G2Un = "office";
      Doc().G2Pw = "g2-Secret";
    }
  }
  // The absences listed with their contacts, as the day's search leaves them.
  void Day(const Route& route) {
    Morning(route);
    if (route.interfaceType == 12) {
      ASSERT_EQ(0, Doc().GetParentContactDataG2All());
      ASSERT_LT(0, Doc().GetAbsentG2Students(0));
    } else {
      ASSERT_LT(0, Doc().GetAbsentStudentsSIMS(0));
    }
    Doc().ValidateData();
    ASSERT_NE("", Local("SELECT ContactFirstName FROM CurrentDay WHERE RecID='4711'"));
  }
  std::string Tables() {
    return Local("SELECT * FROM CurrentDay ORDER BY DOSRecID") + "--\n" +
           Local("SELECT * FROM Temp2 ORDER BY RecID") + "--\n" +
           Local("SELECT * FROM SEEMISParent ORDER BY RecID");
  }
  void Press(const std::string& command) {
    if (command == "Re-check parent contacts")
      Doc().OnRecheckParentContacts();
    else if (command == "Recheck data")
      Doc().RecheckData();
    else
      Doc().OnGetAbsentStudents();
  }
};

// Each question to the MIS (marks, contacts, the pupil list and its count, home languages)
// is answered while another workstation's write gets the database at once (no busy wait):
// nothing of the command holds it. The rows then get their contacts (again).
TEST_F(SimsRecheck, AnotherConnectionWritesWhileTheMISIsAsked) {
  struct Run {
    const Route& route;
    std::string command;
  };
  const Run runs[] = {{sims7_, "Re-check parent contacts"},
                      {sims7_, "Get Absent Students"},
                      {sims7_, "Recheck data"},
                      {simsNet_, "Re-check parent contacts"},
                      {simsNet_, "Get Absent Students"},
                      {simsNet_, "Recheck data"},
                      {g2_, "Re-check parent contacts"},
                      {g2_, "Get Absent Students"},
                      {g2_, "Recheck data"}};
  for (const Run& run : runs) {
    const Route& route = run.route;
    const std::string& command = run.command;
    SCOPED_TRACE(std::string(route.name) + " " + command);
    Doc().Language = 0;
    if (command != "Get Absent Students") {
      ASSERT_NO_FATAL_FAILURE(Day(route));
      if (command == "Re-check parent contacts")
        Exec("UPDATE CurrentDay SET ContactFirstName = 'stale' WHERE RecID = '4711'");
    } else {
      Morning(route);
    }
    // The pupil list asks for each pupil's home language too.
    Doc().Language = 1;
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
    Press(command);
    pv::SetMisComponents(components.get());
    EXPECT_LT(0, writes);
    EXPECT_EQ(0, refused) << refusal;
    EXPECT_EQ(
        std::to_string(writes) + "\n",
        Local("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID)));
    EXPECT_EQ("Mary\n", Local("SELECT ContactFirstName FROM CurrentDay WHERE RecID='4711'"));
    EXPECT_EQ("1\n", Local("SELECT COUNT(*) FROM CurrentDay WHERE RecID='4711'"));
    EXPECT_NE("0\n", Local("SELECT COUNT(*) FROM Temp2"));
    Exec("DELETE FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID));
  }
}

// A MIS that fails or does not answer a re-check's question stops the command before
// anything is cleared: every row as it was, and the office told in words that nothing
// was changed.
TEST_F(SimsRecheck, AMISThatDoesNotAnswerLeavesTheRowsAsTheyWere) {
  struct Case {
    const Route& route;
    const char* command;
    const char* call;    // the stand-in's name of the question that fails
    const char* action;  // "com": a COM error; else the stand-in's fault
    const char* said;
  } const cases[] = {
      {sims7_, "Re-check parent contacts", "sims7.GetParentData", "com", "SIMS did not answer"},
      {simsNet_, "Re-check parent contacts", "sims.GetContacts", "com", "SIMS did not answer"},
      {sims7_, "Recheck data", "sims7.GetXmlStudents", "com", "SIMS did not answer"},
      {sims7_, "Recheck data", "sims7.GetXmlStudents", "no-result", "SIMS did not answer"},
      {sims7_, "Recheck data", "sims7.GetXmlStudents", "general-exception", "SIMS did not answer"},
      {sims7_, "Recheck data", "sims7.GetXmlStudents", "cut", "could not be read"},
      {g2_, "Re-check parent contacts", "g2.GetParentContacts", "com",
       "Integris G2 did not answer"},
      {g2_, "Re-check parent contacts", "g2.GetParentContacts", "no-result",
       "Integris G2 did not answer"},
      {g2_, "Recheck data", "g2.GetPupils", "com", "Integris G2 did not answer"},
      {g2_, "Recheck data", "g2.GetParentContacts", "no-result", "Integris G2 did not answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.route.name) + " " + c.command + ": " + c.call + " " + c.action);
    ASSERT_NO_FATAL_FAILURE(Day(c.route));
    const std::string before = Tables();
    if (std::string(c.action) == "com")
      components->FailCom(c.call, static_cast<long>(0x80004005L), "Unspecified error", "MIS",
                          "The MIS is not reachable");
    else
      components->Fail(c.call, c.action);
    const size_t shown = Prompter().Calls().size();
    Press(c.command);
    components->state().faults.clear();
    EXPECT_EQ(before, Tables());
    if (Prompter().Calls().size() <= shown) {
      ADD_FAILURE() << "nothing was said";
      continue;
    }
    const std::string message = Prompter().Calls().back().text;
    EXPECT_NE(std::string::npos, message.find(c.said)) << message;
    EXPECT_NE(std::string::npos, message.find("Nothing has been changed")) << message;
    EXPECT_NE(std::string::npos, message.find(std::string("Please run ") + c.command)) << message;
  }
}

}  // namespace
