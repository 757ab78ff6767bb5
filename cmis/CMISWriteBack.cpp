// Mark write-back into the CMIS registers (NSTUATTDATA) and detail records (ATTDETAIL):
// the calendar check and the survey of each day, and the two writers. One write-back is
// one transaction on the CMIS connection: a statement that fails undoes every statement of
// the write-back, so a register is never left half written.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <vector>

#include "cmis/CMIS.h"
#include "core/ParvistoPDoc.h"
#include "misimport/WriteBackDays.h"
#include "platform/OdbcQuery.h"
#include "platform/Prompter.h"

namespace {

// FailureText puts the mark and the pupil in front of this text, so it has to read on as the
// second half of one message.
const char* const kFailureMessage =
    "Problems were detected while updating marks\nYou will have to manually edit these marks in "
    "CMIS\n\nPlease refer to the Parvisto log file for more information on the error";

// A mark of this category needs no detail record: WriteDay deletes or shortens the records in its
// way and never inserts one for it. It is kept as text because it is compared with the category
// text from GetCatMapValue.
const char* const kCategoryPresent = "-2";

std::string Upper(std::string s) {
  // The cast to unsigned char matters: toupper is undefined for a negative char, which a letter
  // outside ASCII can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Accepts digits with an optional leading minus, at most ten characters with the sign counted.
// "-5" passes; an empty text fails the length test and a lone "-" fails the digit test. Refusal
// relies on this because the session times go into the SQL without quotes.
bool IsNumberText(const std::string& text) {
  size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  if (i >= text.size() || text.size() > 10) return false;
  for (; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// Reading stops at the first character that is not a digit, and text with no leading number gives
// 0, so an unset session time reads as 0.
int ToInt(const std::string& text) {
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The date of a statement: day first in the SQL Server form, month first in the Access form.
std::string DateText(CParvistoPDoc* pDoc, const std::string& day, const std::string& month,
                     const std::string& year) {
  // Day and month are not padded: 5 March 2024 becomes 5/3/2024 with AttendType 1 and 3/5/2024
  // otherwise. The first form is read correctly only after the SET LANGUAGE british that
  // accompanies it in the statements.
  return pDoc->AttendType == 1 ? day + "/" + month + "/" + year : month + "/" + day + "/" + year;
}

// The statements of one write-back, built from the values that stay the same for all of
// its days and the date parts of the day being written.
class Statements {
 public:
  // The code, type and explanation are cleaned here, but the pupil id and set id are stored as
  // they come. MarkWriter::Refusal must therefore have accepted both before an object is built.
  Statements(CParvistoPDoc* pDoc, const std::string& pupil, const std::string& code,
             const std::string& category, const std::string& type, const std::string& expl)
      : doc_(pDoc),
        P_(CCMIS::Prefix(pDoc)),
        pupil_(pupil),
        set_(pDoc->SetID),
        code_(pDoc->CleanString(code, 0)),
        category_(category),
        type_(pDoc->CleanString(type, 0)),
        expl_(pDoc->CleanString(expl, 0)),
        sqlServer_(pDoc->AttendType == 1) {}

  // Must be called before any statement is built for a day: the day number forms part of the
  // register's column names, and the other parts select the month's row and the record's date.
  void SetDay(const WriteBackDay& day) {
    n_ = std::to_string(day.day);
    month_ = std::to_string(day.month);
    year_ = std::to_string(day.year);
    date_ = DateText(doc_, n_, month_, year_);
  }

  // The register holds a month per row and a day per column, so day 5 writes [Day5] and [Origday5]
  // of the row for that pupil, month and roll call. The original value goes in unquoted and must
  // be number text, as OriginalText supplies.
  std::string RegisterUpdate(const std::string& rollCall, const std::string& original) const {
    return Head() + "UPDATE " + P_ + "[NSTUATTDATA] SET [Day" + n_ + "] = '" + category_ +
           "', [Origday" + n_ + "] = " + original + " WHERE [StudentId]='" + pupil_ +
           "' AND [SetId] ='" + set_ + "' AND [CalMonth]=" + month_ + " AND [CalYear]=" + year_ +
           " AND [RollCallID]='" + rollCall + "'";
  }
  // With no row for the month there is no earlier mark to preserve, so the new category fills both
  // the day's column and its original.
  std::string RegisterInsert(const std::string& rollCall) const {
    return Head() + "INSERT INTO " + P_ + "[NSTUATTDATA] ([Day" + n_ +
           "],[StudentId],[SetId],[CalMonth],[CalYear],[RollCallID],[Origday" + n_ +
           "]) VALUES ('" + category_ + "','" + pupil_ + "','" + set_ + "'," + month_ + "," +
           year_ + ",'" + rollCall + "','" + category_ + "')";
  }
  // Replaces the mark and the times but leaves OrigAttr and OrigType alone, so the record keeps
  // what it was first given. The date is tested along with the record number, so a record of
  // another date cannot be changed.
  std::string DetailUpdate(int record, const std::string& start, const std::string& finish) const {
    return Head() + "UPDATE " + P_ + "[ATTDETAIL] SET [DAttr] = '" + code_ + "',[Attribtype] = '" +
           type_ + "',[Excused]= '" + expl_ + "',[StartTime]=" + start + ",[FinishTime]=" + finish +
           " WHERE [StuId]='" + pupil_ + "' AND [SetId] ='" + set_ +
           "' AND [RecNum] = " + std::to_string(record) + DateTest();
  }
  // Shortens a record to the times given; its mark stays.
  std::string TimesUpdate(int record, const std::string& start, const std::string& finish) const {
    return Head() + "UPDATE " + P_ + "[ATTDETAIL] SET [StartTime]=" + start +
           ",[FinishTime]=" + finish + " WHERE [StuId]='" + pupil_ + "' AND [SetId] ='" + set_ +
           "' AND [RecNum] = " + std::to_string(record) + DateTest();
  }
  // Finds the record by its start time, not its number. A record that covers the whole day starts
  // at the AM start, so deleting by that time clears the afternoon as well.
  std::string DetailDelete(const std::string& start) const {
    return Head() + "DELETE FROM " + P_ + "[ATTDETAIL] WHERE [StuId]='" + pupil_ +
           "' AND [SetId] ='" + set_ + "'" + DateTest() + " AND [StartTime]=" + start;
  }
  std::string DetailInsert(const std::string& start, const std::string& finish,
                           const std::string& origCode, const std::string& origType,
                           int record) const {
    // This piece closes the quote opened before the set id and adds the date in the dialect's own
    // form: quoted for SQL Server, between # signs for Access.
    const std::string dateValue = sqlServer_ ? "','" + date_ + "'," : "',#" + date_ + "#,";
    return Head() + "INSERT INTO " + P_ +
           "[ATTDETAIL] ([DAttr],[StuId],[SetId],[CDate],[StartTime],[FinishTime],[Attribtype],"
           "[Excused],[OrigAttr],[OrigType],[RecNum]) VALUES ('" +
           code_ + "','" + pupil_ + "','" + set_ + dateValue + start + "," + finish + ",'" + type_ +
           "', '" + expl_ + "','" + doc_->CleanString(origCode, 0) + "','" +
           doc_->CleanString(origType, 0) + "','" + std::to_string(record) + "')";
  }

 private:
  // SQL Server reads a date such as 5/3/2024 by the session's language, so the setting travels in
  // front of each statement; Access gets no prefix.
  std::string Head() const { return sqlServer_ ? "SET LANGUAGE british " : ""; }
  // Starts with AND, so it can only follow an existing condition in a WHERE clause.
  std::string DateTest() const {
    return sqlServer_ ? " AND [CDate] >= '" + date_ + "' AND [CDate] <= '" + date_ + "'"
                      : " AND [CDate] = #" + date_ + "#";
  }

  CParvistoPDoc* doc_;
  std::string P_, pupil_, set_, code_, category_, type_, expl_;
  bool sqlServer_;
  std::string n_, month_, year_, date_;
};

// One write-back from its first check to its commit or rollback.
class MarkWriter {
 public:
  // The session times, roll-call codes and survey results are not copied here; they are read from
  // the document and the CCMIS object while Run works, so those must outlive the writer.
  MarkWriter(CCMIS& cmis, CParvistoPDoc* pDoc, const std::string& pupil, const std::string& mark,
             std::int64_t from, std::int64_t to, const std::string& session, bool twoSessions)
      : cmis_(cmis),
        doc_(pDoc),
        pupil_(pupil),
        code_(MarkCode(mark)),
        range_(WriteBackDays(static_cast<std::time_t>(from), static_cast<std::time_t>(to))),
        from_(LocalDay(static_cast<std::time_t>(from))),
        session_(session),
        twoSessions_(twoSessions) {}

  // Settles everything that can refuse the request before touching CMIS, then takes each day
  // through calendar check, survey, choice of sessions and writing. All days share one
  // transaction, so a failure on the third day also undoes the first two.
  void Run() {
    category_ = code_.empty() ? std::string() : cmis_.GetCatMapValue(code_, doc_);
    const int index = cmis_.GetCodeIndex(code_, doc_);
    // An index at or above the capacity names no slot in m_AttCodes; the type and explanation then
    // stay empty and the write-back still goes on.
    if (index < kAttendanceCodeCapacity) {
      type_ = doc_->m_AttCodes[index].DType;
      expl_ = doc_->m_AttCodes[index].Expl;
    }
    const std::string request = "StudID: " + pupil_ + " Mark: " + code_ +
                                " DateFrom: " + from_.Text() + " DateTo: " + range_.end.Text() +
                                " Session: " + session_;
    if (!twoSessions_) doc_->WriteLog("Writing back single session mark- " + request);
    // Without a category there is nothing to put in the register. This exit and the next come
    // before any transaction, so there is nothing to roll back.
    if (category_.empty() || code_.empty()) {
      doc_->WriteLog("Request to write back mark FAILED- " + request);
      Fail();
      return;
    }
    const std::string refusal = Refusal();
    if (!refusal.empty()) {
      doc_->WriteLog("Request to write back mark FAILED- " + request);
      doc_->WriteLog("Write back refused - " + refusal);
      Fail();
      return;
    }
    Statements statements(doc_, pupil_, code_, category_, type_, expl_);
    int validDays = 0;
    bool failed = false;
    for (const WriteBackDay& day : range_.days) {
      const std::string d = std::to_string(day.day), m = std::to_string(day.month),
                        y = std::to_string(day.year);
      // Has to run before the survey: it also refreshes m_strCMISPMEnd, which CheckOKtoWriteBack
      // uses to recognise a whole-day record and WriteDay writes as a finish time.
      const int valid = cmis_.CheckValidDay(d, m, y, doc_);
      session_ = Upper(session_);
      // A day the calendar rejects is passed over without failing the request, so a holiday within
      // the range does not stop the days around it.
      if (valid != 1) {
        doc_->WriteLog("Skipped writeback - cannot writeover existing mark");
        continue;
      }
      // The question is asked before the transaction opens, so that no lock is held while
      // the user decides.
      int answerPM = -1;
      // -1 means the question was not asked, 1 is yes and 0 is no. It is asked only when the range
      // has at most one day; in a longer range an earlier day could already have opened the
      // transaction.
      if (twoSessions_ && range_.days.size() <= 1 && session_ == "AM")
        answerPM = doc_->MessageBox("Do you wish to writeback mark for PM session?",
                                    "Write back mark", MB_YESNO | MB_ICONQUESTION) == IDYES
                       ? 1
                       : 0;
      // The transaction opens at the first valid day and serves all later ones. A request without
      // a valid day never opens one.
      if (!began_ && !Begin()) {
        failed = true;
        break;
      }
      // The survey sets WriteAM and WritePM back to 1 and clears the protection flags, so it must
      // come before the session choices below, which would otherwise be lost.
      if (cmis_.CheckOKtoWriteBack(pupil_, d, m, y, session_, doc_) != 1) {
        failed = true;
        break;
      }
      statements.SetDay(day);
      if (twoSessions_) {
        // With no answer and no LATE, both flags stay at 1 from the survey. LATE writes the
        // morning only, on each day.
        if (answerPM >= 0)
          cmis_.WritePM = answerPM;
        else if (session_ == "LATE") {
          cmis_.WriteAM = 1;
          cmis_.WritePM = 0;
        }
        // A PM start leaves out the morning of the first valid day only. Over three valid days,
        // the first gets its afternoon and the other two get both sessions.
        if (validDays == 0 && session_ == "PM") cmis_.WriteAM = 0;
      } else {
        // A single-session write-back uses the AM slot whatever session name was passed.
        cmis_.WriteAM = 1;
        cmis_.WritePM = 0;
      }
      ++validDays;
      // Must follow the choices above: they can set a flag back to 1, and a protected mark would
      // then be overwritten.
      KeepProtectedMarks();
      if (!WriteDay(statements)) {
        failed = true;
        break;
      }
    }
    // If Begin failed, began_ is still false: there is nothing to undo, but the user is told below
    // all the same.
    if (began_) {
      if (failed) {
        doc_->GetCMISDatabase().RollbackTransaction();
        doc_->WriteLog("Write back rolled back - no mark of this request was written");
      } else if (FAILED(doc_->GetCMISDatabase().CommitTransaction())) {
        doc_->WriteLog("Problem writing mark back SQL: COMMIT");
        doc_->GetCMISDatabase().RollbackTransaction();
        failed = true;
      }
    }
    if (failed) doc_->MessageBox(FailureText(), "Parvisto", MB_OK);
    doc_->CloseWait();
  }

 private:
  void Fail() {
    doc_->MessageBox(FailureText(), "Parvisto", MB_OK);
    doc_->CloseWait();
  }
  // The office learns whose mark it was, and which.
  std::string FailureText() const {
    // The message falls back to the MIS id when no pupil name has been set.
    const std::string& pupil = cmis_.m_strWriteBackPupil;
    return "The mark " + (code_.empty() ? std::string("(none)") : code_) + " for " +
           (pupil.empty() ? "the pupil with MIS id " + pupil_ : pupil) +
           " did not reach CMIS.\n\n" + kFailureMessage;
  }

  // Why the values that pick the rows to write cannot be used, or "" when they can. Each
  // must stand in the statement exactly as CMIS holds it; the session times are numbers.
  std::string Refusal() const {
    // Statements puts these two values between quotes unchanged. A value altered by cleaning would
    // select different rows or none, so the request is refused instead.
    if (!IsExactSqlValue(pupil_)) return "the pupil id cannot be written exactly: " + pupil_;
    if (!IsExactSqlValue(doc_->SetID))
      return "the set id cannot be written exactly: " + doc_->SetID;
    const std::string& am = doc_->m_strCMISAMRollCall;
    if (am.empty() || !IsExactSqlValue(am)) return "no usable AM roll-call code: " + am;
    if (!IsNumberText(doc_->m_strCMISAMStart) || !IsNumberText(doc_->m_strCMISAMEnd))
      return "no AM session times";
    // The PM values are required only when both sessions can be written.
    if (twoSessions_) {
      if (!IsExactSqlValue(doc_->m_strCMISPMRollCall))
        return "no usable PM roll-call code: " + doc_->m_strCMISPMRollCall;
      if (!IsNumberText(doc_->m_strCMISPMStart)) return "no PM session times";
    }
    return std::string();
  }

  bool Begin() {
    if (FAILED(doc_->GetCMISDatabase().BeginTransaction())) {
      doc_->WriteLog("Problem writing mark back SQL: the CMIS transaction could not be begun");
      return false;
    }
    // Set only after a successful begin, because Run decides from it whether there is a
    // transaction to commit or roll back.
    began_ = true;
    return true;
  }

  // Protection clears the session's flag and is not a failure. If both flags end at 0, WriteDay
  // has no statements to run and the day counts as done.
  void KeepProtectedMarks() {
    if (cmis_.WriteAM == 1 && cmis_.AMProtected == 1) {
      cmis_.WriteAM = 0;
      doc_->WriteLog("Skipped writeback - cannot writeover protected mark (NoWriteback): AM");
    }
    if (cmis_.WritePM == 1 && cmis_.PMProtected == 1) {
      cmis_.WritePM = 0;
      doc_->WriteLog("Skipped writeback - cannot writeover protected mark (NoWriteback): PM");
    }
  }

  std::string OriginalText(int value) const {
    // 0 is what the survey leaves when it found no register row, so the new category then becomes
    // its own original. With category "-2", 0 gives "-2" while 5 gives "5".
    const std::string text = std::to_string(value);
    return text == "0" ? category_ : text;
  }
  std::string TypeOfCategory(const std::string& category) const {
    const int i = cmis_.GetCatMapIndex(category, doc_);
    return i < kAttendanceCodeCapacity ? doc_->m_AttCodes[i].DType : std::string();
  }
  // Counts on from the highest number the survey found, so two inserts for one day differ: after
  // 41 come 42 and 43.
  int NextRecNum() { return ++cmis_.LastRecNum; }

  // Turns the survey's findings and the two write flags into an ordered list of statements per
  // session, and only then runs them. Each session written gets its register statement first and
  // its detail record changes after.
  bool WriteDay(const Statements& s) {
    const std::string& amStart = doc_->m_strCMISAMStart;
    const std::string& amEnd = doc_->m_strCMISAMEnd;
    const std::string& pmStart = doc_->m_strCMISPMStart;
    const std::string& pmEnd = doc_->m_strCMISPMEnd;
    const bool present = category_ == kCategoryPresent;
    const std::string amOriginal = OriginalText(cmis_.AMOrigValue);
    const int R = cmis_.AMRecNum;
    // Equal numbers mean one record covers both sessions. The test for R > 0 is needed because a
    // day without records has 0 for both, which would also compare equal.
    const bool wholeDay = R > 0 && R == cmis_.PMRecNum;
    std::vector<std::string> am, pm;

    if (!twoSessions_) {
      // The flag is 0 here when the morning's mark is protected; leaving it alone is success, not
      // failure.
      if (cmis_.WriteAM != 1) return true;
      am.push_back(cmis_.AMRowExists == 1 ? s.RegisterUpdate(doc_->m_strCMISAMRollCall, amOriginal)
                                          : s.RegisterInsert(doc_->m_strCMISAMRollCall));
      if (R > 0 && wholeDay) {
        // The record keeps the afternoon; the morning gets a record of its own.
        am.push_back(s.TimesUpdate(R, pmStart, pmEnd));
        // The new record takes its original code and type from the mark the morning had before.
        // Where no record existed, as further down, the new code is its own original.
        if (!present)
          am.push_back(s.DetailInsert(amStart, amEnd, cmis_.AMOrigCode, TypeOfCategory(amOriginal),
                                      NextRecNum()));
      } else if (R > 0) {
        // This record belongs to the morning alone, so a present mark removes it and any other
        // mark overwrites it in place.
        am.push_back(present ? s.DetailDelete(amStart) : s.DetailUpdate(R, amStart, amEnd));
      } else if (!present) {
        am.push_back(s.DetailInsert(amStart, amEnd, code_, type_, NextRecNum()));
      }
      return RunSession("AM : ", am);
    }

    const std::string pmOriginal = OriginalText(cmis_.PMOrigValue);
    const bool writeAM = cmis_.WriteAM == 1, writePM = cmis_.WritePM == 1;
    if (writeAM)
      am.push_back(cmis_.AMRowExists == 1 ? s.RegisterUpdate(doc_->m_strCMISAMRollCall, amOriginal)
                                          : s.RegisterInsert(doc_->m_strCMISAMRollCall));
    if (writePM)
      pm.push_back(cmis_.PMRowExists == 1 ? s.RegisterUpdate(doc_->m_strCMISPMRollCall, pmOriginal)
                                          : s.RegisterInsert(doc_->m_strCMISPMRollCall));
    if (wholeDay && (writeAM || writePM)) {
      // One record covers the whole day: the session not written keeps its part, and a
      // day written in both sessions ends with one record per session.
      if (writeAM && writePM) {
        // Deleting by the AM start removes the single whole-day record, which clears both sessions
        // with one statement.
        if (present) {
          am.push_back(s.DetailDelete(amStart));
        } else {
          // The existing record is cut down to the morning with the new code, and the afternoon
          // gets a new one. If record 7 covers the day and the pupil's highest number is 7, record
          // 7 becomes the morning and record 8 the afternoon.
          am.push_back(s.DetailUpdate(R, amStart, amEnd));
          pm.push_back(
              s.DetailInsert(pmStart, pmEnd, code_, TypeOfCategory(pmOriginal), NextRecNum()));
        }
      } else if (writeAM) {
        // Only the morning changes, so the old record keeps its mark and shrinks to the afternoon.
        // A present mark needs nothing more; any other gets its own morning record.
        am.push_back(s.TimesUpdate(R, pmStart, pmEnd));
        if (!present)
          am.push_back(s.DetailInsert(amStart, amEnd, cmis_.AMOrigCode, TypeOfCategory(amOriginal),
                                      NextRecNum()));
      } else {
        // The mirror case: the old record shrinks to the morning and the afternoon takes the new
        // mark.
        pm.push_back(s.TimesUpdate(R, amStart, amEnd));
        if (!present)
          pm.push_back(s.DetailInsert(pmStart, pmEnd,
                                      cmis_.GetCodeFromCatMapValue(cmis_.PMOrigValue, doc_),
                                      TypeOfCategory(pmOriginal), NextRecNum()));
      }
    } else {
      if (writeAM) {
        if (R > 0)
          am.push_back(present ? s.DetailDelete(amStart) : s.DetailUpdate(R, amStart, amEnd));
        else if (!present)
          am.push_back(s.DetailInsert(amStart, amEnd, code_, type_, NextRecNum()));
      }
      if (writePM) {
        // Outside the whole-day case the afternoon has its own record or none, so it can be
        // changed without touching the morning's.
        const int PR = cmis_.PMRecNum;
        if (PR > 0)
          pm.push_back(present ? s.DetailDelete(pmStart) : s.DetailUpdate(PR, pmStart, pmEnd));
        else if (!present)
          pm.push_back(
              s.DetailInsert(pmStart, pmEnd, code_, TypeOfCategory(pmOriginal), NextRecNum()));
      }
    }
    // If an AM statement fails, the PM statements are not run, and Run rolls back what was already
    // done.
    return RunSession("AM : ", am) && RunSession("PM : ", pm);
  }

  // Runs the session's statements in order; false at the first that fails.
  bool RunSession(const std::string& label, const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) {
      // A text of two characters or fewer ends the session's list and counts as success.
      if (sql.size() <= 2) break;
      doc_->WriteLog(label + sql);
      // Only S_OK passes; any other result, even another success code such as S_FALSE, stops the
      // write-back.
      if (doc_->GetCMISDatabase().ExecuteSQL(sql) != S_OK) {
        doc_->WriteLog("Problem writing mark back SQL: " + sql);
        return false;
      }
    }
    return true;
  }

  // The survey results and write flags live in this shared CCMIS object, not in the writer, and
  // CheckOKtoWriteBack resets them for each day.
  CCMIS& cmis_;
  CParvistoPDoc* doc_;
  std::string pupil_, code_;
  WriteBackRange range_;
  WriteBackDay from_;
  std::string session_;
  bool twoSessions_;
  std::string category_, type_, expl_;
  bool began_ = false;
};

}  // namespace

// Returns 1 only when the calendar has a row for the set and date whose attribute equals
// AllAttendCode. It also changes the document, taking the PM end time from that row.
int CCMIS::CheckValidDay(const std::string& day, const std::string& month, const std::string& year,
                         CParvistoPDoc* pDoc) {
  const std::string date = DateText(pDoc, day, month, year);
  // Ends inside the quoted set id; both endings below begin with the quote that closes it.
  const std::string head = "SELECT [CAttr], [DayStart], [DayEnd] FROM " + Prefix(pDoc) +
                           "[ATTCALENDAR] WHERE SetId ='" + pDoc->CleanString(pDoc->SetID, 0);
  const std::string sql = pDoc->AttendType == 1
                              ? "SET LANGUAGE british " + head + "' AND [CDate] >= '" + date +
                                    "' AND [CDate] <= '" + date + "'"
                              : head + "' AND [CDate] = #" + date + "#";
  pDoc->WriteLog("Checking valid day: " + sql);
  bool found = false;
  std::string attribute;
  ForEachCMISRow(pDoc, sql, [&](const CCMIS::Row& q) {
    // Only the first row counts; any further row for the same date is ignored.
    if (found) return;
    found = true;
    attribute = Text(q, 1);
    const int dayEnd = Int(q, 3);
    // Updated for any day found, even one whose attribute is then rejected, and only when a PM
    // roll-call code is set.
    if (!pDoc->m_strCMISPMRollCall.empty()) pDoc->m_strCMISPMEnd = std::to_string(dayEnd);
    pDoc->WriteLog("Valid day : " + attribute + " PM End: " + pDoc->m_strCMISPMEnd);
  });
  if (!found) pDoc->WriteLog("Not found a valid day...");
  // A day the calendar does not hold is no school day, whatever AllAttendCode says.
  if (found && attribute == pDoc->AllAttendCode) return 1;
  pDoc->WriteLog("Not detected valid day: " + attribute + " reqd: " + pDoc->AllAttendCode);
  return 0;
}

// Surveys what CMIS holds for one pupil and day, and leaves the result in this object's fields for
// the writer. Returns 0 as soon as one of its three reads fails, and the caller then abandons the
// whole write-back.
int CCMIS::CheckOKtoWriteBack(const std::string& pupilId, const std::string& day,
                              const std::string& month, const std::string& year,
                              const std::string& /*session*/, CParvistoPDoc* pDoc) {
  // Everything is reset first, so that rows found for an earlier day cannot pass for rows of this
  // one.
  AMOrigCode.clear();
  WriteAM = WritePM = 1;
  AMRowExists = PMRowExists = AMRecNum = PMRecNum = AMOrigValue = PMOrigValue = 0;
  AMProtected = PMProtected = 0;
  const std::string P = Prefix(pDoc);
  const std::string set = pDoc->CleanString(pDoc->SetID, 0);
  const std::string pupil = pDoc->CleanString(pupilId, 0);

  // The category values of the protected codes, one code per character of the setting.
  std::set<int> protectedValues;
  for (char c : pDoc->NoWriteback) {
    if (c == ' ') continue;
    const std::string value = GetCatMapValue(std::string(1, c), pDoc);
    // A code without a category is left out: ToInt would turn its empty text into 0, and registers
    // holding 0 would then count as protected.
    if (!value.empty()) protectedValues.insert(ToInt(value));
  }

  const std::string registers = "SELECT [Day" + day + "], [RollCallID], [OrigDay" + day +
                                "] FROM " + P + "[NSTUATTDATA] WHERE [StudentId]='" + pupil +
                                "' AND SetId ='" + set + "' AND [CalMonth]=" + month +
                                " AND [CalYear]=" + year;
  pDoc->WriteLog("CheckOKtoWriteBack : " + registers);
  // A survey CMIS did not answer is not a pupil without rows: read as one, the writers
  // would add a second register row or detail record for the day, or write over a
  // protected mark, so the write-back stops instead.
  const int registerRows = ForEachCMISRow(pDoc, registers, [&](const CCMIS::Row& q) {
    std::string rollCall = Text(q, 2);
    pDoc->WriteLog("RollCallID= " + rollCall);
    // Only the code from CMIS is put in upper case; the document's roll-call codes are compared as
    // they stand and so must be in upper case already.
    rollCall = Upper(rollCall);
    // IsNull counts columns from 0 and Int from 1, so both look at the day's current mark. An
    // empty mark is never protected, even if 0 is among the protected values.
    const bool isProtected = !q.IsNull(0) && protectedValues.count(Int(q, 1)) != 0;
    if (rollCall == pDoc->m_strCMISAMRollCall) {
      AMRowExists = 1;
      // The value kept is the day's original mark from the third column, whereas protection was
      // judged on the current mark in the first.
      AMOrigValue = Int(q, 3);
      AMOrigCode = GetCodeFromCatMapValue(AMOrigValue, pDoc);
      AMProtected = isProtected ? 1 : 0;
      pDoc->WriteLog("AM exists in [NSTUATTDATA]");
    }
    if (rollCall == pDoc->m_strCMISPMRollCall) {
      PMRowExists = 1;
      PMOrigValue = Int(q, 3);
      PMProtected = isProtected ? 1 : 0;
      pDoc->WriteLog("PM exists in [NSTUATTDATA]");
    }
  });
  // A negative count means the read failed; 0 is a valid answer and leads to an insert.
  if (registerRows < 0) {
    pDoc->WriteLog("ERROR: Failed to open [NSTUATTDATA] table");
    return 0;
  }

  const std::string date = DateText(pDoc, day, month, year);
  const std::string head = "SELECT [RecNum],[StartTime],[FinishTime] FROM " + P +
                           "[ATTDETAIL] WHERE [StuId]='" + pupil + "' AND [SetId] ='" + set;
  const std::string details = pDoc->AttendType == 1
                                  ? "SET LANGUAGE british " + head + "' AND [CDate] >='" + date +
                                        "' AND [CDate] <='" + date + "' ORDER BY [RecNum]"
                                  : head + "' AND [CDate] = #" + date + "# ORDER BY [RecNum]";
  pDoc->WriteLog(details);
  LastRecNum = 0;
  const int amStart = ToInt(pDoc->m_strCMISAMStart), pmStart = ToInt(pDoc->m_strCMISPMStart),
            pmEnd = ToInt(pDoc->m_strCMISPMEnd);
  const int rows = ForEachCMISRow(pDoc, details, [&](const CCMIS::Row& q) {
    LastRecNum = Int(q, 1);
    const int start = Int(q, 2), finish = Int(q, 3);
    // Sessions are recognised by exact start time. A record from the AM start to the PM end gives
    // both sessions the same number, which WriteDay takes as a whole-day record. Where several
    // records share a start time, the highest number wins, as the rows come in that order.
    if (start == amStart) {
      AMRecNum = LastRecNum;
      pDoc->WriteLog("AM exists in [ATTDETAIL]");
      if (finish == pmEnd) {
        PMRecNum = LastRecNum;
        pDoc->WriteLog("PM exists in [ATTDETAIL]");
      }
    } else if (start == pmStart) {
      PMRecNum = LastRecNum;
      pDoc->WriteLog("PM exists");
    }
  });
  if (rows < 0) {
    pDoc->WriteLog("ERROR: Failed to open [ATTDETAIL] table");
    return 0;
  }

  // New records are numbered above every record the pupil has, on any date: the date's
  // last number alone can repeat a number another date already uses.
  bool found = false;
  const int highest = ForEachCMISRow(pDoc,
                                     "SELECT TOP 1 recnum from " + P +
                                         "[ATTDETAIL] WHERE stuid = '" + pupil +
                                         "' ORDER BY recnum DESC",
                                     [&](const CCMIS::Row& q) {
                                       if (found) return;
                                       found = true;
                                       // With no record at all the number stays 0, and the first
                                       // new record becomes 1.
                                       LastRecNum = std::max(LastRecNum, Int(q, 1));
                                     });
  if (highest < 0) {
    pDoc->WriteLog("ERROR: Failed to read the highest [ATTDETAIL] record number");
    return 0;
  }
  return 1;
}

// Nothing is returned to the caller: success or failure shows only in the log and, on failure, in
// a message to the user.
void CCMIS::WriteBackSingleSession(const std::string& pupilId, const std::string& mark,
                                   std::int64_t from, std::int64_t to, const std::string& session,
                                   CParvistoPDoc* pDoc) {
  MarkWriter(*this, pDoc, pupilId, mark, from, to, session, false).Run();
}

// Both sessions can be written here, and the session argument narrows them: PM skips the first
// morning, LATE keeps to mornings, and AM on a single day asks about the afternoon.
void CCMIS::WriteBackMark(const std::string& pupilId, const std::string& mark, std::int64_t from,
                          std::int64_t to, const std::string& session, CParvistoPDoc* pDoc) {
  MarkWriter(*this, pDoc, pupilId, mark, from, to, session, true).Run();
}
