/*
 * Shows and changes the contact data of one pupil's call: numbers, blocks, session, language, and
 * stopping or repeating the call. Mode() selects the table behind it, 0 for CurrentDay, 1 for
 * PreviousDay and 2 for ReportWizard. LoadPupil fills the fields from the sheet's row copy, the
 * user's actions write to the database at once, and RefreshFromCallList then recalculates the
 * status and reads the CurrentDay row back. Writes to PreviousDay are reported to the sheet with
 * TakeOwnWrite, so that its OK does not take them for another workstation's. Methods count the
 * entries from 1 to 6, with 6 as the email, while the arrays count from 0.
 */
#include "pupildialogs/ContactsPage.h"

#include <cstdlib>
#include <iterator>

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "pupildialogs/AmendReportPage.h"
#include "pupildialogs/ContactSheet.h"
#include "pupildialogs/DialogQueries.h"
#include "pupildialogs/StopCall.h"

using pupildialogs::StartsWith;

namespace {

// Runs parallel to kDescColumns: entry k uses index k - 1 in both, so the first phone is DayPhone
// with Phone1Desc and the sixth is Email with EmailDesc.
const char* const kNumberColumns[6] = {"DayPhone", "Phone2", "Phone3", "Phone4", "Phone5", "Email"};
const char* const kDescColumns[6] = {"Phone1Desc", "Phone2Desc", "Phone3Desc",
                                     "Phone4Desc", "Phone5Desc", "EmailDesc"};
const char* const kAddedBySchool = "Added by school";

bool StartsWithAny(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes)
    if (StartsWith(text, p)) return true;
  return false;
}

// Adds the separator only after a part that exists: the title "Mrs", no first name and the last
// name "Smith" give "Mrs Smith" with a single blank.
std::string WithBlank(const std::string& text) { return text.empty() ? text : text + " "; }

}  // namespace

int CContactDlgPageSIMS::Init(int row, CMyPropertySheet1* sheet, CParvistoPDoc* document) {
  // The sheet and document pointers must be set before LoadPupil, which uses both.
  m_pSheet = sheet;
  m_pDoc = document;
  LoadPupil(row);
  m_strEntry.clear();
  return 1;
}

int CContactDlgPageSIMS::Mode() const { return m_pDoc->m_nDisplayMode; }

std::string CContactDlgPageSIMS::Quoted(const std::string& value) const {
  return "'" + m_pDoc->CleanString(value, 0) + "'";
}

// Names the call in SQL by RecID and CallID, and by DOSRecID as well when the sheet's row has a
// key. Rows of the other two tables have key 0, so for them the first two parts stand alone.
std::string CContactDlgPageSIMS::CurrentRowCondition() const {
  std::string where =
      "RecID=" + pupildialogs::SqlLiteral(m_strRecID) + " AND CallID=" + std::to_string(m_nCallID);
  const long long key = m_pSheet->Row().key;
  if (key > 0) where += " AND DOSRecID=" + std::to_string(key);
  return where;
}

