// The MIS roads into the call list other than CMIS: for each, the settings that choose
// the MIS, the helper program and files the workstation holds, the stand-in that plays
// the MIS, and what a day on it answers and logs. The demo (pv_demo_school --road) sets a
// workstation up from this table, and the whole-day tests run each of its rows.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace pv::demo {

struct MisRoad {
  // The demo's short name for the MIS ("sims", "sims7", ...).
  const char* kind;
  // The name of the road's day test.
  const char* name;
  // The central settings that choose the MIS, and the local ones it needs.
  const char* central;
  const char* local;
  // A line each MIS's readers log on the first start of the day.
  const char* importLog;
  // A line the MIS's readers log as Get Absent Students and Get Late Students read it.
  const char* dayLog;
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
  // Answers to what OK on the Contact details window asks after a reason was given: the
  // write-back question where the MIS takes marks back.
  const char* amendAnswers = "";
  // Where the mark goes back to: "stand-in" (the SIMS components, which keep it in the
  // fixture's mark file), "rest" (the Progresso REST service), or nowhere.
  const char* writeBack = "";
  // The reason code given on the Amend Report page: one of that MIS's own codes.
  const char* reason = "I";
};

const std::vector<MisRoad>& MisRoads();
// The road of that short name, or null.
const MisRoad* FindMisRoad(const std::string& kind);

// Where a road's workstation is and what it is set up from.
struct RoadPlaces {
  std::string root;     // the workstation: prog/, drives/ (S: is drives/s), windows/
  std::string www;      // the files the service's web host serves
  std::string fakes;    // the stand-in programs (the SIMS 7 bridge's helper, PVUpdate4)
  std::string helpers;  // the fake MIS helper programs
  std::string program;  // the program file, started from the SIMS sidebar on SIMS 7
};

// The school as the MIS's stand-ins and fake helpers serve it, and the folder of the
// report files of a road whose shape is a school's saved reports ("" for the others).
std::string RoadFixtureFile(const std::string& root);
std::string RoadShapeFolder(const MisRoad& road, const std::string& root);
// The local settings of the road's workstation (beside the workstation's own), and the
// central ones; `serviceUrl` is the service's address (the Progresso REST service's too).
std::string RoadLocalSettings(const MisRoad& road, const std::string& root);
std::string RoadCentralSettings(const MisRoad& road, const std::string& serviceUrl);
// The program file the day is worked with: on SIMS 7 the program started from the SIMS
// sidebar, under the name it has there.
std::string RoadProgram(const MisRoad& road, const RoadPlaces& places);

// The MIS's side of the workstation, once the school is written in the road's shape: the
// SIMS server's connection file, the SIMS 7 bridge, the helper program with its files,
// and what the service holds for the school (under root/service/<control>/<kind>.xml:
// the Progresso REST service's data, with the marks of `day`). False with `error` when
// something could not be written.
bool SetUpRoad(const MisRoad& road, const RoadPlaces& places, std::time_t day,
               std::string* error);

// Sets each "key=value" line of `settings` in the [SETTINGS] section of an INI file,
// replacing the key's line where the file has one.
bool SetIniKeys(const std::string& file, const std::string& settings, std::string* error);

}  // namespace pv::demo
