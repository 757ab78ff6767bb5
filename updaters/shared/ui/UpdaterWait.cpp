/*
 * Shows the progress of a job that runs on the same thread as the window. The job sets status,
 * range and position, calls Show to bring the status text to the screen and Pump to let clicks and
 * repaints through. Cancelling only changes the status text and hides the window, so the job has
 * to read Status to notice it.
 */
#include "updaters/shared/ui/UpdaterWait.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>

#include "updaters/shared/ui/PreviewRect.h"

CWait::CWait(Picture picture, bool cancel)
    : wxDialog(nullptr, wxID_ANY, "Auto Update", wxDefaultPosition, wxDefaultSize,
               cancel ? (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) : wxCAPTION) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_picture = new CPreviewRect(this, FromDIP(wxSize(145, 90)));
  sizer->Add(m_picture, 0, wxALIGN_CENTER | wxALL, FromDIP(10));
  m_statusCtrl = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(260, -1)),
                                  wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  sizer->Add(m_statusCtrl, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));
  m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, FromDIP(wxSize(145, 20)));
  sizer->Add(m_gauge, 0, wxALIGN_CENTER | wxALL, FromDIP(8));
  auto* button = new wxButton(this, wxID_CANCEL, "Cancel");
  sizer->Add(button, 0, wxALIGN_CENTER | wxBOTTOM, FromDIP(10));
  // Hidden before the sizer is fitted, so the button takes up no room in the window.
  if (!cancel) button->Hide();
  SetSizerAndFit(sizer);
  CentreOnScreen();
  m_picture->LoadPicture(MakePicture(picture));
  Bind(wxEVT_BUTTON, &CWait::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CWait::OnClose, this);
}

wxBitmap CWait::MakePicture(Picture picture) {
  const wxSize size = picture == kTavrel ? wxSize(197, 85) : wxSize(145, 90);
  wxBitmap bitmap(size);
  wxMemoryDC dc(bitmap);
  const wxColour back = picture == kTavrel ? wxColour(20, 90, 60) : wxColour(0, 70, 140);
  dc.SetBackground(wxBrush(back));
  dc.Clear();
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFont(wxFontInfo(14).Bold()));
  const wxString name = picture == kTavrel ? "Tavrel" : "Parvisto";
  const wxSize text = dc.GetTextExtent(name);
  dc.DrawText(name, (size.x - text.x) / 2, (size.y - text.y) / 2);
  // The bitmap is released from the DC before it is handed out for other use.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

void CWait::SetStatus(const std::string& status) {
  // The flag is only raised here, never cleared: setting the same text twice before Show draws it
  // must not lose the change.
  if (status != m_status) m_statusChanged = true;
  m_status = status;
}

void CWait::SetRange(int lower, int upper) { m_gauge->SetRange(std::max(upper - lower, 0)); }

// The position is held between 0 and the current range, so SetRange has to come first: with a
// range of 100, 120 becomes 100.
void CWait::SetPos(int pos) { m_gauge->SetValue(std::min(std::max(pos, 0), m_gauge->GetRange())); }

void CWait::Show() {
  if (!IsShown()) wxDialog::Show(true);
  // When the throttle declines, m_statusChanged stays set and a later call still writes the new
  // text.
  if (!m_throttle.Due(CRepaintThrottle::Clock::now(), m_statusChanged)) return;
  if (m_statusChanged) m_statusCtrl->SetLabel(wxString::FromUTF8(m_status));
  m_statusChanged = false;
  Refresh();
  // Update paints at once, without waiting for the job's next Pump.
  Update();
}

int CWait::Pump() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop) return 1;
  while (loop->Pending()) {
    // A false result from Dispatch means the loop is to end; the 0 returned tells the caller so.
    if (!loop->Dispatch()) {
      loop->ScheduleExit();
      return 0;
    }
  }
  // Idle handlers may keep asking for another round, so the rounds are capped at 100 to give
  // control back to the job.
  int count = 0;
  while (wxTheApp && wxTheApp->ProcessIdle() && count < 100) ++count;
  return 1;
}

// Takes the number of a Picture; any value other than kTavrel (133) draws the Parvisto picture.
void CWait::SetPicture(int bitmap) {
  m_picture->LoadPicture(MakePicture(static_cast<Picture>(bitmap)));
}

void CWait::OnCancel(wxCommandEvent&) {
  m_status = kCanceling;
  m_statusChanged = true;
  wxDialog::Show(false);
}

// The window is hidden and not destroyed, so the job can go on calling its methods.
void CWait::OnClose(wxCloseEvent&) {
  m_status = kCanceling;
  m_statusChanged = true;
  wxDialog::Show(false);
}
