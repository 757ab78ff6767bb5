// Brings an older shared database up to the layout the program reads: missing columns
// and side tables are added by trying, with no version number, on every start.
#include <vector>

#include "core/ParvistoPDoc.h"
#include "core/UploadLockRow.h"
#include "platform/OdbcQuery.h"

namespace {

// Brings the tables of the shared database to the columns and indexes the program asks for, and
// loads the language list. UpdateDatabaseSchema runs the list below and ignores failures, since a
// column that is already there makes its statement fail. Each Check method hands a TableCheck to
// RunCheck, which probes, repairs and returns 1 for usable or 0. Statements go through the
// CurrentDay table object whichever table they name; probes use the local session.
// UpdateDatabaseSchema has to run before CheckPreviousDayTable on an older database: that probe
// asks for PreviousDay.Language, which this list adds and that repair does not.
const char* const kSchemaUpgrade[] = {
    "ALTER TABLE CurrentDay ADD COLUMN LastAbsent TEXT(25)",
    "ALTER TABLE CurrentDay ADD COLUMN Language long",
    "ALTER TABLE PreviousDay ADD COLUMN Language long",
    "ALTER TABLE ReportWizard ADD COLUMN Language long",
    "ALTER TABLE UpdateCall ADD COLUMN Language long",
    "ALTER TABLE CurrentDay ADD COLUMN MotherTongue TEXT(50)",
    "ALTER TABLE CurrentDay ADD COLUMN TextReplyNo TEXT(20)",
    "ALTER TABLE PreviousDay ADD COLUMN TextReplyNo TEXT(20)",
    "ALTER TABLE ReportWizard ADD COLUMN TextReplyNo TEXT(20)",
    "ALTER TABLE CurrentDay ADD COLUMN Relationship1 TEXT(20)",
    "ALTER TABLE CurrentDay ADD COLUMN Block6 long",
    "ALTER TABLE PreviousDay ADD COLUMN Block6 long",
    "ALTER TABLE ReportWizard ADD COLUMN Block6 long",
    "ALTER TABLE CurrentDay ADD COLUMN Phone1Desc TEXT(50)",
    "ALTER TABLE CurrentDay ADD COLUMN Phone2Desc TEXT(50)",
    "ALTER TABLE CurrentDay ADD COLUMN Phone3Desc TEXT(50)",
    "ALTER TABLE CurrentDay ADD COLUMN Phone4Desc TEXT(50)",
    "ALTER TABLE CurrentDay ADD COLUMN Phone5Desc TEXT(50)",
    "ALTER TABLE CurrentDay ADD COLUMN MonitorGroup long",
    "ALTER TABLE CurrentDay ADD COLUMN EmailDesc TEXT(50)",
    "ALTER TABLE CurrentDay ADD COLUMN MinsLate long",
};

// Both SEEMISParent layouts have the same column names, so either one satisfies the probe. They
// differ in width only: Par1Title, Par1HomeNo, Par1MobileNo and Par1Rel are 20 characters here and
// 50 in the second. A column added to one must be added to the other and to the probe list.
const char* const kSEEMISParentFirst =
    "CREATE TABLE SEEMISParent (RecID TEXT(50), Par1FirstName TEXT(50), Par1LastName TEXT(50), "
    "Par1Title TEXT(20), Par1HomeNo TEXT(20), Par1MobileNo TEXT(20), Par1WorkNo TEXT(20), "
    "Par1Email TEXT(50), Par1Rel TEXT(20), Par1ContactNo long, Par2FirstName TEXT(50), "
    "Par2LastName TEXT(50), Par2Title TEXT(20), Par2HomeNo TEXT(20), Par2MobileNo TEXT(20), "
    "Par2WorkNo TEXT(20), Par2Email TEXT(50), Par2Rel TEXT(20), Par2ContactNo long)";
const char* const kSEEMISParentSecond =
    "CREATE TABLE SEEMISParent (RecID TEXT(50), Par1FirstName TEXT(50), Par1LastName TEXT(50), "
    "Par1Title TEXT(50), Par1HomeNo TEXT(50), Par1MobileNo TEXT(50), Par1WorkNo TEXT(20), "
    "Par1Email TEXT(50), Par1Rel TEXT(50), Par1ContactNo long, Par2FirstName TEXT(50), "
    "Par2LastName TEXT(50), Par2Title TEXT(20), Par2HomeNo TEXT(20), Par2MobileNo TEXT(20), "
    "Par2WorkNo TEXT(20), Par2Email TEXT(50), Par2Rel TEXT(20), Par2ContactNo long)";
const char* const kCMISRelationsCreate =
    "CREATE TABLE CMISRelations (RelCode TEXT(50), RelName TEXT(50), Selected long)";
// WITH PRIMARY makes RelCode the primary key, so the statement fails on a table that holds a code
// twice or an empty (Null) one.
const char* const kCMISRelationsIndex =
    "CREATE INDEX idxRelCode ON CMISRelations (RelCode) WITH PRIMARY";

// One table check: the statements run before the probe, the probe, the repair (each
// statement run in turn, success judged by the last) and what follows a repair.
struct TableCheck {
  const char* table;
  // True logs the check before it begins; false logs "OK" after a good first probe instead, so a
  // healthy table leaves one log line either way.
  bool logStart;
  // Results are ignored, so only statements that may fail on each start belong here.
  std::vector<const char*> before;
  // A column left out of this list is not noticed when it is missing, and no repair runs for it.
  const char* probeColumns;
  const char* failureText;
  std::vector<const char*> repair;
  // Null means there is no second attempt. Otherwise the table is dropped, and its rows go with
  // it.
  const char* repairFallbackDrop;  // run when the repair failed, then:
  std::vector<const char*> repairFallback;
  // Runs only after a successful repair; the results are ignored and the second probe decides.
  std::vector<const char*> after;
  bool logResult;
};

// The indexes of the per-pupil lookups, which otherwise read the whole table for each
// pupil of the day. An existing index makes the statement fail; that is the usual case.
struct LookupIndex {
  const char* name;
  const char* create;
  // Null for an index that is not unique to begin with, which has nothing weaker to fall back on.
  const char* plain;  // when a unique key cannot hold on the rows there
};

// In the two-column indexes the record or call ID comes first, so a lookup by that ID alone can
// use them as well as one that also gives the school.
const LookupIndex kLookupIndexes[] = {
    {"idxTemp2RecID", "CREATE UNIQUE INDEX idxTemp2RecID ON Temp2 (RecID)",
     "CREATE INDEX idxTemp2RecID ON Temp2 (RecID)"},
    {"idxRestrictedStudentID", "CREATE INDEX idxRestrictedStudentID ON Restricted (StudentID)",
     nullptr},
    {"idxUnRestrictedStudentID",
     "CREATE INDEX idxUnRestrictedStudentID ON UnRestricted (StudentID)", nullptr},
    {"idxCurrentDayRecID", "CREATE INDEX idxCurrentDayRecID ON CurrentDay (RecID, SchoolID)",
     nullptr},
    {"idxCurrentDayCallID", "CREATE INDEX idxCurrentDayCallID ON CurrentDay (CallID, SchoolID)",
     nullptr},
    {"idxPreviousDayRecID", "CREATE INDEX idxPreviousDayRecID ON PreviousDay (RecID)", nullptr},
    {"idxRecID", "CREATE INDEX idxRecID ON SEEMISParent (RecID)", nullptr},
};

void AddLookupIndexes(CParvistoPDoc& doc) {
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  for (const LookupIndex& index : kLookupIndexes) {
    HRESULT hr = table.ExecuteSQL(index.create);
    if (SUCCEEDED(hr)) {
      doc.WriteLog(std::string("Added index ") + index.name);
      continue;
    }
    // Only duplicate keys lead to the plain index. Any other failure, the usual one being that the
    // index exists, is passed over without a log line.
    if (hr != DB_E_INTEGRITYVIOLATION || index.plain == nullptr) continue;
    // Rows that break the key stay as they are; the lookups still get their index.
    doc.WriteLog(std::string("Index ") + index.name +
                 " cannot be unique: the table holds a key twice");
    // The plain index takes the same name. While it stands, later starts fail on the name, so the
    // index stays non-unique even after the duplicates are gone.
    if (SUCCEEDED(table.ExecuteSQL(index.plain)))
      doc.WriteLog(std::string("Added index ") + index.name + " (not unique)");
  }
}

// One row per pupil and session in the day's call list, held by the database whichever
// workstation adds it. A file whose list holds a pupil twice already keeps its rows (one
// may have been sent, with its results to come); the log names them, and the rule is
// added at a later start, once the rollover has emptied the list.
void AddCallListRule(CParvistoPDoc& doc) {
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  const HRESULT hr = table.ExecuteSQL(
      "CREATE UNIQUE INDEX idxCurrentDayPupilSession ON CurrentDay (SchoolID, RecID, Session)");
  if (SUCCEEDED(hr)) {
    doc.WriteLog("Added index idxCurrentDayPupilSession");
    return;
  }
  // An index that already exists ends here quietly; only duplicate rows are worth the query and
  // the log entry below.
  if (hr != DB_E_INTEGRITYVIOLATION || doc.GetLocalSession() == nullptr) return;
  std::string twice;
  OdbcQuery query;
  if (SUCCEEDED(query.Open(*doc.GetLocalSession(),
                           "SELECT SchoolID, RecID, Session, COUNT(*) FROM CurrentDay GROUP BY "
                           "SchoolID, RecID, Session HAVING COUNT(*) > 1 ORDER BY RecID"))) {
    // The test is for S_OK and not SUCCEEDED, because a success code such as S_FALSE would
    // otherwise keep the loop going. Three rows for pupil A17 of school 2 form one group and add
    // one entry ending in "(3 rows);".
    for (HRESULT row = query.MoveFirst(); row == S_OK; row = query.MoveNext())
      twice += " school " + query.GetText(0) + " pupil '" + query.GetText(1) + "' " +
               query.GetText(2) + " (" + query.GetText(3) + " rows);";
  }
  doc.WriteLog(
      "The call list holds a pupil more than once, so the rule of one row per pupil and "
      "session cannot be added yet; the rows are kept as they are:" +
      twice);
}

}  // namespace

