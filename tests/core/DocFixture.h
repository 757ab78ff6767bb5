// A document on a temporary program folder and drive root, with a scripted prompter.
#pragma once

#include <cstdlib>
#include <string>

#include "core/ParvistoPDoc.h"
#include "platform/AppPaths.h"
#include "platform/Prompter.h"
#include "tests/platform/TempFolder.h"

class DocFixture {
 public:
  DocFixture() {
    setenv("PV_DRIVE_ROOT", (m_root.Path() + "/drives").c_str(), 1);
    setenv("PV_PROFILE_FILE", m_root.File("profile.ini").c_str(), 1);
    std::filesystem::create_directories(m_root.File("prog"));
    std::filesystem::create_directories(m_root.File("drives/s"));
    pv::SetProgramFolder(m_root.File("prog"));
    m_doc = std::make_unique<CParvistoPDoc>();
    m_doc->SetProgramFolder(m_root.File("prog"));
    m_doc->SetPrompter(&m_prompter);
  }
  ~DocFixture() { pv::SetProgramFolder(""); }

  CParvistoPDoc& Doc() { return *m_doc; }
  pv::CScriptedPrompter& Prompter() { return m_prompter; }
  // The real location of a file of the program folder or of drive S:.
  std::string Prog(const std::string& name) const { return m_root.File("prog/" + name); }
  std::string DriveS(const std::string& rel) const { return m_root.File("drives/s/" + rel); }
  void WriteProg(const std::string& name, const std::string& text) {
    m_root.Write("prog/" + name, text);
  }
  void WriteDriveS(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(DriveS(rel)).parent_path());
    m_root.Write("drives/s/" + rel, text);
  }
  static std::string Read(const std::string& path) { return TempFolder::Read(path); }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

 private:
  TempFolder m_root;
  pv::CScriptedPrompter m_prompter;
  std::unique_ptr<CParvistoPDoc> m_doc;
};
