// The Configure pages' fixture: the call-list database and document of CallListFixture,
// with the service simulator as the school's service (school 5) and a recording opener.
#pragma once

#include <string>
#include <vector>

#include "platform/Opener.h"
#include "tests/calllist_db/CallListFixture.h"
#include "testing/servicesim/SimProcess.h"

// Starts the simulator for each test and points the document's web, audio and base addresses at it
// before a page is used.
class ConfigSimFixture : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    pv::testing::SimProcess::ExportCaFile();
    // ASSERT_TRUE returns from SetUp on failure, so a derived fixture checks HasFatalFailure
    // before it goes on.
    ASSERT_TRUE(sim.Start());
    ASSERT_TRUE(sim.Set("school_id", "5"));
    Doc().BaseUrl = sim.HostPort();
    Doc().m_strWebHost = sim.HostPort();
    Doc().m_strAudioHost = sim.PlainHostPort();
    Doc().m_strSchID = "5";
    Doc().SetOpener(&opener);
  }
  std::vector<pv::testing::SimProcess::Request> Requests(const std::string& method) {
    std::vector<pv::testing::SimProcess::Request> out;
    for (const auto& r : sim.Requests())
      if (r.method == method) out.push_back(r);
    return out;
  }
  // Keeps message boxes and leaves dialogs out, in the order shown, so back() is the latest
  // message.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& c : Prompter().Calls())
      if (c.kind == "MessageBox") out.push_back(c.text);
    return out;
  }

  // Static because it runs while the member sim is being initialised. PlainHostPort in SetUp needs
  // the extra port requested here.
  static pv::testing::SimProcess::Options SimOptions() {
    pv::testing::SimProcess::Options options;
    options.alsoPlainPort = true;
    return options;
  }
  pv::testing::SimProcess sim{SimOptions()};
  pv::CRecordingOpener opener;
};
