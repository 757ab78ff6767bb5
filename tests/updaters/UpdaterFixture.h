// A temporary program folder for the update programs with the service simulator as the
// service, the web host (its plain port) and the digest host (its HTTPS port).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Prompter.h"
#include "platform/Sha256.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/platform/TempFolder.h"

namespace fs = std::filesystem;

class UpdaterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PV_DRIVE_ROOT", m_root.File("drives").c_str(), 1);
    for (const char* folder : {"prog/Update", "data/Parvisto", "logs", "www"})
      fs::create_directories(m_root.File(folder));
    pv::testing::SimProcess::ExportCaFile();
    pv::testing::SimProcess::Options options;
    options.alsoPlainPort = true;
    options.rootDir = m_root.File("www");
    m_sim = std::make_unique<pv::testing::SimProcess>(options);
    ASSERT_TRUE(m_sim->Start());
    WriteLocal("SchID=42\r\nWSID=3\r\nDataFilePath=" + m_root.File("data") +
               "\r\nLogFilePath=" + m_root.File("logs") + "\r\n");
    WriteCentral("");
  }

  // The local settings file (section SETTINGS) with these lines.
  void WriteLocal(const std::string& lines) {
    Write(Prog("PVLocalSettings.INI"), "[SETTINGS]\r\n" + lines);
  }
  // The central file of school 42 with the hosts of the simulator and these lines.
  void WriteCentral(const std::string& lines) {
    Write(m_root.File("data/Parvisto/PVCentralSettings42.INI"),
          "[SETTINGS]\r\nProxyType=0\r\nWebHost=" + m_sim->PlainHostPort() + "\r\nServiceHost=" +
              m_sim->HostPort() + "\r\nDigestHost=" + m_sim->HostPort() + "\r\n" + lines);
  }

  std::string Prog(const std::string& name) const { return m_root.File("prog/" + name); }
  std::string UpdateFile(const std::string& name) const {
    return m_root.File("prog/Update/" + name);
  }
  std::string Root(const std::string& name) const { return m_root.File(name); }
  pv::testing::SimProcess& Sim() { return *m_sim; }

  static std::string Read(const std::string& path) { return TempFolder::Read(path); }
  static bool Exists(const std::string& path) { return fs::exists(path); }
  static void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Serves `content` at the web host's root; Publish lists its digest under `name`.
  void Serve(const std::string& hostFile, const std::string& content) {
    Write(Root("www/" + hostFile), content);
  }
  void Publish(const std::string& name, const std::string& content) {
    m_digests += pv::Sha256OfText(content) + "  " + name + "\r\n";
    Write(Root("www/digests.txt"), m_digests);
  }

  // Everything in the log folder.
  std::string Log() const {
    std::string all;
    for (const auto& entry : fs::directory_iterator(m_root.File("logs")))
      all += Read(entry.path().string());
    return all;
  }
  bool LogHas(const std::string& part) const { return Log().find(part) != std::string::npos; }

  TempFolder m_root;
  std::unique_ptr<pv::testing::SimProcess> m_sim;
  std::string m_digests;
};