// Returns 1 and leaves the fields alone when the view has no such line, or when the line has
// neither a record ID (cell 0) nor a call ID (cell 11). Returns 0 once the fields are filled.
int CContactDlgPageSIMS::LoadPupil(int row) {
  IDocView* view = m_pDoc->GetCallListView();
  CallListLine line;
  if (view == nullptr || !view->LineAt(row, &line)) return 1;
  const std::string recId = line.cells[0];
  const std::string callIdText = line.cells[11];
  if (recId.empty() && callIdText.empty()) return 1;
  const int callId = std::atoi(callIdText.c_str());
  std::string where =
      "RecID = " + pupildialogs::SqlLiteral(recId) + " AND CallID=" + std::to_string(callId);
  // The line names its own CurrentDay row: a pupil may have an unsent row per session.
  if (Mode() == 0 && line.key > 0) where += " AND DOSRecID=" + std::to_string(line.key);
  CallRowCopy& copy = m_pSheet->Row();
  pupildialogs::ReadCallRow(*m_pDoc, Mode(), where, &copy);

  m_strRecID = copy.Get("RecID");
  m_strYr = copy.Get("Yr");
  const std::string reg = copy.Get("Reg");
  // Year "7" and group "B" give "7 B"; the combined Yr_Reg column is used only when both are
  // empty.
  m_strYearAndGroup = !m_strYr.empty() || !reg.empty() ? m_strYr + " " + reg : copy.Get("Yr_Reg");
  m_strSurname = copy.Get("Surname");
  m_strForename = copy.Get("Forename");
  m_strContact1 = WithBlank(copy.Get("ContactTitle")) + WithBlank(copy.Get("ContactFirstName")) +
                  copy.Get("ContactLastName");
  m_strContact2 = WithBlank(copy.Get("ContactTitle2")) + WithBlank(copy.Get("ContactFirstName2")) +
                  copy.Get("ContactLastName2");
  for (int k = 0; k < 5; ++k) m_Numbers[static_cast<size_t>(k)] = copy.Get(kNumberColumns[k]);
  m_strEmail = copy.Get("Email");
  m_nCallID = copy.GetInt("CallID");
  for (int k = 0; k < 6; ++k)
    m_Block[static_cast<size_t>(k)] = copy.GetInt("Block" + std::to_string(k + 1));
  m_strStatus = copy.Get("Status");
  m_strSession = copy.Get("Session");
  m_strHouse = copy.Get("House");
  m_strRowDate = pupildialogs::RowDateText(*m_pDoc, copy);
  m_nLanguage = copy.GetInt("Language");
  m_strMarks = copy.Get("Marks");
  m_strRelationship1 = copy.Get("Relationship1");
  m_strRelationship2 = copy.Get("Relationship2");
  for (int k = 0; k < 6; ++k) m_Descriptions[static_cast<size_t>(k)] = copy.Get(kDescColumns[k]);
  // MotherTongue holds "ENG - English": the name alone is shown with language scripts on.
  const std::string tongue = copy.Get("MotherTongue");
  // The code and its separator, "ENG - ", take six characters, so the rest is "English". A text of
  // six characters or fewer has no name part and gives an empty one.
  m_strHomeLanguage = m_pDoc->Language != 0 ? (tongue.size() > 6 ? tongue.substr(6) : "") : tongue;
  m_Controls.languageShown = m_pDoc->Language == 1;
  m_bModified = false;
  // The copy as just read becomes the state that RowChangedElsewhere compares with.
  m_pSheet->MarkRowLoaded();
  return 0;
}

// The list stops at the first entry without a description and skips none before it, so a list
// position is also the index into m_Languages. LanguageAt depends on that when it turns the choice
// back into an ID. The first entry that matches the pupil's language is selected, or position 0
// when none does; an empty list leaves -1.
std::vector<std::string> CContactDlgPageSIMS::FillLanguageList(int* selected) const {
  std::vector<std::string> items;
  *selected = -1;
  for (int i = 0; i < m_pDoc->m_nLanguageCount && i < kLanguageCapacity; ++i) {
    const LanguageEntry& e = m_pDoc->m_Languages[i];
    if (e.Description.empty()) break;
    if (e.LanguageID == m_nLanguage && *selected < 0) *selected = i;
    items.push_back(e.Description);
  }
  if (*selected < 0 && !items.empty()) *selected = 0;
  return items;
}

// The four fixed sessions come first, and lessons follow only when one of the two lesson settings
// is on. With two lessons and a mapping of "P2" for the second alone, the additions are "LESSON
// 1", "LESSON P2", "LATE LESSON 1" and "LATE LESSON P2".
std::vector<std::string> CContactDlgPageSIMS::FillSessionList() const {
  std::vector<std::string> items = {"AM", "PM", "LATE AM", "LATE PM"};
  if (m_pDoc->LESSON == 0 && m_pDoc->LATELESSON == 0) return items;
  auto name = [this](int n) {
    // Lesson n has its name in entry n - 1. Without mapping, beyond the table's capacity or with
    // an empty name, the number itself is shown.
    if (m_pDoc->m_nLessonMappingFlag != 0 && n - 1 < kLessonMappingCapacity) {
      const std::string& mapped = m_pDoc->m_LessonMappings[n - 1].Two;
      if (!mapped.empty()) return mapped;
    }
    return std::to_string(n);
  };
  for (int n = 1; n <= m_pDoc->m_nMaxLessons; ++n) items.push_back("LESSON " + name(n));
  for (int n = 1; n <= m_pDoc->m_nMaxLessons; ++n) items.push_back("LATE LESSON " + name(n));
  return items;
}

