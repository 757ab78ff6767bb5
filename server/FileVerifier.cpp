/*
 * Decides whether a file on disk has the SHA-256 digest published for its name. A list is fetched
 * or handed in as text, parsed line by line into a map, and then consulted by Check, which hashes
 * the file and compares. The map is the only state, so a list has to be loaded before a check can
 * succeed.
 */
#include "server/FileVerifier.h"

#include <cctype>
#include <sstream>

#include "platform/TextDecoder.h"
#include "platform/HttpConnection.h"
#include "platform/Sha256.h"
#include "server/RemotePath.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsHexDigest(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool CFileVerifier::LoadList(const std::string& text) {
  m_digests.clear();
  // A list saved by another tool may carry an encoding mark, or blanks after a name.
  std::istringstream lines(pv::TextFileToCp1252(text));
  std::string line;
  while (std::getline(lines, line)) {
    // Trimming comes before the length test and the name, so "PVUpdate4.exe \r" is stored as the
    // same key as "PVUpdate4.exe".
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    // The name starts at index 66, after 64 digits and two separator characters.
    if (line.size() < 66) continue;
    const std::string digest = line.substr(0, 64);
    if (!IsHexDigest(digest) || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) continue;
    const std::string name = line.substr(66);
    // A listed name is only ever a key, but one that could not be a file of ours is noise.
    if (!IsSafeFileName(name)) continue;
    // When a name is listed twice, in whatever case, the later line wins.
    m_digests[Lower(name)] = Lower(digest);
  }
  return !m_digests.empty();
}

bool CFileVerifier::FetchList(const std::string& host, const std::string& path,
                              const HttpSettings& settings, std::string* error) {
  // Cleared before the request, so a failed fetch leaves no older list for Check to use.
  m_digests.clear();
  HttpConnection connection(host, true, 0, settings);
  const HttpResult result = connection.Get(path);
  if (!result.Ok()) {
    if (error)
      *error =
          result.errorText.empty() ? "error " + std::to_string(result.error) : result.errorText;
    return false;
  }
  if (result.status != 200) {
    if (error) *error = "status " + std::to_string(result.status);
    return false;
  }
  if (!LoadList(result.body)) {
    if (error) *error = "no digest in the list";
    return false;
  }
  return true;
}

VerifyResult CFileVerifier::Check(const std::string& path, const std::string& name) const {
  // An empty map is reported apart from a missing name, and the file is hashed only once a digest
  // to compare with is known.
  if (m_digests.empty()) return VerifyResult::kListUnavailable;
  const auto listed = m_digests.find(Lower(name));
  if (listed == m_digests.end()) return VerifyResult::kNotListed;
  const std::string actual = pv::Sha256OfFile(path);
  if (actual.empty()) return VerifyResult::kFileUnreadable;
  // The stored digest is in lower case, so this comparison relies on the computed one being so
  // too.
  return actual == listed->second ? VerifyResult::kVerified : VerifyResult::kMismatch;
}

const char* CFileVerifier::ResultText(VerifyResult result) {
  switch (result) {
    case VerifyResult::kVerified: return "verified";
    case VerifyResult::kMismatch: return "digest does not match the published one";
    case VerifyResult::kNotListed: return "no published digest";
    case VerifyResult::kListUnavailable: return "digest list unavailable";
    case VerifyResult::kFileUnreadable: return "file unreadable";
  }
  return "";
}
