// The SEEMIS student/parent contact report: pupils into Temp2, up to two contacts each into
// SEEMISParent, the first contact's address into Address, and the report's relationship
// codes into CMISRelations.
#include <map>
#include <memory>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "mis/ExportDlg.h"
#include "mis/ReportImportHelpers.h"
#include "mis/SpreadSheet.h"
#include "platform/DBException.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"
#include "reports/CreateLetterDlg.h"

using reportimport::Field;

namespace {

// The offset of the contact fields: one more when the house (field 5) is empty, one more
// in a 16-column report.
size_t ContactOffset(const std::vector<std::string>& row, int columns) {
  return (Field(row, 5).empty() ? 1 : 0) + (columns == 16 ? 1 : 0);
}

bool IsParentRelationship(const std::string& rel) {
  return rel == "Parent" || rel == "Foster Parent" || rel == "Guardian" || rel == "Step Parent";
}

std::string Quoted(const std::vector<std::string>& values) {
  std::string text = "('";
  for (size_t i = 0; i < values.size(); ++i) text += (i > 0 ? "','" : "") + values[i];
  return text + "')";
}

}  // namespace

void CExportDlg::ClearImportRecord() { m_Import = ReportImportRecord(); }

int CExportDlg::GetSEEMISStudentData(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  pDoc->ShowWait("Reading Student Data", true, false);
  const std::string& file = pDoc->SheetFileName;
  return reportimport::Guarded(pDoc, "GetSEEMISStudentData", 1, [&] {
    std::unique_ptr<CSpreadSheet> report = reportimport::OpenReport(pDoc, file);
    CSpreadSheet& sheet = *report;
    ClearImportRecord();
    const int rows = sheet.GetTotalRows();
    const int columns = sheet.GetTotalColumns();
    if (columns == 14 || columns == 15)
      pDoc->WriteLog("Version 1 Seemis Report(14/15 cols)");
    else if (columns == 16)
      pDoc->WriteLog("Version 2 Seemis Report(16 cols)");
    else
      pDoc->WriteLog("Non standard seemis report col");
    if (rows <= 1) {
      pDoc->WriteLogAndShow("Parvisto did not detect any valid data from file: " + file +
                            "\n\nPlease ensure this path points to your SEEMIS student/parent "
                            "contact report");
      return 1;
    }
    if (columns < 7) {
      pDoc->WriteLogAndShow("Parvisto did not detect any valid data from file: " + file +
                            "\n\nPlease export the contact report out of Seemis Click and Go, "
                            "and try again");
      return 1;
    }
    // A report cut short would give part of the pupils as if they were all.
    if (sheet.EndsInsideALine()) {
      pDoc->WriteLogAndShow("Parvisto did not detect any valid data from file: " + file +
                            "\n\nThe file ends in the middle of a line: please export the "
                            "contact report out of Seemis Click and Go again");
      return 1;
    }
    if (!AcceptSEEMISReportDate(sheet)) return 0;
    std::vector<std::string> row;

    // A pupil's lines are gathered wherever they stand in the report, so that a pupil whose
    // lines are not consecutive is still written once, with all its contacts.
    std::vector<ReportImportRecord> pupils;
    std::map<std::string, size_t> byKey;
    for (int line = 6; line <= rows; ++line) {
      pDoc->SetWaitPos(line);
      if (!sheet.ReadRow(row, line)) break;
      if (row.size() < 14) {
        pDoc->WriteLog("Row size too short");
        continue;
      }
      auto clean = [&](size_t index) { return pDoc->CleanString(Field(row, index), 0); };
      const std::string key = clean(0);
      if (key.empty()) {
        pDoc->WriteLog("Row without a pupil id skipped: line " + std::to_string(line));
        continue;
      }
      auto found = byKey.find(key);
      if (found == byKey.end()) {
        found = byKey.emplace(key, pupils.size()).first;
        pupils.emplace_back();
      }
      ReportImportRecord& r = pupils[found->second];
      const size_t s = ContactOffset(row, columns);
      const std::string priority = clean(6 + s);
      const std::string rel = clean(7 + s);
      const bool parent = GetRelationSelected(rel) > 0 && IsParentRelationship(rel);
      const bool free1 = r.Par1.LastName.empty();
      const bool free2 = r.Par2.LastName.empty();
      ReportImportRecord::Contact* slot = nullptr;
      if (priority == "1" && parent && free1)
        slot = &r.Par1;
      else if (priority == "1" && parent && free2)
        slot = &r.Par2;
      else if (priority == "2" && parent && free2)
        slot = &r.Par2;
      else if (priority == "2" && parent && free1)
        slot = &r.Par1;
      else if (priority == "1" && free1)
        slot = &r.Par1;
      else if (priority == "1" && free2)
        slot = &r.Par2;

      r.RecID = key;
      r.Surname = clean(1);
      r.Forename = clean(2);
      r.Reg = clean(3);
      r.Yr = clean(4);
      if (columns == 16) r.House = clean(5);
      if (slot != nullptr) {
        r.Yr_Reg = r.Reg;
        slot->Rel = rel;
        slot->Title = clean(8 + s);
        slot->LastName = clean(9 + s);
        slot->FirstName = clean(10 + s);
        if (slot == &r.Par1) r.Par1Address = clean(5 + s);
        if (pDoc->IgnoreHomNos == 0) slot->HomeNo = clean(11 + s);
        if (pDoc->IgnoreMobNos == 0) slot->MobileNo = clean(12 + s);
        // One e-mail per pupil, kept in the first contact's field: the second contact's
        // address is taken only while the pupil has none.
        if (pDoc->IgnoreEmail == 0 && (slot == &r.Par1 || r.Par1.Email.empty()))
          r.Par1.Email = clean(13 + s);
        if (pDoc->IgnoreDayNos == 0) slot->WorkNo = clean(14 + s);
      }
    }

    std::unique_ptr<OdbcTransaction> transaction = reportimport::BeginImport(pDoc);
    for (ReportImportRecord& pupil : pupils) {
      m_Import = std::move(pupil);
      WriteSEEMISRecord();
    }
    reportimport::CommitImport(pDoc, transaction, "GetSEEMISStudentData");
    return 1;
  });
}

