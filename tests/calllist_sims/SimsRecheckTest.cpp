// Re-check parent contacts, Recheck data and the absence search of a SIMS school, on both
// routes (the SIMS 7 bridge and the SIMS .net objects), and of an Integris G2 school: the
// MIS is asked while another connection writes to the shared database, and a MIS that
// fails or does not answer a re-check leaves every row as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "mis/SIMS.h"
#include "platform/Prompter.h"
#include "pupildialogs/PickerQueries.h"
#include "pupildialogs/SelectPupils.h"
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

// The office's boxes reach the fixture's prompter, each after `meanwhile` has run: a box
// shown while this workstation holds the database keeps the other workstation out.
class ShownMeanwhile : public pv::IPrompter {
 public:
  ShownMeanwhile(pv::IPrompter& inner, std::function<void()> meanwhile)
      : inner_(inner), meanwhile_(std::move(meanwhile)) {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override {
    meanwhile_();
    return inner_.MessageBox(text, caption, style);
  }
  bool ChooseFile(const std::string& title, const std::string& filter, bool save,
                  std::string& path) override {
    return inner_.ChooseFile(title, filter, save, path);
  }
  bool ChooseFolder(const std::string& title, std::string& path) override {
    return inner_.ChooseFolder(title, path);
  }
  int RunDialog(const std::string& name, std::map<std::string, std::string>& fields) override {
    return inner_.RunDialog(name, fields);
  }

 private:
  pv::IPrompter& inner_;
  std::function<void()> meanwhile_;
};

// Each question to the MIS (marks, contacts, the pupil list and its count, home languages)
// and each box shown to the office is met while another workstation's write gets the
// database at once (no busy wait): nothing of the command holds it. The rows then get
// their contacts (again); a MIS that fails or gives nothing stops the command before
// anything changed, said once.
TEST_F(SimsRecheck, AnotherConnectionWritesWhileTheMISIsAsked) {
  struct Run {
    const Route& route;
    std::string command;
    const char* call = "";    // the stand-in's question that fails ("": none)
    const char* action = "";  // "com", "empty", "error-row"; "log-full": the day log's
                              // disk fills at the first question; "listed": another
                              // workstation lists a pupil to re-check then; "slow": each
                              // question takes 200 ms, while another workstation writes on
    int after = 0;            // the calls of that name answered before it fails
    int count = -1;           // how many times it fails (-1: always)
    const char* said = "";    // the command stops, saying this; "": it goes on
  };
  const Run runs[] = {
      {sims7_, "Re-check parent contacts"},
      {sims7_, "Get Absent Students"},
      {sims7_, "Recheck data"},
      {sims7_, "Select Students"},
      {sims7_, "Select Students", "sims7.GetParentData", "com", 0, -1, "SIMS did not answer"},
      {sims7_, "First start"},
      {sims7_, "First start", "", "slow"},
      {simsNet_, "Re-check parent contacts"},
      {simsNet_, "Re-check parent contacts", "", "listed"},
      {simsNet_, "Get Absent Students"},
      {simsNet_, "Get Absent Students", "sims.GetStudents", "com", 0, -1,
       "SIMS did not answer for the list of pupils"},
      {simsNet_, "Get Absent Students", "sims.GetStudents", "empty", 0, -1, "SIMS gave no pupils"},
      {simsNet_, "Get Absent Students", "sims.GetContacts", "com", 2, 1},
      {simsNet_, "Recheck data"},
      {simsNet_, "Recheck data", "sims.GetStudents", "com", 0, -1,
       "SIMS did not answer for the list of pupils"},
      {simsNet_, "Select Students"},
      {simsNet_, "Select Students", "sims.GetContacts", "com", 0, -1, "SIMS did not answer"},
      {g2_, "Re-check parent contacts"},
      {g2_, "Get Absent Students"},
      {g2_, "Get Absent Students", "g2.GetAbsences", "error-row"},
      {g2_, "Get Absent Students", "", "log-full"},
      {g2_, "Recheck data"}};
  for (const Run& run : runs) {
    const Route& route = run.route;
    const std::string& command = run.command;
    const std::string action = run.action;
    SCOPED_TRACE(std::string(route.name) + " " + command + " " + run.call + " " + action);
    Doc().Language = 0;
    if (command == "Re-check parent contacts" || command == "Recheck data") {
      ASSERT_NO_FATAL_FAILURE(Day(route));
      if (command == "Re-check parent contacts")
        Exec("UPDATE CurrentDay SET ContactFirstName = 'stale' WHERE RecID = '4711'");
    } else {
      Morning(route);
    }
    if (command == "First start") Exec("DELETE FROM Temp2");
    // The pupil list asks for each pupil's home language too.
    Doc().Language = 1;
    const std::string before = Tables();
    const std::string logFolder = Doc().LogFilePath;
    const std::string newcomer = Local(
        "SELECT RecID FROM Temp2 WHERE RecID NOT IN (SELECT RecID FROM CurrentDay) "
        "ORDER BY RecID LIMIT 1");
    int writes = 0, refused = 0;
    std::string refusal;
    // While a slow question is in flight (`asking`), a write is refused only by a lock held
    // across it.
    std::atomic<bool> asking{false}, pressed{false};
    std::atomic<int> slowWrites{0}, slowRefused{0};
    std::mutex otherWorkstation;
    const auto meanwhile = [&] {
      if (action == "log-full" && writes == 0) {
        // The day's file can take no more, as on a full disk.
        const std::string full = env.File("fulllog");
        std::filesystem::create_directories(full);
        if (!std::filesystem::is_symlink(full + "/17-12-2026.txt"))
          std::filesystem::create_symlink("/dev/full", full + "/17-12-2026.txt");
        Doc().LogFilePath = full + "/";
        Doc().OpenLog();
      }
      // The two writers of the other workstation take turns.
      std::unique_lock<std::mutex> turn(otherWorkstation);
      sqlite3* db = nullptr;
      sqlite3_open(env.File("PV_DATA_P.db").c_str(), &db);
      char* error = nullptr;
      std::string sql =
          "BEGIN IMMEDIATE; INSERT INTO CurrentDay (SchoolID, RecID, Session) VALUES (" +
          std::to_string(Doc().SchID + 1) + ", 'Q" + std::to_string(writes) + "', 'AM'); ";
      if (action == "listed" && writes == 0)
        sql +=
            "INSERT INTO CurrentDay (SchoolID, RecID, Session, CallID, Status, "
            "ContactFirstName, ContactLastName, DayPhone) VALUES (" +
            std::to_string(Doc().SchID) + ", '" + newcomer.substr(0, newcomer.size() - 1) +
            "', 'PM', 0, 'UNABLE to Call', 'Kept', 'Kept', '01632960123'); ";
      sql += "COMMIT";
      ++writes;
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        ++refused;
        if (error) refusal = error;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      sqlite3_free(error);
      sqlite3_close(db);
      turn.unlock();
      if (action == "slow") {
        asking = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        asking = false;
      }
    };
    std::thread writer;
    if (action == "slow")
      writer = std::thread([&] {
        sqlite3* db = nullptr;
        sqlite3_open(env.File("PV_DATA_P.db").c_str(), &db);
        for (int i = 0; !pressed; ++i) {
          std::unique_lock<std::mutex> turn(otherWorkstation);
          const bool during = asking;
          const std::string sql =
              "BEGIN IMMEDIATE; INSERT INTO CurrentDay (SchoolID, RecID, Session) VALUES (" +
              std::to_string(Doc().SchID + 2) + ", 'S" + std::to_string(i) + "', 'AM'); COMMIT";
          const bool kept = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
          if (!kept) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
          if (during && asking) {
            ++slowWrites;
            if (!kept) ++slowRefused;
          }
          turn.unlock();
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        sqlite3_close(db);
      });
    if (action == "com") {
      components->FailCom(run.call, static_cast<long>(0x80004005L), "Unspecified error", "MIS",
                          "The MIS is not reachable", run.count);
    } else if (action == "error-row") {
      for (int i = 0; i < 2; ++i)
        components->ErrorRow(run.call, {"Error", "the register could not be read"}, 1);
    } else if (!action.empty() && action != "log-full") {
      components->Fail(run.call, action, run.count);
    }
    if (run.after > 0) components->state().faults.back().after = run.after;
    AskedMeanwhile asked(*components, meanwhile);
    ShownMeanwhile shown(Prompter(), meanwhile);
    pv::SetMisComponents(&asked);
    Doc().SetPrompter(&shown);
    const size_t boxesBefore = Prompter().Calls().size();
    if (command == "Select Students") {
      CSelectPupilsDlg dlg(Doc());
      dlg.OnInitDialog();
      dlg.OnSelChangeGroup(pupildialogs::kGroupWholeSchool);
      dlg.OnAddAll();
      EXPECT_EQ(IDOK, dlg.OnOK());
    } else if (command == "First start") {
      EXPECT_NE(0, Doc().GetStudentData());
    } else {
      Press(command);
    }
    pressed = true;
    if (writer.joinable()) writer.join();
    Doc().SetPrompter(&Prompter());
    pv::SetMisComponents(components.get());
    components->state().faults.clear();
    if (action == "slow") {
      EXPECT_LT(0, slowWrites.load());
      EXPECT_EQ(0, slowRefused.load()) << "of " << slowWrites.load();
      Exec("DELETE FROM CurrentDay WHERE SchoolID = " + std::to_string(Doc().SchID + 2));
    }
    if (action == "log-full") {
      Doc().LogFilePath = logFolder;
      Doc().OpenLog();
    }
    EXPECT_LT(0, writes);
    EXPECT_EQ(0, refused) << refusal;
    EXPECT_EQ(
        std::to_string(writes) + "\n",
        Local("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID)));
    Exec("DELETE FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID));
    std::vector<std::string> boxes;
    for (size_t i = boxesBefore; i < Prompter().Calls().size(); ++i) {
      const std::string& text = Prompter().Calls()[i].text;
      for (const std::string& earlier : boxes) EXPECT_NE(earlier, text) << "said twice";
      boxes.push_back(text);
    }
    if (*run.said != '\0') {
      EXPECT_EQ(before, Tables());
      if (boxes.size() != 1u) {
        ADD_FAILURE() << boxes.size() << " boxes shown";
        continue;
      }
      EXPECT_NE(std::string::npos, boxes[0].find(run.said)) << boxes[0];
      EXPECT_NE(std::string::npos, boxes[0].find("Nothing has been changed")) << boxes[0];
      continue;
    }
    if (command == "First start") {
      EXPECT_NE("0\n", Local("SELECT COUNT(*) FROM Temp2 WHERE HomeLanguage <> ''"));
      continue;
    }
    EXPECT_EQ("Mary\n", Local("SELECT ContactFirstName FROM CurrentDay WHERE RecID='4711'"));
    EXPECT_EQ("1\n", Local("SELECT COUNT(*) FROM CurrentDay WHERE RecID='4711'"));
    EXPECT_NE("0\n", Local("SELECT COUNT(*) FROM Temp2"));
    if (action == "listed") {
      // Left as its workstation listed it, for the next press.
      EXPECT_EQ("Kept|Kept|01632960123\n",
                Local("SELECT ContactFirstName, ContactLastName, DayPhone FROM CurrentDay WHERE "
                      "Session = 'PM' AND RecID = '" +
                      newcomer.substr(0, newcomer.size() - 1) + "'"));
      EXPECT_TRUE(Logged("was listed after SIMS was asked")) << newcomer;
    }
    if (action == "error-row") {
      if (boxes.size() != 1u) {
        ADD_FAILURE() << boxes.size() << " boxes shown";
        continue;
      }
      EXPECT_NE(std::string::npos, boxes[0].find("the register could not be read")) << boxes[0];
    }
    if (action == "log-full") {
      if (boxes.size() != 1u) {
        ADD_FAILURE() << boxes.size() << " boxes shown";
        continue;
      }
      EXPECT_NE(std::string::npos, boxes[0].find("could not write to its day log")) << boxes[0];
    }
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
      {g2_, "Recheck data", "g2.GetPupils", "no-result", "Integris G2 did not answer"},
      {simsNet_, "Recheck data", "sims.GetStudents", "com", "SIMS did not answer"},
      {simsNet_, "Recheck data", "sims.GetStudents", "empty", "SIMS gave no pupils"},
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

// Get Absent and Get Late on a MIS that fails, on each road: the command stops in words
// that name the MIS and what it did not answer, says that nothing was changed and what to
// do, and never that no pupil was found; the next press, with the MIS mended, lists every
// pupil a clean press lists.
TEST_F(SimsRecheck, GetAbsentAndGetLateSayAMISThatFails) {
  struct Case {
    const Route& route;
    const char* call;    // the stand-in's question that fails
    const char* action;  // "com": a COM error; "unavailable": the component cannot be made;
                         // "errors-only": the link answers with an error row alone
    const char* said;
  } const cases[] = {
      {sims7_, "sims7.GetSessionMarks", "com", "SIMS did not answer for the day's session marks"},
      {sims7_, "sims7", "unavailable", "SIMS did not answer for the day's session marks"},
      {simsNet_, "sims.GetStudents", "com", "SIMS did not answer for the list of pupils"},
      {g2_, "g2.GetAbsences", "com", "Integris G2 did not answer for the day's marks"},
      {g2_, "g2", "unavailable", "Integris G2 link (PV_G2Link.DLL) could not be created"},
      {g2_, "g2.GetAbsences", "errors-only", "the register could not be read"},
  };
  for (const int mode : {0, 1}) {
    const std::string command = mode == 0 ? "Get Absent Students" : "Get Late Students";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.route.name) + " " + command + ": " + c.call + " " + c.action);
      auto press = [&] {
        if (mode == 0)
          Doc().OnGetAbsentStudents();
        else
          Doc().OnGetLateStudents();
      };
      Morning(c.route);
      press();
      const std::string everyone = Listed();
      ASSERT_NE("", everyone);
      Morning(c.route);
      const std::string before = Tables();
      const std::string action = c.action;
      if (action == "com")
        components->FailCom(c.call, static_cast<long>(0x80004005L), "Unspecified error", "MIS",
                            "The MIS is not reachable");
      else if (action == "unavailable")
        components->state().unavailable.push_back(c.call);
      else {
        components->state().scripted[c.call] = {};
        components->ErrorRow(c.call, {"Error", "the register could not be read"});
      }
      const size_t shown = Prompter().Calls().size();
      press();
      components->state().faults.clear();
      components->state().unavailable.clear();
      components->state().scripted.clear();
      EXPECT_EQ(before, Tables());
      // Every box shown, in the order shown.
      std::vector<std::string> boxes = ShownSince(shown);
      const std::string all = ShownLine(boxes);
      EXPECT_EQ(1u, boxes.size()) << all;
      boxes.assign(1, all);
      EXPECT_NE(std::string::npos, boxes[0].find(c.said)) << boxes[0];
      EXPECT_NE(std::string::npos, boxes[0].find("Nothing has been changed")) << boxes[0];
      EXPECT_NE(std::string::npos, boxes[0].find("Please run " + command + " again")) << boxes[0];
      EXPECT_EQ(std::string::npos, boxes[0].find("No new")) << boxes[0];
      press();
      EXPECT_EQ(everyone, Listed());
    }
  }
}

// The components of the fixture school, but SIMS refuses one pupil's contacts on both
// routes, however often it is asked and logged in to again.
class RefusingOnePupil : public AskedMeanwhile {
 public:
  RefusingOnePupil(IMisComponents& inner, long pupil)
      : AskedMeanwhile(inner, [] {}), inner_(inner), pupil_(pupil) {}
  class Bridge : public AskedMeanwhile::Bridge {
   public:
    Bridge(std::unique_ptr<ISims7Bridge> inner, const std::function<void()>& meanwhile, long pupil)
        : AskedMeanwhile::Bridge(std::move(inner), meanwhile), pupil_(pupil) {}
    MisFailure GetParentData(long personId, long contactChoice,
                             std::optional<TextTable>* contacts) override {
      if (personId == pupil_)
        return MisFailure::Com(E_FAIL, "Unspecified error", "SIMS", "The person is locked");
      return AskedMeanwhile::Bridge::GetParentData(personId, contactChoice, contacts);
    }

   private:
    long pupil_;
  };
  class Reader : public AskedMeanwhile::Reader {
   public:
    Reader(std::unique_ptr<ISimsStudentReader> inner, const std::function<void()>& meanwhile,
           long pupil)
        : AskedMeanwhile::Reader(std::move(inner), meanwhile), pupil_(pupil) {}
    MisFailure GetContacts(long session, long personId,
                           std::unique_ptr<IAdoRecordset>* contacts) override {
      if (personId == pupil_)
        return MisFailure::Com(E_FAIL, "Unspecified error", "SIMS", "The person is locked");
      return AskedMeanwhile::Reader::GetContacts(session, personId, contacts);
    }

   private:
    long pupil_;
  };
  std::unique_ptr<ISims7Bridge> CreateSims7Bridge() override {
    return std::make_unique<Bridge>(inner_.CreateSims7Bridge(), nothing_, pupil_);
  }
  std::unique_ptr<ISimsStudentReader> CreateSimsStudentReader() override {
    return std::make_unique<Reader>(inner_.CreateSimsStudentReader(), nothing_, pupil_);
  }

 private:
  IMisComponents& inner_;
  long pupil_;
  std::function<void()> nothing_ = [] {};
};

// A pupil whose contacts SIMS never gives, after three log-ins on the .net route: the
// command lists every other pupil, leaves that one out with one box that names the pupil
// and what to do, and the next press, with SIMS mended, takes the pupil in.
TEST_F(SimsRecheck, APupilWhoseContactsNeverComeIsLeftOutAndTheOthersListed) {
  for (const Route* route : {&sims7_, &simsNet_}) {
    for (const char* command :
         {"Get Absent Students", "Select Students", "Re-check parent contacts"}) {
      SCOPED_TRACE(std::string(route->name) + " " + command);
      const bool recheck = std::string(command) == "Re-check parent contacts";
      auto press = [&] {
        if (std::string(command) == "Select Students") {
          CSelectPupilsDlg dlg(Doc());
          dlg.OnInitDialog();
          dlg.OnSelChangeGroup(pupildialogs::kGroupWholeSchool);
          dlg.OnAddAll();
          EXPECT_EQ(IDOK, dlg.OnOK());
        } else {
          Press(command);
        }
      };
      // What a press lists when SIMS gives every pupil's contacts.
      if (recheck) {
        ASSERT_NO_FATAL_FAILURE(Day(*route));
        Exec("UPDATE CurrentDay SET ContactFirstName = 'stale', Status = 'UNABLE to Call'");
      } else {
        Morning(*route);
      }
      press();
      const std::string everyone =
          Local("SELECT RecID, Session, ContactFirstName FROM CurrentDay ORDER BY RecID, Session");
      ASSERT_NE(std::string::npos, everyone.find("4712|")) << everyone;
      if (recheck) {
        ASSERT_NO_FATAL_FAILURE(Day(*route));
        Exec("UPDATE CurrentDay SET ContactFirstName = 'stale', Status = 'UNABLE to Call'");
      } else {
        Morning(*route);
      }
      RefusingOnePupil refusing(*components, 4712);
      pv::SetMisComponents(&refusing);
      const size_t shown = Prompter().Calls().size();
      press();
      pv::SetMisComponents(components.get());
      // Every box shown, in the order shown.
      std::vector<std::string> boxes = ShownSince(shown);
      const std::string all = ShownLine(boxes);
      EXPECT_EQ(1u, boxes.size()) << all;
      boxes.assign(1, all);
      EXPECT_NE(std::string::npos, boxes[0].find("Ben O'Neil")) << boxes[0];
      EXPECT_NE(std::string::npos, boxes[0].find("SIMS did not answer for the contacts"))
          << boxes[0];
      EXPECT_NE(std::string::npos, boxes[0].find(std::string("Please run ") + command + " again"))
          << boxes[0];
      // Every other pupil as a press lists them; the refused pupil as it was.
      const std::string listed =
          Local("SELECT RecID, Session, ContactFirstName FROM CurrentDay ORDER BY RecID, Session");
      std::string others, othersNow;
      for (const std::string* from : {&everyone, &listed}) {
        std::string kept;
        size_t at = 0;
        for (size_t end; (end = from->find('\n', at)) != std::string::npos; at = end + 1)
          if (from->compare(at, 5, "4712|") != 0) kept += from->substr(at, end + 1 - at);
        (from == &everyone ? others : othersNow) = kept;
      }
      EXPECT_EQ(others, othersNow);
      if (recheck) {
        // Kept as it was (the validation pass writes names capitalised).
        EXPECT_EQ("Stale\n", Local("SELECT ContactFirstName FROM CurrentDay WHERE RecID='4712'"));
      } else {
        EXPECT_EQ("", Local("SELECT RecID FROM CurrentDay WHERE RecID='4712'"));
        EXPECT_EQ("0\n", Local("SELECT COUNT(*) FROM Temp2 WHERE RecID='4712' AND Selected <> 0"));
      }
      press();
      EXPECT_EQ(everyone,
                Local("SELECT RecID, Session, ContactFirstName FROM CurrentDay ORDER BY RecID, "
                      "Session"));
    }
  }
}

// SIMS .net answering for a pupil's contacts but not for their telephone numbers, always
// or from the second pupil on: no pupil is listed or left without numbers for it. A pupil
// whose numbers did not come is left as it was, by name, or the command stops, when no
// pupil's came, with nothing changed; the next press, with SIMS mended, lists them all.
TEST_F(SimsRecheck, TelephoneNumbersSimsDidNotGiveChangeNoRow) {
  struct Case {
    const char* command;
    const char* action;  // "com": a COM error; else the stand-in's fault
    bool fromSecondPupil;
    const char* said;
  } const cases[] = {
      {"Get Absent Students", "com", false, "Nothing has been changed"},
      {"Get Absent Students", "no-result", false, "Nothing has been changed"},
      {"Get Absent Students", "com", true, "left as before"},
      {"Get Late Students", "com", false, "Nothing has been changed"},
      // The whole school: SIMS truly gives two pupils no contact, and no numbers to ask.
      {"Select Students", "com", false, "left as before"},
      {"Select Students", "no-result", true, "left as before"},
      {"Re-check parent contacts", "com", false, "Nothing has been changed"},
      {"Re-check parent contacts", "no-result", true, "left as before"},
  };
  for (const Case& c : cases) {
    const std::string command = c.command;
    SCOPED_TRACE(command + " " + c.action + (c.fromSecondPupil ? " from the second pupil" : ""));
    const bool recheck = command == "Re-check parent contacts";
    // The validation pass after a re-check gives each row a fresh status and writes names
    // capitalised, the rows it kept too.
    const auto rows = [&] {
      return Local(std::string("SELECT RecID, Session, lower(ContactFirstName), "
                               "ContactFirstName2, DayPhone, Phone2, Phone3") +
                   (recheck ? "" : ", Status") + " FROM CurrentDay ORDER BY RecID, Session");
    };
    auto press = [&] {
      if (command == "Select Students") {
        CSelectPupilsDlg dlg(Doc());
        dlg.OnInitDialog();
        dlg.OnSelChangeGroup(pupildialogs::kGroupWholeSchool);
        dlg.OnAddAll();
        EXPECT_EQ(IDOK, dlg.OnOK());
      } else if (command == "Get Late Students") {
        Doc().OnGetLateStudents();
      } else {
        Press(command);
      }
      Doc().m_nSIMSReconnect = 0;
    };
    auto start = [&] {
      if (recheck) {
        ASSERT_NO_FATAL_FAILURE(Day(simsNet_));
        Exec("UPDATE CurrentDay SET ContactFirstName = 'stale', Status = 'UNABLE to Call'");
      } else {
        Morning(simsNet_);
      }
    };
    // What a press gives with SIMS answering, and how many telephone questions the first
    // pupil asked about takes.
    ASSERT_NO_FATAL_FAILURE(start());
    const size_t callsBefore = components->Calls().size();
    press();
    const std::string everyone = rows();
    ASSERT_NE("", everyone);
    int firstPupilPhones = 0, pupilsAsked = 0;
    for (size_t i = callsBefore; i < components->Calls().size(); ++i) {
      const std::string& name = components->Calls()[i].name;
      if (name == "sims.GetContacts") ++pupilsAsked;
      if (name == "sims.PersonXml" && pupilsAsked == 1) ++firstPupilPhones;
    }
    ASSERT_LT(1, pupilsAsked);
    ASSERT_LT(0, firstPupilPhones);

    ASSERT_NO_FATAL_FAILURE(start());
    const std::string before = Tables();
    const std::string rowsBefore = rows();
    if (std::string(c.action) == "com")
      components->FailCom("sims.PersonXml", static_cast<long>(0x80004005L), "Unspecified error",
                          "CESThirdParty", "SIMS stopped answering");
    else
      components->Fail("sims.PersonXml", c.action);
    if (c.fromSecondPupil) components->state().faults.back().after = firstPupilPhones;
    const size_t shown = Prompter().Calls().size();
    press();
    components->state().faults.clear();
    std::vector<std::string> boxes = ShownSince(shown);
    const std::string all = ShownLine(boxes);
    std::string unable = Local("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'UNABLE%'");
    unable.pop_back();
    std::printf("[ row ] %s | %s%s | told: %s | unable: %s | changed: %s\n", c.command, c.action,
                c.fromSecondPupil ? " from the second pupil" : "",
                all.substr(0, all.find('\n')).c_str(), unable.c_str(),
                before == Tables() ? "no" : "yes");
    EXPECT_EQ(1u, boxes.size()) << all;
    EXPECT_NE(std::string::npos, all.find("SIMS did not answer for the telephone numbers")) << all;
    EXPECT_NE(std::string::npos, all.find(c.said)) << all;
    EXPECT_EQ(std::string::npos, all.find("No new")) << all;
    const std::string now = rows();
    if (std::string(c.said) == "Nothing has been changed") {
      EXPECT_EQ(before, Tables());
    } else {
      // The pupils SIMS answered for as a press with SIMS answering gives them; every other
      // row as it was (or not listed at all).
      EXPECT_NE(rowsBefore, now);
      size_t at = 0;
      for (size_t end; (end = now.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = now.substr(at, end + 1 - at);
        EXPECT_TRUE(everyone.find(line) != std::string::npos ||
                    rowsBefore.find(line) != std::string::npos)
            << line;
      }
    }
    press();
    EXPECT_EQ(everyone, rows());
  }
}

// What SIMS 7 does not give, said once, where the log alone said it before: home
// languages that stop coming part way through the pupil list, and a bridge that gives no
// contact for any pupil, whose rows all end unable to call.
TEST_F(SimsRecheck, WhatTheSims7BridgeDoesNotGiveIsSaidOnce) {
  {
    SCOPED_TRACE("home languages fail after the third pupil");
    Morning(sims7_);
    Exec("DELETE FROM Temp2");
    Doc().Language = 1;
    components->FailCom("sims7.GetStudentHomeLanguage", static_cast<long>(0x80004005L),
                        "Unspecified error", "SIMS", "The bridge stopped answering");
    components->state().faults.back().after = 3;
    const size_t shown = Prompter().Calls().size();
    EXPECT_NE(0, Doc().GetStudentData());
    components->state().faults.clear();
    Doc().Language = 0;
    std::vector<std::string> boxes = ShownSince(shown);
    EXPECT_EQ(1u, boxes.size());
    boxes.resize(1);
    EXPECT_NE(std::string::npos, boxes[0].find("SIMS did not give the home language of"))
        << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find("The bridge stopped answering")) << boxes[0];
    EXPECT_NE("0\n", Local("SELECT COUNT(*) FROM Temp2"));
  }
  {
    SCOPED_TRACE("no contacts for anyone");
    Morning(sims7_);
    components->state().scripted["sims7.GetParentData"] = {};
    const size_t shown = Prompter().Calls().size();
    Doc().OnGetAbsentStudents();
    components->state().scripted.clear();
    EXPECT_NE("", Listed());
    EXPECT_EQ("0\n", Local("SELECT COUNT(*) FROM CurrentDay WHERE Status NOT LIKE 'UNABLE%'"));
    std::vector<std::string> boxes = ShownSince(shown);
    EXPECT_EQ(1u, boxes.size());
    boxes.resize(1);
    EXPECT_NE(std::string::npos, boxes[0].find("SIMS gave no parent contact for any of the"))
        << boxes[0];
  }
}

}  // namespace

// SIMS .net not answering for its attendance codes at the start of the day: the box says
// what failed (an exception in the component alone asks for the SIMS software to be
// reinstalled), and Select Students, with SIMS still not giving its codes, lists the
// pupils as with SIMS answering.
TEST_F(SimsRecheck, AttendanceCodesSimsDidNotGiveAreSaidAndSelectStudentsListsThePupils) {
  struct Case {
    const char* action;  // the stand-in's fault on the codes question
    const char* said;
    bool reinstall;  // the box asks for the SIMS software to be reinstalled
  } const cases[] = {
      {"com-error", "SIMS did not give its attendance codes (Unspecified error: SIMS stopped "
                    "answering)", false},
      {"no-result", "SIMS did not give its attendance codes (no reply came)", false},
      {"other", "Exception occured while using CESThirdParty.dll", true},
  };
  const auto select = [&] {
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0;");
    CSelectPupilsDlg dlg(Doc());
    dlg.OnInitDialog();
    dlg.OnSelChangeGroup(pupildialogs::kGroupWholeSchool);
    dlg.OnAddAll();
    EXPECT_EQ(IDOK, dlg.OnOK());
    return Local("SELECT RecID, Session, ContactFirstName, DayPhone, Status FROM CurrentDay "
                 "ORDER BY RecID, Session");
  };
  Morning(simsNet_);
  Doc().ReadINICodes = 0;
  const std::string everyone = select();
  ASSERT_NE("", everyone);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    Morning(simsNet_);
    Doc().ReadINICodes = 0;
    fixture::Fault fault;
    fault.call = "sims.AttendanceXml";
    fault.action = c.action;
    fault.code = static_cast<long>(0x80004005L);
    fault.message = "Unspecified error";
    fault.source = "CESThirdParty";
    fault.description = "SIMS stopped answering";
    components->state().faults.push_back(fault);
    const size_t shown = Prompter().Calls().size();
    EXPECT_EQ(0, Doc().CreateAttCodeArray());
    const std::string all = ShownLine(ShownSince(shown));
    std::printf("[ row ] %s | told: %s\n", c.action, all.c_str());
    EXPECT_NE(std::string::npos, all.find(c.said)) << all;
    EXPECT_EQ(c.reinstall, all.find("resinstall") != std::string::npos) << all;
    const size_t selecting = Prompter().Calls().size();
    EXPECT_EQ(everyone, select());
    EXPECT_EQ("", ShownLine(ShownSince(selecting)));
    components->state().faults.clear();
  }
}
