// CMIS reference data: attendance categories into the code table, the roll calls and
// session times, the day's end and the set id of the year.
#include <cctype>
#include <ctime>

#include "cmis/CMIS.h"
#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/Prompter.h"

namespace {

// The present marks are appended after the categories, so the categories stop two short
// of the table's end.
constexpr int kMaxCategories = kAttendanceCodeCapacity - 2;

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// accented letters have where char is signed.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Removes leading blanks only; a text made up of blanks becomes empty.
std::string TrimLeft(const std::string& s) {
  const size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : s.substr(start);
}

// A CHAR column of an SQL Server comes padded with blanks to its width ('N         '):
// the code, its type and its Y/N column are the text without them.
std::string Trim(const std::string& s) {
  const size_t start = s.find_first_not_of(" \t");
  if (start == std::string::npos) return std::string();
  return s.substr(start, s.find_last_not_of(" \t") - start + 1);
}

// One row of ATTCATAGORY as ReadCategories hands it on: texts trimmed, DType and Expl also in
// capitals, so that comparisons with "CAL" and "Y" do not depend on how CMIS stores them.
struct Category {
  std::string Code, Name, Def, DType, Expl;
  int CatMapValue = 0;
};

// The set's usable categories in code order; -1 when the query cannot be opened.
int ReadCategories(CParvistoPDoc* pDoc, const std::function<void(const Category&)>& each) {
  // Both spellings mean "not equal"; AttendType selects the one sent to the database.
  const std::string ne = pDoc->AttendType != 0 ? "!=" : "<>";
  // CatMapValue is limited to zero and above, which keeps the -2 of the appended present marks
  // apart from the values read here. A NULL DType fails both inequalities in SQL, so such rows are
  // left out too.
  const std::string sql = "SELECT [Code],[Name],[CatMapValue],[Def], [DType], [Expl] FROM " +
                          CCMIS::Prefix(pDoc) + "[ATTCATAGORY] WHERE SetId ='" +
                          pDoc->CleanString(pDoc->SetID, 0) + "' AND [CatMapValue]>=0 AND [DType]" +
                          ne + "'LABS' AND [DType]" + ne + "'LLATE' ORDER BY [Code] ";
  return CCMIS::ForEachCMISRow(pDoc, sql, [&](const CCMIS::Row& q) {
    Category c;
    c.Code = Trim(CCMIS::Text(q, 1));
    c.Name = Trim(CCMIS::Text(q, 2));
    c.CatMapValue = CCMIS::Int(q, 3);
    c.Def = Trim(CCMIS::Text(q, 4));
    c.DType = Upper(Trim(CCMIS::Text(q, 5)));
    c.Expl = Upper(Trim(CCMIS::Text(q, 6)));
    // A category without a code (empty or NULL) names no mark: as an entry it would end
    // the code table before the codes after it.
    if (c.Code.empty()) {
      pDoc->WriteLog("Attendance category without a code skipped: name= " + c.Name +
                     " catmapval = " + std::to_string(c.CatMapValue));
      return;
    }
    each(c);
  });
}

std::tm Today() { return pv::LocalTime(pv::GetClock().Now()); }

const char* const kSessionWarning =
    "Warning: Parvisto was unable to get session times from CMIS\nThe writeback of marks will "
    "not work unless this is rectified\nPlease call Parvisto Support";

}  // namespace

