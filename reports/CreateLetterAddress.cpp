// The parents' addresses that the letters use: the local Address cache, and the MIS
// readers that fill it one pupil (SIMS 7, CMIS) or the whole school (Integris G2) at a time.
#include <algorithm>

#include "cmis/CMIS.h"
#include "core/ParvistoPDoc.h"
#include "mis/MisComponents.h"
#include "mis/SIMS.h"
#include "misimport/G2Link.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"
#include "reports/CreateLetterDlg.h"

// Brings parents' addresses from the school's MIS into the local Address table, from which the
// letters then take them. FillPupilList starts it through FetchParentAddress, which picks the
// reader by InterfaceType; the SIMS 7 and G2 readers end in SaveParentAddress, which tries an
// insert and falls back to an update. TakeAddress reads the row back with LoadParentAddress, so
// the fetch has to come first. They share m_pDoc, which must be set before a reader runs: only
// saving and loading check it for null.
void CCreateLetterDlg::SaveParentAddress(const std::string& studentId, const std::string& address,
                                         const std::string& salutation, CParvistoPDoc* pDoc) {
  if (pDoc) m_pDoc = pDoc;
  if (!m_pDoc) return;
  OdbcSession* session = m_pDoc->GetLocalSession();
  if (session == nullptr) return;
  // Text for the log only; the statements bind the same values as parameters.
  const std::string values = "('" + studentId + "','" + address + "','" + salutation + "'," +
                             std::to_string(m_pDoc->SchID) + ")";
  m_pDoc->WriteLog(
      "insert addr data: INSERT INTO Address ([StudentID],[Addr1],[Salutation], "
      "[SchoolID]) VALUES " +
      values);
  // The insert fails when the pupil has a row already: then the row is updated.
  if (SUCCEEDED(session->ExecuteSQL(
          "INSERT INTO Address ([StudentID],[Addr1],[Salutation], [SchoolID]) VALUES (?,?,?,?)",
          {OdbcParam::Text(studentId), OdbcParam::Text(address), OdbcParam::Text(salutation),
           OdbcParam::Int(m_pDoc->SchID)})))
    return;
  const std::string update = "UPDATE Address SET [Addr1]='" + address + "', [Salutation]='" +
                             salutation + "' WHERE [StudentID]='" + studentId + "'";
  m_pDoc->WriteLog("update addr data: " + update);
  if (FAILED(session->ExecuteSQL(
          "UPDATE Address SET [Addr1]=?, [Salutation]=? WHERE [StudentID]=?",
          {OdbcParam::Text(address), OdbcParam::Text(salutation), OdbcParam::Text(studentId)})))
    m_pDoc->WriteLog("Warning failed to update: " + update);
}

// Leaves both outputs untouched when there is no session, the query fails or no row is found, so
// callers pass in empty strings and take an empty address as none.
void CCreateLetterDlg::LoadParentAddress(const std::string& studentId, std::string* address,
                                         std::string* salutation) {
  OdbcSession* session = m_pDoc ? m_pDoc->GetLocalSession() : nullptr;
  if (session == nullptr) return;
  OdbcQuery query;
  if (FAILED(query.Open(*session,
                        "SELECT Addr1, Salutation FROM [Address] WHERE SchoolID = ? AND "
                        "StudentID = ?",
                        {OdbcParam::Int(m_pDoc->SchID), OdbcParam::Text(studentId)}))) {
    m_pDoc->WriteLog("Address could not be read for " + studentId);
    return;
  }
  if (query.MoveFirst() != S_OK) return;
  *address = query.GetText(0);
  *salutation = query.GetText(1);
  // Built from the pupil currently held in the dialog, so the name members must be set before the
  // call, as OnPupilSelect and JoinLetters do.
  if (salutation->empty())
    *salutation = "The parent(s) or carer(s) of " + m_strFirstName + " " + m_strLastName;
}

