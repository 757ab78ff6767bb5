// The Contacts page of the "Contact details" sheet without its window: one pupil's row,
// its numbers and blocks, added numbers, session, language, stop and send again.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

class CParvistoPDoc;
class CMyPropertySheet1;
class CStopDlg;

class CContactDlgPageSIMS {
 public:
  // Enable and show states of the page's controls.
  struct Controls {
    bool sessionEnabled = false;
    bool stopEnabled = false;
    bool sendAgainEnabled = false;
    bool entryEnabled = true;
    bool addEnabled = true;
    bool languageShown = false;
    std::array<bool, 6> blockEnabled{};
    std::array<bool, 6> blockTicked{};
    std::array<bool, 6> greyed{};  // the entry and its description drawn in grey
  };

  int Init(int row, CMyPropertySheet1* sheet, CParvistoPDoc* document);
  // 0 loaded, 1 when the list has no such row.
  int LoadPupil(int row);
  void OnInitDialog();
  std::vector<std::string> FillSessionList() const;
  // The language list's entries and the one selected (-1 for none).
  std::vector<std::string> FillLanguageList(int* selected) const;
  void SetBlockBoxes();
  // k 1 to 5 the numbers, 6 the e-mail address; `ticked` as the box now is.
  void OnBlock(int k, bool ticked);
  bool BlockNumber(const std::string& entry, int k);
  bool UnblockNumber(const std::string& entry);
  void OnAddPhoneNo();
  void OnSelChangeSession(const std::string& session);
  // Runs the stop-call dialog through `run` (the window's, or a test's); returns its result.
  // A stopped, cancelled or late row is loaded into the Amend Report page again.
  int OnStopCall(const std::function<int(CStopDlg&)>& run);
  void OnSendCallAgain();
  void ValidateNumbers();
  void SaveRecord();
  // OK with the language combo's selection (-1 when the combo is hidden).
  void OnOK(int languageIndex);
  // Whether OK has anything of this page to write: a number, block or session handled on
  // the page, or another language chosen.
  bool HoldsChange(int languageIndex) const;
  void RefreshFromCallList();
  // The WHERE part naming this row of CurrentDay.
  std::string CurrentRowCondition() const;

  CMyPropertySheet1* m_pSheet = nullptr;
  CParvistoPDoc* m_pDoc = nullptr;
  int m_nNumbersValid = 0;
  std::array<int, 6> m_Block{};
  std::array<size_t, 6> m_Lengths{};
  std::string m_strStatus;
  std::string m_strSession;
  std::string m_strRowDate;  // "%d/%m/%Y"
  int m_nLanguage = 0;
  std::string m_strMarks;
  int m_nCallID = 0;
  std::string m_strContact1, m_strContact2;
  std::array<std::string, 5> m_Numbers;
  std::string m_strEmail;
  std::string m_strEntry;  // Add Phone No, at most 15 characters
  std::string m_strForename, m_strSurname;
  std::string m_strRelationship1, m_strRelationship2;
  std::string m_strYr, m_strYearAndGroup, m_strHouse, m_strRecID;
  std::array<std::string, 6> m_Descriptions;
  std::string m_strHomeLanguage;
  Controls m_Controls;
  bool m_bModified = false;

 private:
  int LanguageAt(int index) const;
  std::string Entry(int k) const {
    return k == 6 ? m_strEmail : m_Numbers[static_cast<size_t>(k - 1)];
  }
  void UpdateNumberLengths();
  std::string Quoted(const std::string& value) const;
  int Mode() const;
};
