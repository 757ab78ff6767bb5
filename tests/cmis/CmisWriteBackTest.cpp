// Mark write-back into the CMIS registers and detail records, in both dialects: the
// statements as the log shows them, the rows they leave, the session plan, whole-day
// records, the present mark, protected marks, refusals and the rollback of a failing
// write-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <tuple>

#include "cmis/CMIS.h"
#include "tests/cmis/CmisDb.h"

namespace {

// Thursday 5 March 2026: a day of 12 or less, so that a day-month mix-up shows.
std::time_t Day(int year, int month, int day) {
  // Years count from 1900 and months from 0. mktime also normalises a day past the end of its
  // month, so Day(2026, 3, 32) gives 1 April; the clock change test uses that for the end of its
  // range.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // With -1 mktime works out for itself whether summer time applies. A fixed value would shift
  // midnight by an hour for dates on the other side of a clock change.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

const std::time_t kThu = Day(2026, 3, 5);

// The expected values below come from these rows. A category's number is what a register column
// holds (N gives 5, O 6, L 8, A-1 11), ABS and LATE appear in detail records as types A and L, and
// the last letter ends up in Excused.
CmisFixture School(int attendType, bool withPM) {
  CmisFixture f("2026", attendType);
  f.AddCategory("N", "No reason yet provided", 5, "ABS", "N");
  f.AddCategory("O", "Unauthorised", 6, "ABS", "N");
  f.AddCategory("L", "Late", 8, "LATE", "Y");
  f.AddCategory("A-1", "Hyphenated", 11, "ABS", "N");
  f.AddCategory("-", "All should attend", 0, "CAL", "Y");
  f.AddRollCall("MORN", 845);
  // The PM start also fixes the morning's end: with 1315 here an AM record finishes at 1314, while
  // without it the AM record runs to 1530.
  if (withPM) f.AddRollCall("PM", 1315);
  // Today's finish time is the AM end of a school without a PM roll call.
  f.AddCalendarDay(Day(2026, 12, 17), 1530);
  // 2 March 2026 is a Monday and the 13th a Friday, so the loop adds ten school days. The 7th and
  // 8th get no calendar row, which is what makes a range skip them.
  for (int d = 2; d <= 13; ++d) {
    const std::time_t t = Day(2026, 3, d);
    const std::tm tm = pv::LocalTime(t);
    if (tm.tm_wday != 0 && tm.tm_wday != 6) f.AddCalendarDay(t, 1530);
  }
  return f;
}

// The lines the writers log for their statements and failures, in order.
std::string StatementLines(const std::string& log) {
  std::istringstream in(log);
  std::string line, out;
  while (std::getline(in, line)) {
    // The message starts after the first tab; lines without one carry no message of their own and
    // are dropped.
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string text = line.substr(tab + 1);
    // getline stops at the newline only, so the carriage return of the log's line ends has to go
    // before the text is compared.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // The heads are matched as prefixes. "Write back re" takes in the refusals but not "Write back
    // rolled back", so the tests look for the rollback line separately with Logged.
    for (const char* head : {"AM : ", "PM : ", "Problem writing", "Skipped writeback",
                             "Request to write back", "Write back re"})
      if (text.rfind(head, 0) == 0) out += text + "\n";
  }
  return out;
}

// Shared by the three parameterised suites. A test sets attendType, fills a CmisFixture and passes
// it to Open, then triggers a write-back and compares Statements, Registers and Details with text
// built by the dialect helpers. Those helpers read attendType too, so it must be set before any of
// them is used.
class CmisWriteBackBase : public CmisDb {
 protected:
  void Open(CmisFixture f) {
    OpenCmis(f, "", attendType);
    // A fatal assertion inside OpenCmis leaves only that function, so the failure has to be
    // checked here before the database is used.
    if (HasFatalFailure()) return;
    CCMIS cmis;
    // The codes and session times have to be loaded before a write-back. The CCMIS object ends
    // with this function, so what later calls need from here is kept outside it.
    cmis.CreateAttCodeArray(&Doc());
    cmis.GetSessionTimes(&Doc());
    // Taken last, so that whatever the set-up logged stays out of Statements.
    logStart = DayLog().size();
  }
  std::string Statements() { return StatementLines(DayLog().substr(logStart)); }
  std::string Cmis(const std::string& sql) { return env.Dump("cmis.db", sql); }
  std::string Registers() {
    // IFNULL turns an unset day into an empty field, so a row with only the 5th marked reads
    // "S1|MORN|3|5|5||". The ordering puts MORN before PM whichever was written first.
    return Cmis(
        "SELECT StudentId, RollCallId, CalMonth, IFNULL(Day5,''), IFNULL(OrigDay5,''), "
        "IFNULL(Day6,''), IFNULL(Day9,'') FROM NSTUATTDATA ORDER BY StudentId, RollCallId");
  }
  // The fixture keeps a day's midnight with its time, the program's inserts the bare day:
  // the rows show the day.
  std::string Details() {
    return Cmis(
        "SELECT StuId, substr(CDate, 1, 10), DAttr, StartTime, FinishTime, Attribtype, Excused, "
        "OrigAttr, "
        "OrigType, RecNum FROM ATTDETAIL ORDER BY StuId, RecNum");
  }

 public:
  // Dialect pieces of the expected statements.
  std::string H() const { return attendType == 1 ? "SET LANGUAGE british " : ""; }
  // Day first for attendType 1, month first otherwise, without leading zeros: 5 March is 5/3/2026
  // or 3/5/2026.
  std::string DateOf(int d, int m = 3) const {
    return attendType == 1 ? std::to_string(d) + "/" + std::to_string(m) + "/2026"
                           : std::to_string(m) + "/" + std::to_string(d) + "/2026";
  }
  // Dialect 1 tests the day as a range whose two ends are the same date; the other compares once
  // with a date literal between # signs.
  std::string Test(int d) const {
    return attendType == 1
               ? " AND [CDate] >= '" + DateOf(d) + "' AND [CDate] <= '" + DateOf(d) + "'"
               : " AND [CDate] = #" + DateOf(d) + "#";
  }
  // The leading quote closes the set id that DetInsert leaves open, so the pieces join as
  // '2026','5/3/2026', in dialect 1.
  std::string Value(int d) const {
    return attendType == 1 ? "','" + DateOf(d) + "'," : "',#" + DateOf(d) + "#,";
  }
  // How a date reads back from the table, which in dialect 0 differs from how the statement spells
  // it: #3/5/2026# is read as 2026-03-05.
  std::string Stored(int d, int m = 3) const {
    char text[16];
    // The two formats take day and month in opposite order, so both the format and its arguments
    // depend on the dialect. The longest result has ten characters and fits the buffer.
    std::snprintf(text, sizeof text, attendType == 1 ? "%d/%d/2026" : "2026-%02d-%02d",
                  attendType == 1 ? d : m, attendType == 1 ? m : d);
    return text;
  }
  // A new register row gets the category twice, as current and as original value. Pupil S1, set
  // 2026 and March are fixed in this and the following helpers, so cases have to keep to them.
  std::string RegInsert(const std::string& label, int d, const std::string& cat,
                        const std::string& roll) const {
    return label + H() + "INSERT INTO [NSTUATTDATA] ([Day" + std::to_string(d) +
           "],[StudentId],[SetId],[CalMonth],[CalYear],[RollCallID],[Origday" + std::to_string(d) +
           "]) VALUES ('" + cat + "','S1','2026',3,2026,'" + roll + "','" + cat + "')\n";
  }
  // The original value goes in without quotes while the current one is quoted. It is the first
  // mark if there was one, otherwise the new category.
  std::string RegUpdate(const std::string& label, int d, const std::string& cat,
                        const std::string& orig, const std::string& roll) const {
    return label + H() + "UPDATE [NSTUATTDATA] SET [Day" + std::to_string(d) + "] = '" + cat +
           "', [Origday" + std::to_string(d) + "] = " + orig +
           " WHERE [StudentId]='S1' AND [SetId] ='2026' AND [CalMonth]=3 AND [CalYear]=2026 AND "
           "[RollCallID]='" +
           roll + "'\n";
  }
  // origCode and origType are separate parameters because a record split off a whole-day record
  // carries over that record's original mark: code N may come with original O. The blank before
  // the Excused value is part of the expected text.
  std::string DetInsert(const std::string& label, int d, const std::string& code, int start,
                        int finish, const std::string& type, const std::string& expl,
                        const std::string& origCode, const std::string& origType, int rec) const {
    return label + H() +
           "INSERT INTO [ATTDETAIL] ([DAttr],[StuId],[SetId],[CDate],[StartTime],[FinishTime],"
           "[Attribtype],[Excused],[OrigAttr],[OrigType],[RecNum]) VALUES ('" +
           code + "','S1','2026" + Value(d) + std::to_string(start) + "," + std::to_string(finish) +
           ",'" + type + "', '" + expl + "','" + origCode + "','" + origType + "','" +
           std::to_string(rec) + "')\n";
  }
  // Leaves OrigAttr and OrigType out of the SET list, which is why an overwritten record still
  // shows its first mark. The row is found by record number and date together.
  std::string DetUpdate(const std::string& label, int d, const std::string& code, int start,
                        int finish, const std::string& type, const std::string& expl,
                        int rec) const {
    return label + H() + "UPDATE [ATTDETAIL] SET [DAttr] = '" + code + "',[Attribtype] = '" + type +
           "',[Excused]= '" + expl + "',[StartTime]=" + std::to_string(start) +
           ",[FinishTime]=" + std::to_string(finish) +
           " WHERE [StuId]='S1' AND [SetId] ='2026' AND [RecNum] = " + std::to_string(rec) +
           Test(d) + "\n";
  }
  // Used where a whole-day record gives up one half: only its times move, so the mark and its
  // number stay with the other half.
  std::string TimesUpdate(const std::string& label, int d, int start, int finish, int rec) const {
    return label + H() + "UPDATE [ATTDETAIL] SET [StartTime]=" + std::to_string(start) +
           ",[FinishTime]=" + std::to_string(finish) +
           " WHERE [StuId]='S1' AND [SetId] ='2026' AND [RecNum] = " + std::to_string(rec) +
           Test(d) + "\n";
  }
  // Finds the record by its start time, not by its number as the updates do.
  std::string DetDelete(const std::string& label, int d, int start) const {
    return label + H() + "DELETE FROM [ATTDETAIL] WHERE [StuId]='S1' AND [SetId] ='2026'" +
           Test(d) + " AND [StartTime]=" + std::to_string(start) + "\n";
  }

  // Selects the SQL dialect: 1 gives the british date form with SET LANGUAGE, 0 the # date
  // literals. Set it before School and Open, which both take it over.
  int attendType = 0;

 protected:
  // Log length from which Statements reads; a test may move it forward to leave out its own
  // earlier calls.
  size_t logStart = 0;
};

// The parameter is attendType itself, so each test body runs once for each dialect.
class CmisWriteBackTest : public CmisWriteBackBase, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CmisWriteBackBase::SetUp();
    attendType = GetParam();
  }
};

