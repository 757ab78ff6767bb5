// The same small school's day through the real program on each MIS road: the demo's
// generator gives the school (40 pupils, 8 absent, 2 late, one pupil without contacts,
// one blocked number) in that MIS's own shape, and every road must give the same call
// list. A road is a row of the table.
#include "tests/demo/SchoolDayRun.h"
#include "platform/Sha256.h"
#include "testing/fixtureschool/FixtureSchool.h"
#include "testing/helperschool/HelperSchool.h"

namespace {

using namespace schoolday;

struct Road {
  const char* name;
  // The central settings that choose the MIS, and the local ones it needs.
  const char* central;
  const char* local;
  // A line each MIS's readers log on the first start of the day.
  const char* importLog;
  // The helper program that reads the MIS, in its folder under the program's, or none.
  const char* helperFolder = nullptr;
  const char* helperExe = nullptr;
  // The files installed beside the helper (";" between names), which the start-up would
  // otherwise fetch.
  const char* helperFiles = "";
  // The school's MIS is the Progresso REST service, which the simulator stands in for.
  bool progressoRest = false;
  // The shape the generator gives the school: "fixture" (the file the stand-ins and fake
  // helpers serve), "seemis" or "vadide" (the report files the school saves).
  const char* shape = "fixture";
  // Answers to what the first start of the day asks of this MIS.
  const char* firstStartAnswers = "";
  // The workstation reaches SIMS through the SIMS 7 bridge: its helper program, installed
  // and published by the service, and the SIMS .net folder with its configuration writer.
  bool sims7Bridge = false;
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

class MisDay : public SchoolDayRun, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    const Road& road = GetParam();
    const std::string fixtureFile = root.File("drives/s/Data/school.xml");
    const std::string shape = road.shape;
    SetUpWorkstation(std::string("MISFixture=") + fixtureFile + "\r\n" + road.local);
    if (HasFatalFailure()) return;
    WriteCentral(road.progressoRest
                     ? std::string(road.central) + "V2ProgressoURL=" + sim->BaseUrl() +
                           "/progresso/v2\r\n"
                     : std::string(road.central));
    // The fixture school always: the stand-ins serve it, and it tells the day's pupils.
    const std::string options = " --pupils 40 --absent 8 --late 2 --set-id " + SetId() + " > " +
                                root.File("generator.txt") + " 2>&1";
    const std::string generator = PV_DEMO_SCHOOL_EXE;
    ASSERT_EQ(0, std::system((generator + " --fixture " + fixtureFile + " --local " +
                              odbc.File("PV_DATA_P.db") + options)
                                 .c_str()))
        << ReadAll(root.File("generator.txt"));
    if (shape != "fixture") {
      const std::string output = root.File("drives/s/Data/" + shape);
      std::filesystem::create_directories(output);
      ASSERT_EQ(0, std::system((generator + " --" + shape + " " + output + options).c_str()))
          << ReadAll(root.File("generator.txt"));
    }
    fixture::School school;
    std::string error;
    ASSERT_TRUE(fixture::LoadSchool(fixtureFile, &school, &error)) << error;
    for (const fixture::Pupil& p : school.pupils) {
      for (const fixture::Mark& m : p.marks)
        if (m.IsOn(Today())) dayPupils += p.id + "\n";
      if (school.ContactsOf(p.id).empty() && !p.marks.empty()) noContacts = p.id + "\n";
    }
    if (std::string(road.local).find("SIMSServer") != std::string::npos) {
      // The SIMS server's folder with its connection file.
      std::filesystem::create_directories(root.File("drives/s/SIMS"));
      std::ofstream(root.File("drives/s/SIMS/Connect.INI"))
          << "[Setup]\r\nServerName=SIMSSERVER\r\nDatabaseName=SIMS\r\n";
    }
    if (road.sims7Bridge) {
      const std::string simsNet = root.File("drives/c/Program Files/SIMS/SIMS .net");
      std::filesystem::create_directories(simsNet);
      std::ofstream(root.File("windows/SIMS.INI"))
          << "[SETUP]\r\nSIMSDotNetDirectory=C:\\Program Files\\SIMS\\SIMS .net\r\n";
      std::ofstream(simsNet + "/Connect.INI") << "[Setup]\r\nServerName=SIMSSERVER\r\n";
      const std::string fakes = PV_FAKES_DIR;
      const auto copy = std::filesystem::copy_options::overwrite_existing;
      std::filesystem::copy_file(fakes + "/Corvasin.exe", simsNet + "/Corvasin.exe", copy);
      std::filesystem::copy_file(fakes + "/PVUpdate4", root.File("prog/PVUpdate4"), copy);
      std::filesystem::copy_file(fakes + "/ParvistoSIMS.exe", root.File("prog/ParvistoSIMS.exe"),
                                 copy);
      std::ofstream(root.File("prog/ParvistoSIMS.exe.config"))
          << "<configuration>\r\n</configuration>\r\n";
      std::ofstream(root.File("www/digests.txt"))
          << pv::Sha256OfText(ReadAll(fakes + "/ParvistoSIMS.exe")) << "  ParvistoSIMS.exe\r\n";
    }
    if (road.helperExe) {
      // The fake helper serves the same school; the program runs it from its folder.
      const std::string folder = root.File(std::string("prog/") + road.helperFolder);
      std::filesystem::create_directories(folder);
      std::filesystem::copy_file(std::string(PV_MIS_HELPERS_DIR) + "/" + road.helperExe,
                                 folder + "/" + road.helperExe);
      std::istringstream files(road.helperFiles);
      for (std::string name; std::getline(files, name, ';');)
        std::ofstream(folder + "/" + name) << "installed";
      setenv("PV_FIXTURE_SCHOOL", fixtureFile.c_str(), 1);
    }
    if (road.progressoRest) {
      const auto helperSchool = pv::testing::HelperSchool::FromFixture(school, Today());
      for (const char* kind : {"learners", "contacts", "sessionattendance"})
        ASSERT_TRUE(sim->Control(
            "progresso_data",
            {{"kind", kind},
             {"xml", pv::testing::ProgressoRestXml(helperSchool, kind, pv::testing::TodayText())}}));
    }
  }
  void TearDown() override { unsetenv("PV_FIXTURE_SCHOOL"); }

