// The picture shown in the middle of the call list behind its lines ("Show Background
// Image"). The list here is drawn by the toolkit's generic list: its lines leave the
// window's background alone except where a row is selected, so the picture is painted as
// that background, centred in the visible area.
#pragma once

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/window.h>

class CCallListBackground : public wxEvtHandler {
 public:
  // `list` is the list control; the picture is drawn on its lines' window.
  explicit CCallListBackground(wxWindow& list);
  ~CCallListBackground() override;

  void Show(bool shown);
  // The window the lines are drawn on (the list itself when it has no such child).
  wxWindow& LinesWindow() const { return *m_lines; }

 private:
  void OnErase(wxEraseEvent& event);

  wxWindow* m_lines;
  wxBitmap m_picture;
  bool m_shown = false;
};
