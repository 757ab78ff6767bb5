/*
 * Carries one row of the call list through editing: the row is read into members, the window's
 * events change them, and OK writes them back. LoadRecord splits the stored result into reason,
 * code and expected date and looks up the voice recording. OnOK cleans the reason and text, then
 * stops or cancels a live call or updates the row in the table of the current display mode, and
 * may send the mark on to the MIS. m_nChanged drives Move's save question and that write-back.
 * Init must run first, since the other methods work through the document and contact page it
 * stores.
 */
#include "pupildialogs/AmendReportPage.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>

#include "core/DateHelpers.h"
#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "misimport/WriteBackDialogRules.h"
#include "platform/Clock.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"
#include "pupildialogs/ContactSheet.h"
#include "pupildialogs/ContactsPage.h"
#include "pupildialogs/DialogQueries.h"
#include "pupildialogs/WriteBackRoute.h"

using pupildialogs::ReplaceAll;
using pupildialogs::StartsWith;
using pupildialogs::TrimLeft;
using pupildialogs::Upper;

namespace {

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 have where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Cuts every part from `open` to the next `close` out of the text and returns them joined.
std::string CutOut(std::string& text, char open, char close) {
  std::string cut;
  // The search goes on from the same position because the erase has pulled the following text up
  // to it. An opening sign with no closing one ends the loop and stays in the text.
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    const size_t end = text.find(close, at + 1);
    if (end == std::string::npos) break;
    cut += text.substr(at, end - at + 1);
    text.erase(at, end - at + 1);
  }
  return cut;
}

std::string RemoveChars(std::string text, const char* chars) {
  std::string out;
  for (char c : text)
    if (std::string(chars).find(c) == std::string::npos) out += c;
  return out;
}

}  // namespace

namespace pupildialogs {

// "ill <x> (mum rang)" gives tags "<x>", bracket text "(mum rang)" and the result "[ill  ]<x>". A
// text of one character skips the shaping and comes back without square brackets.
std::string ShapeFurtherInfo(const std::string& input, const std::string& reason,
                             std::string* bracketText) {
  std::string text = ReplaceAll(RemoveChars(input, "'"), "&", "and");
  bracketText->clear();
  if (text.size() > 1) {
    const std::string tags = CutOut(text, '<', '>');
    *bracketText = CutOut(text, '(', ')');
    // Square brackets from an earlier save are dropped here and put back below, so "[ill]<x>"
    // stays "[ill]<x>" instead of gaining a second pair.
    text = RemoveChars(text, "[]");
    // Reason, text and tags share 197 bytes, with two more for the square brackets. A reason of 1
    // byte and tags of 3 leave 193. The comparison comes first because the sizes are unsigned and
    // the subtraction would wrap round.
    const size_t room = 197 > reason.size() + tags.size() ? 197 - reason.size() - tags.size() : 0;
    if (text.size() > room) text = CutToBytes(text, room);
    text = text.size() > 1 ? "[" + text + "]" + tags : tags;
  }
  // Double quotes go only at this point, so those already cut out into bracketText are kept there.
  return ReplaceAll(RemoveChars(text, "\"'"), "&", "and");
}

}  // namespace pupildialogs

CMyPropertySheet1* CAmendReportDlgPage::Sheet() const { return m_pContactPage->m_pSheet; }

// Takes the call and record ids from cells 11 and 0 of the list line. LoadRecord later replaces
// both from the sheet's row; with no view or no such line they keep their former values.
void CAmendReportDlgPage::Init(int row, CContactDlgPageSIMS* contactPage, CParvistoPDoc* document) {
  m_nRow = row;
  m_pContactPage = contactPage;
  m_pDoc = document;
  IDocView* view = document->GetCallListView();
  CallListLine line;
  if (view != nullptr && view->LineAt(row, &line)) {
    m_nCallID = std::atoi(line.cells[11].c_str());
    m_strRecID = line.cells[0];
  }
}

// LoadRecord has to come first: the lists are selected by m_strResponse2 and the write-back
// controls depend on m_strReason, and it sets both.
void CAmendReportDlgPage::OnInitDialog() {
  m_bDontWritebackInfo = 0;
  m_Controls.lessonLinkShown = m_pDoc->InterfaceType == 1 && m_pDoc->SIMSAttendance7 == 1;
  LoadRecord();
  FillReasonLists();
  ShowWritebackControls();
}