using T = CmisWriteBackBase;

// One case: what the pupil has, the call, the statements and the rows left.
struct Case {
  const char* name;
  bool withPM;
  // Runs on the fixture before the database is opened; null when the pupil starts without marks.
  std::function<void(CmisFixture&)> has;
  // Runs on the document after Open, so its settings are not overwritten by the loading done
  // there.
  std::function<void(CParvistoPDoc&)> prepare;
  const char* mark;
  // First day not written any more; 0 limits the write to the start day.
  std::time_t to;
  const char* session;
  int answers;  // PM question answer, 0 for none asked
  // A function because the text depends on the dialect, known only once the test has set
  // attendType.
  std::function<std::string(const T&)> statements;
  // Null leaves the detail rows unchecked; an expected empty table needs a function that returns
  // an empty string.
  std::function<std::string(const T&)> details;
  // Plain text is enough here, as register rows hold no date and read the same in both dialects.
  const char* registers;
};

// Built at the first call and then shared. The suite picks cases by index from a fixed range, so a
// case added here also needs a higher end in INSTANTIATE_TEST_SUITE_P or it will not run.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"single session, nothing yet: register and detail inserts", false, nullptr, nullptr,
       "N - No reason yet provided", 0, "AM", 0,
       [](const T& t) {
         // Without a PM roll call the morning record covers the whole day, 845 to 1530, and no PM
         // question is asked.
         return t.RegInsert("AM : ", 5, "5", "MORN") +
                t.DetInsert("AM : ", 5, "N", 845, 1530, "A", "N", "N", "A", 1);
       },
       [](const T& t) { return "S1|" + t.Stored(5) + "|N|845|1530|A|N|N|A|1\n"; },
       "S1|MORN|3|5|5||\n"},
      {"two sessions, AM, No to the PM question", true, nullptr, nullptr, "N", 0, "AM", IDNO,
       [](const T& t) {
         // The afternoon starts at 1315, so the morning record ends one minute earlier, at 1314.
         // Answering No leaves the afternoon without any statement.
         return t.RegInsert("AM : ", 5, "5", "MORN") +
                t.DetInsert("AM : ", 5, "N", 845, 1314, "A", "N", "N", "A", 1);
       },
       [](const T& t) { return "S1|" + t.Stored(5) + "|N|845|1314|A|N|N|A|1\n"; },
       "S1|MORN|3|5|5||\n"},
      {"LATE AM becomes AM, Yes: AM then PM, numbered above the pupil's highest", true,
       [](CmisFixture& f) { f.AddDetail("S1", Day(2026, 2, 10), 845, 1314, 12, "O"); }, nullptr,
       "L - Late", 0, "LATE AM", IDYES,
       [](const T& t) {
         // Record numbers run per pupil and not per day: the February record holds 12, so the
         // morning gets 13 and the afternoon 14.
         return t.RegInsert("AM : ", 5, "8", "MORN") +
                t.DetInsert("AM : ", 5, "L", 845, 1314, "L", "Y", "L", "L", 13) +
                t.RegInsert("PM : ", 5, "8", "PM") +
                t.DetInsert("PM : ", 5, "L", 1315, 1530, "L", "Y", "L", "L", 14);
       },
       [](const T& t) {
         return "S1|" + t.Stored(10, 2) + "|O|845|1314|A|N|O|A|12\nS1|" + t.Stored(5) +
                "|L|845|1314|L|Y|L|L|13\nS1|" + t.Stored(5) + "|L|1315|1530|L|Y|L|L|14\n";
       },
       "S1|MORN|3|8|8||\nS1|PM|3|8|8||\n"},
      {"existing registers keep their first mark (0 takes the new value)", true,
       [](CmisFixture& f) {
         // Both sessions hold category 3 now, but the morning's original is 0 and the afternoon's
         // is 6. Writing 11 therefore gives the morning original 11, while the afternoon keeps 6.
         f.AddMark("S1", "MORN", kThu, 3, 0);
         f.AddMark("S1", "PM", kThu, 3, 6);
       },
       nullptr, "A-1 - Hyphenated", 0, "LESSON 2", 0,
       [](const T& t) {
         // "A-1 - Hyphenated" yields the code A-1, so the hyphen inside a code does not end it. A
         // lesson session writes both halves without asking.
         return t.RegUpdate("AM : ", 5, "11", "11", "MORN") +
                t.DetInsert("AM : ", 5, "A-1", 845, 1314, "A", "N", "A-1", "A", 1) +
                t.RegUpdate("PM : ", 5, "11", "6", "PM") +
                t.DetInsert("PM : ", 5, "A-1", 1315, 1530, "A", "N", "A-1", "A", 2);
       },
       [](const T& t) {
         return "S1|" + t.Stored(5) + "|A-1|845|1314|A|N|A-1|A|1\nS1|" + t.Stored(5) +
                "|A-1|1315|1530|A|N|A-1|A|2\n";
       },
       "S1|MORN|3|11|11||\nS1|PM|3|11|6||\n"},
      {"whole-day record, AM only: the record keeps the afternoon, the morning is new", true,
       [](CmisFixture& f) {
         f.AddMark("S1", "MORN", kThu, 6, 6);
         f.AddDetail("S1", kThu, 845, 1530, 7, "O");
       },
       nullptr, "N", 0, "AM", IDNO,
       [](const T& t) {
         // Record 7 ran from 845 to 1530 and is cut to 1315 to 1530 with its O. The morning
         // becomes record 8 with mark N, but its original stays O, since that was the pupil's
         // first mark for those hours.
         return t.RegUpdate("AM : ", 5, "5", "6", "MORN") +
                t.TimesUpdate("AM : ", 5, 1315, 1530, 7) +
                t.DetInsert("AM : ", 5, "N", 845, 1314, "A", "N", "O", "A", 8);
       },
       [](const T& t) {
         return "S1|" + t.Stored(5) + "|O|1315|1530|A|N|O|A|7\nS1|" + t.Stored(5) +
                "|N|845|1314|A|N|O|A|8\n";
       },
       "S1|MORN|3|5|6||\n"},
      {"whole-day record, PM only: the record keeps the morning, the afternoon is new", true,
       [](CmisFixture& f) {
         f.AddMark("S1", "PM", kThu, 6, 6);
         f.AddDetail("S1", kThu, 845, 1530, 7, "O");
       },
       nullptr, "N", 0, "PM", 0,
       [](const T& t) {
         // The mirror image of the case before: record 7 keeps 845 to 1314 and record 8 takes 1315
         // to 1530.
         return t.RegUpdate("PM : ", 5, "5", "6", "PM") + t.TimesUpdate("PM : ", 5, 845, 1314, 7) +
                t.DetInsert("PM : ", 5, "N", 1315, 1530, "A", "N", "O", "A", 8);
       },
       [](const T& t) {
         return "S1|" + t.Stored(5) + "|O|845|1314|A|N|O|A|7\nS1|" + t.Stored(5) +
                "|N|1315|1530|A|N|O|A|8\n";
       },
       "S1|PM|3|5|6||\n"},
      {"whole-day record, both sessions: split into one record each", true,
       [](CmisFixture& f) { f.AddDetail("S1", kThu, 845, 1530, 7, "O"); }, nullptr, "N", 0, "AM",
       IDYES,
       [](const T& t) {
         // The morning reuses record 7, changing mark and times in place, so its original O
         // survives. The afternoon is inserted as record 8 with N as its own original, unlike the
         // one-session splits above.
         return t.RegInsert("AM : ", 5, "5", "MORN") +
                t.DetUpdate("AM : ", 5, "N", 845, 1314, "A", "N", 7) +
                t.RegInsert("PM : ", 5, "5", "PM") +
                t.DetInsert("PM : ", 5, "N", 1315, 1530, "A", "N", "N", "A", 8);
       },
       [](const T& t) {
         return "S1|" + t.Stored(5) + "|N|845|1314|A|N|O|A|7\nS1|" + t.Stored(5) +
                "|N|1315|1530|A|N|N|A|8\n";
       },
       "S1|MORN|3|5|5||\nS1|PM|3|5|5||\n"},
      {"single session, whole-day record and present: shortened, nothing deleted", false,
       [](CmisFixture& f) { f.AddDetail("S1", kThu, 845, 1530, 7, "O"); },
       [](CParvistoPDoc& doc) {
         // This school has no PM roll call to supply afternoon times, so the case sets them; the
         // shortened record takes its 1315 and 1530 from here.
         doc.m_strCMISPMStart = "1315";
         doc.m_strCMISPMEnd = "1530";
       },
       "/", 0, "AM", 0,
       [](const T& t) {
         // Present is stored as -2 in the register and gets no detail record. The O record is cut
         // back to the afternoon and not deleted, because it reaches beyond the morning.
         return t.RegInsert("AM : ", 5, "-2", "MORN") + t.TimesUpdate("AM : ", 5, 1315, 1530, 7);
       },
       [](const T& t) { return "S1|" + t.Stored(5) + "|O|1315|1530|A|N|O|A|7\n"; },
       "S1|MORN|3|-2|-2||\n"},
      {"present over a morning record deletes it; without a record only the register", true,
       [](CmisFixture& f) { f.AddDetail("S1", kThu, 845, 1314, 4, "N"); }, nullptr, "/ - Present",
       0, "LESSON 1", 0,
       [](const T& t) {
         // The delete names start time 845, the morning record's own start. The afternoon has no
         // record, so its register row is the only thing written.
         return t.RegInsert("AM : ", 5, "-2", "MORN") + t.DetDelete("AM : ", 5, 845) +
                t.RegInsert("PM : ", 5, "-2", "PM");
       },
       [](const T&) { return std::string(); }, "S1|MORN|3|-2|-2||\nS1|PM|3|-2|-2||\n"},
      {"PM over three school days: PM first, both sessions after, the weekend skipped", true,
       nullptr, nullptr, "N", Day(2026, 3, 10), "PM", 0,
       [](const T& t) {
         // The end date, the 10th, is not written. Thursday takes only PM; Friday inserts the MORN
         // row but updates the PM row, as one row serves the whole month; Monday updates both. The
         // two skipped lines stand for Saturday and Sunday, and the records are numbered 1 to 5
         // across the days.
         return t.RegInsert("PM : ", 5, "5", "PM") +
                t.DetInsert("PM : ", 5, "N", 1315, 1530, "A", "N", "N", "A", 1) +
                t.RegInsert("AM : ", 6, "5", "MORN") +
                t.DetInsert("AM : ", 6, "N", 845, 1314, "A", "N", "N", "A", 2) +
                t.RegUpdate("PM : ", 6, "5", "5", "PM") +
                t.DetInsert("PM : ", 6, "N", 1315, 1530, "A", "N", "N", "A", 3) +
                "Skipped writeback - cannot writeover existing mark\n"
                "Skipped writeback - cannot writeover existing mark\n" +
                t.RegUpdate("AM : ", 9, "5", "5", "MORN") +
                t.DetInsert("AM : ", 9, "N", 845, 1314, "A", "N", "N", "A", 4) +
                t.RegUpdate("PM : ", 9, "5", "5", "PM") +
                t.DetInsert("PM : ", 9, "N", 1315, 1530, "A", "N", "N", "A", 5);
       },
       nullptr, "S1|MORN|3|||5|5\nS1|PM|3|5|5|5|5\n"},
      {"a protected current mark is never written over", true,
       [](CmisFixture& f) { f.AddMark("S1", "MORN", kThu, 6, 6); },
       [](CParvistoPDoc& doc) { doc.NoWriteback = " O"; }, "N", 0, "LESSON 3", 0,
       [](const T& t) {
         // The morning holds 6, the category of O, which NoWriteback lists. The refusal covers
         // that session alone: the afternoon is still written, and its record gets number 1
         // because the morning used none.
         return "Skipped writeback - cannot writeover protected mark (NoWriteback): AM\n" +
                t.RegInsert("PM : ", 5, "5", "PM") +
                t.DetInsert("PM : ", 5, "N", 1315, 1530, "A", "N", "N", "A", 1);
       },
       nullptr, "S1|MORN|3|6|6||\nS1|PM|3|5|5||\n"},
  };
  return cases;
}

