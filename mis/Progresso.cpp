// The Progresso reader: version 1 (pupils and marks through Fennimor.exe's StudentData.xml
// and AttendanceMarks.xml) and the REST version (learners with their chosen contacts,
// contact numbers and session marks through the V2 commands).
#include <ctime>
#include <exception>

#include "core/ParvistoPDoc.h"
#include "mis/ContactChoice.h"
#include "mis/HelperReaders.h"
#include "mis/QuotedSql.h"
#include "platform/Clock.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"
#include "reports/CreateLetterDlg.h"

namespace {

const char* const kUnspecified = "Unspecified Error occured";
const char* const kStudentDataError = "Unspecified Error reading Progresso student data";

// The first element of that name below the record, as a one-element list (empty: none).
std::vector<CXmlNode> FirstBelow(const CXmlNode& record, const std::string& name) {
  const CXmlNode found = record.SelectSingleNode(".//" + name);
  return found ? std::vector<CXmlNode>{found} : std::vector<CXmlNode>{};
}

}  // namespace

CProgresso::CProgresso(CParvistoPDoc* pDoc)
    : m_pDoc(pDoc), m_Frame(pDoc, "Progresso", "Fennimor.exe") {}

int CProgresso::RunHelper(const std::vector<std::string>& args, const std::string& commandWord,
                          const std::vector<std::string>& outputs) {
  return m_Frame.Run(args, commandWord, outputs);
}

bool CProgresso::CheckDateGenerated(const CXmlDocument& xml) {
  return mis::CheckDateGenerated(m_pDoc, xml);
}

std::vector<std::string> CProgresso::V2Arguments(const std::string& command,
                                                 const std::vector<std::string>& positional,
                                                 bool sessionCredentials) const {
  std::vector<std::string> args = {"V2", command};
  args.insert(args.end(), positional.begin(), positional.end());
  args.push_back(m_pDoc->V2ProgressoURL);
  // The learner and contact commands quote the user name with a blank after it.
  args.push_back(sessionCredentials ? m_pDoc->G2Un : m_pDoc->G2Un + " ");
  args.push_back(m_pDoc->G2Pw);
  return args;
}

int CProgresso::FetchStudents() {
  return RunHelper({m_pDoc->G2Un, "students"}, "students", {"StudentData.xml"});
}

int CProgresso::ReadStudents() {
  FetchStudents();
  m_pDoc->ShowWait("Setting up student data", false, false);
  CXmlDocument xml;
  // A pupil list that could not be read is no success: the day's start must not go on
  // with an empty list.
  if (m_Frame.TimedOut() || !m_Frame.Load("StudentData.xml", &xml)) {
    m_pDoc->CloseWait();
    return 0;
  }
  m_pDoc->WriteLog("ProgressoStudents.xml load ok");
  if (!CheckDateGenerated(xml)) {
    m_pDoc->MessageBox("Learner file is out of date-please restart application to try again",
                       "Parvisto", MB_OK);
    m_pDoc->WriteLog("Learner file is out of date..attempting to delete");
    m_Frame.DeleteOutputs({"StudentData.xml"});
    m_pDoc->CloseWait();
    return 0;
  }
  int result = 1;
  std::unique_ptr<OdbcTransaction> transaction = m_Frame.BeginWrite();
  try {
    const std::vector<CXmlNode> pupils = xml.GetElementsByTagName("StudentDetail");
    CCreateLetterDlg letters;
    std::vector<std::string> v;
    for (size_t i = 0; i < pupils.size(); ++i) {
      mis::ReadChildren(m_pDoc, pupils[i],
                        {"LearnerId", "RollMode", "Surname", "Forename", "Year", "Class",
                         "AcademicHouse", "HomeAddress"},
                        &v);
      const std::string &id = v[0], &rollMode = v[1], &surname = v[2], &forename = v[3],
                        &year = v[4], &klass = v[5], &house = v[6], &address = v[7];
      if (!id.empty() && !address.empty()) letters.SaveParentAddress(id, address, "", m_pDoc);
      if (m_pDoc->IsStudentInTemp2(id) > 0) continue;
      const mis::QuotedSql sql(
          "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],"
          "[ParentRecID],[Language]) VALUES(?,?,?,?,?,?,?,'',?)",
          {forename, id, surname, klass, year, klass, house,
           std::to_string(m_pDoc->DefaultScriptID)});
      if (!surname.empty() && rollMode == "On Roll") {
        m_pDoc->SetWaitPos(static_cast<int>(i));
        mis::RunStatement(m_pDoc, sql, "Student insert failed: ");
      } else {
        m_pDoc->WriteLog("Student insert rejected: " + sql.Text() + " Status: " + rollMode);
      }
    }
    m_Frame.Commit(transaction, "ReadStudents");
  } catch (const std::exception&) {
    m_Frame.Abandon(transaction, kStudentDataError, kUnspecified);
    result = 0;
  }
  m_pDoc->CloseWait();
  return result;
}