void CContactDlgPageSIMS::UpdateNumberLengths() {
  for (int k = 0; k < 6; ++k) m_Lengths[static_cast<size_t>(k)] = Entry(k + 1).size();
}

void CContactDlgPageSIMS::OnInitDialog() {
  UpdateNumberLengths();
  Controls& c = m_Controls;
  c.sessionEnabled = StartsWithAny(m_strStatus, {"Ready ", "UNABLE"});
  c.stopEnabled = StartsWithAny(m_strStatus, {"Ready ", "Called", "UNABLE", "Call q", "Call/",
                                              "Ans", "Press ", "Left", "Txt"});
  // A call can be sent again only from CurrentDay, and only when its status starts with none of
  // these texts.
  c.sendAgainEnabled = !(StartsWithAny(m_strStatus, {"Called", "Ready ", "UNABLE", "Call q",
                                                     "Call/", "Txt ", "Answer", "Left"}) ||
                         Mode() > 0);
  c.entryEnabled = c.addEnabled = true;
  // Both sides come in the same day/month/year form, so comparing the text is enough. On another
  // day's row the call can no longer be stopped; a ReportWizard row is locked further, while a
  // PreviousDay row keeps its session and number entry.
  if (m_strRowDate != pupildialogs::TodayText()) {
    c.stopEnabled = false;
    if (Mode() > 1) c.sessionEnabled = c.entryEnabled = c.addEnabled = c.sendAgainEnabled = false;
  }
  SetBlockBoxes();
  c.languageShown = m_pDoc->Language == 1;
}

void CContactDlgPageSIMS::SetBlockBoxes() {
  for (int k = 1; k <= 6; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    const std::string entry = Entry(k);
    // One character counts as no number, since ValidateNumbers stores a blank for an empty one.
    // "NONE" in the first phone also stands for no number.
    m_Controls.blockEnabled[i] = entry.size() >= 2 && !(k == 1 && entry == "NONE");
    const bool shown =
        k <= 5 ? m_Block[i] != 0 && !entry.empty() : m_Block[i] != 0 && entry.size() > 2;
    m_Controls.blockTicked[i] = shown;
    m_Controls.greyed[i] = shown;
  }
}

// Blocks or unblocks entry k for the pupil. BlockNumber and UnblockNumber keep the Restricted
// table, and the Block column is written only after they succeed, so the two agree.
void CContactDlgPageSIMS::OnBlock(int k, bool ticked) {
  if (k < 1 || k > 6) return;
  const size_t i = static_cast<size_t>(k - 1);
  const std::string entry = Entry(k);
  const std::string column = "Block" + std::to_string(k);
  // ReportWizard gets no table name, so in mode 2 the Block column is not written and only
  // Restricted and the page change.
  const char* table = Mode() == 0 ? "CurrentDay" : Mode() == 1 ? "PreviousDay" : nullptr;
  if (entry.size() <= 1) {
    m_Controls.blockTicked[i] = false;
    m_pDoc->MessageBox("Sorry - You cannot block an empty field", "Parvisto", MB_OK);
  } else if (ticked) {
    // False means that the number had been added by the school and was not blocked; the tick is
    // then taken back.
    if (BlockNumber(entry, k)) {
      m_Controls.blockTicked[i] = m_Controls.greyed[i] = true;
      if (table) {
        // The condition is RecID alone, so the flag changes on all of the pupil's rows in that
        // table.
        pupildialogs::Execute(*m_pDoc, std::string("UPDATE ") + table + " SET [" + column +
                                           "] = 1 WHERE [RecID]=" + Quoted(m_strRecID));
        if (Mode() == 1) m_pSheet->TakeOwnWrite({column});
      }
      m_Block[i] = 1;
      m_pDoc->WriteLog("Single block added: " + entry + " RecID: " + m_strRecID);
    } else {
      m_Controls.blockTicked[i] = false;
    }
  } else {
    m_Controls.greyed[i] = false;
    m_Controls.blockTicked[i] = false;
    if (UnblockNumber(entry)) {
      if (table) {
        pupildialogs::Execute(*m_pDoc, std::string("UPDATE ") + table + " SET [" + column +
                                           "] = 0 WHERE [RecID]=" + Quoted(m_strRecID));
        if (Mode() == 1) m_pSheet->TakeOwnWrite({column});
      }
      m_Block[i] = 0;
      m_pDoc->WriteLog((k == 6 ? "email block removed: " : "Single block removed: ") + entry +
                       " RecID: " + m_strRecID);
    }
  }
  m_bModified = true;
  if (k <= 5) RefreshFromCallList();
}