// The tuple holds the dialect and the index into Cases.
class CmisPlanTest : public CmisWriteBackBase,
                     public ::testing::WithParamInterface<std::tuple<int, size_t>> {};

}  // namespace

TEST_P(CmisPlanTest, StatementsAndRowsOfEachPlan) {
  attendType = std::get<0>(GetParam());
  const Case& c = Cases()[std::get<1>(GetParam())];
  SCOPED_TRACE(c.name);
  CmisFixture f = School(attendType, c.withPM);
  // The order matters: the pupil's rows go into the fixture before Open, the document is prepared
  // after it, and the answer is queued before the write-back asks for it.
  if (c.has) c.has(f);
  Open(f);
  ASSERT_FALSE(HasFatalFailure());
  if (c.prepare) c.prepare(Doc());
  if (c.answers != 0) Prompter().Push(c.answers);
  Doc().WriteBackMark("S1", c.mark, kThu, c.to, c.session);
  // Compares the complete text, so an extra statement, a missing one or a changed order fails as
  // well as a wrong value.
  EXPECT_EQ(c.statements(*this), Statements());
  if (c.details) {
    EXPECT_EQ(c.details(*this), Details());
  }
  EXPECT_EQ(c.registers, Registers());
  // Only the PM question of a one-day AM write is ever asked; no failure shows.
  ASSERT_EQ(c.answers != 0 ? 1u : 0u, Prompter().Calls().size());
  if (c.answers != 0) {
    EXPECT_EQ("Do you wish to writeback mark for PM session?", Prompter().Calls()[0].text);
    EXPECT_EQ("Write back mark", Prompter().Calls()[0].caption);
    EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, Prompter().Calls()[0].style);
  }
}

