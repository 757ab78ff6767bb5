// The SIMS 7 bridge route of the SIMS reader: each member makes a bridge for its one call,
// turns dates into numbers, reads the log-in answer and shows the failure messages.
#include <cstdlib>

#include "core/FetchStep.h"
#include "mis/SIMS.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

namespace {

// A calendar date as the three numbers the bridge takes; all zeros stand for no date.
struct Ymd {
  int y = 0, m = 0, d = 0;
};

Ymd DateNumbers(std::time_t date) {
  if (date == 0) return Ymd();
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 8 become 2024 and 9. The day is the
  // local one, so the same time value can fall on another date in another time zone.
  const std::tm tm = pv::LocalTime(date);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// Tells a failure reported through COM, whose description can be shown to the user, from the other
// kinds, which get a fixed text.
bool IsCom(const MisFailure& failure) { return failure.kind == MisFailureKind::ComError; }

// The one text of a kept answer of one text ("" when there was none).
std::string First(const CFetchStep::Table& answer) {
  // Each level is tested before it is opened: no table, a table without rows and a first row
  // without cells all give the empty text.
  return answer && !answer->empty() && !answer->front().empty() ? answer->front().front()
                                                                : std::string();
}

}  // namespace

// Sets m_lastFailure on both paths. Success clears what an earlier call left behind; a missing
// bridge leaves the "not registered" failure in place, so callers that skip their bridge call find
// it in the same checks that catch a failed call.
std::unique_ptr<ISims7Bridge> CSIMS::CreateBridge() {
  std::unique_ptr<ISims7Bridge> bridge = pv::MisComponents().CreateSims7Bridge();
  m_lastFailure = bridge ? MisFailure()
                         : MisFailure::Com(REGDB_E_CLASSNOTREG, "Class not registered",
                                           "PV_SIMSDOTNET", "Class not registered");
  return bridge;
}

std::string CSIMS::LoginToSIMS7(const std::string& userName, const std::string& password) {
  std::optional<TextList> answer;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure = bridge->LoginToSIMS(userName, password, &answer);
  // Both kinds of failure have to be dealt with before the answer is looked at, because only a
  // call that worked says anything about the log-in. The description is preferred as the reason,
  // and the message stands in when it is empty.
  if (IsCom(m_lastFailure)) {
    Show("An error occured whilst logging into SIMS:\n\n" + m_lastFailure.message + " " +
         m_lastFailure.description);
    return m_lastFailure.description.empty() ? m_lastFailure.message : m_lastFailure.description;
  }
  if (m_lastFailure) {
    Show("Unhandled exception occured when Logging in to SIMS");
    return "Unhandled exception occured when Logging in to SIMS";
  }
  // The call worked but delivered no array; this reason is returned without a message being shown.
  if (!answer) return "SafeArray returns NULL in TP7_LoginToSIMS";
  // Only the third entry is read below, yet an answer with fewer than four counts as unreadable.
  if (answer->size() < 4) {
    Show("Problem reading array when logging in");
    // The number of an unreadable answer, never "0", which would read as a log-in.
    return "13";
  }
  // A refused log-in shows itself by the third entry starting with "Message:", and that whole
  // entry becomes the reason. The comparison covers the first eight characters at most, so a
  // shorter entry is simply unequal and counts as a log-in.
  const std::string& third = (*answer)[2];
  if (third.compare(0, 8, "Message:") == 0) {
    Show("There has been a problem logging into SIMS\n\nDescription: " + third);
    return third;
  }
  return "0";
}

std::optional<TextTable> CSIMS::GetAttendanceCodes7() {
  std::optional<TextTable> codes;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure = bridge->GetAttCodeArray(&codes);
  if (IsCom(m_lastFailure))
    Show("An error occured in TP7_getAttCodeArray:\n\n" + m_lastFailure.description);
  else if (m_lastFailure)
    Show("Unhandled exception occured in TP7_getAttCodeArray");
  // No table can also come back without a failure, when the bridge worked but filled nothing in;
  // LastFailure() tells the two apart.
  if (m_lastFailure) return std::nullopt;
  return codes;
}

std::optional<TextTable> CSIMS::GetParentData7(long personId, long contactChoice) {
  std::optional<TextTable> contacts;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure = bridge->GetParentData(personId, contactChoice, &contacts);
  // A COM failure is not shown here, unlike in GetAttendanceCodes7; the caller finds it in
  // LastFailure().
  if (m_lastFailure && !IsCom(m_lastFailure))
    Show("Unhandled exception occured when getting parent data");
  if (m_lastFailure) return std::nullopt;
  return contacts;
}

std::optional<TextList> CSIMS::GetParentAddress7(long personId) {
  std::optional<TextList> address;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure = bridge->GetParentAddressSingle(personId, &address);
  if (IsCom(m_lastFailure))
    Show("An error occured in TP7_getParentAddressSingle:\n\n" + m_lastFailure.description);
  else if (m_lastFailure)
    Show("Unhandled exception occured in TP7_getParentAddressSingle");
  if (m_lastFailure) return std::nullopt;
  return address;
}

int CSIMS::WriteSessionMark7(const std::string& personId, const std::string& sessionName,
                             const std::string& mark, int fromYear, int fromMonth, int fromDay,
                             int toYear, int toMonth, int toDay, const std::string& comment,
                             long minutesLate) {
  bool written = false;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure =
        bridge->WriteSessionMark(personId, sessionName, mark, fromYear, fromMonth, fromDay, toYear,
                                 toMonth, toDay, comment, minutesLate, &written);
  // Two things must hold: the call ran without a failure and the bridge set its flag. A mark that
  // was turned down without a failure therefore gives 0 with LastFailure() empty, and no message
  // is shown in either case.
  return !m_lastFailure && written ? 1 : 0;
}

std::optional<TextTable> CSIMS::GetSessionMarks7(std::time_t from, std::time_t to,
                                                 const std::string& groupType,
                                                 const std::string& groupId) {
  // In a command's write step, the answer its fetch step had.
  const std::string question = "TP7_getSessionMarks " + std::to_string(from) + " " +
                               std::to_string(to) + " " + groupType + " " + groupId;
  // The key holds both raw time values as well as the group, so two calls for the same day at
  // different seconds are different questions. The write step has to pass exactly the values the
  // fetch step used.
  if (const CFetchStep::Table* made = CFetchStep::MadeTable(question)) {
    m_lastFailure = MisFailure();
    return *made;
  }
  const Ymd f = DateNumbers(from), t = DateNumbers(to);
  std::optional<TextTable> marks;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure =
        bridge->GetSessionMarks(f.y, f.m, f.d, t.y, t.m, t.d, groupType, groupId, &marks);
  // A failure is kept as "no table", the same as an empty-handed answer. Read back in the write
  // step it gives no marks and a cleared LastFailure(), so the failure itself is seen only in the
  // call that met it.
  if (m_lastFailure) marks.reset();
  CFetchStep::KeepTable(question, marks);
  return marks;
}

std::string CSIMS::GetStudentsXml7() {
  // In a command's write step, the document its fetch step had.
  const std::string question = "TP7_getXMLstudents";
  if (const CFetchStep::Table* made = CFetchStep::MadeTable(question)) {
    m_lastFailure = MisFailure();
    return First(*made);
  }
  std::string text;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure = bridge->GetXmlStudents(&text);
  if (IsCom(m_lastFailure))
    Show("An error occured in TP7_getXMLstudents:\n\n" + m_lastFailure.description);
  else if (m_lastFailure)
    Show("Unhandled exception in TP7_getXMLstudents");
  // Whatever the bridge wrote before failing is dropped, so that a failure is kept and returned as
  // the empty text. It is stored as one row with one cell, the shape First() reads.
  if (m_lastFailure) text.clear();
  CFetchStep::KeepTable(question, TextTable{{text}});
  return text;
}

long CSIMS::GetStudentCount7() {
  // In a command's write step, the count its fetch step had.
  const std::string question = "TP7_getStudentsCount";
  if (const CFetchStep::Table* made = CFetchStep::MadeTable(question)) {
    m_lastFailure = MisFailure();
    // An answer without text reads as 0, since strtol finds no digits in it.
    return std::strtol(First(*made).c_str(), nullptr, 10);
  }
  long count = 0;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure = bridge->GetStudentsCount(&count);
  if (IsCom(m_lastFailure))
    Show("An error occured in TP7_getStudentsCount:\n\n" + m_lastFailure.description);
  else if (m_lastFailure)
    Show("Unhandled exception in TP7_getStudentsCount");
  if (m_lastFailure) count = 0;
  // Kept never less than none: a count of less than none asks for a log-in, and the write
  // step asks SIMS nothing.
  CFetchStep::KeepTable(question, TextTable{{std::to_string(count < 0 ? 0 : count)}});
  // The caller gets the count as the bridge gave it, which can differ from the kept one: for -1
  // this call returns -1, while the write step later reads 0.
  return count;
}

std::optional<TextTable> CSIMS::GetRelationshipCodes7() {
  std::optional<TextTable> codes;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure = bridge->GetRelationshipCodes(&codes);
  // No message is shown for a failure here; it stays in LastFailure() for the caller.
  if (m_lastFailure) return std::nullopt;
  return codes;
}

std::optional<TextList> CSIMS::GetStudentHomeLanguage7(long personId) {
  // In a command's write step, the answer its fetch step had.
  const std::string question = "TP7_getStudentHomeLanguage " + std::to_string(personId);
  // Three outcomes come back from the kept table: no table means the bridge answered without a
  // language, no rows means the call failed, and a first row is the language list. The failure is
  // rebuilt with a general text, as its original kind and description are not kept.
  if (const CFetchStep::Table* made = CFetchStep::MadeTable(question)) {
    // A table without rows is kept for a call that failed: it still reads as one.
    m_lastFailure = *made && (*made)->empty()
                        ? MisFailure::Of(MisFailureKind::Other, "the bridge did not answer")
                        : MisFailure();
    if (!*made || (*made)->empty()) return std::nullopt;
    return (*made)->front();
  }
  std::optional<TextList> language;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure = bridge->GetStudentHomeLanguage(personId, &language);
  if (m_lastFailure) language.reset();
  // Writes the three outcomes that the branch above reads. The failure has to be tested first,
  // because language is empty after a failure too and would otherwise be kept as an answer without
  // a language.
  CFetchStep::KeepTable(question, m_lastFailure ? CFetchStep::Table(TextTable{})
                                  : language    ? CFetchStep::Table(TextTable{*language})
                                                : CFetchStep::Table());
  return language;
}

std::optional<TextTable> CSIMS::GetLessonMarks7(std::time_t from, std::time_t to,
                                                const std::string& groupType,
                                                const std::string& groupId, long lesson) {
  // In a command's write step, the answer its fetch step had.
  const std::string question = "TP7_getLessonMarks " + std::to_string(from) + " " +
                               std::to_string(to) + " " + groupType + " " + groupId + " " +
                               std::to_string(lesson);
  // The lesson is part of the key along with the times and the group, so each lesson of a day
  // keeps an answer of its own.
  if (const CFetchStep::Table* made = CFetchStep::MadeTable(question)) {
    m_lastFailure = MisFailure();
    return *made;
  }
  const Ymd f = DateNumbers(from), t = DateNumbers(to);
  std::optional<TextTable> marks;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure =
        bridge->GetLessonMarks(f.y, f.m, f.d, t.y, t.m, t.d, groupType, groupId, lesson, &marks);
  // As in GetSessionMarks7, a failure is kept as no table and reads back without its cause.
  if (m_lastFailure) marks.reset();
  CFetchStep::KeepTable(question, marks);
  return marks;
}

std::optional<TextList> CSIMS::GetLessonMonitorSettings7() {
  std::optional<TextList> settings;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure = bridge->GetLessonMonitorSettings(&settings);
  // Passes a failure on silently, as GetRelationshipCodes7 does.
  if (m_lastFailure) return std::nullopt;
  return settings;
}

int CSIMS::WriteLessonMark7(const std::string& personId, const std::string& mark, int fromYear,
                            int fromMonth, int fromDay, int toYear, int toMonth, int toDay,
                            const std::string& comment, long minutesLate, long firstLesson,
                            long secondLesson) {
  // Starts as false so that a missing bridge, or a call that never sets the flag, counts as not
  // written. The bridge takes the dates first and the lessons before the mark, unlike this
  // method's own parameters, so the order needs care when either list changes.
  bool written = false;
  if (std::unique_ptr<ISims7Bridge> bridge = CreateBridge())
    m_lastFailure =
        bridge->WriteLessonMark(fromYear, fromMonth, fromDay, toYear, toMonth, toDay, personId,
                                firstLesson, secondLesson, mark, comment, minutesLate, &written);
  return !m_lastFailure && written ? 1 : 0;
}

std::string CSIMS::GetHelperVersion7() {
  std::string version;
  std::unique_ptr<ISims7Bridge> bridge = CreateBridge();
  // The bridge's answer is tested directly and not stored: when the bridge exists but cannot tell
  // its version, LastFailure() stays empty and "ERROR" is the only sign.
  if (!bridge || !bridge->GetHelperVersion(&version)) return "ERROR";
  return version;
}
