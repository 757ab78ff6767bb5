// File steps of installing downloaded files: each reports failure with errno set, so the
// caller's GetLastErrorText names the reason.
#pragma once

#include <string>

namespace updatefiles {

// Puts a copy of `source` in place of `target` in one step: the copy goes to a file beside
// the target first, so a copy cut short (a full disk) leaves the installed file as it was.
bool ReplaceWithCopy(const std::string& source, const std::string& target);
// Moves `source` over `target`, replacing it.
bool MoveReplacing(const std::string& source, const std::string& target);
// Copy and move that fail when the target exists.
bool CopyNoOverwrite(const std::string& source, const std::string& target);
bool MoveNoOverwrite(const std::string& source, const std::string& target);
void CreateFolder(const std::string& folder);
void RemoveFile(const std::string& path);
bool IsFolder(const std::string& path);

}  // namespace updatefiles