void CAmendReportDlgPage::FillReasonLists() {
  m_Left.clear();
  m_Right.clear();
  // Codes are dealt out in turn, even positions to the left list and odd ones to the right. An
  // empty even code ends the table, while an empty odd one is just passed over.
  for (int i = 0; i < kAttendanceCodeCapacity; i += 2) {
    const AttendanceCodeEntry& even = m_pDoc->m_AttCodes[i];
    if (even.Code.empty()) break;
    m_Left.push_back(even.Code + " - " + even.Name);
    if (i + 1 >= kAttendanceCodeCapacity) break;
    const AttendanceCodeEntry& odd = m_pDoc->m_AttCodes[i + 1];
    if (!odd.Code.empty()) m_Right.push_back(odd.Code + " - " + odd.Name);
  }
  SelectReasonInLists();
}

// Selects the first item that begins with the stored result. The right list is searched only when
// the left has no hit, so at most one list holds a selection.
void CAmendReportDlgPage::SelectReasonInLists() {
  m_nLeft = m_nRight = -1;
  auto find = [this](const std::vector<std::string>& list) {
    for (size_t i = 0; i < list.size(); ++i)
      if (pupildialogs::StartsWithNoCase(list[i], m_strResponse2)) return static_cast<int>(i);
    return -1;
  };
  m_nLeft = find(m_Left);
  if (m_nLeft < 0) m_nRight = find(m_Right);
}

void CAmendReportDlgPage::LoadRecord() {
  const CallRowCopy& row = Sheet()->Row();
  m_strResponse2 = row.Get("Response2");
  const std::string r = TrimRight(m_strResponse2);
  m_bStoppedBySchool = 0;
  m_strReason.clear();
  if (r == "Stopped by school") {
    m_bStoppedBySchool = 1;
  } else if (r != "NONE") {
    // "I - Ill" has its dash at 2, and cutting one character before it drops the space too,
    // leaving "I". A result without a dash leaves the reason empty.
    size_t p = r.find('-');
    if (p == 0) {
      m_pDoc->WriteLog("len=0");
      // A code made of dashes has its first dash at 0, so the last one is taken as the separator:
      // "--- - No mark" finds 4 and gives "---".
      p = r.rfind('-');
    }
    if (p != std::string::npos && p >= 1) m_strReason = r.substr(0, p - 1);
  }
  m_strReason = TrimLeft(m_strReason);
  const size_t q = m_strReason.find('-', 1);
  // Interface type 8 needs its own case: in "---" the search above finds the dash at 1, and the
  // general rule would cut the code down to nothing.
  if (m_pDoc->InterfaceType == 8 && StartsWith(m_strReason, "---"))
    m_strReasonCode = "---";
  else if (q != std::string::npos && q >= 1)
    m_strReasonCode = m_strReason.substr(0, q - 1);
  else
    m_strReasonCode = m_strReason;

  // Today stands as the record's date unless display mode 1 or 2 supplies one from the row. Parsed
  // values up to 2 are not taken as dates.
  m_tRecordDate = pupildialogs::TodayMidnight();
  if (m_pDoc->m_nDisplayMode == 1 || m_pDoc->m_nDisplayMode == 2) {
    const std::int64_t date = m_pDoc->ParseDateText(row.Get("Date").substr(0, 10), "00:00:00");
    if (date > 2) m_tRecordDate = date;
  }
  const std::string expected = Lower(row.Get("DateExpected"));
  // Small values serve as markers: 0 for unreadable, 1 for "n/a", 2 for no date given. Real dates
  // are above 2.
  std::int64_t date = 0;
  if (expected == "n/a") {
    date = 1;
  } else if (expected == "no date provided" || expected.empty()) {
    date = 2;
  } else if (expected.size() > 7) {
    // Day before the first "/", month and year from the last seven characters.
    const std::string last7 = expected.substr(expected.size() - 7);
    // "5/03/2024" has "03/2024" as its last seven characters, which gives month "03"; with day 5
    // and year "2024" the text to parse becomes "05/03/2024".
    const std::string month = RemoveChars(last7, "/").substr(0, 2);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%s", std::atoi(expected.c_str()),
                  std::atoi(month.c_str()), expected.substr(expected.size() - 4).c_str());
    std::int32_t result = 0;
    date = m_pDoc->ParseDateText(text, "00:00:00", &result);
    if (date <= 2 || result != 0) {
      m_pDoc->WriteLog("Unreadable DateExpected: " + row.Get("DateExpected"));
      date = 0;
    }
  }
  m_bNoDateProvided = date == 1 || date == 2 ? 1 : 0;
  m_Controls.dateEnabled = m_bNoDateProvided == 0;
  // Any of the markers is replaced by the record's date, so the date field holds a usable day even
  // while it is disabled.
  m_tDateExpected = date < 3 ? m_tRecordDate : date;

  m_nCallID = row.GetInt("CallID");
  m_strResponse1 = row.Get("Response1");
  // Zero means there is no voice message, and the step below then leaves the player without a
  // file.
  m_nVoiceCallID = StartsWith(m_strResponse1, "Voice") ? m_nCallID : 0;
  m_strRecID = row.Get("RecID");
  m_strForename = row.Get("Forename");
  m_strSurname = row.Get("Surname");
  const std::string yr = row.Get("Yr"), reg = row.Get("Reg");
  m_strYearAndGroup = !yr.empty() || !reg.empty() ? yr + " " + reg : row.Get("Yr_Reg");
  m_strStatus = row.Get("Status");
  m_strFurtherInfo = row.Get("TextMessage");
  m_strLastNo = row.Get("LastNo");
  m_strSession = row.Get("Session");
  m_nMinsLate = row.GetInt("MinsLate");
  m_strMsgPath = row.Get("MsgPath");

  // Runs on each load, so also on each step of Back and Fwd. GetVoiceFile works from m_strMsgPath,
  // which therefore has to be filled before this.
  m_pDoc->ShowWait("Downloading message");
  m_strPlayerFile = m_nVoiceCallID != 0 ? GetVoiceFile(std::to_string(m_nVoiceCallID)) : "";
  m_pDoc->CloseWait();
  // Filling the page is not an edit. Without this reset, Move would ask to save a row nobody had
  // touched.
  m_nChanged = 0;
  m_bEdited = false;
}

