// A date box that shows its date as dd/MM/yy whatever the system's locale says, with a
// calendar to pick the date from. A date typed in that form is taken; any other text
// leaves the last good date.
#pragma once

#include <wx/combo.h>
#include <wx/datetime.h>

class CShortDatePicker : public wxComboCtrl {
 public:
  CShortDatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& date);

  wxDateTime GetDate();
  void SetDate(const wxDateTime& date);

  // The text of a date as the box shows it.
  static wxString Format(const wxDateTime& date);
  // A date in that form (a four-digit year is read too); invalid when it is not one.
  static wxDateTime Parse(const wxString& text);

 private:
  wxDateTime m_date;
};
