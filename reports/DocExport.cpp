// The Export Data command of the document.
#include <cstdio>

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "reports/ReportDialogs.h"

void CParvistoPDoc::OnExportData() {
  WriteLog("Exporting data");
  CExcel excel(this);
  const int type = excel.AskReportType();
  if (type < 0) return;
  const std::string path = excel.ChooseExportFile();
  if (path.empty()) return;
  if (!excel.OpenFile(path)) return;
  const std::string query = excel.BuildQuery(type);
  excel.WriteLine(excel.GetHeaderLine(type));
  const int rows = excel.Export(query, type);
  // Until this call the header and rows are held only in memory; closing encodes them and writes
  // the file, so the user must not be told of the export before it.
  excel.CloseFile();
  char text[64];
  std::snprintf(text, sizeof text, "%d students exported to Excel file: \n\n", rows);
  WriteLog(text + path);
  MessageBox(text + path, "Parvisto", MB_OK);
}
