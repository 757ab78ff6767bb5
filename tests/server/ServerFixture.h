// A document on a temporary program folder with its day log open, a scripted prompter,
// and the service simulator reached through host settings that carry its port.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/core/DocFixture.h"

using pv::testing::SimProcess;

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PV_CA_FILE", SimProcess::CaFile().c_str(), 1);
    for (const char* v :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      unsetenv(v);
    CParvistoPDoc& doc = Doc();
    doc.LogFilePath = f.Prog("Logs/");
    doc.OpenLog();
    doc.SetOpener(&opener);
    doc.ProxyType = 0;
    doc.Timeout = 10;
    doc.m_bSecureLink = 1;
    doc.ServiceUN = "school";
    doc.ServicePW = "s3cret&pw";
    doc.SchID = 1234;
  }
  void TearDown() override { Doc().DeleteInternetSession(); }

  // Starts a simulator and points the service hosts of the document at it.
  SimProcess& StartSim(SimProcess::Options options = {}) {
    sim = std::make_unique<SimProcess>(options);
    EXPECT_TRUE(sim->Start());
    Doc().BaseUrl = sim->HostPort();
    Doc().m_strServiceHost = sim->HostPort();
    Doc().m_bSecureLink = options.plainHttp ? 0 : 1;
    return *sim;
  }

  CParvistoPDoc& Doc() { return f.Doc(); }
  pv::CScriptedPrompter& Prompter() { return f.Prompter(); }

  // Everything the day log holds so far.
  std::string Log() {
    std::string out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(f.Prog("Logs"), ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      out += text.str();
    }
    return out;
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // The requests the simulator received for one web method, in order.
  std::vector<SimProcess::Request> SentTo(const std::string& method) {
    std::vector<SimProcess::Request> out;
    for (const auto& r : sim->Requests())
      if (r.method == method) out.push_back(r);
    return out;
  }
  int ProblemDialogs() {
    int n = 0;
    for (const auto& call : Prompter().Calls())
      if (call.kind == "RunDialog" && call.name == "CMessageBox") ++n;
    return n;
  }

  DocFixture f;
  pv::CRecordingOpener opener;
  std::unique_ptr<SimProcess> sim;
};
