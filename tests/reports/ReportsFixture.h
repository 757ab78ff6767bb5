// The call list's database fixture with the service simulator reached through the
// document's host settings, and a recording opener.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Opener.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/calllist_db/CallListFixture.h"

using pv::testing::SimProcess;

// Points the document at a simulator owned by the test, so requests stay on this machine's
// settings and can be read back.
class ReportsFixture : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    setenv("PV_CA_FILE", SimProcess::CaFile().c_str(), 1);
    // Proxy variables inherited from the shell could send the requests elsewhere than to the
    // simulator.
    for (const char* v :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      unsetenv(v);
    CParvistoPDoc& doc = Doc();
    doc.SetOpener(&opener);
    doc.ProxyType = 0;
    doc.Timeout = 10;
    doc.ServiceUN = "school";
    doc.ServicePW = "pw";
    SimProcess::Options options;
    options.alsoPlainPort = true;
    sim = std::make_unique<SimProcess>(options);
    // Has to come before the host settings below, which take their ports from the running
    // simulator.
    ASSERT_TRUE(sim->Start());
    doc.BaseUrl = sim->HostPort();
    doc.m_strServiceHost = sim->HostPort();
    doc.m_strAudioHost = sim->PlainHostPort();
    doc.m_bSecureLink = 1;
  }
  void TearDown() override {
    Doc().DeleteInternetSession();
    CallListFixture::TearDown();
  }

  // Copies the matching requests in the order the simulator lists them; an unknown method name
  // gives an empty list.
  std::vector<SimProcess::Request> SentTo(const std::string& method) {
    std::vector<SimProcess::Request> out;
    for (const auto& r : sim->Requests())
      if (r.method == method) out.push_back(r);
    return out;
  }
  // atoi stops at the line end that Dump puts after the number.
  int Count(const std::string& table) {
    return std::atoi(Dump("SELECT COUNT(*) FROM " + table).c_str());
  }

  pv::CRecordingOpener opener;
  std::unique_ptr<SimProcess> sim;
};