// The closing log line says that the statements were run, not that they succeeded: no result is
// looked at here.
void CParvistoPDoc::UpdateDatabaseSchema() {
  for (const char* sql : kSchemaUpgrade)
    m_CurrentDayTable.ExecuteSQL(sql);  // existing columns fail
  AddLookupIndexes(*this);
  AddCallListRule(*this);
  WriteLog("Executed db updates");
}

namespace {

// Naming the columns in the SELECT makes the database itself test them: a missing table or a
// missing column fails the open, and no row needs to be read. Without a session the answer is
// false, the same as for a broken table.
bool ProbeTable(OdbcSession* session, const std::string& table, const std::string& columns) {
  if (session == nullptr) return false;
  OdbcQuery probe;
  const HRESULT hr = probe.Open(*session, "SELECT " + columns + " FROM " + table);
  probe.Close();
  return SUCCEEDED(hr);
}

int RunCheck(CParvistoPDoc& doc, const TableCheck& check) {
  const std::string table = check.table;
  if (check.logStart) doc.WriteLog("Checking " + table + " Table");
  for (const char* sql : check.before) doc.GetCurrentDayTable().ExecuteSQL(sql);
  if (ProbeTable(doc.GetLocalSession(), table, check.probeColumns)) {
    if (!check.logStart) doc.WriteLog(table + " OK");
    return 1;
  }
  doc.WriteLog(check.failureText);
  // Starting from a failure means that a check with no repair statements is reported as failed
  // instead of passing unrepaired.
  HRESULT hr = E_FAIL;
  for (const char* sql : check.repair) hr = doc.GetCurrentDayTable().ExecuteSQL(sql);
  // This serves a table that exists with the wrong columns: CREATE TABLE fails because the name is
  // taken, so the table is dropped and created afresh. From here hr is the result of the last
  // fallback statement.
  if (FAILED(hr) && check.repairFallbackDrop != nullptr) {
    doc.GetCurrentDayTable().ExecuteSQL(check.repairFallbackDrop);
    for (const char* sql : check.repairFallback) hr = doc.GetCurrentDayTable().ExecuteSQL(sql);
  }
  if (FAILED(hr)) {
    doc.WriteLog(table + " rebuild failed");
    doc.WriteLog("\t" + (doc.GetLocalSession() ? doc.GetLocalSession()->LastErrorText()
                                               : std::string("the database is not open")));
    return 0;
  }
  if (check.logResult) doc.WriteLog(table + " rebuild ok");
  for (const char* sql : check.after) doc.GetCurrentDayTable().ExecuteSQL(sql);
  // A repair that reported success is not enough for a 1; the same columns must now open.
  if (ProbeTable(doc.GetLocalSession(), table, check.probeColumns)) {
    doc.WriteLog(table + " opened ok");
    return 1;
  }
  doc.WriteLog(table + " failed to open");
  return 0;
}

}  // namespace

