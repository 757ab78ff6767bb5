// Builds a CMIS school database of the tables the CMIS reader reads, as SQLite text: the
// schema, then rows added by the test. Dates of the calendar and the detail records are
// stored in the form each dialect's statement compares with after the program's SQLite
// adapter: the SQL Server form as "d/m/yyyy" text; the Access form as a date column holds a
// day, its midnight ('yyyy-mm-dd 00:00:00' unless SetTimePart says otherwise).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

class CmisFixture {
 public:
  // attendType: 0 Access form, 1 SQL Server form.
  CmisFixture(std::string setId, int attendType);

  struct Pupil {
    std::string id, surname, forename;
    std::optional<int> courseYear;
    std::string classGroup;       // STUDENTS.ClassGroupID
    std::optional<int> house;     // STUDENTS.House1
    std::optional<int> ownHouse;  // NSTUPERSONAL.House1
    std::string cat12;
    std::string leftSchool = "N";
    std::string courseId = "C1";
    // Pupil-record contact fields.
    std::string home, mobile, email, postalTitle, motherNm, motherHTel, motherWTel, fatherNm,
        fatherWTel, otherPhone;
    std::string homeSalut;  // NSTUPERSONAL.HomeSalut
    bool enrolled = true;   // has a STUDENTS row
    bool personal = true;   // has an NSTUPERSONAL row
  };
  struct Contact {
    int id = 0;
    std::string title, forename, surname, home, work, mobile, email;
  };

  void AddPupil(const Pupil& pupil);
  void AddClassGroup(const std::string& id, const std::string& name, int crsYear,
                     const std::string& courseId = "C1");
  void AddHouse(int recordNum, const std::string& name);
  void AddRelationCode(const std::string& code, const std::string& name);
  void AddCategory(const std::string& code, const std::string& name, int value,
                   const std::string& dtype, const std::string& expl = "N",
                   const std::string& def = "");
  void AddRollCall(const std::string& code, int time);
  // A calendar day with its attribute (CAttr: "-" a normal school day in most schools).
  void AddCalendarDay(std::time_t day, int dayEnd, const std::string& attribute = "-",
                      int dayStart = 845);
  void AddSetYear(const std::string& setId, int yearStart);
  void AddContact(const Contact& contact);
  // The contact's home address lines, postcode and salutation.
  void SetContactAddress(int contactId, const std::string& address, const std::string& postCode,
                         const std::string& salutation);
  void AddRelContact(const std::string& student, int contactId, int priority,
                     const std::string& relation, const std::string& parentalResp);
  // The mark (category value) of a register on a day; a NULL mark when value is empty.
  void AddMark(const std::string& student, const std::string& rollCall, std::time_t day,
               std::optional<int> value, std::optional<int> origValue = std::nullopt);
  // A detail record (ATTDETAIL) of a day.
  void AddDetail(const std::string& student, std::time_t day, int start, int finish, int recNum,
                 const std::string& code, const std::string& type = "A");
  // The day as the dialect's CDate column holds it.
  std::string DateText(std::time_t day) const;
  // What follows the date in the Access form's CDate ("", " 00:00:00.000", "T00:00:00", ...).
  void SetTimePart(std::string timePart) { timePart_ = std::move(timePart); }
  void AddDemoLesson(const std::string& id, const std::string& lesson, const std::string& code);
  // Any further statement (another set's rows, a table dropped).
  void AddSql(const std::string& sql) { rows_.push_back(sql); }

  static std::string Schema();
  // Schema and rows.
  std::string Sql() const;
  // The same tables with rows of another school, to stand beside the real ones under
  // the owner's schema: a statement that loses the owner reads these.
  static std::string DecoySql(const std::string& setId);

  static std::string Quote(const std::string& text);

 private:
  std::string setId_;
  int attendType_;
  std::string timePart_ = " 00:00:00";
  std::vector<std::string> rows_;
};
