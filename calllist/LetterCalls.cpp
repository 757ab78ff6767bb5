#include "calllist/LetterCalls.h"

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace calllist {

int AskStillSendCalls(CParvistoPDoc& doc) {
  // The question alone does not say what either answer does to the calls.
  return doc.MessageBox(
      "Do you still want to send calls for the selected students?\n\n"
      "Yes: their calls stay as they are; calls not yet sent go at the next Send/Receive.\n"
      "No: the letters take the place of their calls: the calls are cancelled and marked "
      "\"Letter Sent\".",
      "Alter status of selected calls", MB_YESNO | MB_ICONQUESTION);
}

}  // namespace calllist
