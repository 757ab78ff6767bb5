// The SIMS .net route of the SIMS reader: log-in, the pupil and contact recordsets and
// their columns, the telephone and attendance-code requests and one mark's write-back.
#include <algorithm>

#include "core/FetchStep.h"
#include "core/DocSettings.h"
#include "mis/SIMS.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

namespace {

// Pupils and contacts are fetched from SIMS through components made on demand and walked as two
// separate recordsets held by the class, with getters reading the current row. A caller logs in
// first, passes the session number to the requests, then moves row by row until a move returns 1.
// How a request failed is left in m_lastFailure, because the return values alone often cannot tell
// a failure from an empty answer. The pupil recordset also outlives the fetch step, so that the
// write step can walk the same rows again without asking SIMS.
std::string WithoutAmpersands(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  return text;
}

std::string WithoutLeadingSpace(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  return start == std::string::npos ? std::string() : text.substr(start);
}

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trim(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  const size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

}  // namespace

CSIMS::CSIMS(pv::IPrompter* prompter)
    : m_pPrompter(prompter), m_strApplicationId(kDefaultSimsApplicationId) {}

CSIMS::~CSIMS() = default;

// Without a prompter the message is dropped silently, so m_lastFailure is then the remaining sign
// of a failure.
void CSIMS::Show(const std::string& text) {
  if (m_pPrompter != nullptr) m_pPrompter->MessageBox(text, "Parvisto", MB_OK);
}

// Returns the session number, starting from 0 for no session. The login object is kept in m_pLogin
// even after a failed log-in, since Logout needs it and releases it.
long CSIMS::Login(const std::string& userName, const std::string& password,
                  const std::string& computerName) {
  long session = 0;
  m_pLogin = pv::MisComponents().CreateSimsLogin();
  if (!m_pLogin) {
    m_lastFailure = MisFailure::Com(REGDB_E_CLASSNOTREG, "Class not registered", "", "");
    Show("Exception occured while logging into SIMS - CoCreateInstance");
    return 0;
  }
  m_lastFailure =
      m_pLogin->Login(m_strApplicationId, "ATW", "W", computerName, userName, password, &session);
  // Running out of memory gets its own text; the knowledge base advice is for the other failures.
  if (m_lastFailure.kind == MisFailureKind::OutOfMemory)
    Show("Memory exception detected  - login");
  else if (m_lastFailure)
    Show(
        "Exception occured while logging into SIMS - please refer to Parvisto Knowledgebase "
        "KB194 \nGo to >Help>Online Knowledgebase");
  // The pupil rows already read stay: a log-in again in the middle of their walk (for a
  // pupil's contacts) goes on with the next pupil rather than ending the walk there.
  m_pContacts.reset();
  return session;
}

// With handle 0 there is no session to end, so only the login object is released. A failed log-out
// is noted in m_lastFailure, and the object goes all the same.
void CSIMS::Logout(long loginHandle) {
  if (!m_pLogin) return;
  if (loginHandle != 0) m_lastFailure = m_pLogin->Logout(loginHandle);
  m_pLogin.reset();
}

// Returns 1 when a pupil recordset is held and 0 otherwise. 1 does not promise that it has rows.
int CSIMS::GetStudentRecordset(long session) {
  // In a command, the pupils its fetch step had (walked again from the first). Its write
  // step holds the database, so SIMS is not asked there: what did not come then has not
  // come.
  // One question whatever the session: an answer had before a log-in again still holds.
  const std::string question = "RboStudent.GetStudents";
  // The move counter starts again with the walk, so that move numbers in the write step line up
  // with those of the fetch step.
  m_nStudentMoves = 0;
  const CFetchStep::Run* made = CFetchStep::Kept(question);
  // A kept answer is used again only if it was a success and the recordset is still held. A kept
  // failure falls through: the write step then reports it, while outside that step SIMS is asked
  // afresh.
  if (made != nullptr && made->result == 1 && m_pStudents) {
    m_lastFailure = m_pStudents->MoveFirst();
    return m_lastFailure ? 0 : 1;
  }
  if (CFetchStep::Writing()) {
    m_lastFailure = MisFailure::Of(MisFailureKind::Other, "the pupils were not read beforehand");
    return 0;
  }
  // -1 matches no move number, so a failure remembered from the old recordset cannot end the walk
  // of the new one.
  m_nFailedStudentMove = -1;
  m_pStudents.reset();
  std::unique_ptr<ISimsStudentReader> reader = pv::MisComponents().CreateSimsStudentReader();
  if (!reader) {
    m_lastFailure = MisFailure::Com(REGDB_E_CLASSNOTREG, "Class not registered", "", "");
    return 0;
  }
  std::tm today = pv::LocalTime(pv::GetClock().Now());
  today.tm_hour = today.tm_min = today.tm_sec = 0;
  // The date asked for is today's local midnight: 14:35:20 becomes 00:00:00 of the same day. -1
  // makes mktime work out summer time for midnight itself; the afternoon's flag would put the time
  // an hour out on a day when the clocks change.
  today.tm_isdst = -1;
  m_lastFailure =
      reader->GetStudents(session, static_cast<long long>(std::mktime(&today)), &m_pStudents);
  if (m_lastFailure) m_pStudents.reset();
  // Kept whatever came; the fetch step decides what a failure or an empty answer does.
  CFetchStep::Run kept;
  kept.result = m_pStudents ? 1 : 0;
  CFetchStep::Keep(question, kept);
  return m_pStudents ? 1 : 0;
}

// Counts by walking the rows, then goes back to the first one. It leaves m_nStudentMoves and
// m_lastFailure alone. If a move fails, the count so far is returned: a failure on the second move
// gives 1.
int CSIMS::CountStudentRows() {
  if (!m_pStudents || m_pStudents->MoveFirst()) return 0;
  int count = 0;
  while (!m_pStudents->IsEOF()) {
    if (m_pStudents->MoveNext()) return count;
    ++count;
  }
  m_pStudents->MoveFirst();
  return count;
}

// Returns 1 when the walk is over and 0 when the move worked. A 0 may mean the move went past the
// last row: with three rows the third call still returns 0 and the fourth returns 1.
int CSIMS::NextRow(IAdoRecordset* recordset) {
  m_lastFailure = MisFailure();
  if (recordset == nullptr || recordset->IsEOF()) return 1;
  // A move that failed ends the walk too; the failure stays for callers that tell it from
  // the end of the rows.
  m_lastFailure = recordset->MoveNext();
  return m_lastFailure ? 1 : 0;
}

int CSIMS::NextStudentRow() {
  // Repeats in the write step the failure that the fetch step met at the same move. If the fifth
  // move failed there (number 4), the fifth call here ends with that failure too, without touching
  // the recordset. The counter is not raised, so further calls give the same answer.
  if (m_nStudentMoves == m_nFailedStudentMove && CFetchStep::Writing()) {
    m_lastFailure = m_failedStudentMove;
    return 1;
  }
  const int over = NextRow(m_pStudents.get());
  if (m_lastFailure && CFetchStep::Fetching()) {
    // The number is taken before the counter is raised below, which is the value the check at the
    // top compares with.
    m_nFailedStudentMove = m_nStudentMoves;
    m_failedStudentMove = m_lastFailure;
  }
  ++m_nStudentMoves;
  return over;
}

int CSIMS::NextContactRow() { return NextRow(m_pContacts.get()); }

// A missing recordset, a failed read and a null column all give failureValue, and m_lastFailure is
// not changed. An empty string in the column is a value and comes back empty.
std::string CSIMS::ReadColumn(IAdoRecordset* recordset, const std::string& column,
                              const std::string& failureValue) {
  if (recordset == nullptr) return failureValue;
  std::optional<std::string> value;
  if (recordset->GetValue(column, &value) || !value) return failureValue;
  return *value;
}

std::string CSIMS::GetStudentPersonID() { return ReadColumn(m_pStudents.get(), "person_id", ""); }
std::string CSIMS::GetStudentForename() {
  return WithoutAmpersands(ReadColumn(m_pStudents.get(), "forename", ""));
}
std::string CSIMS::GetStudentSurname() {
  return WithoutAmpersands(ReadColumn(m_pStudents.get(), "surname", ""));
}
std::string CSIMS::GetStudentHouse() { return ReadColumn(m_pStudents.get(), "house_name", ""); }
// Leading blanks go but trailing ones stay: "  7 " becomes "7 ".
std::string CSIMS::GetStudentYearGroup() {
  return WithoutLeadingSpace(ReadColumn(m_pStudents.get(), "year_group", ""));
}
std::string CSIMS::GetStudentRegGroup() {
  return WithoutLeadingSpace(ReadColumn(m_pStudents.get(), "reg_group", ""));
}
// A mark that cannot be read becomes "-", so callers see it as a mark character and not as an
// empty string.
std::string CSIMS::GetStudentAMMark() { return ReadColumn(m_pStudents.get(), "studAM", "-"); }
std::string CSIMS::GetStudentPMMark() { return ReadColumn(m_pStudents.get(), "studPM", "-"); }
// The fallback is the four-letter text NULL, which keeps an absent value apart from an empty one.
std::string CSIMS::GetStudentRollMode() {
  return ReadColumn(m_pStudents.get(), "roll_mode", "NULL");
}
std::string CSIMS::GetStudentDateOfLeaving() {
  return ReadColumn(m_pStudents.get(), "dateofleaving", "NULL");
}
std::string CSIMS::GetStudentAdmissionNumber() {
  return ReadColumn(m_pStudents.get(), "admission_number", "NULL");
}

int CSIMS::GetParentalContacts(long personId, long session) {
  // The previous pupil's contacts are dropped before asking, so a failure cannot leave them to be
  // read as this pupil's.
  m_pContacts.reset();
  std::unique_ptr<ISimsStudentReader> reader = pv::MisComponents().CreateSimsStudentReader();
  if (!reader) {
    m_lastFailure = MisFailure::Com(REGDB_E_CLASSNOTREG, "Class not registered", "", "");
    return 0;
  }
  m_lastFailure = reader->GetContacts(session, personId, &m_pContacts);
  if (m_lastFailure) {
    m_pContacts.reset();
    // A COM error is not shown here; it stays in m_lastFailure for the caller to act on. Other
    // kinds are shown at once.
    if (m_lastFailure.kind != MisFailureKind::ComError)
      Show("Exception occured while getting parental contacts");
  }
  return m_pContacts ? 1 : 0;
}

std::string CSIMS::GetContactPersonID() { return ReadColumn(m_pContacts.get(), "person_id", ""); }
std::string CSIMS::GetContactTitle() {
  return WithoutAmpersands(ReadColumn(m_pContacts.get(), "title", ""));
}
std::string CSIMS::GetContactForename() {
  return WithoutAmpersands(ReadColumn(m_pContacts.get(), "forename", ""));
}
std::string CSIMS::GetContactSurname() {
  return WithoutAmpersands(ReadColumn(m_pContacts.get(), "surname", ""));
}
std::string CSIMS::GetContactRelationCode() {
  return WithoutAmpersands(ReadColumn(m_pContacts.get(), "relation_code", ""));
}
std::string CSIMS::GetContactParentalResponsibility() {
  return ReadColumn(m_pContacts.get(), "parental_responsibility", "");
}
std::string CSIMS::GetContactPriority() { return ReadColumn(m_pContacts.get(), "priority", ""); }
std::string CSIMS::GetContactHomeEmail() { return ReadColumn(m_pContacts.get(), "home_email", ""); }
std::string CSIMS::GetContactWorkEmail() { return ReadColumn(m_pContacts.get(), "work_email", ""); }

// Returns the reply XML unparsed. An empty optional can also come from a request that succeeded
// without a reply, so look at m_lastFailure to tell the two apart.
std::optional<std::string> CSIMS::GetTelephoneNumbers(const std::string& personId, long session) {
  // The id goes into the request as it is: only a SIMS person id, all digits, may.
  if (!AllDigits(personId)) {
    m_lastFailure = MisFailure::Of(MisFailureKind::Other, "The person id is not a number");
    return std::nullopt;
  }
  const std::string request =
      "<?xml version='1.0' encoding='utf-8' ?><IrboPerson_XmlGetTelephoneNumbersRequest><Persons>"
      "<Person id='" +
      personId + "'/></Persons></IrboPerson_XmlGetTelephoneNumbersRequest>";
  std::unique_ptr<ISimsXmlReader> person = pv::MisComponents().CreateSimsPersonReader();
  if (!person) {
    m_lastFailure = MisFailure::Com(REGDB_E_CLASSNOTREG, "Class not registered", "", "");
    return std::nullopt;
  }
  std::optional<std::string> reply;
  m_lastFailure = person->XmlRequest(session, request, &reply);
  if (!m_lastFailure) return reply;
  if (m_lastFailure.kind != MisFailureKind::ComError)
    Show("Exception occured while getting telephone numbers from SIMS");
  return std::nullopt;
}

// Follows the same contract as GetTelephoneNumbers: the raw XML on success, COM errors left to the
// caller, other failures shown.
std::optional<std::string> CSIMS::GetAttendanceCodes(long session) {
  std::unique_ptr<ISimsXmlReader> attendance = pv::MisComponents().CreateSimsAttendanceReader();
  if (!attendance) {
    m_lastFailure = MisFailure::Com(REGDB_E_CLASSNOTREG, "Class not registered", "", "");
    return std::nullopt;
  }
  std::optional<std::string> reply;
  m_lastFailure =
      attendance->XmlRequest(session,
                             "<?xml version='1.0' ?><IrboAttendance_XmlGetAttendanceCodesRequest>"
                             "</IrboAttendance_XmlGetAttendanceCodesRequest>",
                             &reply);
  if (!m_lastFailure) return reply;
  if (m_lastFailure.kind != MisFailureKind::ComError)
    Show("Exception occured while getting attentance codes from SIMS");
  return std::nullopt;
}

// Returns 1 only when SIMS accepted the mark. A refusal and a failure both give 0, but only the
// failure sets m_lastFailure and shows the message.
int CSIMS::WriteSessionMark(long personId, std::time_t day, const std::string& sessionName,
                            const std::string& mark, long session) {
  const std::tm tm = pv::LocalTime(day);
  // Only the first byte of the mark is sent, and an empty mark is sent as 0. The cast keeps bytes
  // above 127 from turning negative.
  const unsigned char markByte = mark.empty() ? 0 : static_cast<unsigned char>(mark[0]);
  std::unique_ptr<ISimsStudentWriter> writer = pv::MisComponents().CreateSimsStudentWriter();
  bool accepted = false;
  if (!writer) {
    m_lastFailure = MisFailure::Com(REGDB_E_CLASSNOTREG, "Class not registered", "", "");
  } else {
    // tm counts years from 1900 and months from 0, so 5 March 2024 is held as 124 and 2 and sent
    // as 2024 and 3.
    m_lastFailure = writer->WriteSessionMark(session, personId, tm.tm_year + 1900, tm.tm_mon + 1,
                                             tm.tm_mday, sessionName, markByte, &accepted);
  }
  if (m_lastFailure) {
    Show("Update Failed");
    return 0;
  }
  return accepted ? 1 : 0;
}

std::string CSIMS::StripLeading(const std::string& reference, std::string text) const {
  // The leading :: picks the free function. Without it the name would mean this method.
  return ::StripLeading(reference, std::move(text));
}

// Cuts by length alone: the end of the text is not compared with the trimmed reference. "Smith 7B"
// with " 7B " loses two characters and leaves "Smith ". A text no longer than the reference is
// returned whole.
std::string StripTrailing(std::string text, const std::string& reference) {
  const std::string ref = Trim(reference);
  if (text.size() > ref.size()) text.erase(text.size() - ref.size());
  return text;
}

std::string StripLeading(const std::string& reference, std::string text) {
  const std::string ref = Trim(reference);
  if (text.size() > ref.size()) text.erase(0, ref.size());
  // A reference of one character is removed everywhere, not just in front: "7B7" with "7" becomes
  // "B7" above and "B" here.
  if (ref.size() == 1) text.erase(std::remove(text.begin(), text.end(), ref[0]), text.end());
  return text;
}