// The end of Range is exclusive: indexes 0 to 10 for the eleven cases, times two dialects, make 22
// tests.
INSTANTIATE_TEST_SUITE_P(Cases, CmisPlanTest,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::Range<size_t>(0, 11)));

// The first two rows fail on the mark, empty or unknown; the last two have a valid mark and fail
// on the pupil id, which holds a quote or an asterisk.
TEST_P(CmisWriteBackTest, RefusedRequestsWriteNothingAndSayWhy) {
  Open(School(attendType, true));
  const struct {
    const char* pupil;
    const char* mark;
    const char* logged;
  } cases[] = {
      {"S1", "-",
       "Request to write back mark FAILED- StudID: S1 Mark:  DateFrom: 05/03/2026 DateTo: "
       "06/03/2026 Session: AM"},
      {"S1", "Z - Unknown",
       "Request to write back mark FAILED- StudID: S1 Mark: Z DateFrom: "
       "05/03/2026 DateTo: 06/03/2026 Session: AM"},
      {"O'X", "N", "Write back refused - the pupil id cannot be written exactly: O'X"},
      {"S1*", "N", "Write back refused - the pupil id cannot be written exactly: S1*"},
  };
  // The prompter is not reset between rows, so its call count must grow by exactly one for each
  // refusal.
  size_t shown = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pupil + std::string(" ") + c.mark);
    const size_t from = DayLog().size();
    // Calls CCMIS directly because the document has its own check for an empty mark and would stop
    // the first row earlier. The end date of 0 is logged as 06/03/2026, the day after the start.
    CCMIS().WriteBackMark(c.pupil, c.mark, kThu, 0, "AM", &Doc());
    const std::string log = DayLog().substr(from);
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    // Statements are logged with this label, so its absence shows that none was tried. "Session:
    // AM" does not match, having no blank and colon after AM.
    EXPECT_EQ(std::string::npos, log.find("AM : "));
    ASSERT_EQ(++shown, Prompter().Calls().size());
    const std::string code = c.mark[0] == '-' ? "(none)" : std::string(1, c.mark[0]);
    // Position 0 means the message starts with this text; what follows it is not compared here.
    EXPECT_EQ(0u, Prompter().Calls().back().text.find(
                      "The mark " + code + " for the pupil with MIS id " + c.pupil +
                      " did not reach CMIS.\n\nProblems were detected while updating marks\n"));
  }
  // The document's own check: a mark that is only "-" is an empty mark, logged, no message.
  Doc().WriteBackMark("S1", "-", kThu, 0, "AM");
  EXPECT_TRUE(Logged("\tRequest to writeback mark failed - mark empty\r\n"));
  EXPECT_EQ(shown, Prompter().Calls().size());
  EXPECT_EQ("", Registers() + Details());
}

