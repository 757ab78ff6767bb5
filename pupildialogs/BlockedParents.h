// The first-parent-only dialog without its window, and the block list that the service
// keeps per school: which pupils' second parent is never contacted (Temp2.Parent2Block).
#pragma once

#include "pupildialogs/PupilPicker.h"

class CSelectBlockedParentsDlg : public pupildialogs::CPupilPicker {
 public:
  static const char* const kHeadings;
  static const char* const kNewBlock;  // the ParID cell of a row added in this use

  explicit CSelectBlockedParentsDlg(CParvistoPDoc& doc);
  // A dialog object that is never shown, for GetBlockList.
  explicit CSelectBlockedParentsDlg(CParvistoPDoc* doc) : CSelectBlockedParentsDlg(*doc) {}

  void OnInitDialog();
  // The stored blocks into the chosen list; the number of rows added.
  int FillBlockedList();
  // Removals reach the service at once; additions wait for OK.
  void OnRemove(std::vector<int> rows) override;
  void OnRemoveAll() override;
  // Sends the new blocks, offers the re-check; returns IDOK.
  int OnOK();
  // The service's block list into Temp2: the number of ParentBlocks records read.
  int GetBlockList(CParvistoPDoc* document);

  std::string m_strWSID;

 protected:
  pupildialogs::PickerRow MakeCandidate(const std::vector<std::string>& result) override;
  pupildialogs::PickerRow ToChosen(const pupildialogs::PickerRow& candidate) override;
  void AfterCandidateFill() override;

 private:
  // The reply of AddToBlockList or RemoveFromBlockList for one pupil ("" for all).
  std::string Post(int method, const std::string& recId);
  bool IsBlockStored(const std::string& recId);
  std::string PupilText(const pupildialogs::PickerRow& row) const;
};

namespace pupildialogs {
// The number of a count reply: of its last ten characters, the digits between the first
// ">" and the next "<"; -1 when there is no such number.
long CountReplyNumber(const std::string& reply);
}  // namespace pupildialogs
