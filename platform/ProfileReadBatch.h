// Reads of settings files in a row that need not look at a file more than once.
#pragma once

namespace pv {

// While one is alive on this thread, each settings file is looked at once: its first read
// checks that it is still the file last read (and reads it again if not), the later reads
// take that text, as one read of the whole file would give them. For a reader of many keys
// in a row (a start reads dozens of each file): on a school's file server each look at a
// file is a trip over the network. A write of this program still shows at the next read.
// Hold one only over reads, never over a wait or a dialog.
class ProfileReadBatch {
 public:
  ProfileReadBatch();
  ~ProfileReadBatch();
  ProfileReadBatch(const ProfileReadBatch&) = delete;
  ProfileReadBatch& operator=(const ProfileReadBatch&) = delete;
};

}  // namespace pv
