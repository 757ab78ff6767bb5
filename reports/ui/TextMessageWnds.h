// The text-message windows: "Respond back to text message" over CSMSReplyDlg and "Text
// Messages In" over CUnallolcatedSMSDlg.
#pragma once

#include <memory>

#include <map>
#include <string>

#include <wx/dialog.h>

#include "reports/SMSReplyDlg.h"
#include "reports/UnallocatedSMSDlg.h"

class CParvistoPDoc;
class CSortListCtrl;
class wxButton;
class wxCheckBox;
class CShortDatePicker;
class wxStaticText;
class wxTextCtrl;

class CSMSReplyWnd : public wxDialog {
 public:
  // The model has been through OnInitDialog.
  CSMSReplyWnd(wxWindow* parent, CParvistoPDoc& doc, CSMSReplyDlg& reply);
  static int Run(wxWindow* parent, CParvistoPDoc& doc, CUnallolcatedSMSDlg* source);
  void Refresh();

 private:
  CParvistoPDoc& m_doc;
  CSMSReplyDlg& m_reply;
  CSortListCtrl* m_pList = nullptr;
  wxTextCtrl* m_pReply = nullptr;
  wxTextCtrl* m_pFurther = nullptr;
  wxStaticText* m_pStudent = nullptr;
  wxStaticText* m_pBilling = nullptr;
  wxStaticText* m_pCount = nullptr;
  wxStaticText* m_pPrompt = nullptr;
  wxButton* m_pSend = nullptr;
};

class CUnallocatedSMSWnd : public wxDialog {
 public:
  CUnallocatedSMSWnd(wxWindow* parent, CParvistoPDoc& doc, CUnallolcatedSMSDlg& texts);
  // From the menu the window is modal. At start-up it opens beside the work instead: in
  // the main window's lower right corner, without taking the keys from the call list,
  // and stays until closed; Run returns at once then.
  static int Run(wxWindow* parent, CParvistoPDoc& doc, int startUp);
  void FillList();
  // Where the start-up's window goes in the main window `frame`'s screen rectangle.
  static wxPoint StartUpPosition(const wxRect& frame, const wxSize& size);

 private:
  std::unique_ptr<CUnallolcatedSMSDlg> m_pOwnTexts;  // the start-up's window keeps its own
  CParvistoPDoc& m_doc;
  CUnallolcatedSMSDlg& m_texts;
  CSortListCtrl* m_pList = nullptr;
  wxStaticText* m_pNoTexts = nullptr;  // in the list's place when there are none
  CShortDatePicker* m_pFrom = nullptr;
  CShortDatePicker* m_pTo = nullptr;
};