TEST_P(CmisWriteBackTest, AFailingStatementUndoesTheWholeRange) {
  CmisFixture f = School(attendType, false);
  // Gives the pupil a March register row, so the writes for the 5th and 6th are updates. The
  // trigger fires on updates and would miss an insert.
  f.AddMark("S1", "MORN", Day(2026, 3, 9), 6, 6);
  // Holds number 2 on a day outside the range, so the new record is expected as 3.
  f.AddDetail("S1", Day(2026, 3, 4), 845, 1530, 2, "O");
  // The third statement of the range (the second day's register update) is refused.
  f.AddSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON NSTUATTDATA WHEN NEW.Day6 IS NOT NULL BEGIN "
      "SELECT RAISE(ABORT, 'refused'); END;");
  Open(f);
  const std::string before = Registers() + Details();
  Doc().WriteBackMark("S1", "N", kThu, Day(2026, 3, 10), "AM");
  // Thursday's two statements succeed and Friday's register update fails, because it is the first
  // to fill Day6. It appears twice, once as sent and once in the problem line without its label;
  // Monday is not attempted.
  EXPECT_EQ(RegUpdate("AM : ", 5, "5", "5", "MORN") +
                DetInsert("AM : ", 5, "N", 845, 1530, "A", "N", "N", "A", 3) +
                RegUpdate("AM : ", 6, "5", "5", "MORN") +
                "Problem writing mark back SQL: " + RegUpdate("", 6, "5", "5", "MORN"),
            Statements());
  // Thursday's statements had already succeeded, so equal rows here prove that they were undone
  // too.
  EXPECT_EQ(before, Registers() + Details());
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ(
      "The mark N for the pupil with MIS id S1 did not reach CMIS.\n\n"
      "Problems were detected while updating marks\nYou will have to manually edit these marks in "
      "CMIS\n\nPlease refer to the Parvisto log file for more information on the error",
      Prompter().Calls()[0].text);
  // The pupil's name, as the call's window gives it, or as the pupil list holds it.
  Exec("INSERT INTO Temp2 (RecID, Forename, Surname) VALUES ('S1', 'Sam', 'Shaw')");
  // An empty name makes the message fall back on the pupil list row just inserted. Before that row
  // existed, the message above could give only the MIS id.
  for (const char* name : {"Samuel Shaw", ""}) {
    // A fresh prompter makes Calls()[0] the message of this round.
    Prompter() = pv::CScriptedPrompter();
    Doc().WriteBackMark("S1", "N", kThu, Day(2026, 3, 10), "AM", name);
    ASSERT_EQ(1u, Prompter().Calls().size());
    EXPECT_EQ(0u, Prompter().Calls()[0].text.find(
                      std::string("The mark N for ") + (*name ? name : "Sam Shaw") +
                      " (MIS id S1) did not reach CMIS.\n\nProblems were detected"))
        << Prompter().Calls()[0].text;
  }
  EXPECT_EQ(before, Registers() + Details());
  EXPECT_TRUE(Logged("Write back rolled back - no mark of this request was written"));
}

