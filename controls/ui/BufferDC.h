// The paint device context with which the program's own controls paint without flicker:
// drawing goes to a bitmap of the client size, copied to the window in one step when the
// context goes out of scope.
#pragma once

#include <wx/dcbuffer.h>

class CBufferDC : public wxBufferedPaintDC {
 public:
  explicit CBufferDC(wxWindow* window) : wxBufferedPaintDC(window) {}
};
