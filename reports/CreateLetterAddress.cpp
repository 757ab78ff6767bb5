// The parents' addresses that the letters use, stored by the pupil imports.
#include "core/ParvistoPDoc.h"
#include "platform/OdbcSession.h"
#include "reports/CreateLetterDlg.h"

void CCreateLetterDlg::SaveParentAddress(const std::string& studentId, const std::string& address,
                                         const std::string& salutation, CParvistoPDoc* pDoc) {
  OdbcSession* session = pDoc->GetLocalSession();
  if (session == nullptr) return;
  const std::string values =
      "('" + studentId + "','" + address + "','" + salutation + "'," + pDoc->m_strSchID + ")";
  pDoc->WriteLog(
      "insert addr data: INSERT INTO Address ([StudentID],[Addr1],[Salutation], "
      "[SchoolID]) VALUES " +
      values);
  // The insert fails when the pupil has a row already: then the row is updated.
  if (SUCCEEDED(session->ExecuteSQL(
          "INSERT INTO Address ([StudentID],[Addr1],[Salutation], [SchoolID]) VALUES (?,?,?,?)",
          {OdbcParam::Text(studentId), OdbcParam::Text(address), OdbcParam::Text(salutation),
           OdbcParam::Int(pDoc->SchID)})))
    return;
  const std::string update = "UPDATE Address SET [Addr1]='" + address + "', [Salutation]='" +
                             salutation + "' WHERE [StudentID]='" + studentId + "'";
  pDoc->WriteLog("update addr data: " + update);
  if (FAILED(session->ExecuteSQL(
          "UPDATE Address SET [Addr1]=?, [Salutation]=? WHERE [StudentID]=?",
          {OdbcParam::Text(address), OdbcParam::Text(salutation), OdbcParam::Text(studentId)})))
    pDoc->WriteLog("Warning failed to update: " + update);
}