void CAmendReportDlgPage::ShowWritebackControls() {
  if (m_pDoc->SIMSAttendance7 != 0 && m_pDoc->SIMSFurtherInfo != 0)
    m_Controls.writebackInfoShown = true;
  // Worked out again whenever a reason is chosen or a row loaded, so the minutes field appears for
  // "L" and "U" and goes away for other reasons.
  m_Controls.minsLateShown = m_pDoc->SIMSAttendance7 != 0 &&
                             (m_strReason == "L" || m_strReason == "U") &&
                             m_pDoc->SIMSAllowLateMins == 1;
}

// "I - Ill" has its dash at 2 and gives "I". The "---" code starts with a dash and would come out
// empty by that rule, so it is caught first, for the left list only.
std::string CAmendReportDlgPage::ItemCode(const std::string& item, bool left) const {
  if (left && m_pDoc->InterfaceType == 8 && StartsWith(item, "---")) return "---";
  const size_t n = item.find('-');
  return n == std::string::npos || n == 0 ? std::string() : item.substr(0, n - 1);
}

// An index outside the list is ignored. Choosing here clears the right list's selection and the
// stopped-by-school mark, as the page holds one result at a time. The reason is set before
// ShowWritebackControls, which reads it.
void CAmendReportDlgPage::OnSelChangeLeftList(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_Left.size()) return;
  m_bSheetModified = m_bEdited = true;
  m_nChanged = 1;
  m_nLeft = index;
  m_nRight = -1;
  m_strReason = m_strReasonCode = ItemCode(m_Left[static_cast<size_t>(index)], true);
  ShowWritebackControls();
  m_bStoppedBySchool = 0;
  m_Controls.reasonEnabled = true;
}

void CAmendReportDlgPage::OnSelChangeRightList(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_Right.size()) return;
  m_bSheetModified = m_bEdited = true;
  m_nChanged = 1;
  m_nRight = index;
  m_nLeft = -1;
  m_strReason = m_strReasonCode = ItemCode(m_Right[static_cast<size_t>(index)], false);
  ShowWritebackControls();
  m_bStoppedBySchool = 0;
  m_Controls.reasonEnabled = true;
}

