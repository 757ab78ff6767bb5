// The template editor without its window: the placeholder lists, the text-message length
// estimate, the import of an RTF file and the checks of OK. The window (reports/ui/) holds
// the boxes and hands their texts over.
#pragma once

#include <string>
#include <vector>

#include "controls/RtfDocument.h"

class CTemplateDlg;

class CNewTemplateDlg {
 public:
  static constexpr size_t kMaxTitle = 50;
  static const char* const kNoPlaceholder;  // "<select placeholder>"

  // Keeps the page and its type; an index of the page's array edits that template, -1
  // makes a new one, -2 imports one.
  void Init(CTemplateDlg* page, int index);

  // The entries of the placeholder list of a type (0 e-mail, 1 text, 2 letter), in order.
  static std::vector<std::string> PlaceholderList(int type);
  // Characters of the body with the placeholders' allowance, each counted once.
  static int EstimateLength(const std::string& body);
  // How many text messages a length takes: 0-159 one, 160-319 two, ...
  static int MessageCount(int length) { return length / 160 + 1; }

  // The counters after a change of the body.
  void UpdateSmsCount();
  // The text Insert puts in place of the selection ("" for "<select placeholder>").
  static std::string PlaceholderText(const std::string& entry);

  // The import: the file's text into *rtf; false with the message shown when it cannot be
  // opened.
  bool ReadImportFile(const std::string& path, std::string* rtf);
  // A letter as the editor saves it: the formatting box's document, on A4 with its
  // margins when it says nothing of its paper (a letter begun in the box, a file that
  // left the paper to the word processor, whose own may be another).
  static std::string LetterRtf(rtf::Document letter);

  // OK with the boxes' texts (a letter's body is the formatting box's RTF): true closes
  // the editor; false keeps it open with the focus on m_nFocus (1200 title, 1201 body,
  // 1480 the formatting box).
  bool OnOK();

  CTemplateDlg* m_pPage = nullptr;
  int m_nType = 0;
  int m_nIndex = -1;
  std::string m_strCaption = "Add New Template";
  std::string m_strTitle;
  std::string m_strBody;
  int m_nEstimate = 0;
  std::string m_strSmsCount = "0";              // box 1203
  std::string m_strSmsLength = "SMS length 0";  // static 1204
  std::string m_strMessageID = "0";
  int m_nFocus = 0;
  // Parts of the letter that the formatting box could not read and so cannot give back
  // (a group never closed ...): saved over the stored letter, they would be lost.
  std::vector<std::string> m_droppedParts;
};
