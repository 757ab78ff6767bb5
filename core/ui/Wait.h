// The please-wait window: an animated picture, a first line saying what is being done, a
// second line of detail, and, when the operation asks for them, a progress bar and a
// Cancel button. Modeless; Cancel and a close request only set the cancel flag.
#pragma once

#include <chrono>
#include <unordered_map>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/generic/stattextg.h>

#include "controls/ui/PictureEx.h"

// A line of the please-wait window. A window with no colours or font of its own asks the
// toolkit for the theme's at every paint, the dearest part of painting a line that changes
// at every step of every request; the line asks once and keeps the answer for its life.
class CWaitLine : public wxGenericStaticText {
 public:
  using wxGenericStaticText::wxGenericStaticText;
  wxVisualAttributes GetDefaultAttributes() const override;

 private:
  mutable bool m_bKnown = false;
  mutable wxVisualAttributes m_attributes;
};

class CWait : public wxDialog {
 public:
  enum {
    IDC_PICTURE = 300,
    IDC_LINE1 = 1144,
    IDC_CANCEL = 1153,
    IDC_PROGRESS = 1117,
    IDC_LINE2 = 1233
  };

  // The height of one row of text, in dialog units.
  static constexpr int kRowHeight = 8;

  explicit CWait(wxWindow* parent);
  ~CWait() override;
  // The theme's colours and font, asked once (as CWaitLine): the lines paint over the window.
  wxVisualAttributes GetDefaultAttributes() const override;

  // Moves both lines into their controls; a line that has not changed is left alone.
  void SetLines(const wxString& first, const wxString& second);
  // When the event loop last painted the window (not a paint forced at once).
  std::chrono::steady_clock::time_point LastLoopPaint() const { return m_lastLoopPaint; }
  bool LoopHasPainted() const { return m_bLoopPainted; }
  // Paints the window now, as Update does; a paint from here is not the loop's.
  void PaintNow();

  int m_bCancel = 0;
  wxString m_strLine1, m_strLine2;
  CPictureEx* m_pPicture;
  // The lines draw their own text: a native label asks the whole window to be laid out
  // again at every change, and on X that costs several waits on the display server each
  // time, where the second line changes with every step of every request.
  CWaitLine* m_pLine1;
  wxButton* m_pCancel;
  wxGauge* m_pProgress;
  CWaitLine* m_pLine2;

 private:
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnPaint(wxPaintEvent& event);

  // A line's text as the control holds it once wrapped at its width: the second line
  // comes back to the same few texts at every request, and wrapping measures each word.
  struct Wrapped {
    int width = -1;
    std::unordered_map<wxString, wxString> labels;
  };
  static void SetWrapped(wxGenericStaticText* line, const wxString& text, Wrapped* known);

  Wrapped m_wrapped1, m_wrapped2;
  mutable bool m_bAttributesKnown = false;
  mutable wxVisualAttributes m_attributes;
  bool m_bPaintingNow = false;
  bool m_bLoopPainted = false;
  std::chrono::steady_clock::time_point m_lastLoopPaint;
};
