#include <gtest/gtest.h>
#include <odbcinst.h>

#include <string>
#include <vector>

#include "calllist/DbContactLookup.h"
#include "calllist/ValidationPass.h"
#include "tests/calllist_db/CallListDb.h"
#include "tests/platform_db/FaultInjection.h"

namespace {

using calllist::CallRuleSettings;
using calllist::DbContactLookup;
using calllist::ValidationPass;
using calllist::ValidationPassResult;

CallRuleSettings UkVoiceSchool() {
  CallRuleSettings s;
  s.Country = 1;
  s.CallMode = 1;
  s.SendLateSMS = 1;
  s.SchSTD = "01632";
  s.SchID = 5;
  return s;
}

class ValidationPassTest : public CallListDb {
 protected:
  void SetUp() override {
    CallListDb::SetUp();
    if (HasFatalFailure()) return;
    Open();
  }

  ValidationPassResult RunPass(const CallRuleSettings& settings = UkVoiceSchool()) {
    DbContactLookup lookup(*table.m_pSession, [this] {
      ++busyReads;
      return dbBusy;
    });
    log.clear();
    ValidationPass pass(table, settings, lookup,
                        [this](const std::string& l) { log.push_back(l); });
    return pass.Run();
  }

  bool Logged(const std::string& part) const {
    for (const std::string& l : log)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  int dbBusy = 0;
  int busyReads = 0;
  std::vector<std::string> log;
};

// Rows of every kind the pass meets; the expected columns are what the school's call
// list must show afterwards.
TEST_F(ValidationPassTest, MixedRowsGetTheirStatusAndASecondPassChangesNothing) {
  Exec(
      "INSERT INTO Temp2 (RecID, Selected, Parent2Block) VALUES ('R1', 0, 0), ('R10', 0, -1);"
      "INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('R2', '07700900002'),"
      " ('GLOBAL', '07700900999');"
      "INSERT INTO UnRestricted (StudentID, PhoneNo) VALUES ('R11', '07700900111'),"
      " ('R11', NULL);"
      "INSERT INTO CurrentDay (RecID, SchoolID, CallID, Session, Status, Forename, Surname,"
      " ContactTitle, ContactFirstName, ContactLastName, ContactTitle2, ContactFirstName2,"
      " ContactLastName2, DayPhone, Phone2, Phone3, Email) VALUES"
      // plain row: number spaced out, names in capitals
      " ('R1', 5, 0, 'AM', '', 'tom', 'SMITH', 'MRS', 'ann', 'SMITH', NULL, NULL, NULL,"
      "  '01632 960123', NULL, NULL, 'ann@example.org'),"
      // only number blocked by the school
      " ('R2', 5, 0, 'AM', 'Ready to Call', 'Bo', 'Hill', 'Mr', 'Al', 'Hill', NULL, NULL,"
      "  NULL, '07700900002', NULL, NULL, NULL),"
      // late pupil, texts only, landline only
      " ('R3', 5, 0, 'LATE AM', '', 'Cy', 'Dunn', 'Ms', 'Di', 'Dunn', NULL, NULL, NULL,"
      "  '01632960222', NULL, NULL, NULL),"
      // first contact missing, the same number twice
      " ('R4', 5, 0, 'PM', NULL, 'Ed', 'Fox', NULL, NULL, NULL, 'Mrs', 'Flo', 'Fox',"
      "  '07700900004', '07700900004', NULL, NULL),"
      // cancelled, no contact name: keeps its status
      " ('R5', 5, 0, 'AM', 'Cancelled by user ', 'Gus', 'Ash', NULL, NULL, NULL, NULL, NULL,"
      "  NULL, '07700900005', NULL, NULL, NULL),"
      // already called
      " ('R6', 5, 777, 'AM', 'Aware ', 'Hal', 'Orr', 'Mr', 'Ian', 'Orr', NULL, NULL, NULL,"
      "  '07700900006', NULL, NULL, NULL),"
      // numbers with letters, brackets, plus sign, too short, too long
      " ('R7', 5, 0, 'AM', '', 'Jo', 'Kay', 'Mr', 'Ken', 'Kay', NULL, NULL, NULL,"
      "  'abc', '12', '0123456789012345678', 'not an address'),"
      // an empty row
      " ('', 5, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
      "  NULL, NULL),"
      // no contact name at all, a good number
      " ('R9', 5, 0, 'AM', '', 'amy', 'LEE', NULL, NULL, NULL, NULL, NULL, NULL,"
      "  '07700900009', NULL, NULL, NULL),"
      // parent 2 blocked: the second contact and its number go
      " ('R10', 5, 0, 'AM', '', 'Lu', 'May', 'Mr', 'Max', 'May', 'Mrs', 'Nia', 'May',"
      "  '07700900010', NULL, '07700900110', NULL),"
      // no number of its own, one added by the school
      " ('R11', 5, 0, 'AM', '', 'Ola', 'Pym', 'Mr', 'Pat', 'Pym', NULL, NULL, NULL,"
      "  NULL, NULL, NULL, NULL),"
      // another school's row is validated as well; a number on the global block list
      " ('R12', 9, 0, 'PM', '', 'Quin', 'Roe', 'Mr', 'Ray', 'Roe', NULL, NULL, NULL,"
      "  '07700900999', '(07700) 900 012', 'tel +07700 900077', NULL);");

  const std::string kColumns =
      "SELECT RecID, Status, DayPhone, Phone2, Phone3, Block1, Block2, ContactTitle,"
      " ContactFirstName, ContactLastName, ContactLastName2, Forename, Surname, Email,"
      " Phone1Desc FROM CurrentDay ORDER BY DOSRecID";
  const ValidationPassResult first = RunPass();
  EXPECT_EQ(S_OK, first.Outcome);
  EXPECT_EQ(12, first.Rows);
  EXPECT_EQ(0, first.SaveFailures);

  const std::string expected =
      "R1|Ready to Call|01632960123| | |<null>|<null>|Mrs|Ann|Smith| "
      "|Tom|Smith|ann@example.org|<null>\n"
      "R2|UNABLE to Call|07700900002| | |1|<null>|Mr|Al|Hill| |Bo|Hill| |<null>\n"
      "R3|UNABLE to Text|NONE| | |<null>|<null>|Ms|Di|Dunn| |Cy|Dunn| | \n"
      "R4|Ready to Call|07700900004| | |<null>|<null>|Mrs|Flo|Fox| |Ed|Fox| |<null>\n"
      "R5|Cancelled by user |07700900005| | |<null>|<null>| | | | |Gus|Ash| |<null>\n"
      "R6|Aware |07700900006| | |<null>|<null>|Mr|Ian|Orr| |Hal|Orr| |<null>\n"
      "R7|UNABLE to Call|NONE| | |<null>|<null>|Mr|Ken|Kay| |Jo|Kay| | \n"
      "|UNABLE to find record|NONE| | |<null>|<null>| | | | |<null>|<null>| | \n"
      "R9|Ready to Call|07700900009| | |<null>|<null>| |The parents of amy|Lee| |Amy|Lee| |<null>\n"
      "R10|Ready to Call|07700900010| | |<null>|<null>|Mr|Max|May| |Lu|May| |<null>\n"
      "R11|Ready to Call|07700900111| | |<null>|<null>|Mr|Pat|Pym| |Ola|Pym| |Added by school\n"
      "R12|Ready to Call|07700900999|07700900012|07700900077|1|<null>|Mr|Ray|Roe| |Quin|Roe| "
      "|<null>\n";
  EXPECT_EQ(expected, Dump(kColumns));

  // Why the unusable numbers went, and why the rows cannot be called.
  EXPECT_TRUE(Logged("Validating data"));
  EXPECT_TRUE(Logged("Number 2 (12) for RecID: R7 is too short"));
  EXPECT_TRUE(Logged("Number 3 (0123456789012345678) for RecID: R7 is too long"));
  EXPECT_TRUE(Logged("Number 3 (tel +07700 900077) for RecID: R12 held letters"));
  EXPECT_TRUE(Logged("UNABLE to Call: No unblocked number"));
  EXPECT_TRUE(Logged("Parent 2 Blocked for RecID: R10"));

  // Every pupil is marked selected in the pupil list.
  EXPECT_EQ("R1|-1\nR10|-1\n", Dump("SELECT RecID, Selected FROM Temp2 ORDER BY RecID"));

  // The table object is left unfiltered after its last row.
  EXPECT_TRUE(table.m_strWhere.empty());
  EXPECT_TRUE(table.m_bEOF);

  const std::string all = "SELECT * FROM CurrentDay ORDER BY DOSRecID";
  const std::string afterFirst = Dump(all);
  const ValidationPassResult second = RunPass();
  EXPECT_EQ(S_OK, second.Outcome);
  EXPECT_EQ(afterFirst, Dump(all));
  EXPECT_EQ(12, std::stoi(Dump("SELECT COUNT(*) FROM CurrentDay")));
}

// Another workstation reading the call list while the pass ends: the pass's changes
// cannot be committed, which it reports, and the rows stay as they were until a later
// pass gets through.
TEST_F(ValidationPassTest, ACommitThatFailsIsReportedAndChangesNothing) {
  Exec(
      "INSERT INTO CurrentDay (RecID, SchoolID, CallID, Session, Status, ContactLastName,"
      " DayPhone) VALUES ('R1', 5, 0, 'AM', '', 'Bee', '01632 960001');");
  // A short wait for the other workstation's lock keeps the test quick.
  table.Close();
  ASSERT_TRUE(SQLWritePrivateProfileString("PV_DATA_P", "Timeout", "200", "odbc.ini"));
  Open();
  const std::string before = Dump("SELECT * FROM CurrentDay");

  HeldReadLock reader(env.File("PV_DATA_P.db"), "CurrentDay");
  ASSERT_TRUE(reader.Holding());
  const ValidationPassResult locked = RunPass();
  reader.Release();
  EXPECT_TRUE(FAILED(locked.Outcome));
  EXPECT_TRUE(Logged("Validating data: the changes could not be committed"));
  EXPECT_EQ(before, Dump("SELECT * FROM CurrentDay"));

  EXPECT_EQ(S_OK, RunPass().Outcome);
  EXPECT_EQ("Ready to Call|01632960001\n", Dump("SELECT Status, DayPhone FROM CurrentDay"));
}

TEST_F(ValidationPassTest, MissingContactWaitsWhileTheUploadLockIsTaken) {
  Exec(
      "INSERT INTO CurrentDay (RecID, SchoolID, CallID, Session, Status, Forename, Surname,"
      " DayPhone) VALUES ('R1', 5, 0, 'AM', '', 'Al', 'Bee', NULL);");
  struct Case {
    int busy;
    const char* status;
  };
  const Case cases[] = {{1, "Obtaining parent details"}, {0, "UNABLE to find record"}};
  for (const Case& c : cases) {
    dbBusy = c.busy;
    busyReads = 0;
    RunPass();
    EXPECT_EQ(1, busyReads);
    EXPECT_EQ(std::string(c.status) + "\n", Dump("SELECT Status FROM CurrentDay")) << c.busy;
  }
}

TEST_F(ValidationPassTest, TheFilterIsClearedAndAnEmptyTableEndsAtOnce) {
  table.m_strWhere = "RecID = 'R1'";
  const ValidationPassResult empty = RunPass();
  EXPECT_EQ(S_OK, empty.Outcome);
  EXPECT_EQ(0, empty.Rows);
  EXPECT_TRUE(table.m_strWhere.empty());

  Exec(
      "INSERT INTO CurrentDay (RecID, SchoolID, Status, ContactLastName, DayPhone) VALUES"
      " ('R1', 5, '', 'Bee', '07700900001'), ('R2', 5, '', 'Cee', '07700900002');");
  table.m_strWhere = "RecID = 'R1'";
  EXPECT_EQ(2, RunPass().Rows);
  EXPECT_EQ("Ready to Call\nReady to Call\n", Dump("SELECT Status FROM CurrentDay"));
}

// The pass reads only the columns its rules work on; the others of a row it changes keep
// what is stored, texts and numbers alike.
TEST_F(ValidationPassTest, ColumnsTheRulesDoNotUseKeepWhatIsStored) {
  Exec(
      "INSERT INTO CurrentDay (RecID, SchoolID, Status, ContactLastName, DayPhone, CallID,"
      " Response1, TextMessage, LastAbsent, Marks, Language, Yr, MinsLate) VALUES"
      " ('R1', 5, '', 'Bee', '07700900001', 77, 'Answered', 'note', '01/03/2024', 'N', 3, '9',"
      " 12)");
  const char* const kOthers =
      "SELECT SchoolID, CallID, Response1, TextMessage, LastAbsent, Marks, Language, Yr, MinsLate "
      "FROM CurrentDay";
  const std::string others = Dump(kOthers);
  EXPECT_EQ(1, RunPass().Rows);
  EXPECT_EQ("Ready to Call\n", Dump("SELECT Status FROM CurrentDay"));
  EXPECT_EQ(others, Dump(kOthers));
  EXPECT_EQ("5|77|Answered|note|01/03/2024|N|3|9|12\n", others);
}

TEST_F(ValidationPassTest, LookupReadsTheSchoolsNumbersAsData) {
  Exec(
      "INSERT INTO Temp2 (RecID, Parent2Block) VALUES ('P1', -1), ('P2', 0), ('x'' OR ''1''=''1', "
      "0);"
      "INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('P1', '071'), ('global', '072'),"
      " ('P2', '073');"
      "INSERT INTO UnRestricted (StudentID, PhoneNo) VALUES ('p1', '074'), ('P1', '075');");
  DbContactLookup lookup(*table.m_pSession, nullptr);
  EXPECT_EQ(0, lookup.IsDbBusy());

  struct Case {
    const char* recId;
    bool parent2Blocked;
    const char* blocked;
    const char* added;
  };
  const Case cases[] = {
      {"P1", true, "071 072 ", "074 075 "},  // the id compares without case, as the schema says
      {"P2", false, "072 073 ", ""},
      {"x' OR '1'='1", false, "072 ", ""},  // quotes in an id stay part of the value
      {"none", false, "072 ", ""},
  };
  const auto joined = [](const std::vector<std::string>& numbers) {
    std::string text;
    for (const std::string& n : numbers) text += n + " ";
    return text;
  };
  const auto check = [&](const char* how) {
    for (const Case& c : cases) {
      EXPECT_EQ(c.parent2Blocked, lookup.IsParent2Blocked(c.recId)) << how << c.recId;
      std::vector<std::string> numbers;
      ASSERT_TRUE(lookup.GetBlockedNumbers(c.recId, numbers));
      EXPECT_EQ(c.blocked, joined(numbers)) << how << c.recId;
      ASSERT_TRUE(lookup.GetAddedNumbers(c.recId, numbers));
      EXPECT_EQ(c.added, joined(numbers)) << how << c.recId;
    }
  };
  check("asked pupil by pupil: ");
  // Read for the whole list at once (one pupil listed for two sessions, one in other
  // letters), the same answers; a pupil not on the list is still asked about.
  Exec(
      "INSERT INTO CurrentDay (RecID, SchoolID, Session) VALUES ('P1', 5, 'AM'), ('P1', 5, 'PM'),"
      " ('p2', 5, 'AM'), ('x'' OR ''1''=''1', 5, 'AM');");
  lookup.ReadForListedPupils();
  EXPECT_TRUE(lookup.LastError().empty()) << lookup.LastError();
  check("read for the list: ");
  std::vector<std::string> numbers;
  ASSERT_TRUE(lookup.GetAddedNumbers("p2", numbers));
  EXPECT_EQ("", joined(numbers));
  // What was read for the listed pupils comes from memory from then on.
  Exec("DROP TABLE UnRestricted;");
  ASSERT_TRUE(lookup.GetAddedNumbers("P1", numbers));
  EXPECT_EQ("074 075 ", joined(numbers));
  EXPECT_FALSE(lookup.GetAddedNumbers("none", numbers));

  DbContactLookup another(*table.m_pSession, nullptr);
  Exec("DROP TABLE Restricted;");
  numbers = {"left over"};
  EXPECT_FALSE(another.GetBlockedNumbers("P1", numbers));
  EXPECT_TRUE(numbers.empty());
  EXPECT_FALSE(another.LastError().empty());
  // A list whose numbers cannot be read is asked about pupil by pupil.
  another.ReadForListedPupils();
  EXPECT_FALSE(another.GetBlockedNumbers("P1", numbers));
}

}  // namespace
