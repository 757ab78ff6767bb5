// A test school for the helper-program MIS kinds, and the XML files each helper writes
// for it: the fake helpers, the REST stand-in's data, the tests and the bench share it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixture {
struct School;
}

namespace pv::testing {

struct HelperContact {
  std::string id, title, forename, surname, relationship;
  std::string home, mobile, work, email;
  bool responsibility = true;  // parental responsibility
  int priority = 1;            // contact order / priority
};

struct HelperPupil {
  std::string id, forename, surname, year, reg, house;
  bool onRoll = true;
  std::string address, postcode;
  std::vector<int> contacts;  // indexes into HelperSchool::contacts, in the MIS's order
  std::string am, pm;         // the day's marks ("/", "\\", "N", "L", ...)
};

struct HelperSchool {
  std::vector<HelperPupil> pupils;
  std::vector<HelperContact> contacts;

  // Fifteen pupils: siblings sharing a contact, a pupil without contacts, one without a
  // surname, one off roll, names with "&" and apostrophes, AM and PM absences and lates.
  static HelperSchool Standard();
  // `pupils` pupils with two contacts each; every tenth absent in the morning.
  static HelperSchool Generated(int pupils);
  // A fixture school (the file the other MIS kinds' stand-ins serve) with the marks of
  // `day` ("yyyy-mm-dd"); pupils without a mark are present.
  static HelperSchool FromFixture(const fixture::School& school, const std::string& day);
  // Keeps only the first `n` contacts, and the pupils' links to them (a MIS that answers
  // with part of the school).
  void KeepFirstContacts(size_t n);
};

using HelperFiles = std::vector<std::pair<std::string, std::string>>;

// The files a helper writes for one command: program is "Delmarek", "Fennimor",
// "Gaskolin" or "Halvaret"; command the helper's command word ("students", "contacts",
// "attendancesessions", "attmarks", "attendance"). dateGenerated "" leaves the element out.
HelperFiles WriteHelperFiles(const HelperSchool& school, const std::string& program,
                             const std::string& command, const std::string& dateGenerated);

// The Progresso REST service's replies, as its helper saves them: "learners",
// "contacts", "sessionattendance".
std::string ProgressoRestXml(const HelperSchool& school, const std::string& kind,
                             const std::string& dateGenerated);

// Today's date as the helpers write DateGenerated ("%d/%m/%Y").
std::string TodayText();

}  // namespace pv::testing
