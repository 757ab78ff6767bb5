// The document's please-wait window and its reach into the main window.
#include "core/MainFrameModel.h"
#include "core/ParvistoPDoc.h"
#include "platform/WaitWindow.h"

void CParvistoPDoc::ShowWait(const std::string& text, bool showProgress, bool showCancel) {
  // The second line is wiped only when the window opens, so a repeat call while it is open
  // replaces the first line and keeps the second.
  if (!m_bWaitOpen) {
    m_bWaitOpen = true;
    m_strWaitLine2.clear();
    if (m_pWaitWindow) m_pWaitWindow->Create();
  }
  m_strWaitLine1 = text;
  // The flag and the first line are already stored by now, so the wait counts as open even with no
  // window object.
  if (!m_pWaitWindow) return;
  // Neither control is hidden here: what an earlier call showed stays.
  if (showProgress) m_pWaitWindow->ShowProgress(true);
  if (showCancel) m_pWaitWindow->ShowCancel();
  m_pWaitWindow->SetLines(m_strWaitLine1, m_strWaitLine2);
  m_pWaitWindow->ShowNow();
}

void CParvistoPDoc::UpdateWait(const std::string& line1, bool showProgress, bool showCancel,
                               const std::string& line2) {
  // An update outside ShowWait and CloseWait is dropped; it neither opens the window nor stores
  // its text.
  if (!m_bWaitOpen) return;
  m_strWaitLine1 = line1;
  m_strWaitLine2 = line2;
  if (!m_pWaitWindow) return;
  m_pWaitWindow->ShowPicture();
  // Unlike ShowWait, this passes false on as well, so each update decides the progress bar afresh,
  // while cancel is only ever added.
  m_pWaitWindow->ShowProgress(showProgress);
  if (showCancel) m_pWaitWindow->ShowCancel();
  m_pWaitWindow->SetLines(m_strWaitLine1, m_strWaitLine2);
  m_pWaitWindow->ShowNow();
}

// The upper bound comes first here but second in SetRange: SetWaitRange(100, 0) becomes
// SetRange(0, 100).
void CParvistoPDoc::SetWaitRange(int upper, int lower) {
  if (!m_bWaitOpen || !m_pWaitWindow) return;
  m_pWaitWindow->ShowProgress(true);
  m_pWaitWindow->SetRange(lower, upper);
}

void CParvistoPDoc::SetWaitPos(int position) {
  if (!m_bWaitOpen || !m_pWaitWindow) return;
  m_pWaitWindow->SetPos(position);
}

// Deferred messages are shown on every call, even when no wait was open, and only after the window
// is destroyed and the state reset.
void CParvistoPDoc::CloseWait() {
  if (m_bWaitOpen && m_pWaitWindow) m_pWaitWindow->Destroy();
  m_bWaitOpen = false;
  m_strWaitLine1.clear();
  m_strWaitLine2.clear();
  // A command's end: what it raised while holding the database is said now.
  ShowDeferredMessages();
}

void CParvistoPDoc::SetWaitStatusLine(const std::string& line2) {
  if (!m_bWaitOpen) return;
  m_strWaitLine2 = line2;
  if (!m_pWaitWindow) return;
  m_pWaitWindow->SetLines(m_strWaitLine1, m_strWaitLine2);
  m_pWaitWindow->ShowNow();
}

int CParvistoPDoc::IsWaitCancelled() const {
  return m_bWaitOpen && m_pWaitWindow && m_pWaitWindow->IsCancelled() ? 1 : 0;
}

// With no main frame the result is 1, the same as a successful pump.
int CParvistoPDoc::PumpMessages() {
  return m_pMainFrame ? (m_pMainFrame->PumpMessages() ? 1 : 0) : 1;
}

void CParvistoPDoc::SetViewModeCombo(int index) {
  if (m_pMainFrame) m_pMainFrame->SetViewModeCombo(index);
}

void CParvistoPDoc::RefreshQuickLaunch() {
  if (m_pMainFrame) m_pMainFrame->RefreshQuickLaunch();
}

void CParvistoPDoc::UpdateListBackground() {
  if (m_pMainFrame) m_pMainFrame->UpdateListBackground();
}
