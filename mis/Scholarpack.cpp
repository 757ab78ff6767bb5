// The Scholarpack reader: pupils, contacts and session marks from the helper
// Gaskolin.exe's files, whose records are row elements with attributes; and the default
// attendance codes of the helper-program MIS kinds.
#include <exception>
#include <stdexcept>

#include "core/ParvistoPDoc.h"
#include "mis/ContactPair.h"
#include "mis/HelperReaders.h"
#include "mis/QuotedSql.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"
#include "reports/CreateLetterDlg.h"

namespace {

// The helper program is run with a command word and leaves XML files, which are loaded, cleaned
// row by row and written to the database. Each of the three readers does its writing in one
// transaction: it is committed at the end, or abandoned when an exception comes, so that a broken
// read leaves no half-written list. A row lacking an attribute does not stop a read; it is counted
// and reported once the wait window is closed. Contacts pass through the shared m_Record on their
// way to the insert, while pupils and marks go straight from the row's values.
const char* const kUnspecified = "Unspecified Error occured";

// The named attributes of one row, cleaned. A row that lacks one of them is left out,
// logged with its place in the file and the attribute; the rest of the file is read.
bool ReadRow(CParvistoPDoc* doc, const CXmlNode& row, const std::vector<const char*>& names,
             std::vector<std::string>* values, const std::string& file, size_t index) {
  // The values come back in the order of the names, and callers pick them by position. An
  // attribute that is present but empty is accepted. After false the list may be partly filled and
  // must not be used.
  values->clear();
  for (const char* name : names) {
    if (!row.HasAttribute(name)) {
      // The index counts from 0 and the log from 1, so index 0 is named as row 1.
      doc->WriteLog(file + ": row " + std::to_string(index + 1) +
                    " skipped: the row lacks the attribute " + name);
      return false;
    }
    values->push_back(doc->CleanString(row.Attribute(name), 0));
  }
  return true;
}

// Tells the office that rows were left out, so that a missing pupil is looked for.
void TellSkipped(CParvistoPDoc* doc, const std::string& file, int skipped) {
  // Nothing skipped means no log line and no message.
  if (skipped == 0) return;
  doc->WriteLog(file + ": " + std::to_string(skipped) + " row(s) skipped");
  doc->MessageBox(std::to_string(skipped) + " row(s) of " + file +
                      " could not be read and were left out\nThe log names each of them",
                  "Parvisto", MB_OK | MB_ICONWARNING);
}

// Each entry is one line of the attendance code file: the code, " - " and its description. A
// description may hold " - " itself, as the one for G does. The doubled backslash is a single
// character in the file.
const char* const kDefaultCodes[] = {"/ - Present (AM)",
                                     "\\ - Present (PM)",
                                     "B - Educated off site",
                                     "C - Other authorised circumstances",
                                     "D - Dual registration",
                                     "E - Excluded",
                                     "G - Family holiday - not agreed",
                                     "H - Family holiday - agreed",
                                     "Q - lesson cancelled",
                                     "I - Illness",
                                     "J - Interview",
                                     "L - Late (Before registers closed)",
                                     "M - Medical appointments",
                                     "N - No reason",
                                     "O - Unauthorised absence",
                                     "P - Approved sporting activity",
                                     "R - Religious observance",
                                     "S - Study leave",
                                     "T - Traveller absence",
                                     "U - Late (after registers closed)",
                                     "V - Educational visit",
                                     "W - Work experience",
                                     "X - Non-compulsory school age absence",
                                     "Y - Enforced closure",
                                     "Z - Not on roll"};

}  // namespace

CScholarpack::CScholarpack(CParvistoPDoc* pDoc)
    : m_pDoc(pDoc), m_Frame(pDoc, "Scholarpack", "Gaskolin.exe") {}

// The output list names the files that the command is expected to produce. One attmarks run yields
// both the morning and the afternoon file. A word other than these three would run with an empty
// list.
int CScholarpack::RunHelper(const std::string& commandWord) {
  m_pDoc->WriteLog("Apppath: " + m_Frame.ProgramFolder() + "\\Scholarpack\\Gaskolin.exe " +
                   commandWord);
  std::vector<std::string> outputs;
  if (commandWord == "students") outputs = {"ScholarPackStudents.xml"};
  if (commandWord == "contacts") outputs = {"ScholarPackContacts.xml"};
  if (commandWord == "attmarks")
    outputs = {"ScholarPackAttendanceDataAM.xml", "ScholarPackAttendanceDataPM.xml"};
  // The arguments go by position, with the command word fourth. The log line above shows only the
  // program and that word.
  return m_Frame.Run({m_pDoc->G2Url, m_pDoc->G2Un, m_pDoc->G2Pw, commandWord, m_pDoc->G2Sc},
                     commandWord, outputs);
}

