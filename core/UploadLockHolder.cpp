#include "core/UploadLockHolder.h"

#include <sstream>

std::string ComputerWord(const std::string& name) {
  std::string word;
  for (char c : name) word += c == ' ' || c == '\t' || c == '\r' || c == '\n' ? '_' : c;
  return word.empty() ? std::string("?") : word;
}

std::string UploadLockHolderText(const std::string& computer, const pv::ProcessIdentity& process) {
  return ComputerWord(computer) + " " + std::to_string(process.pid) + " " +
         std::to_string(process.started);
}

bool ReadUploadLockHolder(const std::string& text, UploadLockHolderId* id) {
  std::istringstream in(text);
  UploadLockHolderId read;
  if (!(in >> read.computer >> read.process.pid >> read.process.started) || read.process.pid <= 0)
    return false;
  *id = read;
  return true;
}

SameNumberHolder WhereIsHolder(const UploadLockHolderId& id, const std::string& thisComputer) {
  if (id.computer != ComputerWord(thisComputer)) return SameNumberHolder::kOtherComputer;
  return pv::IsRunning(id.process) ? SameNumberHolder::kRunningHere : SameNumberHolder::kGone;
}