// Typing drops the list selection, then selects again if the text is a complete code. Empty text
// takes back m_nChanged but leaves m_bEdited set, so the sheet still knows of the edit.
void CAmendReportDlgPage::OnChangeReason(const std::string& text) {
  m_strReason = text;
  m_bEdited = true;
  m_nLeft = m_nRight = -1;
  if (text.empty()) {
    m_bSheetModified = false;
    m_nChanged = 0;
    ShowWritebackControls();
    return;
  }
  m_bSheetModified = true;
  m_nChanged = 1;
  auto match = [&](const std::vector<std::string>& list, bool left) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (!pupildialogs::StartsWithNoCase(list[i], text)) continue;
      // The first item beginning with the text decides, and its code must equal the text apart
      // from case. Typing "N" when the first such item is "N1 - Other" selects nothing.
      return Upper(ItemCode(list[i], left)) == Upper(text) ? static_cast<int>(i) : -1;
    }
    return -1;
  };
  const int left = match(m_Left, true);
  if (left >= 0) {
    // Goes through the same path as a click, which also replaces the typed text with the list's
    // spelling, so "l" becomes "L".
    OnSelChangeLeftList(left);
    return;
  }
  const int right = match(m_Right, false);
  if (right >= 0) OnSelChangeRightList(right);
}

// Ticking empties the reason and locks its field, because OnOK then puts "Stopped by school" in
// its place.
void CAmendReportDlgPage::OnStoppedBySchool(bool ticked) {
  m_bSheetModified = m_bEdited = true;
  m_nChanged = 1;
  m_strReason.clear();
  m_bStoppedBySchool = ticked ? 1 : 0;
  if (ticked) {
    m_Controls.reasonEnabled = false;
    m_nLeft = m_nRight = -1;
  } else {
    m_Controls.reasonEnabled = true;
    // The reason is empty by now, so this takes OnChangeReason's empty branch and sets m_nChanged
    // back to 0.
    OnChangeReason(m_strReason);
  }
}

// The chosen date stays in m_tDateExpected, so unticking brings it back; OnOK sets it to 0 if the
// box is still ticked.
void CAmendReportDlgPage::OnNoDateProvided(bool ticked) {
  m_bSheetModified = m_bEdited = true;
  m_nChanged = 1;
  m_bNoDateProvided = ticked ? 1 : 0;
  m_Controls.dateEnabled = !ticked;
}

void CAmendReportDlgPage::OnDateTimeChange(std::int64_t date) {
  m_bSheetModified = m_bEdited = true;
  m_nChanged = 1;
  m_tDateExpected = date;
}

void CAmendReportDlgPage::OnChangeFurtherInfo(const std::string& text) {
  m_strFurtherInfo = text;
  m_bSheetModified = !text.empty();
  m_nChanged = text.empty() ? 0 : 1;
  // Emptying the text is an edit too: OK then writes the empty text.
  m_bEdited = true;
}

// Leaves m_nChanged alone, so a change of minutes by itself starts neither Move's save question
// nor a mark write-back.
void CAmendReportDlgPage::OnChangeMinsLate(int minutes) {
  m_nMinsLate = minutes;
  m_bEdited = true;
}

void CAmendReportDlgPage::OnDontWritebackInfo(bool ticked) {
  m_bDontWritebackInfo = ticked ? 1 : 0;
  m_bEdited = true;
}

// Saves on request, steps to the neighbouring row and reloads the page. The check for a change
// made elsewhere runs only after the user has said Yes, and such a change stops the save.
void CAmendReportDlgPage::Move(int step) {
  if (m_nChanged == 1 &&
      m_pDoc->MessageBox("Save current record?", "Parvisto", MB_YESNO | MB_ICONQUESTION) == IDYES &&
      !Sheet()->RowChangedElsewhere()) {
    // With 0 here OnOK returns 0 instead of IDOK, so the sheet stays open for the next row. It
    // must go back to 1 for the real OK button.
    m_nClosesOnOK = 0;
    OnOK();
    m_nClosesOnOK = 1;
  }
  if (step < 0) {
    if (m_nRow > 0) {
      --m_nRow;
    } else {
      // The row number is unchanged at this end of the list, and the same row is loaded again
      // below.
      m_pDoc->WriteLog("Amend report: Back at the first row of the list, RecID: " + m_strRecID);
      m_pDoc->MessageBox("You are at the start of the list", "Parvisto", MB_OK);
    }
  } else {
    ++m_nRow;
  }
  const int r = m_pContactPage->LoadPupil(m_nRow);
  if (r != 0) {
    m_pDoc->WriteLog("Amend report: Fwd past the last row of the list, RecID: " + m_strRecID);
    m_pDoc->MessageBox("There are no more records", "Parvisto", MB_OK);
    // A non-zero result is taken off the row number: with 1, row 10 goes back to 9. That row is
    // then loaded again so that page and number agree.
    m_nRow -= r;
    m_pContactPage->LoadPupil(m_nRow);
  }
  LoadRecord();
  m_pDoc->RefreshViews();
  SelectReasonInLists();
  ShowWritebackControls();
}

