/*
 * Lays out on disk what the program needs to run against one kind of school system. Each row of
 * kRoads describes a kind by its settings, helper program and flags; FindMisRoad() picks a row,
 * the Road functions derive paths and settings text from it, and SetUpRoad() writes the files its
 * fields call for. SetIniKeys() merges settings text into an INI file. Drive letters are folders
 * below the root, so S:\Data is drives/s/Data. A step that fails ends the work with false and a
 * message, and what was written before it stays.
 */
#include "testing/demo/DemoRoads.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Sha256.h"
#include "testing/fixtureschool/FixtureSchool.h"
#include "testing/helperschool/HelperSchool.h"

namespace pv::demo {

namespace {

namespace fs = std::filesystem;

// scripts/run-demo.sh lists the kinds from each row's opening line ({"kind", "name", ...),
// before anything is built.
const std::vector<MisRoad> kRoads = {
    {"sims", "SimsNet", "InterfaceType=1\r\nSIMSAttendance7=0\r\n",
     "SIMSQLLogin=simsuser\r\nSIMSQLPassword=simspw\r\nSIMSServer=S:\\SIMS\r\n", "SIMS",
     "Logged into SIMS SQL ok", nullptr, nullptr, "", false, "fixture", "", false, "IDYES\nIDNO\n",
     "stand-in"},
    {"sims7", "Sims7", "InterfaceType=1\r\nSIMSAttendance7=1\r\n",
     "SIMSQLLogin=simsuser\r\nSIMSQLPassword=simspw\r\nSIMSServer=S:\\SIMS\r\nSIMSDOTNETDLL=1\r\n",
     "SIMS", "*** TP7 Attendance codes - start ***", nullptr, nullptr, "", false, "fixture", "",
     true, "IDYES\nIDNO\nIDOK\n", "stand-in"},
    {"g2", "IntegrisG2",
     "InterfaceType=12\r\nG2Url=https://g2.example\r\nG2Un=g2user\r\nG2Pw=g2pw\r\n"
     "G2Sc=1234\r\n",
     "", "G2", "IntegrisG2 dll version installed"},
    {"datashare", "IntegrisDataShare", "InterfaceType=20\r\nG2Url=https://datashare.example\r\n",
     "", "students", "attendancesessions.xml load ok", "IntegrisDataShare", "Delmarek.exe",
     "Varrick.Core.dll;StructureMap.dll;Newtonsoft.Json.dll;NLog.config;NLog.dll;"
     "Delmarek.exe.config;Delmarek.Service.dll;RestSharp.dll;"
     "RestSharp.Serializers.Newtonsoft.Json.dll;WebGrease.dll"},
    {"scholarpack", "Scholarpack",
     "InterfaceType=17\r\nG2Url=https://scholarpack.example\r\nG2Un=spuser\r\n"
     "G2Pw=sppw\r\nG2Sc=1234\r\n",
     "", "Gaskolin", "ScholarPackAttendanceDataAM.xml load ok", "Scholarpack", "Gaskolin.exe"},
    {"teachercentre", "TeacherCentre",
     "InterfaceType=19\r\nG2Url=demo-school\r\nG2Un=tcuser\r\nG2Pw=tcpw\r\n", "", "students",
     "attendance.xml load ok", "TeacherCenter", "Halvaret.exe",
     "Varrick.Core.dll;netstandard.dll;Newtonsoft.Json.dll;NLog.config;NLog.dll;"
     "Halvaret.exe.config;Halvaret.Service.dll;RestSharp.dll;"
     "RestSharp.Serializers.Newtonsoft.Json.dll;WebGrease.dll"},
    {"progresso", "Progresso", "InterfaceType=16\r\nG2Un=progressouser\r\n", "",
     "Executing app to get progresso data", "AttendanceMarks.xml load ok", "Progresso",
     "Fennimor.exe",
     "Brastow.dll;NLog.dll;Fennimor.exe.config;SercoProgresso.dll;RestSharp.dll;NLog.config"},
    {"progressorest", "ProgressoRest", "InterfaceType=18\r\nG2Un=apiuser\r\nG2Pw=apipw\r\n", "",
     "Learners", "Checking if progresso files exist", "Progresso", "Fennimor.exe",
     "Brastow.dll;NLog.dll;Fennimor.exe.config;SercoProgresso.dll;RestSharp.dll;NLog.config", true,
     "fixture", "", false, "IDYES\nIDNO\n", "rest"},
    {"seemis", "SEEMIS", "InterfaceType=8\r\n",
     "SheetFileName=S:\\Data\\seemis\\contacts.csv\r\n"
     "SEEMISAttendPath=S:\\Data\\seemis\\absences.txt\r\n",
     "Students have no valid parent data", "Validated session=AM", nullptr, nullptr, "", false,
     "seemis", "IDNO\n", false, "", "", "per"},
    {"vadide", "VadideZuzuze", "InterfaceType=11\r\n", "SheetFileName=S:\\Data\\vadide\r\n",
     "WS Student Report", "I Illness (Not appointment)", nullptr, nullptr, "", false, "vadide"},
};

// Replaces the whole file. The folder must exist already, as it is not created here.
bool Write(const std::string& path, const std::string& text, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // One test covers every failure: a stream that did not open or could not write stays failed
  // through the flush, and the flush brings out errors of data still buffered.
  if (out.flush()) return true;
  *error = "could not write " + path;
  return false;
}

// Overwrites an existing target, so a setup can be repeated in the same folder. The error_code
// form reports failure without throwing.
bool Copy(const std::string& from, const std::string& to, std::string* error) {
  std::error_code failed;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, failed);
  if (!failed) return true;
  *error = "could not copy " + from + " to " + to + ": " + failed.message();
  return false;
}

// A missing or unreadable file gives an empty string, the same as an empty file. Binary mode keeps
// the bytes as they are, which the digest of the helper needs.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text before the first equals sign, so "G2Un=spuser" gives "G2Un" and a value may itself
// contain one. Section headers and other lines without the sign give an empty key. Spaces and
// letter case count.
std::string Key(const std::string& line) {
  const size_t equals = line.find('=');
  return equals == std::string::npos ? "" : line.substr(0, equals);
}

// The SIMS 7 bridge: SIMS .net's folder named in SIMS.INI, with its configuration writer
// and connection file; the bridge's helper installed beside the program, with the digest
// the service publishes for it.
bool SetUpSims7Bridge(const RoadPlaces& places, std::string* error) {
  // The same folder as the C:\Program Files path written into SIMS.INI below, so the two must be
  // changed together.
  const std::string simsNet = places.root + "/drives/c/Program Files/SIMS/SIMS .net";
  const std::string prog = places.root + "/prog";
  std::error_code failed;
  // The result is not looked at here: a folder that could not be made shows up as a failed write
  // or copy into it.
  for (const std::string& dir : {simsNet, places.root + "/windows", prog, places.www})
    fs::create_directories(dir, failed);
  const std::string helper = places.fakes + "/ParvistoSIMS.exe";
  // The chain stops at the first failure, which keeps that step's message in error. The digest is
  // taken from the same source file as the installed copy, so the two agree, and only after the
  // copy has worked, so an unreadable helper never gets the digest of empty text.
  return Write(places.root + "/windows/SIMS.INI",
               "[SETUP]\r\nSIMSDotNetDirectory=C:\\Program Files\\SIMS\\SIMS .net\r\n", error) &&
         Write(simsNet + "/Connect.INI", "[Setup]\r\nServerName=SIMSSERVER\r\n", error) &&
         Copy(places.fakes + "/Corvasin.exe", simsNet + "/Corvasin.exe", error) &&
         Copy(places.fakes + "/PVUpdate4", prog + "/PVUpdate4", error) &&
         Copy(helper, prog + "/ParvistoSIMS.exe", error) &&
         Write(prog + "/ParvistoSIMS.exe.config", "<configuration>\r\n</configuration>\r\n",
               error) &&
         Write(places.www + "/digests.txt",
               pv::Sha256OfText(ReadAll(helper)) + "  ParvistoSIMS.exe\r\n", error);
}

// The program under the name it has on the SIMS sidebar: the same file, linked where it
// can be, copied where not (another disk).
bool LinkSidebarProgram(const MisRoad& road, const RoadPlaces& places, std::string* error) {
  const std::string link = RoadProgram(road, places);
  std::error_code failed;
  // A hard link to the current program is kept. A copy, or a link to a file since replaced by a
  // new build, is not equivalent and is made afresh.
  if (fs::exists(link, failed) && fs::equivalent(link, places.program, failed)) return true;
  // A hard link cannot be created over an existing name, so the old one goes first. There being
  // none is no error.
  fs::remove(link, failed);
  fs::create_hard_link(places.program, link, failed);
  return !failed || Copy(places.program, link, error);
}

}  // namespace

