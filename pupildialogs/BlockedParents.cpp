/*
 * Keeps two stores of second-parent blocks in step: the service's list for the school and the
 * Parent2Block column of Temp2. Rows read from Temp2 enter m_Chosen with an empty ParID cell,
 * while rows picked in the dialog carry kNewBlock there, which is how OnOK knows what still has to
 * be sent. Single requests go out through Post, and CountReplyNumber decides from the reply
 * whether the service did the work; Temp2 is changed only after that. GetBlockList works in the
 * other direction and sets the Temp2 flags from the service's list.
 */
#include "pupildialogs/BlockedParents.h"

#include <exception>

#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "pupildialogs/DialogQueries.h"

using pupildialogs::PickerRow;
using pupildialogs::SqlLiteral;

// Name and width pairs in the cell order of a PickerRow: FillBlockedList and MakeCandidate must
// place their values in this same order. The ID, ParID and Language cells have width 0 but are
// still used by the code.
const char* const CSelectBlockedParentsDlg::kHeadings =
    "Last Name,110;First Name,110;Class,40;ID,0;ParID,0;House,60;Language,0";
const char* const CSelectBlockedParentsDlg::kNewBlock = "1";

namespace pupildialogs {

// Works on the tail alone, so the rest of the reply is never parsed. A reply ending in
// "<int>12</int>" leaves "t>12</int>" as its last ten characters, and the text between the first
// ">" and the next "<" gives 12. Callers test for a result above 0, so -1 and a count of 0 both
// mean that nothing was done.
long CountReplyNumber(const std::string& reply) {
  const std::string tail = reply.size() > 10 ? reply.substr(reply.size() - 10) : reply;
  const size_t open = tail.find('>');
  if (open == std::string::npos) return -1;
  const size_t close = tail.find('<', open + 1);
  if (close == std::string::npos) return -1;
  long long value = 0;
  if (!ParseStrictInteger(tail.substr(open + 1, close - open - 1), &value)) return -1;
  return static_cast<long>(value);
}

}  // namespace pupildialogs

CSelectBlockedParentsDlg::CSelectBlockedParentsDlg(CParvistoPDoc& doc)
    : CPupilPicker(doc, pupildialogs::PickerKind::FirstParent) {}

void CSelectBlockedParentsDlg::OnInitDialog() {
  m_strWSID = std::to_string(m_doc.WSID);
  m_Buttons = pupildialogs::PickerButtons();
  m_Buttons.ok = true;
  Start();
  // Remove All is offered at the start only when Temp2 held at least one block to list.
  m_Buttons.removeAll = FillBlockedList() > 0;
}

int CSelectBlockedParentsDlg::FillBlockedList() {
  pupildialogs::Rows rows;
  const std::string sql =
      "SELECT DISTINCT RecID, Forename, Surname, Yr_Reg, Yr, Reg, House FROM Temp2 WHERE "
      "Parent2Block<>0 AND " +
      m_x.AllOfStyle();
  if (!pupildialogs::QueryRows(m_doc, sql, &rows)) return 0;
  // The indexes follow the SELECT: r[2] is Surname, r[1] Forename, r[3] Yr_Reg, r[0] RecID and
  // r[6] House. The empty ParID cell marks the row as already stored, so OnOK does not send it
  // again.
  for (const auto& r : rows) m_Chosen.push_back(PickerRow{{r[2], r[1], r[3], r[0], "", r[6], ""}});
  UpdateSelectedCount();
  return static_cast<int>(rows.size());
}

PickerRow CSelectBlockedParentsDlg::MakeCandidate(const std::vector<std::string>& result) {
  PickerRow row{{result[0], result[1], ClassText(result[2], result[8]), result[3], result[4],
                 result[5], result[6]}};
  return row;
}

// The base class converts the row first and the ParID cell is overwritten afterwards; in the other
// order the mark that OnOK looks for could be lost.
PickerRow CSelectBlockedParentsDlg::ToChosen(const PickerRow& candidate) {
  PickerRow row = CPupilPicker::ToChosen(candidate);
  row.cells[kColParID] = kNewBlock;
  row.cells[kColLanguage].clear();
  return row;
}

void CSelectBlockedParentsDlg::AfterCandidateFill() { m_Buttons.addAll = true; }

std::string CSelectBlockedParentsDlg::PupilText(const PickerRow& row) const {
  return row[kColRecID] + " " + row[kColForename] + " " + row[kColSurname];
}

// Method 25 adds a block, 26 removes one and 27 lists them. StudentID is left out for the list
// only; with method 26 an empty StudentID is sent on purpose, as that addresses all pupils of the
// school. Callers treat an empty return as a failed request.
std::string CSelectBlockedParentsDlg::Post(int method, const std::string& recId) {
  std::string body = "SchoolID=" + m_doc.CleanString(m_doc.m_strSchID, 1);
  if (method != 27) body += "&StudentID=" + m_doc.CleanString(recId, 1);
  return m_doc.PostXMLData(m_doc.GetServerURL(static_cast<unsigned>(method)), body, "POST", 0);
}

