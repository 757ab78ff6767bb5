// What the attendance-code editor decides without a display: the rows of its list, the
// two edit boxes, which controls are enabled, and what Add, Update, Delete, the check box,
// Save and Close do. CAttCodesDlg only moves these to and from its controls.
#pragma once

#include <string>
#include <vector>

class CParvistoPDoc;

struct AttCodeRow {
  std::string Code;
  std::string Description;
};

class CAttCodesRules {
 public:
  explicit CAttCodesRules(CParvistoPDoc* doc) : m_pDoc(doc) {}

  // The list, the edit boxes and the enabled state of each control.
  std::vector<AttCodeRow> m_Rows;
  std::string m_Code;
  std::string m_Description;
  int m_bChanged = 0;
  bool m_bReadFromFile = false;
  bool m_bListEnabled = false;
  bool m_bEditsEnabled = false;
  bool m_bAdd = false;
  bool m_bUpdate = false;
  bool m_bDelete = false;
  bool m_bClear = false;
  bool m_bSave = false;
  // The row to select and show after Add, -1 for none.
  int m_nSelect = -1;

  // At most this many codes are saved: the document's table holds no more.
  static constexpr size_t kMaxCodes = 200;

  void OnInitDialog();
  void OnChangeCode();
  void OnChangeDescription();
  void OnAdd();
  void OnUpdate();
  // The selected rows, in any order.
  void OnDelete(const std::vector<int>& selected);
  void OnClear();
  void OnReadFromFile(bool checked);
  // A row clicked, or -1 for a click beside the rows.
  void OnListClick(int row);
  // Up or Down from the list's selection mark (-1: none).
  void OnListKeyDown(int selectionMark, bool up);
  // The first selected row, or -1.
  void OnEdit(int firstSelected);
  // True when the dialog closes with OK; false when it stays open.
  bool OnSave();
  // Asks to save when something changed; the dialog then closes whatever the answer.
  void OnCloseButton();

  // Where the school's codes are read from: the folder, "Attcodes.ini" in it.
  static std::string CodeFileFolder(const CParvistoPDoc& doc);

 private:
  void LoadRow(int row);
  bool WriteCodeFile(std::string* error);

  CParvistoPDoc* m_pDoc;
};