// Restricted lists blocked numbers and UnRestricted those added by the school, both per pupil. A
// number the school added is not blocked: the user is offered its removal instead, and the result
// is false whatever the answer. True means that the number now goes through as blocked.
bool CContactDlgPageSIMS::BlockNumber(const std::string& entry, int k) {
  const std::string tail =
      " WHERE [StudentID] = " + Quoted(m_strRecID) + " AND [PhoneNo] = " + Quoted(entry);
  const long long restricted =
      pupildialogs::QueryCount(*m_pDoc, "SELECT COUNT(*) FROM Restricted" + tail);
  const long long added =
      pupildialogs::QueryCount(*m_pDoc, "SELECT COUNT(*) FROM UnRestricted" + tail);
  if (added > 0) {
    if (m_pDoc->MessageBox(
            "You have previously Added this number\nDo you wish to completely remove this number "
            "for this record?",
            "Parvisto", MB_YESNO | MB_ICONQUESTION) == IDYES) {
      m_pDoc->WriteLog("Deleting Added number : " + entry + " for stud id: " + m_strRecID);
      const std::string which =
          " WHERE PhoneNo=" + Quoted(entry) + " AND StudentID=" + Quoted(m_strRecID);
      pupildialogs::Execute(*m_pDoc, "DELETE FROM UnRestricted" + which);
      // The number is removed from both tables, so that no block remains for a number that has
      // gone.
      pupildialogs::Execute(*m_pDoc, "DELETE FROM Restricted" + which);
      const size_t i = static_cast<size_t>(k - 1);
      if (Mode() == 1) {
        pupildialogs::Execute(*m_pDoc, std::string("UPDATE PreviousDay SET [") + kNumberColumns[i] +
                                           "] = '' WHERE RecID=" + Quoted(m_strRecID));
        m_pSheet->TakeOwnWrite({kNumberColumns[i]});
      } else
        pupildialogs::Execute(*m_pDoc, std::string("UPDATE CurrentDay SET [") + kNumberColumns[i] +
                                           "] = '', [" + kDescColumns[i] +
                                           "] = '' WHERE RecID=" + Quoted(m_strRecID));
      // The page's own fields are emptied too; otherwise a later SaveRecord would write the
      // deleted number back.
      if (k == 6)
        m_strEmail.clear();
      else
        m_Numbers[i].clear();
      m_Descriptions[i].clear();
    }
    // Lengths and boxes are worked out again because the entry may just have become empty.
    UpdateNumberLengths();
    SetBlockBoxes();
    return false;
  }
  // Inserted only when the pair is not there yet, so repeated blocking does not pile up rows.
  if (restricted == 0)
    pupildialogs::Execute(*m_pDoc, "INSERT INTO Restricted  ([StudentID], [PhoneNo]) VALUES(" +
                                       Quoted(m_strRecID) + "," + Quoted(entry) + ")");
  return true;
}

bool CContactDlgPageSIMS::UnblockNumber(const std::string& entry) {
  if (pupildialogs::Execute(*m_pDoc,
                            "DELETE FROM Restricted WHERE [StudentID]=" + Quoted(m_strRecID) +
                                " AND [PhoneNo]= " + Quoted(entry)) == S_OK)
    return true;
  m_pDoc->MessageBox("Caution: Record failed to update changes - please check & try again",
                     "Parvisto", MB_OK);
  return false;
}

