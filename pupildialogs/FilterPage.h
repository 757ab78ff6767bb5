// The workstation filters page without its window: the Filter rows of this workstation
// by kind, their two lists, adding and removing, and the two services the document calls
// without a window (CountFilters at start-up, LogFilters at the day's first run).
#pragma once

#include <string>
#include <vector>

class CParvistoPDoc;

class CFilterClassIDPage {
 public:
  // Kinds of the combo, in its order.
  enum Kind { kRegGroup = 0, kYearGroup = 1, kHouse = 2, kIndividual = 3 };
  struct Row {
    std::string classText, surname, forename, id;
  };

  CFilterClassIDPage() = default;
  int SetDocument(CParvistoPDoc* document) {
    m_pDoc = document;
    return 0;
  }

  // The number of Filter rows of every workstation, 0 when they cannot be counted.
  int CountFilters(CParvistoPDoc* document);
  // Every Filter row into the day log, then "End of filters".
  void LogFilters(CParvistoPDoc* document);

  void OnInitDialog();
  void OnSelChangeFilterType(int kind);
  // Group views: the Available rows at `rows`; pupil view: the surname typed, confirmed
  // through the "Confirm pupil" dialog.
  void OnAddToFilter(const std::vector<int>& rows);
  void OnRemoveFilter(const std::vector<int>& rows);
  // The sheet's OK or Apply: the chosen style is stored.
  void OnOK(bool separate);

  CParvistoPDoc* m_pDoc = nullptr;
  int m_nKind = kYearGroup;
  std::string m_strWSID;
  std::string m_strSurname;
  std::string m_strInstruction;
  bool m_bPupilView = false;
  bool m_bSeparate = true;
  bool m_bModified = false;
  std::vector<Row> m_Available;
  std::vector<Row> m_Filtered;

 private:
  void FillList(std::vector<Row>& list, bool filtered);
  int SetYearRegGroups(const std::string& year, bool add);
  void DeleteFilter(const std::string& value, int id);
  void AddGroupFilter(const std::string& value, int id);
  static bool Holds(const std::vector<Row>& list, const std::string& text);
};
