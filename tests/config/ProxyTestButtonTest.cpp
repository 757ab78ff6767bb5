#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <string>

#include "config/ProxyConnectionTest.h"
#include "core/ParvistoPDoc.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/core/DocFixture.h"

namespace {

using pv::testing::SimProcess;

// The Test button asks the service for the program version with the values being edited,
// through the transport they name, and nothing else.
TEST(ProxyConnectionTest, TestButtonAsksTheServiceForItsVersion) {
  SimProcess::ExportCaFile();
  for (const char* v :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    unsetenv(v);
  SimProcess sim;
  ASSERT_TRUE(sim.Start());
  for (int xmlMode : {0, 1}) {
    SCOPED_TRACE("XMLMode " + std::to_string(xmlMode));
    DocFixture fix;
    CParvistoPDoc& doc = fix.Doc();
    doc.BaseUrl = sim.HostPort();
    doc.m_strServiceHost = sim.HostPort();
    doc.SchID = 1234;
    doc.XMLMode = 1 - xmlMode;  // the value under test must win over the stored one
    ASSERT_TRUE(sim.ClearRequests());

    ProxySettingsValues values;
    values.https = 1;
    values.proxyType = 0;
    values.timeout = 10;
    values.xmlMode = xmlMode;
    EXPECT_EQ(1, RunProxyConnectionTest(doc, values));

    const std::vector<SimProcess::Request> sent = sim.Requests();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("POST", sent[0].verb);
    EXPECT_EQ("GetVersion2", sent[0].method);
    EXPECT_EQ("InterfaceType=3", sent[0].body);
    EXPECT_EQ(xmlMode, doc.XMLMode);

    bool ok = false;
    for (const auto& call : fix.Prompter().Calls())
      ok = ok || (call.kind == "MessageBox" && call.text == "Connection OK");
    EXPECT_TRUE(ok);
  }

  // A host whose root page answers but whose service does not is no connection. The
  // system's attempt to get on line failing is logged and the test goes on; "Complete"
  // stays a second.
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  doc.BaseUrl = sim.HostPort();
  doc.m_strServiceHost = sim.HostPort();
  doc.m_strAnnouncedVersion = "4.0";
  doc.m_fnAutoDial = [] { return 0; };
  doc.LogFilePath = "S:\\Logs";
  doc.OpenLog();
  ASSERT_TRUE(sim.Set("buildref", ""));
  ProxySettingsValues values;
  values.proxyType = 0;
  values.timeout = 10;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, RunProxyConnectionTest(doc, values));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(fix.DriveS("Logs")))
    log += DocFixture::Read(e.path());
  const size_t attempt = log.find("Error in InternetAttemptConnect ");
  const size_t session = log.find("Creating internet session");
  EXPECT_NE(std::string::npos, attempt) << log;
  EXPECT_NE(std::string::npos, session) << log;
  EXPECT_LT(attempt, session);
  bool failed = false;
  for (const auto& call : fix.Prompter().Calls())
    failed = failed ||
             (call.kind == "MessageBox" &&
              call.text == "Failed to connect - please check your proxy settings and try again");
  EXPECT_TRUE(failed);
}

}  // namespace
