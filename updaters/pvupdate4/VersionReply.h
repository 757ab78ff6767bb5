// The reply of the service's GetAllAppVersions: one "Application" element per file, with
// the children BuildRef, ProcessName and CheckVersion.
#pragma once

#include <string>
#include <vector>

struct AppVersion {
  std::string BuildRef;
  std::string ProcessName;
  std::string CheckVersion;
};

namespace versionreply {

// The reply text as the request's reader assembles it: pieces of at most 1999 bytes, each
// taken up to its first zero byte and cut just after "</xml>" when the tag occurs in it
// after its first character. The body is first decoded by its mark, `contentType` and
// declaration (a UTF-16 reply would otherwise end at its first zero byte).
std::string AssembleReply(const std::string& body, const std::string& contentType = "");

// Every "Application" element in document order; of its children only elements count, by
// exact name, the last of a name wins, a missing one is empty, the value is its text.
// False when the text does not load as XML.
bool ReadApplications(const std::string& reply, std::vector<AppVersion>* applications);

// Whether BuildRef is newer than the installed version, by numeric parts; an empty BuildRef
// never is, any other is newer than a missing (empty) installed version.
bool IsNewer(const std::string& buildRef, const std::string& installed);

}  // namespace versionreply