// Records a number for the pupil and puts it into the first free phone. The checks come before the
// first write, so a refused number leaves no trace in the database.
void CContactDlgPageSIMS::OnAddPhoneNo() {
  const std::string entry = m_strEntry;
  // An empty entry is never recorded, whatever the country: it would add a blank number.
  if (entry.empty()) {
    m_pDoc->MessageBox("Please enter a phone number first", "Parvisto", MB_OK | MB_ICONERROR);
    return;
  }
  // With a country set, 9 to 15 characters are accepted: 8 or fewer bring a message, and 16 or
  // more end the method without one. Without a country, any entry that is not empty passes.
  if (m_pDoc->Country != 0) {
    if (entry.size() <= 8) {
      m_pDoc->MessageBox("Please enter a valid phone number (min length 9 digits)", "Parvisto",
                         MB_OK | MB_ICONERROR);
      return;
    }
    if (entry.size() >= 16) return;
  }
  // Rows under the StudentID 'GLOBAL' block a number for everyone, so such a number cannot be
  // added for a single pupil.
  if (pupildialogs::QueryCount(
          *m_pDoc, "SELECT COUNT(*) FROM Restricted WHERE StudentID='GLOBAL' AND PhoneNo=" +
                       Quoted(entry)) > 0) {
    m_pDoc->MessageBox("Error - This number cannot be added:\nIt is Globally Blocked", "Parvisto",
                       MB_OK);
    return;
  }
  // BlockNumber later counts this row to recognise the number as one added by the school.
  pupildialogs::Execute(*m_pDoc, "INSERT INTO UnRestricted  ([StudentID], [PhoneNo]) VALUES(" +
                                     Quoted(m_strRecID) + "," + Quoted(entry) + ")");
  m_pDoc->WriteLog("Phone no added: " + entry + " RecID: " + m_strRecID);
  UpdateNumberLengths();
  int k = 0;
  // The first phone is free when it has fewer than two characters or says "NONE"; the others go by
  // length alone. With a full first number and a single blank in the second, k becomes 2. It stays
  // 0 when all five are taken.
  if (m_Numbers[0].size() < 2 || m_Numbers[0] == "NONE") {
    k = 1;
  } else {
    for (int n = 2; n <= 5 && k == 0; ++n)
      if (m_Numbers[static_cast<size_t>(n - 1)].size() < 2) k = n;
  }
  if (k == 0) {
    m_pDoc->MessageBox("There is no more space for another number", "Error", MB_OK | MB_ICONERROR);
  } else {
    const size_t i = static_cast<size_t>(k - 1);
    m_Numbers[i] = entry;
    m_Descriptions[i] = kAddedBySchool;
    // Writes to CurrentDay whatever the mode, and by RecID, so all of the pupil's rows there
    // receive the number.
    pupildialogs::Execute(*m_pDoc, std::string("UPDATE CurrentDay SET [") + kNumberColumns[i] +
                                       "]=" + Quoted(entry) + ", [" + kDescColumns[i] + "]='" +
                                       kAddedBySchool + "' WHERE [RecID]=" + Quoted(m_strRecID));
    m_Controls.blockEnabled[i] = true;
  }
  m_strEntry.clear();
  m_bModified = true;
  RefreshFromCallList();
}

// Finds the CurrentDay row of this call, has its status recalculated and reads it once more,
// because the first read predates the recalculation. When CurrentDay holds no such row, which can
// be the case in modes 1 and 2, the page keeps its values.
void CContactDlgPageSIMS::RefreshFromCallList() {
  CallRowCopy row;
  if (!pupildialogs::ReadCallRow(*m_pDoc, 0, CurrentRowCondition(), &row)) return;
  const std::string status = pupildialogs::RecheckRow(*m_pDoc, row.key, nullptr);
  if (!pupildialogs::ReadCallRow(*m_pDoc, 0, "DOSRecID=" + std::to_string(row.key), &row)) return;
  // The row the sheet shows now holds what this page wrote.
  if (Mode() == 0 && row.key == m_pSheet->Row().key) {
    // Done only when the sheet shows this very row. In the other modes the sheet's copy belongs to
    // another table and must not be replaced by a CurrentDay row.
    m_pSheet->Row() = row;
    m_pSheet->MarkRowLoaded();
  }
  m_strStatus = status.empty() ? row.Get("Status") : status;
  for (int k = 0; k < 5; ++k) {
    m_Numbers[static_cast<size_t>(k)] = row.Get(kNumberColumns[k]);
    m_Descriptions[static_cast<size_t>(k)] = row.Get(kDescColumns[k]);
  }
  UpdateNumberLengths();
}

void CContactDlgPageSIMS::OnSelChangeSession(const std::string& session) {
  m_pDoc->ShowWait("Updating database");
  m_strSession = session;
  m_bModified = true;
  // Saved before the refresh below, which reads the row back from the table.
  SaveRecord();
  m_pDoc->RereadPupilContacts(m_strRecID, m_strSurname, m_strForename, "", m_strYr,
                              m_strYearAndGroup, m_strSession, "", "", m_strHouse, "",
                              m_strHomeLanguage);
  RefreshFromCallList();
  m_pDoc->CloseWait();
}