void CAmendReportDlgPage::ReloadRecord() {
  LoadRecord();
  SelectReasonInLists();
  ShowWritebackControls();
}

// Tries an INSERT first and, when that does not succeed, updates the entry with the same CallID.
// Reason and text are placed between single quotes as they stand, so OnOK removes apostrophes from
// both before calling.
int CAmendReportDlgPage::UpdateCallTable() {
  const std::string date =
      m_tDateExpected <= 0 ? "No date provided" : pupildialogs::DateText(m_tDateExpected, false);
  const std::string values = "'" + date + "','" + m_strReason + "','" + m_strFurtherInfo + "', " +
                             std::to_string(m_nCallID);
  try {
    if (pupildialogs::Execute(*m_pDoc,
                              "INSERT INTO updatecall(DateExpected, Response2, "
                              "TextMessage, CallID, Language) VALUES (" +
                                  values + ", -1)") != S_OK) {
      const std::string update = "UPDATE updatecall SET DateExpected = '" + date +
                                 "', Response2 = '" + m_strReason + "', TextMessage = '" +
                                 m_strFurtherInfo + "' WHERE CallID=" + std::to_string(m_nCallID);
      pupildialogs::Execute(*m_pDoc, update);
    }
  } catch (const std::exception&) {
    m_pDoc->MessageBox("Unknown error in UpdateCallTable", "Parvisto", MB_OK);
    m_pDoc->WriteLog("Unknown error in UpdateCallTable");
    return -1;
  }
  return 1;
}

