#include "core/ui/EmptyCallList.h"

namespace {
const char* const kColumns[19] = {"ID",         "Last Name",      "First Name", "Year",
                                  "Class",      "Last Called",    "Session",    "Mark",
                                  "Script",     "Status",         "Response",   "Call id",
                                  "Reason",     "Date expected",  "",           "Further Info",
                                  "Time added", "Time responded", "House"};
}

CEmptyCallList::CEmptyCallList(wxWindow* parent, const CParvistoPDoc& doc)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT) {
  for (int i = 0; i < 19; ++i) InsertColumn(i, kColumns[i], wxLIST_FORMAT_LEFT, doc.C[i]);
}
