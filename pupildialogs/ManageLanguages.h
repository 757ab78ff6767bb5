// The language-scripts dialog without its window: pupils picked as in the pupil picker,
// a new script for the chosen ones, written locally and uploaded to the service.
#pragma once

#include <string>
#include <vector>

#include "pupildialogs/PupilPicker.h"

class CManageLanguagesDlg : public pupildialogs::CPupilPicker {
 public:
  static const char* const kHeadings;
  enum { kColYr = 7, kColReg = 8 };

  explicit CManageLanguagesDlg(CParvistoPDoc& doc);
  // Year values, and the language combo with the default script chosen.
  void OnInitDialog();
  // The combo's entries (at most 20) and the chosen one.
  std::vector<std::string> m_Languages;
  int m_nLanguage = -1;

  void OnAddSelected(std::vector<int> rows) override;
  void OnAddAll() override;
  void OnRemoveAll() override;
  // A double-click on the candidates: the selected rows appended in list order.
  void OnDblClkCandidates(std::vector<int> rows);
  // Selected counts the selected candidates.
  void OnClickCandidates(int selectedCount) override;
  void OnChange();

  // The pupils moved into the chosen list since the dialog opened.
  std::vector<std::string> m_UploadList;

 protected:
  pupildialogs::PickerRow MakeCandidate(const std::vector<std::string>& result) override;
  void UpdateSelectedCount() override {}

 private:
  std::string Description(const std::string& stored) const;
};