TEST_P(CmisWriteBackTest, CalendarAndSurvey) {
  CmisFixture f = School(attendType, true);
  f.AddCalendarDay(Day(2026, 3, 14), 1200, "sch");  // a Saturday the school calls "sch"
  // The roll call is written in lower case on purpose: the survey must still take the row as the
  // morning's, as AMRowExists shows below.
  f.AddMark("S1", "morn", kThu, 5, 0);
  f.AddMark("S1", "PM", kThu, 6, 3);
  f.AddDetail("S1", kThu, 845, 1314, 4, "N");
  f.AddDetail("S1", kThu, 1315, 1530, 5, "O");
  // A higher number on another day, so that LastRecNum must come from all the pupil's records: 9,
  // and not the 5 of the surveyed day.
  f.AddDetail("S1", Day(2026, 3, 2), 845, 1314, 9, "O");
  Open(f);
  CCMIS cmis;
  // A value no calendar row holds, so the 1530 below can only have come from CheckValidDay.
  Doc().m_strCMISPMEnd = "1";
  EXPECT_EQ(1, cmis.CheckValidDay("5", "3", "2026", &Doc()));
  EXPECT_EQ("1530", Doc().m_strCMISPMEnd);
  EXPECT_TRUE(Logged("Valid day : - PM End: 1530"));
  // The day has a calendar row, but its attribute "sch" is not the required "-".
  EXPECT_EQ(0, cmis.CheckValidDay("14", "3", "2026", &Doc()));
  EXPECT_TRUE(Logged("Not detected valid day: sch reqd: -"));
  // A day without a calendar row is no school day, even when no attribute is required.
  Doc().AllAttendCode = "";
  EXPECT_EQ(0, cmis.CheckValidDay("15", "3", "2026", &Doc()));
  EXPECT_TRUE(Logged("Not found a valid day..."));
  // Fills the members checked next. Although AM is requested, the afternoon is surveyed as well,
  // since its row, record number and write flag are set too.
  EXPECT_EQ(1, cmis.CheckOKtoWriteBack("S1", "5", "3", "2026", "AM", &Doc()));
  EXPECT_EQ(1, cmis.AMRowExists);
  EXPECT_EQ(1, cmis.PMRowExists);
  EXPECT_EQ(0, cmis.AMOrigValue);
  EXPECT_EQ(3, cmis.PMOrigValue);
  EXPECT_EQ(4, cmis.AMRecNum);
  EXPECT_EQ(5, cmis.PMRecNum);
  EXPECT_EQ(9, cmis.LastRecNum);
  EXPECT_EQ(1, cmis.WriteAM);
  EXPECT_EQ(1, cmis.WritePM);
  EXPECT_TRUE(Logged("RollCallID= morn"));
  EXPECT_TRUE(
      Logged("CheckOKtoWriteBack : SELECT [Day5], [RollCallID], [OrigDay5] FROM "
             "[NSTUATTDATA] WHERE [StudentId]='S1' AND SetId ='2026' AND [CalMonth]=3 AND "
             "[CalYear]=2026"));
}

