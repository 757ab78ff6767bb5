// Who took the upload lock: the computer and the process, written at the end of the
// lock's beat file. The lock itself carries a workstation's number, which two copies of
// the program can share (the program started twice on one computer, or two computers
// given one number); only the process that took a lock holds it as its own, and a copy
// that meets a lock with its own number can tell the other copy apart from one that has
// ended, but only on the computer, and in the run of it, where that copy ran: a host name
// may be shared by two computers, so the computer is named by its machine id and boot id
// as well.
#pragma once

#include <string>

#include "platform/ProcessIdentity.h"

struct UploadLockHolderId {
  std::string computer;  // its host name, as one word
  pv::ProcessIdentity process;
  std::string machineId;  // "" when the line does not say (an older program's)
  std::string bootId;
};

// `process` on `computer`, as the beat file carries it.
std::string UploadLockHolderText(const pv::ComputerIdentity& computer,
                                 const pv::ProcessIdentity& process);
// The reverse; false when `text` is not one.
bool ReadUploadLockHolder(const std::string& text, UploadLockHolderId* id);

// Where the holder of a lock with this workstation's number is, seen from another process.
enum class SameNumberHolder {
  kUnknown,        // its beat file does not say (an older program's, or none)
  kGone,           // on this computer since it last started, and no longer running
  kRunningHere,    // another copy of the program, running on this computer
  kOtherComputer,  // another computer given the same number
  kEarlierBoot,    // this computer's name and machine id, before this computer last started:
                   // this computer before a restart, or a copy of it that kept both
};
SameNumberHolder WhereIsHolder(const UploadLockHolderId& id, const pv::ComputerIdentity& here);

// A computer's name as one word of the beat file's line.
std::string ComputerWord(const std::string& name);
