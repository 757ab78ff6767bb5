// Checks downloaded programs, libraries and helper configuration files against the digest
// list that the web host publishes over HTTPS. The list is plain text, one file a line:
// 64 hexadecimal digits of the file's SHA-256 digest, two blanks (or a blank and "*"), and
// the file's name as it is saved in the Update folder or the helper's folder, e.g.
//   9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08  PVUpdate4.exe
// Names are compared without regard to case; lines of any other form are ignored.
#pragma once

#include <map>
#include <string>

struct HttpSettings;

enum class VerifyResult {
  kVerified,
  kMismatch,         // the file's digest differs from the listed one
  kNotListed,        // the list holds no digest for the name
  kListUnavailable,  // the list could not be fetched or holds no valid line
  kFileUnreadable,
};

class CFileVerifier {
 public:
  static constexpr const char* kDefaultListPath = "/digests.txt";

  // Reads a digest list; false when it holds no valid line (the list stays empty then).
  bool LoadList(const std::string& text);
  // Fetches the list from `host` (which may carry ":port") over HTTPS with the server's
  // certificate checked; false, with the reason in *error, on any failure.
  bool FetchList(const std::string& host, const std::string& path, const HttpSettings& settings,
                 std::string* error);
  bool HasList() const { return !m_digests.empty(); }

  // Whether the file at `path` carries the digest listed for `name`.
  VerifyResult Check(const std::string& path, const std::string& name) const;

  static const char* ResultText(VerifyResult result);

 private:
  std::map<std::string, std::string> m_digests;  // lower-case name -> lower-case hex digest
};