// Returns what FillPupilList adds to its count of pupils without an address: 1 for a failed fetch,
// otherwise 0. Type 12 ignores the id and loads everyone, hence its single call after the loop.
int CCreateLetterDlg::FetchParentAddress(const std::string& studentId) {
  switch (m_pDoc->InterfaceType) {
    case 1: return m_pDoc->SIMSAttendance7 ? GetParentAddressSIMS7(studentId) : 0;
    case 2: {
      CCMIS cmis;
      return cmis.GetAddressData(studentId, m_pDoc) == 0 ? 0 : 1;
    }
    case 12: GetParentAddressG2(); return 0;
    default: return 0;
  }
}

int CCreateLetterDlg::GetParentAddressSIMS7(const std::string& studentId) {
  CParvistoPDoc& doc = *m_pDoc;
  doc.WriteLog("GetParentAddressSIMS7 " + studentId);
  const long number = studentId.empty() ? 0 : std::atol(studentId.c_str());
  const std::optional<TextList> data = doc.GetSIMS().GetParentAddress7(number);
  // Returns before saving, so a row cached earlier stays as it was.
  if (!data) {
    doc.WriteLog("No data found on TP7_getParentAddressSingle");
    return 1;
  }
  doc.WriteLog("bound0: " + std::to_string(data->size()) + ":\n");
  std::string salutation, address;
  int result = 1;
  // Entry 0 is the salutation and entry 9 the address; a shorter list saves an empty address and
  // counts as a failure.
  if (data->size() >= 10) {
    salutation = (*data)[0];
    address = (*data)[9];
    result = 0;
  }
  // The placeholders are cached as they stand. ReplacePlaceholders puts the salutation in before
  // it reaches [lastname] and [firstname], so the same pass fills them.
  if (salutation.empty()) salutation = "The parent(s) or carer(s) of [firstname] [lastname] ";
  salutation.erase(std::remove(salutation.begin(), salutation.end(), '\''), salutation.end());
  address.erase(std::remove(address.begin(), address.end(), '\''), address.end());
  doc.WriteLog(salutation);
  doc.WriteLog(address);
  SaveParentAddress(studentId, address, salutation);
  return result;
}

void CCreateLetterDlg::GetParentAddressG2() {
  CParvistoPDoc& doc = *m_pDoc;
  std::unique_ptr<IG2Link> link = pv::MisComponents().CreateG2Link();
  if (!link) {
    doc.WriteLog("G2 error in GetParentAddressG2: the Integris G2 link cannot be created");
    return;
  }
  std::optional<TextTable> table;
  if (MisFailure failure =
          link->GetParentAddresses(misimport::MakeG2Arguments(doc), "FULL", &table)) {
    doc.WriteLog("G2 error in GetParentAddressG2: " +
                 (failure.description.empty() ? failure.message : failure.description));
    return;
  }
  if (!table) return;
  for (const TextList& row : *table) {
    const std::string first = misimport::Column(row, 0);
    // A failure can also arrive as a row, with its text where the student id would be; the rows
    // after it are still saved.
    if (misimport::BeginsNoCase(first, "error")) {
      const std::string detail = first + "\n" + misimport::Column(row, 1);
      doc.MessageBox("An error has occured whilst connecting to Integris G2\n\n" + detail,
                     "Parvisto", MB_OK | MB_ICONERROR);
      doc.WriteLog("G2 error in GetParentAddressG2: " + detail);
      continue;
    }
    // Entry c - 3 goes before column c, and only between non-empty parts: A, B, C in columns 3 to
    // 5 give "A\r\nB, C", and without B "A, C". TakeAddress splits type 12 addresses at "\r\n", so
    // the comma stays within a line.
    static const char* const kSeparators[] = {"", "\r\n", ", ", "\r\n", "\r\n", "\r\n", "\r\n"};
    std::string address;
    for (size_t c = 3; c <= 9; ++c) {
      const std::string part = misimport::Column(row, c);
      if (part.empty()) continue;
      if (!address.empty()) address += kSeparators[c - 3];
      address += part;
    }
    // The empty salutation makes LoadParentAddress build one from the pupil's name.
    SaveParentAddress(first, address, "");
  }
}
