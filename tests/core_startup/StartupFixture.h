// A school's workstation for start-up tests: the document on a temporary program folder
// and drive S:, its settings files, the local database as a data source on an SQLite file,
// fixed machine facts, a recording process runner, a fixed clock, and start-up hooks that
// record their calls. The service simulator is started by the tests that need it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/MachineFacts.h"
#include "platform/ProcessRunner.h"
#include "platform/ProfileStore.h"
#include "tests/core/DocFixture.h"
#include "tests/platform_db/OdbcTestEnv.h"
#include "testing/servicesim/SimProcess.h"

class StartupFixture : public ::testing::Test {
 public:
  // 10 March 2026, 08:30 in London.
  static constexpr std::time_t kNow = 1773131400;

  void SetUp() override { Fresh(); }
  void TearDown() override {
    f_.reset();
    pv::SetClock(nullptr);
  }

  // A new workstation: new folders, database, document, prompter and hook results.
  void Fresh() {
    f_.reset();
    // One ODBC configuration serves the whole program: the driver manager keeps what it
    // read of the configuration files, so each workstation gets a new database file under
    // the same data source instead.
    if (!env_) env_ = std::make_unique<OdbcTestEnv>();
    std::filesystem::remove(env_->File("PV_DATA_P.db"));
    f_ = std::make_unique<DocFixture>();
    facts = pv::CFixedMachineFacts();
    runner = pv::CRecordingProcessRunner();
    calls.clear();
    runtimeResult = 0, updatesResult = 1, dotNetResult = 0, componentResult = 0, attCodeResult = 0;
    emergencyResult = 1, sentCalls = 0, studentDataResult = 1;
    announcedVersion = "4.104";
    std::ifstream in(PV_SCHEMA_FILE, std::ios::binary);
    std::ostringstream schema;
    schema << in.rdbuf();
    ASSERT_FALSE(schema.str().empty()) << PV_SCHEMA_FILE;
    ASSERT_TRUE(Env().MakeDatabase("PV_DATA_P", "PV_DATA_P.db", schema.str())) << Env().LastError();
    pv::SetClock(&clock);
    Doc().SetMachineFacts(&facts);
    Doc().SetProcessRunner(&runner);
    // The day has been started already, so the first run of the day only checks.
    Exec("INSERT INTO [Date] ([Date]) VALUES ('2026-03-10 00:00:00')");
    Exec("INSERT INTO Temp2 (RecID, Forename, Surname) VALUES ('P1', 'Ann', 'Hill')");
    RecordHooks();
  }

  DocFixture& F() { return *f_; }
  OdbcTestEnv& Env() { return *env_; }
  CParvistoPDoc& Doc() { return f_->Doc(); }
  pv::CScriptedPrompter& Prompter() { return f_->Prompter(); }
  void Exec(const std::string& sql) {
    ASSERT_TRUE(Env().Exec("PV_DATA_P.db", sql)) << Env().LastError();
  }
  std::string Dump(const std::string& sql) { return Env().Dump("PV_DATA_P.db", sql); }

  // Settings of an installed workstation of school 42; the extra lines go first in each
  // file, so they win over the defaults here (the first of two equal keys counts).
  void WriteSettings(std::string central, const std::string& local = "") {
    // The file says Enc=1, so its passwords are stored scrambled.
    const std::string::size_type demo = central.find("DemoPW=");
    if (demo != std::string::npos) {
      const std::string::size_type start = demo + 7, end = central.find("\r\n", start);
      central.replace(start, end - start,
                      Doc().ScramblePassword(central.substr(start, end - start)));
    }
    F().WriteProg("PVLocalSettings.INI", "[SETTINGS]\r\n" + local +
                                             "SchID=42\r\nWSID=3\r\nDataFilePath=S:"
                                             "\\Data\r\nLogFilePath=S:\\Data\\Parvisto\\Logs\r\n"
                                             "AudioPath=S:\\Data\\Parvisto\\Audio\r\n");
    F().WriteDriveS("Data/Parvisto/PVCentralSettings42.INI",
                    "[SETTINGS]\r\n" + central +
                        "SchName=Hill School\r\nEnc=1\r\nAutoUpdate=0\r\nFiltersetup=0\r\n");
    F().WriteDriveS("Data/Parvisto/PV_DATA_P.mdb", "db");
  }
  // A demonstration school logs in without the service.
  void WriteDemoSchool(const std::string& central = "", const std::string& local = "") {
    WriteSettings(central + "Demo=3\r\nDemoPW=letmein\r\nCountry=2\r\n", local);
  }
  void PushLogin(const std::string& school, const std::string& password,
                 const std::string& user = "") {
    Prompter().PushFields({{"SchoolID", school}, {"Password", password}, {"UserName", user}}, IDOK);
  }

