#include "calllist/MissingReaders.h"

#include "core/ParvistoPDoc.h"

namespace calllist {

// The pupil reader of an interface type that has none built yet, for the log.
const char* MissingPupilReader(const CParvistoPDoc& doc) {
  switch (doc.InterfaceType) {
    default: return nullptr;
  }
}

}  // namespace calllist
