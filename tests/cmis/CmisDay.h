// The CMIS day of the contact and command tests: sixteen pupils with the register marks
// and related contacts of the cases that matter, and the document's search settings.
#pragma once

#include "tests/cmis/CmisDb.h"

// One row makes one pupil and exactly one register mark. Of the sixteen, a morning absence search
// lists ten: P11 and P12 are logged as not added, P13 and P14 carry marks outside the search, P15
// is in the afternoon register and P16 is late.
struct PupilSpec {
  const char* id;
  const char* surname;
  const char* forename;
  const char* left;
  const char* roll;  // register of the mark
  // Has to equal a value given to AddCategory in Day, which turns the number back into its letter:
  // 6 on P03 is listed as O.
  int mark;          // category value; 0 for none
};

// N 5, O 6, U 7 and X 9 are absences, L 8 is late. ReasonCodes "N;O;U" leaves U
// unsearched (no ";" after it) and X is not in the list.
inline const PupilSpec kPupils[] = {
    {"P01", "Adams", "Amy", "N", "MORN", 5},      {"P02", "Baker", "Ben", "N", "MORN", 5},
    {"P03", "Clark", "Cy", "N", "MORN", 6},       {"P04", "Davis", "Di", "N", "MORN", 5},
    {"P05", "Evans", "Eve", "N", "MORN", 5},      {"P06", "Fox", "Flo", "N", "MORN", 5},
    {"P07", "Green", "Gus", "N", "MORN", 5},      {"P08", "Hall", "Hal", "N", "MORN", 5},
    {"P09", "O'Brien", "Ian", "N", "MORN", 5},    {"P10", "Jones", "Jo", "N", "MORN", 6},
    {"P11", "King", "K", "N", "MORN", 5},         {"P12", "Lee", "Lou", "Y", "MORN", 5},
    {"P13", "Moss", "Mo", "N", "MORN", 9},        {"P14", "Nash", "Ned", "N", "MORN", 7},
    {"P15", "Owen", "Olly", "N", "AFTERNOON", 5}, {"P16", "Page", "Pip", "N", "MORN", 8},
};

