#include "core/ui/WxWaitWindow.h"

#include "core/ui/Wait.h"

CWxWaitWindow::~CWxWaitWindow() { Destroy(); }

void CWxWaitWindow::Create() {
  Destroy();
  wxWindow* owner = m_finder ? m_finder() : nullptr;
  m_pWait = new CWait(owner ? owner : m_pParent);
  // An owner that closes takes the window with it; it is forgotten then.
  m_pWait->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == m_pWait) m_pWait = nullptr;
    event.Skip();
  });
  m_nLower = 0;
  m_bPainted = false;
}

void CWxWaitWindow::Destroy() {
  if (!m_pWait) return;
  m_pWait->m_pPicture->StopAnimation();
  // The window is deleted at the next idle pass; alone on the screen (the start-up's
  // windows, before the main window shows) it would stay there until then, unpainted,
  // under the next one.
  m_pWait->Hide();
  m_pWait->Destroy();
  m_pWait = nullptr;
}

void CWxWaitWindow::ShowPicture() {
  if (m_pWait) m_pWait->m_pPicture->Show();
}

void CWxWaitWindow::ShowProgress(bool show) {
  if (!m_pWait || m_pWait->m_pProgress->IsShown() == show) return;
  m_pWait->m_pProgress->Show(show);
  m_pWait->Layout();
}

void CWxWaitWindow::ShowCancel() {
  if (!m_pWait || m_pWait->m_pCancel->IsShown()) return;
  m_pWait->m_pCancel->Show();
  m_pWait->Layout();
}

void CWxWaitWindow::SetLines(const std::string& first, const std::string& second) {
  if (m_pWait) m_pWait->SetLines(wxString::FromUTF8(first), wxString::FromUTF8(second));
}

// The gauge counts from 0; a lower limit other than 0 shifts the range and positions.
void CWxWaitWindow::SetRange(int lower, int upper) {
  if (!m_pWait) return;
  m_nLower = lower;
  m_pWait->m_pProgress->SetRange(upper > lower ? upper - lower : 0);
}

void CWxWaitWindow::SetPos(int pos) {
  if (!m_pWait) return;
  const int range = m_pWait->m_pProgress->GetRange();
  const int value = pos - m_nLower;
  m_pWait->m_pProgress->SetValue(value < 0 ? 0 : value > range ? range : value);
}

bool CWxWaitWindow::IsCancelled() const { return m_pWait && m_pWait->m_bCancel != 0; }

void CWxWaitWindow::ShowNow() {
  if (!m_pWait) return;
  if (!m_pWait->IsShown()) m_pWait->Show();
  m_pWait->Refresh();
  // A loop that reports every pupil, or every step of every request, would otherwise
  // repaint the whole window many times over per row. The window is painted at once
  // when its last such paint is a moment old; in between the latest text waits for the
  // next pass of the event loop or the next report, whichever comes first. A paint at
  // once waits for the display server to answer (on a remote desktop, a trip across the
  // network), so while the event loop itself keeps painting the window - the operation
  // lets the windows answer now and then - the text is left to it.
  const auto now = std::chrono::steady_clock::now();
  if (m_bPainted && now - m_lastPaint < std::chrono::milliseconds(100)) return;
  if (m_pWait->LoopHasPainted() && now - m_pWait->LastLoopPaint() < kLoopPaints) return;
  m_pWait->PaintNow();
  m_bPainted = true;
  m_lastPaint = now;
}
