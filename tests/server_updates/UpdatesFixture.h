// A document on a temporary program folder whose web host is the service simulator: files
// put in the simulator's root are served over its plain port, and the digest list over its
// HTTPS port. The fake helper programs are copied from the build's fakes folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/AppPaths.h"
#include "platform/Prompter.h"
#include "platform/Sha256.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/platform/TempFolder.h"

namespace fs = std::filesystem;

class UpdatesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PV_DRIVE_ROOT", m_root.File("drives").c_str(), 1);
    setenv("PV_PROFILE_FILE", m_root.File("profile.ini").c_str(), 1);
    setenv("PV_WINDOWS_DIR", m_root.File("windows").c_str(), 1);
    setenv("PV_FAKE_RECORD", RecordFile().c_str(), 1);
    unsetenv("PV_FAKE_EXIT");
    unsetenv("PV_FAKE_SLEEP_MS");
    for (const char* folder : {"prog", "drives/s", "windows", "www", "logs"})
      fs::create_directories(m_root.File(folder));
    pv::SetProgramFolder(m_root.File("prog"));
    pv::testing::SimProcess::ExportCaFile();

    pv::testing::SimProcess::Options options;
    options.alsoPlainPort = true;
    options.rootDir = m_root.File("www");
    m_sim = std::make_unique<pv::testing::SimProcess>(options);
    ASSERT_TRUE(m_sim->Start());

    m_doc = std::make_unique<CParvistoPDoc>();
    CParvistoPDoc& doc = *m_doc;
    doc.SetProgramFolder(m_root.File("prog"));
    doc.SetPrompter(&m_prompter);
    doc.LogFilePath = m_root.File("logs") + "/";
    doc.OpenLog();
    doc.m_strWebHost = m_sim->PlainHostPort();
    doc.m_strDigestHost = m_sim->HostPort();
    doc.BaseUrl = m_sim->PlainHostPort();
    doc.ProxyType = 0;
    doc.m_nDownloadPollMs = 20;
    doc.m_nBridgeBackupWaitMs = 0;
  }

  void TearDown() override {
    m_doc.reset();
    pv::SetProgramFolder("");
  }

  CParvistoPDoc& Doc() { return *m_doc; }
  pv::CScriptedPrompter& Prompter() { return m_prompter; }
  pv::testing::SimProcess& Sim() { return *m_sim; }
  // Ends the document as the program's close does.
  void CloseDocument() { m_doc.reset(); }

  std::string Prog(const std::string& name) const { return m_root.File("prog/" + name); }
  std::string UpdateFile(const std::string& name) const {
    return m_root.File("prog/Update/" + name);
  }
  std::string Root(const std::string& name) const { return m_root.File(name); }
  std::string RecordFile() const { return m_root.File("fake-record.txt"); }

  static std::string Read(const std::string& path) { return TempFolder::Read(path); }
  static bool Exists(const std::string& path) { return fs::exists(path); }
  static void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string FakeProgram(const std::string& name) {
    return Read(std::string(PV_FAKES_DIR) + "/" + name);
  }
  // Puts a fake helper program under `name` into a folder, runnable.
  static void InstallFake(const std::string& fake, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(std::string(PV_FAKES_DIR) + "/" + fake, path,
                  fs::copy_options::overwrite_existing);
  }

  // Serves `content` as host object `hostFile`; Publish adds the digest of `content` under
  // `savedName` to the host's digest list.
  void Serve(const std::string& hostFile, const std::string& content) {
    Write(Root("www/" + hostFile), content);
  }
  void Publish(const std::string& savedName, const std::string& content) {
    m_digests += pv::Sha256OfText(content) + "  " + savedName + "\r\n";
    Write(Root("www/digests.txt"), m_digests);
  }

  // Empties the host: no files and no digest list.
  void ClearHost() {
    fs::remove_all(Root("www"));
    fs::create_directories(Root("www"));
    m_digests.clear();
  }

  // The day log so far.
  std::string Log() const {
    std::string all;
    for (const auto& entry : fs::directory_iterator(m_root.File("logs")))
      all += Read(entry.path().string());
    return all;
  }
  bool Logged(const std::string& text) const {
    return Log().find("\t" + text + "\r\n") != std::string::npos;
  }
  bool LogHas(const std::string& part) const { return Log().find(part) != std::string::npos; }

  // The runs of the fake programs: the working folder, argv[0] and the arguments.
  std::vector<std::vector<std::string>> Runs() const {
    std::vector<std::vector<std::string>> runs;
    std::istringstream lines(Read(RecordFile()));
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> fields;
      std::string field;
      std::istringstream parts(line);
      while (std::getline(parts, field, '\t')) fields.push_back(field);
      runs.push_back(fields);
    }
    return runs;
  }
  // Waits for `count` recorded runs (started programs are not waited for); the limit only
  // stops a test whose program never starts, so it is long enough for a busy machine.
  std::vector<std::vector<std::string>> WaitForRuns(size_t count) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Runs().size() < count && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Runs();
  }
  // Waits until the document's background download has left the running state.
  void WaitForBackgroundDownload() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Doc().m_nDownloadState == 1 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

 private:
  TempFolder m_root;
  pv::CScriptedPrompter m_prompter;
  std::unique_ptr<pv::testing::SimProcess> m_sim;
  std::unique_ptr<CParvistoPDoc> m_doc;
  std::string m_digests;
};