bool CExportDlg::AcceptSEEMISReportDate(CSpreadSheet& sheet) {
  CParvistoPDoc* pDoc = m_pDoc;
  std::vector<std::string> row;
  sheet.ReadRow(row, 1);
  const std::string datestamp = ValidateDatestamp(Field(row, 0));
  if (datestamp == reportimport::Today("%Y-%m-%d")) return true;
  const int answer = reportimport::AskOnce("old report " + pDoc->SheetFileName, [&] {
    return pDoc->MessageBox(
        "Please note that the Report is dated " + datestamp +
            " doesnt agree with todays date\nWhich may cause parent contact information to be "
            "out of date\n\nPress 'Yes' proceed with current report, or 'No' to quit and "
            "obtain new report?",
        "Parvisto", MB_YESNO | MB_ICONQUESTION);
  });
  if (answer != IDYES) {
    pDoc->WriteLog("User pressed no to reject old report");
    return false;
  }
  pDoc->WriteLog("User has accepted old report dated: " + datestamp);
  return true;
}

void CExportDlg::AskSEEMISReportQuestion(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  const std::string& file = pDoc->SheetFileName;
  reportimport::Guarded(pDoc, "AskSEEMISReportQuestion", 0, [&] {
    std::unique_ptr<CSpreadSheet> report = reportimport::OpenReport(pDoc, file);
    // A report the load refuses in words anyway is asked nothing about.
    if (report->GetTotalRows() > 1 && report->GetTotalColumns() >= 7 &&
        !report->EndsInsideALine())
      AcceptSEEMISReportDate(*report);
    return 0;
  });
}

