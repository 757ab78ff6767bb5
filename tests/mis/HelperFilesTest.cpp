// The helper files that start-up fetches for DataShare and TeacherCentre schools: only
// the missing ones, each checked against the published digests, configuration files
// fetched as ".config.txt" and renamed.
#include "mis/HelperReaders.h"
#include "tests/server_updates/UpdatesFixture.h"

namespace {

class HelperFiles : public UpdatesFixture {};

TEST_F(HelperFiles, MissingFilesAreFetchedVerifiedAndConfigFilesRenamed) {
  const char* files[] = {"Varrick.Core.dll",
                         "StructureMap.dll",
                         "Newtonsoft.Json.dll",
                         "NLog.config.txt",
                         "NLog.dll",
                         "Delmarek.exe",
                         "Delmarek.exe.config.txt",
                         "Delmarek.Service.dll",
                         "RestSharp.dll",
                         "RestSharp.Serializers.Newtonsoft.Json.dll",
                         "WebGrease.dll"};
  for (const char* file : files) {
    const std::string content = std::string("new ") + file;
    Serve(std::string("IntegrisDataShare/") + file, content);
    // One library is tampered with on the host.
    Publish(file, std::string(file) == "Newtonsoft.Json.dll" ? "other" : content);
  }
  Write(Prog("IntegrisDataShare/RestSharp.dll"), "installed");
  Doc().InterfaceType = 20;
  Doc().m_nMISKind = 9;
  Doc().ConnectStartupServices();
  Doc().StartupHooks().CheckDataShareFiles();

  EXPECT_TRUE(Logged("Checking if Integris files exist"));
  EXPECT_EQ("new NLog.config.txt", Read(Prog("IntegrisDataShare/NLog.config")));
  EXPECT_EQ("new Delmarek.exe.config.txt", Read(Prog("IntegrisDataShare/Delmarek.exe.config")));
  EXPECT_FALSE(Exists(Prog("IntegrisDataShare/NLog.config.txt")));
  EXPECT_EQ("new Delmarek.exe", Read(Prog("IntegrisDataShare/Delmarek.exe")));
  EXPECT_EQ("installed", Read(Prog("IntegrisDataShare/RestSharp.dll")));  // present: kept
  EXPECT_FALSE(Exists(Prog("IntegrisDataShare/Newtonsoft.Json.dll")));
  EXPECT_TRUE(LogHas("File failed verification: "));
  EXPECT_TRUE(Logged("thread status: -1"));
}

TEST_F(HelperFiles, TeacherCentreFetchesItsListIntoItsFolder) {
  Serve("TeacherCenter/Halvaret.exe", "helper");
  Publish("Halvaret.exe", "helper");
  Doc().ConnectStartupServices();
  Doc().StartupHooks().CheckTeacherCentreFiles();
  EXPECT_TRUE(Logged("Checking if Teacher Centre files exist"));
  EXPECT_EQ("helper", Read(Prog("TeacherCenter/Halvaret.exe")));
  EXPECT_FALSE(Exists(Prog("TeacherCenter/netstandard.dll")));
}

}  // namespace
