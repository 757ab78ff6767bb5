// Test fixture: the fixture school's pupils in Temp2 of a SIMS school, on the stand-ins.
#pragma once

#include <string>

#include "tests/misimport/MisImportDb.h"

// Sets up the base fixture, then the school's settings and pupil rows, so a test starts with
// nobody selected by this code; the readers sort by RecID, which keeps expected text independent
// of insertion order.
class SimsDb : public MisImportDb {
 protected:
  void SetUp() override {
    MisImportDb::SetUp();
    // A fatal assertion in the base only leaves that function, so without this the inserts would
    // run on a half-built fixture.
    if (HasFatalFailure()) return;
    Kind(1, 0, 1);
    Doc().ReasonCodes = "N;U;";
    Doc().LateCodes = "L;";
    Doc().AM = Doc().PM = Doc().LATE = Doc().LATEPM = 1;
    Doc().LESSON = Doc().LATELESSON = 0;
    for (const fixture::Pupil& p : components->state().school.pupils)
      Exec(
          "INSERT INTO Temp2 (RecID, Forename, Surname, Yr_Reg, Yr, Reg, House, Language) "
          "VALUES ('" +
          p.id + "','" + p.forename + "','" + Quote(p.surname) + "','" + p.year + p.reg + "','" +
          p.year + "','" + p.reg + "','Red','0')");
  }
  static std::string Quote(std::string text) {
    // Doubles each quote for an SQL literal: O'Neil has one at 1, and the search resumes at 3,
    // past the pair; from 2 it would never end.
    for (size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2))
      text.insert(at, 1, '\'');
    return text;
  }
  std::string Listed() {
    return Local("SELECT RecID, Session, Marks FROM CurrentDay ORDER BY RecID");
  }
  std::string Selected() {
    return Local("SELECT RecID FROM Temp2 WHERE Selected <> 0 ORDER BY RecID");
  }
};
