// The document's mark write-back through the SIMS 7 bridge, for a session and for
// lessons, and the readers of a pupil's current SIMS 7 marks. SIMS has no transaction: each
// write's answer is checked and logged, and the service hears only of accepted writes.
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/ParvistoPDoc.h"
#include "mis/SIMS.h"
#include "misimport/WriteBackDays.h"
#include "misimport/WriteBackFailure.h"
#include "platform/Prompter.h"

namespace {

using Table = TextTable;

// Both enquiry texts are built with a blank after each item, so the last blank has to be taken
// off.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Gives "" for a column the row does not have, so a short row from the bridge is not indexed past
// its end.
std::string Cell(const std::vector<std::string>& row, size_t column) {
  return column < row.size() ? row[column] : std::string();
}

// The sessions ("AM", "PM") whose current mark is one of the school's protected codes.
std::vector<std::string> ProtectedSessions(const Table& marks, const std::string& noWriteback) {
  std::vector<std::string> sessions;
  for (const auto& row : marks) {
    const std::string mark = Cell(row, 0);
    // Only the mark's first character is looked up, as the setting is taken as single-character
    // codes. With codes "LX", a row holding "L" in column 0 and "AM" in column 2 adds "AM"; an
    // empty or blank mark protects nothing.
    if (!mark.empty() && mark != " " && noWriteback.find(mark[0]) != std::string::npos &&
        mark[0] != ' ')
      sessions.push_back(Cell(row, 2));
  }
  return sessions;
}

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  for (const std::string& item : list)
    if (item == text) return true;
  return false;
}

}  // namespace

std::string CParvistoPDoc::GetAttMarkEnq(std::int64_t day, const std::string& pupilId) {
  const std::time_t d = static_cast<std::time_t>(day);
  const std::optional<Table> marks = GetSIMS().GetSessionMarks7(d, d, "INDIVL", pupilId);
  if (!marks || marks->empty()) {
    WriteLog("No data found on TP7_getSessionMarks");
    return std::string();
  }
  std::string text;
  // Column 2 is the session and column 0 its mark: rows for AM with "/" and PM with "L" give "AM:
  // / PM: L".
  for (const auto& row : *marks) text += Cell(row, 2) + ": " + Cell(row, 0) + " ";
  return TrimRight(text);
}

std::string CParvistoPDoc::GetLessonMarkEnq(std::int64_t day, const std::string& pupilId) {
  const std::time_t d = static_cast<std::time_t>(day);
  const std::optional<Table> marks = GetSIMS().GetLessonMarks7(d, d, "INDIVL", pupilId, 0);
  if (!marks || marks->empty()) {
    WriteLog("No data found on TP7_getLessonMarks");
    return std::string();
  }
  std::string text;
  // Only column 1 is shown, with no label before it: two rows holding "/" and "L" give "/ L".
  for (const auto& row : *marks) text += Cell(row, 1) + " ";
  return TrimRight(text);
}

