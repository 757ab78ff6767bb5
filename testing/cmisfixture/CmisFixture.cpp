/*
 * Collects a small CMIS database as SQL text and runs none of it. Each Add method writes finished
 * statements at once and appends them to rows_; Sql() puts the schema in front and joins them in
 * the order they were added. The INSERTs, apart from the one for marks, name no columns, so their
 * values must follow the column order in Schema(). The set id and dialect given to the constructor
 * are kept for the whole object: the set id goes into nearly every row, while the dialect matters
 * only to DateText().
 */
#include "testing/cmisfixture/CmisFixture.h"

#include <cstdio>

namespace {

// An empty optional becomes the bare word NULL, so a number left unset is stored as SQL NULL and
// not as 0. The result goes into a statement without Quote(), which would turn it into the text
// 'NULL'.
std::string Int(std::optional<int> v) { return v ? std::to_string(*v) : "NULL"; }

// Breaks the time down in the process's own time zone, so the day stored for a time_t near
// midnight depends on that zone.
std::tm Local(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

// An attendType other than 1 is treated as the Access form, since DateText() tests for 1 alone.
CmisFixture::CmisFixture(std::string setId, int attendType)
    : setId_(std::move(setId)), attendType_(attendType) {}

// Makes an SQL text literal: O'Brien becomes 'O''Brien'. Empty text becomes '', an empty string
// and not NULL.
std::string CmisFixture::Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// The column order here is what the INSERTs below count on: a column added to a table needs a
// value at the same place in its Add method. NSTUATTDATA is the exception, as AddMark() names its
// columns.
std::string CmisFixture::Schema() {
  std::string days;
  // Each piece starts with its comma, so the list can follow CalMonth directly: ", Day1 INTEGER"
  // up to ", Day31 INTEGER", then the same for OrigDay, 62 columns together.
  for (int d = 1; d <= 31; ++d) days += ", Day" + std::to_string(d) + " INTEGER";
  for (int d = 1; d <= 31; ++d) days += ", OrigDay" + std::to_string(d) + " INTEGER";
  return "CREATE TABLE NSTUPERSONAL (StudentId TEXT, Surname TEXT, Forename TEXT, CourseYear "
         "INTEGER, House1 INTEGER, Cat12 TEXT, LeftSchool TEXT, setId TEXT, homephone TEXT, "
         "mobilephone TEXT, emailaddr TEXT, PostalTitle TEXT, MotherNm TEXT, MotherHTel TEXT, "
         "MotherWTel TEXT, FatherNm TEXT, FatherWTel TEXT, OtherPhone TEXT, HomeSalut TEXT);"
         "CREATE TABLE STUDENTS (StudentId TEXT, SetId TEXT, ClassGroupID TEXT, House1 INTEGER, "
         "courseid TEXT);"
         "CREATE TABLE Classgroup (ClassGroupID TEXT, Name TEXT, CrsYear INTEGER, courseid TEXT, "
         "SetId TEXT);"
         "CREATE TABLE NSTUHOUSE1 (NAME TEXT, RecordNum INTEGER, SetId TEXT);"
         "CREATE TABLE CLASSIFICATIONS (ClassId TEXT, Name TEXT, Type TEXT, SetId TEXT);"
         "CREATE TABLE ATTCATAGORY (Code TEXT, Name TEXT, CatMapValue INTEGER, Def TEXT, DType "
         "TEXT, Expl TEXT, SetId TEXT);"
         "CREATE TABLE ATTROLLCALL (RCode TEXT, RTime INTEGER, SetId TEXT);"
         "CREATE TABLE ATTCALENDAR (DayEnd INTEGER, CDate DATETIME, SetId TEXT, CAttr TEXT, "
         "DayStart "
         "INTEGER);"
         "CREATE TABLE SETIDDATA (SetID TEXT, YearStart INTEGER);"
         "CREATE TABLE NSTURELCONTACTS (StudentId TEXT, SetId TEXT, ContactID INTEGER, "
         "ConPriority INTEGER, ConRelat TEXT, ParentalResp TEXT);"
         "CREATE TABLE NSCONTACTS (ContactId INTEGER, SetId TEXT, ConTitle TEXT, Forename TEXT, "
         "Surname TEXT, HomePhone TEXT, WorkPhone TEXT, MobilePhone TEXT, EMailAddr TEXT, "
         "HomeAddress TEXT, HomePostCode TEXT, HomeSalut TEXT);"
         "CREATE TABLE NSTUATTDATA (StudentId TEXT, RollCallId TEXT, SetId TEXT, CalYear "
         "INTEGER, CalMonth INTEGER" +
         days +
         ");"
         "CREATE TABLE BETTDemo (ID TEXT, Lesson TEXT, Code TEXT);"
         "CREATE TABLE ATTDETAIL (DAttr TEXT, StuId TEXT, SetId TEXT, CDate DATETIME, StartTime "
         "INTEGER, FinishTime INTEGER, Attribtype TEXT, Excused TEXT, OrigAttr TEXT, OrigType "
         "TEXT, RecNum INTEGER);"
         // The keys a CMIS database has on the columns its readers join and look up by.
         "CREATE INDEX NSTUPERSONAL_key ON NSTUPERSONAL (StudentId, setId);"
         "CREATE INDEX STUDENTS_key ON STUDENTS (StudentId, SetId);"
         "CREATE INDEX Classgroup_key ON Classgroup (ClassGroupID, SetId);"
         "CREATE INDEX NSTURELCONTACTS_key ON NSTURELCONTACTS (StudentId, SetId, ContactID);"
         "CREATE INDEX NSCONTACTS_key ON NSCONTACTS (ContactId, SetId);"
         "CREATE INDEX NSTUATTDATA_key ON NSTUATTDATA (StudentId, RollCallId, SetId, CalYear, "
         "CalMonth);"
         "CREATE INDEX ATTCALENDAR_key ON ATTCALENDAR (SetId, CDate);"
         "CREATE INDEX ATTDETAIL_key ON ATTDETAIL (StuId, SetId, CDate, RecNum);";
}

// Writes up to two rows under one student id, as the flags say, so a test can have a pupil with a
// personal record but no enrolment, or the reverse. With both flags off nothing is added.
void CmisFixture::AddPupil(const Pupil& p) {
  // The house here is ownHouse; the STUDENTS row below takes house. The two are independent and
  // can differ or be NULL.
  if (p.personal)
    rows_.push_back("INSERT INTO NSTUPERSONAL VALUES (" + Quote(p.id) + "," + Quote(p.surname) +
                    "," + Quote(p.forename) + "," + Int(p.courseYear) + "," + Int(p.ownHouse) +
                    "," + Quote(p.cat12) + "," + Quote(p.leftSchool) + "," + Quote(setId_) + "," +
                    Quote(p.home) + "," + Quote(p.mobile) + "," + Quote(p.email) + "," +
                    Quote(p.postalTitle) + "," + Quote(p.motherNm) + "," + Quote(p.motherHTel) +
                    "," + Quote(p.motherWTel) + "," + Quote(p.fatherNm) + "," +
                    Quote(p.fatherWTel) + "," + Quote(p.otherPhone) + "," + Quote(p.homeSalut) +
                    ");");
  // The class group and house are written as given, with no check that they exist. Their names
  // come from AddClassGroup() and AddHouse().
  if (p.enrolled)
    rows_.push_back("INSERT INTO STUDENTS VALUES (" + Quote(p.id) + "," + Quote(setId_) + "," +
                    Quote(p.classGroup) + "," + Int(p.house) + "," + Quote(p.courseId) + ");");
}

void CmisFixture::AddClassGroup(const std::string& id, const std::string& name, int crsYear,
                                const std::string& courseId) {
  rows_.push_back("INSERT INTO Classgroup VALUES (" + Quote(id) + "," + Quote(name) + "," +
                  std::to_string(crsYear) + "," + Quote(courseId) + "," + Quote(setId_) + ");");
}

void CmisFixture::AddHouse(int recordNum, const std::string& name) {
  // The name comes before the number, the reverse of the parameters, because NAME is the table's
  // first column.
  rows_.push_back("INSERT INTO NSTUHOUSE1 VALUES (" + Quote(name) + "," +
                  std::to_string(recordNum) + "," + Quote(setId_) + ");");
}

// The table holds classifications of several types by its Type column; the fixed 'STU_CAT14' marks
// these rows as relation codes.
void CmisFixture::AddRelationCode(const std::string& code, const std::string& name) {
  rows_.push_back("INSERT INTO CLASSIFICATIONS VALUES (" + Quote(code) + "," + Quote(name) +
                  ",'STU_CAT14'," + Quote(setId_) + ");");
}

void CmisFixture::AddCategory(const std::string& code, const std::string& name, int value,
                              const std::string& dtype, const std::string& expl,
                              const std::string& def) {
  // The values do not follow the parameters: def comes fourth, ahead of dtype and expl, as in the
  // table. All three are text, so a swap would raise no SQL error.
  rows_.push_back("INSERT INTO ATTCATAGORY VALUES (" + Quote(code) + "," + Quote(name) + "," +
                  std::to_string(value) + "," + Quote(def) + "," + Quote(dtype) + "," +
                  Quote(expl) + "," + Quote(setId_) + ");");
}

void CmisFixture::AddRollCall(const std::string& code, int time) {
  rows_.push_back("INSERT INTO ATTROLLCALL VALUES (" + Quote(code) + "," + std::to_string(time) +
                  "," + Quote(setId_) + ");");
}

// 5 March 2024 gives "5/3/2024" in the SQL Server form, without leading zeros, and "2024-03-05
// 00:00:00" in the Access form with the default time part.
std::string CmisFixture::DateText(std::time_t day) const {
  const std::tm tm = Local(day);
  char text[32];
  if (attendType_ == 1)
    std::snprintf(text, sizeof text, "%d/%d/%d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
  // The time part is read when a row is added, so SetTimePart() changes only the rows added after
  // it. The SQL Server form ignores it.
  return attendType_ == 1 ? std::string(text) : text + timePart_;
}

void CmisFixture::AddCalendarDay(std::time_t day, int dayEnd, const std::string& attribute,
                                 int dayStart) {
  // The end of the day is the first column and the start the last, with the date, set and
  // attribute between them.
  rows_.push_back("INSERT INTO ATTCALENDAR VALUES (" + std::to_string(dayEnd) + "," +
                  Quote(DateText(day)) + "," + Quote(setId_) + "," + Quote(attribute) + "," +
                  std::to_string(dayStart) + ");");
}

void CmisFixture::AddDetail(const std::string& student, std::time_t day, int start, int finish,
                            int recNum, const std::string& code, const std::string& type) {
  // Code and type are each written twice, as the current and as the original value, so the record
  // looks never altered. Excused is fixed at 'N'.
  rows_.push_back("INSERT INTO ATTDETAIL VALUES (" + Quote(code) + "," + Quote(student) + "," +
                  Quote(setId_) + "," + Quote(DateText(day)) + "," + std::to_string(start) + "," +
                  std::to_string(finish) + "," + Quote(type) + ",'N'," + Quote(code) + "," +
                  Quote(type) + "," + std::to_string(recNum) + ");");
}

// Takes the set as an argument instead of using setId_, so years of several sets can be stored.
// The fixture's own set has no year until this is called for it.
void CmisFixture::AddSetYear(const std::string& setId, int yearStart) {
  rows_.push_back("INSERT INTO SETIDDATA VALUES (" + Quote(setId) + "," +
                  std::to_string(yearStart) + ");");
}

void CmisFixture::AddContact(const Contact& c) {
  // The three address columns start as empty strings, not NULL, and SetContactAddress() fills
  // them.
  rows_.push_back("INSERT INTO NSCONTACTS VALUES (" + std::to_string(c.id) + "," + Quote(setId_) +
                  "," + Quote(c.title) + "," + Quote(c.forename) + "," + Quote(c.surname) + "," +
                  Quote(c.home) + "," + Quote(c.work) + "," + Quote(c.mobile) + "," +
                  Quote(c.email) + ",'','','');");
}

// This is an UPDATE, so it must come after AddContact() for the same id. Called earlier it matches
// no row, raises no error and leaves the address empty.
void CmisFixture::SetContactAddress(int contactId, const std::string& address,
                                    const std::string& postCode, const std::string& salutation) {
  rows_.push_back("UPDATE NSCONTACTS SET HomeAddress=" + Quote(address) +
                  ", HomePostCode=" + Quote(postCode) + ", HomeSalut=" + Quote(salutation) +
                  " WHERE ContactId=" + std::to_string(contactId) + ";");
}

// Ties a student to a contact by their ids. The schema declares no foreign keys, so the pupil, the
// contact and this link can be added in any order.
void CmisFixture::AddRelContact(const std::string& student, int contactId, int priority,
                                const std::string& relation, const std::string& parentalResp) {
  rows_.push_back("INSERT INTO NSTURELCONTACTS VALUES (" + Quote(student) + "," + Quote(setId_) +
                  "," + std::to_string(contactId) + "," + std::to_string(priority) + "," +
                  Quote(relation) + "," + Quote(parentalResp) + ");");
}

// A mark on 5 March 2024 fills Day5 and OrigDay5 of a row with CalYear 2024 and CalMonth 3; the
// other day columns stay NULL. Each call adds a row of its own, so marks on two days of one month
// stand in two rows.
void CmisFixture::AddMark(const std::string& student, const std::string& rollCall, std::time_t day,
                          std::optional<int> value, std::optional<int> origValue) {
  const std::tm tm = Local(day);
  const std::string n = std::to_string(tm.tm_mday);
  rows_.push_back("INSERT INTO NSTUATTDATA (StudentId, RollCallId, SetId, CalYear, CalMonth, Day" +
                  n + ", OrigDay" + n + ") VALUES (" + Quote(student) + "," + Quote(rollCall) +
                  "," + Quote(setId_) + "," + std::to_string(tm.tm_year + 1900) + "," +
                  std::to_string(tm.tm_mon + 1) + "," + Int(value) + "," + Int(origValue) + ");");
}

void CmisFixture::AddDemoLesson(const std::string& id, const std::string& lesson,
                                const std::string& code) {
  // BETTDemo has no set column, so these rows belong to no set.
  rows_.push_back("INSERT INTO BETTDemo VALUES (" + Quote(id) + "," + Quote(lesson) + "," +
                  Quote(code) + ");");
}

std::string CmisFixture::Sql() const {
  std::string sql = Schema();
  // Nothing is put between the statements, so each must end with its own semicolon, including text
  // passed to AddSql() that others follow.
  for (const std::string& row : rows_) sql += row;
  return sql;
}

// Uses the caller's set id for its rows, so a filter by set does not hide them; the odd names and
// numbers, such as house 99 and value 77, make them easy to recognise in a result. The dialect 0
// has no effect, as no dated row is added.
std::string CmisFixture::DecoySql(const std::string& setId) {
  CmisFixture decoy(setId, 0);
  Pupil p;
  p.id = "DECOY1";
  p.surname = "Decoy";
  p.forename = "Dora";
  p.courseYear = 13;
  p.classGroup = "Z";
  p.house = 99;
  decoy.AddPupil(p);
  decoy.AddClassGroup("Z", "13Z", 13);
  decoy.AddHouse(99, "Decoyhouse");
  decoy.AddRelationCode("DEC", "Decoy relation");
  decoy.AddCategory("Q", "Decoy code", 77, "ABS");
  decoy.AddRollCall("XMORN", 800);
  // The year start is stored under a set name of its own, not under setId.
  decoy.AddSetYear("DECOYSET", 1990);
  return decoy.Sql();
}
