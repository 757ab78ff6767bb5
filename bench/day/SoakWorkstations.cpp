// The shared-folder day soaked: 2 and 4 workstations of the demo CMIS school (2,000
// pupils, 270 absent, 30 late; the service slowed 150 ms a request), each pressing Get
// Absent Students and then Send/Receive at random moments, for N runs each; prints one
// line a run and the totals. Run it through bench/soak-workstations.sh, which gives it a
// display.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "testing/demo/SharedFolderDay.h"

// Parses the options, prepares one SharedFolderDay and reuses it for each workstation count and
// run. Exits 2 on bad arguments, 1 when preparing fails or a run is not clean, otherwise 0; the
// duplicate, left-out and not-sent figures are printed but do not change the exit code.
int main(int argc, char** argv) {
  int runs = 10;
  std::vector<int> counts = {2, 4};
  shareddemo::DayOptions options;
  options.program = PV_PROGRAM_FILE;
  options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
  options.schemaFile = PV_SCHEMA_FILE;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (arg == "--workstations" && i + 1 < argc)
      counts = {std::atoi(argv[++i])};
    else if (arg == "--program" && i + 1 < argc)
      options.program = argv[++i];
    else if (arg == "--schema" && i + 1 < argc)
      options.schemaFile = argv[++i];
    else if (arg == "--pupils" && i + 1 < argc)
      options.pupils = std::atoi(argv[++i]);
    else if (arg == "--absent" && i + 1 < argc)
      options.absent = std::atoi(argv[++i]);
    else if (arg == "--late" && i + 1 < argc)
      options.late = std::atoi(argv[++i]);
    else {
      // Reached by an unknown option and also by a known one given last, since each branch above
      // needs a value after its flag.
      std::fprintf(stderr,
                   "usage: %s [--runs N] [--workstations K] [--pupils P --absent A --late L]\n"
                   "  [--program FILE --schema FILE: another build's program and schema]\n",
                   argv[0]);
      return 2;
    }
  }
  shareddemo::SharedFolderDay day(options);
  std::string error;
  if (!day.Prepare(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf(
      "One workstation lists %d pupils and sends %d calls (%d pupils, %d absent, %d late)\n\n",
      day.ExpectedRows(), day.ExpectedCalls(), options.pupils, options.absent, options.late);
  // The widths here match those of the run rows and the totals row below, so change all three
  // together.
  std::printf("%-13s %4s %14s %10s %9s %14s %14s %9s %14s\n", "workstations", "run",
              "pupils listed", "duplicates", "left out", "calls received", "received twice",
              "not sent", "messages shown");
  bool allClean = true;
  for (int workstations : counts) {
    shareddemo::DayResult total;
    std::vector<std::string> texts;
    for (int run = 1; run <= runs; ++run) {
      // The second argument differs from run to run yet repeats when the program is started again:
      // 2 workstations, run 1 gives 2001; 4 workstations, run 10 gives 4010. With counts 2 and 4
      // the ranges would first meet at run 2001.
      const shareddemo::DayResult r =
          day.Run(workstations, static_cast<unsigned>(1000 * workstations + run));
      std::printf("%-13d %4d %14d %10d %9d %14d %14d %9d %14d%s\n", workstations, run, r.listed,
                  r.duplicates, r.leftOut, r.callsReceived, r.receivedTwice, r.notSent, r.messages,
                  r.clean ? "" : "  (a start did not end cleanly)");
      // Without a flush, rows sent to a pipe or file would sit in the buffer while later runs are
      // still going.
      std::fflush(stdout);
      total.listed += r.listed;
      total.duplicates += r.duplicates;
      total.leftOut += r.leftOut;
      total.callsReceived += r.callsReceived;
      total.receivedTwice += r.receivedTwice;
      total.notSent += r.notSent;
      total.messages += r.messages;
      total.wordless += r.wordless;
      allClean = allClean && r.clean;
      if (!r.clean) std::printf("    %s\n", r.problems.c_str());
      for (const std::string& t : r.shown) texts.push_back(t);
    }
    std::printf("%-13d %4s %14d %10d %9d %14d %14d %9d %14d\n", workstations, "all", total.listed,
                total.duplicates, total.leftOut, total.callsReceived, total.receivedTwice,
                total.notSent, total.messages);
    std::printf("  messages without words: %d\n", total.wordless);
    std::map<std::string, int> kinds;
    for (const std::string& t : texts) {
      // Only the first line is the key, so texts that differ further down count as one kind.
      // Without a newline, find gives npos and substr keeps the whole text.
      std::string line = t.substr(0, t.find('\n'));
      ++kinds[line];
    }
    // The map lists the kinds in text order, not by how often they came.
    for (const auto& k : kinds) std::printf("  %3d x \"%s\"\n", k.second, k.first.c_str());
    std::printf("\n");
  }
  return allClean ? 0 : 1;
}
