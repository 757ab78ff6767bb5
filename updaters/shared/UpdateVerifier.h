// Checks the files that the update programs are about to install against the digest list
// published on DigestHost over HTTPS (certificate checked). The list is fetched once per
// run, on first use.
#pragma once

#include <string>

#include "server/FileVerifier.h"
#include "updaters/shared/UpdaterSettings.h"

class CUpdateVerifier {
 public:
  explicit CUpdateVerifier(const UpdaterSettings& settings);

  // The digest check of the file at `path` under the name it is listed by. *reason gets
  // the words for the log when the file does not pass.
  VerifyResult Check(const std::string& path, const std::string& name, std::string* reason);

 private:
  const UpdaterSettings& m_settings;
  CFileVerifier m_verifier;
  bool m_fetched = false;
  std::string m_listError;
};