// The caller's function runs the dialog, and its values are taken over only when it returns IDOK.
// The row is refreshed after a cancel as well.
int CContactDlgPageSIMS::OnStopCall(const std::function<int(CStopDlg&)>& run) {
  CStopDlg dlg;
  // The key goes along because RecID and CallID may fit several unsent rows of the pupil, one per
  // session.
  dlg.Init(m_strForename + " " + m_strSurname, m_strStatus, m_strRecID, m_pDoc,
           CStopDlg::Row{m_strRecID, m_nCallID, m_strSession, m_strMarks, m_pSheet->Row().key});
  const int result = run(dlg);
  if (result == IDOK) {
    if (!StartsWith(m_strStatus, "Ready")) {
      m_Controls.stopEnabled = false;
      m_Controls.sendAgainEnabled = true;
      m_Controls.sessionEnabled = false;
    } else {
      m_Controls.stopEnabled = true;
      m_Controls.sendAgainEnabled = false;
      m_Controls.sessionEnabled = true;
    }
    // The Amend Report page reads the reason from the row copy when it loads the row.
    m_pSheet->Row().columns["Response2"] =
        dlg.m_bStoppedBySchool != 0 ? "Stopped by school" : dlg.m_strReason;
    m_strSession = dlg.m_strSession;
    m_strStatus = dlg.m_strStatus;
  }
  RefreshFromCallList();
  // The Amend Report page shows the stopped row, so that its OK never writes the values
  // loaded before the stop.
  if (result == IDOK) m_pSheet->AmendPage().ReloadRecord();
  return result;
}

void CContactDlgPageSIMS::OnSendCallAgain() {
  m_pSheet->AmendPage().m_strReason.clear();
  std::string status = m_pDoc->SendCallAgain(m_strRecID, "", 0, m_pSheet->Row().key);
  // The earlier call's recording and answer time belong to that call, not to the new one.
  if (!status.empty())
    status = pupildialogs::RecheckRow(*m_pDoc, m_pSheet->Row().key, [](CCurrentDayTable& t) {
      t.SetText("MsgPath", "");
      t.SetText("TimeResponse", "");
    });
  // Must come before RefreshFromCallList, whose condition then looks for the row with CallID=0.
  m_nCallID = 0;
  m_pDoc->WriteLog("Send Call again: " + m_strForename + " " + m_strSurname + " " + m_strRecID +
                   " " + m_Numbers[0]);
  // An empty status, where no row was renewed or found, also ends in the second message.
  if (StartsWith(status, "Ready "))
    m_pDoc->MessageBox(
        "Status: Ready to call parent\nCall will go out next time you connect to Parvisto",
        "Parvisto", MB_OK | MB_ICONINFORMATION);
  else
    m_pDoc->MessageBox(
        "Status: UNABLE to call parent\nPlease check parent contact numbers for this student",
        "Parvisto", MB_OK | MB_ICONINFORMATION);
  m_Controls.stopEnabled = true;
  m_Controls.sendAgainEnabled = false;
  m_Controls.sessionEnabled = true;
  RefreshFromCallList();
  m_pSheet->AmendPage().ReloadRecord();
}

// A number of 2 to 9 characters clears m_nNumbersValid, which keeps SaveRecord from updating
// PreviousDay or ReportWizard; 0 or 1 character counts as no number. The flag starts at 1 on each
// run, so a corrected number lifts the refusal.
void CContactDlgPageSIMS::ValidateNumbers() {
  m_nNumbersValid = 1;
  for (std::string& n : m_Numbers) {
    if (n.size() >= 2 && n.size() <= 9) m_nNumbersValid = 0;
  }
  // An empty number becomes one blank, which the length tests of this page still treat as empty.
  for (std::string& n : m_Numbers)
    if (n.empty()) n = " ";
}