bool CScholarpack::CheckDateGenerated(const CXmlDocument& xml) {
  return mis::CheckDateGenerated(m_pDoc, xml);
}

// Takes the first Session element, or gives an empty string if there is none.
std::string CScholarpack::GetSession(const CXmlDocument& xml) const {
  const std::vector<CXmlNode> sessions = xml.GetElementsByTagName("Session");
  return sessions.empty() ? std::string() : sessions.front().Text();
}

// The separator goes only between two parts that both have text: "1 High St" and "Leeds" give "1
// High St", a line break, then ", Leeds". Empty parts therefore leave no blank lines.
std::string CScholarpack::AppendAddressPart(const std::string& text, const std::string& part) {
  if (text.empty()) return part;
  if (part.empty()) return text;
  return text + "\r\n, " + part;
}

std::string CScholarpack::JoinAddress(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text = AppendAddressPart(text, part);
  return text;
}

// Returns the number of rows handled. That includes pupils already in Temp2 and rows rejected by
// the status check, but not rows skipped for a missing attribute. A timeout, a failed load, an
// outdated file or an exception gives 0.
int CScholarpack::ReadStudents() {
  RunHelper("students");
  m_pDoc->ShowWait("Setting up student data", false, false);
  CXmlDocument xml;
  if (m_Frame.TimedOut() || !m_Frame.Load("ScholarPackStudents.xml", &xml)) {
    m_pDoc->CloseWait();
    return 0;
  }
  m_pDoc->WriteLog("ScholarPackStudents.xml load ok");
  // The date is checked before the transaction begins, so an outdated file changes nothing in the
  // database.
  if (!CheckDateGenerated(xml)) {
    m_pDoc->MessageBox("Student data file is out of date-please restart application to try again",
                       "Parvisto", MB_OK);
    m_pDoc->CloseWait();
    return 0;
  }
  int handled = 0;
  int skipped = 0;
  std::unique_ptr<OdbcTransaction> transaction = m_Frame.BeginWrite();
  try {
    CCreateLetterDlg letters;
    // The positions in this list are the indexes used on v below. A name inserted in the middle
    // would shift all that follow, from the pupil's fields to the address parts.
    const std::vector<const char*> names = {
        "PUPILID",   "ENROLMENTSTATUS", "LEGALSURNAME", "FORENAME", "YEARGROUP", "CLASS",
        "HOUSENAME", "SUBDWELLING",     "DWELLING",     "STREET",   "LOCALITY",  "TOWN",
        "POSTTOWN",  "COUNTY",          "ZIPCODE"};
    const std::vector<CXmlNode> rows = xml.GetElementsByTagName("row");
    for (size_t index = 0; index < rows.size(); ++index) {
      const CXmlNode& row = rows[index];
      std::vector<std::string> v;
      if (!ReadRow(m_pDoc, row, names, &v, "ScholarPackStudents.xml", index)) {
        ++skipped;
        continue;
      }
      const std::string &id = v[0], &status = v[1], &surname = v[2], &forename = v[3], &year = v[4],
                        &klass = v[5], &house = v[6];
      const std::string address =
          JoinAddress({v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14]});
      // The address is saved before the Temp2 check, so a pupil who is already listed still has it
      // passed on.
      if (!id.empty() && !address.empty()) letters.SaveParentAddress(id, address, "", m_pDoc);
      // A pupil already in Temp2 is not inserted a second time but still counts as handled.
      if (m_pDoc->IsStudentInTemp2(id) > 0) {
        ++handled;
        continue;
      }
      // Nine columns take eight values, because ParentRecID is the fixed empty string in the SQL.
      // The class fills both Yr_Reg and Reg. The statement is built before the status check since
      // the rejection log quotes its text.
      const mis::QuotedSql sql(
          "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],"
          "[ParentRecID],[Language]) VALUES(?,?,?,?,?,?,?,'',?)",
          {forename, id, surname, klass, year, klass, house,
           std::to_string(m_pDoc->DefaultScriptID)});
      // Only status "C" with a surname is inserted. The comparison is exact, so a lower-case "c"
      // is rejected and logged.
      if (!surname.empty() && status == "C") {
        m_pDoc->SetWaitPos(handled);
        mis::RunStatement(m_pDoc, sql, "Student insert failed: ");
      } else {
        m_pDoc->WriteLog("Student insert rejected: " + sql.Text() + " Status: " + status);
      }
      ++handled;
    }
    m_Frame.Commit(transaction, "ReadStudents");
  } catch (const std::exception& e) {
    // A stop part-way leaves the pupil list as it was.
    m_Frame.Abandon(transaction,
                    std::string("Unspecified Error reading Scholarpack student data: ") + e.what(),
                    kUnspecified);
    // The abandoned rows no longer count, even though some had been handled before the exception.
    handled = 0;
  }
  // The wait window is closed before the message about skipped rows is shown.
  m_pDoc->CloseWait();
  TellSkipped(m_pDoc, "ScholarPackStudents.xml", skipped);
  return handled;
}