  // A run of the day. On a SIMS 7 workstation the program started as ParvistoP only hands
  // over to the bridge's helper; the day's work is done by the program started under
  // another name, from the SIMS sidebar, which logs in with the command line.
  RunResult Step(const std::string& answers, int command) {
    if (!GetParam().sims7Bridge) return Run(answers, command);
    const std::string original = program;
    program = root.File("prog/ParvistoP7");
    std::error_code error;
    if (!std::filesystem::exists(program)) std::filesystem::create_hard_link(original, program, error);
    if (error) std::filesystem::copy_file(original, program);
    const RunResult r = Run(answers, command, "", nullptr, {"/un:admin", "/pw:Secret1", "/sc:42"});
    program = original;
    return r;
  }

  std::string dayPupils;   // the day's absent and late pupils, in id order, a line each
  std::string noContacts;  // the one of them the school holds no contact for
};

TEST_P(MisDay, FromFirstStartToTheNextDaysRollover) {
  const Road& road = GetParam();
  if (road.sims7Bridge) {
    // Started as a program, the workstation hands over to the SIMS 7 bridge's helper,
    // which starts it again from the sidebar.
    const RunResult launch = Run("", 0);
    const std::string handOver = NewLog();
    EXPECT_NE(std::string::npos, handOver.find("ParvistoSIMS.exe launched OK")) << handOver;
    EXPECT_TRUE(launch.exited) << launch.errors;
  }
  RunResult r = Step(road.firstStartAnswers, 0);
  std::string log = NewLog();
  ExpectClean(r, log, "start-up");
  EXPECT_EQ("40\n", Db("SELECT COUNT(*) FROM Temp2")) << log;
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM [Date]"));
  EXPECT_NE(std::string::npos, log.find(road.importLog)) << log;

  r = Step("", ID_GET_ABSENT);
  log = NewLog();
  ExpectClean(r, log, "Get Absent Students");
  EXPECT_EQ("8\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42")) << Db(kCalls) << log;
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'UNABLE%'"))
      << Db("SELECT * FROM CurrentDay WHERE Status LIKE 'UNABLE%'");
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE 1 IN (Block1, Block2, Block3, "
                      "Block4, Block5)"))
      << Db("SELECT * FROM CurrentDay");
  EXPECT_EQ("7\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%'")) << Db(kCalls);

  r = Step("", ID_GET_LATE);
  log = NewLog();
  ExpectClean(r, log, "Get Late Students");
  // The same pupils whatever the MIS: the day's ten; the one without contacts cannot be
  // called, and the one whose number the school blocked has it blocked.
  EXPECT_EQ(dayPupils, Db("SELECT RecID FROM CurrentDay WHERE SchoolID = 42 ORDER BY RecID"))
      << Db(kCalls) << log;
  EXPECT_EQ(noContacts, Db("SELECT RecID FROM CurrentDay WHERE Status LIKE 'UNABLE%'"));
  EXPECT_EQ(Db("SELECT StudentID FROM Restricted WHERE StudentID IN (SELECT RecID FROM CurrentDay)"),
            Db("SELECT RecID FROM CurrentDay WHERE 1 IN (Block1, Block2, Block3, Block4, Block5)"));

  r = Step("IDYES\n", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectClean(r, log, "first Send/Receive");
  EXPECT_EQ(9, Calls(8)) << Db(kCalls);
  EXPECT_EQ(1, Calls(15)) << Db(kCalls);
  EXPECT_EQ("10\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0")) << Db(kCalls);

  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  r = Step("", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectClean(r, log, "second Send/Receive");
  const std::string calls = Db(kCalls);
  EXPECT_EQ(9, Calls(8)) << "nothing is sent twice\n" << calls;
  for (const char* status : {"Aware", "UNABLE to call"})
    EXPECT_NE(std::string::npos, calls.find(status)) << status << "\n" << calls;

  r = Step("IDYES\nIDOK\n", ID_FORCE_NEW_DAY);
  log = NewLog();
  EXPECT_TRUE(r.exited) << r.errors;
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM [Date]"));
  r = Step(road.firstStartAnswers, 0);
  log = NewLog();
  ExpectClean(r, log, "next start");
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42")) << Db(kCalls);
  EXPECT_EQ("10\n", Db("SELECT COUNT(*) FROM PreviousDay WHERE SchoolID = 42"));
  EXPECT_EQ("40\n", Db("SELECT COUNT(*) FROM Temp2"));
}