// Writes the page's values to the table of the mode; modes above 2 write nothing.
void CContactDlgPageSIMS::SaveRecord() {
  const int mode = Mode();
  if (mode == 0) {
    // Goes through RecheckRow, so the status is worked out from the new numbers in the same save.
    // This path does not look at m_nNumbersValid.
    pupildialogs::RecheckRow(*m_pDoc, m_pSheet->Row().key, [this](CCurrentDayTable& t) {
      // Each value is cut to the characters its column holds.
      for (int k = 0; k < 5; ++k) t.SetText(kNumberColumns[k], m_Numbers[static_cast<size_t>(k)]);
      t.SetText("Email", m_strEmail);
      t.SetText("Session", m_strSession);
      t.SetInt("Language", m_nLanguage);
    });
    return;
  }
  if (m_nNumbersValid != 1 || mode > 2) return;
  const std::string where =
      " WHERE RecID=" + Quoted(m_strRecID) + " AND CallID=" + std::to_string(m_nCallID);
  std::string sql;
  if (mode == 1) {
    sql = "UPDATE PreviousDay SET ";
    // Each piece ends in a comma, which is correct only because the Email and Language assignments
    // always follow.
    for (int k = 0; k < 5; ++k)
      sql += std::string("[") + kNumberColumns[k] +
             "]=" + Quoted(m_Numbers[static_cast<size_t>(k)]) + ", ";
    for (int k = 0; k < 6; ++k)
      sql += "[Block" + std::to_string(k + 1) +
             "]=" + std::to_string(m_Block[static_cast<size_t>(k)]) + ", ";
    sql += "[Email]=" + Quoted(m_strEmail) + ", [Language]=" + std::to_string(m_nLanguage) + where;
  } else {
    // Of a ReportWizard row, the language is the only column this page writes.
    sql = "UPDATE ReportWizard SET [Language]=" + std::to_string(m_nLanguage) + where;
  }
  if (mode == 1 ? m_pDoc->GetPreviousDayTable().ExecuteSQL(sql) != S_OK
                : m_pDoc->GetReportWizardTable().ExecuteSQL(sql) != S_OK) {
    m_pDoc->MessageBox("Unspecified error writing back to PV database", "Parvisto",
                       MB_OK | MB_ICONWARNING);
    return;
  }
  // Has to name the columns that the UPDATE above sets; kNumberColumns brings Email with it. A
  // column added there but not here would make the sheet's next check report the page's own write
  // as a foreign change.
  std::vector<std::string> written = {"Language"};
  if (mode == 1) {
    written.insert(written.end(), std::begin(kNumberColumns), std::end(kNumberColumns));
    for (int k = 1; k <= 6; ++k) written.push_back("Block" + std::to_string(k));
  }
  m_pSheet->TakeOwnWrite(written);
}

// An index outside the list, such as -1 from an empty one, gives the current language and so
// counts as no change.
int CContactDlgPageSIMS::LanguageAt(int index) const {
  if (index < 0 || index >= m_pDoc->m_nLanguageCount || index >= kLanguageCapacity)
    return m_nLanguage;
  return m_pDoc->m_Languages[index].LanguageID;
}

// The language is compared here because choosing another one in the list does not set m_bModified:
// with language 0 stored and an entry of ID 5 selected, the result is true.
bool CContactDlgPageSIMS::HoldsChange(int languageIndex) const {
  return m_bModified || LanguageAt(languageIndex) != m_nLanguage;
}

void CContactDlgPageSIMS::OnOK(int languageIndex) {
  // Comes before SaveRecord, which relies on the flag set here.
  ValidateNumbers();
  bool languageChanged = false;
  const int id = LanguageAt(languageIndex);
  if (id != m_nLanguage) {
    // Taken over before SaveRecord, so that the call row is saved with the new language.
    m_nLanguage = id;
    languageChanged = true;
  }
  SaveRecord();
  // The language belongs to the pupil and not just to this call, so after the call row it also
  // goes into Temp2 and is passed on for this one RecID.
  if (languageChanged) {
    m_pDoc->ShowWait("Updating language settings");
    pupildialogs::Execute(*m_pDoc, "UPDATE Temp2 SET language =" + std::to_string(m_nLanguage) +
                                       " WHERE RecID = " + pupildialogs::SqlLiteral(m_strRecID));
    m_pDoc->WriteLog("Alterered language setting to: " + std::to_string(m_nLanguage) +
                     " FOR RecID: " + m_strRecID);
    m_pDoc->UploadMotherTongue({m_strRecID}, 1);
    m_pDoc->CloseWait();
  }
}