// The repair adds just the last four columns of the probe list. A Temp2 that does not exist at all
// is not created here, and the result is then 0.
int CParvistoPDoc::CheckTemp2Table() {
  static const TableCheck check{
      "Temp2",
      true,
      {},
      "Forename, RecID, Selected, Surname, Yr_Reg, DOSRecID, Yr, Reg, ParentRecID, RollNo, House, "
      "Language, Parent2Block, ParentRecID2, HomeLanguage",
      "Temp2 failed to open - running rebuild",
      {"ALTER TABLE Temp2 ADD COLUMN Language TEXT(10)",
       "ALTER TABLE Temp2 ADD COLUMN Parent2Block YESNO",
       "ALTER TABLE Temp2 ADD COLUMN ParentRecID2 TEXT(50)",
       "ALTER TABLE Temp2 ADD COLUMN HomeLanguage TEXT(50)"},
      nullptr,
      {},
      {},
      true};
  return RunCheck(*this, check);
}

int CParvistoPDoc::CheckDBBusyTable() {
  // The time the lock was taken and its heartbeat came later: an older table gets them.
  static const TableCheck check{"DBBusy",
                                false,
                                {"ALTER TABLE DBBusy ADD COLUMN BusySince long",
                                 "ALTER TABLE DBBusy ADD COLUMN BusyBeat long"},
                                "Busy",
                                "DBBusy failed to open - running create table",
                                {"CREATE TABLE DBBusy (Busy long, BusySince long, BusyBeat long)"},
                                nullptr,
                                {},
                                {},
                                false};
  // The lock rows are looked at only once the table is known to open.
  if (RunCheck(*this, check) != 1) return 0;
  if (OdbcSession* session = GetLocalSession()) {
    // S_OK means surplus rows were removed, and another success code means there was nothing to do
    // and is not logged. A failure is logged too, but the method still returns 1, as the table
    // itself can be used.
    const HRESULT hr = KeepOneUploadLockRow(*session);
    if (hr == S_OK)
      WriteLog("DBBusy held more than one row: the upload lock is kept in one row again");
    else if (FAILED(hr))
      WriteLog("DBBusy holds more than one row and could not be brought down to one: " +
               session->LastErrorText());
  }
  return 1;
}