// The order matters: the pupil's marks are read first, as they decide what may be overwritten and
// what the confirmation shows as before. Then the session is settled and written through the local
// write, and refusals are told in one message. The range comes from WriteBackDays, so the expected
// date itself is not written.
void CParvistoPDoc::WriteBackMarkSIMS7(const std::string& pupilId, const std::string& mark,
                                       std::int64_t day, std::int64_t expected,
                                       const std::string& session, const std::string& comment,
                                       int minsLate, const std::string& pupilName) {
  const WriteBackRange range =
      WriteBackDays(static_cast<std::time_t>(day), static_cast<std::time_t>(expected));
  ShowWait("Writing back mark", false, false);
  const WriteBackDay first = LocalDay(static_cast<std::time_t>(day));
  // An empty range has no last day; the first stands in so that back() is not called on an empty
  // list.
  const WriteBackDay last = range.days.empty() ? first : range.days.back();
  const std::string dateRange = range.isRange ? "true" : "false";
  // Stops before the bridge is asked anything. MarkCode serves here only to test for an empty
  // code: the bridge is later given the mark as entered.
  if (!IsWholeNumber(pupilId) || MarkCode(mark).empty() || range.days.empty()) {
    WriteLog("Request to writeback mark failed - StudID: " + pupilId + " Mark: " + mark +
             " DateFrom: " + first.Text() + " DateTo: " + range.end.Text());
    if (!IsWholeNumber(pupilId))
      MessageBox("The mark could not be written back: the pupil's SIMS id is not a whole number",
                 "Parvisto", MB_OK);
    CloseWait();
    return;
  }
  // The school's settings decide whether the comment and the minutes go to SIMS; the request line
  // logs them as entered either way.
  const std::string simsComment = SIMSFurtherInfo != 0 ? comment : std::string();
  const int simsMins = SIMSAllowLateMins != 0 ? minsLate : 0;
  const std::string sessionsBefore = GetAttMarkEnq(day, pupilId);
  const std::string lessonsBefore = GetLessonMarkEnq(day, pupilId);
  WriteLog("Current Marks for : " + pupilId + " " + lessonsBefore + "  " + sessionsBefore);
  auto requestLine = [&](const std::string& s) {
    WriteLog("Writing back mark- StudID: " + pupilId + " Mark: " + mark +
             " DateFrom: " + first.Text() + " DateTo: " + last.Text() + " Session: " + s +
             " Comment: " + comment + " Minslate: " + std::to_string(minsLate));
  };
  requestLine(session);

  // A reader of this call's own carries the writes.
  CSIMS sims(&Prompter());
  const Table current =
      sims.GetSessionMarks7(first.midnight, first.midnight, "INDIVL", pupilId).value_or(Table());
  std::string noWriteback;
  for (char c : NoWriteback)
    if (c != ' ') noWriteback += c;
  const std::vector<std::string> protectedSessions = ProtectedSessions(current, noWriteback);
  bool accepted = false;
  // Whether SIMS refused a write of the days after the first: the service is then told of
  // the first day's mark alone, not of a range written back.
  bool rangeRefused = false;
  std::vector<std::string> refused;
  // One bridge write; on the day of absence a protected session is left out.
  std::function<void(std::string, const WriteBackDay&, const WriteBackDay&)> write =
      [&](std::string s, const WriteBackDay& from, const WriteBackDay& to) {
        // Protected marks were read for the first day only, so a write that starts later is not
        // compared with them.
        const bool firstDay = from.midnight == first.midnight;
        if (firstDay) {
          const bool am = Contains(protectedSessions, "AM"), pm = Contains(protectedSessions, "PM");
          // Nothing is left to write. This is logged but not added to the refused list, so the
          // message at the end does not mention it.
          if ((s == "AM" && am) || (s == "PM" && pm) || (s == "ALL" && am && pm)) {
            WriteLog("Skipped writeback - cannot writeover protected mark (NoWriteback): " + s);
            return;
          }
          if (s == "ALL" && (am || pm)) {
            WriteLog("Skipped writeback - cannot writeover protected mark (NoWriteback): " +
                     std::string(am ? "AM" : "PM"));
            // A single day needs no split: the open session replaces ALL and goes on to the bridge
            // below.
            if (from.midnight == to.midnight) {
              s = am ? "PM" : "AM";
            } else {
              // The open session is written for the first day, then both sessions from the next
              // day on. With AM protected on Monday and a range to Wednesday: PM Monday, then ALL
              // Tuesday to Wednesday. Neither call splits again, as the first is not ALL and the
              // second starts after the first day.
              write(am ? "PM" : "AM", from, from);
              write("ALL", NextDay(from), to);
              return;
            }
          }
        }
        const bool ok =
            sims.WriteSessionMark7(pupilId, s, mark, from.year, from.month, from.day, to.year,
                                   to.month, to.day, simsComment, simsMins) != 0;
        if (!ok) {
          WriteLog("Failed to writeback mark: " + s + " " + mark + " for recid: " + pupilId);
          refused.push_back(s + " " + from.Text() +
                            (to.midnight != from.midnight ? " to " + to.Text() : std::string()));
        }
        accepted = accepted || ok;
        // Only a refused write that reaches past the first day counts: a refused PM of the first
        // day alone leaves this false.
        rangeRefused = rangeRefused || (!ok && to.midnight != first.midnight);
      };

  std::string s = session;
  if (s == "LATE AM") s = "AM";
  if (s == "LATE PM") s = "PM";
  // A lesson mark, late or not, goes to the sessions the user picks.
  if (s.compare(0, 6, "LESSON") == 0 || s.compare(0, 11, "LATE LESSON") == 0) {
    std::map<std::string, std::string> fields;
    // Cancelling, or leaving the session empty, ends the call before anything is written.
    if (Prompter().RunDialog("CWritebackAsk", fields) != IDOK || fields["Session"].empty()) {
      MessageBox("Writeback cancelled", "Parvisto", MB_OK);
      WriteLog("Writeback Cancelled by user at WriteBackAsk dlg");
      CloseWait();
      return;
    }
    s = fields["Session"];
    WriteLog("User selected writeback session : " + s);
    if (range.days.size() <= 1) {
      if (!first.IsWeekend()) {
        requestLine(s);
        write(s, first, first);
      } else {
        refused.push_back(WeekendNotWritten(s, range));
        WriteLog("Write back skipped - no school day in the range: " + refused.back());
      }
      // Emptied so that the range write further down is passed over; a single day is finished
      // here.
      s.clear();
    }
  } else if (range.days.size() <= 1) {
    if (!first.IsWeekend()) {
      // A yes turns AM into ALL, so both sessions go in one bridge call; write still leaves out a
      // protected one.
      if (s == "AM" && MessageBox("Do you wish to writeback mark for PM session?",
                                  "Write back mark", MB_YESNO | MB_ICONQUESTION) == IDYES)
        s = "ALL";
      write(s, first, first);
    } else {
      refused.push_back(WeekendNotWritten(s, range));
      WriteLog("Write back skipped - no school day in the range: " + refused.back());
    }
    s.clear();
  }
  if (!s.empty()) {
    // A range goes to the bridge whole; the bridge knows the school's days.
    WriteBackDay from = first;
    // An absence that begins in the afternoon leaves the first morning alone: a PM range from
    // Monday to Wednesday writes PM Monday, then ALL Tuesday to Wednesday. There is a next day to
    // start from, as the range holds at least two here.
    if (s == "PM") {
      write("PM", first, first);
      from = NextDay(first);
    }
    write("ALL", from, last);
  }
  CloseWait();
  if (!refused.empty())
    MessageBox(WriteBackFailureText("SIMS", WriteBackPupil(*this, pupilId, pupilName),
                                    MarkCode(mark), refused),
               "Write back mark", MB_OK | MB_ICONWARNING);
  if (accepted)
    AddWritebackInfo(mark, rangeRefused ? "false" : dateRange, comment.empty() ? "false" : "true",
                     minsLate != 0 ? "true" : "false", "SIMS SESSION");
  // The marks are read again from SIMS rather than assumed from the answers, so the dialog sets
  // what SIMS now gives beside what it gave before.
  if (WritebackConf != 0) {
    const std::string sessionsAfter = GetAttMarkEnq(day, pupilId);
    const std::string lessonsAfter = GetLessonMarkEnq(day, pupilId);
    WriteLog("AmendedMarks Marks for : " + pupilId + " " + lessonsAfter + "  " + sessionsAfter);
    std::map<std::string, std::string> fields = {{"SessionBefore", sessionsBefore},
                                                 {"SessionAfter", sessionsAfter},
                                                 {"Name", pupilName},
                                                 {"LessonBefore", lessonsBefore},
                                                 {"LessonAfter", lessonsAfter},
                                                 {"Day", std::to_string(day)},
                                                 {"PupilID", pupilId}};
    Prompter().RunDialog("CWritebackConfirm", fields);
  }
}

