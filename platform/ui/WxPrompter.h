// The prompter of the running program: wxWidgets message boxes and file choosers.
#pragma once

#include <functional>

#include <wx/window.h>

#include "platform/Prompter.h"

namespace pv {

class CWxPrompter : public IPrompter {
 public:
  explicit CWxPrompter(wxWindow* parent = nullptr) : m_parent(parent) {}
  void SetParent(wxWindow* parent) { m_parent = parent; }
  // Finds the owner of each box and dialog as it opens (the window in front then), so
  // that it stacks above that window; without one, the parent set above. `box` is true
  // for a message box, which may sit on a passing window (please wait) as it holds no
  // child windows of its own that would go with it.
  using ParentFinder = std::function<wxWindow*(bool box)>;
  void SetParentFinder(ParentFinder finder) { m_finder = std::move(finder); }

  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override;
  bool ChooseFile(const std::string& title, const std::string& filter, bool save,
                  std::string& path) override;
  bool ChooseNewFile(const std::string& title, const std::string& filter,
                     std::string& path) override;
  bool ChooseFolder(const std::string& title, std::string& path) override;
  // Named dialogs are registered by the program's windows as they come; an unknown
  // name is answered with Cancel.
  int RunDialog(const std::string& name, std::map<std::string, std::string>& fields) override;

  using DialogRunner =
      std::function<int(wxWindow* parent, std::map<std::string, std::string>& fields)>;
  void RegisterDialog(const std::string& name, DialogRunner runner) {
    m_dialogs[name] = std::move(runner);
  }

 private:
  bool RunFileDialog(const std::string& title, const std::string& filter, long style,
                     std::string& path);
  wxWindow* Parent(bool box = false) const;

  wxWindow* m_parent;
  ParentFinder m_finder;
  std::map<std::string, DialogRunner> m_dialogs;
};

}  // namespace pv