int CProgresso::ReadAttendance(int lates) {
  RunHelper({m_pDoc->G2Un, "attmarks"}, "attmarks", {"AttendanceMarks.xml"});
  CXmlDocument xml;
  int count = 0;
  if (!m_Frame.TimedOut() &&
      m_Frame.LoadOfToday("AttendanceMarks.xml", "AttendanceMarks.xml", &xml,
                          "Cannot retrieve absences as attendance data is out of date"))
    count = m_Frame.HandOverMarks(xml.GetElementsByTagName("AttendanceMark"),
                                  {"AttendanceCode", "LearnerId", "Session"}, lates, false, false,
                                  "ReadAttendance");
  m_pDoc->CloseWait();
  return count;
}

bool CProgresso::FetchLearners() {
  if (!m_pDoc->FindFileOnPath(m_Frame.ProgramFolder(), "Learners", ".XML").empty()) return true;
  RunHelper(V2Arguments("GetLearners", {"-", "-", "-", "-"}, false), "GetLearners",
            {"Learners.xml"});
  return !m_Frame.TimedOut();
}

bool CProgresso::FetchContacts() {
  if (!m_pDoc->FindFileOnPath(m_Frame.ProgramFolder(), "Contacts", ".XML").empty()) return true;
  RunHelper(V2Arguments("GetContacts", {"-", "-", "-", "-"}, false), "GetContacts",
            {"Contacts.xml"});
  return !m_Frame.TimedOut();
}

int CProgresso::ReadLearners() {
  if (!FetchLearners()) return 0;
  m_pDoc->ShowWait("Setting up student data", false, false);
  CXmlDocument xml;
  int result = 0;
  if (m_Frame.LoadOfToday("Learners.xml", "Learners.xml", &xml,
                          "Cannot retrieve student data-please restart application to try again")) {
    result = 1;
    std::unique_ptr<OdbcTransaction> transaction = m_Frame.BeginWrite();
    try {
      const std::vector<CXmlNode> learners = xml.GetElementsByTagName("V2ProgressoLearners");
      std::vector<std::string> v;
      for (size_t i = 0; i < learners.size(); ++i) {
        ClearPhones();
        ClearContacts();
        const std::vector<CXmlNode> phones = FirstBelow(learners[i], "PhoneDetails");
        if (!phones.empty()) TraversePhoneDataNodes(phones, "Phonedetail");
        const std::vector<CXmlNode> contacts = FirstBelow(learners[i], "ContactDetails");
        if (!contacts.empty()) TraverseContactDataNodes(contacts);
        mis::ReadChildren(m_pDoc, learners[i],
                          {"LearnerCode", "EnrolementStatus", "Surname", "Forename", "Year",
                           "RegGroup", "AcademicHouse"},
                          &v);
        const std::string &code = v[0], &status = v[1], &surname = v[2], &forename = v[3],
                          &year = v[4], &group = v[5], &house = v[6];
        ChooseContacts();
        const std::string first = m_nFirst >= 0 ? m_Contacts[m_nFirst].ContactId : "";
        const std::string second = m_nSecond >= 0 ? m_Contacts[m_nSecond].ContactId : "";
        if (m_pDoc->IsStudentInTemp2(code) != 0) {
          mis::RunStatement(m_pDoc, mis::UpdateContactLinks(first, second, code),
                            "Student update failed: ");
        } else {
          const mis::QuotedSql sql =
              mis::InsertLinkedPupil({forename, code, surname, group, year, group, house, first,
                                      second, std::to_string(m_pDoc->DefaultScriptID)});
          if (!surname.empty() && m_pDoc->ProgressoRollMode.find(status) != std::string::npos) {
            m_pDoc->SetWaitPos(static_cast<int>(i));
            mis::RunStatement(m_pDoc, sql, "Student insert failed: ");
          } else {
            m_pDoc->WriteLog("Student insert rejected: " + sql.Text() + " Status: " + status);
          }
        }
        for (int k : {m_nFirst, m_nSecond})
          if (k >= 0 && mis::ContactExists(m_pDoc, m_Contacts[k].ContactId) == 0) InsertContact(k);
      }
      m_Frame.Commit(transaction, "ReadLearners");
    } catch (const std::exception&) {
      m_Frame.Abandon(transaction, kStudentDataError, kUnspecified);
      result = 0;
    }
  }
  ReadContacts();
  m_pDoc->CloseWait();
  return result;
}

