// The SEEMIS absence report into the call list, and NoParents.txt: the imported pupils
// that got no contact.
#include <memory>
#include <vector>

#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/ExportDlg.h"
#include "mis/ReportImportHelpers.h"
#include "mis/SpreadSheet.h"
#include "platform/DBException.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcTransaction.h"
#include "platform/PlainFile.h"
#include "platform/Prompter.h"

using reportimport::Field;

int CExportDlg::GetSEEMISAbsences(CParvistoPDoc* pDoc, int mode) {
  m_pDoc = pDoc;
  pDoc->ShowWait("Reading Absence Data", true, false);
  const std::string& file = pDoc->SEEMISAttendPath;
  int count = 0;
  return reportimport::Guarded(pDoc, "GetSEEMISAbsences", count, [&] {
    std::unique_ptr<CSpreadSheet> report = reportimport::OpenReport(pDoc, file);
    CSpreadSheet& sheet = *report;
    ClearImportRecord();
    const int rows = sheet.GetTotalRows();
    // A report that is not the whole of today's session is no answer: a command lists
    // nobody from it and says so (core/FetchStep.h). `shown` is what the office reads of
    // the file ("" when a box has said it already).
    auto notWhole = [&](const std::string& shown, const std::string& why, int result) {
      if (!shown.empty())
        pDoc->WriteLogAndShow("Parvisto did not detect any valid data from file: " + file +
                              "\n\n" + shown);
      CFetchStep::NotAnswered("SEEMIS absence report", "the absence report " + file + " " + why);
      return result;
    };
    if (rows <= 1)
      return notWhole("Please export your absence report out of SEEMIS Click and Go, and try again",
                      "is missing or holds no data", -1);
    // Every line after the headings is a pupil and a mark: a last one with the pupil alone
    // was cut right after its first field.
    std::vector<std::string> row;
    const bool lastCut = rows >= 6 && sheet.ReadRow(row, rows) && !Field(row, 0).empty() &&
                         Field(row, 1).empty();
    if (sheet.EndsInsideALine() || lastCut)
      return notWhole(
          "The file ends in the middle of a line: please export your absence report out of "
          "SEEMIS Click and Go again",
          "ends in the middle of a line", -1);
    sheet.ReadRow(row, 1);
    const std::string datestamp = ValidateDatestamp(Field(row, 0));
    sheet.ReadRow(row, 2);
    const std::string session = ValidateSession(Field(row, 0));
    if (datestamp != reportimport::Today("%Y-%m-%d")) {
      pDoc->ShowErrorMessage(290);
      return notWhole("", "is dated " + datestamp + ", not today", 0);
    }
    if (session.empty()) return notWhole("", "is of no roll call Parvisto knows", 0);

    std::unique_ptr<OdbcTransaction> transaction = reportimport::BeginImport(pDoc);
    const bool am = session == "AM";
    const bool pm = session == "PM";
    for (int line = 6; line <= rows; ++line) {
      pDoc->SetWaitPos(line);
      if (!sheet.ReadRow(row, line)) break;
      const std::string recId = pDoc->CleanString(Field(row, 0), 0);
      const std::string mark = pDoc->CleanString(Field(row, 1), 0);
      std::string sessionText;
      if (mode == 0) {
        if ((pDoc->AM != 0 && am) || (pDoc->PM != 0 && pm))
          for (const std::string& code : reportimport::SplitCodes(pDoc->ReasonCodes))
            if (reportimport::EqualsCode(mark, code)) {
              sessionText = session;
              break;
            }
      } else if ((pDoc->LATE != 0 && am) || (pDoc->LATEPM != 0 && pm)) {
        for (const std::string& code : reportimport::SplitCodes(pDoc->LateCodes))
          if (reportimport::EqualsCode(mark, code)) {
            sessionText = pm ? "LATE PM" : "LATE AM";
            break;
          }
      }
      if (sessionText.empty()) continue;
      if (pDoc->AddStudent(recId, sessionText, mark) != 0)
        ++count;
      else
        pDoc->WriteLog("Failed to add : " + recId);
    }
    reportimport::CommitImport(pDoc, transaction, "GetSEEMISAbsences");
    return count;
  });
}

std::string CExportDlg::ValidateSession(const std::string& cell) {
  m_pDoc->WriteLog(cell);
  std::string text = cell;
  const size_t colon = text.find(':');
  if (colon != std::string::npos) text.erase(0, std::min(text.size(), colon + 2));
  const std::string& amTime = m_pDoc->AMrollcall;
  const std::string& pmTime = m_pDoc->PMrollcall;
  std::string session;
  if (text == amTime || text == "0" + amTime)
    session = "AM";
  else if (text == pmTime || text == "0" + pmTime)
    session = "PM";
  if (!session.empty()) {
    m_pDoc->WriteLog("Validated session=" + session);
    return session;
  }
  m_pDoc->WriteLogAndShow(
      "Please check that you are importing the correct Roll-Call Timestamp\n\nThe time set in "
      "Parvisto is : " +
      amTime + "\n\nThe time on your import file is : " + text);
  return std::string();
}

int CExportDlg::ReportStudentsWithoutMainContact(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  pDoc->CreateNoParentsFile(pDoc->LogFilePath);
  int count = 0;
  if (OdbcSession* session = pDoc->GetLocalSession()) {
    OdbcQuery query;
    if (SUCCEEDED(query.Open(
            *session,
            "SELECT forename, surname, yr, reg, temp2.recid FROM seemisparent, temp2 WHERE "
            "LEN(seemisparent.recid)>0 and LEN(par1Rel)=0 and LEN(par2Rel)=0 AND temp2.recid = "
            "seemisparent.recid"))) {
      for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
        if (count == 0) {
          WriteNoParentsLine("Parvisto - Students retrieved without a Main Contact");
          WriteNoParentsLine("");
          WriteNoParentsLine("Student ID\tYear\tReg\tSurname\tForename");
        }
        WriteNoParentsLine(query.GetText(4) + "\t" + query.GetText(2) + "\t" + query.GetText(3) +
                           "\t" + query.GetText(1) + "\t" + query.GetText(0));
        ++count;
      }
      query.Close();
    }
  }
  if (count > 0) {
    WriteNoParentsLine("");
    WriteNoParentsLine(
        "To ensure that we are able to contact the parent/carer for the above student(s), "
        "please ensure that each has a 'Main Contact'");
    WriteNoParentsLine("");
    WriteNoParentsLine("For more help with this, please take a look at our help file at:");
    WriteNoParentsLine("https://" + pDoc->m_strHelpHost +
                       "/2006/help/logged_in/seemis_setup.cfm#contacts");
  }
  pDoc->CloseNoParentsFile();
  return count;
}

void CExportDlg::WriteNoParentsLine(const std::string& line) {
  if (m_pDoc->GetNoParentsFile() == nullptr) m_pDoc->CreateNoParentsFile(m_pDoc->LogFilePath);
  CPlainFile* file = m_pDoc->GetNoParentsFile();
  if (file == nullptr) return;
  file->SeekToEnd();
  file->Write(line + "\r\n");
}