const std::vector<MisRoad>& MisRoads() { return kRoads; }

// Matches the kind exactly, letter case included, and gives nullptr for an unknown one. The
// pointer leads into the constant table, so the caller must not free it.
const MisRoad* FindMisRoad(const std::string& kind) {
  for (const MisRoad& road : kRoads)
    if (kind == road.kind) return &road;
  return nullptr;
}

std::string RoadFixtureFile(const std::string& root) { return root + "/drives/s/Data/school.xml"; }

// Empty for the "fixture" shape, which has no folder of its own. For "seemis" it is
// drives/s/Data/seemis under the root, the folder that row's settings call S:\Data\seemis.
std::string RoadShapeFolder(const MisRoad& road, const std::string& root) {
  const std::string shape = road.shape;
  return shape == "fixture" ? "" : root + "/drives/s/Data/" + shape;
}

// The path is the real one below the root, not an S: path. The row's own lines can follow directly
// because each ends with its line break.
std::string RoadLocalSettings(const MisRoad& road, const std::string& root) {
  return "MISFixture=" + RoadFixtureFile(root) + "\r\n" + road.local;
}

// Only the REST road needs the service's address, which is not known when the table is written. It
// is given without a closing slash, as the path added here starts with one.
std::string RoadCentralSettings(const MisRoad& road, const std::string& serviceUrl) {
  return road.progressoRest
             ? std::string(road.central) + "V2ProgressoURL=" + serviceUrl + "/progresso/v2\r\n"
             : std::string(road.central);
}

