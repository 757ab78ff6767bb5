// Stands in for the MIS helper programs; the build installs it under each helper's name
// (Delmarek.exe, Fennimor.exe, Gaskolin.exe, Halvaret.exe) and it acts by the name it
// was started as. It reads its arguments as the real helper reads its command line,
// records them, and writes that helper's XML files for the test school into its working
// folder. The Progresso V2 commands go to the REST service named on the command line
// over HTTPS (Basic log-in; the CA of PV_CA_FILE) and save its replies.
//
// Environment:
//   PV_FAKE_RECORD    file that gets one line a run: the working folder and every
//                     argument, tab-separated
//   PV_FAKE_DATEGEN   DateGenerated text ("none": no element); default today
//   PV_FAKE_PUPILS    a generated school of that many pupils instead of the test school
//   PV_FIXTURE_SCHOOL a fixture school file (the demo's school of another MIS kind) instead
//                     of the test school, with today's marks
//   PV_FAKE_CUT       every file is cut after this many bytes
//   PV_FAKE_CUT_ONLY  with PV_FAKE_CUT: only the file of this name is cut
//   PV_FAKE_CONTACTS  the school keeps only its first that many contacts (a helper whose
//                     files are valid but hold part of the MIS)
//   PV_FAKE_CASE      "upper" or "lower": the file names change case
//   PV_FAKE_SLEEP_MS  sleeps that long before writing
//   PV_FAKE_NOWRITE   set: writes nothing
//   PV_FAKE_EXIT      exit code (0 when not set)
#include <curl/curl.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "testing/fixtureschool/FixtureSchool.h"
#include "testing/helperschool/HelperSchool.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void Record(const std::vector<std::string>& args) {
  const std::string record = Env("PV_FAKE_RECORD");
  if (record.empty()) return;
  char cwd[4096];
  std::string line = getcwd(cwd, sizeof cwd) ? cwd : "?";
  for (const std::string& arg : args) line += "\t" + arg;
  line += "\n";
  const int fd = open(record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One write, so that lines of programs running at once do not mix.
  const ssize_t written = write(fd, line.data(), line.size());
  close(fd);
  if (written != static_cast<ssize_t>(line.size())) std::exit(120);
}

std::string Program(const std::string& argv0) {
  std::string name = argv0.substr(argv0.find_last_of('/') + 1);
  for (const char* known : {"Delmarek", "Fennimor", "Gaskolin", "Halvaret"}) {
    std::string lower = name, k = known;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.rfind(k, 0) == 0) return known;
  }
  return "";
}

