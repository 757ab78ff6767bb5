// A school's day for Send/Receive: the local database with its call list, the document
// pointed at one simulator for the service, the audio host and the Tavrel service, a
// please-wait window that keeps every first line, and the clock fixed.
#pragma once

#include <filesystem>
#include <fstream>

#include "platform/Clock.h"
#include "platform/WaitWindow.h"
#include "platform/XmlDocument.h"
#include "tests/server/LocalDatabase.h"
#include "tests/server/ServerFixture.h"

using pv::testing::SimFields;

class LinesWaitWindow : public CRecordingWaitWindow {
 public:
  std::vector<std::string> lines;
  void SetLines(const std::string& line1, const std::string& line2) override {
    CRecordingWaitWindow::SetLines(line1, line2);
    lines.push_back(line1);
  }
};

class SendReceiveFixture : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    clock.Set(1797508800);  // 17 December 2026 12:00 in London
    pv::SetClock(&clock);
    ASSERT_TRUE(db.Make(Doc())) << db.env.LastError();
    ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
    root = f.Prog("webroot");
    std::filesystem::create_directories(root + "/msgs");
    SimProcess::Options options;
    options.plainHttp = plainService;
    options.alsoPlainPort = !plainService;
    options.rootDir = root;
    StartSim(options);
    ASSERT_TRUE(sim->Set("school_id", "1234"));
    ASSERT_TRUE(sim->Set("today", "2026-12-17"));
    Doc().m_strAudioHost = plainService ? sim->HostPort() : sim->PlainHostPort();
    Doc().m_strTavrelXmlHost = sim->HostPort();
    Doc().WsUrl = SimProcess::DefaultWsUrl();
    Doc().AudioPath = f.Prog("Audio");
    std::filesystem::create_directories(Doc().AudioPath);
    Doc().m_nTestMessageWaitMs = 0;
    Doc().SetWaitWindow(&wait);
    Doc().WSID = 3;
    Doc().Filtersetup = 1;
    Doc().CallMode = 2;
    Doc().Country = 1;
    Doc().VoiceMsg = 1;
    Doc().m_strAnnouncedVersion = "4.104";
  }
  void TearDown() override {
    Doc().SetWaitWindow(nullptr);
    pv::SetClock(nullptr);
    ServerFixture::TearDown();
  }

  // `count` rows ready to call, DOSRecID from `first`, year 7.
  void ReadyRows(int first, int count, const std::string& status = "Ready to Call") {
    std::string sql;
    for (int i = first; i < first + count; ++i)
      sql +=
          "INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, RecID, Forename, Surname, Yr, "
          "Reg, Yr_Reg, Status, DayPhone, Session) VALUES (" +
          std::to_string(i) + ", 0, 1234, 'P" + std::to_string(i) + "', 'Ann', 'Row" +
          std::to_string(i) + "', '7', 'B', '7B', '" + status + "', '01632960001', 'AM');";
    ASSERT_TRUE(db.Exec(sql));
  }
  // The methods of the requests the simulator received, in order; GETs by their path.
  std::vector<std::string> Methods() {
    std::vector<std::string> out;
    for (const auto& r : sim->Requests()) {
      if (r.path.rfind("/__control", 0) == 0) continue;
      out.push_back(r.verb == "GET" ? r.path : r.method);
    }
    return out;
  }
  std::vector<SimProcess::Request> RequestsOf(const std::string& method) {
    std::vector<SimProcess::Request> out;
    for (const auto& r : sim->Requests())
      if (r.method == method) out.push_back(r);
    return out;
  }
  static int RowsIn(const SimProcess::Request& r) {
    CXmlDocument xml;
    EXPECT_TRUE(xml.LoadXML(r.Form("xmlMsg")));
    return static_cast<int>(xml.GetElementsByTagName("z:row").size());
  }
  static std::string OtherInfo(const SimProcess::Request& r) {
    CXmlDocument xml;
    EXPECT_TRUE(xml.LoadXML(r.Form("xmlMsg")));
    std::string out;
    for (const CXmlNode& other : xml.GetElementsByTagName("OtherInfo"))
      for (const CXmlNode& child : other.Children())
        if (child.IsElement()) out += child.Name() + "=" + child.Text() + ";";
    return out;
  }
  int Count(const std::vector<std::string>& list, const std::string& item) {
    int n = 0;
    for (const auto& s : list) n += s == item;
    return n;
  }
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The service over plain HTTP on one port, as the connection test probes it.
  bool plainService = false;
  LocalDatabase db;
  pv::CFixedClock clock;
  LinesWaitWindow wait;
  std::string root;
};