// For the bridge road this is only a name until SetUpRoad() has put the program there.
std::string RoadProgram(const MisRoad& road, const RoadPlaces& places) {
  return road.sims7Bridge ? places.root + "/prog/ParvistoP7" : places.program;
}

// The blocks are independent and a road may need several: sims7 takes the first two, progressorest
// the last two, and seemis none, which returns true without touching the disk. The day matters
// only to the REST data.
bool SetUpRoad(const MisRoad& road, const RoadPlaces& places, std::time_t day,
               std::string* error) {
  std::error_code failed;
  // The settings text itself decides, not a flag: a row that names SIMSServer gets the S:\SIMS
  // folder it points to.
  if (std::string(road.local).find("SIMSServer") != std::string::npos) {
    // The SIMS server's folder with its connection file.
    fs::create_directories(places.root + "/drives/s/SIMS", failed);
    if (!Write(places.root + "/drives/s/SIMS/Connect.INI",
               "[Setup]\r\nServerName=SIMSSERVER\r\nDatabaseName=SIMS\r\n", error))
      return false;
  }
  // The bridge comes first because it creates the prog folder that the sidebar link goes into.
  if (road.sims7Bridge &&
      !(SetUpSims7Bridge(places, error) && LinkSidebarProgram(road, places, error)))
    return false;
  if (road.helperExe) {
    // The fake helper serves the same school; the program runs it from its folder.
    const std::string folder = places.root + "/prog/" + road.helperFolder;
    fs::create_directories(folder, failed);
    if (!Copy(places.helpers + "/" + road.helperExe, folder + "/" + road.helperExe, error))
      return false;
    // Only the names matter here: "Brastow.dll;NLog.dll" makes two files that each hold the word
    // "installed". An empty list makes none, but an empty name between two semicolons would fail,
    // as the path would then be the folder.
    std::istringstream files(road.helperFiles);
    for (std::string name; std::getline(files, name, ';');)
      if (!Write(folder + "/" + name, "installed", error)) return false;
  }
  // The school file must be in place before this, since the service's answers are made from it.
  if (road.progressoRest) {
    fixture::School school;
    if (!fixture::LoadSchool(RoadFixtureFile(places.root), &school, error)) return false;
    std::tm tm{};
    localtime_r(&day, &tm);
    char iso[16], dated[16];
    // The same local day in two forms: 5 March 2024 is "2024-03-05" for building the school and
    // "05/03/2024" for the XML.
    std::strftime(iso, sizeof iso, "%Y-%m-%d", &tm);
    std::strftime(dated, sizeof dated, "%d/%m/%Y", &tm);
    const auto helperSchool = pv::testing::HelperSchool::FromFixture(school, iso);
    const std::string folder = places.root + "/service/progresso_data";
    fs::create_directories(folder, failed);
    for (const char* kind : {"learners", "contacts", "sessionattendance"})
      if (!Write(folder + "/" + kind + ".xml",
                 pv::testing::ProgressoRestXml(helperSchool, kind, dated), error))
        return false;
  }
  return true;
}

// Changes the keys named in settings and keeps the other lines in their order. Sections are not
// considered: a known key is replaced wherever it stands, and a new one goes at the end of the
// file, so into its last section.
bool SetIniKeys(const std::string& file, const std::string& settings, std::string* error) {
  std::vector<std::string> lines;
  {
    // The file is read completely before Write() empties it at the end.
    std::istringstream in(ReadAll(file));
    for (std::string line; std::getline(in, line);) {
      // getline leaves the carriage return of a Windows line in place. It is taken off here and
      // put back for every line on writing, so a file with plain line feeds comes out with Windows
      // line ends.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  // A missing or empty file starts with a section header, so that the new keys have a section to
  // stand in.
  if (lines.empty()) lines.push_back("[SETTINGS]");
  std::istringstream wanted(settings);
  for (std::string setting; std::getline(wanted, setting);) {
    if (!setting.empty() && setting.back() == '\r') setting.pop_back();
    const std::string key = Key(setting);
    // Blank lines and headers in settings are passed over. Without this an empty key would match
    // every line that has no equals sign and overwrite the section headers.
    if (key.empty()) continue;
    bool replaced = false;
    // The search goes on after a match, so a key that stands several times gets the new value in
    // each place.
    for (std::string& line : lines)
      if (Key(line) == key) {
        line = setting;
        replaced = true;
      }
    if (!replaced) lines.push_back(setting);
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return Write(file, text, error);
}

}  // namespace pv::demo
