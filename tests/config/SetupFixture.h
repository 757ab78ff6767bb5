// A document of a new workstation: a temporary program folder holding the empty database,
// drive S: in a temporary folder, a private ODBC configuration, the day log, and the
// service simulator serving school 42.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "core/SchemaFile.h"
#include "platform/OdbcInstaller.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/core/DocFixture.h"
#include "tests/platform_db/OdbcTestEnv.h"

class SetupFixture : public ::testing::Test {
 public:
  using SimProcess = pv::testing::SimProcess;

  void SetUp() override {
    SimProcess::ExportCaFile();
    ASSERT_TRUE(sim.Start());
    ASSERT_TRUE(sim.Set("school_id", "42"));
    MakeEmptyDatabase(fix.Prog("empty.mdb"));
    CParvistoPDoc& doc = Doc();
    doc.BaseUrl = sim.HostPort();
    doc.LogFilePath = "S:\\Logs";
    doc.OpenLog();
  }

  // The empty database as the build makes it.
  static void MakeEmptyDatabase(const std::string& file) {
    const char* source = std::getenv("PV_SOURCE_DIR");
    const std::string schema = std::string(source ? source : ".") + "/resources/schema.sql";
    std::string error;
    ASSERT_EQ(S_OK, CSchemaFile::CreateDatabase("PV_EMPTY_FIXTURE", file, schema, &error)) << error;
    OdbcInstaller::RemoveDataSource("PV_EMPTY_FIXTURE");
  }

  CParvistoPDoc& Doc() { return fix.Doc(); }
  pv::CScriptedPrompter& Prompter() { return fix.Prompter(); }

  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& c : Prompter().Calls())
      if (c.kind == "MessageBox") out.push_back(c.text);
    return out;
  }
  bool WasShown(const std::string& text) {
    for (const std::string& s : Shown())
      if (s == text) return true;
    return false;
  }
  std::vector<std::string> Dialogs() {
    std::vector<std::string> out;
    for (const auto& c : Prompter().Calls()) out.push_back(c.kind == "RunDialog" ? c.name : c.kind);
    return out;
  }
  std::vector<SimProcess::Request> Requests(const std::string& method) {
    std::vector<SimProcess::Request> out;
    for (const auto& r : sim.Requests())
      if (r.method == method) out.push_back(r);
    return out;
  }
  std::string Log() {
    std::string all;
    const std::string folder = fix.DriveS("Logs");
    if (!std::filesystem::exists(folder)) return all;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      all += DocFixture::Read(e.path());
    return all;
  }
  bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }

  OdbcTestEnv odbc;
  DocFixture fix;
  SimProcess sim;
};
