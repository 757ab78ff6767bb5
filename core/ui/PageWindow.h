// Web pages in a window of the program's own, on the toolkit's web view, for a machine
// whose desktop browser cannot run there (the local setting PagesInWindow); every other
// target, and every page without that setting, goes to the desktop as before.
#pragma once

#include <string>

#include "platform/Opener.h"

class CParvistoPDoc;
class wxFrame;

class CPageWindowOpener : public pv::IOpener {
 public:
  // The desktop's opener runs its program through `runner` (a real one without).
  explicit CPageWindowOpener(CParvistoPDoc& doc, pv::IProcessRunner* runner = nullptr)
      : m_doc(doc), m_desktop(runner) {}
  bool Open(const std::string& target) override;
  std::string Problem() const override { return m_problem; }

  // The window that shows `address`, in front of the program's other windows; nullptr,
  // and why in `problem`, when no web view can be made here.
  static wxFrame* ShowPage(const std::string& address, std::string* problem);

 private:
  CParvistoPDoc& m_doc;
  pv::COpener m_desktop;
  std::string m_problem;
};
