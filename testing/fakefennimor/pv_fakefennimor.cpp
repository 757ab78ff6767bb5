// Stands in for the Progresso helper program. Started as "<Progresso id> contacts" or
// "<Progresso id> attcodes" or "<Progresso id> students" (the last argument decides), it
// writes ParentContacts.xml, AttendanceCodes.xml or StudentData.xml into its working folder
// from the fixture school named by PV_FIXTURE_SCHOOL.
//
// PV_FAKE_RECORD: a file to which each run appends one line: the working folder and every
//                 argument, separated by tabs.
// PV_FAKE_HANG_MS: milliseconds to wait before writing (a helper that hangs).
// PV_FAKE_BROKEN:  1 writes a file that is not well-formed.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "testing/fixtureschool/FixtureSchool.h"

int main(int argc, char** argv) {
  if (const char* record = std::getenv("PV_FAKE_RECORD")) {
    char cwd[4096];
    std::string line = getcwd(cwd, sizeof cwd) ? cwd : "?";
    for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
    std::ofstream(record, std::ios::app) << line << "\n";
  }
  if (const char* hang = std::getenv("PV_FAKE_HANG_MS")) {
    long ms = std::atol(hang);
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (ms > 0 && nanosleep(&ts, &ts) != 0) {
    }
  }
  if (argc < 2) return 2;
  const std::string what = argv[argc - 1];
  const char* path = std::getenv("PV_FIXTURE_SCHOOL");
  fixture::School school;
  std::string error;
  if (path == nullptr || !fixture::LoadSchool(path, &school, &error)) return 3;
  std::string file, text;
  if (what == "contacts") {
    file = "ParentContacts.xml";
    text = fixture::ProgressoContactsXml(school);
  } else if (what == "students") {
    // The pupils of the fixture school; DateGenerated is PV_FAKE_DATEGEN, else today.
    std::string date = std::getenv("PV_FAKE_DATEGEN") ? std::getenv("PV_FAKE_DATEGEN") : "";
    if (date.empty()) {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      char buffer[16];
      std::strftime(buffer, sizeof buffer, "%d/%m/%Y", &local);
      date = buffer;
    }
    auto escape = [](const std::string& value) {
      std::string out;
      for (char c : value) {
        if (c == '&')
          out += "&amp;";
        else if (c == '<')
          out += "&lt;";
        else
          out += c;
      }
      return out;
    };
    file = "StudentData.xml";
    text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<StudentData><DateGenerated>" + date +
           "</DateGenerated>";
    for (const fixture::Pupil& p : school.pupils)
      text += "<StudentDetail><LearnerId>" + escape(p.id) + "</LearnerId><RollMode>On Roll" +
              "</RollMode><Surname>" + escape(p.surname) + "</Surname><Forename>" +
              escape(p.forename) + "</Forename><Year>" + escape(p.year) + "</Year><Class>" +
              escape(p.year + p.reg) + "</Class><AcademicHouse>" + escape(p.house) +
              "</AcademicHouse></StudentDetail>";
    text += "</StudentData>\r\n";
  } else if (what == "attcodes") {
    file = "AttendanceCodes.xml";
    text = fixture::ProgressoAttCodesXml(school);
  } else {
    return 2;
  }
  const char* broken = std::getenv("PV_FAKE_BROKEN");
  if (broken != nullptr && std::string(broken) == "1") text = text.substr(0, text.size() / 2);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  return out ? 0 : 4;
}