// Date stands in brackets because it is a reserved word in Access SQL.
int CParvistoPDoc::CheckPreviousDayTable() {
  static const TableCheck check{
      "PreviousDay",
      true,
      {},
      "CallID, ContactFirstName, ContactLastName, ContactTitle, DayPhone, Forename, Marks, RecID, "
      "Relationship, SchoolID, Session, Status, Surname, TempTableID, TimeAdded, Yr_Reg, "
      "Response1, "
      "Response2, DateExpected, ContactFirstName2, ContactLastName2, ContactTitle2, Phone2, "
      "Phone3, "
      "Phone4, Phone5, Email, Block1, Block2, Block3, Block4, Block5, MsgPath, TextMessage, "
      "TimeResponse, LastNo, House, [Date], Language",
      "PreviousDay failed to open - running rebuild",
      {"ALTER TABLE PreviousDay ADD COLUMN House TEXT(50)"},
      nullptr,
      {},
      {},
      true};
  return RunCheck(*this, check);
}

// The index statement is tried before the probe for a table that lacks it, and again after a
// repair, since a newly created table has no index.
int CParvistoPDoc::CheckCMISRelationsTable() {
  static const TableCheck check{"CMISRelations",
                                true,
                                {kCMISRelationsIndex},
                                "RelCode, RelName, Selected",
                                "CMISRelations failed to open - attemting to create",
                                {kCMISRelationsCreate},
                                "DROP TABLE CMISRelations",
                                {kCMISRelationsCreate},
                                {kCMISRelationsIndex},
                                true};
  return RunCheck(*this, check);
}

// The statements before the probe also widen TextMessage in three other tables, so this check
// matters to them even when Address is in order.
int CParvistoPDoc::CheckAddressTable() {
  static const TableCheck check{
      "Address",
      true,
      {"ALTER TABLE Address ALTER COLUMN Salutation TEXT(200)",
       "ALTER TABLE CurrentDay ALTER COLUMN TextMessage TEXT(255)",
       "ALTER TABLE PreviousDay ALTER COLUMN TextMessage TEXT(255)",
       "ALTER TABLE ReportWizard ALTER COLUMN TextMessage TEXT(255)"},
      "StudentID, Addr1, Salutation, SchoolID",
      "Address failed to open - running rebuild",
      {"CREATE TABLE Address (StudentID TEXT(50) NOT NULL CONSTRAINT PK_Address PRIMARY KEY, "
       "Addr1 TEXT(255), Salutation TEXT(200), SchoolID long)"},
      nullptr,
      {},
      {},
      true};
  return RunCheck(*this, check);
}