void WriteFile(std::string name, std::string text) {
  const std::string kase = Env("PV_FAKE_CASE");
  for (char& c : name) {
    if (kase == "upper") c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (kase == "lower") c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const std::string cut = Env("PV_FAKE_CUT");
  const std::string only = Env("PV_FAKE_CUT_ONLY");
  if (!cut.empty() && (only.empty() || only == name))
    text = text.substr(0, std::strtoul(cut.c_str(), nullptr, 10));
  std::ofstream(name, std::ios::binary) << text;
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One exchange with the REST service: the reply body, or false on any failure.
bool Rest(const std::string& url, const std::string& user, const std::string& password,
          const std::string* post, std::string* reply) {
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  const std::string ca = Env("PV_CA_FILE");
  if (!ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, reply);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  if (post) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post->c_str());
  long status = 0;
  const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                  status == 200;
  curl_easy_cleanup(curl);
  return ok;
}

std::string FormEncode(CURL* curl, const std::string& text) {
  char* encoded = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
  std::string out = encoded ? encoded : "";
  curl_free(encoded);
  return out;
}

// "V2 <command> a b c d <url> <user> <password>": the user name of the learner and
// contact commands carries a trailing blank inside its quotes, which is no part of it.
int RunV2(const std::vector<std::string>& a) {
  if (a.size() != 9) return 2;
  const std::string& command = a[1];
  const std::string& url = a[6];
  std::string user = a[7];
  while (!user.empty() && user.back() == ' ') user.pop_back();
  const std::string& password = a[8];
  std::string reply;
  if (command == "SetSessionAttendance") {
    CURL* curl = curl_easy_init();
    const std::string body =
        "learner=" + FormEncode(curl, a[2]) + "&date=" + FormEncode(curl, a[3]) +
        "&session=" + FormEncode(curl, a[4]) + "&marks=" + FormEncode(curl, a[5]);
    curl_easy_cleanup(curl);
    return Rest(url + "/sessionattendance", user, password, &body, &reply) ? 0 : 1;
  }
  std::string path, file;
  if (command == "GetLearners") {
    path = "/learners";
    file = "Learners.xml";
  } else if (command == "GetContacts") {
    path = "/contacts";
    file = "Contacts.xml";
  } else if (command == "GetSessionAttendance") {
    path = "/sessionattendance?from=" + a[2] + "&to=" + a[3];
    file = "SessionAttendance.xml";
  } else {
    return 2;
  }
  if (!Rest(url + path, user, password, nullptr, &reply)) return 1;
  if (Env("PV_FAKE_NOWRITE").empty()) WriteFile(file, reply);
  return 0;
}

// The command word of each helper's command line.
std::string CommandWord(const std::string& program, const std::vector<std::string>& a) {
  if (program == "Delmarek" && a.size() == 2) return a[0];
  if (program == "Fennimor" && a.size() == 2) return a[1];
  if (program == "Gaskolin" && a.size() == 5) return a[3];
  if (program == "Halvaret" && a.size() == 5) {
    if (a[4] == "students.xml") return "students";
    if (a[4] == "attendance.xml") return "attendance";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> all(argv, argv + argc);
  Record(all);
  const std::vector<std::string> args(all.begin() + 1, all.end());
  const long sleepMs = std::atol(Env("PV_FAKE_SLEEP_MS").c_str());
  if (sleepMs > 0) {
    timespec ts{sleepMs / 1000, (sleepMs % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  const std::string program = Program(all[0]);
  int result = 0;
  if (program == "Fennimor" && !args.empty() && args[0] == "V2") {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    result = RunV2(args);
    curl_global_cleanup();
  } else {
    const std::string command = CommandWord(program, args);
    if (command.empty()) return 2;
    const std::string pupils = Env("PV_FAKE_PUPILS");
    const std::string fixtureFile = Env("PV_FIXTURE_SCHOOL");
    pv::testing::HelperSchool school;
    if (!fixtureFile.empty()) {
      fixture::School fixtureSchool;
      std::string error;
      if (!fixture::LoadSchool(fixtureFile, &fixtureSchool, &error)) {
        std::fprintf(stderr, "%s: %s\n", fixtureFile.c_str(), error.c_str());
        return 3;
      }
      char day[16];
      const std::time_t now = std::time(nullptr);
      std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&now));
      school = pv::testing::HelperSchool::FromFixture(fixtureSchool, day);
      // The Progresso helper's code list is the fixture school's.
      if (program == "Fennimor" && command == "attcodes") {
        if (Env("PV_FAKE_NOWRITE").empty())
          WriteFile("AttendanceCodes.xml", fixture::ProgressoAttCodesXml(fixtureSchool));
        const std::string exitCode = Env("PV_FAKE_EXIT");
        return exitCode.empty() ? 0 : std::atoi(exitCode.c_str());
      }
    } else {
      school = pupils.empty() ? pv::testing::HelperSchool::Standard()
                              : pv::testing::HelperSchool::Generated(std::atoi(pupils.c_str()));
    }
    const std::string kept = Env("PV_FAKE_CONTACTS");
    if (!kept.empty()) school.KeepFirstContacts(std::strtoul(kept.c_str(), nullptr, 10));
    std::string date = Env("PV_FAKE_DATEGEN");
    if (date.empty()) date = pv::testing::TodayText();
    if (date == "none") date.clear();
    if (Env("PV_FAKE_NOWRITE").empty())
      for (const auto& file : pv::testing::WriteHelperFiles(school, program, command, date))
        WriteFile(file.first, file.second);
  }
  const std::string exitCode = Env("PV_FAKE_EXIT");
  return exitCode.empty() ? result : std::atoi(exitCode.c_str());
}
