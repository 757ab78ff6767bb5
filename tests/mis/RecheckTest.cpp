// The two re-check commands of a helper-program school (Re-check parent contacts, Recheck
// data) against the fake helpers: the helper runs while another connection writes to the
// shared database, and a helper that fails leaves every table of the day as it was.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "testing/helperschool/HelperSchool.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/mis/CancellingFrame.h"
#include "tests/mis/MisDb.h"

namespace {

class Recheck : public MisDb {
 protected:
  void SetUp() override {
    MisDb::SetUp();
    if (HasFatalFailure()) return;
    Doc().SetWaitWindow(&wait);
    Doc().SetMainFrame(&frame);
  }
  void TearDown() override {
    for (const char* name : {"PV_FAKE_SLEEP_MS", "PV_FAKE_NOWRITE", "PV_FAKE_EXIT", "PV_FAKE_CUT",
                             "PV_FAKE_CUT_ONLY", "PV_FAKE_CONTACTS"})
      unsetenv(name);
    Doc().SetMainFrame(nullptr);
    Doc().SetWaitWindow(nullptr);
    MisDb::TearDown();
  }
  CRecordingWaitWindow wait;
  CancellingFrame frame{wait};
  // The day of the school: its pupils, their absences listed and validated.
  void Day(int interfaceType) {
    School(interfaceType);
    Doc().G2Un = "prog-id";
    Doc().G2Url = "sch-1";
    if (interfaceType == 18) {
      // The Progresso REST helper reads the school from the simulator's REST stand-in.
      if (!sim) {
        pv::testing::SimProcess::ExportCaFile();
        sim = std::make_unique<pv::testing::SimProcess>();
        ASSERT_TRUE(sim->Start());
        ASSERT_TRUE(sim->Control("progresso_login", {{"user", "api user"}, {"password", "pw"}}));
      }
      for (const char* kind : {"learners", "contacts", "sessionattendance"})
        ASSERT_TRUE(SetRestData(kind, pv::testing::HelperSchool::Standard()));
      Doc().G2Un = "api user";
      Doc().G2Pw = "pw";
      Doc().V2ProgressoURL = sim->BaseUrl() + "/progresso/v2";
    }
    Doc().ConnectStartupServices();
    ASSERT_LT(0, Doc().GetStudentData());
    Doc().SearchAttendanceData(0);
    Doc().ValidateData();
    ASSERT_NE("", Rows("SELECT RecID FROM CurrentDay"));
  }
  // Every table a re-check clears or writes.
  std::string Tables() {
    return Rows("SELECT * FROM CurrentDay ORDER BY DOSRecID") + "--\n" +
           Rows("SELECT * FROM Temp2 ORDER BY RecID") + "--\n" +
           Rows("SELECT * FROM SEEMISParent ORDER BY RecID");
  }
  bool RunBegun() {
    for (const auto& run : Runs())
      for (const auto& field : run)
        if (field == "students" || field == "contacts" ||
            field.find(" contacts") != std::string::npos)
          return true;
    return false;
  }

  bool SetRestData(const char* kind, const pv::testing::HelperSchool& school) {
    return sim->Control(
        "progresso_data",
        {{"kind", kind}, {"xml", pv::testing::ProgressoRestXml(school, kind, "07/03/2024")}});
  }
  std::unique_ptr<pv::testing::SimProcess> sim;

