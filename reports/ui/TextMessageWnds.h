// The text-message windows: "Respond back to text message" over CSMSReplyDlg and "Text
// Messages In" over CUnallolcatedSMSDlg.
#pragma once

#include <memory>

#include <map>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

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
  ~CUnallocatedSMSWnd() override;
  void FillList();

  // Where the start-up's window may stand, in screen coordinates: on the screen, clear of
  // the main window's menu bar, its toolbar and the call list's column headings; `lines`
  // is where the call list shows its lines.
  struct StartUpRoom {
    wxRect screen, lines;
    std::vector<wxRect> keepClear;
  };
  // `wanted` (where the office put the window last) when the window stands there in the
  // room; otherwise the lower right corner of the list's lines, its top never above them.
  static wxPoint StartUpPosition(const StartUpRoom& room, const wxSize& size,
                                 const wxPoint* wanted);
  // The room in the main window `frame` as it is laid out now.
  static StartUpRoom RoomIn(wxWindow* frame);

 private:
  // The start-up's window: placed in the main window until the window manager has shown
  // both, then where the office moves it, which the next start takes again.
  void StartBesideTheList(wxWindow* frame);
  // Keeps where the office moved it for the next start; called as it closes (the main
  // window may be gone by the time it is destroyed).
  void RememberPlace();
  // Whether both windows stand framed on screen, so that their places and sizes are the
  // ones the office sees: a window that is being closed loses its window manager's frame
  // first, and its place and size then read as those of the window without it.
  bool BothOnScreen() const;
  // Takes the place it stands at now, beside the main window at its size now.
  void KeepPlaceNow();

  std::unique_ptr<CUnallolcatedSMSDlg> m_pOwnTexts;  // the start-up's window keeps its own
  wxWindow* m_pFrame = nullptr;  // the main window the start-up's window is placed in
  bool m_bPlaced = false;        // placed; a move from now on is the office's
  bool m_bMoved = false;         // moved by the office since
  wxPoint m_placedAt;            // where it was placed
  wxPoint m_offset;              // where to, from the main window's corner
  wxSize m_keptBeside;           // the main window's size at the place kept
  bool m_bClosing = false;       // its close has begun
  wxTimer m_settle;              // puts it back in its place until it stands still
  CParvistoPDoc& m_doc;
  CUnallolcatedSMSDlg& m_texts;
  CSortListCtrl* m_pList = nullptr;
  wxStaticText* m_pNoTexts = nullptr;  // in the list's place when there are none
  CShortDatePicker* m_pFrom = nullptr;
  CShortDatePicker* m_pTo = nullptr;
};
