// The TeacherCentre reader: pupils with their two chosen contacts, and session marks,
// from the helper Halvaret.exe's students.xml and attendance.xml.
#include <cctype>
#include <ctime>
#include <exception>

#include "core/ParvistoPDoc.h"
#include "mis/ContactChoice.h"
#include "mis/HelperReaders.h"
#include "mis/QuotedSql.h"
#include "platform/Clock.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"

namespace {

// Each entry is a base name and an extension kept apart, so "Halvaret.exe" with "config" stands
// for Halvaret.exe.config: the inner dot belongs to the name.
const std::vector<mis::HelperFile> kTeacherCentreFiles = {
    {"Varrick.Core", "dll"},
    {"netstandard", "dll"},
    {"Newtonsoft.Json", "dll"},
    {"NLog", "config"},
    {"NLog", "dll"},
    {"Halvaret", "exe"},
    {"Halvaret.exe", "config"},
    {"Halvaret.Service", "dll"},
    {"RestSharp", "dll"},
    {"RestSharp.Serializers.Newtonsoft.Json", "dll"},
    {"WebGrease", "dll"}};

const char* const kUnspecified = "Unspecified Error occured";

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for bytes above 127. ChooseContacts uses the result, so "True" and "TRUE"
// both match "true".
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// From the service path on: what the log may show of a command line.
std::string Shown(const std::vector<std::string>& args) {
  // Starts at 2 because arguments 0 and 1 are G2Un and G2Pw, which must stay out of the log. Both
  // argument builders below have to keep those two in front, or they would be logged.
  std::string text;
  for (size_t i = 2; i < args.size(); ++i) text += (i > 2 ? " " : "") + args[i];
  return text;
}

}  // namespace

CTeacherCenter::CTeacherCenter(CParvistoPDoc* pDoc)
    : m_pDoc(pDoc), m_Frame(pDoc, "TeacherCenter", "Halvaret.exe") {}

void CTeacherCenter::CheckHelperFiles() {
  m_Frame.FetchMissingFiles("Checking if Teacher Centre files exist", kTeacherCentreFiles);
}

int CTeacherCenter::RunHelper(const std::vector<std::string>& args, const std::string& commandWord,
                              const std::vector<std::string>& outputs) {
  return m_Frame.Run(args, commandWord, outputs);
}

void CTeacherCenter::DeleteXmlFiles() { m_Frame.DeleteOutputs({"Students.xml", "Attendance.xml"}); }

int CTeacherCenter::ContactExists(const std::string& contactId) {
  return mis::ContactExists(m_pDoc, contactId);
}

// The order is fixed: G2Un and G2Pw first, since Shown skips two places, then the service path.
// The last argument names the file that FetchStudents lists as the output and ReadStudents loads,
// so the three must agree.
std::vector<std::string> CTeacherCenter::PupilArguments() const {
  const std::string& s = m_pDoc->G2Url;
  return {m_pDoc->G2Un, m_pDoc->G2Pw, m_pDoc->PVUrl + s + "/students", s, "students.xml"};
}

// The day goes in twice with a double slash between: for 2024-03-05 the path ends
// "/attendance/2024-03-05//2024-03-05".
std::vector<std::string> CTeacherCenter::AttendanceArguments(const std::string& day) const {
  const std::string& s = m_pDoc->G2Url;
  return {m_pDoc->G2Un, m_pDoc->G2Pw, m_pDoc->PVUrl + s + "/attendance/" + day + "//" + day, s,
          "attendance.xml"};
}

void CTeacherCenter::ClearContacts() {
  for (CTeacherCenterContact& contact : m_Contacts) contact = CTeacherCenterContact();
}

// Reads the first node of the list only. A slot is used up by a Contact element and not by other
// nodes, so contacts lie without gaps from slot 0. Slots 0 to 48 can be filled; further contacts
// are dropped, and the last of the 50 slots that ChooseContacts hands over stays blank.
void CTeacherCenter::TraverseContactDataNodes(const std::vector<CXmlNode>& list) {
  ClearContacts();
  if (list.empty()) return;
  int slot = 0;
  for (CXmlNode child = list.front().FirstChild(); child && slot < 49; child = child.NextSibling())
    if (child.IsElement() && child.Name() == "Contact") ParseContactDataNodes(child, slot++);
}