void CProgresso::ClearPhones() {
  for (ThreeStringRecord& phone : m_Phones) phone = ThreeStringRecord();
}

void CProgresso::ClearContacts() {
  for (CProgressoContact& contact : m_Contacts) contact = CProgressoContact();
}

void CProgresso::TraversePhoneDataNodes(const std::vector<CXmlNode>& list,
                                        const std::string& name) {
  ClearPhones();
  if (list.empty()) return;
  int position = 0;
  for (CXmlNode child = list.front().FirstChild(); child && position < 20;
       child = child.NextSibling(), ++position)
    if (child.IsElement() && child.Name() == name) ParsePhoneDataNodes(child, position);
}

void CProgresso::ParsePhoneDataNodes(const CXmlNode& element, int n) {
  if (n < 0 || n >= 20) return;
  std::vector<std::string> v;
  mis::ReadChildren(m_pDoc, element, {"Type", "Number", "PhoneId"}, &v);
  m_Phones[n] = {v[0], v[1], v[2]};
}

void CProgresso::TraverseContactDataNodes(const std::vector<CXmlNode>& list) {
  ClearContacts();
  if (list.empty()) return;
  int position = 0;
  for (CXmlNode child = list.front().FirstChild(); child && position < 20;
       child = child.NextSibling(), ++position)
    if (child.IsElement() && child.Name() == "Contactdetail")
      ParseContactDataNodes(child, position);
}

void CProgresso::ParseContactDataNodes(const CXmlNode& element, int n) {
  if (n < 0 || n >= 20) return;
  std::vector<std::string> v;
  mis::ReadChildren(
      m_pDoc, element,
      {"ContactId", "Title", "ForeName", "SurName", "Relationship", "ParentalResponsibility"}, &v);
  CProgressoContact& c = m_Contacts[n];
  c.ContactId = v[0];
  c.Title = v[1];
  c.ForeName = v[2];
  c.SurName = v[3];
  c.Relationship = v[4];
  c.ParentalResponsibility = v[5];
  if (element.Child("Priority")) {
    std::vector<std::string> priority;
    mis::ReadChildren(m_pDoc, element, {"Priority"}, &priority);
    c.Priority = mis::LeadingInt(priority[0]);
  }
}

void CProgresso::ChooseContacts() {
  const int parResp = m_pDoc->ParResp;
  mis::ChooseTwoContacts(
      m_Contacts, 20, [](const CProgressoContact& c) { return !c.ContactId.empty(); },
      [parResp](const CProgressoContact& c) {
        if (parResp == 0) return c.ParentalResponsibility == "true";
        return parResp == 1 && (c.Priority == 1 || c.Priority == 2);
      },
      &m_nFirst, &m_nSecond);
}

std::string CProgresso::PhoneOfType(const std::string& type, bool firstLetterOnly) const {
  std::string number;
  for (const ThreeStringRecord& phone : m_Phones) {
    if (phone.One.empty()) break;
    if (firstLetterOnly ? phone.One.compare(0, 1, type) == 0 : phone.One == type)
      number = phone.Two;
  }
  return number;
}