const Road kRoads[] = {
    {"SimsNet", "InterfaceType=1\r\nSIMSAttendance7=0\r\n",
     "SIMSQLLogin=simsuser\r\nSIMSQLPassword=simspw\r\nSIMSServer=S:\\SIMS\r\n", "SIMS"},
    {"Sims7", "InterfaceType=1\r\nSIMSAttendance7=1\r\n",
     "SIMSQLLogin=simsuser\r\nSIMSQLPassword=simspw\r\nSIMSServer=S:\\SIMS\r\nSIMSDOTNETDLL=1\r\n",
     "SIMS", nullptr, nullptr, "", false, "fixture", "", true},
    {"IntegrisG2", "InterfaceType=12\r\nG2Url=https://g2.example\r\nG2Un=g2user\r\nG2Pw=g2pw\r\n"
                   "G2Sc=1234\r\n",
     "", "G2"},
    {"IntegrisDataShare", "InterfaceType=20\r\nG2Url=https://datashare.example\r\n", "",
     "students", "IntegrisDataShare", "Delmarek.exe",
     "Varrick.Core.dll;StructureMap.dll;Newtonsoft.Json.dll;NLog.config;NLog.dll;"
     "Delmarek.exe.config;Delmarek.Service.dll;RestSharp.dll;"
     "RestSharp.Serializers.Newtonsoft.Json.dll;WebGrease.dll"},
    {"Scholarpack", "InterfaceType=17\r\nG2Url=https://scholarpack.example\r\nG2Un=spuser\r\n"
                    "G2Pw=sppw\r\nG2Sc=1234\r\n",
     "", "Gaskolin", "Scholarpack", "Gaskolin.exe"},
    {"TeacherCentre", "InterfaceType=19\r\nG2Url=demo-school\r\nG2Un=tcuser\r\nG2Pw=tcpw\r\n", "",
     "students", "TeacherCenter", "Halvaret.exe",
     "Varrick.Core.dll;netstandard.dll;Newtonsoft.Json.dll;NLog.config;NLog.dll;"
     "Halvaret.exe.config;Halvaret.Service.dll;RestSharp.dll;"
     "RestSharp.Serializers.Newtonsoft.Json.dll;WebGrease.dll"},
    {"Progresso", "InterfaceType=16\r\nG2Un=progressouser\r\n", "",
     "Executing app to get progresso data", "Progresso", "Fennimor.exe",
     "Brastow.dll;NLog.dll;Fennimor.exe.config;SercoProgresso.dll;RestSharp.dll;NLog.config"},
    {"ProgressoRest", "InterfaceType=18\r\nG2Un=apiuser\r\nG2Pw=apipw\r\n", "", "Learners",
     "Progresso", "Fennimor.exe",
     "Brastow.dll;NLog.dll;Fennimor.exe.config;SercoProgresso.dll;RestSharp.dll;NLog.config",
     true},
    {"SEEMIS", "InterfaceType=8\r\n",
     "SheetFileName=S:\\Data\\seemis\\contacts.csv\r\n"
     "SEEMISAttendPath=S:\\Data\\seemis\\absences.txt\r\n",
     "Students have no valid parent data", nullptr, nullptr, "", false, "seemis", "IDNO\n"},
    {"VadideZuzuze", "InterfaceType=11\r\n", "SheetFileName=S:\\Data\\vadide\r\n",
     "WS Student Report", nullptr, nullptr, "", false, "vadide"},
};

INSTANTIATE_TEST_SUITE_P(Roads, MisDay, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
