// Names of the MIS readers that are not built yet, for the "<name> not available" log
// lines of the roads that would call them; nullptr where the reader exists or the kind
// has none.
#pragma once

class CParvistoPDoc;

namespace calllist {

// The pupil reader of the school's interface type.
const char* MissingPupilReader(const CParvistoPDoc& doc);

}  // namespace calllist
