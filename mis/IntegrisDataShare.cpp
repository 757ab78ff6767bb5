// The Integris DataShare reader: pupils, contacts and session marks from the helper
// Delmarek.exe's students.xml, contacts.xml and attendancesessions.xml.
#include <exception>

#include "core/ParvistoPDoc.h"
#include "mis/ContactPair.h"
#include "mis/HelperReaders.h"
#include "mis/QuotedSql.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"
#include "reports/CreateLetterDlg.h"

namespace {

const std::vector<mis::HelperFile> kDataShareFiles = {
    {"Varrick.Core", "dll"},
    {"StructureMap", "dll"},
    {"Newtonsoft.Json", "dll"},
    {"NLog", "config"},
    {"NLog", "dll"},
    {"Delmarek", "exe"},
    {"Delmarek.exe", "config"},
    {"Delmarek.Service", "dll"},
    {"RestSharp", "dll"},
    {"RestSharp.Serializers.Newtonsoft.Json", "dll"},
    {"WebGrease", "dll"}};

const char* const kUnspecified = "Unspecified Error occured";

}  // namespace

CIntegrisDataShare::CIntegrisDataShare(CParvistoPDoc* pDoc)
    : m_pDoc(pDoc), m_Frame(pDoc, "IntegrisDataShare", "Delmarek.exe") {}

void CIntegrisDataShare::CheckHelperFiles() {
  m_Frame.FetchMissingFiles("Checking if Integris files exist", kDataShareFiles);
}

// The command word also names the output: "students" makes students.xml the file the frame deletes
// before the run and expects after it.
int CIntegrisDataShare::RunHelper(const std::vector<std::string>& args,
                                  const std::string& commandWord) {
  return m_Frame.Run(args, commandWord, {commandWord + ".xml"});
}

// A file already present is taken as it is. The run's result is dropped here, so callers must ask
// m_Frame.TimedOut() before they read the file.
void CIntegrisDataShare::EnsureXmlFile(const std::string& name) {
  if (!m_pDoc->FindFileOnPath(m_Frame.ProgramFolder(), name, ".XML").empty()) return;
  m_pDoc->WriteLog(name + " " + m_pDoc->G2Url);
  RunHelper({name, m_pDoc->G2Url}, name);
}

void CIntegrisDataShare::DeleteXmlFiles() {
  m_pDoc->WriteLog("Deleting XML files");
  m_Frame.DeleteOutputs({"Students.xml", "attendancesessions.xml", "Contacts.xml"});
}