bool CSelectBlockedParentsDlg::IsBlockStored(const std::string& recId) {
  pupildialogs::Rows rows;
  // A flag that cannot be read counts as stored: asking the service to remove a block it
  // does not hold does no harm, leaving one behind would.
  if (!pupildialogs::QueryRows(
          m_doc, "SELECT Parent2Block FROM Temp2 WHERE RecID =" + SqlLiteral(recId), &rows) ||
      rows.empty() || rows[0].empty())
    return true;
  // An empty flag cell counts as no block, just like "0", unlike a flag that could not be read at
  // all.
  return rows[0][0] != "0" && !rows[0][0].empty();
}

void CSelectBlockedParentsDlg::OnRemove(std::vector<int> rows) {
  // The loop below erases from m_Chosen as it goes, so the indexes must run from high to low. With
  // rows 4 and 1, erasing 4 leaves row 1 where it was; erasing 1 first would move row 4 to index
  // 3.
  rows = pupildialogs::BottomUp(std::move(rows), m_Chosen.size());
  if (rows.empty()) return;
  const std::string s = m_doc.m_strSchID;
  m_doc.ShowWait("Removing Parent 2 Blocks", true, false);
  m_doc.SetWaitRange(static_cast<int>(rows.size()), 0);
  for (int r : rows) {
    // A copy rather than a reference, because recId refers into it and the loop erases the
    // original from m_Chosen.
    const PickerRow row = m_Chosen[static_cast<size_t>(r)];
    const std::string& recId = row[kColRecID];
    m_doc.WriteLog("Removing ParentBlock for: " + s + " StudentID=" + PupilText(row));
    // A row added in this use has no flag in Temp2 yet, so it is just dropped from the list and no
    // request is sent.
    if (!IsBlockStored(recId)) {
      m_doc.WriteLog("Parent Block hadnt been added yet for StudentID=" + recId);
      m_Chosen.erase(m_Chosen.begin() + r);
      continue;
    }
    const std::string reply = Post(26, recId);
    m_doc.UpdateWait("Removing Parent 2 Blocks", true, false, "");
    m_doc.SetWaitPos(r);
    // No reply ends the whole run: pupils already handled stay removed and the rest stay listed. A
    // reply without a positive count concerns one pupil only, and the loop goes on.
    if (reply.empty()) {
      m_doc.MessageBox("Problem detected in Remove Block - please try again", "Parvisto",
                       MB_OK | MB_ICONERROR);
      m_doc.WriteLog("Problem detected in Remove Block Svr resp: " + reply);
      break;
    }
    if (pupildialogs::CountReplyNumber(reply) > 0) {
      m_doc.WriteLog("block removed ok StudentID=" + PupilText(row));
      // The flag is cleared only once the service has confirmed the removal; otherwise the next
      // opening would no longer list a block that the service still holds.
      pupildialogs::Execute(m_doc,
                            "UPDATE Temp2 SET Parent2Block=0 WHERE RecID=" + SqlLiteral(recId));
      m_Chosen.erase(m_Chosen.begin() + r);
    } else {
      const std::string text = "Block failed to remove StudentID=" + PupilText(row);
      m_doc.MessageBox(text, "Parvisto", MB_OK | MB_ICONERROR);
      m_doc.WriteLog(text);
    }
  }
  m_nListed = static_cast<int>(m_Candidates.size());
  UpdateSelectedCount();
  m_doc.CloseWait();
}

void CSelectBlockedParentsDlg::OnRemoveAll() {
  const std::string s = m_doc.m_strSchID;
  m_doc.WriteLog("Removing ParentBlock for all students: " + s);
  const std::string reply = Post(26, "");
  const long n = pupildialogs::CountReplyNumber(reply);
  if (reply.empty()) {
    m_doc.MessageBox("Problem detected in Remove Block - please try again", "Parvisto",
                     MB_OK | MB_ICONERROR);
    m_doc.WriteLog("Problem detected in Remove Block Svr resp: " + reply);
  } else if (n > 0) {
    m_doc.WriteLog("block removed ok for " + std::to_string(n) + " students");
    // Clears the flag throughout Temp2, without the AllOfStyle condition that FillBlockedList
    // applies, because the request covered the whole school.
    pupildialogs::Execute(m_doc, "UPDATE Temp2 SET Parent2Block=0 WHERE Parent2Block<>0");
  } else {
    m_doc.WriteLog("Failed to remove all Student blocks");
  }
  m_doc.DeleteInternetSession();
  if (reply.empty() || n <= 0) {
    // The blocks are still stored: the list keeps showing them rather than pretending
    // they went.
    if (!reply.empty())
      m_doc.MessageBox("Failed to remove all Student blocks", "Parvisto", MB_OK | MB_ICONERROR);
    return;
  }
  // This also drops rows that were picked but not yet sent, so a following OK has nothing to add
  // for them.
  m_Chosen.clear();
  m_Buttons.addAll = true;
  m_Buttons.removeAll = false;
  m_Buttons.remove = false;
  UpdateSelectedCount();
}