// A rebuilt table needs idxRecID again, because dropping a table drops its indexes, including the
// one AddLookupIndexes made.
int CParvistoPDoc::CheckSEEMISParentTable() {
  static const TableCheck check{
      "SEEMISParent",
      true,
      {},
      "RecID, Par1FirstName, Par1LastName, Par1Title, Par1HomeNo, Par1MobileNo, Par1WorkNo, "
      "Par1Email, "
      "Par1Rel, Par1ContactNo, Par2FirstName, Par2LastName, Par2Title, Par2HomeNo, Par2MobileNo, "
      "Par2WorkNo, Par2Email, Par2Rel, Par2ContactNo",
      "SEEMISParent failed to open - attemting to create",
      {kSEEMISParentFirst},
      "DROP TABLE SEEMISParent",
      {kSEEMISParentSecond},
      {"CREATE INDEX idxRecID ON SEEMISParent (RecID)"},
      true};
  return RunCheck(*this, check);
}

namespace {

// One load of the language list: the count read, 0 when the table had to be widened, -1
// when it had to be created.
int LoadLanguageRows(CParvistoPDoc& doc) {
  OdbcSession* session = doc.GetLocalSession();
  if (session == nullptr) return 0;
  // School 0 marks the rows shared by all schools, so school 3 gets its own rows and those of 0.
  const std::string sql =
      "SELECT LanguageID, Description, FirstLangCode FROM Languages WHERE SchoolID = " +
      std::to_string(doc.SchID) + " OR SchoolID = 0";
  OdbcQuery query;
  if (SUCCEEDED(query.Open(*session, sql))) {
    LanguageEntry* list = doc.m_Languages;
    // Slot 0 is a fixed entry that does not come from the table. It makes a successful load return
    // at least 1, even with no rows, which keeps 0 and -1 free for the other outcomes.
    list[0] = LanguageEntry();
    list[0].LanguageID = 0;
    list[0].Description = "English only";
    list[0].FirstLanguageCode = "ENG";
    int count = 1;
    // The capacity includes slot 0, so at most kLanguageCapacity - 1 rows are taken and further
    // ones are left out.
    for (HRESULT hr = query.MoveFirst(); hr == S_OK && count < kLanguageCapacity;
         hr = query.MoveNext()) {
      LanguageEntry entry;
      entry.LanguageID = query.GetInt(0);
      entry.Description = query.GetText(1);
      entry.FirstLanguageCode = query.GetText(2);
      list[count++] = entry;
    }
    query.Close();
    doc.m_nLanguageCount = count;
    return count;
  }
  // The failed SELECT does not tell a missing column from a missing table. Adding the column and
  // opening again does: if it now opens, only the column was missing.
  doc.GetCurrentDayTable().ExecuteSQL("ALTER TABLE Languages ADD COLUMN FirstLangCode TEXT(10)");
  OdbcQuery retry;
  if (FAILED(retry.Open(*session, sql))) {
    doc.GetCurrentDayTable().ExecuteSQL(
        "CREATE TABLE Languages (LanguageID long NOT NULL CONSTRAINT PK_Languages PRIMARY KEY, "
        "SchoolID long, Description TEXT(50), FirstLangCode TEXT(10))");
    return -1;
  }
  // The rows are not read on this path, so the list and its count stay as they were until another
  // load.
  retry.Close();
  return 0;
}

}  // namespace

int CParvistoPDoc::LoadLanguages() {
  int count = LoadLanguageRows(*this);
  // A 0 can also mean that no database is open, hence the session test. After -1 or a normal load
  // the service is not called.
  if (count == 0 && Language == 1 && GetLocalSession() != nullptr) {
    if (m_DayServices.GetLanguageInfo) m_DayServices.GetLanguageInfo();
    // This load fills the list and m_nLanguageCount, but its result is not passed on: the caller
    // still gets the 0 of the first load.
    LoadLanguageRows(*this);
  }
  return count;
}
