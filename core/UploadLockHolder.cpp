#include "core/UploadLockHolder.h"

#include <sstream>

#include "platform/AppPaths.h"

namespace {

// An id as one word: "?" for one that could not be read.
std::string IdWord(const std::string& id) {
  return id.empty() ? std::string("?") : ComputerWord(id);
}

}  // namespace

std::string ComputerWord(const std::string& name) {
  std::string word;
  for (char c : name) word += c == ' ' || c == '\t' || c == '\r' || c == '\n' ? '_' : c;
  return word.empty() ? std::string("?") : word;
}

std::string UploadLockHolderText(const pv::ComputerIdentity& computer,
                                 const pv::ProcessIdentity& process) {
  return ComputerWord(computer.hostName) + " " + std::to_string(process.pid) + " " +
         std::to_string(process.started) + " " + IdWord(computer.machineId) + " " +
         IdWord(computer.bootId);
}

bool ReadUploadLockHolder(const std::string& text, UploadLockHolderId* id) {
  std::istringstream in(text);
  UploadLockHolderId read;
  if (!(in >> read.computer >> read.process.pid >> read.process.started) || read.process.pid <= 0)
    return false;
  // An older program's line ends here.
  if (in >> read.machineId >> read.bootId) {
    if (read.machineId == "?") read.machineId.clear();
    if (read.bootId == "?") read.bootId.clear();
  } else {
    read.machineId.clear();
    read.bootId.clear();
  }
  *id = read;
  return true;
}

SameNumberHolder WhereIsHolder(const UploadLockHolderId& id, const pv::ComputerIdentity& here) {
  const std::string hostWord = ComputerWord(here.hostName);
  if (id.machineId.empty() || id.bootId.empty() || here.machineId.empty() || here.bootId.empty()) {
    // An older program names the computer by its name cut to 15 letters: one that differs
    // is another computer's; one that agrees may be too, and its process cannot be looked
    // up here.
    const bool otherName =
        id.computer != hostWord && id.computer != ComputerWord(pv::ComputerNameOf(here.hostName));
    return otherName ? SameNumberHolder::kOtherComputer : SameNumberHolder::kUnknown;
  }
  if (id.computer != hostWord || id.machineId != here.machineId)
    return SameNumberHolder::kOtherComputer;
  if (id.bootId != here.bootId) return SameNumberHolder::kEarlierBoot;
  return pv::IsRunning(id.process) ? SameNumberHolder::kRunningHere : SameNumberHolder::kGone;
}