// A survey question CMIS does not answer stops the write-back before any statement: read
// as a pupil without register rows or detail records, the writers would add a second row
// for the day (or write over a protected mark). The office is told; nothing is written.
TEST_P(CmisWriteBackTest, ASurveyCMISDoesNotAnswerWritesNothing) {
  const struct {
    const char* table;
    const char* logged;
  } cases[] = {
      {"NSTUATTDATA", "ERROR: Failed to open [NSTUATTDATA] table"},
      {"ATTDETAIL", "ERROR: Failed to open [ATTDETAIL] table"},
  };
  // The pupil has both a register row and a whole-day record, so a survey wrongly read as empty
  // would lead to inserts beside them.
  CmisFixture f = School(attendType, false);
  f.AddMark("S1", "MORN", kThu, 6, 6);
  f.AddDetail("S1", kThu, 845, 1530, 2, "O");
  Open(f);
  const std::string before = Registers() + Details();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string table = c.table;
    // Renaming the table makes the survey's query fail while the connection stays open.
    ASSERT_EQ(S_OK, Doc().GetCMISDatabase().ExecuteSQL("ALTER TABLE " + table + " RENAME TO away"));
    CCMIS cmis;
    EXPECT_EQ(0, cmis.CheckOKtoWriteBack("S1", "5", "3", "2026", "AM", &Doc()));
    EXPECT_TRUE(Logged(c.logged));
    // Moved past the direct survey call, so Statements covers the write-back alone.
    logStart = DayLog().size();
    Prompter() = pv::CScriptedPrompter();
    Doc().WriteBackMark("S1", "N", kThu, 0, "AM");
    EXPECT_EQ("", Statements());
    ASSERT_EQ(1u, Prompter().Calls().size());
    EXPECT_EQ(0u, Prompter().Calls()[0].text.find(
                      "The mark N for the pupil with MIS id S1 did not reach CMIS."));
    EXPECT_TRUE(Logged("Write back rolled back - no mark of this request was written"));
    // The name has to be back before Registers and Details query both tables, and "away" has to be
    // free for the next round.
    ASSERT_EQ(S_OK, Doc().GetCMISDatabase().ExecuteSQL("ALTER TABLE away RENAME TO " + table));
    EXPECT_EQ(before, Registers() + Details());
  }
}

