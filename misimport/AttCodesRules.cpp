/*
 * Keeps a working copy of the attendance codes while they are edited, and replaces the stored
 * codes only on a successful save. OnInitDialog copies the document's table into m_Rows; adding,
 * updating and deleting change that copy and set m_bChanged. OnSave writes the rows through
 * WriteCodeFile first and refills the document's table afterwards, so a failed write leaves both
 * the file and the table as they were. The enabled flags are recomputed by each handler, and
 * LoadRow carries a row into the edit boxes.
 */
#include "misimport/AttCodesRules.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cmis/CMIS.h"
#include "controls/SortListRules.h"
#include "core/AttendanceCodeFile.h"
#include "core/ParvistoPDoc.h"
#include "platform/FileLookup.h"
#include "platform/PathMap.h"
#include "platform/PlainFile.h"
#include "platform/Prompter.h"

namespace {

const char* const kSaveFailed =
    "Failed to update Attendance code file\n\nPlease try again\n\nYou may need to be logged onto "
    "the pc with admin rights to perform this task";

}  // namespace

// The folder is returned unmapped, with a backslash in it; WriteCodeFile passes it through MapPath
// before use, while OnSave logs it as it stands.
std::string CAttCodesRules::CodeFileFolder(const CParvistoPDoc& doc) {
  // SIMS and CMIS schools keep the file beside their MIS; every other school in the
  // shared data folder, as the code loading reads it.
  if (doc.InterfaceType == 1 || doc.InterfaceType == 2) return doc.SIMSServer + "\\Parvisto";
  return doc.DataFilePath;
}

void CAttCodesRules::OnInitDialog() {
  m_Rows.clear();
  for (const AttendanceCodeEntry& e : m_pDoc->m_AttCodes) {
    // The first empty code marks the end of the table, so entries must lie without gaps; OnSave
    // writes them that way.
    if (e.Code.empty()) break;
    m_Rows.push_back({e.Code, e.Name});
  }
  m_bReadFromFile = m_pDoc->ReadINICodes != 0;
  m_bListEnabled = m_bEditsEnabled = m_bReadFromFile;
  if (!m_bReadFromFile) m_Rows.clear();
  m_bSave = m_bReadFromFile;
  m_bAdd = m_bUpdate = m_bDelete = m_bClear = false;
}

// Typing a code switches Update off, and a later change to the description switches it on again if
// both boxes are filled. OnUpdate therefore still has to check that the code is in the list.
void CAttCodesRules::OnChangeCode() {
  const bool both = !m_Code.empty() && !m_Description.empty();
  m_bAdd = m_bClear = both;
  m_bUpdate = false;
}

void CAttCodesRules::OnChangeDescription() {
  const bool both = !m_Code.empty() && !m_Description.empty();
  m_bAdd = m_bClear = m_bUpdate = both;
}

// The comparison is exact, so "b" and "B" are two codes. On a duplicate the boxes keep their text,
// so that the user can correct it.
void CAttCodesRules::OnAdd() {
  m_nSelect = -1;
  for (const AttCodeRow& row : m_Rows) {
    if (row.Code == m_Code) {
      m_pDoc->MessageBox("This code already exists - please enter another code", "Parvisto", MB_OK);
      return;
    }
  }
  m_Rows.push_back({m_Code, m_Description});
  std::vector<std::string> codes;
  for (const AttCodeRow& row : m_Rows) codes.push_back(row.Code);
  const std::vector<size_t> order = controls::SortOrder(codes, true);
  std::vector<AttCodeRow> sorted;
  for (size_t i : order) {
    // The new row was appended last, so its old index is size - 1, and the number of rows already
    // placed is its new position. With "A", "C" and a new "B" in the order 0, 2, 1, index 2 comes
    // up when one row is placed, and m_nSelect becomes 1.
    if (i == m_Rows.size() - 1) m_nSelect = static_cast<int>(sorted.size());
    sorted.push_back(m_Rows[i]);
  }
  m_Rows = std::move(sorted);
  m_Code.clear();
  m_Description.clear();
  m_bAdd = m_bUpdate = m_bClear = false;
  m_bChanged = 1;
}

