// The demo school: a made-up CMIS school of the size asked for, with forms, houses, one or
// two contacts per pupil and, for each school day, its absent and late pupils. Every
// value is invented here: names from short lists, telephone numbers only from the ranges
// set aside for drama (07700 900000-900999, 01632 960000-960999), e-mail addresses under
// the example domains. The same options always give the same school.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace pv::demo {

struct DemoOptions {
  int pupils = 2000;
  int absent = 270;  // absent pupils a day (reason codes N, I, M, O)
  int late = 30;     // late pupils a day (code L)
  std::string setId = "2026";
  unsigned seed = 29;
};

struct DemoPupil {
  std::string id, surname, forename, form;
  int year = 7;
  int house = 1;
  bool noContacts = false;    // the school holds no contact for the pupil
  std::string blockedNumber;  // a number of the pupil's contacts that is blocked, or ""
};

// A contact of a pupil, in the school's order (priority 1 first).
struct DemoContact {
  std::string pupilId;
  int id = 0;
  std::string title, forename, surname, home, work, mobile, email;
  int priority = 1;
  std::string relation;  // "PAM", "PAF" or "PAR"
};

// One day's register: a pupil and the code of the morning mark.
struct DemoMark {
  std::string pupilId;
  std::string code;
};

class DemoSchool {
 public:
  explicit DemoSchool(const DemoOptions& options);

  const std::vector<DemoPupil>& Pupils() const { return pupils_; }
  const std::vector<DemoContact>& Contacts() const { return contacts_; }
  // The CMIS tables with the school's pupils, contacts, codes and registers, as SQL.
  std::string CmisSql() const;
  // The same school and the day's marks as a fixture school (the file the other MIS
  // kinds' stand-ins and fake helpers serve), in its XML form.
  std::string FixtureXml(std::time_t day) const;
  // The blocked numbers of the local database (table Restricted), as SQL.
  std::string BlockedNumbersSql() const;
  // The day's absent and late pupils; the same day always gives the same ones.
  std::vector<DemoMark> MarksOf(std::time_t day) const;
  // The category value that the CMIS registers store for a code.
  static int CategoryValue(const std::string& code);
  // The absence and late codes the school's settings search ("N;I;M;O;", "L;").
  static std::string ReasonCodes();
  // The name of a house number (1 to 4).
  static std::string HouseName(int house);
  static std::string LateCodes();

 private:
  DemoOptions options_;
  std::vector<DemoPupil> pupils_;
  std::vector<DemoContact> contacts_;
  std::string contactsSql_;
};

}  // namespace pv::demo
