// A date box that shows its date as dd/mm/yy, or dd/mm/yyyy with a full year, whatever
// the system's locale says, with a calendar to pick the date from. A date typed in that
// form is taken (with a two- or four-digit year); any other text leaves the last good date.
#pragma once

#include <wx/combo.h>
#include <wx/datetime.h>

class CShortDatePicker : public wxComboCtrl {
 public:
  CShortDatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& date, bool fullYear = false);

  wxDateTime GetDate();
  void SetDate(const wxDateTime& date);

  // The text of a date as a box shows it.
  static wxString Format(const wxDateTime& date, bool fullYear = false);
  wxString Shown(const wxDateTime& date) const { return Format(date, m_fullYear); }
  // A date in that form (a four-digit year is read too); invalid when it is not one.
  static wxDateTime Parse(const wxString& text);

 private:
  wxDateTime m_date;
  bool m_fullYear = false;
};
