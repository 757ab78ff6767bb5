// Names of the MIS readers that are not built yet, for the "<name> not available" log
// lines of the roads that would call them; nullptr where the reader exists or the kind
// has none.
#pragma once

class CParvistoPDoc;

namespace calllist {

// The contact reader of the school's MIS kind.
const char* MissingContactReader(const CParvistoPDoc& doc);
// The absence search of the school's MIS kind.
const char* MissingAbsenceReader(const CParvistoPDoc& doc);
// The pupil reader of the school's interface type.
const char* MissingPupilReader(const CParvistoPDoc& doc);

}  // namespace calllist
