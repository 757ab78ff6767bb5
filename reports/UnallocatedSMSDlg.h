// "Text Messages In" without its window: the parents' texts that matched no pupil over a
// date range, the school's dedicated number, and the don't-show setting.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <vector>

class CParvistoPDoc;

class CUnallolcatedSMSDlg {
 public:
  static const char* const kHeadings;
  enum Column {
    kStudentID,
    kDate,
    kLastName,
    kFirstName,
    kYear,
    kClass,
    kHouse,
    kPhoneNumber,
    kMessage,
    kMsgID,
    kDestNo,
    kColumns
  };
  using Row = std::array<std::string, kColumns>;

  void Init(CParvistoPDoc* pDoc, int startUp);
  void OnInitDialog();
  int CheckForLongnumber();
  int GetUnallocSMS(const std::string& start, const std::string& end);
  void OnRefresh();
  // The box ticked (true) or cleared.
  void OnDontShow(bool ticked);
  std::string HelpURL() const;
  // The list is the one row that says no texts came in the dates chosen; its text in
  // one line.
  bool NoTexts() const;
  std::string NoTextsLine() const;
  std::string PrintDates() const { return m_strFrom + " - " + m_strTo; }

  // The range that opens: to now, from yesterday (from Friday on a Monday).
  static void DefaultRange(std::time_t now, std::time_t* from, std::time_t* to);
  static std::string DateText(std::time_t t);

  CParvistoPDoc* m_pDoc = nullptr;
  int m_nStartUp = 0;
  std::vector<Row> m_Rows;
  int m_nSelected = -1;
  std::string m_strLongNumber;
  std::string m_strNote;
  bool m_bDontShow = false;
  std::string m_strFrom, m_strTo;  // "%Y-%m-%d"
};