// Runs each CmisWriteBackTest body for attendType 0 and 1.
INSTANTIATE_TEST_SUITE_P(Dialects, CmisWriteBackTest, ::testing::Values(0, 1));

// The tests run with TZ=Europe/London: each school day of a range across a clock change is
// checked once and written once.
class CmisClockChangeTest : public CmisWriteBackBase,
                            public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(CmisClockChangeTest, EachSchoolDayOnce) {
  attendType = std::get<0>(GetParam());
  const int month = std::get<1>(GetParam());
  // Both ranges start on a Friday and span the Sunday of the change, 29 March or 25 October 2026.
  // Day 32 of March is normalised to 1 April, the exclusive end.
  const int from = month == 3 ? 27 : 23, to = month == 3 ? 32 : 28;
  const std::vector<int> schoolDays =
      month == 3 ? std::vector<int>{27, 30, 31} : std::vector<int>{23, 26, 27};
  // School only fills the calendar for early March, so the fixture is built here with the three
  // school days of the month under test.
  CmisFixture f("2026", attendType);
  f.AddCategory("N", "No reason yet provided", 5, "ABS", "N");
  f.AddCategory("-", "All should attend", 0, "CAL", "Y");
  f.AddRollCall("MORN", 845);
  f.AddCalendarDay(Day(2026, 12, 17), 1530);
  for (int d : schoolDays) f.AddCalendarDay(Day(2026, month, d), 1530);
  Open(f);
  Doc().WriteBackMark("S1", "N", Day(2026, month, from), Day(2026, month, to), "AM");
  const std::string log = DayLog().substr(logStart);
  size_t checks = 0;
  // Counts the days visited, weekends included: 27 to 31 March or 23 to 27 October, five each.
  // Stepping by a fixed 24 hours could visit the 25-hour October Sunday twice and would show up
  // here.
  for (size_t at = log.find("Checking valid day"); at != std::string::npos;
       at = log.find("Checking valid day", at + 1))
    ++checks;
  EXPECT_EQ(static_cast<size_t>(to - from), checks);
  std::string columns, expected;
  for (int d : schoolDays) {
    // Builds the column list and its expected row together, for March "Day27, Day30, Day31" and
    // "5|5|5".
    columns += std::string(columns.empty() ? "" : ", ") + "Day" + std::to_string(d);
    expected += std::string(expected.empty() ? "" : "|") + "5";
    const std::string day = "[Day" + std::to_string(d) + "]";
    size_t writes = 0;
    // Cuts out each AM statement up to its line end and looks for the day's bracketed column. Only
    // the register statement has it: [Origday27] does not match [Day27], and detail statements
    // name no day column.
    for (size_t at = log.find("AM : "); at != std::string::npos; at = log.find("AM : ", at + 1))
      if (log.substr(at, log.find('\n', at) - at).find(day) != std::string::npos) ++writes;
    EXPECT_EQ(1u, writes) << day;
  }
  // No WHERE clause, so a second register row for the month would add a line and fail the
  // comparison.
  EXPECT_EQ(expected + "\n", Cmis("SELECT " + columns + " FROM NSTUATTDATA"));
  const std::string details = Details();
  EXPECT_EQ(3, std::count(details.begin(), details.end(), '\n')) << details;
}

INSTANTIATE_TEST_SUITE_P(SpringAndAutumn, CmisClockChangeTest,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(3, 10)));