// Fills m_AttCodes from index 0 without gaps, then appends the present marks. It does not clear
// entries left beyond the new end, so a caller filling the table a second time has to empty it
// first, as ReadCodesAgain does. The result says whether the query was answered, not whether any
// category was found.
bool CCMIS::CreateAttCodeArray(CParvistoPDoc* pDoc) {
  int i = 0;
  const int rows = ReadCategories(pDoc, [&](const Category& c) {
    // The first CAL category marked Y, in code order, becomes the "all should attend" code, but a
    // value already set is kept.
    if (c.DType == "CAL" && c.Expl == "Y" && pDoc->AllAttendCode.empty()) {
      pDoc->AllAttendCode = c.Code;
      pDoc->WriteLog("AllAttendCode: " + c.Code);
    }
    // Calendar codes describe days rather than pupils' marks, so they take no place in the table.
    if (c.DType == "CAL") {
      pDoc->WriteLog("CAL code : " + c.Code + " " + c.Name);
      return;
    }
    // Categories stop at index kMaxCategories - 1, so the two present marks still fit in the last
    // two places. Further codes are logged by name and dropped.
    if (i >= kMaxCategories) {
      pDoc->WriteLog("Attendance code table full - not loaded: " + c.Code + " " + c.Name);
      return;
    }
    AttendanceCodeEntry& e = pDoc->m_AttCodes[i];
    e.Code = c.Code;
    e.Name = c.Name;
    e.CatMapValue = std::to_string(c.CatMapValue);
    e.Def = c.Def;
    e.DType = c.DType.substr(0, 1);
    e.Expl = c.Expl;
    pDoc->AllAttendCode = TrimLeft(pDoc->AllAttendCode);
    pDoc->WriteLog("ATTCODE: code= " + c.Code + " name= " + c.Name + " catmapval = " +
                   std::to_string(c.CatMapValue) + " dtype= " + e.DType + " expl= " + c.Expl);
    ++i;
  });
  if (rows < 0) {
    pDoc->WriteLog("Unable to create AttCodeArray");
    // During a second reading the message box is withheld, since the failure goes back to the
    // caller through the return value.
    if (!m_bReadingAgain)
      pDoc->MessageBox(
        "Warning - Parvisto was unable to create a list of Attendance Codes\nPlease view the "
        "online knowledgebase or \ncall Parvisto Technical Support",
        "Parvisto", MB_OK);
  } else {
    if (i == 0) pDoc->WriteLog("Unable to create AttCodeArray: f=0");
    // These are added only after an answered query, even one with no categories. Their value -2
    // cannot equal a CatMapValue read from CMIS, as the query accepts none below zero.
    for (const char* code : {"/", "\\"}) {
      AttendanceCodeEntry& e = pDoc->m_AttCodes[i++];
      e.Code = code;
      e.Name = "Present";
      e.CatMapValue = "-2";
    }
    if (pDoc->AllAttendCode.empty()) {
      pDoc->AllAttendCode = "-";
      pDoc->WriteLog("Added default AllAttendCode: - ");
      if (!m_bReadingAgain)
        pDoc->MessageBox(
          "Parvisto has not been able to confirm which code means 'All should attend' in "
          "CMIS\nwhich could prevent users from writing back attendance marks\n\nPlease can you "
          "check in CMIS >Attendance>calendar to confirm what code represents a normal school "
          "day eg '-' or 'sch'\nPlease compare this in Parvisto >Settings>Configure>Change mark "
          "writeback settings\nThank you",
          "Parvisto", MB_OK);
    } else {
      pDoc->WriteLog("AllAttendCode: " + pDoc->AllAttendCode);
    }
  }
  pDoc->WriteLog("DEFAULT: " + pDoc->m_AttCodes[1].Def);
  // No list is guessed for the school: without codes of its own nothing is searched.
  if (TrimLeft(pDoc->ReasonCodes).empty())
    pDoc->WriteLog("ReasonCodes is empty - no absence codes will be searched");
  return rows >= 0;
}

// For a table whose codes are already listed, this refreshes only what CMIS knows about them:
// value, Def, type and Expl. Codes, names and their order stay as they are, and a CMIS category
// that is not in the table is ignored.
bool CCMIS::FillCategoryValues(CParvistoPDoc* pDoc) {
  const int rows = ReadCategories(pDoc, [&](const Category& c) {
    if (c.DType == "CAL") return;
    const int i = GetCodeIndex(c.Code, pDoc);
    // An index past the end or a blank entry is treated as "not in the table"; the range test must
    // come first, as it guards the array access after it.
    if (i >= kAttendanceCodeCapacity || pDoc->m_AttCodes[i].Code.empty()) return;
    AttendanceCodeEntry& e = pDoc->m_AttCodes[i];
    e.CatMapValue = std::to_string(c.CatMapValue);
    e.Def = c.Def;
    e.DType = c.DType.substr(0, 1);
    e.Expl = c.Expl;
    pDoc->WriteLog("ATTCODE: code= " + c.Code + " catmapval = " + e.CatMapValue);
  });
  if (rows < 0) pDoc->WriteLog("Unable to read the CMIS categories of the file's codes");
  return rows >= 0;
}

// Repeats the start-of-day reading with message boxes suppressed. It succeeds only if the
// categories were answered and a morning roll call is known, because SearchAbsences needs both; an
// answered query without a morning session therefore still gives false.
bool CCMIS::ReadCodesAgain(CParvistoPDoc* pDoc, const std::string& why) {
  pDoc->WriteLog(why + ": reading the attendance codes and session times from CMIS again");
  m_bReadingAgain = true;
  if (pDoc->m_strCMISAMRollCall.empty()) GetSessionTimes(pDoc);
  bool answered = true;
  // With ReadINICodes set, the list of codes is kept and only its values are refilled. Otherwise
  // the table is rebuilt, and it is emptied first so that a shorter list leaves no old codes
  // behind its end.
  if (pDoc->ReadINICodes != 0) {
    answered = FillCategoryValues(pDoc);
  } else {
    for (AttendanceCodeEntry& entry : pDoc->m_AttCodes) entry = AttendanceCodeEntry();
    answered = CreateAttCodeArray(pDoc);
  }
  m_bReadingAgain = false;
  return answered && !pDoc->m_strCMISAMRollCall.empty();
}

