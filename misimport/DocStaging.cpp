// The document's services on the day's pupil list (Temp2): the taken mark, counts, the
// year and registration-group lists and a pupil's parent record ids.
#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"

namespace {

// Opens the query and moves to its first row: false when it cannot be opened or is empty.
bool FirstRow(CParvistoPDoc& doc, OdbcQuery& query, const std::string& sql,
              const std::vector<OdbcParam>& params = {}) {
  OdbcSession* session = doc.GetLocalSession();
  return session != nullptr && SUCCEEDED(query.Open(*session, sql, params)) &&
         query.MoveFirst() == S_OK;
}

int RunLocal(CParvistoPDoc& doc, const std::string& sql, const std::vector<OdbcParam>& params) {
  OdbcSession* session = doc.GetLocalSession();
  if (session == nullptr) return 0;
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  table.m_hr = session->ExecuteSQL(sql, params);
  return table.m_hr == S_OK ? 1 : 0;
}

}  // namespace

int CParvistoPDoc::SetStudentSelected(const std::string& recId, int selected) {
  // Yes/no columns hold -1 for true, as the other writers of the pupil list store it.
  return RunLocal(*this, "UPDATE [Temp2] SET [Selected]=? WHERE [RecID] = ?",
                  {OdbcParam::Int(selected != 0 ? -1 : 0), OdbcParam::Text(recId)});
}

int CParvistoPDoc::DeselectAllStudents() {
  return RunLocal(*this, "UPDATE [Temp2] SET [Selected]=0", {});
}

void CParvistoPDoc::OnSetAllStudentsAvailable() {
  if (DeselectAllStudents() > 0)
    MessageBox("All students are now available to select", "Parvisto", MB_OK);
  else
    MessageBox("An error has occured while marking all students as available", "Parvisto", MB_OK);
}

int CParvistoPDoc::CountTemp2() {
  OdbcQuery query;
  return FirstRow(*this, query, "SELECT COUNT(*) FROM [Temp2]") ? query.GetInt(0) : 0;
}

int CParvistoPDoc::LogTemp2Count() {
  OdbcQuery query;
  if (!FirstRow(*this, query, "SELECT COUNT(*) FROM Temp2")) return 0;
  const int count = query.GetInt(0);
  WriteLog("Student records found in [Temp2]: " + std::to_string(count));
  return count;
}

int CParvistoPDoc::IsStudentInTemp2(const std::string& recId) {
  OdbcQuery query;
  return FirstRow(*this, query, "SELECT count(RecID) FROM Temp2 WHERE [RecID] = ?",
                  {OdbcParam::Text(recId)})
             ? query.GetInt(0)
             : 0;
}

void CParvistoPDoc::FillFilterList(const std::string& column) {
  // The column is one of the program's own names, never outside text.
  if (column != "Yr" && column != "Reg" && column != "Yr_Reg") return;
  OdbcSession* session = GetLocalSession();
  OdbcQuery query;
  if (session == nullptr ||
      FAILED(query.Open(
          *session, "SELECT DISTINCT [" + column + "] FROM Temp2 ORDER BY [" + column + "] ASC")))
    return;
  std::vector<std::string>& list = column == "Yr" ? m_YearList : m_RegList;
  list.clear();
  const std::string label = column == "Yr" ? "Yr: " : "Reg: ";
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
    WriteLog(label + query.GetText(0));
    list.push_back(query.GetText(0));
  }
}

std::string CParvistoPDoc::GetParentRecIDList(const std::string& recId) {
  OdbcQuery query;
  if (!FirstRow(*this, query, "SELECT ParentRecID, ParentRecID2 FROM Temp2 WHERE [RecID] = ?",
                {OdbcParam::Text(recId)}))
    return ",";
  return query.GetText(0) + "," + query.GetText(1);
}

int CParvistoPDoc::IsRelationSelected(const std::string& relationName, const std::string& kind) {
  if (kind != "1" && kind != "2") return 0;
  OdbcQuery query;
  return FirstRow(*this, query, "SELECT [Selected] FROM [CMISRelations] WHERE [RelName] = ?",
                  {OdbcParam::Text(relationName)})
             ? query.GetInt(0)
             : 0;
}
