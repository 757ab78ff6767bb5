#include "calllist/MissingReaders.h"

#include "core/ParvistoPDoc.h"

namespace calllist {

// The contact reader of an MIS kind that has none built yet: its name for the log.
const char* MissingContactReader(const CParvistoPDoc& doc) {
  switch (doc.m_nMISKind) {
    case 0: return doc.SIMSAttendance7 != 0 ? "GetParentDataAndSave" : nullptr;
    default: return nullptr;
  }
}

// The reader of an MIS kind whose absence search is not built yet, for the log.
const char* MissingAbsenceReader(const CParvistoPDoc& doc) {
  switch (doc.m_nMISKind) {
    case 0: return "GetAbsentStudentsSIMS";
    case 2: return "GetAbsentG2Students";
    default: return nullptr;
  }
}

// The pupil reader of an interface type that has none built yet, for the log.
const char* MissingPupilReader(const CParvistoPDoc& doc) {
  switch (doc.InterfaceType) {
    default: return nullptr;
  }
}

}  // namespace calllist
