// The Amend Report page of the "Contact details" sheet without its window: the call
// result of one row, its reason, expected date and further information, what OK does
// with them, Back and Fwd, and the voice message's address and saving.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CParvistoPDoc;
class CContactDlgPageSIMS;
class CMyPropertySheet1;

class CAmendReportDlgPage {
 public:
  struct Controls {
    bool reasonEnabled = true;
    bool dateEnabled = true;
    bool writebackInfoShown = false;  // "Don't writeback info to SIMS Attendance"
    bool minsLateShown = false;
    bool lessonLinkShown = false;
  };

  void Init(int row, CContactDlgPageSIMS* contactPage, CParvistoPDoc* document);
  void OnInitDialog();
  void FillReasonLists();
  void SelectReasonInLists();
  // Reads the sheet's row copy into the page.
  void LoadRecord();
  // LoadRecord with the lists' selection and the write-back controls, as Back and Fwd.
  void ReloadRecord();
  void ShowWritebackControls();
  void OnSelChangeLeftList(int index);
  void OnSelChangeRightList(int index);
  void OnChangeReason(const std::string& text);
  void OnStoppedBySchool(bool ticked);
  void OnNoDateProvided(bool ticked);
  void OnDateTimeChange(std::int64_t date);
  void OnDropDownDate() {
    m_bSheetModified = m_bEdited = true;
    m_nChanged = 0;
  }
  void OnChangeFurtherInfo(const std::string& text);
  void OnBack() { Move(-1); }
  void OnFwd() { Move(+1); }
  // 1, or -1 after a failure.
  int UpdateCallTable();
  // Returns IDOK when the sheet is to close.
  int OnOK();
  // The address or file the player is given for the call ("" when there is none).
  std::string GetVoiceFile(const std::string& callId);
  // The row's MsgPath as a path on the audio host, "" when it is not a plain path.
  std::string MessagePath() const;
  void OnSaveFile();
  // Link 1502: the lessons and mark through "Write to Lesson Monitor", the lessons by
  // their identifiers when lesson mappings are loaded, then the marks before and after.
  void OnWritebackLessonMarks();
  // The identifier of the lesson whose mapped name is `name`; "" when lesson mappings are
  // not loaded or no lesson has that name.
  std::string LessonIdForName(const std::string& name) const;
  void OnChangeMinsLate(int minutes);
  void OnDontWritebackInfo(bool ticked);

  CParvistoPDoc* m_pDoc = nullptr;
  CContactDlgPageSIMS* m_pContactPage = nullptr;
  int m_nClosesOnOK = 1;
  std::string m_strRecID;
  std::string m_strMsgPath;
  int m_nRow = 0;
  int m_nVoiceCallID = 0;
  int m_nCallID = 0;
  std::int64_t m_tRecordDate = 0;
  std::string m_strSession;
  int m_nChanged = 0;
  int m_bStoppedBySchool = 0;
  std::int64_t m_tDateExpected = 0;
  std::string m_strReason;
  std::string m_strFurtherInfo;
  int m_bNoDateProvided = 0;
  std::string m_strReasonCode;
  std::string m_strResponse2;
  std::string m_strSurname, m_strForename, m_strYearAndGroup, m_strResponse1, m_strStatus,
      m_strLastNo;
  int m_nMinsLate = 0;
  int m_bDontWritebackInfo = 0;
  bool m_bSheetModified = false;
  // The page holds an edit that the sheet's OK writes; cleared by loading a row and by a
  // completed OK.
  bool m_bEdited = false;
  std::vector<std::string> m_Left, m_Right;
  int m_nLeft = -1, m_nRight = -1;
  Controls m_Controls;
  // What the player was given at the last load.
  std::string m_strPlayerFile;

 private:
  void Move(int step);
  // The code of a list item "code - description".
  std::string ItemCode(const std::string& item, bool left) const;
  CMyPropertySheet1* Sheet() const;
};

namespace pupildialogs {
// The further information as the report and the row keep it: the text in brackets, the
// <tags> after it, and (notes) for the row only; `tags` and `notes` receive those parts.
std::string ShapeFurtherInfo(const std::string& text, const std::string& reason,
                             std::string* bracketText);
}  // namespace pupildialogs
