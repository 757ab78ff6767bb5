// The question Send Letter asks about the calls of the students the letters are for.
// Create asks it, after the audit question and before the letters open in the word
// processor, so that nothing of this program comes up over the letters; when no letters
// were made, it comes once the letters window has closed.
#pragma once

class CParvistoPDoc;

namespace calllist {

// Yes keeps the students' calls as they are; No has them cancelled as "Letter Sent".
// Returns the button pressed (IDYES, IDNO).
int AskStillSendCalls(CParvistoPDoc& doc);

}  // namespace calllist
