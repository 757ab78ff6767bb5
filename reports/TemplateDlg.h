// The Templates page of the Configure sheet without its window: the six chosen e-mail and
// text templates, the letter list, the preview, and the create, edit, import and delete
// commands. The window (reports/ui/) shows these members and passes its events on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reports/MessageTemplate.h"

class CParvistoPDoc;
class CNewTemplateDlg;

class CTemplateDlg {
 public:
  enum Type { kEmail = 0, kSms = 1, kLetter = 2 };
  // Slots: e-mail AM, PM, LATE, text AM, PM, LATE, letter.
  enum Slot { kEmailAM, kEmailPM, kEmailLATE, kSmsAM, kSmsPM, kSmsLATE, kLetterSlot, kSlots };
  static const char* const kDefaultIDs[6];

  CTemplateDlg() = default;
  void SetDocument(CParvistoPDoc* pDoc) { m_pDoc = pDoc; }

  // The page's steps.
  void OnInitDialog();
  void OnOK();
  void OnTypeChange(int type);
  // A radio of the three slots clicked (0 AM, 1 PM, 2 LATE).
  void OnSlotClicked(int slot);
  // A selection in the list of slot 0, 1 or 2.
  void OnListChange(int slot, int selection);
  void OnSalutationChange(int selection);
  void OnCreateNew();
  void OnEdit();
  void OnImport();
  void OnDelete();

  // The service.
  int GetMessageTemplates();
  int SetMessageTemplates();
  int SaveTemplate(const std::string& title, const std::string& body, const std::string& messageId);
  int DeleteTemplate(const std::string& messageId);
  std::string CheckDuplicateTitle(const std::string& title);

  std::string GetTemplateBody(int index) const;
  std::string GetTemplateTitle(int index) const;
  int FindTemplateByTitle(const std::string& title) const;
  void FillTemplateLists(bool refill);
  void ShowPreview();
  void ReadSelections();
  int CurrentWireType() const { return m_nType + 1; }

  // Runs the editor (the window sets it; without it the editor is cancelled).
  std::function<int(CNewTemplateDlg& editor)> m_fnRunEditor;
  // The sheet's Apply state.
  std::function<void()> m_fnSetModified;

  CParvistoPDoc* m_pDoc = nullptr;
  int m_nType = kEmail;
  int m_bModified = 0;
  // Whether the last fetch of the templates read the school's list: without it the page
  // knows none of the school's choices and sends none.
  bool m_bFetched = false;
  std::string m_strPreviewCaption = "Preview of AM Email message";
  int m_nSlotIndex[kSlots] = {-1, -1, -1, -1, -1, -1, -1};
  std::string m_strSlotID[kSlots];
  std::string m_strSlotSchool[kSlots];
  int m_nPreviewIndex = -1;
  TemplateArray m_Templates{1};

  // What the window shows.
  struct List {
    std::vector<std::string> items;
    int selection = -1;
  };
  List m_Lists[3];
  int m_nCheckedSlot = 0;
  std::string m_strPreviewBody;  // text, or RTF for a letter
  bool m_bShowSalutation = false;
  int m_nSalutation = 0;
  std::string m_strTemplateXmlPath;  // empty: template.xml in the program folder

 private:
  void RunEditorAndSave(int index, int cleanMode, bool checkAgain);
  void MarkModified();
};
