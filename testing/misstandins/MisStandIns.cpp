/*
 * Plays the SIMS, SIMS 7 and G2 components from a fixture school held in memory.
 * CFixtureMisComponents owns one State and hands it to each component it creates, so they share
 * the school, the list of faults, the recorded calls and the written marks. A component call first
 * records its arguments, then asks TakeFault whether it should go wrong, and otherwise answers
 * with a table or text built from the school. SIMS calls also need the positive session number
 * that a login gives out. Writes end in State::Keep, where a test can find them.
 */
#include "testing/misstandins/MisStandIns.h"

#include <ctime>
#include <fstream>
#include <utility>

namespace standin {

namespace {

std::string Num(long value) { return std::to_string(value); }

// Formats a day as in "2024-03-05", the form the fixture's marks are matched with. Three zeros
// mean that no date was given and yield empty text. The buffer has room for three ints of the
// greatest length, 35 characters with the dashes.
std::string Date(int y, int m, int d) {
  if (y == 0 && m == 0 && d == 0) return std::string();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// What a fault turns into for a call that has a failure to report.
MisFailure FailureOf(const fixture::Fault& fault) {
  // A fault without a code of its own falls back to E_FAIL, so a COM failure never carries a
  // success code of zero.
  if (fault.action == "com-error")
    return MisFailure::Com(fault.code != 0 ? static_cast<HRESULT>(fault.code) : E_FAIL,
                           fault.message, fault.source, fault.description);
  if (fault.action == "out-of-memory") return MisFailure::Of(MisFailureKind::OutOfMemory);
  if (fault.action == "other") return MisFailure::Of(MisFailureKind::Other, fault.message);
  if (fault.action == "resource") return MisFailure::Of(MisFailureKind::Resource, fault.message);
  if (fault.action == "file-not-found") return MisFailure::Of(MisFailureKind::FileNotFound);
  if (fault.action == "disk-error") return MisFailure::Of(MisFailureKind::DiskError);
  // Other actions, such as "no-result", "error-row" or "refuse-login", give a MisFailure that
  // tests false. Callers rely on this: they return a real failure first and then look at the
  // action themselves.
  return MisFailure();
}

// Applies a fault to a table result: true when the fault decided the outcome.
bool ApplyTableFault(const std::optional<fixture::Fault>& fault, MisFailure* failure,
                     std::optional<TextTable>* out, TextTable table) {
  // A failure leaves the caller's table untouched, whereas "no-result" clears it. The failure is
  // therefore tested before the other actions.
  if (fault) {
    *failure = FailureOf(*fault);
    if (*failure) return true;
    if (fault->action == "no-result") {
      out->reset();
      return true;
    }
    if (fault->action == "error-row") {
      // The extra row goes in front of the real ones, where a caller meets it first. It is padded
      // to the width of the first real row: two texts before a nine-column table become nine, the
      // last seven empty. A wider row is not cut, and with an empty table it stands alone at its
      // own width.
      TextList row = fault->row;
      size_t width = table.empty() ? row.size() : table.front().size();
      if (row.size() < width) row.resize(width);
      table.insert(table.begin(), row);
    }
  }
  *out = std::move(table);
  return true;
}

// The counterpart of ApplyTableFault for results that are a single list or text. It knows failures
// and "no-result"; with another action the value goes out as if there were no fault. A value that
// is itself empty also reaches the caller as no result.
template <typename T>
MisFailure ListResult(const std::optional<fixture::Fault>& fault, std::optional<T>* out,
                      std::optional<T> value) {
  if (fault) {
    MisFailure failure = FailureOf(*fault);
    if (failure) return failure;
    if (fault->action == "no-result") {
      out->reset();
      return MisFailure();
    }
  }
  *out = std::move(value);
  return MisFailure();
}

// Hands out session numbers. The other SIMS classes do not look a session up; they only test that
// it is above zero.
class CSimsLogin : public ISimsLogin {
 public:
  explicit CSimsLogin(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  MisFailure Login(const std::string& applicationId, const std::string& atw, const std::string& w,
                   const std::string& computerName, const std::string& userName,
                   const std::string& password, long* session) override {
    m_state->Record("sims.Login", {applicationId, atw, w, computerName, userName, password});
    std::optional<fixture::Fault> fault = m_state->TakeFault("sims.Login");
    // A refused login is not a failure: the call succeeds and the session is 0, which the other
    // SIMS calls treat as not logged in.
    if (fault && fault->action == "refuse-login") {
      *session = 0;
      return MisFailure();
    }
    // A fault whose action means nothing here falls through, and the login succeeds with the next
    // session number.
    if (fault) {
      MisFailure failure = FailureOf(*fault);
      if (failure) return failure;
    }
    *session = m_state->nextSession++;
    return MisFailure();
  }
  // Ends nothing in State: the number is only recorded, so a test can check that the logout came
  // with the right session.
  MisFailure Logout(long session) override {
    m_state->Record("sims.Logout", {Num(session)});
    std::optional<fixture::Fault> fault = m_state->TakeFault("sims.Logout");
    return fault ? FailureOf(*fault) : MisFailure();
  }

 private:
  std::shared_ptr<State> m_state;
};

// A recordset whose moves to the next row fail when the named fault applies.
class CFaultingRecordset : public IAdoRecordset {
 public:
  CFaultingRecordset(std::unique_ptr<IAdoRecordset> inner, std::shared_ptr<State> state,
                     std::string call)
      : m_inner(std::move(inner)), m_state(std::move(state)), m_call(std::move(call)) {}
  MisFailure MoveFirst() override { return m_inner->MoveFirst(); }
  MisFailure MoveNext() override {
    // At the end no fault is taken, so its count is not used up by a move that the inner recordset
    // refuses anyway.
    if (!m_inner->IsEOF())
      if (std::optional<fixture::Fault> fault = m_state->TakeFault(m_call)) {
        // An action that gives no failure of its own still has to stop the move, so it becomes a
        // general one. The row stays where it was, because the inner recordset has not moved.
        MisFailure failure = FailureOf(*fault);
        return failure ? failure : MisFailure::Of(MisFailureKind::Other, "move failed");
      }
    return m_inner->MoveNext();
  }
  bool IsEOF() const override { return m_inner->IsEOF(); }
  MisFailure GetValue(const std::string& column, std::optional<std::string>* value) override {
    return m_inner->GetValue(column, value);
  }

 private:
  std::unique_ptr<IAdoRecordset> m_inner;
  std::shared_ptr<State> m_state;
  std::string m_call;
};

class CSimsStudentReader : public ISimsStudentReader {
 public:
  explicit CSimsStudentReader(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  // Answers with the pupils and their marks for one day. The recordset is wrapped so that a fault
  // named "sims.StudentsMoveNext" can break the reading partway through; with its "after" set to
  // 3, three moves succeed and the fourth fails.
  MisFailure GetStudents(long session, long long day,
                         std::unique_ptr<IAdoRecordset>* students) override {
    // The day arrives in seconds and is turned into a date in local time, so the time zone of the
    // machine decides which day's marks are picked.
    std::time_t t = static_cast<std::time_t>(day);
    std::tm tm{};
    localtime_r(&t, &tm);
    const std::string date = Date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    m_state->Record("sims.GetStudents", {Num(session), date});
    // Refused sets this for the fault "empty", and the call then succeeds with a recordset that
    // has the one column person_id and no rows.
    bool empty = false;
    if (MisFailure failure = Refused(session, "sims.GetStudents", students, &empty))
      return failure;
    if (session <= 0) return MisFailure();
    *students = std::make_unique<CFaultingRecordset>(
        empty ? std::make_unique<CTableRecordset>(std::vector<std::string>{"person_id"},
                                                  std::vector<std::vector<std::optional<std::string>>>{})
              : SimsPupilRecordset(m_state->school, date),
        m_state, "sims.StudentsMoveNext");
    return MisFailure();
  }
  // The person number is turned into plain decimal text to look up the pupil, since ids in the
  // fixture are texts. These contacts come without the wrapper, so their moves cannot be made to
  // fail.
  MisFailure GetContacts(long session, long personId,
                         std::unique_ptr<IAdoRecordset>* contacts) override {
    m_state->Record("sims.GetContacts", {Num(session), Num(personId)});
    if (MisFailure failure = Refused(session, "sims.GetContacts", contacts)) return failure;
    if (session <= 0) return MisFailure();
    *contacts = SimsContactRecordset(m_state->school, Num(personId));
    return MisFailure();
  }

 private:
  // A fault, or no session: no recordset. The fault "empty" gives a recordset without rows.
  MisFailure Refused(long session, const std::string& call, std::unique_ptr<IAdoRecordset>* out,
                     bool* empty = nullptr) {
    // The caller's old recordset is dropped first, so no path that ends in a failure leaves one
    // from an earlier call behind.
    out->reset();
    // The fault is taken before the session is checked. A failure it carries is thus reported even
    // when nobody is logged in.
    std::optional<fixture::Fault> fault = m_state->TakeFault(call);
    if (fault && empty != nullptr && fault->action == "empty") *empty = true;
    if (fault) {
      MisFailure failure = FailureOf(*fault);
      if (failure) return failure;
      if (fault->action == "no-result") {
        // Reported to the caller through the missing recordset.
        return MisFailure::Com(E_FAIL, "Unspecified error", "CESThirdParty", "No recordset");
      }
    }
    if (session <= 0)
      return MisFailure::Com(E_FAIL, "Unspecified error", "CESThirdParty", "Not logged in");
    return MisFailure();
  }
  std::shared_ptr<State> m_state;
};

// Serves two components with one class. The name is the key for recorded calls and faults, and the
// flag chooses between the telephone reply and the attendance codes.
class CSimsXmlReader : public ISimsXmlReader {
 public:
  CSimsXmlReader(std::shared_ptr<State> state, std::string name, bool person)
      : m_state(std::move(state)), m_name(std::move(name)), m_person(person) {}
  MisFailure XmlRequest(long session, const std::string& request,
                        std::optional<std::string>* reply) override {
    m_state->Record(m_name, {Num(session), request});
    std::optional<fixture::Fault> fault = m_state->TakeFault(m_name);
    std::optional<std::string> value;
    // Without a session the call fails as not logged in, whatever fault was planned. The fault was
    // already taken above, so such a call still uses up one of its turns.
    if (session > 0)
      value = m_person ? SimsTelephoneReply(m_state->school, request)
                       : SimsAttendanceCodesReply(m_state->school);
    else
      return MisFailure::Com(E_FAIL, "Unspecified error", "CESThirdParty", "Not logged in");
    // The reply is complete by now; a fault can only swap it for a failure or for no reply.
    return ListResult(fault, reply, value);
  }

 private:
  std::shared_ptr<State> m_state;
  std::string m_name;
  bool m_person;
};

class CSimsStudentWriter : public ISimsStudentWriter {
 public:
  explicit CSimsStudentWriter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  // Reports through two channels: the failure is for errors, and accepted is for a mark that was
  // turned down without one. Accepted starts as false and becomes true only after the mark is
  // kept.
  MisFailure WriteSessionMark(long session, long personId, int year, int month, int day,
                              const std::string& sessionName, unsigned char mark,
                              bool* accepted) override {
    // The mark comes as a character code. A slash arrives as 47 and is recorded as "47" but kept
    // as "/", while 0 is kept as empty text.
    const std::string markText =
        mark == 0 ? std::string() : std::string(1, static_cast<char>(mark));
    m_state->Record("sims.WriteSessionMark",
                    {Num(session), Num(personId), Date(year, month, day), sessionName, Num(mark)});
    *accepted = false;
    std::optional<fixture::Fault> fault = m_state->TakeFault("sims.WriteSessionMark");
    if (fault) {
      MisFailure failure = FailureOf(*fault);
      if (failure) return failure;
      return MisFailure();  // refused
    }
    // A missing session counts as a refusal here, with no failure, unlike in the reading calls.
    if (session <= 0) return MisFailure();
    // One day is written, so it stands as both the first and the last day of the kept mark. The
    // blanks hold the places of comment, minutes and lessons, which this call does not have.
    m_state->Keep({"sims", Num(personId), sessionName, markText, Date(year, month, day),
                   Date(year, month, day), "", "", ""});
    *accepted = true;
    return MisFailure();
  }

 private:
  std::shared_ptr<State> m_state;
};

// Answers with lists and tables of text and takes no session number, so a refused login does not
// stop later calls from answering.
class CSims7Bridge : public ISims7Bridge {
 public:
  explicit CSims7Bridge(std::shared_ptr<State> state) : m_state(std::move(state)) {}

  bool GetHelperVersion(std::string* version) override {
    m_state->Record("sims7.GetHelperVersion", {});
    // A fault of whatever action makes the call fail, and the caller's version text is then left
    // as it was.
    if (m_state->TakeFault("sims7.GetHelperVersion")) return false;
    *version = m_state->bridgeVersion;
    return true;
  }
  MisFailure LoginToSIMS(const std::string& userName, const std::string& password,
                         std::optional<TextList>* answer) override {
    m_state->Record("sims7.LoginToSIMS", {userName, password});
    std::optional<fixture::Fault> fault = m_state->TakeFault("sims7.LoginToSIMS");
    // The answer has four texts either way. A refusal leaves the first empty and puts its message
    // in the third, "Message: Login failed" when the fault has no text; a successful login has "0"
    // in the first.
    if (fault && fault->action == "refuse-login") {
      *answer = TextList{
          "", "",
          "Message: " + (fault->message.empty() ? std::string("Login failed") : fault->message),
          ""};
      return MisFailure();
    }
    return ListResult(fault, answer, std::optional<TextList>(TextList{"0", "", "", ""}));
  }
  MisFailure GetAttCodeArray(std::optional<TextTable>* codes) override {
    m_state->Record("sims7.GetAttCodeArray", {});
    TextTable table;
    for (const fixture::Code& c : m_state->school.codes) table.push_back({c.code, c.description});
    return Table("sims7.GetAttCodeArray", codes, std::move(table));
  }
  // The contact choice is recorded but does not filter the rows, so a test that depends on it must
  // script its own table.
  MisFailure GetParentData(long personId, long contactChoice,
                           std::optional<TextTable>* contacts) override {
    m_state->Record("sims7.GetParentData", {Num(personId), Num(contactChoice)});
    TextTable table =
        m_state->Answer("sims7.GetParentData", Sims7ParentData(m_state->school, Num(personId)));
    // A pupil without contacts gives no result instead of an empty table. The fault is taken in
    // just one of the two paths, here or in Table, so each call uses up at most one turn.
    if (table.empty()) {
      std::optional<fixture::Fault> fault = m_state->TakeFault("sims7.GetParentData");
      if (fault && FailureOf(*fault)) return FailureOf(*fault);
      contacts->reset();
      return MisFailure();
    }
    return Table("sims7.GetParentData", contacts, std::move(table));
  }
  // Fills ten texts, of which the first is the salutation and the last the address. An unknown
  // pupil gives no list at all.
  MisFailure GetParentAddressSingle(long personId, std::optional<TextList>* address) override {
    m_state->Record("sims7.GetParentAddressSingle", {Num(personId)});
    std::optional<TextList> value;
    if (const fixture::Pupil* p = m_state->school.FindPupil(Num(personId))) {
      TextList list(10);
      list[0] = p->salutation;
      list[9] = "1 Fixture Road";
      value = list;
    }
    return ListResult(m_state->TakeFault("sims7.GetParentAddressSingle"), address, value);
  }
  // The dates are recorded as the six numbers the caller passed, so a test sees the zeros, but are
  // kept as text, where a date of three zeros becomes empty.
  MisFailure WriteSessionMark(const std::string& personId, const std::string& session,
                              const std::string& mark, int fromYear, int fromMonth, int fromDay,
                              int toYear, int toMonth, int toDay, const std::string& comment,
                              long minutesLate, bool* written) override {
    const std::string from = Date(fromYear, fromMonth, fromDay), to = Date(toYear, toMonth, toDay);
    m_state->Record("sims7.WriteSessionMark",
                    {personId, session, mark, Num(fromYear), Num(fromMonth), Num(fromDay),
                     Num(toYear), Num(toMonth), Num(toDay), comment, Num(minutesLate)});
    return Write("sims7.WriteSessionMark", written,
                 {"sims7", personId, session, mark, from, to, comment, Num(minutesLate), ""});
  }
  MisFailure GetSessionMarks(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth,
                             int toDay, const std::string& groupType, const std::string& groupId,
                             std::optional<TextTable>* marks) override {
    m_state->Record("sims7.GetSessionMarks",
                    {Num(fromYear), Num(fromMonth), Num(fromDay), Num(toYear), Num(toMonth),
                     Num(toDay), groupType, groupId});
    // A from year of 0 asks for the current day, which State::Today can pin to a fixed date for a
    // test.
    const std::string day = fromYear == 0 ? m_state->Today() : Date(fromYear, fromMonth, fromDay);
    TextTable table = m_state->Answer("sims7.GetSessionMarks",
                                      Sims7SessionMarks(m_state->school, day, groupType, groupId));
    // The fault is taken once, before the table is looked at, because both the empty and the
    // filled path need to know it.
    std::optional<fixture::Fault> fault = m_state->TakeFault("sims7.GetSessionMarks");
    // An empty table normally becomes no result. An "error-row" fault is let through so that its
    // row can be delivered even when there are no marks.
    if (table.empty() && !(fault && fault->action == "error-row")) {
      if (fault && FailureOf(*fault)) return FailureOf(*fault);
      marks->reset();
      return MisFailure();
    }
    MisFailure failure;
    ApplyTableFault(fault, &failure, marks, std::move(table));
    return failure;
  }
  // Returns the students as one text. Apart from real failures, its faults change the text and
  // still report success, so the caller has to judge the content.
  MisFailure GetXmlStudents(std::string* text) override {
    m_state->Record("sims7.GetXmlStudents", {});
    std::optional<fixture::Fault> fault = m_state->TakeFault("sims7.GetXmlStudents");
    if (fault) {
      if (MisFailure failure = FailureOf(*fault)) return failure;
      // The error travels inside the text that should hold the XML, and the call itself succeeds.
      if (fault->action == "general-exception") {
        *text = "General exception occured: " +
                (fault->message.empty() ? std::string("not logged in") : fault->message);
        return MisFailure();
      }
      // There is no optional here, so a missing result is shown as empty text.
      if (fault->action == "no-result") {
        text->clear();
        return MisFailure();
      }
      if (fault->action == "cut") {
        // The reply ends in the middle, as from a bridge that stopped while answering.
        const std::string whole = Sims7StudentsXml(m_state->school);
        *text = whole.substr(0, whole.size() / 2);
        return MisFailure();
      }
    }
    *text = Sims7StudentsXml(m_state->school);
    return MisFailure();
  }
  MisFailure GetStudentsCount(long* count) override {
    m_state->Record("sims7.GetStudentsCount", {});
    std::optional<fixture::Fault> fault = m_state->TakeFault("sims7.GetStudentsCount");
    // A fault that carries no failure shows up as a count of -1, which cannot be mistaken for an
    // empty school's 0.
    if (fault) {
      if (MisFailure failure = FailureOf(*fault)) return failure;
      *count = -1;
      return MisFailure();
    }
    *count = static_cast<long>(m_state->school.pupils.size());
    return MisFailure();
  }
  MisFailure GetRelationshipCodes(std::optional<TextTable>* codes) override {
    m_state->Record("sims7.GetRelationshipCodes", {});
    TextTable table;
    for (const fixture::Relation& r : m_state->school.relations)
      table.push_back({r.code, r.description, r.id});
    return Table("sims7.GetRelationshipCodes", codes, std::move(table));
  }
  MisFailure GetStudentHomeLanguage(long personId, std::optional<TextList>* language) override {
    m_state->Record("sims7.GetStudentHomeLanguage", {Num(personId)});
    std::optional<TextList> value;
    const fixture::Pupil* p = m_state->school.FindPupil(Num(personId));
    // An unknown pupil and a pupil without a language look the same to the caller: both give no
    // list.
    if (p != nullptr && !p->homeLanguage.empty())
      value = TextList{p->id, p->homeLanguageName, p->homeLanguage};
    return ListResult(m_state->TakeFault("sims7.GetStudentHomeLanguage"), language, value);
  }
  // Follows the same path as GetSessionMarks, with the same handling of empty tables and of error
  // rows. The lesson number narrows the marks only when the table comes from the school; a
  // scripted table is used whole.
  MisFailure GetLessonMarks(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth,
                            int toDay, const std::string& groupType, const std::string& groupId,
                            long lesson, std::optional<TextTable>* marks) override {
    m_state->Record("sims7.GetLessonMarks",
                    {Num(fromYear), Num(fromMonth), Num(fromDay), Num(toYear), Num(toMonth),
                     Num(toDay), groupType, groupId, Num(lesson)});
    const std::string day = fromYear == 0 ? m_state->Today() : Date(fromYear, fromMonth, fromDay);
    TextTable table = m_state->Answer(
        "sims7.GetLessonMarks", Sims7LessonMarks(m_state->school, day, groupType, groupId, lesson));
    std::optional<fixture::Fault> fault = m_state->TakeFault("sims7.GetLessonMarks");
    if (table.empty() && !(fault && fault->action == "error-row")) {
      if (fault && FailureOf(*fault)) return FailureOf(*fault);
      marks->reset();
      return MisFailure();
    }
    MisFailure failure;
    ApplyTableFault(fault, &failure, marks, std::move(table));
    return failure;
  }
  MisFailure GetLessonMonitorSettings(std::optional<TextList>* settings) override {
    m_state->Record("sims7.GetLessonMonitorSettings", {});
    std::optional<TextList> value;
    // Settings missing from the fixture give no result, not an empty list.
    if (!m_state->school.lessonMonitor.empty()) value = m_state->school.lessonMonitor;
    return ListResult(m_state->TakeFault("sims7.GetLessonMonitorSettings"), settings, value);
  }
  MisFailure WriteLessonMark(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth,
                             int toDay, const std::string& personId, long firstLesson,
                             long secondLesson, const std::string& mark, const std::string& comment,
                             long minutesLate, bool* written) override {
    m_state->Record(
        "sims7.WriteLessonMark",
        {Num(fromYear), Num(fromMonth), Num(fromDay), Num(toYear), Num(toMonth), Num(toDay),
         personId, Num(firstLesson), Num(secondLesson), mark, comment, Num(minutesLate)});
    // The session is left empty because a lesson mark has none. The two lesson numbers are joined
    // into one text, so lessons 3 and 4 are kept as "3-4".
    return Write("sims7.WriteLessonMark", written,
                 {"sims7", personId, "", mark, Date(fromYear, fromMonth, fromDay),
                  Date(toYear, toMonth, toDay), comment, Num(minutesLate),
                  Num(firstLesson) + "-" + Num(secondLesson)});
  }

 private:
  // The shared end of the table calls: it takes the fault for the call's name and applies it.
  // Without a fault an empty table is delivered as an empty table, so callers that want no result
  // must deal with that first.
  MisFailure Table(const std::string& call, std::optional<TextTable>* out, TextTable table) {
    std::optional<fixture::Fault> fault = m_state->TakeFault(call);
    MisFailure failure;
    ApplyTableFault(fault, &failure, out, std::move(table));
    return failure;
  }
  // The shared end of both write calls. A fault of any action keeps the mark out of State; one
  // without a failure returns success with written still false, which is how a silent refusal is
  // played.
  MisFailure Write(const std::string& call, bool* written, WrittenMark mark) {
    *written = false;
    if (std::optional<fixture::Fault> fault = m_state->TakeFault(call)) return FailureOf(*fault);
    m_state->Keep(std::move(mark));
    *written = true;
    return MisFailure();
  }
  std::shared_ptr<State> m_state;
};

// Joins the connection settings into one text, so a recorded G2 call has them as its first
// argument and the call's own arguments after it. A test must compare the whole joined text, in
// this order.
std::string G2Args(const G2Arguments& a) {
  return a.address + "|" + a.scope + "|" + a.user + "|" + a.password + "|" + Num(a.contactRule) +
         "|" + a.proxy + "|" + a.proxyUser + "|" + a.proxyPassword + "|" + Num(a.timeout);
}

// Each call carries its own connection settings, so there is no login and no session to check. The
// settings are recorded and do not influence the answer.
class CG2Link : public IG2Link {
 public:
  explicit CG2Link(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  bool GetVersion(std::string* version) override {
    m_state->Record("g2.GetVersion", {});
    // The action of the fault is not looked at: its presence alone makes the call fail.
    if (m_state->TakeFault("g2.GetVersion")) return false;
    *version = m_state->g2Version;
    return true;
  }
  MisFailure GetAttendanceCodes(const G2Arguments& args, std::optional<TextTable>* codes) override {
    m_state->Record("g2.GetAttendanceCodes", {G2Args(args)});
    TextTable table;
    for (const fixture::Code& c : m_state->school.codes) table.push_back({c.code, c.description});
    return Table("g2.GetAttendanceCodes", codes, std::move(table));
  }
  // The mode is only recorded; the table holds the school's pupils whatever it says.
  MisFailure GetPupils(const G2Arguments& args, const std::string& mode,
                       std::optional<TextTable>* pupils) override {
    m_state->Record("g2.GetPupils", {G2Args(args), mode});
    return Table("g2.GetPupils", pupils, G2PupilTable(m_state->school));
  }
  MisFailure GetParentContacts(const G2Arguments& args, const std::string& mode,
                               std::optional<TextTable>* contacts) override {
    m_state->Record("g2.GetParentContacts", {G2Args(args), mode});
    return Table("g2.GetParentContacts", contacts, G2ContactTable(m_state->school));
  }
  MisFailure GetParentAddresses(const G2Arguments& args, const std::string& mode,
                                std::optional<TextTable>* addresses) override {
    m_state->Record("g2.GetParentAddresses", {G2Args(args), mode});
    TextTable table;
    // Each pupil gets the same address, in eleven columns with the id first, so only the id tells
    // the rows apart.
    for (const fixture::Pupil& p : m_state->school.pupils)
      table.push_back(
          {p.id, "", "", "1 Fixture Road", "", "Hill Town", "", "", "Shire", "AB1 2CD", ""});
    return Table("g2.GetParentAddresses", addresses, std::move(table));
  }
  MisFailure GetAbsences(const G2Arguments& args, const std::string& codes,
                         const std::string& fromDate, const std::string& toDate,
                         std::optional<TextTable>* absences) override {
    m_state->Record("g2.GetAbsences", {G2Args(args), codes, fromDate, toDate});
    // The school's table is built for State::Today. A scripted answer replaces it completely,
    // including the row that says there are no absences.
    return Table("g2.GetAbsences", absences,
                 m_state->Answer("g2.GetAbsences",
                                 G2AbsenceTable(m_state->school, codes, m_state->Today())));
  }

 private:
  // Does the same as Table in CSims7Bridge. An empty table stays an empty table here, since no G2
  // call turns it into no result.
  MisFailure Table(const std::string& call, std::optional<TextTable>* out, TextTable table) {
    MisFailure failure;
    ApplyTableFault(m_state->TakeFault(call), &failure, out, std::move(table));
    return failure;
  }
  std::shared_ptr<State> m_state;
};

}  // namespace

// Finds the fault for a call and counts it down, so asking is not free: each component call must
// ask once for its name. With "after" 2 and a count of 1, the first two calls pass, the third gets
// the fault and the fourth passes again.
std::optional<fixture::Fault> State::TakeFault(const std::string& call) {
  for (fixture::Fault& fault : faults) {
    // A count of 0 marks a used-up fault. It is skipped, so a later fault for the same call can
    // take its turn.
    if (fault.call != call || fault.count == 0) continue;
    // A waiting fault ends the search, so a later fault for the same call is held back until this
    // one is used up.
    if (fault.after > 0) {
      --fault.after;
      return std::nullopt;
    }
    // A negative count is never lowered, so such a fault applies for as long as the State lives.
    if (fault.count > 0) --fault.count;
    // The caller gets a copy and may keep it while the list grows or its counts change.
    return fault;
  }
  return std::nullopt;
}

// Calls are added in the order they arrive, before their fault is known, so failed calls are
// listed too.
void State::Record(const std::string& name, std::vector<std::string> args) {
  calls.push_back({name, std::move(args)});
}

void State::Keep(WrittenMark mark) {
  // The file is opened to append and closed again for each mark, so another process can read a
  // mark as soon as it is kept. An empty field leaves two spaces in a row, as the session does for
  // a lesson mark. Comment, minutes and lessons are not in the line.
  if (!markFile.empty())
    std::ofstream(markFile, std::ios::app)
        << mark.component << " " << mark.personId << " " << mark.session << " " << mark.mark
        << " " << mark.from << " " << mark.to << "\n";
  // The mark is moved away here, so it has to be written to the file before this.
  written.push_back(std::move(mark));
}

// A date set in State wins over the clock, which keeps tests independent of the day they run on.
// Otherwise it is the local date.
std::string State::Today() const {
  if (!today.empty()) return today;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return Date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// A table scripted for the call replaces the school's own table as a whole; nothing is merged. A
// scripted empty table counts as well, and several SIMS 7 calls then report no result.
TextTable State::Answer(const std::string& call, TextTable school) const {
  auto it = scripted.find(call);
  return it != scripted.end() ? it->second : school;
}

// Returns copies in the order the calls were made, so the list does not change when further calls
// are recorded.
std::vector<Call> State::CallsOf(const std::string& name) const {
  std::vector<Call> out;
  for (const Call& call : calls)
    if (call.name == name) out.push_back(call);
  return out;
}

// Succeeds without rows too; the position 0 is then already the end.
MisFailure CTableRecordset::MoveFirst() {
  m_pos = 0;
  return MisFailure();
}

// The position may go one past the last row, which is the end. With two rows two moves succeed and
// the third fails with the error ADO gives there.
MisFailure CTableRecordset::MoveNext() {
  if (m_pos >= m_rows.size())
    return MisFailure::Com(static_cast<HRESULT>(0x800A0BCDL), "Either BOF or EOF is True",
                           "ADODB.Recordset", "Either BOF or EOF is True");
  ++m_pos;
  return MisFailure();
}

// Reads a column of the current row by its exact name, with upper and lower case kept apart. A row
// shorter than the column list reads as null in the missing places, and at the end of the rows
// there is nothing to read, so the call fails.
MisFailure CTableRecordset::GetValue(const std::string& column, std::optional<std::string>* value) {
  if (m_pos >= m_rows.size())
    return MisFailure::Com(static_cast<HRESULT>(0x800A0BCDL), "Either BOF or EOF is True",
                           "ADODB.Recordset", "Either BOF or EOF is True");
  for (size_t i = 0; i < m_columns.size(); ++i) {
    if (m_columns[i] != column) continue;
    *value = i < m_rows[m_pos].size() ? m_rows[m_pos][i] : std::nullopt;
    return MisFailure();
  }
  // An unknown column is an error and not a null, so a misspelled name shows up in a test. The
  // name asked for goes into the description.
  return MisFailure::Com(static_cast<HRESULT>(0x800A0CC1L),
                         "Item cannot be found in the collection", "ADODB.Fields", column);
}

CFixtureMisComponents::CFixtureMisComponents() : m_state(std::make_shared<State>()) {}

CFixtureMisComponents::CFixtureMisComponents(fixture::School school)
    : m_state(std::make_shared<State>()) {
  // The faults are copied before the school is moved away. State counts down its own copy, and the
  // school's list stays as it was loaded.
  m_state->faults = school.faults;
  m_state->school = std::move(school);
}

// Never returns null. When the school cannot be loaded, the result has an empty school and keeps
// the reason in m_loadError, so the caller has to look there to notice.
std::unique_ptr<CFixtureMisComponents> CFixtureMisComponents::FromFile(const std::string& path) {
  fixture::School school;
  std::string error;
  if (!fixture::LoadSchool(path, &school, &error)) {
    auto components = std::make_unique<CFixtureMisComponents>();
    components->m_loadError = error;
    return components;
  }
  return std::make_unique<CFixtureMisComponents>(std::move(school));
}

// Plans a fault for calls of the given name, such as "sims.Login". It joins the end of the list,
// so faults from the fixture for the same call are used first. A negative count makes it last.
void CFixtureMisComponents::Fail(const std::string& call, const std::string& action, int count) {
  fixture::Fault fault;
  fault.call = call;
  fault.action = action;
  fault.count = count;
  m_state->faults.push_back(fault);
}

// Plans a COM failure with its full error details. A code of 0 is reported as E_FAIL, as FailureOf
// decides.
void CFixtureMisComponents::FailCom(const std::string& call, long code, const std::string& message,
                                    const std::string& source, const std::string& description,
                                    int count) {
  fixture::Fault fault;
  fault.call = call;
  fault.action = "com-error";
  fault.count = count;
  fault.code = code;
  fault.message = message;
  fault.source = source;
  fault.description = description;
  m_state->faults.push_back(fault);
}

// Plans an extra first row for a table call. Calls that return a single list or text ignore it but
// still use up a turn.
void CFixtureMisComponents::ErrorRow(const std::string& call, std::vector<std::string> row,
                                     int count) {
  fixture::Fault fault;
  fault.call = call;
  fault.action = "error-row";
  fault.count = count;
  fault.row = std::move(row);
  m_state->faults.push_back(fault);
}

// Looks up a whole family by its short name, so "sims" switches off the login, the readers and the
// writer together. It is asked when a component is created; those created earlier keep working.
bool CFixtureMisComponents::Available(const std::string& component) const {
  for (const std::string& name : m_state->unavailable)
    if (name == component) return false;
  return true;
}

// Null stands for a component that is not installed, so callers must test the pointer. The new
// bridge shares State, which therefore outlives this object for as long as a component is held.
std::unique_ptr<ISims7Bridge> CFixtureMisComponents::CreateSims7Bridge() {
  if (!Available("sims7")) return nullptr;
  return std::make_unique<CSims7Bridge>(m_state);
}

std::unique_ptr<IG2Link> CFixtureMisComponents::CreateG2Link() {
  if (!Available("g2")) return nullptr;
  return std::make_unique<CG2Link>(m_state);
}

std::unique_ptr<ISimsLogin> CFixtureMisComponents::CreateSimsLogin() {
  if (!Available("sims")) return nullptr;
  return std::make_unique<CSimsLogin>(m_state);
}

std::unique_ptr<ISimsStudentReader> CFixtureMisComponents::CreateSimsStudentReader() {
  if (!Available("sims")) return nullptr;
  return std::make_unique<CSimsStudentReader>(m_state);
}

// Shares its class with the person reader; the name keeps their recorded calls and faults apart,
// and false selects the attendance codes.
std::unique_ptr<ISimsXmlReader> CFixtureMisComponents::CreateSimsAttendanceReader() {
  if (!Available("sims")) return nullptr;
  return std::make_unique<CSimsXmlReader>(m_state, "sims.AttendanceXml", false);
}

std::unique_ptr<ISimsXmlReader> CFixtureMisComponents::CreateSimsPersonReader() {
  if (!Available("sims")) return nullptr;
  return std::make_unique<CSimsXmlReader>(m_state, "sims.PersonXml", true);
}

std::unique_ptr<ISimsStudentWriter> CFixtureMisComponents::CreateSimsStudentWriter() {
  if (!Available("sims")) return nullptr;
  return std::make_unique<CSimsStudentWriter>(m_state);
}

// Builds the components for a program that knows only the interface. A failed load shows up here
// as an empty school, since the returned type is the plain interface.
std::unique_ptr<IMisComponents> MakeFixtureComponents(const std::string& path) {
  auto components = CFixtureMisComponents::FromFile(path);
  // The marks go beside the fixture, so "school.xml" gets "school.xml.marks". The file is appended
  // to, so marks from earlier runs stay in it. An empty path leaves the marks in memory only.
  if (!path.empty()) components->state().markFile = path + ".marks";
  return components;
}

}  // namespace standin
