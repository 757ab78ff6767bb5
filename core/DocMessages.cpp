// The office's message boxes, none of which waits with the shared database held.
#include "core/CommandWriteLock.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"

namespace {

// The buttons of a box's style.
constexpr unsigned kButtonMask = 0x0F;

}  // namespace

bool CParvistoPDoc::HoldsDatabase() {
  const CCommandWriteLock* lock = CCommandWriteLock::Active();
  if (lock != nullptr && lock->Held()) return true;
  // Send/Receive writes on the ADO connection, in transactions of its own.
  for (OdbcSession* session : {GetLocalSession(), GetADOConnection()})
    if (session != nullptr && session->InTransaction()) return true;
  return false;
}

int CParvistoPDoc::MessageBox(const std::string& text, const std::string& caption, unsigned style) {
  // A question needs its answer now; a box that only informs can wait for the commit.
  if ((style & kButtonMask) == MB_OK && HoldsDatabase()) {
    for (const DeferredMessage& kept : m_DeferredMessages)
      if (kept.text == text && kept.caption == caption) return IDOK;
    m_DeferredMessages.push_back({text, caption, style});
    return IDOK;
  }
  ShowDeferredMessages();
  return Prompter().MessageBox(text, caption, style);
}

void CParvistoPDoc::ShowDeferredMessages() {
  if (m_DeferredMessages.empty() || HoldsDatabase()) return;
  std::vector<DeferredMessage> kept;
  kept.swap(m_DeferredMessages);
  for (const DeferredMessage& message : kept) {
    if (message.problem != 0)
      ShowProblemBox(message.problem, message.text, message.caption);
    else
      Prompter().MessageBox(message.text, message.caption, message.style);
  }
}