// Sends the whole span of days and lessons in one bridge call, so there is one answer to check and
// at most one refusal to tell.
void CParvistoPDoc::ReportLessonWriteback(const std::string& pupilId, const std::string& mark,
                                          std::int64_t firstDay, std::int64_t lastDay,
                                          int firstLesson, int lastLesson,
                                          const std::string& comment, int minsLate) {
  if (!IsWholeNumber(pupilId) || mark.empty()) {
    WriteLog("Request to writeback lesson mark failed - StudID: " + pupilId + " Mark: " + mark);
    return;
  }
  const std::string simsComment = SIMSFurtherInfo != 0 ? comment : std::string();
  const int simsMins = SIMSAllowLateMins != 0 ? minsLate : 0;
  // Read for the log alone, so these two extra enquiries are made only when WritebackConf is on.
  if (WritebackConf != 0) {
    const std::string sessions = GetAttMarkEnq(firstDay, pupilId);
    const std::string lessons = GetLessonMarkEnq(firstDay, pupilId);
    WriteLog("Current Marks for : " + pupilId + " " + lessons + " / " + sessions);
  }
  const WriteBackDay from = LocalDay(static_cast<std::time_t>(firstDay));
  const WriteBackDay to = LocalDay(static_cast<std::time_t>(lastDay));
  CSIMS sims(&Prompter());
  const bool ok =
      sims.WriteLessonMark7(pupilId, mark, from.year, from.month, from.day, to.year, to.month,
                            to.day, simsComment, simsMins, firstLesson, lastLesson) != 0;
  if (!ok) {
    WriteLog("Failed to writeback lesson mark: " + mark + " for recid: " + pupilId);
    MessageBox(WriteBackFailureText(
                   "SIMS", WriteBackPupil(*this, pupilId, ""), mark,
                   {"lessons " + std::to_string(firstLesson) + " to " + std::to_string(lastLesson) +
                    " " + from.Text() + (to.midnight != from.midnight ? " to " + to.Text() : "")}),
               "Write back mark", MB_OK | MB_ICONWARNING);
    return;
  }
  // The flags follow what was sent, not what was entered: a comment held back by SIMSFurtherInfo
  // gives "false" here.
  AddWritebackInfo(mark, "false", simsComment.empty() ? "false" : "true",
                   simsMins > 0 ? "true" : "false", "SIMS LESSON");
}
