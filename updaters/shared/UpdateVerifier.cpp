/*
 * Fetches the digest list before the first check and keeps the fetch error to explain later
 * results.
 */
#include "updaters/shared/UpdateVerifier.h"

// Only a reference is kept, so the caller's settings must outlive this object.
CUpdateVerifier::CUpdateVerifier(const UpdaterSettings& settings) : m_settings(settings) {}

VerifyResult CUpdateVerifier::Check(const std::string& path, const std::string& name,
                                    std::string* reason) {
  if (!m_fetched) {
    // Set before the fetch, so a failed fetch is not repeated for the next file; m_listError keeps
    // its cause.
    m_fetched = true;
    HttpSettings http = updatersettings::DownloadAccess(m_settings);
    http.timeoutMs = 60000;
    m_verifier.FetchList(m_settings.DigestHost, CFileVerifier::kDefaultListPath, http,
                         &m_listError);
  }
  const VerifyResult result = m_verifier.Check(path, name);
  if (reason) {
    *reason = CFileVerifier::ResultText(result);
    if (result == VerifyResult::kListUnavailable && !m_listError.empty())
      *reason += ": " + m_listError;
  }
  return result;
}
