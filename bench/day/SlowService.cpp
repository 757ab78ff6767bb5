// Two workstations of the demo CMIS school and a slowed service: one sends its calls while
// the other starts, runs Get Late Students and adds a number to two pupils' contact
// sheets. Prints, for each delay of the service over an upload request, how long the
// other workstation's work and its edits took (beside the same with the service quick),
// whether they ended before the upload, the edits kept, how the upload's heartbeat moved
// (read every few seconds), the writes given up as the database was busy, and the calls
// the service took twice. Run it with a display (xvfb-run -a).
//   pv_bench_slowservice [--delays 0,6000,15000,25000] [--absent N] [--timeout S]
//                        [--beat-read MS]
//                        [--program FILE --schema FILE: another build's program and schema]
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testing/demo/SharedFolderDay.h"

int main(int argc, char** argv) {
  std::vector<int> delays = {0, 6000, 15000, 25000};
  shareddemo::DayOptions options;
  options.program = PV_PROGRAM_FILE;
  options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
  options.schemaFile = PV_SCHEMA_FILE;
  options.pupils = 2000;
  options.absent = 100;
  options.late = 30;
  options.programTimeoutSec = 900;
  int beatReadMs = 5000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--delays" && i + 1 < argc) {
      delays.clear();
      std::istringstream list(argv[++i]);
      for (std::string d; std::getline(list, d, ',');) delays.push_back(std::atoi(d.c_str()));
    } else if (arg == "--absent" && i + 1 < argc) {
      options.absent = std::atoi(argv[++i]);
    } else if (arg == "--timeout" && i + 1 < argc) {
      options.requestTimeoutSec = std::atoi(argv[++i]);
    } else if (arg == "--beat-read" && i + 1 < argc) {
      beatReadMs = std::atoi(argv[++i]);
    } else if (arg == "--program" && i + 1 < argc) {
      options.program = argv[++i];
    } else if (arg == "--schema" && i + 1 < argc) {
      options.schemaFile = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--delays MS,MS,..] [--absent N] [--timeout S] "
                   "[--beat-read MS] [--program FILE --schema FILE]\n",
                   argv[0]);
      return 2;
    }
  }
  shareddemo::SharedFolderDay day(options);
  std::string error;
  if (!day.Prepare(&error, false)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%9s %10s %9s %9s %11s %10s %14s %12s %13s %8s %9s %6s %8s\n", "delay (s)",
              "upload (s)", "other (s)", "edits (s)", "both first", "edits kept", "beat moves/read",
              "longest still", "writes given", "received", "twice", "unsent", "");
  for (int delay : delays) {
    const shareddemo::SlowDayResult r = day.SlowService(delay, beatReadMs);
    std::printf("%9.1f %10.1f %9.1f %9.1f %11s %8d/%d %11d/%-3d %11.1f s %13d %8d %9d %6d%s\n",
                delay / 1000.0, r.uploadSec, r.otherSec, r.editsSec,
                r.otherEndedFirst ? "yes" : "no", r.editsKept, r.edits, r.beatMoves, r.beatReads,
                r.longestStillSec, r.lostWrites, r.callsReceived, r.receivedTwice, r.notSent,
                r.clean ? "" : "  (a start did not end cleanly)");
    if (!r.clean) std::printf("    %s\n", r.problems.c_str());
    for (const std::string& text : r.shown)
      std::printf("    shown: %s\n", text.substr(0, 160).c_str());
    std::fflush(stdout);
  }
  return 0;
}
