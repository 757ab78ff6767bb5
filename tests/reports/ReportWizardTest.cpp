/*
 * Drives the report wizard, the last-used-report download, the pupil search and the other-reports
 * dialog, with scripted prompter answers standing in for the user and a simulator for the service.
 * A test queues its answers first and then calls the document or dialog, because the pages take
 * their fields from the prompter while that call runs. Results are read back from the requests the
 * simulator received, the rows in the local database, the day log and the addresses handed to the
 * opener. Requests and log text pile up within a test, so loops clear the requests or remember a
 * log offset before looking.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <stdexcept>

#include <string>
#include <vector>

#include "core/MainFrameModel.h"
#include "platform/Clock.h"
#include "platform/OdbcSession.h"
#include "reports/OtherReportsDlg.h"
#include "reports/ReportWizardRules.h"
#include "reports/Wizard2a.h"
#include "tests/platform_db/FaultInjection.h"
#include "tests/reports/ReportsFixture.h"

namespace {

// Keeps the view mode indexes in the order they were set, so a test can check both the value and
// that it was set exactly once.
class RecordingFrame : public IMainFrame {
 public:
  void ToggleSideBar() override {}
  void SetViewModeCombo(int index) override { combo.push_back(index); }
  void RefreshQuickLaunch() override {}
  void UpdateListBackground() override {}
  bool PumpMessages() override { return true; }
  std::vector<int> combo;
};

class ReportWizardTest : public ReportsFixture {
 protected:
  void SetUp() override {
    ReportsFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function only, so without this check
    // the lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    Doc().SetMainFrame(&frame);
    Doc().AddView(model.get());  // the Quick Launch pane's place
    Doc().AddView(model.get());  // the call list
  }
  void TearDown() override {
    // The document holds the address of a member of this test, so it is detached before the base
    // class takes the rest down.
    Doc().SetMainFrame(nullptr);
    ReportsFixture::TearDown();
  }
  // The wizard's pages as the user left them after Finish.
  void Finish(const std::string& report, const std::string& group, const std::string& value,
              const std::string& name, int numberIndex) {
    // Only queues the answers; the caller still has to run OnReportWizard. The dates are day
    // first: 05/01/2009 is 5 January and goes out as 2009-01-05.
    Prompter().PushFields({{"Report", report},
                           {"NumberIndex", std::to_string(numberIndex)},
                           {"Group", group},
                           {"GroupValue", value},
                           {"NameText", name},
                           {"StartDate", "05/01/2009"},
                           {"EndDate", "09/01/2009"},
                           {"Finished", "1"}});
  }
  // One record for pupil 1001, filed under the given method number. The ASSERT leaves this helper
  // only, so a failure here is reported but the calling test goes on.
  void AddRecords(int method) {
    ASSERT_TRUE(sim->AddResult({{"call_ID", "7001"},
                                {"student_ID", "1001"},
                                {"first_name", "Amy"},
                                {"last_name", "Adams"},
                                {"run_time", "4"}},
                               method));
  }

  RecordingFrame frame;
};

// Follows the wizard's choices from the pages to the request, the display mode, the combo and the
// stored rows, one table row per combination.
TEST_F(ReportWizardTest, ChoicesReachTheServiceAsFormValues) {
  // The service answers both GetResp requests alike; its scripted records are method 1.
  for (int method : {1, 2, 11}) AddRecords(method);
  // What is sent can differ from what was picked: the group "Surname" goes out as "Individual",
  // with the typed "Smith" as param, while "Year group" goes out unchanged with the list value
  // "Y7".
  struct Case {
    const char* report;
    const char* group;
    const char* value;
    const char* name;
    int numberIndex;
    const char* method;
    const char* sentGroup;
    const char* sentParam;
    const char* sentNumber;  // nullptr: no nNum key
    int displayMode;
  } cases[] = {
      {"Persistent Truants", "Year group", "Y7", "", 3, "GetPersistantReport2", "Year group", "Y7",
       "3", kModePersistentReport},
      {"Absent Report", "Surname", "", "Smith", 0, "GetResp", "Individual", "Smith", nullptr,
       kModeAbsenceReport},
      {"Absent Report", "Individual Student", "", "1001", 0, "GetResp", "Individual Student",
       "1001", nullptr, kModeAbsenceReport},
      {"Check Telephone Numbers", "All pupils", "", "", 0, "GetCheckPhoneReport", "All pupils", "",
       "0", kModePhoneCheck},
      {"Persistent Truants", "Class group", "7B", "", 0, "GetPersistantReport2", "Class group",
       "7B", "0", kModePersistentReport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.report) + " / " + c.group);
    // Forgets the previous case's requests, since two cases share a report method and the count
    // below must be exactly one.
    ASSERT_TRUE(sim->ClearRequests());
    // The row of school 5 has to be replaced by the report; the row of school 6 is there to show
    // that another school's rows are left alone.
    Exec(
        "DELETE FROM ReportWizard; INSERT INTO ReportWizard (SchoolID, RecID) VALUES (5, 'old'), "
        "(6, 'other school')");
    frame.combo.clear();
    // Back to a mode no case expects, so the check further down cannot pass on what the previous
    // case left behind.
    Doc().m_nDisplayMode = kModeCurrentDay;
    Finish(c.report, c.group, c.value, c.name, c.numberIndex);
    Doc().OnReportWizard();

    const auto sent = SentTo(c.method);
    // Fatal, because sent[0] does not exist when nothing was sent.
    ASSERT_EQ(1u, sent.size());
    const SimProcess::Request& r = sent[0];
    EXPECT_EQ("5", r.Form("ID"));
    EXPECT_EQ("2009-01-05", r.Form("start"));
    EXPECT_EQ("2009-01-09", r.Form("end"));
    EXPECT_EQ(c.sentGroup, r.Form("group"));
    EXPECT_EQ(c.sentParam, r.Form("param"));
    // Looked for in the raw body, so that a key left out is told apart from a key sent without a
    // value. The Absent Report rows expect it left out.
    EXPECT_EQ(c.sentNumber != nullptr, r.body.find("nNum=") != std::string::npos);
    if (c.sentNumber) {
      EXPECT_EQ(c.sentNumber, r.Form("nNum"));
    }

    EXPECT_EQ(c.displayMode, Doc().m_nDisplayMode);
    EXPECT_EQ(std::vector<int>{2}, frame.combo);
    // The period chosen stays for the empty report's printed heading.
    const auto day = [](std::int64_t t) {
      // Turns the stored time back into local day, month and year. The text takes ten characters
      // and a terminator, which fits the 16 bytes.
      const std::tm tm = pv::LocalTime(t);
      char text[16];
      std::strftime(text, sizeof text, "%d/%m/%Y", &tm);
      return std::string(text);
    };
    EXPECT_EQ("05/01/2009", day(Doc().m_tReportFrom));
    EXPECT_EQ("09/01/2009", day(Doc().m_tReportTo));
    // Descending school order puts school 6 first: its row survives, and 'old' of school 5 has
    // given way to the fetched pupil 1001.
    EXPECT_EQ("other school\n1001\n",
              Dump("SELECT RecID FROM ReportWizard ORDER BY SchoolID DESC"));
    // The document keeps the group as it was sent, so the surname case holds "Individual" here
    // too.
    EXPECT_EQ(c.sentGroup, Doc().m_strReportParams[1]);
  }
}

// Runs through the ways a report can end without rows: cancelled, no records, a refused reply and
// a malformed one.
TEST_F(ReportWizardTest, CancelledOrEmptyReports) {
  Exec("INSERT INTO ReportWizard (SchoolID, RecID) VALUES (5, 'kept')");
  // Cancel on any page leaves the finished flag unset: nothing is asked or changed.
  for (int page = 1; page <= 3; ++page) {
    Prompter().PushFields({{"Report", "Absent Report"}, {"Group", "All pupils"}}, IDCANCEL);
    Doc().OnReportWizard();
  }
  EXPECT_TRUE(sim->Requests().empty());
  // The row inserted above is still there, so a cancelled wizard has not cleared the school's old
  // report.
  EXPECT_EQ(1, Count("ReportWizard"));
  EXPECT_EQ(kModeCurrentDay, Doc().m_nDisplayMode);
  EXPECT_TRUE(frame.combo.empty());

  // No records: the rows are gone, the message shown, and the list back at what it
  // showed.
  Finish("Absent Report", "All pupils", "", "", 0);
  Doc().OnReportWizard();
  // Unlike a cancel, a finished report clears the school's rows even when the service has none to
  // put in their place.
  EXPECT_EQ(0, Count("ReportWizard"));
  const auto& box = Prompter().Calls().back();
  EXPECT_EQ("There were no data to retrieve for specified dates", box.text);
  EXPECT_EQ("Reports", box.caption);
  // The cancelled runs recorded nothing, so this single 0 comes from the empty report putting the
  // combo back to the current day.
  EXPECT_EQ(std::vector<int>{0}, frame.combo);
  EXPECT_EQ(kModeCurrentDay, Doc().m_nDisplayMode);

  // Replies that name an entity nothing declares, or declare their own, are refused with
  // the reason: no row is written with "&e;" for a name.
  for (const std::string& doctype : {std::string(), std::string("<!DOCTYPE xml [<!ENTITY e \"Eve\">]>")}) {
    SCOPED_TRACE(doctype);
    // In the first round doctype is empty and &e; names nothing; in the second the reply declares
    // e as "Eve". The user sees the same message both times, and only the log tells the two
    // reasons apart.
    ASSERT_TRUE(sim->SetReply("GetResp", "<?xml version=\"1.0\"?>" + doctype +
                                             "<xml><Call><call_ID>7001</call_ID><student_ID>1001"
                                             "</student_ID><first_name>&e;</first_name>"
                                             "<last_name>Adams</last_name></Call></xml>"));
    Finish("Absent Report", "All pupils", "", "", 0);
    Doc().OnReportWizard();
    EXPECT_EQ("There were no data to retrieve for specified dates",
              Prompter().Calls().back().text);
    // Count pastes its argument after FROM, so a WHERE clause can follow the table name.
    EXPECT_EQ(0, Count("ReportWizard WHERE SchoolID = 5"));
    EXPECT_NE(std::string::npos, DayLog().find(doctype.empty() ? "the reference &e; names no declared entity"
                                                               : "declares entities of its own"))
        << DayLog();
  }
  // Takes the canned reply away so that the last step meets the failure mode set below.
  ASSERT_TRUE(sim->ClearReply("GetResp"));

  // A broken reply counts as none.
  ASSERT_TRUE(sim->SetFailure("badxml"));
  Finish("Absent Report", "All pupils", "", "", 0);
  Doc().OnReportWizard();
  EXPECT_EQ("There were no data to retrieve for specified dates", Prompter().Calls().back().text);
}

// An empty answer leads to exactly one repeat of the request, and the rows of the earlier download
// are gone afterwards.
TEST_F(ReportWizardTest, LastUsedReportTriesOnceMore) {
  Exec("INSERT INTO PreviousDay (SchoolID, RecID) VALUES (5, 'yesterday')");
  Doc().OnGetLastDayUsedReport();
  const auto sent = SentTo("GetLastUsed");
  // The first request and its one repeat; the checks below read the repeat, which carries the same
  // kind of form values.
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ("5", sent[1].Form("nSchoolID"));
  EXPECT_EQ("All pupils", sent[1].Form("sGroup"));
  EXPECT_EQ("", sent[1].Form("sParam"));
  EXPECT_EQ(kModePreviousDay, Doc().m_nDisplayMode);
  EXPECT_EQ(std::vector<int>{1}, frame.combo);
  EXPECT_EQ(0, Count("PreviousDay"));
  const std::string log = DayLog();
  EXPECT_NE(std::string::npos, log.find("Getting Last Used Report for 5"));
  EXPECT_NE(std::string::npos, log.find("0 lines found...Trying to run report again"));
  EXPECT_NE(std::string::npos, log.find("\t0 lines found"));

  // With records one request is enough, and the start-up's service runs the same.
  ASSERT_TRUE(sim->ClearRequests());
  // Records filed under 17 are the ones GetLastUsed answers with, so from here on the first
  // request finds data.
  AddRecords(17);
  // Fills in m_DayServices; the ASSERT below makes sure the callback is set, since calling an
  // empty std::function throws.
  Doc().ConnectStartupServices();
  ASSERT_TRUE(Doc().m_DayServices.GetLastUsedReport);
  EXPECT_EQ(0, Doc().m_DayServices.GetLastUsedReport());
  EXPECT_EQ(1u, SentTo("GetLastUsed").size());
  EXPECT_EQ(1, Count("PreviousDay"));
}

// The previous day's results fetched while another workstation holds the database for
// longer than the download waits: none is stored one by one as the database comes free
// part way (which kept some, so that the next start, finding PreviousDay filled, never
// asked for the others again). Nothing is kept, the log says so, and the next start,
// finding PreviousDay empty, fetches them all.
TEST_F(ReportWizardTest, PreviousDayResultsThatMetABusyDatabaseAreAskedForAgain) {
  const char* const pupils[] = {"1001", "1002", "1003"};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(sim->AddResult({{"call_ID", std::to_string(7001 + i)},
                                {"student_ID", pupils[i]},
                                {"first_name", "Amy"},
                                {"last_name", "Adams"}},
                               17));
  // Another workstation in the middle of a change; it finishes as the second result's
  // row is written.
  OdbcSession other;
  ASSERT_EQ(S_OK, other.Open("PV_DATA_P"));
  // Opened before the download starts, so that its first write already meets the busy database.
  ASSERT_EQ(S_OK, other.BeginTransaction(true));
  int inserts = 0;
  // The counter moves only for inserts into PreviousDay, because && stops at the first false
  // condition. At the second one the other session lets go, which is when storing row by row would
  // begin to succeed.
  Doc().GetLocalSession()->SetStatementObserver([&](const std::string& sql) {
    if (sql.find("INSERT INTO [PreviousDay]") == 0 && ++inserts == 2 && other.InTransaction())
      other.RollbackTransaction();
  });
  Doc().ConnectStartupServices();
  ASSERT_TRUE(Doc().m_DayServices.GetLastUsedReport);
  // The return is 0 although nothing gets stored, so the row count and the log have to show the
  // outcome.
  EXPECT_EQ(0, Doc().m_DayServices.GetLastUsedReport());
  // The observer refers to locals of this test and must not outlive them in the session.
  Doc().GetLocalSession()->SetStatementObserver(nullptr);
  // If no second insert was attempted, the transaction is still open and would block the next
  // start's writes.
  if (other.InTransaction()) other.RollbackTransaction();
  EXPECT_EQ(0, Count("PreviousDay"));
  const std::string log = DayLog();
  EXPECT_NE(std::string::npos, log.find("GetResponsesXML: the 3 result(s) fetched could not be "
                                        "stored"))
      << log;
  EXPECT_NE(std::string::npos,
            log.find("Last Used Report not stored - it will be asked for again at the next start"))
      << log;

  // The next start finds PreviousDay empty and asks again: every result is kept.
  EXPECT_EQ(0, Doc().m_DayServices.GetLastUsedReport());
  EXPECT_EQ(3, Count("PreviousDay"));
}

// A previous-day download that fails part way keeps nothing and says nothing was stored:
// PreviousDay kept in part would count as done, and the next start would never ask for
// the rest. Once the cause is gone the next start fetches them all.
TEST_F(ReportWizardTest, APreviousDayDownloadThatFailsPartWayIsAskedForAgainWhole) {
  // The faults strike at different stages: while a row is written, after all rows when the commit
  // comes, and as an exception thrown between rows.
  enum class Fault { kRowRefused, kCommitRefused, kErrorPartWay };
  struct Case {
    const char* name;
    Fault fault;
    const char* logged;
  };
  const Case cases[] = {
      {"the second row refused", Fault::kRowRefused, "could not be stored ("},
      {"the commit refused: another workstation reads the file", Fault::kCommitRefused,
       "the results could not be committed"},
      {"an error after the first row", Fault::kErrorPartWay,
       "stopped by an error (reply element lost)"},
  };
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(sim->AddResult({{"call_ID", std::to_string(7001 + i)},
                                {"student_ID", std::to_string(1001 + i)},
                                {"first_name", "Amy"},
                                {"last_name", "Adams"}},
                               17));
  Doc().ConnectStartupServices();
  ASSERT_TRUE(Doc().m_DayServices.GetLastUsedReport);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before ended with three stored rows, so each fault has to start from an empty
    // table again.
    Exec("DELETE FROM PreviousDay");
    // The log keeps growing over the rounds; searching from this offset keeps an earlier round's
    // lines from satisfying the checks.
    const size_t logBefore = DayLog().size();
    // Declared outside the observer so that the lock taken inside it lasts until the download has
    // ended.
    std::unique_ptr<HeldReadLock> reader;
    int inserts = 0;
    // Refuses pupil 1002, the second of three. ABORT undoes the failing statement alone, so the
    // first row goes away only if the download rolls its transaction back.
    if (c.fault == Fault::kRowRefused)
      Exec("CREATE TRIGGER refuse BEFORE INSERT ON PreviousDay WHEN NEW.RecID = '1002' "
           "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
    Doc().GetLocalSession()->SetStatementObserver([&](const std::string& sql) {
      if (sql.find("INSERT INTO [PreviousDay]") != 0) return;
      ++inserts;
      // Taken at the first insert, when the download is already writing: the reader leaves the
      // inserts alone and gets in the way of the commit.
      if (c.fault == Fault::kCommitRefused && inserts == 1)
        reader = std::make_unique<HeldReadLock>(env.File("PV_DATA_P.db"), "Temp2");
      if (c.fault == Fault::kErrorPartWay && inserts == 2)
        throw std::runtime_error("reply element lost");
    });
    if (c.fault == Fault::kErrorPartWay) Prompter().Push(IDOK);
    EXPECT_EQ(0, Doc().m_DayServices.GetLastUsedReport());
    Doc().GetLocalSession()->SetStatementObserver(nullptr);
    // The lock and the trigger have to be gone before the second call, which is expected to store
    // everything.
    reader.reset();
    if (c.fault == Fault::kRowRefused) Exec("DROP TRIGGER refuse");
    EXPECT_EQ(0, Count("PreviousDay"));
    const std::string log = DayLog().substr(logBefore);
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    EXPECT_NE(std::string::npos, log.find("they will be asked for again at the next start"))
        << log;
    EXPECT_NE(std::string::npos,
              log.find("Last Used Report not stored - it will be asked for again at the next start"))
        << log;
    // The count line belongs to a download that was stored; seeing it here would make a failure
    // look like an empty day.
    EXPECT_EQ(std::string::npos, log.find("lines found")) << log;

    // The next start finds PreviousDay empty and asks again: every result is kept.
    EXPECT_EQ(0, Doc().m_DayServices.GetLastUsedReport());
    EXPECT_EQ(3, Count("PreviousDay"));
    EXPECT_NE(std::string::npos, DayLog().find("\t3 lines found", logBefore));
  }
}

// Needs no fixture: these rules work on plain values, without a document, database or service.
TEST(ReportWizardPages, ListsAndRules) {
  EXPECT_EQ(
      (std::vector<std::string>{"Absent Report", "Persistent Truants", "Check Telephone Numbers"}),
      reports::ReportNames());
  struct Box {
    const char* report;
    bool shown;
    const char* label;
  } boxes[] = {{"Absent Report", false, ""},
               {"Persistent Truants", true, "Days absent"},
               {"Check Telephone Numbers", true, "Instances"}};
  for (const Box& b : boxes) {
    const reports::NumberBox box = reports::NumberBoxFor(b.report);
    EXPECT_EQ(b.shown, box.shown) << b.report;
    EXPECT_EQ(b.label, box.label);
    if (b.shown) {
      // selected is an index into NumberEntries, not the number itself, so the entry is looked up;
      // both shown boxes start at "4".
      EXPECT_EQ("4", reports::NumberEntries()[static_cast<size_t>(box.selected)]);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"All pupils", "Year group", "Class group", "House group",
                                      "Individual Student", "Surname"}),
            reports::GroupNames(1));
  // The same list without "Individual Student", so positions after it shift: "Surname" is the
  // sixth entry above and the fifth here.
  EXPECT_EQ((std::vector<std::string>{"All pupils", "Year group", "Class group", "House group",
                                      "Surname"}),
            reports::GroupNames(6));
  EXPECT_EQ(reports::GroupChoice::kName, reports::GroupChoiceFor("Surname").kind);
  EXPECT_EQ("Insert House Group", reports::GroupChoiceFor("House group").prompt);
  EXPECT_EQ(reports::GroupChoice::kNothing, reports::GroupChoiceFor("All pupils").kind);

  using reports::Page2Step;
  // An empty name holds the page only while the name box is shown. A name with "*" for an
  // individual student, such as "Smi*", has to be confirmed first, while a surname goes straight
  // on.
  struct Next {
    bool shown;
    const char* name;
    const char* group;
    Page2Step step;
  } steps[] = {{false, "", "All pupils", Page2Step::kGoOn},
               {true, "", "Surname", Page2Step::kStay},
               {true, "", "Individual Student", Page2Step::kStay},
               {true, "Smi*", "Individual Student", Page2Step::kConfirmPupil},
               {true, "Smith", "Surname", Page2Step::kGoOn}};
  for (const Next& n : steps)
    EXPECT_EQ(n.step, reports::Page2Next(n.shown, n.name, n.group)) << n.group << n.name;
}

// Red appears once although two pupils have it, and the blank house is dropped. Green is filtered
// for workstation 3; the filter on Blue belongs to workstation 4 and does not count here.
TEST_F(ReportWizardTest, HouseGroupsLeaveOutFilteredAndEmptyHouses) {
  Exec(
      "INSERT INTO Temp2 (RecID, House) VALUES ('1','Red'),('2','Blue'),('3',''),('4','Green'),"
      "('5','Red'); INSERT INTO Filter (ID, FilterData, WSID) VALUES (2,'Green',3),(2,'Blue',4)");
  EXPECT_EQ((std::vector<std::string>{"Blue", "Red"}), reports::HouseGroups(Doc()));
}

TEST_F(ReportWizardTest, ConfirmPupilSearchesTheDaysPupils) {
  // Year 9 is filtered for workstation 3 and hides Smart, while the filter on year 8 belongs to
  // workstation 4, so Smyth stays in the results.
  Exec(
      "INSERT INTO Temp2 (Forename, Surname, Yr, Reg, Yr_Reg, House, RecID) VALUES "
      "('Amy','Smith','7','B','7B','Red','1'),('Ben','Smyth','8','C','8C','Blue','2'),"
      "('Cat','Smart','9','D','9D','Red','3'),('Dan','O Neil','7','B','7B',NULL,'4'),"
      "('Eve','Jones','7','B','7B','Red','5');"
      "INSERT INTO Filter (ID, FilterData, WSID) VALUES (1,'9',3),(1,'8',4)");
  struct Case {
    int filtersetup;
    const char* search;
    std::string ids;
  } cases[] = {
      {1, "Sm*", "1 2"},        // Smart is in a filtered year
      {1, "smith", "1"},        // whole surname, any case
      {1, "Sm", ""},            // without "*" the surname must match whole
      {1, "O'Neil", "4"},       // the apostrophe is searched as a blank; no house is no filter
      {1, "x' OR '1'='1", ""},  // a value, never part of the statement
      {0, "Sm*", "1 2 3"},      // kind-less rows exclude by Yr_Reg and RecID only
  };
  for (const Case& c : cases) {
    Doc().Filtersetup = c.filtersetup;
    CWizard2a dlg;
    Prompter().PushFields({{"Selected", "0"}});
    const int result = dlg.DoModal(&Doc(), c.search, 1);
    std::string ids;
    // The "No match" text is a line in m_Lines as well, so ids are gathered only when there is a
    // real match, joined with blanks as in "1 2".
    if (dlg.HasMatch())
      for (const auto& l : dlg.m_Lines) ids += (ids.empty() ? "" : " ") + l.id;
    EXPECT_EQ(c.ids, ids) << c.search;
    if (c.ids.empty()) {
      // "No match" is listed and cannot be confirmed.
      ASSERT_EQ(1u, dlg.m_Lines.size());
      EXPECT_EQ("No match", dlg.m_Lines[0].forename);
      EXPECT_EQ(IDCANCEL, result);
      EXPECT_EQ("", dlg.m_strRecID);
    } else {
      EXPECT_EQ(IDOK, result);
      // The queued selection 0 confirms the first line listed, whose id becomes the result.
      EXPECT_EQ(dlg.m_Lines[0].id, dlg.m_strRecID);
    }
    EXPECT_EQ("1", Prompter().Calls().back().fields.at("NoteMode"));
  }
  const std::string log = DayLog();
  EXPECT_NE(std::string::npos, log.find("Enum found: 1 7B Smith Amy"));
  EXPECT_NE(std::string::npos, log.find("Selected Student: 1 Smith Amy 7B"));
  // The searches, the one with quotes included, have left all five pupils in place.
  EXPECT_EQ(5, Count("Temp2"));
}

TEST_F(ReportWizardTest, OtherReportsOpenTheirPages) {
  Doc().InterfaceType = 2;
  Doc().m_strReportHost = "reports.example";
  // Holds an ampersand and a blank so that the encoding shows: they must arrive as %26 and %20, or
  // the hash would break the query apart.
  Doc().m_strSessionHash = "ab&c d";
  for (size_t i = 0; i < COtherReportsDlg::Reports().size(); ++i) {
    COtherReportsDlg dlg;
    Prompter().PushFields({{"Selected", std::to_string(i)}});
    dlg.DoModal(&Doc());
    // Exactly one address opened for each dialog, so after pass i there are i + 1.
    ASSERT_EQ(i + 1, opener.Targets().size());
    EXPECT_EQ(std::string("https://reports.example") + COtherReportsDlg::Reports()[i].path +
                  "?HIDSID=5&HID=ab%26c%20d&product=1&system=2",
              opener.Targets().back());
  }
  // The loop takes its paths from the same table as the dialog; this spells one out in full, so a
  // changed path is noticed.
  EXPECT_EQ(
      "https://reports.example/reports/letters_sent_report.cfm?HIDSID=5&HID=ab%26c%20d&"
      "product=1&system=2",
      opener.Targets()[3]);

  // The system value is not always the interface type: 11 gives 14 and 7 gives 8, while 16 leaves
  // it blank. With Demo at 3 the school id 9999 takes the place of the session pair.
  struct Case {
    int interfaceType;
    int demo;
    std::string query;
  } cases[] = {
      {16, 0, "?HIDSID=5&HID=ab%26c%20d&product=1&system="},
      {11, 0, "?HIDSID=5&HID=ab%26c%20d&product=1&system=14"},
      {12, 0, "?HIDSID=5&HID=ab%26c%20d&product=1&system=15"},
      {7, 0, "?HIDSID=5&HID=ab%26c%20d&product=1&system=8"},
      {3, 3, "?schoolid=9999&product=1&system=3"},
  };
  for (const Case& c : cases) {
    Doc().InterfaceType = c.interfaceType;
    Doc().Demo = c.demo;
    COtherReportsDlg dlg;
    Prompter().PushFields({{"Selected", "0"}});
    dlg.DoModal(&Doc());
    EXPECT_EQ("https://reports.example/reports/index.cfm" + c.query, opener.Targets().back());
  }
  // Cancel, or OK without a selection, opens nothing; the hash never reaches the log.
  const size_t opened = opener.Targets().size();
  COtherReportsDlg dlg;
  Prompter().Push(IDCANCEL);
  dlg.DoModal(&Doc());
  Prompter().PushFields({{"Selected", "-1"}});
  dlg.DoModal(&Doc());
  EXPECT_EQ(opened, opener.Targets().size());
  EXPECT_EQ(std::string::npos, DayLog().find("ab&c d"));
}

}  // namespace