// The "2026" here has to match the document's SetID, which the register query filters on.
inline CmisFixture Day(int attendType, std::time_t today) {
  CmisFixture f("2026", attendType);
  for (const PupilSpec& s : kPupils) {
    CmisFixture::Pupil p;
    p.id = s.id;
    p.surname = s.surname;
    p.forename = s.forename;
    // Year 9 and group A together give the form 9A seen in the log.
    p.courseYear = 9;
    p.classGroup = "A";
    p.house = 1;
    p.cat12 = "3";
    p.leftSchool = s.left;
    // These numbers differ from those of P01's related contacts below, so a row shows which source
    // it came from: home is 01632 960011 here, 01632 960101 there.
    if (std::string(s.id) == "P01") {
      p.home = "01632 960011";
      p.mobile = "07700 900011";
      p.email = "amy@example.org";
      p.motherNm = "Ann Adams";
      p.fatherNm = "Al Adams";
      p.motherWTel = "01632 960012";
      p.fatherWTel = "";
      p.otherPhone = "01632 960013";
    }
    // With a postal title present, the expected contact name is "Mr and Mrs Baker", not the
    // mother's name.
    if (std::string(s.id) == "P02") {
      p.postalTitle = "Mr and Mrs Baker";
      p.motherNm = "Bea Baker";
      p.home = "01632 960021";
    }
    f.AddPupil(p);
    f.AddMark(s.id, s.roll, today, s.mark);
  }
  f.AddHouse(1, "Red");
  f.AddCategory("N", "No reason", 5, "ABS");
  f.AddCategory("O", "Unauthorised", 6, "ABS");
  f.AddCategory("U", "Late after close", 7, "ABS");
  f.AddCategory("L", "Late", 8, "LATE");
  f.AddCategory("X", "Other", 9, "ABS");
  f.AddCategory("-", "All should attend", 0, "CAL", "Y");
  f.AddRollCall("MORN", 900);
  f.AddRollCall("AFTERNOON", 1330);
  f.AddRelationCode("PAM", "Mother");
  f.AddRelationCode("PAF", "Father");
  f.AddRelationCode("PAR", "Parent");
  f.AddRelationCode("XYZ", "Other");
  auto contact = [&](int id, const char* title, const char* first, const char* last,
                     const char* home, const char* work, const char* mobile, const char* email) {
    f.AddContact({id, title, first, last, home, work, mobile, email});
  };
  contact(101, "Mrs", "Ann", "Adams", "01632 960101", "01632 960102", "07700 900101",
          "ann@example.org");
  // Al's home number, 960103, appears in none of the five phone columns; they take Ann's home
  // number, then both mobiles, then both work numbers.
  contact(102, "Mr", "Al", "Adams", "01632 960103", "01632 960104", "07700 900102", "");
  f.AddRelContact("P01", 101, 1, "PAM", "Y");
  f.AddRelContact("P01", 102, 2, "PAF", "Y");
  contact(201, "Mrs", "Bea", "Baker", "", "", "07700 900201", "");
  contact(202, "Mr", "Bob", "Baker", "", "", "07700 900202", "");
  // By responsibility, priority 0 leaves the first contact blank and puts Bea second; Bob, at 3,
  // is not listed.
  f.AddRelContact("P02", 201, 0, "PAM", "Y");
  f.AddRelContact("P02", 202, 3, "PAF", "Y");
  contact(302, "Mr", "Carl", "Clark", "", "", "07700 900302", "");
  contact(301, "Mrs", "Cath", "Clark", "", "", "07700 900301", "");
  f.AddRelContact("P03", 302, 2, "PAF", "Y");  // equal priorities: the lower id first
  f.AddRelContact("P03", 301, 2, "PAM", "Y");
  contact(401, "Ms", "Dot", "Davis", "01632 960401", "", "", "");
  // Lower case matters differently in each search: "y" does not count as responsible, so P04 is
  // blank by responsibility, while "par" still finds Dot by relationship.
  f.AddRelContact("P04", 401, 1, "par", "y");
  contact(501, "Mr", "Ed", "Evans", "", "", "07700 900501", "");
  f.AddRelContact("P05", 501, 1, "XYZ", "Y");
  contact(601, "Mr", "Fred", "Fox", "", "01632 960601", "", "");
  // The missing contact keeps its place: the first contact stays blank and Fred comes second.
  f.AddRelContact("P06", 699, 1, "PAM", "Y");  // not in NSCONTACTS
  f.AddRelContact("P06", 601, 2, "PAF", "Y");
  contact(701, "Mrs", "Gail", "Green", "", "", "07700 900701", "");
  contact(702, "Mr", "Guy", "Green", "01632 960702", "", "", "");
  f.AddRelContact("P07", 701, 1, "PAM", "Y");
  f.AddRelContact("P07", 702, 2, "PAF", "Y");
  // The apostrophes are expected back as spaces: "Ma ry", "O Brien".
  contact(901, "Mrs", "Ma'ry", "O'Brien", "", "", "07700 900901", "");
  f.AddRelContact("P09", 901, 1, "PAM", "Y");
  contact(1001, "Mrs", "Jan", "Jones", "", "", "999", "");
  f.AddRelContact("P10", 1001, 1, "PAM", "Y");
  contact(1601, "Mrs", "Peg", "Page", "", "", "07700 901601", "");
  f.AddRelContact("P16", 1601, 1, "PAM", "Y");
  // P08 deliberately ends with no contact: it is listed blank, and the re-check test adds contact
  // 801 to it later.
  return f;
}

// ReasonCodes "N;O;U" (U not searched), lates "L;", AM searched, PM not.
inline void SetUpDay(CParvistoPDoc& doc) {
  doc.ReasonCodes = "N;O;U";
  doc.LateCodes = "L;";
  // Tests switch these to move the search: PM alone finds just P15.
  doc.AM = 1;
  doc.PM = 0;
  doc.LATE = 1;
  doc.LATEPM = 1;
  doc.Language = 1;
}