// The order matters: the reason is validated before the text is shaped, since its length limits
// the text, and both are cleaned before any statement is built. The row is written before the MIS
// hears of the mark.
int CAmendReportDlgPage::OnOK() {
  CParvistoPDoc& doc = *m_pDoc;
  const int mode = doc.m_nDisplayMode;
  const std::string recordDay = pupildialogs::DateText(m_tRecordDate, true);
  const std::string today = pupildialogs::TodayText(true);
  m_strStatus = Sheet()->Row().Get("Status");
  bool active = false;
  for (const char* p : {"Txt q", "Lef", "Ans", "Call q", "Call/", "Calle", "Press ", "Ready"})
    active = active || StartsWith(m_strStatus, p);
  // The status alone is not enough: a row of an earlier day may still read "Ready", yet it has no
  // live call to stop, so it is updated in its table instead.
  active = active && recordDay == today;

  if (m_bStoppedBySchool != 0) m_strReason = "Stopped by school";
  m_strReason = TrimLeft(m_strReason);
  // "Stopped by school" is a fixed text and not an absence code, so it skips the validation.
  if (m_strReason != "Stopped by school" && !m_strReason.empty())
    m_strReason = doc.ValidateReasonCode(m_strReason);
  // Zero is the form in which "no date" travels on; UpdateCallTable writes it as "No date
  // provided".
  if (m_bNoDateProvided != 0) m_tDateExpected = 0;
  std::string bracketText;
  m_strFurtherInfo = pupildialogs::ShapeFurtherInfo(m_strFurtherInfo, m_strReason, &bracketText);
  m_strReason = ReplaceAll(RemoveChars(m_strReason, "'"), "&", "and");

  if (!m_strReason.empty() && m_nCallID > 0) UpdateCallTable();

  const bool writeBack =
      (doc.InterfaceType == 1 || doc.InterfaceType == 2 || doc.InterfaceType == 18) &&
      doc.WriteBack < 3 && m_strReason != "Stopped by school" && m_nChanged == 1 &&
      !m_strReason.empty();
  // Leaves before the row or the MIS is touched. The edit flags stay set, and the return value
  // still follows m_nClosesOnOK.
  if (m_nChanged == 1 && m_strReason.empty()) {
    doc.MessageBox(
        "No changes can be made unless a valid absence code is entered\nPlease enter an absence "
        "code",
        "Parvisto", MB_OK);
    return m_nClosesOnOK == 1 ? IDOK : 0;
  }

  const std::string minutes = std::to_string(m_nMinsLate);
  const std::string dateText = DateToText(m_tDateExpected);
  const std::string where = " WHERE RecID=" + pupildialogs::SqlLiteral(m_strRecID) +
                            " AND CallID=" + std::to_string(m_nCallID);
  const long long key = Sheet()->Row().key;
  int failed = 0;
  bool updated = false;
  // A live call is handled by the document's own methods instead of a plain row update: StopCall
  // when it has a call id, otherwise CancelCall or a change to a late message.
  if (mode >= 0 && mode <= 2 && !m_strReason.empty() && active) {
    if (m_nCallID != 0) {
      failed = doc.StopCall(m_strRecID, m_nCallID, m_strReason, m_tDateExpected, m_strFurtherInfo,
                            m_nMinsLate);
    } else {
      // Index 0 is valid in either string, as the outer condition has ruled out an empty
      // m_strReason.
      const char first = m_strReasonCode.empty() ? m_strReason[0] : m_strReasonCode[0];
      const bool lateQuestion = mode == 0 && (first == 'L' || first == '@' || first == 'U') &&
                                (m_strSession == "AM" || m_strSession == "PM");
      if (lateQuestion &&
          doc.MessageBox("Would you like to send a LATE " + m_strSession + " message instead?",
                         "Change Session to Late?", MB_YESNO | MB_ICONQUESTION) == IDYES) {
        doc.WriteLog("User pressed yes to convert Session to LATE " + m_strSession +
                     " for : " + m_strRecID);
        // "AM" becomes "LATE AM" before the call is changed, and the write-back further down sends
        // this new session too.
        m_strSession = "LATE " + m_strSession;
        failed = doc.ChangeCallToLate(m_strRecID, m_strReasonCode, m_strFurtherInfo, m_nMinsLate,
                                      m_strSession, key);
      } else {
        if (lateQuestion)
          doc.WriteLog("User pressed NO to convert Session to LATE " + m_strSession +
                       " for : " + m_strRecID);
        failed = doc.CancelCall(m_strRecID, m_strReason, m_tDateExpected, m_strFurtherInfo,
                                m_nMinsLate, key);
      }
    }
  } else if (mode >= 0 && mode <= 2) {
    const std::string reason = m_strReason.empty() && mode == 0 ? "none" : m_strReason;
    // The (notes) cut out by ShapeFurtherInfo are joined on again for the row; the MIS comment
    // goes without them.
    const std::string set = " SET Response2 = '" + reason + "', DateExpected='" + dateText +
                            "', TextMessage ='" + m_strFurtherInfo + bracketText + "'";
    HRESULT hr = S_OK;
    try {
      // Only the current day's table takes the minutes late, and a known key narrows the update to
      // one record. The report table is matched by CallID alone.
      if (mode == 0)
        hr = doc.GetCurrentDayTable().ExecuteSQL(
            "UPDATE CurrentDay" + set + ", [MinsLate]=" + minutes + where +
            (key > 0 ? " AND DOSRecID=" + std::to_string(key) : std::string()));
      else if (mode == 1)
        hr = doc.GetPreviousDayTable().ExecuteSQL("UPDATE PreviousDay" + set + where);
      else
        hr = doc.GetReportWizardTable().ExecuteSQL("UPDATE ReportWizard" + set +
                                                   " WHERE CallID=" + std::to_string(m_nCallID));
    } catch (const std::exception&) {
      // Nothing was written: the row stays as it was, and the office is told as for a
      // failed statement.
      doc.WriteLog("Unknown Exception in update - AmendReportDlg");
      hr = E_FAIL;
    }
    if (hr != S_OK) {
      doc.WriteLog(mode == 0 ? "Failed to update in AmendReportDlg "
                             : "Failed to update in AmendReportDlg: " + std::to_string(hr));
      doc.MessageBox("CAUTION: Failed to update record-please try again", "Parvisto",
                     MB_OK | MB_ICONERROR);
      // Stops the write-back below, so the MIS does not get a mark that the list failed to keep.
      failed = 1;
    }
    updated = true;
  }
  // A mark goes back to the MIS only for a result the call list kept, and only for the
  // pupil the sheet holds: a sheet whose row had gone holds none.
  if (writeBack && failed == 0 && (updated || active) && !m_strRecID.empty() &&
      pupildialogs::AskWriteBack(doc)) {
    pupildialogs::MarkWriteBack w;
    w.studentId = m_strRecID;
    w.mark = m_strReasonCode;
    w.firstDay = m_tRecordDate;
    w.lastDay = m_tDateExpected;
    w.session = m_strSession;
    // The ticked box holds back the comment only; the mark itself is still sent.
    w.comment = m_bDontWritebackInfo != 0 ? "" : m_strFurtherInfo;
    w.minsLate = m_nMinsLate;
    w.pupilName = m_strForename + " " + m_strSurname;
    pupildialogs::WriteBackByRoute(doc, w, true);
  }
  // The setting of that name, which the document's upload method hides.
  if (static_cast<const CDocSettings&>(doc).UpdateReports == 0) {
    doc.ShowWait("Updating Parvisto Reports");
    if (doc.UpdateReports() != 0) {
      doc.MessageBox("Error updating report - please check your internet connection", "Parvisto",
                     MB_OK);
      doc.WriteLog("Error updating report");
    }
    doc.CloseWait();
  }
  m_nChanged = 0;
  m_bEdited = false;
  // Zero tells the caller to keep the sheet open, as Move needs when it saves between rows.
  return m_nClosesOnOK == 1 ? IDOK : 0;
}

