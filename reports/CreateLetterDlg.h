// The letters dialog object. The report-file imports build one, never shown, only to store
// the parents' address of a pupil for the letters.
#pragma once

#include <string>

class CParvistoPDoc;

class CCreateLetterDlg {
 public:
  explicit CCreateLetterDlg(void* parent = nullptr) { (void)parent; }

  // The pupil's parents' address and salutation into Address, for this school; a pupil
  // that has a row already has it updated.
  void SaveParentAddress(const std::string& studentId, const std::string& address,
                         const std::string& salutation, CParvistoPDoc* pDoc);
};