// The code is the key and only its description is replaced; to change a code itself, the row must
// be deleted and added anew.
void CAttCodesRules::OnUpdate() {
  m_bChanged = 1;
  for (AttCodeRow& row : m_Rows) {
    if (row.Code != m_Code) continue;
    row.Description = m_Description;
    m_Code.clear();
    m_Description.clear();
    m_bAdd = m_bUpdate = m_bClear = m_bDelete = false;
    return;
  }
  m_pDoc->MessageBox("Update failed - code doesnt exist - use 'Add' button", "Parvisto", MB_OK);
  m_bUpdate = m_bDelete = false;
}

void CAttCodesRules::OnDelete(const std::vector<int>& selected) {
  std::vector<int> rows = selected;
  // Sorting through reverse iterators puts the highest row first, so that an erase does not shift
  // rows still to be erased: for rows 1 and 3, row 3 goes before row 1. Duplicates are removed, or
  // the second erase would hit the row that moved up.
  std::sort(rows.rbegin(), rows.rend());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int row : rows)
    if (row >= 0 && static_cast<size_t>(row) < m_Rows.size()) m_Rows.erase(m_Rows.begin() + row);
  m_bUpdate = m_bDelete = false;
  m_Code.clear();
  m_Description.clear();
  m_bChanged = 1;
}

void CAttCodesRules::OnClear() {
  m_Code.clear();
  m_Description.clear();
  m_bAdd = m_bUpdate = m_bClear = false;
}

// Unticking empties the list on screen but leaves m_AttCodes and the file alone. SaveSettings
// comes last because WriteBack and ReadINICodes must hold their new values by then.
void CAttCodesRules::OnReadFromFile(bool checked) {
  if (checked) {
    m_pDoc->MessageBox(
        "Attendance codes are set to read from your own selections\n\nPlease restart Parvisto for "
        "setting to take effect",
        "Parvisto", MB_OK);
    m_bSave = m_bListEnabled = m_bEditsEnabled = true;
    m_pDoc->WriteBack = 3;
  } else {
    m_pDoc->MessageBox("Attendance codes are set to read from your schools database", "Parvisto",
                       MB_OK);
    m_bSave = false;
    m_pDoc->WriteBack = 2;
    m_bListEnabled = m_bEditsEnabled = false;
    m_Rows.clear();
  }
  m_bReadFromFile = checked;
  m_pDoc->ReadINICodes = checked ? 1 : 0;
  m_pDoc->SaveSettings(0);
}

// Does no range check of its own: each caller tests the row first.
void CAttCodesRules::LoadRow(int row) {
  m_Code = m_Rows[static_cast<size_t>(row)].Code;
  m_Description = m_Rows[static_cast<size_t>(row)].Description;
}

void CAttCodesRules::OnListClick(int row) {
  if (row < 0 || static_cast<size_t>(row) >= m_Rows.size()) return;
  LoadRow(row);
  m_bUpdate = m_bDelete = m_bClear = true;
}

void CAttCodesRules::OnListKeyDown(int selectionMark, bool up) {
  if (selectionMark < 0) return;
  // The mark is still the row before the key takes effect, so the neighbour is loaded. Up from row
  // 0 gives -1 and Down from the last row gives the row count; both leave the boxes unchanged.
  const int row = up ? selectionMark - 1 : selectionMark + 1;
  if (row < 0 || static_cast<size_t>(row) >= m_Rows.size()) return;
  LoadRow(row);
  m_bUpdate = m_bDelete = true;
}

void CAttCodesRules::OnEdit(int firstSelected) {
  if (firstSelected < 0 || static_cast<size_t>(firstSelected) >= m_Rows.size()) return;
  LoadRow(firstSelected);
}