// Gives 1 when the loop ended without an exception, even for a file with no pupils; a timeout, a
// file not of today or an exception gives 0.
int CIntegrisDataShare::ReadStudents() {
  EnsureXmlFile("students");
  if (m_Frame.TimedOut()) return 0;
  m_pDoc->ShowWait("Setting up student data", false, false);
  CXmlDocument xml;
  if (!m_Frame.LoadOfToday(
          "students.xml", "students.xml", &xml,
          "Cannot retrieve student data-please restart application to try again")) {
    m_pDoc->CloseWait();
    return 0;
  }
  const std::vector<CXmlNode> pupils = xml.GetElementsByTagName("StudentBasic");
  int result = 1;
  std::unique_ptr<OdbcTransaction> transaction = m_Frame.BeginWrite();
  try {
    std::vector<std::string> v;
    for (size_t i = 0; i < pupils.size(); ++i) {
      mis::ReadChildren(
          m_pDoc, pupils[i],
          {"studentId", "firstName", "surname", "currentClass", "currentHouse", "currentyearGroup"},
          &v);
      // ReadChildren fills v in the order of the names above: v[5] is the year group, v[3] the
      // class, passed as reg. Change the two lists together.
      m_Frame.StagePupil(static_cast<int>(i), v[1], v[0], v[2], v[5], v[3], v[4]);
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

int CIntegrisDataShare::ReadContacts() {
  m_pDoc->ShowWait("Setting up Parent Data", false, false);
  EnsureXmlFile("contacts");
  if (m_Frame.TimedOut()) {
    m_pDoc->CloseWait();
    return 0;
  }
  std::unique_ptr<OdbcTransaction> transaction = m_Frame.BeginWrite();
  try {
    CXmlDocument xml;
    if (m_Frame.Load("contacts.xml", &xml)) {
      m_pDoc->WriteLog("contacts.xml load ok");
      CCreateLetterDlg letters;
      for (const CXmlNode& contact : xml.GetElementsByTagName("Studentcontacts")) {
        // Phone numbers go only into empty fields, so numbers left from the previous contact would
        // block this one's.
        ClearRecord();
        // Phones must come before the address: each parsed node overwrites all nine address
        // fields, so a Phone node without address children would blank them if read later.
        const std::vector<CXmlNode> phones = contact.SelectNodes(".//phones");
        if (!phones.empty()) TraverseContactDataNodes(phones, "Phone");
        const std::vector<CXmlNode> address = contact.SelectNodes(".//address");
        if (!address.empty()) TraverseContactDataNodes(address, "addressLines");
        std::vector<std::string> v;
        mis::ReadChildren(m_pDoc, contact,
                          {"contactId", "studentId", "email", "firstName", "surname", "order",
                           "parentResponsibility", "relationship", "title", "isAddressAsPupil"},
                          &v);
        m_Record[kContactId] = v[0];
        m_Record[kStudentId] = v[1];
        m_Record[kEmail] = v[2];
        m_Record[kFirstName] = v[3];
        m_Record[kSurname] = v[4];
        m_Record[kOrder] = v[5];
        m_Record[kParentResponsibility] = v[6];
        m_Record[kRelationship] = v[7];
        m_Record[kTitle] = v[8];
        m_Record[kIsAddressAsPupil] = v[9];
        // ParResp 0 needs a parentResponsibility starting with a capital T, such as "True";
        // ParResp 1 needs order "1" or "2". A contact with "True" and order "3" is kept under 0
        // and dropped under 1. Any other ParResp keeps no contact.
        const bool kept =
            (m_pDoc->ParResp == 0 && m_Record[kParentResponsibility].compare(0, 1, "T") == 0) ||
            (m_pDoc->ParResp == 1 && (m_Record[kOrder] == "1" || m_Record[kOrder] == "2"));
        if (!kept) continue;
        InsertContact();
        letters.SaveParentAddress(m_Record[kStudentId], BuildAddress(), "", m_pDoc);
        m_Frame.LinkContact(m_Record[kStudentId], m_Record[kContactId], false);
      }
    }
    // Must follow the last LinkContact: it turns empty links into "0", which LinkContact called
    // with false does not take as free. It runs even when contacts.xml could not be loaded.
    m_Frame.CloseLinks();
    m_Frame.Commit(transaction, "ReadContacts");
  } catch (const std::exception& e) {
    m_Frame.Abandon(transaction, std::string("Unspecified Error in ReadContacts: ") + e.what(),
                    kUnspecified);
  }
  m_pDoc->CloseWait();
  return 0;
}

// Walks the children of the list's first node only and parses at most 49 Phone or 11 addressLines
// elements. Text nodes and other names are skipped without counting towards the limit.
void CIntegrisDataShare::TraverseContactDataNodes(const std::vector<CXmlNode>& list,
                                                  const std::string& childName) {
  if (list.empty()) return;
  const int limit = childName == "Phone" ? 49 : 11;
  int taken = 0;
  for (CXmlNode child = list.front().FirstChild(); child && taken < limit;
       child = child.NextSibling()) {
    if (!child.IsElement() || child.Name() != childName) continue;
    ParseContactDataNodes(child);
    ++taken;
  }
}

// Serves both node kinds, as a name the node lacks reads as "". An address node without
// telephoneType matches no phone branch, and of several address nodes the last one's fields stand.
void CIntegrisDataShare::ParseContactDataNodes(const CXmlNode& element) {
  std::vector<std::string> v;
  mis::ReadChildren(m_pDoc, element,
                    {"phoneNo", "telephoneType", "line1", "line2", "line3", "line4", "locality",
                     "postTown", "street", "town", "postcode"},
                    &v);
  const std::string& number = v[0];
  const std::string& type = v[1];
  std::string& home = m_Record[kHome];
  std::string& work = m_Record[kWork];
  std::string& mobile = m_Record[kMobile];
  auto has = [&type](const char* word) { return type.find(word) != std::string::npos; };
  // The tests are case-sensitive and the first match wins, so "home mobile" counts as home.
  // Mobiles overflow: 111, 222 and 333 into an empty record give mobile 111, home 222 and work
  // 333. A fourth is dropped, and a home number after them finds its field taken.
  if (has("home")) {
    if (home.empty()) home = number;
  } else if (has("work")) {
    if (work.empty()) work = number;
  } else if (has("mobile")) {
    if (mobile.empty())
      mobile = number;
    else if (home.empty())
      home = number;
    else if (work.empty())
      work = number;
  } else if (has("main")) {
    if (home.empty())
      home = number;
    else if (work.empty())
      work = number;
  }
  const Field lines[] = {kLine1,    kLine2,  kLine3, kLine4,   kLocality,
                         kPostTown, kStreet, kTown,  kPostcode};
  // v[0] and v[1] hold number and type, so address field i is at i + 2: kLine1 takes v[2] and
  // kPostcode, with i = 8, takes v[10].
  for (size_t i = 0; i < 9; ++i) m_Record[lines[i]] = v[i + 2];
}

// A contact without an id gets no row. A failed insert is logged and its result dropped, so the
// loop in ReadContacts goes on.
void CIntegrisDataShare::InsertContact() {
  if (m_Record[kContactId].empty()) return;
  mis::RunStatement(
      m_pDoc,
      mis::InsertContactRow({m_Record[kContactId], m_Record[kFirstName], m_Record[kSurname],
                             m_Record[kTitle], m_Record[kHome], m_Record[kMobile], m_Record[kWork],
                             m_Record[kEmail], m_Record[kRelationship], m_Record[kOrder]}),
      "Parent contact insert failed: ");
}

std::string CIntegrisDataShare::BuildAddress() const {
  return m_Record[kLine1] + m_Record[kLine2] + m_Record[kLine3] + m_Record[kLine4] +
         m_Record[kPostcode];
}

void CIntegrisDataShare::ClearRecord() {
  for (std::string& field : m_Record) field.clear();
}

// Asks for a helper run at every call, where the pupil and contact readers take a file already
// there. A timeout or a file not of today leaves the count at 0.
int CIntegrisDataShare::ReadAttendance(int lates) {
  m_pDoc->ShowWait("Getting attendance data", false, false);
  RunHelper({"attendancesessions", m_pDoc->G2Url}, "attendancesessions");
  CXmlDocument xml;
  int count = 0;
  if (!m_Frame.TimedOut() &&
      m_Frame.LoadOfToday("attendancesessions.xml", "attendancesessions.xml", &xml,
                          "Cannot retrieve absences as attendance data is out of date"))
    count = m_Frame.HandOverMarks(xml.GetElementsByTagName("SessionAttendance"),
                                  {"attCode", "studentId", "session"}, lates, true, false,
                                  "ReadAttendance");
  m_pDoc->CloseWait();
  return count;
}

// The braces fill the record by position, so the values must stay in the order its fields are
// declared.
void CIntegrisDataShare::AddStudentToCurrentDay(PV_ADD_STUDENT_TO_CURRENT_DAY_ARGS) {
  mis::WriteContactPair(m_pDoc,
                        {recId, surname, forename, yrReg, yr, reg, session, marks, parentRecId,
                         parentRecId2, update, house, language},
                        mis::PairRule::kContactOrder);
}