// Works on m_Record, which the caller must have filled from the current row. A record without a
// contact id is not inserted.
void CScholarpack::InsertContact() {
  if (m_Record.CONTACTID.empty()) return;
  const CScholarpackRecord& r = m_Record;
  mis::RunStatement(m_pDoc,
                    mis::InsertContactRow({r.CONTACTID, r.FORENAME, r.LEGALSURNAME, r.TITLE,
                                           r.TELEPHONENUMBER_HOME, r.TELEPHONENUMBER_MOBILE,
                                           r.TELEPHONENUMBER_WORK, r.HOMEEMAIL, r.RELATIONTOPUPIL,
                                           r.SOSPRIORITY}),
                    "Parent1 contact insert failed: ");
}

// Returns nothing, so a timeout or failed load shows only in its effects. Unlike the pupil reader,
// it does not check the date on which the file was generated.
void CScholarpack::ReadContacts() {
  m_pDoc->ShowWait("Setting up Parent Data", false, false);
  RunHelper("contacts");
  if (m_Frame.TimedOut()) {
    m_pDoc->CloseWait();
    return;
  }
  int skipped = 0;
  std::unique_ptr<OdbcTransaction> transaction = m_Frame.BeginWrite();
  try {
    CXmlDocument xml;
    // If the file does not load, no rows are read, and the closing and commit below still run on
    // the transaction.
    if (m_Frame.Load("ScholarPackContacts.xml", &xml)) {
      m_pDoc->WriteLog("ScholarPackContacts.xml load ok");
      const std::vector<CXmlNode> rows = xml.GetElementsByTagName("row");
      for (size_t index = 0; index < rows.size(); ++index) {
        ClearRecord();
        std::vector<std::string> v;
        if (!ReadRow(m_pDoc, rows[index],
                     {"RELATIONTOPUPIL", "CONTACTID", "PARENTALRESPONSIBILITY", "LEGALSURNAME",
                      "FORENAME", "TITLE", "SOSPRIORITY", "PUPILID", "TELEPHONENUMBER_MOBILE",
                      "HOMEEMAIL", "TELEPHONENUMBER_WORK", "TELEPHONENUMBER_HOME"},
                     &v, "ScholarPackContacts.xml", index)) {
          ++skipped;
          continue;
        }
        CScholarpackRecord& r = m_Record;
        // These indexes follow the order of the names passed to ReadRow above, so the two lists
        // must be changed together.
        r.RELATIONTOPUPIL = v[0];
        r.CONTACTID = v[1];
        r.PARENTALRESPONSIBILITY = v[2];
        r.LEGALSURNAME = v[3];
        r.FORENAME = v[4];
        r.TITLE = v[5];
        r.SOSPRIORITY = v[6];
        r.PUPILID = v[7];
        r.TELEPHONENUMBER_MOBILE = v[8];
        r.HOMEEMAIL = v[9];
        r.TELEPHONENUMBER_WORK = v[10];
        r.TELEPHONENUMBER_HOME = v[11];
        // ParResp picks the rule: 0 takes contacts with parental responsibility "1", and 1 takes
        // those with priority "1" or "2". With ParResp 1, a contact of priority "3" is left out
        // whatever the responsibility says. Another setting takes none.
        const bool taken = (m_pDoc->ParResp == 0 && r.PARENTALRESPONSIBILITY == "1") ||
                           (m_pDoc->ParResp == 1 && (r.SOSPRIORITY == "1" || r.SOSPRIORITY == "2"));
        if (!taken) continue;
        InsertContact();
        m_Frame.LinkContact(r.PUPILID, r.CONTACTID, true);
      }
    }
    // The links are closed inside the try and before the commit, so an exception there abandons
    // the contacts as well.
    m_Frame.CloseLinks();
    m_Frame.Commit(transaction, "ReadContacts");
  } catch (const std::exception& e) {
    m_Frame.Abandon(transaction,
                    std::string("Unspecified Error reading Scholarpack contacts: ") + e.what(),
                    kUnspecified);
  }
  m_pDoc->CloseWait();
  TellSkipped(m_pDoc, "ScholarPackContacts.xml", skipped);
}