  std::string LogText() {
    std::string all;
    const std::string folder = F().DriveS("Data/Parvisto/Logs");
    if (!std::filesystem::exists(folder)) return all;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      all += DocFixture::Read(entry.path());
    return all;
  }
  // The steps that ran and the day log, for a failure message.
  std::string Trace() {
    std::string out = "steps:";
    for (const std::string& step : Doc().StartupSteps()) out += " " + step;
    return out + "\nlog:\n" + LogText();
  }
  bool Logged(const std::string& line) { return LogText().find(line) != std::string::npos; }

  // The names of the dialogs and message texts the prompter was asked for, in order.
  std::vector<std::string> Asked() {
    std::vector<std::string> out;
    for (const auto& c : Prompter().Calls()) out.push_back(c.kind == "RunDialog" ? c.name : c.text);
    return out;
  }
  bool WasAsked(const std::string& what) {
    for (const std::string& a : Asked())
      if (a == what) return true;
    return false;
  }

  // Every hook records its name; the ones with results answer from the members below.
  void RecordHooks() {
    CStartupHooks& h = Doc().StartupHooks();
    auto rec = [this](const char* name) { calls.push_back(name); };
    h.InstallSIMSBridgeDLL = [=] { rec("InstallSIMSBridgeDLL"); };
    h.CheckMFCRuntime = [=] {
      rec("CheckMFCRuntime");
      return runtimeResult;
    };
    h.CheckForUpdates = [=] {
      rec("CheckForUpdates");
      return updatesResult;
    };
    h.LogDotNetVersions = [=] {
      rec("LogDotNetVersions");
      return dotNetResult;
    };
    h.LogODBCPaths = [=] { rec("LogODBCPaths"); };
    h.CheckG2LinkVersion = [=] {
      rec("CheckG2LinkVersion");
      return componentResult;
    };
    h.CheckSIMSBridgeVersion = [=] {
      rec("CheckSIMSBridgeVersion");
      return componentResult;
    };
    h.UpdateSIMSBridge = [=](int) {
      rec("UpdateSIMSBridge");
      return 1;
    };
    h.FindSIMSConnectINI = [=](const std::string&) { rec("FindSIMSConnectINI"); };
    h.CheckProgressoFiles = [=] { rec("CheckProgressoFiles"); };
    h.CheckScholarpackFiles = [=] { rec("CheckScholarpackFiles"); };
    h.CheckTeacherCentreFiles = [=] { rec("CheckTeacherCentreFiles"); };
    h.CheckDataShareFiles = [=] { rec("CheckDataShareFiles"); };
    h.CountFilters = [=] {
      rec("CountFilters");
      return 0;
    };
    h.CreateAttCodeArray = [=] {
      rec("CreateAttCodeArray");
      return attCodeResult;
    };
    h.FillFilterList = [=](const std::string& column) {
      calls.push_back("FillFilterList " + column);
    };
    h.GetCMISSessionTimes = [=] { rec("GetCMISSessionTimes"); };
    h.CountTemp2 = [=] {
      rec("CountTemp2");
      return 1;
    };
    h.AdvisePVOfWriteBackSetting = [=] { rec("AdvisePVOfWriteBackSetting"); };
    h.GetVersionXML = [=](const std::string& kind) {
      calls.push_back("GetVersionXML " + kind);
      Doc().m_strAnnouncedVersion = announcedVersion;
      return 1;
    };
    h.CheckProgramFiles = [=](const std::string& name, const std::string& e1, const std::string& e2,
                              int check) {
      calls.push_back("CheckProgramFiles " + name + " " + e1 + " " + e2 + " " +
                      std::to_string(check));
      return 1;
    };
    h.RunPVUpdate3 = [=] { rec("RunPVUpdate3"); };
    h.CheckForEmergencyContact = [=] {
      rec("CheckForEmergencyContact");
      return emergencyResult;
    };
    h.SetEmergencyContact = [=](const std::string& mobile, const std::string& email) {
      calls.push_back("SetEmergencyContact " + mobile + " " + email);
      return 1;
    };
    h.AdvInstallOK = [=] { rec("AdvInstallOK"); };
    h.ValidateData = [=] { rec("ValidateData"); };
    Doc().m_DayServices.GetLastUsedReport = [=] {
      rec("GetLastUsedReport");
      return 0;
    };
    Doc().m_DayServices.CountSentCalls = [=] { return sentCalls; };
    Doc().m_DayServices.GetStudentData = [=] {
      rec("GetStudentData");
      return studentDataResult;
    };
  }

  static inline std::unique_ptr<OdbcTestEnv> env_;
  std::unique_ptr<DocFixture> f_;
  pv::CFixedClock clock{kNow};
  pv::CFixedMachineFacts facts;
  pv::CRecordingProcessRunner runner;
  std::vector<std::string> calls;
  int runtimeResult = 0, updatesResult = 1, dotNetResult = 0, componentResult = 0,
      attCodeResult = 0;
  int emergencyResult = 1, sentCalls = 0, studentDataResult = 1;
  std::string announcedVersion = "4.104";
};
