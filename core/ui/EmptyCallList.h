// The call list's place in the main window until the call-list view takes it: the list
// with its columns and no rows.
#pragma once

#include <string>

#include <wx/listctrl.h>

#include "core/ParvistoPDoc.h"

class CEmptyCallList : public wxListCtrl, public IDocView {
 public:
  explicit CEmptyCallList(wxWindow* parent, const CParvistoPDoc& doc);
  void FillList(const std::string&) override { DeleteAllItems(); }
};