  struct Command {
    const char* name;
    std::function<void(CParvistoPDoc&)> run;
  };
  const Command commands_[2] = {
      {"Re-check parent contacts", [](CParvistoPDoc& d) { d.OnRecheckParentContacts(); }},
      {"Recheck data", [](CParvistoPDoc& d) { d.RecheckData(); }},
  };
};

// While the helper runs, another workstation's write gets the database at once (no busy
// wait): nothing of the command holds it. The command then reads what the helper wrote.
TEST_F(Recheck, AnotherConnectionWritesWhileTheHelperRuns) {
  for (int type : {16, 17}) {
    for (const Command& command : commands_) {
      SCOPED_TRACE(std::to_string(type) + " " + command.name);
      Exec("DELETE FROM CurrentDay; DELETE FROM Temp2; DELETE FROM SEEMISParent;");
      ASSERT_NO_FATAL_FAILURE(Day(type));
      Exec("UPDATE CurrentDay SET ContactFirstName='stale' WHERE RecID='P01'");
      std::filesystem::remove(Prog("fake-record.txt"));
      setenv("PV_FAKE_SLEEP_MS", "1500", 1);
      bool wroteMeanwhile = false;
      std::string otherError;
      std::thread other([&] {
        for (int i = 0; i < 400 && !RunBegun(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(25));
        wroteMeanwhile =
            OtherWorkstationWrites("INSERT INTO CurrentDay (SchoolID, RecID, Session) VALUES (" +
                                       std::to_string(Doc().SchID + 1) + ", 'Q01', 'AM')",
                                   &otherError);
      });
      command.run(Doc());
      other.join();
      unsetenv("PV_FAKE_SLEEP_MS");
      EXPECT_TRUE(wroteMeanwhile) << otherError;
      EXPECT_EQ("Q01\n", Rows("SELECT RecID FROM CurrentDay WHERE SchoolID <> " +
                              std::to_string(Doc().SchID)));
      Exec("DELETE FROM CurrentDay WHERE RecID = 'Q01'");
      EXPECT_NE("0\n", Rows("SELECT COUNT(*) FROM Temp2"));
      if (std::string(command.name) == "Re-check parent contacts") {
        EXPECT_EQ("Anne\n", Rows("SELECT ContactFirstName FROM CurrentDay WHERE RecID='P01'"));
      }
    }
  }
}

// A helper that fails in the fetch step stops the command before anything is cleared:
// the call list, the pupil list and the staged contacts stay as they were, and the
// office reads what happened and that nothing was changed. A helper that hangs is
// stopped by Cancel on the please-wait window, on each of Fennimor.exe's runs too.
TEST_F(Recheck, AHelperThatFailsLeavesTheDayAsItWas) {
  struct Failure {
    const char* what;
    const char* env;  // nullptr: the helper program is not there
    const char* value;
    const char* said;
  } const failures[] = {
      {"exits non-zero and writes nothing", "PV_FAKE_EXIT", "3", "ended without writing"},
      {"is not there", nullptr, nullptr, "could not be started"},
      {"hangs until Cancel", "PV_FAKE_SLEEP_MS", "60000",
       "was stopped before it finished (Cancel)"},
  };
  struct Kind {
    int type;
    const char* folder;
    const char* program;
  } const kinds[] = {{16, "Progresso", "Fennimor.exe"}, {17, "Scholarpack", "Gaskolin.exe"}};
  for (const Kind& kind : kinds) {
    for (const Command& command : commands_) {
      for (const Failure& f : failures) {
        SCOPED_TRACE(std::to_string(kind.type) + " " + command.name + ": the helper " + f.what);
        Exec("DELETE FROM CurrentDay; DELETE FROM Temp2; DELETE FROM SEEMISParent;");
        ASSERT_NO_FATAL_FAILURE(Day(kind.type));
        const std::string before = Tables();
        const bool hangs = f.env != nullptr && std::string(f.env) == "PV_FAKE_SLEEP_MS";
        if (f.env != nullptr) {
          setenv(f.env, f.value, 1);
          if (!hangs) setenv("PV_FAKE_NOWRITE", "1", 1);
        } else {
          std::filesystem::remove(Prog(std::string(kind.folder) + "/" + kind.program));
        }
        frame.cancelAt = hangs ? 3 : -1;
        frame.pumps = 0;
        const size_t shown = Prompter().Calls().size();
        const auto pressed = std::chrono::steady_clock::now();
        command.run(Doc());
        const auto took = std::chrono::steady_clock::now() - pressed;
        frame.cancelAt = -1;
        if (hangs) {
          EXPECT_LT(took, std::chrono::seconds(20));
        }
        for (const char* name : {"PV_FAKE_EXIT", "PV_FAKE_NOWRITE", "PV_FAKE_SLEEP_MS"})
          unsetenv(name);
        EXPECT_EQ(before, Tables());
        ASSERT_LT(shown, Prompter().Calls().size());
        const std::string message = Prompter().Calls().back().text;
        std::printf("[ row ] %d | %s | the helper %s | %.1f s | told: %s\n", kind.type,
                    command.name, f.what, std::chrono::duration<double>(took).count(),
                    message.substr(0, message.find("\n\n")).c_str());
        EXPECT_NE(std::string::npos, message.find(f.said)) << message;
        EXPECT_NE(std::string::npos, message.find("Nothing has been changed")) << message;
        EXPECT_NE(std::string::npos, message.find(std::string("Please run ") + command.name))
            << message;
      }
    }
  }
}

// Re-check parent contacts on a helper whose contacts file is cut part way, or valid but
// holding none or one of the school's contacts (on Progresso REST: the REST service's
// contacts answer, while its learners answer still names every contact): no listed
// pupil's contacts are cleared.
// A file that cannot be read stops the command before anything changes; a pupil who had
// contacts and whom the file leaves out keeps them, by name, or, when the file gave none
// of them anything, nothing is changed; it is said in words either way.
TEST_F(Recheck, AContactsFileCutOrHoldingPartOfTheSchoolClearsNoContacts) {
  struct Kind {
    int type;
    const char* contactsFile;
  } const kinds[] = {{16, "ParentContacts.xml"},
                     {17, "ScholarPackContacts.xml"},
                     {19, "students.xml"},
                     {20, "contacts.xml"},
                     {18, nullptr}};
  struct Shape {
    const char* name;
    const char* cut;       // PV_FAKE_CUT for the contacts file alone, or nullptr
    const char* contacts;  // PV_FAKE_CONTACTS, or nullptr
    const char* said;      // nullptr: "left as before" or "Nothing has been changed"
  } const shapes[] = {
      {"cut part way", "700", nullptr, "could not be read"},
      {"valid, no contact", nullptr, "0", "listed pupils who had contacts before"},
      {"valid, one contact", nullptr, "1", nullptr},
  };
  const char* const kContacts =
      "SELECT RecID, Session, ContactFirstName, ContactLastName, ContactFirstName2, DayPhone, "
      "Phone2, Phone3 FROM CurrentDay ORDER BY RecID, Session";
  const std::string kNoContact =
      " FROM CurrentDay WHERE TRIM(COALESCE(ContactFirstName, '')) = '' AND "
      "TRIM(COALESCE(ContactLastName, '')) = '' AND TRIM(COALESCE(ContactLastName2, '')) = ''";
  const std::string kWithoutContacts = "SELECT COUNT(*)" + kNoContact;
  for (const Kind& kind : kinds) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(std::to_string(kind.type) + ": the contacts file " + shape.name);
      Exec("DELETE FROM CurrentDay; DELETE FROM Temp2; DELETE FROM SEEMISParent;");
      // Another kind's files of the same name are no files of this helper.
      for (const char* name : {"students.xml", "contacts.xml", "attendancesessions.xml"})
        std::filesystem::remove(Prog(name));
      ASSERT_NO_FATAL_FAILURE(Day(kind.type));
      // The rows to re-check: all, none sent yet.
      const std::string before = Tables();
      const std::string contactsBefore = Rows(kContacts);
      const std::string unableBefore =
          Rows("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'UNABLE%'");
      const std::string withoutContacts = Rows(kWithoutContacts);
      const std::string noneBefore = Rows("SELECT RecID" + kNoContact);
      if (kind.contactsFile == nullptr) {
        if (shape.cut != nullptr) {
          ASSERT_TRUE(
              sim->SetAfterWorkFailure("after_cut", "/progresso/v2/contacts", 0, atoi(shape.cut)));
        }
        if (shape.contacts != nullptr) {
          pv::testing::HelperSchool part = pv::testing::HelperSchool::Standard();
          part.KeepFirstContacts(std::strtoul(shape.contacts, nullptr, 10));
          ASSERT_TRUE(SetRestData("contacts", part));
        }
      } else {
        if (shape.cut != nullptr) {
          setenv("PV_FAKE_CUT", shape.cut, 1);
          setenv("PV_FAKE_CUT_ONLY", kind.contactsFile, 1);
        }
        if (shape.contacts != nullptr) setenv("PV_FAKE_CONTACTS", shape.contacts, 1);
      }
      const size_t shown = Prompter().Calls().size();
      Doc().OnRecheckParentContacts();
      for (const char* name : {"PV_FAKE_CUT", "PV_FAKE_CUT_ONLY", "PV_FAKE_CONTACTS"})
        unsetenv(name);
      if (kind.contactsFile == nullptr) {
        ASSERT_TRUE(sim->ClearFailure());
        ASSERT_TRUE(SetRestData("contacts", pv::testing::HelperSchool::Standard()));
      }
      std::string said;
      for (size_t i = shown; i < Prompter().Calls().size(); ++i)
        said += Prompter().Calls()[i].text + "\n";
      EXPECT_EQ(shown + 1, Prompter().Calls().size()) << said;
      const bool stopped = said.find("Nothing has been changed") != std::string::npos;
      std::printf("[ row ] %d | %s | told: %s | changed: %s\n", kind.type, shape.name,
                  said.substr(0, said.find("\n\n", said.find("\n\n") + 2)).c_str(),
                  Tables() == before ? "no" : "yes");
      const auto number = [&](const std::string& sql) {
        std::string n = Rows(sql);
        if (!n.empty()) n.pop_back();
        return n;
      };
      std::printf(
          "[ row ] %d | %s | rows without contacts: %s -> %s, unable: %s -> %s\n", kind.type,
          shape.name, withoutContacts.substr(0, withoutContacts.size() - 1).c_str(),
          number(kWithoutContacts).c_str(), unableBefore.substr(0, unableBefore.size() - 1).c_str(),
          number("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'UNABLE%'").c_str());
      // The REST helper saves nothing of an answer that broke off.
      const char* const expected = kind.contactsFile == nullptr && shape.cut != nullptr
                                       ? "ended without writing Contacts.xml"
                                       : shape.said;
      if (expected != nullptr) {
        EXPECT_NE(std::string::npos, said.find(expected)) << said;
        EXPECT_TRUE(stopped) << said;
      }
      if (stopped) {
        EXPECT_EQ(before, Tables());
        EXPECT_NE(std::string::npos, said.find("Please run Re-check parent contacts again"))
            << said;
      } else {
        EXPECT_NE(std::string::npos, said.find("left as before")) << said;
        // A pupil the MIS gives no contact, today as before, is not one the file left out.
        std::istringstream none(noneBefore);
        for (std::string pupil; std::getline(none, pupil);)
          EXPECT_EQ(std::string::npos, said.find("(pupil " + pupil + ")")) << said;
        // A row keeps its contacts or has the one contact the file gave; none loses them.
        EXPECT_EQ(withoutContacts, Rows(kWithoutContacts));
        EXPECT_EQ(unableBefore,
                  Rows("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'UNABLE%'"));
      }
      // With the helper mended, the next press reads every pupil's contacts again.
      Doc().OnRecheckParentContacts();
      EXPECT_EQ(contactsBefore, Rows(kContacts));
    }
  }
}

}  // namespace