// The limit of 49 counts child nodes of every kind, not fields: `examined` also goes up for a node
// that is skipped. Sixteen fields with a text node around each one make 33 nodes, still within the
// limit.
void CTeacherCenter::ParseContactDataNodes(const CXmlNode& element, int slot) {
  if (slot < 0 || slot >= 49) return;
  CTeacherCenterContact& c = m_Contacts[slot];
  int examined = 0;
  for (CXmlNode child = element.FirstChild(); child && examined < 49;
       child = child.NextSibling(), ++examined) {
    if (!child.IsElement()) continue;
    const std::string name = child.Name();
    const std::string value = m_pDoc->CleanString(child.Text(), 0);
    // Priority is the one numeric field, so it is converted here and never reaches the table of
    // text fields below.
    if (name == "Priority") {
      c.Priority = mis::LeadingInt(value);
      continue;
    }
    // The two arrays run in parallel: names[i] is the element whose text goes to fields[i]. A new
    // field must be added to both at the same place. An element of another name is ignored, and a
    // repeated one overwrites the earlier value.
    std::string* fields[] = {&c.MisId,         &c.Title,         &c.Forenames,
                             &c.Surname,       &c.Relationship,  &c.ParentalResponsibility,
                             &c.TelephoneHome, &c.TelephoneWork, &c.TelephoneMobile,
                             &c.Email,         &c.Address1,      &c.Address2,
                             &c.Town,          &c.County,        &c.Postcode};
    const char* names[] = {"MisId",         "Title",         "Forenames",
                           "Surname",       "Relationship",  "ParentalResponsibility",
                           "TelephoneHome", "TelephoneWork", "TelephoneMobile",
                           "Email",         "Address1",      "Address2",
                           "Town",          "County",        "Postcode"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
      if (name == names[i]) *fields[i] = value;
  }
}

// Picks the pupil's two contacts into m_nFirst and m_nSecond, which ReadStudents takes as slots,
// or as no contact when negative. The first test tells a filled slot by its MisId. The second
// depends on ParResp: at 0 the responsibility text must be "true", at 1 the priority must be 1 or
// 2, and at other values no contact meets it.
void CTeacherCenter::ChooseContacts() {
  const int parResp = m_pDoc->ParResp;
  mis::ChooseTwoContacts(
      m_Contacts, 50, [](const CTeacherCenterContact& c) { return !c.MisId.empty(); },
      [parResp](const CTeacherCenterContact& c) {
        if (parResp == 0) return Lower(c.ParentalResponsibility) == "true";
        return parResp == 1 && (c.Priority == 1 || c.Priority == 2);
      },
      &m_nFirst, &m_nSecond);
}

// The row is keyed by the contact's own MisId, not the pupil's, so a contact without one is not
// written. ReadStudents also calls this for the second contact, whose details then stand in the
// Par1 columns of that contact's own row.
void CTeacherCenter::InsertFirstContact(int k) {
  const CTeacherCenterContact& c = m_Contacts[k];
  if (c.MisId.empty()) return;
  mis::RunStatement(
      m_pDoc,
      mis::QuotedSql(
          "INSERT INTO [SEEMISParent]([RecID],[Par1FirstName],[Par1LastName],[Par1Title],"
          "[Par1HomeNo], [Par1MobileNo], [Par1WorkNo], [Par1Email], [Par1Rel], [Par1ContactNo]) "
          "VALUES \t\t\t\t\t (?, ?,?,?,?,?,?,?,?,?)",
          {c.MisId, c.Forenames, c.Surname, c.Title, c.TelephoneHome, c.TelephoneMobile,
           c.TelephoneWork, c.Email, c.Relationship, std::to_string(c.Priority)}),
      "Parent1 contact insert failed: ");
}

// Fills the Par2 columns of the row whose RecID is the first contact's id, so that row has to be
// inserted beforehand; with no such row the UPDATE changes nothing. firstId comes last in the
// values because the WHERE mark is the last one.
void CTeacherCenter::UpdateSecondContact(int k, const std::string& firstId) {
  const CTeacherCenterContact& c = m_Contacts[k];
  if (c.MisId.empty()) return;
  const std::string tabs(13, '\t');
  mis::RunStatement(
      m_pDoc,
      mis::QuotedSql(
          "UPDATE [SEEMISParent] SET [Par2FirstName]=?,[Par2LastName]=?,[Par2Title]=?,"
          "[Par2HomeNo]=?, " +
              tabs + "[Par2MobileNo]=?, [Par2WorkNo]=?, [Par2Email]=?, [Par2Rel]=? " + tabs +
              ", [Par2ContactNo]=? WHERE RecID=?",
          {c.Forenames, c.Surname, c.Title, c.TelephoneHome, c.TelephoneMobile, c.TelephoneWork,
           c.Email, c.Relationship, std::to_string(c.Priority), firstId}),
      "Parent2 contact insert failed: ");
}

// A students file already in the program folder is used without running the helper. True means
// only that there was no time-out: whether the file can be used is left to LoadOfToday in
// ReadStudents.
bool CTeacherCenter::FetchStudents() {
  if (!m_pDoc->FindFileOnPath(m_Frame.ProgramFolder(), "students", ".XML").empty()) return true;
  const std::vector<std::string> args = PupilArguments();
  m_pDoc->WriteLog(Shown(args));
  RunHelper(args, "students", {"students.xml"});
  return !m_Frame.TimedOut();
}

// Returns 1 when the pupils were gone through and committed, and 0 after a time-out, an unusable
// file or an exception. For each pupil it fills the contact slots, chooses two, writes or updates
// the pupil and then writes the contacts, all between one BeginWrite and one Commit or Abandon.
int CTeacherCenter::ReadStudents() {
  if (!FetchStudents()) return 0;
  m_pDoc->ShowWait("Setting up student data", false, false);
  CXmlDocument xml;
  if (!m_Frame.LoadOfToday(
          "students.xml", "students.xml", &xml,
          "Cannot retrieve student data-please restart application to try again")) {
    m_pDoc->CloseWait();
    return 0;
  }
  const std::vector<CXmlNode> pupils = xml.GetElementsByTagName("Student");
  int result = 1;
  std::unique_ptr<OdbcTransaction> transaction = m_Frame.BeginWrite();
  try {
    std::vector<std::string> v;
    for (size_t i = 0; i < pupils.size(); ++i) {
      // TraverseContactDataNodes clears the slots too, but it is not called for a pupil without a
      // Contacts element; without this line such a pupil would get the previous pupil's contacts.
      ClearContacts();
      // The leading dot keeps the search beneath this pupil; "//Contacts" would search the whole
      // document.
      const std::vector<CXmlNode> contacts = pupils[i].SelectNodes(".//Contacts");
      if (!contacts.empty()) TraverseContactDataNodes(contacts);
      mis::ReadChildren(m_pDoc, pupils[i],
                        {"MisId", "Surname", "Forenames", "LegalSurname", "LegalForename",
                         "CurrentNcYear", "Reg"},
                        &v);
      // These are references into v, good only until the next ReadChildren refills it. The indexes
      // follow the list of names above, so a change to that list must be carried over here.
      const std::string &id = v[0], &surname = v[1], &year = v[5], &reg = v[6];
      // A missing legal name falls back on the everyday one: with an empty LegalSurname and a
      // Surname of "Reid", "Reid" is stored.
      const std::string legalSurname = v[3].empty() ? v[1] : v[3];
      const std::string legalForename = v[4].empty() ? v[2] : v[4];
      ChooseContacts();
      const std::string first = m_nFirst >= 0 ? m_Contacts[m_nFirst].MisId : "";
      const std::string second = m_nSecond >= 0 ? m_Contacts[m_nSecond].MisId : "";
      // A pupil not yet there is inserted; one already there has just the two contact links
      // changed, so a second Student element with the same MisId does not make a second row.
      if (m_pDoc->IsStudentInTemp2(id) == 0) {
        const mis::QuotedSql sql =
            mis::InsertLinkedPupil({legalForename, id, legalSurname, reg, year, reg, "", first,
                                    second, std::to_string(m_pDoc->DefaultScriptID)});
        if (!surname.empty()) {
          m_pDoc->SetWaitPos(static_cast<int>(i));
          mis::RunStatement(m_pDoc, sql, "Student insert failed: ");
        } else {
          m_pDoc->WriteLog("Student insert rejected: " + sql.Text());
        }
      } else {
        mis::RunStatement(m_pDoc, mis::UpdateContactLinks(first, second, id),
                          "Student update failed: ");
      }
      // Siblings can share a contact: the first of them writes the row, and for the next
      // ContactExists is no longer 0. The first contact must come before the second, because
      // UpdateSecondContact changes the first one's row.
      if (m_nFirst >= 0 && ContactExists(first) == 0) InsertFirstContact(m_nFirst);
      if (m_nSecond >= 0 && ContactExists(second) == 0) {
        UpdateSecondContact(m_nSecond, first);
        // The call list reads each of a pupil's two contacts from a row keyed by that
        // contact's own id; without a row of its own the second parent never reaches it.
        InsertFirstContact(m_nSecond);
      }
    }
    m_Frame.Commit(transaction, "ReadStudents");
  } catch (const std::exception& e) {
    m_Frame.Abandon(transaction, std::string("Unspecified Error in ReadStudents: ") + e.what(),
                    kUnspecified);
    result = 0;
  }
  m_pDoc->CloseWait();
  return result;
}

// Unlike FetchStudents, this runs the helper on every call, whatever file is already there. The
// count stays 0 when the helper timed out or its file was not accepted.
int CTeacherCenter::ReadSessionAttendance(int lates) {
  const std::vector<std::string> args = AttendanceArguments(mis::IsoDate(pv::GetClock().Now()));
  m_pDoc->WriteLog(Shown(args));
  RunHelper(args, "attendance", {"attendance.xml"});
  CXmlDocument xml;
  int count = 0;
  // The time-out is tested first, so that after one LoadOfToday is not called at all.
  if (!m_Frame.TimedOut() &&
      m_Frame.LoadOfToday("attendance.xml", "attendance.xml", &xml,
                          "Cannot retrieve absences as attendance data is out of date"))
    count = m_Frame.HandOverMarks(xml.GetElementsByTagName("SessionAttendance"),
                                  {"Mark", "PID", "Session"}, lates, true, false,
                                  "ReadSessionAttendance");
  m_pDoc->CloseWait();
  return count;
}
