// A SIMS 7 school's marks in the call list: morning and afternoon marks joined in a row,
// and lesson names mapped to the school's own.
#include <gtest/gtest.h>

#include "tests/misimport/MisImportDb.h"

namespace {

// Checks how a later mark is joined to the one already in a pupil's call-list row, and how a
// lesson name is replaced by the school's own. The tests write the CurrentDay rows or mapping
// pairs themselves, call the document, and then read the table, the returned name and the log.
class MarksTest : public MisImportDb {};

TEST_F(MarksTest, MorningAndAfternoonMarksJoin) {
  // The morning mark comes first whichever arrives first: a PM row with O that gets the AM mark N
  // becomes NO. A row with no mark, with two marks, of the same half day or of a lesson stays as
  // it is.
  struct Case {
    const char* rowSession;
    const char* marks;
    const char* mark;
    const char* session;
    const char* expected;
  } cases[] = {
      {"AM", "N", "L", "PM", "NL"},      {"LATE PM", "L", "N", "AM", "NL"},
      {"PM", "O", "N", "AM", "NO"},      {"AM", "", "L", "PM", ""},
      {"AM", "NL", "O", "PM", "NL"},     {"AM", "N", "O", "AM", "N"},
      {"LESSON 1", "N", "L", "PM", "N"}, {"LATE AM", "L", "N", "PM", "LN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rowSession) + " " + c.marks + " + " + c.mark + " " + c.session);
    Exec("DELETE FROM CurrentDay");
    // The same row is stored for schools 5 and 6; only that of school 5 may change.
    Exec(std::string("INSERT INTO CurrentDay (RecID, SchoolID, Session, Marks) VALUES ('P1',5,'") +
         c.rowSession + "','" + c.marks + "'),('P1',6,'" + c.rowSession + "','" + c.marks + "')");
    Doc().UpdateCurrentDayMarks("P1", c.mark, c.session);
    EXPECT_EQ(std::string(c.expected) + "|" + c.marks + "\n",
              Local("SELECT (SELECT Marks FROM CurrentDay WHERE SchoolID=5), (SELECT Marks FROM "
                    "CurrentDay WHERE SchoolID=6)"));
  }
  EXPECT_TRUE(Logged("Found marks : N for RecID: P1 session: PM AMPM: PM\r\n"));
}

TEST_F(MarksTest, OnlyTheExaminedRowChanges) {
  Exec(
      "INSERT INTO CurrentDay (RecID, SchoolID, Session, Marks) VALUES ('P1',5,'AM','N'),"
      "('P1',5,'LESSON 2','L')");
  Doc().UpdateCurrentDayMarks("P1", "O", "PM");
  EXPECT_EQ("AM|NO\nLESSON 2|L\n",
            Local("SELECT Session, Marks FROM CurrentDay ORDER BY DOSRecID"));
}

TEST_F(MarksTest, LessonMappings) {
  // Without any pairs the name comes back unchanged and nothing is logged.
  EXPECT_EQ("2", Doc().LogLessonMappingChange("2"));
  EXPECT_FALSE(Logged("Lesson mapping changed"));
  Doc().m_LessonMappings[0] = {"1", "P1"};
  Doc().m_LessonMappings[1] = {"2", "P2"};
  Doc().m_LessonMappings[3] = {"4", "P4"};  // after the first empty pair: not used
  EXPECT_EQ("P2", Doc().LogLessonMappingChange("2"));
  EXPECT_EQ("3", Doc().LogLessonMappingChange("3"));
  EXPECT_EQ("4", Doc().LogLessonMappingChange("4"));
  // This differs from the mapped name P1 only in case and is returned as given.
  EXPECT_EQ("p1", Doc().LogLessonMappingChange("p1"));
  EXPECT_TRUE(Logged("Lesson mapping changed from 2 to P2\r\n"));
}

}  // namespace