int CSelectBlockedParentsDlg::OnOK() {
  const std::string s = m_doc.m_strSchID;
  const int n = static_cast<int>(m_Chosen.size());
  try {
    if (n > 0) {
      m_doc.ShowWait("Updating block list", true, false);
      m_doc.SetWaitRange(n, 0);
      for (int i = 0; i < n; ++i) {
        m_doc.SetWaitPos(i);
        const PickerRow& row = m_Chosen[static_cast<size_t>(i)];
        // Rows that came from Temp2 are already held by the service and are passed over.
        if (row[kColParID] != kNewBlock) continue;
        m_doc.WriteLog("Inserting new ParentBlock for: " + s + " StudentID=" + PupilText(row));
        const std::string reply = Post(25, row[kColRecID]);
        m_doc.UpdateWait("Updating block list", true, false, "");
        m_doc.SetWaitPos(i);
        if (reply.empty()) {
          m_doc.WriteLog("Problem detected in Add New Block Svr resp: " + reply);
        } else if (pupildialogs::CountReplyNumber(reply) > 0) {
          m_doc.WriteLog("new block added ok StudentID=" + PupilText(row));
          // Set only after a confirmed add. A failed one is logged, leaves the flag as it was, and
          // does not stop the remaining pupils.
          pupildialogs::Execute(
              m_doc, "UPDATE Temp2 SET Parent2Block=1 WHERE RecID=" + SqlLiteral(row[kColRecID]));
        } else {
          m_doc.WriteLog("new block failed to add StudentID=" + PupilText(row));
        }
      }
    }
    // Depends on the ready calls alone and not on whether anything was added here, since removals
    // have taken effect before OK.
    if (m_doc.CountReadyCalls() > 0) {
      if (m_doc.MessageBox("Do you want to re-check parent contacts?", "Parvisto",
                           MB_YESNO | MB_ICONQUESTION) == IDYES) {
        m_doc.WriteLog("Rechecking parent contacts");
        m_doc.OnRecheckParentContacts();
        m_doc.RefreshViews();
      } else {
        m_doc.WriteLog("User chose to not recheck contacts");
      }
    } else {
      m_doc.WriteLog("No current contacts to check");
    }
  } catch (const std::exception& e) {
    m_doc.MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
  }
  m_doc.CloseWait();
  m_doc.DeleteInternetSession();
  return IDOK;
}

// Uses the given document, or the dialog's own when it is null. Flags are only set here, never
// cleared: a pupil missing from the service's list keeps the flag that Temp2 already had.
int CSelectBlockedParentsDlg::GetBlockList(CParvistoPDoc* document) {
  CParvistoPDoc& doc = document != nullptr ? *document : m_doc;
  const std::string s = doc.m_strSchID;
  doc.UpdateWait("Obtaining list of Parent 2 Blocks", false, false, "");
  doc.WriteLog("Getting list of parent blocks for schoolid: " + s);
  const std::string reply =
      doc.PostXMLData(doc.GetServerURL(27), "SchoolID=" + doc.CleanString(s, 1), "POST", 0);
  int count = 0;
  CXmlDocument xml;
  if (reply.empty()) {
    doc.WriteLog("Problem detected in GetBlockList Svr resp: " + reply);
  } else if (xml.LoadXML(reply)) {
    for (const CXmlNode& block : xml.GetElementsByTagName("ParentBlocks")) {
      // Counted before the ID is looked at, so a reply whose single record holds -1, meaning no
      // blocks, returns 1 without any update.
      ++count;
      const CXmlNode id = block.Child("StudentID");
      if (id.IsNull()) continue;
      const std::string v = id.Text();
      if (v == "-1") {
        doc.WriteLog("No parent blocks for " + s);
        continue;
      }
      const HRESULT hr = doc.GetCurrentDayTable().ExecuteSQL(
          "UPDATE Temp2 SET Parent2Block=1 WHERE RecID=" + SqlLiteral(v));
      doc.WriteLog(std::string(hr == S_OK ? "Parent2 Block added for StudentID: "
                                          : "Parent2 Block failed to add for StudentID: ") +
                   v);
    }
  } else {
    doc.WriteLog("GetBlockList reply is not XML: " + xml.ParseError());
  }
  doc.WriteLog("End of GetBlockList");
  return count;
}