int CScholarpack::ReadAttendance(int lates, const std::string& session) {
  // Only the AM call runs the helper, as that run writes both files. The PM call reads what it
  // left, so AM has to be asked for first.
  if (session == "AM") RunHelper("attmarks");
  const std::string fileName = "ScholarPackAttendanceData" + session + ".xml";
  CXmlDocument xml;
  int count = 0;
  int skipped = 0;
  if (!m_Frame.TimedOut() &&
      m_Frame.LoadOfToday(fileName, fileName, &xml,
                          "Cannot retrieve absences as attendance data is out of date")) {
    {
      // The session handed on for each mark is the one written in the file; the session parameter
      // only chooses which file to load.
      const std::string fileSession = GetSession(xml);
      std::unique_ptr<OdbcTransaction> transaction = m_Frame.BeginWrite();
      try {
        const std::vector<CXmlNode> rows = xml.GetElementsByTagName("row");
        for (size_t index = 0; index < rows.size(); ++index) {
          std::vector<std::string> v;
          if (!ReadRow(m_pDoc, rows[index], {"CODE", "PUPILID"}, &v, fileName, index)) {
            ++skipped;
            continue;
          }
          const std::string &code = v[0], &pupil = v[1];
          // An empty target means the mark is not wanted. It is then neither handed over nor
          // counted as skipped.
          const std::string target = mis::TargetSession(m_pDoc, lates, fileSession, code, -1);
          if (!target.empty()) count += m_Frame.HandOver(pupil, target, code);
        }
        m_Frame.Commit(transaction, "ReadAttendance");
      } catch (const std::exception& e) {
        m_Frame.Abandon(
            transaction,
            std::string("Unspecified Error reading Scholarpack attendance: ") + e.what(),
            kUnspecified);
        // The count restarts at 0 because the marks handed over so far belong to the abandoned
        // transaction.
        count = 0;
      }
    }
  }
  m_pDoc->CloseWait();
  TellSkipped(m_pDoc, fileName, skipped);
  return count;
}

// The arguments, named by the macro in the signature, are passed on by position, so their order
// here has to match the fields of the receiving structure.
void CScholarpack::AddStudentToCurrentDay(PV_ADD_STUDENT_TO_CURRENT_DAY_ARGS) {
  mis::WriteContactPair(m_pDoc,
                        {recId, surname, forename, yrReg, yr, reg, session, marks, parentRecId,
                         parentRecId2, update, house, language},
                        mis::PairRule::kContactOrder);
}

// A negative length means the file could not be opened, and nothing is read. Length 0 is filled
// with the default codes, while a file with content is left as it is.
void CScholarpack::CheckAttendanceCodeFile() {
  const std::int64_t length = m_pDoc->OpenAttCodesFile(m_pDoc->DataFilePath);
  if (length < 0) {
    m_pDoc->MessageBox("Failed to open attendance code file", "Parvisto", MB_OK);
    return;
  }
  if (length == 0) {
    std::string text;
    for (const char* line : kDefaultCodes) text += std::string(line) + "\r\n";
    // A failed write is only logged, and the codes are still read from the file afterwards.
    if (!m_pDoc->WriteAttCodesFile(text))
      m_pDoc->WriteLog("The default attendance codes could not be written to Attcodes.ini");
  }
  m_pDoc->ReadINIAttendanceCodes();
}
