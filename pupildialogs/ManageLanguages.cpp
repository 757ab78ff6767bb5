/*
 * Gives chosen pupils a new language, first in the local tables and then through an upload.
 * Lookups in the base class reach MakeCandidate, which swaps the stored language ID for its
 * description. Each move into m_Chosen also appends the pupil's RecID to m_UploadList; OnChange
 * updates the rows in m_Chosen but uploads the whole of m_UploadList. OnInitDialog has to run
 * first, because OnChange does nothing while m_nLanguage is still -1.
 */
#include "pupildialogs/ManageLanguages.h"

#include <algorithm>

#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/Prompter.h"
#include "pupildialogs/DialogQueries.h"

using pupildialogs::PickerRow;

const char* const CManageLanguagesDlg::kHeadings =
    "Last Name,110;First Name,110;Class,0;ID,0;ParID,0;House,0;Language,100;Yr,30;Reg,30";

CManageLanguagesDlg::CManageLanguagesDlg(CParvistoPDoc& doc)
    : CPupilPicker(doc, pupildialogs::PickerKind::Languages) {}

void CManageLanguagesDlg::OnInitDialog() {
  m_Buttons = pupildialogs::PickerButtons();
  Start();
  m_Languages.clear();
  m_nLanguage = -1;
  // Stopping at the first empty description, instead of skipping it, keeps positions in
  // m_Languages equal to positions in the document's table. OnChange relies on that when it uses
  // m_nLanguage as an index there.
  for (int i = 0; i < m_doc.m_nLanguageCount && i < kLanguageCapacity && i < 20; ++i) {
    const LanguageEntry& e = m_doc.m_Languages[i];
    if (e.Description.empty()) break;
    if (e.LanguageID == m_doc.DefaultScriptID && m_nLanguage < 0) m_nLanguage = i;
    m_Languages.push_back(e.Description);
  }
  // Without an entry for the default script the first one is chosen, so m_nLanguage stays -1 only
  // when the list is empty.
  if (m_nLanguage < 0 && !m_Languages.empty()) m_nLanguage = 0;
}

// Looks the stored ID up in the document's table. Text that is not an integer, or an ID the table
// lacks, comes back unchanged, so the cell still shows what was stored.
std::string CManageLanguagesDlg::Description(const std::string& stored) const {
  long long id = 0;
  if (ParseStrictInteger(stored, &id))
    for (int i = 0; i < m_doc.m_nLanguageCount && i < kLanguageCapacity; ++i) {
      const LanguageEntry& e = m_doc.m_Languages[i];
      if (e.Description.empty()) break;
      if (e.LanguageID == id) return e.Description;
    }
  return stored;
}

PickerRow CManageLanguagesDlg::MakeCandidate(const std::vector<std::string>& result) {
  PickerRow row{{result[0], result[1], ClassText(result[2], result[8]), result[3], result[4],
                 result[5], Description(result[6]), result[7], result[8]}};
  return row;
}

void CManageLanguagesDlg::OnAddSelected(std::vector<int> rows) {
  // The bottom-most selected row goes to the top first, so the run keeps its order.
  for (int r : pupildialogs::BottomUp(std::move(rows), m_Candidates.size())) {
    // Erasing from the bottom keeps the positions still to come valid: with rows 1 and 3, removing
    // 3 does not shift 1. Each row is inserted at the front, so 3 then 1 ends as 1, 3.
    const PickerRow row = ToChosen(m_Candidates[static_cast<size_t>(r)]);
    m_UploadList.push_back(row[kColRecID]);
    m_Chosen.insert(m_Chosen.begin(), row);
    m_Candidates.erase(m_Candidates.begin() + r);
  }
  m_nSelected = 0;
  m_Buttons.addSelected = false;
  m_Buttons.removeAll = true;
}

void CManageLanguagesDlg::OnDblClkCandidates(std::vector<int> rows) {
  std::vector<int> order = pupildialogs::BottomUp(std::move(rows), m_Candidates.size());
  std::vector<PickerRow> moved;
  for (int r : order) {
    // Inserting at the front turns the bottom-up order round again, so rows 3 and 1 are appended
    // to the chosen list as 1, 3.
    moved.insert(moved.begin(), ToChosen(m_Candidates[static_cast<size_t>(r)]));
    m_Candidates.erase(m_Candidates.begin() + r);
  }
  for (const PickerRow& row : moved) {
    m_UploadList.push_back(row[kColRecID]);
    m_Chosen.push_back(row);
  }
  m_nSelected = 0;
  m_Buttons.removeAll = !m_Chosen.empty();
}

void CManageLanguagesDlg::OnAddAll() {
  // The IDs have to be collected before the base call, which empties m_Candidates.
  for (const PickerRow& row : m_Candidates) m_UploadList.push_back(row[kColRecID]);
  CPupilPicker::OnAddAll();
  m_nSelected = 0;
}

void CManageLanguagesDlg::OnRemoveAll() {
  CPupilPicker::OnRemoveAll();
  m_Buttons.addAll = true;
  m_nSelected = 0;
}

void CManageLanguagesDlg::OnClickCandidates(int selectedCount) {
  CPupilPicker::OnClickCandidates(selectedCount);
  // UpdateSelectedCount is empty in this dialog, so m_nSelected changes only where a handler sets
  // it.
  m_nSelected = selectedCount;
  m_nListed = static_cast<int>(m_Candidates.size());
}

void CManageLanguagesDlg::OnChange() {
  if (m_nLanguage < 0 || m_nLanguage >= m_doc.m_nLanguageCount) return;
  const LanguageEntry language = m_doc.m_Languages[m_nLanguage];
  // Counted now because m_Chosen is cleared before the closing message needs the number.
  const size_t n = m_Chosen.size();
  for (const PickerRow& chosen : m_Chosen) {
    const std::string recId = pupildialogs::SqlLiteral(chosen[kColRecID]);
    const std::string id = std::to_string(language.LanguageID);
    pupildialogs::Execute(m_doc, "UPDATE Temp2 SET language =" + id + " WHERE RecID = " + recId);
    pupildialogs::Execute(m_doc,
                          "UPDATE CurrentDay SET language =" + id + " WHERE RecID = " + recId);
    m_doc.WriteLog("Language setting changed for:" + chosen[kColSurname] + " " +
                   chosen[kColForename] + " " + chosen[kColRecID]);
    PickerRow row = chosen;
    row.cells[kColLanguage] = language.Description;
    // Keeps the class cell in line with ClassText, which shows Reg under this setting.
    if (m_doc.Filtersetup == 1) row.cells[kColClass] = row[kColReg];
    m_Candidates.push_back(row);
  }
  std::string listText;
  // Builds a quoted list for the log only; the IDs A1 and O'B give 'A1','O''B'.
  for (const std::string& id : m_UploadList)
    listText += (listText.empty() ? "'" : ",'") + pupildialogs::ReplaceAll(id, "'", "''") + "'";
  m_doc.ShowWait("Applying Changes");
  m_doc.WriteLog("RecList: " + listText);
  m_doc.UploadMotherTongue(m_UploadList, 0);
  if (m_doc.m_bMotherTongueAccepted != 0)
    m_doc.MessageBox("Language scripts changed OK", "Parvisto", MB_OK | MB_ICONINFORMATION);
  m_doc.CloseWait();
  m_Chosen.clear();
  m_doc.RefreshViews();
  m_doc.MessageBox(std::to_string(n) + " Students Language changed", "Parvisto",
                   MB_OK | MB_ICONINFORMATION);
}
