/*
 * Keeps two in-memory lists of relationship codes in step with the Selected column of
 * CMISRelations. Load splits the table's rows between the lists; Add and Remove both go through
 * Move, which takes row positions, shifts those rows to the other list and updates the table as it
 * goes. Positions refer to the lists as they stand at the call, and OnOK has no list changes left
 * to save.
 */
#include "cmis/RelationsRules.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "cmis/CMIS.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"

void CRelationsRules::Load() {
  m_Available.clear();
  m_Used.clear();
  CCMIS::ForEachLocalRow(m_pDoc, "SELECT [RelCode],[RelName],[Selected] FROM [CMISRelations]",
                         [this](const CCMIS::Row& q) {
                           // The columns are numbered from 1 in the order of the SELECT, so
                           // reordering its fields means renumbering all three reads.
                           RelationRow row{CCMIS::Text(q, 1), CCMIS::Text(q, 2)};
                           (CCMIS::Int(q, 3) == 0 ? m_Available : m_Used).push_back(row);
                         });
}

bool CRelationsRules::Add(std::vector<long> selected) { return Move(std::move(selected), true); }

bool CRelationsRules::Remove(std::vector<long> selected) {
  return Move(std::move(selected), false);
}

bool CRelationsRules::Move(std::vector<long> selected, bool toUsed) {
  std::vector<RelationRow>& from = toUsed ? m_Available : m_Used;
  std::vector<RelationRow>& to = toUsed ? m_Used : m_Available;
  if (selected.empty()) {
    m_pDoc->MessageBox(toUsed ? "Please select a Relationship(s) to add to Used List"
                              : "Please select a Relationship(s) to remove from Used List",
                       "Parvisto", MB_OK);
    return false;
  }
  // From the last row to the first, so that removing a row keeps the others' positions.
  std::sort(selected.begin(), selected.end(), std::greater<long>());
  // A position given twice would otherwise also move the row that slid into its place: {2,0,2}
  // sorts to {2,2,0} and becomes {2,0}.
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  for (long at : selected) {
    if (at < 0 || static_cast<size_t>(at) >= from.size()) continue;
    // A copy, because the erase below removes the original while the log line after it still needs
    // the code and description.
    const RelationRow row = from[static_cast<size_t>(at)];
    const size_t start = row.Code.find_first_not_of(' ');
    // Leading spaces are dropped before the code is compared, stored or logged. A code of spaces
    // alone comes out empty, and its row stays where it is.
    const std::string code = start == std::string::npos ? std::string() : row.Code.substr(start);
    if (code.empty()) continue;
    const bool present =
        std::any_of(to.begin(), to.end(), [&](const RelationRow& r) { return r.Code == code; });
    // A code that the target list already holds is not added twice, but its row still leaves the
    // source list.
    if (!present) to.push_back({code, row.Description});
    if (OdbcSession* session = m_pDoc->GetLocalSession())
      session->ExecuteSQL("UPDATE [CMISRelations] SET [Selected]=? WHERE [RelCode]=?",
                          {OdbcParam::Int(toUsed ? 1 : 0), OdbcParam::Text(code)});
    if (toUsed) m_pDoc->WriteLog(code + ", " + row.Description + " Added to Used List");
    from.erase(from.begin() + at);
    if (!toUsed) m_pDoc->WriteLog(code + ", " + row.Description + " Removed from Used List");
  }
  return true;
}

void CRelationsRules::OnOK() {
  if (m_Used.empty())
    m_pDoc->MessageBox(
        "WARNING : No relationships selected\n\nThis will mean Parvisto will not be able to find "
        "parent contact information",
        "Parvisto", MB_OK);
  char line[96];
  std::snprintf(line, sizeof line, "Availabe relationships: %d Selected: %d",
                static_cast<int>(m_Available.size()), static_cast<int>(m_Used.size()));
  m_pDoc->WriteLog(line);
}

// Nothing changes unless the first question is answered Yes. After the delete, a new day can start
// from here only when no pupils are listed and the second question is also answered Yes.
void CRelationsRules::DeleteAll() {
  if (m_pDoc->MessageBox("Delete all relationships - Are you sure?", "Parvisto",
                         MB_YESNO | MB_ICONWARNING) != IDYES) {
    m_pDoc->WriteLog("Delete relationships button pressed, but user didnt confirm delete");
    return;
  }
  m_Available.clear();
  m_Used.clear();
  m_pDoc->WriteLog("Relationships deleted");
  m_pDoc->GetCurrentDayTable().ExecuteSQL("DELETE FROM [CMISRelations]");
  if (m_pDoc->m_nListedPupils > 0) {
    m_pDoc->MessageBox(
        "Relationships are deleted, setting will take effect from tomorrow\n\nIf you need "
        "setting to take effect now please select \n>Settings>Default Settings>Force New "
        "Day\n\nPlease note, doing that will mean any data presently in the 'Current Day' view "
        "will be deleted",
        "Parvisto", MB_YESNO | MB_ICONWARNING);
    return;
  }
  if (m_pDoc->MessageBox(
          "Relationships are deleted. \n\nPress 'Yes' for setting to take effect now. Pressing "
          "'No' will make them take effect from tomorrow",
          "Parvisto", MB_YESNO | MB_ICONWARNING) == IDYES)
    m_pDoc->OnForceNewDay();
}

void CRelationsRules::Help() {
  m_pDoc->Opener().Open("https://" + m_pDoc->m_strHelpHost + "/2006/help/logged_in/");
}