std::string CAmendReportDlgPage::MessagePath() const {
  std::string path = m_strMsgPath;
  // One leading ".." is dropped, so "..\msgs\12.wav" becomes "/msgs/12.wav". A second one, as in
  // "../../x", survives to the check below and gives an empty path.
  if (StartsWith(path, "..")) path = path.substr(2);
  path = ReplaceAll(path, "\\", "/");
  // The recording is a path on the audio host: another host, a scheme or a way out of
  // the folder would send the player elsewhere.
  if (path.find("..") != std::string::npos || path.find(':') != std::string::npos ||
      StartsWith(path, "//"))
    return "";
  // The leading slash lets callers put the path straight after a host name.
  if (!path.empty() && path[0] != '/') path = "/" + path;
  return path;
}

// VoiceMsg picks the source. With 0, a copy in the audio folder is used first, then a download;
// with 2, the web host's page is given the path; otherwise the player gets the address on the
// audio host.
std::string CAmendReportDlgPage::GetVoiceFile(const std::string& callId) {
  const std::string path = MessagePath();
  if (path.empty()) {
    // An empty MsgPath is ordinary and stays out of the log; a path that was present but turned
    // down is recorded.
    if (!m_strMsgPath.empty()) m_pDoc->WriteLog("Voice message path refused: " + m_strMsgPath);
    return "";
  }
  if (m_pDoc->VoiceMsg == 0) {
    const std::string local = m_pDoc->AudioPath + "\\" + callId + ".wav";
    // Both spellings are tried because file names may be case-sensitive. The four characters of
    // ".wav" are cut off and the spelling that was found is put on.
    for (const char* ext : {".WAV", ".wav"})
      if (std::filesystem::exists(pv::MapPath(m_pDoc->AudioPath + "\\" + callId + ext)))
        return pv::MapPath(local.substr(0, local.size() - 4) + ext);
    const std::string fetched = m_pDoc->DownloadVoiceFile(path, local);
    if (!fetched.empty()) return pv::MapPath(fetched);
  } else if (m_pDoc->VoiceMsg == 2) {
    return "https://" + m_pDoc->m_strWebHost +
           "/parse_wav/index.cfm?wav_file=" + CleanString(path, 1);
  }
  // Also reached with VoiceMsg 0 when the download brought nothing, so the player can still try
  // the recording directly.
  return "https://" + m_pDoc->m_strAudioHost + path;
}

