/*
 * Searches Temp2 for pupils by surname and keeps the one the user picks. DoModal runs Search,
 * sends m_Lines to the dialog as text, and passes the returned row number to Confirm, which copies
 * that line into the result members. The number counts m_Lines, so its order must stay as sent. A
 * call that ends in IDCANCEL leaves the result members untouched.
 */
#include "reports/Wizard2a.h"

#include <cstdlib>
#include <map>

#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/Prompter.h"

namespace {

// A pupil is left out by a filter row of this workstation of the given kind; a pupil
// without that value is never left out by it.
std::string NotFiltered(const char* column, const char* kind) {
  // Adds one ? for the workstation, so the parameters must match the number of calls. Both NULL
  // tests matter: in SQL a NULL value, or a NULL in the filter list, keeps NOT IN from being true,
  // which would drop the pupil.
  return std::string(" AND ([") + column + "] IS NULL OR [" + column +
         "] NOT IN ( SELECT [FilterData] from [Filter] WHERE " + kind +
         "[WSID]=? AND [FilterData] IS NOT NULL))";
}

std::string OneLine(std::string text) {
  // Tabs part the cells and newlines the rows, so one inside a name would shift the columns.
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

int CWizard2a::DoModal(CParvistoPDoc* pDoc, const std::string& search, int noteMode) {
  m_pDoc = pDoc;
  m_strSearch = search;
  m_nNoteMode = noteMode;
  m_strWSID = std::to_string(pDoc->WSID);
  Search();
  std::string rows;
  for (const Line& l : m_Lines)
    rows += OneLine(l.forename) + "\t" + OneLine(l.surname) + "\t" + OneLine(l.cls) + "\t" +
            OneLine(l.id) + "\n";
  std::map<std::string, std::string> fields = {
      {"Rows", rows},
      {"NoMatch", m_bNoMatch ? "1" : "0"},
      {"NoteMode", std::to_string(noteMode)},
      {"Selected", "-1"},
      {"HelpURL", "https://" + pDoc->m_strHelpHost + "/2006/help/logged_in/menus.cfm#repwiz"}};
  if (pDoc->Prompter().RunDialog("CWizard2a", fields) != IDOK) return IDCANCEL;
  return Confirm(std::atoi(fields["Selected"].c_str())) ? IDOK : IDCANCEL;
}

void CWizard2a::Search() {
  m_Lines.clear();
  m_bNoMatch = true;
  std::string text = m_strSearch;
  for (char& c : text)
    if (c == '*') c = '%';
  text = m_pDoc->CleanString(text, 0);

  const bool byKind = m_pDoc->Filtersetup != 0;
  std::string sql =
      "SELECT [Forename], [Surname], [Yr_Reg],[RecID] FROM Temp2 WHERE [Surname] LIKE ?";
  std::vector<OdbcParam> params = {OdbcParam::Text(text)};
  const auto ws = OdbcParam::Int(m_pDoc->WSID);
  if (byKind) {
    sql += NotFiltered("Yr", "ID=1 AND ") + NotFiltered("Reg", "ID=0 AND ") +
           NotFiltered("House", "ID=2 AND ") + NotFiltered("RecID", "ID=3 AND ");
    // Bound by position: the surname first, then one workstation number per filter.
    params.insert(params.end(), 4, ws);
  } else {
    sql += NotFiltered("Yr_Reg", "") + NotFiltered("RecID", "");
    params.insert(params.end(), 2, ws);
  }

  OdbcSession* session = m_pDoc->GetLocalSession();
  OdbcQuery query;
  if (!session || FAILED(query.Open(*session, sql, params))) {
    m_pDoc->WriteLog("Confirm pupil: the search failed" +
                     (session ? ": " + session->LastErrorText() : std::string()));
  } else {
    for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
      Line l{query.GetText(0), query.GetText(1), query.GetText(2), query.GetText(3)};
      m_pDoc->WriteLog("Enum found: " + l.id + " " + l.cls + " " + l.surname + " " + l.forename);
      m_Lines.push_back(std::move(l));
    }
  }
  if (!m_Lines.empty()) {
    m_bNoMatch = false;
    return;
  }
  // Reached after a failed query too. m_bNoMatch is still true, so Confirm refuses this line.
  m_Lines.push_back(Line{kNoMatch, "", "", ""});
}

bool CWizard2a::Confirm(int index) {
  if (m_bNoMatch || index < 0 || static_cast<size_t>(index) >= m_Lines.size()) return false;
  const Line& l = m_Lines[static_cast<size_t>(index)];
  m_strRecID = l.id;
  m_strSurname = l.surname;
  m_strForename = l.forename;
  m_strClass = l.cls;
  m_pDoc->WriteLog("Selected Student: " + m_strRecID + " " + m_strSurname + " " + m_strForename +
                   " " + m_strClass);
  return true;
}
