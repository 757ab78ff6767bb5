// The SIMS reader: the document holds one for its whole life; others are built for one
// question.
#pragma once

#include <string>

class CParvistoPDoc;

class CSIMS {
 public:
  CSIMS() = default;

  // Logs the document's reader out of SIMS and releases the login object.
  void Logout(long loginHandle);
  // The version of the SIMS 7 bridge, or "ERROR" when it cannot be created or asked.
  std::string GetHelperVersion7();
  // Runs the configuration writer of the SIMS helper program from the SIMS .net folder
  // and waits for it.
  int RunCorvasin(const std::string& simsNetFolder);
};
