/*
 * Lists the blocked and the added contact numbers, lets the user add and delete them, and carries
 * each change into the call list. Blocks live in the table Restricted and added numbers in
 * UnRestricted; m_Rows mirrors both and keeps the number and pupil ID that identify a record. A
 * change goes to the database first, then to m_Rows, and last through ApplyToCallList, so a failed
 * statement leaves the other two as they were.
 */
#include "config/GlobalBlockPage.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "calllist/CallListRow.h"
#include "calllist/CallStatusRules.h"
#include "calllist/ContactCleanup.h"
#include "calllist/CurrentDayStatements.h"
#include "calllist/DbContactLookup.h"
#include "calllist/DocRuleSettings.h"
#include "calllist/ValidationPass.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"
#include "pupildialogs/DialogQueries.h"
#include "reports/Excel.h"

// The ID column has width 0: it is part of the list but takes no room on screen.
const CGlobalBlockPage::ColumnDef CGlobalBlockPage::kColumns[6] = {
    {"Block type", 80}, {"Last Name", 120},          {"First Name", 120},
    {"Class", 55},      {"Phone Number/Email", 100}, {"ID", 0}};

namespace {

constexpr int kExportBlocks = 2;
const char* const kGlobal = "GLOBAL";

// An entry whose StudentID matches no Temp2 record has no names to show, and gets dashes instead.
std::string Dash(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

void CGlobalBlockPage::OnInitDialog() {
  FillList();
  m_pDoc->WriteLog("Entered Global Block Dlg");
}

// The list is emptied first, so a failed query leaves it empty rather than outdated. BlockKind
// records which table a row came from; it also keeps the UNION, which drops identical rows, from
// merging a block with an added number that has the same data.
void CGlobalBlockPage::FillList() {
  m_Rows.clear();
  pupildialogs::Rows rows;
  if (!pupildialogs::QueryRows(
          *m_pDoc,
          "SELECT Temp2.Forename, Temp2.Surname, Temp2.Yr_Reg, Restricted.PhoneNo, "
          "Restricted.StudentID, 'REST' AS BlockKind FROM Restricted LEFT JOIN Temp2 ON "
          "Restricted.StudentID = Temp2.RecID UNION SELECT Temp2.Forename, Temp2.Surname, "
          "Temp2.Yr_Reg, UnRestricted.PhoneNo, UnRestricted.StudentID, 'ADDED' AS BlockKind FROM "
          "UnRestricted LEFT JOIN Temp2 ON UnRestricted.StudentID = Temp2.RecID ORDER BY Surname",
          &rows))
    return;
  for (const auto& r : rows) {
    if (r.size() < 6) continue;
    BlockRow row;
    const std::string& number = r[3];
    row.id = r[4];
    // The GLOBAL ID is tested first, so a blocked e-mail address for all pupils shows as GLOBAL
    // and not as EMAIL. The search for "@" begins at the second character, so there must be
    // something before it.
    if (row.id == kGlobal)
      row.type = kGlobal;
    else if (r[5] == "ADDED")
      row.type = "ADDED";
    else if (number.find('@', 1) != std::string::npos)
      row.type = "EMAIL";
    else
      row.type = "SINGLE";
    row.forename = Dash(r[0]);
    row.surname = Dash(r[1]);
    row.yrReg = Dash(r[2]);
    // Kept without a dash, unlike the names, because OnDelete finds the record by this exact text.
    row.number = number;
    m_pDoc->WriteLog(row.type + " " + row.surname + " " + row.forename + " " + row.number + " " +
                     row.id);
    m_Rows.push_back(row);
  }
}

void CGlobalBlockPage::OnAdd() {
  CParvistoPDoc& doc = *m_pDoc;
  const std::string number = m_strNumber;
  // An empty box would store an empty number as a block of every pupil.
  if (number.empty()) {
    doc.MessageBox("Please enter a phone number", "Parvisto", MB_OK);
    return;
  }
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  // Only GLOBAL records count as duplicates: a number blocked for a single pupil can still be
  // blocked for all. The number is compared as typed, so other spacing makes it a different
  // number.
  if (calllist::QueryNumber(
          table, "SELECT COUNT(*) FROM Restricted WHERE StudentID='GLOBAL' AND PhoneNo=?",
          {OdbcParam::Text(number)}) > 0) {
    doc.MessageBox("Error - This number is already blocked", "Parvisto", MB_OK);
    doc.WriteLog("Global block already blocked : " + number);
    return;
  }
  doc.WriteLog("Global block added : " + number);
  const HRESULT hr = calllist::RunCurrentDayStatement(
      table, "INSERT INTO Restricted ([PhoneNo], [StudentID]) VALUES (?, 'GLOBAL')",
      {OdbcParam::Text(number)});
  // Returning here keeps m_strNumber, so the user can try again without retyping; only a
  // successful add clears it.
  if (hr != S_OK) {
    doc.MessageBox("Error updating Global no - please try again", "Parvisto", MB_OK);
    return;
  }
  // Shown at the end, outside the order by surname, until the list is filled again.
  m_Rows.push_back({kGlobal, "-", "-", "-", number, kGlobal});
  ApplyToCallList(number, 1, kGlobal, kGlobal);
  m_strNumber.clear();
}

// Rows go from the highest index down, because erasing one shifts those after it. With 1 and 3
// selected, row 3 goes first and row 1 is still in place; the other way round, index 3 would by
// then hold the former row 4. An index must not be given twice, or the row that moved up would go
// too.
void CGlobalBlockPage::OnDelete(const std::vector<int>& selected) {
  if (selected.empty()) return;
  CParvistoPDoc& doc = *m_pDoc;
  std::vector<int> order = selected;
  std::sort(order.begin(), order.end());
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const int index = *it;
    if (index < 0 || static_cast<size_t>(index) >= m_Rows.size()) continue;
    // A copy, since the row is still needed for ApplyToCallList after it has been erased from
    // m_Rows.
    const BlockRow row = m_Rows[static_cast<size_t>(index)];
    const std::string table = row.type == "ADDED" ? "UnRestricted" : "Restricted";
    const HRESULT hr = calllist::RunCurrentDayStatement(
        doc.GetCurrentDayTable(), "DELETE FROM " + table + " WHERE PhoneNo=? AND StudentID=?",
        {OdbcParam::Text(row.number), OdbcParam::Text(row.id)});
    // The row stays in the list when its record could not be deleted, and the remaining ones are
    // still tried.
    if (hr != S_OK) continue;
    m_Rows.erase(m_Rows.begin() + index);
    ApplyToCallList(row.number, 0, row.type, row.id);
  }
  doc.RefreshViews();
}

// Walks the call list rows that an entry concerns, every row for GLOBAL and otherwise those of the
// one pupil, and updates each contact holding the number. For blocks, `blocked` is the flag to
// set, 1 after an add and 0 after a delete. For type ADDED it is ignored, as the number itself is
// removed.
void CGlobalBlockPage::ApplyToCallList(const std::string& number, int blocked,
                                       const std::string& type, const std::string& pupilId) {
  CParvistoPDoc& doc = *m_pDoc;
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  if (table.m_pSession == nullptr) return;
  // The table object is shared through the document, so its filter is put back at the end and the
  // rows are read again, also after an exception.
  const std::string keptWhere = table.m_strWhere;
  table.m_strWhere =
      type == kGlobal ? std::string() : "RecID = " + pupildialogs::SqlLiteral(pupilId);
  try {
    // Declared inside the try block so that an exception ends the transaction before the filter is
    // restored and the table read again.
    OdbcTransaction transaction(*table.m_pSession, true);
    calllist::DbContactLookup lookup(*table.m_pSession, [&doc] { return doc.IsDbBusy(); });
    const calllist::CallRuleSettings settings = calllist::RuleSettingsFromDocument(doc);
    if (table.Requery()) {
      table.MoveFirst();
      while (!table.m_bEOF) {
        calllist::CallListRow before, after;
        calllist::ValidationPass::ReadRow(table, before);
        // `before` stays as read, because WriteRow takes both the old and the new state of the
        // row.
        after = before;
        // Both arrays run in the same order, so index k pairs a number with its own flag, as
        // DayPhone with Block1. The loop has no early end: a number held in DayPhone and Phone3
        // changes Block1 and Block3.
        std::string* numbers[5] = {&after.DayPhone, &after.Phone2, &after.Phone3, &after.Phone4,
                                   &after.Phone5};
        int* flags[5] = {&after.Block1, &after.Block2, &after.Block3, &after.Block4, &after.Block5};
        for (int k = 0; k < 5; ++k) {
          if (*numbers[k] != number) continue;
          if (type == "ADDED")
            *numbers[k] = " ";
          else
            *flags[k] = blocked;
        }
        // Runs after the loop, once every matching number has been blanked to a space, and before
        // the contacts are checked.
        if (type == "ADDED") calllist::CleanContactFields(after);
        // Needs the new flags and numbers, so it comes after them, and before WriteRow so that its
        // result is stored too.
        calllist::CheckParentContacts(after, settings, lookup);
        calllist::ValidationPass::WriteRow(table, before, after);
        table.m_bChanged = true;
        table.Save();
        table.MoveNext();
      }
    }
    transaction.Commit();
  } catch (const std::exception&) {
    // The transaction rolls the half-done walk back; the list keeps its rows.
  }
  table.m_strWhere = keptWhere;
  table.Requery();
}

// Cancelling the file choice gives an empty path and ends the export before anything is opened.
// The header line goes out before the rows, and the file is closed before the message reports it.
void CGlobalBlockPage::OnExport() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.WriteLog("Exporting block data");
  CExcel excel(&doc);
  const std::string path = excel.ChooseExportFile();
  if (path.empty()) return;
  if (!excel.OpenFile(path)) return;
  const std::string query = excel.BuildQuery(kExportBlocks);
  excel.WriteLine(CExcel::GetHeaderLine(kExportBlocks));
  const int rows = excel.Export(query, kExportBlocks);
  excel.CloseFile();
  // Holds only the count and the fixed words, at most 30 characters with the terminator; the path
  // is added to a std::string afterwards, so its length doesn't matter.
  char text[64];
  std::snprintf(text, sizeof text, "%d rows exported: \n\n", rows);
  const std::string message = text + path;
  doc.WriteLog(message);
  doc.MessageBox(message, "Parvisto", MB_OK);
}

void CGlobalBlockPage::OnSelect() {
  std::map<std::string, std::string> fields;
  m_pDoc->Prompter().RunDialog("CSelectBlockedParentsDlg", fields);
}

void CGlobalBlockPage::OnHelp() {
  m_pDoc->Opener().Open("https://" + m_pDoc->m_strWebHost +
                        "/2006/help/logged_in/settings_menu.cfm#blocks");
}
