// The document's doors to the report-file imports: each builds an export-dialog object for
// the one call.
#include "core/CommandWriteLock.h"
#include "core/ParvistoPDoc.h"
#include "mis/ExportDlg.h"
#include "mis/ReportPupilLoad.h"
#include "platform/Opener.h"
#include "platform/PlainFile.h"
#include "platform/Prompter.h"

namespace mis {

namespace {

// The pupils without a contact of the last load whose question is still to be asked.
int g_withoutParentsToAsk = 0;

}  // namespace

int LoadSEEMISPupils(CParvistoPDoc* doc) {
  g_withoutParentsToAsk = 0;
  {
    CExportDlg dlg;
    dlg.GetSEEMISStudentData(doc);
  }
  CExportDlg dlg;
  const int without = dlg.ReportStudentsWithoutMainContact(doc);
  if (without > 0) {
    doc->WriteLog(std::to_string(without) + "Students have no valid parent data - warning given");
    g_withoutParentsToAsk = without;
    // No other workstation waits on the office's answer.
    if (!doc->HoldsDatabase()) AskAboutPupilsWithoutParents(doc);
  }
  return 1;
}

void AskAboutPupilsWithoutParents(CParvistoPDoc* doc) {
  const int without = g_withoutParentsToAsk;
  g_withoutParentsToAsk = 0;
  if (without <= 0) return;
  const int answer = doc->MessageBox("Parvisto has detected " + std::to_string(without) +
                                         " student(s) have not got any valid parent data\n\nDo "
                                         "you want to view this report?",
                                     "Parvisto", MB_YESNO | MB_ICONQUESTION);
  if (answer == IDYES) doc->Opener().Open(doc->LogFilePath + "\\NoParents.txt");
}

void AskReportQuestions(CParvistoPDoc* doc) {
  CExportDlg dlg;
  if (doc->InterfaceType == 8)
    dlg.AskSEEMISReportQuestion(doc);
  else if (doc->InterfaceType == 11)
    dlg.AskWSReportQuestions(doc);
}

int LoadWSPupils(CParvistoPDoc* doc) {
  int result = 0;
  {
    CExportDlg dlg;
    result = dlg.GetWSStudentData(doc);
  }
  if (result >= 0) {
    CExportDlg dlg;
    // Pupils without their contacts are no day's list: the load counts as failed.
    if (dlg.GetWSParentData(doc) < 0) return 0;
  }
  return result;
}

}  // namespace mis

int CParvistoPDoc::GetAbsentStudentsWS(int lates) {
  CExportDlg dlg;
  // The reader has told the user already when the register is missing or empty.
  const int added = dlg.GetAbsentWSStudents(this, lates);
  return added < 0 ? 0 : added;
}

int CParvistoPDoc::GetAttendanceReportPath(int lates) {
  if (SEEMISAttendPath.empty()) {
    // The office chooses with the database free: Get Absent has changed nothing yet, and
    // gives its lock back meanwhile.
    CRequestWithoutLock outside("the choice of the Attendance Report file");
    MessageBox("Please enter a path to the Attendance Report file", "Parvisto", MB_OK);
    std::string path = "*.txt";
    if (Prompter().ChooseFile("Open", "Text files (*.txt)|*.txt|All files (*.*)|*.*||", false,
                              path)) {
      SEEMISAttendPath = path;
      SaveSettings(0);
    }
  }
  CExportDlg dlg;
  const int added = dlg.GetSEEMISAbsences(this, lates);
  return added < 0 ? 0 : added;
}

void CParvistoPDoc::CloseNoParentsFile() {
  if (m_pNoParentsFile) m_pNoParentsFile->Close();
  m_pNoParentsFile.reset();
}