void CAmendReportDlgPage::OnSaveFile() {
  std::string chosen = "*.wav";
  // The page asks its own question when the file is there; the dialog does not ask first.
  if (!m_pDoc->Prompter().ChooseNewFile("Save As",
                                        "Audio Files (*.wav)|*.wav|All files (*.*)|*.*||", chosen))
    return;
  namespace fs = std::filesystem;
  fs::path target = pv::MapPath(chosen);
  // The ending is added and does not replace another one: "note" becomes "note.wav" and "note.txt"
  // becomes "note.txt.wav".
  if (target.extension() != ".wav") target += ".wav";
  std::error_code ec;
  if (fs::exists(target, ec) &&
      m_pDoc->MessageBox("This file already exists\nOverwrite existing file: " + chosen, "Parvisto",
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The old file is replaced only by a complete download; a failed one leaves it as it was.
  const fs::path part = target.string() + ".part";
  const std::string fetched = m_pDoc->DownloadVoiceFile(MessagePath(), part.string());
  bool saved = !fetched.empty();
  if (saved) {
    // The partial file lies beside the target, so the rename stays within one folder and takes the
    // place of an existing file.
    fs::rename(part, target, ec);
    if (ec) {
      // The rename failed, so the download is removed and the old file stays. The user sees this
      // message and then the general failure one.
      fs::remove(part, ec);
      m_pDoc->MessageBox(
          "Cannot delete this file - please ensure it is not in use\nPlease close down file and "
          "try again",
          "Parvisto", MB_OK);
      saved = false;
    }
  }
  if (saved)
    m_pDoc->MessageBox("File download successful", "Parvisto", MB_OK | MB_ICONINFORMATION);
  else
    m_pDoc->MessageBox("File download failed - please try again", "Parvisto", MB_OK | MB_ICONERROR);
}

std::string CAmendReportDlgPage::LessonIdForName(const std::string& name) const {
  // Lessons count from 1 but are stored from 0, so lesson 1 is entry 0. The capacity check keeps
  // the loop inside the table if m_nMaxLessons is larger.
  for (int n = 1; n <= m_pDoc->m_nMaxLessons && n <= kLessonMappingCapacity; ++n) {
    const TwoStringRecord& mapping = m_pDoc->m_LessonMappings[n - 1];
    if (m_pDoc->m_nLessonMappingFlag != 0 && !mapping.Two.empty() && mapping.Two == name)
      return mapping.One;
  }
  return "";
}

// Asks for a mark and a range of lessons, sends them for the record's day and, when WritebackConf
// is set, shows the marks from before and after. Cancelling the first dialog sends nothing.
void CAmendReportDlgPage::OnWritebackLessonMarks() {
  CParvistoPDoc& doc = *m_pDoc;
  const std::int64_t day = m_tRecordDate;
  const std::string dateText = pupildialogs::DateText(day, false);
  std::map<std::string, std::string> fields;
  if (doc.Prompter().RunDialog("CWriteBackLessons", fields) != IDOK) return;
  const std::string mark = fields["Mark"].substr(0, 1);
  std::string first = fields["FirstLesson"], last = fields["LastLesson"];
  doc.ShowWait("Updating Mark");
  std::string sessionBefore, lessonBefore;
  // The old marks have to be fetched before the write, or the confirmation would have nothing to
  // compare with.
  if (doc.WritebackConf != 0) {
    sessionBefore = doc.GetAttMarkEnq(day, m_strRecID);
    lessonBefore = doc.GetLessonMarkEnq(day, m_strRecID);
    doc.WriteLog("Current Marks for : " + m_strRecID + " " + lessonBefore + "  " + sessionBefore +
                 " Date: " + dateText);
  }
  doc.WriteLog("Request to writeback lesson mark : " + mark + " From : " + first + " To: " + last +
               " Date: " + dateText);
  // With lesson mappings loaded the lists show the lessons' names: the MIS takes the
  // lessons' identifiers. A period without a mapped name is shown, and kept, as its number.
  if (doc.m_nLessonMappingFlag != 0) {
    const std::string firstId = LessonIdForName(first), lastId = LessonIdForName(last);
    if (!firstId.empty()) first = firstId;
    if (!lastId.empty()) last = lastId;
    doc.WriteLog("Remapped writeback lesson mark : " + mark + " From : " + first + " To: " + last +
                 " Date: " + dateText);
  }
  // The record's day is both start and end, so the mark covers a single day. The lessons must be
  // numeric text by now, since atoi turns a plain name into 0.
  doc.ReportLessonWriteback(m_strRecID, mark, day, day, std::atoi(first.c_str()),
                            std::atoi(last.c_str()), "", 0);
  doc.CloseWait();
  if (doc.WritebackConf == 0) return;
  const std::string sessionAfter = doc.GetAttMarkEnq(day, m_strRecID);
  const std::string lessonAfter = doc.GetLessonMarkEnq(day, m_strRecID);
  doc.WriteLog("AmendedMarks Marks for : " + m_strRecID + " " + lessonAfter + "  " + sessionAfter);
  std::map<std::string, std::string> confirm = {{"SessionBefore", sessionBefore},
                                                {"SessionAfter", sessionAfter},
                                                {"Name", m_strForename + " " + m_strSurname},
                                                {"LessonBefore", lessonBefore},
                                                {"LessonAfter", lessonAfter},
                                                {"Day", std::to_string(day)},
                                                {"PupilID", m_strRecID}};
  // The answer is not used: the marks have already been sent, and the dialog just shows the
  // outcome.
  doc.Prompter().RunDialog("CWritebackConfirm", confirm);
}