void CExportDlg::WriteSEEMISRecord() {
  ReportImportRecord& r = m_Import;
  InsertPupilRow();
  std::string salutation;
  const bool full1 = !r.Par1.Title.empty() && !r.Par1.LastName.empty();
  const bool full2 = !r.Par2.Title.empty() && !r.Par2.LastName.empty();
  if (full1 && full2) {
    salutation =
        r.Par1.LastName == r.Par2.LastName
            ? r.Par1.Title + " & " + r.Par2.Title + " " + r.Par1.LastName
            : r.Par1.Title + " " + r.Par1.LastName + " & " + r.Par2.Title + " " + r.Par2.LastName;
  } else if (full1) {
    salutation = r.Par1.Title + " " + r.Par1.LastName;
  } else if (full2) {
    salutation = r.Par2.Title + " " + r.Par2.LastName;
  }
  // The pupil's one e-mail goes to both contacts.
  InsertContactRow(r.Par1.Email);
  CCreateLetterDlg letters(nullptr);
  letters.SaveParentAddress(r.RecID, r.Par1Address, salutation, m_pDoc);
  ClearImportRecord();
}

void CExportDlg::InsertPupilRow() {
  const ReportImportRecord& r = m_Import;
  const std::vector<std::string> values = {
      r.Forename, r.RecID, r.Surname, r.Yr_Reg,
      r.Yr,       r.Reg,   r.House,   std::to_string(m_pDoc->DefaultScriptID)};
  std::vector<OdbcParam> params;
  for (const std::string& v : values) params.push_back(OdbcParam::Text(v));
  reportimport::Execute(m_pDoc,
                        "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],"
                        "[House],[Language]) VALUES(?,?,?,?,?,?,?,?)",
                        params);
  m_pDoc->WriteLog(
      "Student data: INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],"
      "[House],[Language]) VALUES" +
      Quoted(values));
}