// The new list goes to a file of its own first, which then takes the old file's place, so
// that a failed save leaves the old codes whole.
bool CAttCodesRules::WriteCodeFile(std::string* error) {
  const std::string folder = pv::MapPath(CodeFileFolder(*m_pDoc));
  const std::string path = pv::ResolvePathNoCase(pv::JoinPath(folder, "Attcodes.ini"));
  // The new file lies in the same folder as the old one, so that the rename below stays on one
  // volume.
  const std::string fresh = path + ".new";
  std::string text;
  for (const AttCodeRow& row : m_Rows)
    text += CAttendanceCodeFile::FormatLine(row.Code, row.Description, m_pDoc->InterfaceType);
  CPlainFile file;
  if (!file.Open(fresh, FileOpenMode::CreateEmpty) || !file.Write(text)) {
    *error = file.LastErrorText();
    file.Close();
    DeleteOneFile(fresh);
    return false;
  }
  // The contents are forced to disk before the rename; otherwise a power failure could leave the
  // real name on a file whose contents never arrived.
  if (!file.Close() || !SyncFileToDisk(fresh)) {
    *error = "the new file could not be written to the disk";
    DeleteOneFile(fresh);
    return false;
  }
  std::error_code ec;
  // This replaces an existing file, and with the error_code form a failure is reported in `ec`
  // instead of being thrown.
  std::filesystem::rename(fresh, path, ec);
  if (ec) {
    *error = ec.message();
    DeleteOneFile(fresh);
    return false;
  }
  return true;
}

bool CAttCodesRules::OnSave() {
  m_pDoc->WriteLog("Saving new attendance codes");
  if (m_Rows.size() > kMaxCodes) {
    m_pDoc->WriteLog("Attendance codes not saved: " + std::to_string(m_Rows.size()) +
                     " codes, at most 200 can be kept");
    m_pDoc->MessageBox(
        "Parvisto can keep at most 200 attendance codes\n\nPlease delete some codes and save "
        "again",
        "Parvisto", MB_OK);
    return false;
  }
  std::string error;
  if (!WriteCodeFile(&error)) {
    m_pDoc->WriteLog("Existing file did not delete path: " + CodeFileFolder(*m_pDoc) +
                     "\\Attcodes.ini " + error);
    m_pDoc->MessageBox(kSaveFailed, "Parvisto", MB_OK);
    return false;
  }
  // The whole table is blanked first; after a save of fewer codes than before, old entries would
  // otherwise follow the new ones.
  for (AttendanceCodeEntry& e : m_pDoc->m_AttCodes) e = AttendanceCodeEntry();
  const std::string separator =
      m_pDoc->InterfaceType == CAttendanceCodeFile::kSEEMIS ? " = " : " - ";
  for (size_t i = 0; i < m_Rows.size(); ++i) {
    m_pDoc->WriteLog(m_Rows[i].Code + separator + m_Rows[i].Description);
    m_pDoc->m_AttCodes[i].Code = m_Rows[i].Code;
    m_pDoc->m_AttCodes[i].Name = m_Rows[i].Description;
  }
  // A CMIS school's absence search goes by the codes' CMIS categories, which the file does
  // not hold: they are taken again now rather than at the next start.
  if (m_pDoc->m_nMISKind == 1) CCMIS().FillCategoryValues(m_pDoc);
  m_pDoc->MessageBox("Attendance codes amended ok", "Parvisto", MB_OK);
  // Cleared on success alone, so after a failed save OnCloseButton still asks about the changes.
  m_bChanged = 0;
  return true;
}

void CAttCodesRules::OnCloseButton() {
  if (m_bChanged == 1 &&
      m_pDoc->MessageBox("Do you want to save changes?", "Parvisto", MB_YESNO) == IDYES)
    OnSave();
}
