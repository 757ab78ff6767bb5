// Dialog 278 "Create Letters" over CCreateLetterDlg.
#pragma once

#include <map>
#include <string>

#include <wx/dialog.h>

#include "reports/CreateLetterDlg.h"

class CAutoRichEditCtrl;
class CParvistoPDoc;
class CSortListCtrl;
class wxComboBox;
class wxStaticText;

class CCreateLetterWnd : public wxDialog {
 public:
  // The model has been through OnInitDialog.
  CCreateLetterWnd(wxWindow* parent, CParvistoPDoc& doc, CCreateLetterDlg& letters);
  // "CCreateLetterDlg": fields "Rows" and "Row<n>" (RecID, forename, surname, year, class,
  // house, date separated by tabs) and "AskCalls" in; "CallsAnswer" and "Lettered" (the
  // RecIDs of the pupils whose letters were made, separated by tabs) back.
  static int Run(wxWindow* parent, CParvistoPDoc& doc, std::map<std::string, std::string>& fields);
  static std::vector<LetterPupil> PupilsOf(const std::map<std::string, std::string>& fields);
  void ShowPreview();
  // `text` broken into lines that `window`'s font fits into `width`.
  static wxString WrapToWidth(const wxString& text, const wxWindow& window, int width);
  CSortListCtrl* List() const { return m_pList; }

 private:
  CParvistoPDoc& m_doc;
  CCreateLetterDlg& m_letters;
  wxComboBox* m_pLetters = nullptr;
  wxStaticText* m_pLetterCaption = nullptr;
  wxStaticText* m_pPreviewCaption = nullptr;
  CAutoRichEditCtrl* m_pPreview = nullptr;
  CSortListCtrl* m_pList = nullptr;
};