void CExportDlg::InsertContactRow(const std::string& email2) {
  ReportImportRecord& r = m_Import;
  for (ReportImportRecord::Contact* c : {&r.Par1, &r.Par2})
    for (std::string* number : {&c->HomeNo, &c->MobileNo, &c->WorkNo})
      if (number->size() > 20) number->resize(20);
  const std::vector<std::string> values = {
      r.RecID,         r.Par1.FirstName, r.Par1.LastName, r.Par1.Title,    r.Par1.HomeNo,
      r.Par1.MobileNo, r.Par1.WorkNo,    r.Par1.Email,    r.Par1.Rel,      r.Par2.FirstName,
      r.Par2.LastName, r.Par2.Title,     r.Par2.HomeNo,   r.Par2.MobileNo, r.Par2.WorkNo,
      email2,          r.Par2.Rel};
  std::vector<OdbcParam> params;
  std::string text = "('" + r.RecID + "', '";
  for (size_t i = 0; i < values.size(); ++i) {
    params.push_back(OdbcParam::Text(values[i]));
    if (i > 0) text += (i > 1 ? "','" : "") + values[i];
  }
  // A reload of the same day (Recheck) replaces the pupil's row rather than adding a
  // second one that the contact readers might read first.
  reportimport::Execute(m_pDoc, "DELETE FROM [SEEMISParent] WHERE [RecID]=?",
                        {OdbcParam::Text(r.RecID)});
  reportimport::Execute(
      m_pDoc,
      "INSERT INTO [SEEMISParent]([RecID],[Par1FirstName],[Par1LastName],[Par1Title],"
      "[Par1HomeNo], [Par1MobileNo], [Par1WorkNo], [Par1Email], [Par1Rel],[Par2FirstName],"
      "[Par2LastName],[Par2Title],[Par2HomeNo], [Par2MobileNo], [Par2WorkNo], [Par2Email], "
      "[Par2Rel] ) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      params);
  m_pDoc->WriteLog("Parent data: " + text + "')");
}

int CExportDlg::GetRelationSelected(const std::string& code) {
  OdbcSession* session = m_pDoc != nullptr ? m_pDoc->GetLocalSession() : nullptr;
  if (session == nullptr) return 0;
  OdbcQuery query;
  if (FAILED(query.Open(*session, "SELECT [Selected] FROM [CMISRelations] WHERE [RelCode]=?",
                        {OdbcParam::Text(code)})) ||
      query.MoveFirst() != S_OK)
    return 0;
  return std::atoi(query.GetText(0).c_str());
}

int CExportDlg::AddRelationCode(CParvistoPDoc* pDoc, const std::string& code) {
  m_pDoc = pDoc;
  const std::string cleaned = pDoc->CleanString(code, 0);
  const bool counts = cleaned == "Parent" || cleaned == "Foster Parent" ||
                      cleaned == "Step Parent" || cleaned == "Carer" || cleaned == "Guardian";
  const std::string selected = counts ? "1" : "0";
  // A code already in the table is looked up rather than inserted and refused on its key:
  // a refused statement is an error record and a statement prepared again, per contact.
  if (OdbcSession* session = pDoc->GetLocalSession()) {
    OdbcQuery known;
    if (SUCCEEDED(known.Open(*session, "SELECT COUNT(*) FROM [CMISRelations] WHERE [RelCode]=?",
                             {OdbcParam::Text(cleaned)})) &&
        known.MoveFirst() == S_OK && known.GetInt(0) > 0)
      return 0;
  }
  if (SUCCEEDED(reportimport::Execute(
          pDoc, "INSERT INTO [CMISRelations]([RelCode],[RelName],[Selected]) VALUES (?,?,?)",
          {OdbcParam::Text(cleaned), OdbcParam::Text(cleaned), OdbcParam::Int(counts ? 1 : 0)})))
    pDoc->WriteLog("Added Relationship: " + cleaned + " " + selected);
  return 0;
}

int CExportDlg::GetSEEMISRelationCodes(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  pDoc->ShowWait("Reading Relation Codes Data", true, false);
  const std::string& file = pDoc->SheetFileName;
  return reportimport::Guarded(pDoc, "GetSEEMISRelationCodes", 0, [&] {
    std::unique_ptr<CSpreadSheet> report = reportimport::OpenReport(pDoc, file);
    CSpreadSheet& sheet = *report;
    ClearImportRecord();
    const int rows = sheet.GetTotalRows();
    const int columns = sheet.GetTotalColumns();
    if (rows <= 1 || columns < 14) {
      pDoc->WriteLogAndShow("Parvisto did not detect any valid data from file: " + file +
                            "\n\nPlease re-save your contacts report in Click and Go - perhaps "
                            "you have saved them the wrong way around?");
      return -1;
    }
    std::unique_ptr<OdbcTransaction> transaction = reportimport::BeginImport(pDoc);
    std::vector<std::string> row;
    for (int line = 6; line <= rows; ++line) {
      pDoc->SetWaitPos(line);
      if (!sheet.ReadRow(row, line)) break;
      if (row.size() > 8)
        AddRelationCode(pDoc, pDoc->CleanString(Field(row, 7 + ContactOffset(row, columns)), 0));
      else
        pDoc->WriteLog("Row size too short: " + std::to_string(row.size()));
    }
    reportimport::CommitImport(pDoc, transaction, "GetSEEMISRelationCodes");
    return 0;
  });
}

std::string CExportDlg::ValidateDatestamp(const std::string& cell) {
  if (m_pDoc != nullptr) m_pDoc->WriteLog("Report datestamp: " + cell);
  std::string text = cell;
  for (char& c : text)
    if (c == '/') c = '-';
  const size_t colon = text.find(':');
  if (colon != std::string::npos) text.erase(0, std::min(text.size(), colon + 2));
  const size_t blank = text.find(' ');
  if (blank != std::string::npos) text.erase(blank);
  const size_t first = text.find('-');
  if (first == std::string::npos) {
    text.insert(0, "0");
  } else {
    const size_t second = text.find('-', first + 1);
    if (second == std::string::npos || second - first - 1 < 2) text.insert(first + 1, "0");
  }
  const size_t dash1 = text.find('-');
  const size_t dash2 = dash1 == std::string::npos ? std::string::npos : text.find('-', dash1 + 1);
  if (dash2 != std::string::npos && text.size() - dash2 - 1 == 1) text.insert(dash2 + 1, "0");
  if (m_pDoc != nullptr) m_pDoc->WriteLog("Validated datestamp=" + text);
  return text;
}
