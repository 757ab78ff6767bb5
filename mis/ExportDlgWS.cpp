// The three daily Vadide Zuzuze exports: pupils into Temp2, contacts into SEEMISParent,
// their relationship codes into CMISRelations, and the attendance register into the call
// list.
#include <sys/stat.h>
#include <fcntl.h>

#include <cctype>
#include <ctime>
#include <memory>
#include <vector>

#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/ExportDlg.h"
#include "mis/ReportImportHelpers.h"
#include "mis/SpreadSheet.h"
#include "platform/DBException.h"
#include "platform/Clock.h"
#include "platform/FileLookup.h"
#include "platform/OdbcTransaction.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"

using reportimport::Field;

namespace {

const char kPupilExport[] = "ParvistoPupilExport_";
const char kParentExport[] = "ParvistoParentExport_";
const char kAttendanceExport[] = "ParvistoAttendanceRegisterExport_";

std::string LocalDate(std::time_t t) {
  const std::tm tm = pv::LocalTime(t);
  char text[32] = {0};
  std::strftime(text, sizeof text, "%d-%m-%Y", &tm);
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The common start of the readers: the please-wait window and whether today's export is
// there. The caller reports a missing file in its own words.
bool StartReader(CExportDlg& dlg, CParvistoPDoc* doc, const char* wait, const std::string& name) {
  doc->ShowWait(wait, true, false);
  return dlg.FindReportFile(doc->SheetFileName, name + reportimport::Today("%d%m%Y"), ".CSV");
}

void ReportMissing(CParvistoPDoc* doc, const std::string& file) {
  doc->WriteLog("Parvisto did not find a file called " + file +
                "\n\nPlease re-save your contacts report in Vadide Zuzuze");
  doc->ShowErrorMessage(448);
}

// The out-of-date question of the pupil and parent exports: true to go on.
bool AcceptDate(CExportDlg& dlg, CParvistoPDoc* doc, const std::string& file, const char* report) {
  const std::string date = dlg.GetReportFileDate(file);
  if (date == reportimport::Today("%d-%m-%Y")) return true;
  const int answer = reportimport::AskOnce("old report " + file, [&] {
    return doc->MessageBox(std::string("Please note that the ") + report + "\nRead from : " +
                               file + "\nIs dated " + date +
                               " which doesnt agree with todays date\nThis may cause parent "
                               "contact information to be out of date\n\nPress 'Yes' proceed "
                               "with this report, or 'No' to quit and obtain new report?",
                           "Parvisto", MB_YESNO | MB_ICONQUESTION);
  });
  if (answer != IDYES) {
    doc->WriteLog("User pressed no to reject old report");
    return false;
  }
  doc->WriteLog("User has accepted old report dated: " + date);
  return true;
}

// A line after the data that the export adds (a count, a blank line): one without a pupil
// id or with fewer fields than the header. Only such lines are passed over.
bool IsTrailer(const std::vector<std::string>& row, size_t headerFields) {
  return Field(row, 0).empty() || row.size() < headerFields;
}

bool IsBlankRow(const std::vector<std::string>& row) {
  for (const std::string& field : row)
    if (field.find_first_not_of(" \t\r") != std::string::npos) return false;
  return true;
}

}  // namespace

std::string CExportDlg::WSFileName(const std::string& name) const {
  return m_pDoc->SheetFileName + "\\" + name + reportimport::Today("%d%m%Y") + ".csv";
}

bool CExportDlg::FindReportFile(const std::string& folder, const std::string& name,
                                const std::string& extension) {
  return !m_pDoc->FindFileOnPath(folder, name, extension).empty();
}

std::string CExportDlg::GetReportFileDate(const std::string& file) {
  const std::string path = pv::ResolvePathNoCase(pv::MapPath(file));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
  std::time_t created = st.st_ctime;
#ifdef STATX_BTIME
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    created = static_cast<std::time_t>(sx.stx_btime.tv_sec);
#endif
  const std::string modified = LocalDate(st.st_mtime);
  m_pDoc->WriteLog("File at " + file + " CreateTime: " + LocalDate(created) +
                   " ModifiedTime: " + modified);
  return modified;
}

std::unique_ptr<CSpreadSheet> CExportDlg::OpenWSContactExport(const std::string& file,
                                                              const char* report, int columns,
                                                              int* result) {
  std::unique_ptr<CSpreadSheet> sheet = reportimport::OpenReport(m_pDoc, file);
  ClearImportRecord();
  const int rows = sheet->GetTotalRows();
  const int found = sheet->GetTotalColumns();
  m_pDoc->WriteLog(found == columns ? "WS " + std::string(report) + " Report(" +
                                          std::to_string(columns) + " cols)"
                                    : "Non standard WS report col: " + std::to_string(found));
  *result = 1;
  if (!sheet->GetNotTextReason().empty()) {
    m_pDoc->WriteLogAndShow("Parvisto could not read the file " + file +
                            " as text: " + sheet->GetNotTextReason() + ".\n\nPlease save your " +
                            report + " report in Vadide Zuzuze again, as a CSV file");
    *result = -1;
    return nullptr;
  }
  if (rows <= 1) {
    m_pDoc->WriteLogAndShow("Parvisto did not detect any valid data from file: " + file +
                            "\n\nPlease ensure this path points to your Vadide Zuzuze "
                            "student/parent contact report");
    return nullptr;
  }
  // The pupil export needs only its first seven columns.
  if (found < (columns == 8 ? 7 : columns)) {
    m_pDoc->WriteLogAndShow("Parvisto did not detect any valid data from file: " + file +
                            "\n\nPlease export the contact report out of Vadide Zuzuze , and "
                            "try again");
    return nullptr;
  }
  // An export cut short would give part of the pupils or contacts as if they were all.
  if (sheet->EndsInsideALine()) {
    m_pDoc->WriteLogAndShow("Parvisto did not detect any valid data from file: " + file +
                            "\n\nThe file ends in the middle of a line: please save your "
                            "report files in Vadide Zuzuze again");
    *result = -1;
    return nullptr;
  }
  if (!AcceptDate(*this, m_pDoc, file, (std::string(report) + " Report").c_str())) {
    *result = 0;
    return nullptr;
  }
  return sheet;
}

int CExportDlg::ReadWSContactExport(
    CParvistoPDoc* pDoc, const char* name, const char* wait, const char* method, const char* report,
    int columns, size_t minFields,
    const std::function<void(const std::vector<std::string>&)>& row) {
  m_pDoc = pDoc;
  const std::string file = WSFileName(name);
  if (!StartReader(*this, pDoc, wait, name)) {
    ReportMissing(pDoc, file);
    return -1;
  }
  return reportimport::Guarded(pDoc, method, 1, [&] {
    int result = 1;
    std::unique_ptr<CSpreadSheet> opened = OpenWSContactExport(file, report, columns, &result);
    if (!opened) return result;
    CSpreadSheet& sheet = *opened;
    const int rows = sheet.GetTotalRows();
    const size_t header = sheet.GetFieldNames().size();
    std::unique_ptr<OdbcTransaction> transaction = reportimport::BeginImport(pDoc);
    std::vector<std::string> fields;
    // The export's last line is its trailer ("END" and empty fields, or a count), never a
    // pupil: lines 2 to the last but one, blank lines at the end not counted.
    int last = rows;
    while (last > 1 && sheet.ReadRow(fields, last) && IsBlankRow(fields)) --last;
    for (int line = 2; line < last; ++line) {
      pDoc->SetWaitPos(line);
      if (!sheet.ReadRow(fields, line)) break;
      if (fields.size() < minFields || IsTrailer(fields, header)) continue;
      row(fields);
    }
    reportimport::CommitImport(pDoc, transaction, method);
    return 1;
  });
}

void CExportDlg::AskWSReportQuestions(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  const struct {
    const char* name;
    const char* report;
    int columns;
  } exports[] = {{kPupilExport, "Student", 8}, {kParentExport, "Parent", 21}};
  for (const auto& e : exports) {
    const std::string file = WSFileName(e.name);
    if (!FindReportFile(pDoc->SheetFileName, e.name + reportimport::Today("%d%m%Y"), ".CSV"))
      continue;
    reportimport::Guarded(pDoc, "AskWSReportQuestions", 0, [&] {
      std::unique_ptr<CSpreadSheet> sheet = reportimport::OpenReport(pDoc, file);
      const int found = sheet->GetTotalColumns();
      // An export the load refuses in words anyway is asked nothing about.
      if (sheet->GetTotalRows() > 1 && found >= (e.columns == 8 ? 7 : e.columns) &&
          !sheet->EndsInsideALine())
        AcceptDate(*this, pDoc, file, (std::string(e.report) + " Report").c_str());
      return 0;
    });
  }
}

int CExportDlg::GetWSStudentData(CParvistoPDoc* pDoc) {
  auto readRow = [&](const std::vector<std::string>& row) {
    auto clean = [&](size_t index) { return pDoc->CleanString(Field(row, index), 0); };
    m_Import.RecID = clean(0);
    m_Import.Forename = clean(1);
    m_Import.Surname = clean(2);
    m_Import.Yr = clean(3);
    m_Import.Reg = clean(4);
    m_Import.House = clean(5);
    if (m_Import.RecID.empty())
      ClearImportRecord();
    else
      WriteWSStudentRecord();
  };
  return ReadWSContactExport(pDoc, kPupilExport, "Reading Student Data", "GetWSStudentData",
                             "Student", 8, 0, readRow);
}

void CExportDlg::WriteWSStudentRecord() {
  InsertPupilRow();
  ClearImportRecord();
}

int CExportDlg::GetWSParentData(CParvistoPDoc* pDoc) {
  return ReadWSContactExport(
      pDoc, kParentExport, "Reading Parent Contact Data", "GetWSParentData", "Parent", 21, 9,
      [&](const std::vector<std::string>& row) {
        auto clean = [&](size_t index) { return pDoc->CleanString(Field(row, index), 0); };
        ReportImportRecord& r = m_Import;
        r.RecID = clean(0);
        struct Slot {
          ReportImportRecord::Contact* contact;
          size_t first;
          std::string responsibility;
        } slots[2] = {{&r.Par1, 1, Upper(clean(9))}, {&r.Par2, 11, Upper(clean(19))}};
        for (Slot& slot : slots) {
          ReportImportRecord::Contact& c = *slot.contact;
          c.FirstName = clean(slot.first);
          c.LastName = clean(slot.first + 1);
          c.Title = clean(slot.first + 2);
          c.HomeNo = clean(slot.first + 3);
          c.WorkNo = clean(slot.first + 4);
          c.MobileNo = clean(slot.first + 5);
          c.Email = clean(slot.first + 6);
          c.Rel = clean(slot.first + 7);
        }
        if (r.RecID.empty()) {
          ClearImportRecord();
          return;
        }
        for (Slot& slot : slots) {
          ReportImportRecord::Contact& c = *slot.contact;
          if ((pDoc->ParResp == 0 && slot.responsibility != "TRUE") ||
              (pDoc->ParResp == 1 && GetRelationSelected(c.Rel) != 1)) {
            const std::string rel = c.Rel;
            c = ReportImportRecord::Contact();
            c.Rel = rel;
          }
        }
        WriteWSParentRecord();
      });
}

void CExportDlg::WriteWSParentRecord() {
  InsertContactRow(m_Import.Par2.Email);
  ClearImportRecord();
}

int CExportDlg::GetWSRelationCodes(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  const std::string file = WSFileName(kParentExport);
  if (!StartReader(*this, pDoc, "Reading Relation Codes Data", kParentExport)) {
    ReportMissing(pDoc, file);
    return -1;
  }
  return reportimport::Guarded(pDoc, "GetWSRelationCodes", 0, [&] {
    std::unique_ptr<CSpreadSheet> report = reportimport::OpenReport(pDoc, file);
    CSpreadSheet& sheet = *report;
    ClearImportRecord();
    const int rows = sheet.GetTotalRows();
    if (rows <= 1 || sheet.GetTotalColumns() < 21) {
      pDoc->WriteLogAndShow(
          "Parvisto did not detect any valid data from file: " + reportimport::WithoutCsv(file) +
          ".CSV\n\nPlease save your report files in Vadide Zuzuze, then "
          "re-try Parvisto.");
      return -1;
    }
    std::unique_ptr<OdbcTransaction> transaction = reportimport::BeginImport(pDoc);
    std::vector<std::string> row;
    for (int line = 2; line <= rows; ++line) {
      pDoc->SetWaitPos(line);
      if (!sheet.ReadRow(row, line)) break;
      if (row.size() > 8) {
        AddRelationCode(pDoc, pDoc->CleanString(Field(row, 8), 0));
        if (row.size() > 18) AddRelationCode(pDoc, pDoc->CleanString(Field(row, 18), 0));
      } else {
        pDoc->WriteLog("Row size too short: " + std::to_string(row.size()));
      }
    }
    reportimport::CommitImport(pDoc, transaction, "GetWSRelationCodes");
    return 0;
  });
}

int CExportDlg::GetAbsentWSStudents(CParvistoPDoc* pDoc, int mode) {
  m_pDoc = pDoc;
  const std::string file = WSFileName(kAttendanceExport);
  // A register that is not the whole of today's is no answer: a command lists nobody from
  // it and says so (core/FetchStep.h).
  auto notWhole = [&](const std::string& why) {
    CFetchStep::NotAnswered("Vadide Zuzuze attendance register",
                            "the attendance register " + file + " " + why);
    return -1;
  };
  if (!StartReader(*this, pDoc, "Reading Absence Data", kAttendanceExport)) {
    pDoc->WriteLogAndShow("Parvisto did not find the file called " +
                          reportimport::WithoutCsv(file) +
                          ".csv\n\nPlease re-save your contacts report in Vadide Zuzuze");
    return notWhole("was not found");
  }
  int count = 0;
  return reportimport::Guarded(pDoc, "GetAbsentWSStudents", count, [&] {
    std::unique_ptr<CSpreadSheet> report = reportimport::OpenReport(pDoc, file);
    CSpreadSheet& sheet = *report;
    ClearImportRecord();
    const int rows = sheet.GetTotalRows();
    // Bytes that are no text are no register without absences.
    if (!sheet.GetNotTextReason().empty()) {
      pDoc->WriteLog("Parvisto could not read the file " + file +
                     " as text: " + sheet.GetNotTextReason());
      return notWhole("could not be read as text (" + sheet.GetNotTextReason() +
                      "): please save it in Vadide Zuzuze again, as a CSV file");
    }
    if (rows <= 1) {
      pDoc->WriteLogAndShow("Parvisto did not detect any valid data from file: " + file +
                            "\n\nPlease save your attendance register in Vadide Zuzuze, then "
                            "re-try Parvisto.");
      return notWhole("holds no data");
    }
    if (sheet.EndsInsideALine()) {
      pDoc->WriteLogAndShow("Parvisto did not detect any valid data from file: " + file +
                            "\n\nThe file ends in the middle of a line: please save your "
                            "attendance register in Vadide Zuzuze again");
      return notWhole("ends in the middle of a line");
    }
    const std::string date = GetReportFileDate(file);
    if (date != reportimport::Today("%d-%m-%Y")) {
      const std::string text = "Please note that the Absence Report\nRead from : " + file +
                               "\nIs dated " + date +
                               " which doesnt agree with todays date\nPlease obtain an Absence "
                               "Report for today";
      pDoc->WriteLog(text);
      pDoc->MessageBox(text, "Parvisto", MB_OK | MB_ICONERROR);
      pDoc->ShowErrorMessage(448);
      notWhole("is dated " + date + ", not today");
      return 0;
    }
    const size_t header = sheet.GetFieldNames().size();
    std::unique_ptr<OdbcTransaction> transaction = reportimport::BeginImport(pDoc);
    std::vector<std::string> row;
    for (int line = 2; line <= rows; ++line) {
      pDoc->SetWaitPos(line);
      if (!sheet.ReadRow(row, line)) break;
      if (IsTrailer(row, header)) continue;
      // A register line without both marks stops the reader; in a command nothing read
      // before it is kept either.
      if (row.size() < 3) {
        pDoc->WriteLog("Unspecified error in GetAbsentWSStudents");
        notWhole("has a line without both marks (line " + std::to_string(line) + ")");
        break;
      }
      const std::string recId = pDoc->CleanString(Field(row, 0), 0);
      const std::string amMark = pDoc->CleanString(Field(row, 1), 0);
      const std::string pmMark = pDoc->CleanString(Field(row, 2), 0);
      const bool lates = mode == 1;
      const int first = lates ? pDoc->LATE : pDoc->AM;
      const int second = lates ? pDoc->LATEPM : pDoc->PM;
      std::string session;
      if (mode == 0 || mode == 1) {
        if (first != 0 || second != 0)
          for (const std::string& code :
               reportimport::SplitCodes(lates ? pDoc->LateCodes : pDoc->ReasonCodes)) {
            if (reportimport::EqualsCode(amMark, code) && first != 0)
              session = lates ? "LATE AM" : "AM";
            else if (reportimport::EqualsCode(pmMark, code) && second != 0)
              session = lates ? "LATE PM" : "PM";
            if (!session.empty()) break;
          }
      }
      if (session.empty()) continue;
      if (pDoc->AddStudent(recId, session, amMark + pmMark) != 0)
        ++count;
      else
        pDoc->WriteLog("Failed to add : " + recId);
    }
    reportimport::CommitImport(pDoc, transaction, "GetAbsentWSStudents");
    return count;
  });
}
