#include "controls/ui/ShortDatePicker.h"

#include <algorithm>
#include <cstdio>

#include <wx/calctrl.h>
#include <wx/textctrl.h>

namespace {

class CalendarPopup : public wxCalendarCtrl, public wxComboPopup {
 public:
  bool Create(wxWindow* parent) override {
    return wxCalendarCtrl::Create(
        parent, wxID_ANY, wxDateTime::Today(), wxDefaultPosition, wxDefaultSize,
        wxCAL_MONDAY_FIRST | wxCAL_SHOW_SURROUNDING_WEEKS | wxBORDER_SIMPLE);
  }
  void Init() override { m_bound = false; }
  wxWindow* GetControl() override { return this; }
  void OnPopup() override {
    if (!m_bound) {
      Bind(wxEVT_CALENDAR_DOUBLECLICKED, [this](wxCalendarEvent&) { Dismiss(); });
      Bind(wxEVT_CALENDAR_DAY_CHANGED, [this](wxCalendarEvent&) { Dismiss(); });
      m_bound = true;
    }
  }
  void SetStringValue(const wxString& text) override {
    const wxDateTime date = CShortDatePicker::Parse(text);
    if (date.IsValid()) SetDate(date);
  }
  wxString GetStringValue() const override {
    const auto* box = dynamic_cast<const CShortDatePicker*>(GetComboCtrl());
    return box ? box->Shown(GetDate()) : CShortDatePicker::Format(GetDate());
  }
  wxSize GetAdjustedSize(int minWidth, int, int) override {
    const wxSize best = GetBestSize();
    return wxSize(std::max(minWidth, best.x), best.y);
  }

 private:
  bool m_bound = false;
};

}  // namespace

CShortDatePicker::CShortDatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& date,
                                   bool fullYear)
    : wxComboCtrl(parent, id, Format(date, fullYear), wxDefaultPosition, wxSize(110, -1)),
      m_date(date),
      m_fullYear(fullYear) {
  SetPopupControl(new CalendarPopup());
  // Wide enough for a whole dd/mm/yyyy (a four-digit year may be typed in any box) beside
  // the calendar button, in this display's font and its text box's own margins.
  int digits = 0;
  for (const char* widest : {"00/00/0000", "88/88/8888"})
    digits = std::max(digits, GetTextExtent(widest).x);
  const int text = GetTextCtrl() ? GetTextCtrl()->GetSizeFromTextSize(digits).x
                                 : digits + 4 * GetCharWidth();
  const int button = std::max(GetButtonSize().x, GetCharHeight() + 8);
  const int width = std::max(110, text + button + 8);
  SetMinSize(wxSize(width, -1));
  SetSize(wxSize(width, -1));
}

wxString CShortDatePicker::Format(const wxDateTime& date, bool fullYear) {
  return date.IsValid() ? date.Format(fullYear ? "%d/%m/%Y" : "%d/%m/%y") : wxString();
}

wxDateTime CShortDatePicker::Parse(const wxString& text) {
  int day = 0, month = 0, year = 0;
  char end = 0;
  if (std::sscanf(text.utf8_str(), "%d/%d/%d%c", &day, &month, &year, &end) != 3) return {};
  if (year >= 0 && year < 100) year += 2000;
  if (month < 1 || month > 12 || year < 1900 || year > 2999 || day < 1 ||
      day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1), year))
    return {};
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day),
                    static_cast<wxDateTime::Month>(month - 1), year);
}

wxDateTime CShortDatePicker::GetDate() {
  const wxDateTime typed = Parse(GetValue());
  if (typed.IsValid()) m_date = typed;
  return m_date;
}

void CShortDatePicker::SetDate(const wxDateTime& date) {
  if (!date.IsValid()) return;
  m_date = date;
  SetValue(Shown(date));
}
