// A document on a temporary program folder and drive root, with a scripted prompter.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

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
  // The texts of what the prompter was asked to show from its call `from` on, in order.
  std::vector<std::string> ShownSince(size_t from) const {
    std::vector<std::string> texts;
    for (size_t i = from; i < m_prompter.Calls().size(); ++i)
      texts.push_back(m_prompter.Calls()[i].text);
    return texts;
  }
  // Those texts on one line, " || " between them, and in the test's output as well.
  static std::string ShownLine(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += (all.empty() ? "" : " || ") + text;
    std::printf("[ shown ] %s\n", all.c_str());
    return all;
  }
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
  // A moment of local time, for a fixed clock.
  static std::time_t LocalMoment(int year, int month, int day, int hour) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  }
  // School 5 at workstation 1 with its data and day log on drive S:, and the local
  // database opened through the data source PV_DATA_P (which the caller has made).
  // Returns false when the database did not open.
  bool OpenSchoolDocument() {
    Doc().SchID = 5;
    Doc().m_strSchID = "5";
    Doc().WSID = 1;
    Doc().DataFilePath = "S:\\";
    Doc().LogFilePath = "S:\\Logs";
    std::filesystem::create_directories(DriveS("Logs"));
    Doc().OpenLog();
    return Doc().OpenCurrentDay("PV_DATA_P") == 1;
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

 private:
  TempFolder m_root;
  pv::CScriptedPrompter m_prompter;
  std::unique_ptr<CParvistoPDoc> m_doc;
};
