// The session choice of Change Session without the window: the sessions offered and the
// text OK returns.
#pragma once

#include <string>
#include <vector>

class CParvistoPDoc;

class CSelectSession {
 public:
  // The combo's entries as its sorted list shows them; the first is chosen at start.
  static std::vector<std::string> Sessions(const CParvistoPDoc& doc);
  // OK: the combo's text as shown, picked or typed.
  void OnOkButton(const std::string& comboText) { m_strSession = comboText; }

  std::string m_strSession;
};