// Finds the morning and afternoon roll calls and their times. The first morning row is kept, while
// each later afternoon row replaces the one before. Members are written only when a row matches,
// so after a failed query they hold what they held before.
void CCMIS::GetSessionTimes(CParvistoPDoc* pDoc) {
  bool haveMorning = false;
  const int rows = ForEachCMISRow(
      pDoc,
      "SELECT [RCode],[RTime] FROM " + Prefix(pDoc) + "[ATTROLLCALL] WHERE SetId ='" +
          pDoc->CleanString(pDoc->SetID, 0) + "' ORDER BY RTime ASC",
      [&](const CCMIS::Row& q) {
        // SearchAbsences compares these codes with roll calls it has put in capitals, so they have
        // to be stored in capitals as well.
        const std::string code = Upper(Text(q, 1));
        const int time = Int(q, 2);
        pDoc->WriteLog("sCode=" + code + " time=" + std::to_string(time));
        // A code starting with A counts as morning, and so would "AFTER..." if it came first. The
        // ascending order by time and haveMorning settle this: once the morning row is taken, a
        // later "AFTER..." goes on to the afternoon branch.
        if (!haveMorning && (code.compare(0, 4, "MORN") == 0 || code.compare(0, 1, "A") == 0)) {
          haveMorning = true;
          pDoc->m_strCMISAMStart = std::to_string(time);
          pDoc->m_strCMISAMRollCall = code;
        } else if (code.compare(0, 1, "P") == 0 || code.compare(0, 5, "AFTER") == 0) {
          pDoc->m_strCMISPMStart = std::to_string(time);
          // The morning ends one unit before the afternoon starts: a PM time of 780 gives an AM
          // end of 779.
          pDoc->m_strCMISAMEnd = std::to_string(time - 1);
          pDoc->m_strCMISPMRollCall = code;
        }
      });
  if (rows < 0) {
    pDoc->WriteLog("Unable to get any session times");
    if (!m_bReadingAgain) pDoc->MessageBox(kSessionWarning, "Parvisto", MB_OK);
  } else {
    pDoc->WriteLog("SESSION TIMES: AM start= " + pDoc->m_strCMISAMStart +
                   " AM end = " + pDoc->m_strCMISAMEnd + " PM start " + pDoc->m_strCMISPMStart);
    pDoc->WriteLog("AM = " + pDoc->m_strCMISAMRollCall + " PM = " + pDoc->m_strCMISPMRollCall);
  }
  if (pDoc->m_strCMISAMRollCall.empty()) {
    pDoc->WriteLog("Unable to get any session times- AM = " + pDoc->m_strCMISAMRollCall +
                   " PM=" + pDoc->m_strCMISPMRollCall);
    if (!m_bReadingAgain) pDoc->MessageBox(kSessionWarning, "Parvisto", MB_OK);
  } else if (pDoc->m_strCMISPMRollCall.empty()) {
    // With a morning roll call alone, the one session lasts until the day's end from the calendar.
    // Without an entry for today the AM end becomes empty.
    pDoc->WriteLog("PM Session NOT found - checking ATTCALENDAR for finish time");
    pDoc->m_strCMISAMEnd = GetPMEndTime(pDoc);
  }
}

// Reads today's DayEnd from the calendar, using the first row. A failed query and a day without an
// entry both give an empty string.
std::string CCMIS::GetPMEndTime(CParvistoPDoc* pDoc) {
  const std::tm now = Today();
  const std::string d = std::to_string(now.tm_mday), m = std::to_string(now.tm_mon + 1),
                    y = std::to_string(now.tm_year + 1900);
  // The text stops inside the quoted SetId, so each branch below has to begin with the closing
  // apostrophe.
  const std::string head = "[DayEnd] FROM " + Prefix(pDoc) + "[ATTCALENDAR] WHERE SetId ='" +
                           pDoc->CleanString(pDoc->SetID, 0);
  std::string sql;
  // The two databases read dates differently. SET LANGUAGE british makes SQL Server take the day
  // first, while the # literal puts the month first: 3 April 2024 is written '3/4/2024' here and
  // #4/3/2024# in the other branch. Swapping them would silently ask for another day.
  if (pDoc->AttendType == 1) {
    sql = "SET LANGUAGE british SELECT " + head + "' AND [CDate] >= '" + d + "/" + m + "/" + y +
          "' AND [CDate] <= '" + d + "/" + m + "/" + y + "'";
    pDoc->WriteLog(sql);
  } else {
    sql = "SELECT " + head + "' AND [CDate] = #" + m + "/" + d + "/" + y + "#";
  }
  std::string end;
  bool found = false;
  ForEachCMISRow(pDoc, sql, [&](const CCMIS::Row& q) {
    if (found) return;
    found = true;
    end = std::to_string(Int(q, 1));
  });
  if (!found) {
    pDoc->WriteLog("Not found an entry in AttCalendar for today...");
    return std::string();
  }
  pDoc->WriteLog("PM End time: " + end);
  return end;
}

// Looks up the set whose YearStart equals the current calendar year and takes the first row. The
// result is empty both when no set matches and when the query fails, so a caller cannot tell the
// two apart.
std::string CCMIS::GetSetID(CParvistoPDoc* pDoc) {
  const int year = Today().tm_year + 1900;
  std::string set;
  bool found = false;
  ForEachCMISRow(pDoc,
                 "SELECT [SetID] FROM " + Prefix(pDoc) +
                     "[SETIDDATA] WHERE YearStart =" + std::to_string(year),
                 [&](const CCMIS::Row& q) {
                   if (found) return;
                   found = true;
                   set = Text(q, 1);
                 });
  return set;
}