void CProgresso::InsertContact(int k) {
  const CProgressoContact& c = m_Contacts[k];
  const mis::QuotedSql sql(
      "INSERT INTO [SEEMISParent]([RecID],[Par1FirstName],[Par1LastName],[Par1Title],[Par1HomeNo], "
      "[Par1MobileNo], [Par1WorkNo], [Par1Email], [Par1Rel], [Par1ContactNo]) VALUES "
      "\t\t\t\t\t\t (?, ?,?,?,?,?,?,'',?,?)",
      {c.ContactId, c.ForeName, c.SurName, c.Title, PhoneOfType("H", false),
       PhoneOfType("M", false), PhoneOfType("W", false), c.Relationship,
       std::to_string(c.Priority)});
  m_pDoc->WriteLog("Debug: " + sql.Text());
  if (!c.ContactId.empty()) mis::RunStatement(m_pDoc, sql, "Parent1 contact insert failed: ");
}

void CProgresso::ReadContacts() {
  m_pDoc->ShowWait("Getting contact data", false, false);
  CXmlDocument xml;
  if (!FetchContacts() || !m_Frame.Load("Contacts.xml", &xml)) {
    m_pDoc->CloseWait();
    return;
  }
  m_pDoc->WriteLog("Contacts.xml load ok");
  if (!CheckDateGenerated(xml)) {
    m_pDoc->MessageBox("ParentContactData is out of date-please restart application to try again",
                       "Parvisto", MB_OK);
    m_pDoc->WriteLog("ParentContactData is out of date..attempting to delete");
    m_Frame.DeleteOutputs({"Contacts.xml"});
    m_pDoc->CloseWait();
    return;
  }
  std::unique_ptr<OdbcTransaction> transaction = m_Frame.BeginWrite();
  try {
    std::vector<std::string> v;
    for (const CXmlNode& contact : xml.GetElementsByTagName("V2Contact")) {
      ClearPhones();
      ClearContacts();
      const std::vector<CXmlNode> phones = FirstBelow(contact, "PhoneDetails");
      if (!phones.empty()) TraversePhoneDataNodes(phones, "ContactsPhonedetail");
      mis::ReadChildren(m_pDoc, contact, {"ContactId", "Email", "WorkEmail"}, &v);
      UpdateContactNumbers(v[0], v[1].empty() ? v[2] : v[1]);
    }
    m_Frame.Commit(transaction, "ReadContacts");
  } catch (const std::exception&) {
    m_Frame.Abandon(transaction, kStudentDataError, kUnspecified);
  }
  m_pDoc->CloseWait();
}

bool CProgresso::ContactsAnswered(std::set<std::string>* ids) {
  CXmlDocument xml;
  if (!m_Frame.Load("Contacts.xml", &xml)) return false;
  std::vector<std::string> v;
  for (const CXmlNode& contact : xml.GetElementsByTagName("V2Contact")) {
    mis::ReadChildren(m_pDoc, contact, {"ContactId"}, &v);
    ids->insert(v[0]);
  }
  return true;
}

void CProgresso::UpdateContactNumbers(const std::string& contactId, const std::string& email) {
  const mis::QuotedSql sql(
      "UPDATE [SEEMISParent] SET [Par1HomeNo]=?, [Par1MobileNo]=?, [Par1WorkNo]=?, [Par1Email]=? "
      "WHERE RecID =?",
      {PhoneOfType("H", true), PhoneOfType("M", true), PhoneOfType("W", true), email, contactId});
  m_pDoc->WriteLog("Debug: " + sql.Text());
  mis::RunStatement(m_pDoc, sql, "Parent contact update failed: ");
}

int CProgresso::ReadSessionAttendance(int lates) {
  const std::string today = mis::IsoDate(pv::GetClock().Now());
  RunHelper(V2Arguments("GetSessionAttendance", {today, today, "-", "-"}, true),
            "GetSessionAttendance", {"SessionAttendance.xml"});
  CXmlDocument xml;
  int count = 0;
  if (!m_Frame.TimedOut() &&
      m_Frame.LoadOfToday("SessionAttendance.xml", "SessionAttendance.xml", &xml,
                          "Cannot retrieve absences as attendance data is out of date"))
    count = m_Frame.HandOverMarks(xml.GetElementsByTagName("V2SessionMarks"),
                                  {"AttendanceCode", "LearnerCode", "Session"}, lates, true, true,
                                  "ReadSessionAttendance");
  m_pDoc->CloseWait();
  return count;
}

void CProgresso::DeleteXmlFiles() {
  m_pDoc->WriteLog("Deleting Progresso files");
  m_Frame.DeleteOutputs({"Learners.xml", "SessionAttendance.xml", "Contacts.xml"});
}
