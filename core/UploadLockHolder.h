// Who took the upload lock: the computer and the process, written at the end of the
// lock's beat file. The lock itself carries a workstation's number, which two copies of
// the program can share (the program started twice on one computer, or two computers
// given one number); only the process that took a lock holds it as its own, and a copy
// that meets a lock with its own number can tell the other copy apart from one that has
// ended.
#pragma once

#include <string>

#include "platform/ProcessIdentity.h"

struct UploadLockHolderId {
  std::string computer;
  pv::ProcessIdentity process;
};

// `process` on `computer`, as the beat file carries it.
std::string UploadLockHolderText(const std::string& computer, const pv::ProcessIdentity& process);
// The reverse; false when `text` is not one.
bool ReadUploadLockHolder(const std::string& text, UploadLockHolderId* id);

// Where the holder of a lock with this workstation's number is, seen from another process.
enum class SameNumberHolder {
  kUnknown,        // its beat file does not say (an older program's, or none)
  kGone,           // on this computer, and no longer running
  kRunningHere,    // another copy of the program, running on this computer
  kOtherComputer,  // another computer given the same number
};
SameNumberHolder WhereIsHolder(const UploadLockHolderId& id, const std::string& thisComputer);

// A computer's name as one word of the beat file's line.
std::string ComputerWord(const std::string& name);
