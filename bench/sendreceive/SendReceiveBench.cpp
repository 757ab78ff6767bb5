// 300 ready rows go up to the service simulator and their results come back and are
// applied, through each transport of the document; beside it, the floor: the work that any
// upload must do that never hands a call to the service twice, and no more
// (bench/UploadFloor.h). For each batch: its rows read, the upload lock read and the rows
// marked as being sent, committed before its request; the request (and, on the first transport, the
// identifier check) by bare libcurl over one kept connection, posting the program's own bodies to
// the same simulator; the reply's identifiers written into the batch's rows and their marks
// forgotten after it, in the transaction that marks the next batch (one commit a batch,
// as the program does); then the results fetched and applied in one transaction by one
// prepared UPDATE. The floor's database work runs straight on SQLite (the figure to read)
// and, as a second anchor, through the same driver by bare ODBC calls; each keeps its
// statements prepared, and each connection, the program's too, is open before its timer.
//
// pv_bench_sendreceive [--rounds N] [--transport first|second]: N rounds (3 unless given)
// of each transport (both unless given), the program and the two floors taking turns;
// prints every round and the medians.
#include <curl/curl.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "bench/AnchorDb.h"
#include "bench/BareCurlLoop.h"
#include "bench/UploadFloor.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

using Clock = std::chrono::steady_clock;
using pv::testing::SimProcess;

const int kRows = 300;
const int kSchool = 1234;

double Ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadyRowsSql() {
  std::string sql = "DELETE FROM CurrentDay; DELETE FROM CallsBeingSent;";
  for (int i = 1; i <= kRows; ++i)
    sql +=
        "INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, RecID, Forename, Surname, Yr, "
        "Reg, Yr_Reg, Status, DayPhone, Phone2, Email, ContactFirstName, ContactLastName, "
        "Session) VALUES (" +
        std::to_string(i) + ", 0, 1234, 'P" + std::to_string(i) + "', 'Ann', 'Row" +
        std::to_string(i) +
        "', '7', 'B', '7B', 'Ready to Call', '01632960001', '07700900123', 'p@q.r', 'Jo', "
        "'Row', 'AM');";
  return sql;
}

struct Times {
  double total = 0;   // ms
  double curl = 0;    // ms of it in the requests
  double upload = 0;  // ms of it before the results download
  int marked = 0, identified = 0, applied = 0;
};

// The floor on `db` (open): the upload of bench/UploadFloor.h, then the results fetched
// and applied in one transaction by one prepared UPDATE.
// Kept a function of its own, so that an instruction count can name it.
template <typename Db>
[[gnu::noinline]] Times CrashSafeFloor(const SimProcess& sim, Db& db,
                                       const std::vector<bench::FloorPost>& posts) {
  bench::BarePoster poster(sim);
  Times t;
  const auto start = Clock::now();
  std::vector<bench::FloorPost> uploads;
  const SimProcess::Request* results = nullptr;
  for (const bench::FloorPost& p : posts) {
    if (p.request.method == "GetResp")
      results = &p.request;
    else
      uploads.push_back(p);
  }
  const bench::FloorTimes up = bench::FloorUpload(poster, db, uploads, kSchool);
  t.curl = up.curlSeconds * 1000;
  t.upload = up.seconds * 1000;
  t.marked = up.marked;
  t.identified = up.identified;
  if (results != nullptr) {
    const auto at = Clock::now();
    const std::string reply = poster.Post(*results);
    t.curl += Ms(at);
    CXmlDocument xml;
    xml.LoadXML(reply);
    db.Begin();
    {
      auto apply = db.Prepare(
          "UPDATE CurrentDay SET Response1 = ?, MsgPath = ?, TimeResponse = ?, Session = ?, "
          "TimeAdded = ?, Response2 = ?, DateExpected = ?, Forename = ?, Surname = ?, "
          "Yr_Reg = ?, ContactFirstName = ?, ContactLastName = ?, Status = ?, TextReplyNo = "
          "?, SchoolID = 1234, LastNo = ?, TextMessage = ? WHERE DOSRecID = (SELECT DOSRecID "
          "FROM CurrentDay WHERE CallID = ? LIMIT 1)");
      const char* names[] = {"action2",   "msgpath",     "date_out",         "reason",
                             "date_in",   "main_reason", "date_expected",    "first_name",
                             "last_name", "class_ID",    "parent_firstname", "parent_lastname",
                             "action1",   "mobile_no",   "last_no",          "reply"};
      for (const CXmlNode& r : xml.GetElementsByTagName("Call")) {
        int k = 1;
        for (const char* name : names) apply->Bind(k++, r.ChildText(name));
        apply->Bind(k, std::atoi(r.ChildText("call_ID").c_str()));
        apply->Step();
        apply->Reset();
        ++t.applied;
      }
    }
    db.Commit();
  }
  t.total = Ms(start);
  return t;
}

// The program's upload and results download through the transport `mode`, the document's
// connection opened before the timer; the requests it posted in `posts`.
Times Program(SimProcess& sim, int mode, std::vector<SimProcess::Request>* posts) {
  CParvistoPDoc doc;
  pv::CScriptedPrompter prompter;
  prompter.Push(IDYES);
  doc.SetPrompter(&prompter);
  doc.BaseUrl = sim.HostPort();
  doc.m_strServiceHost = sim.HostPort();
  doc.m_bSecureLink = 1;
  doc.ProxyType = 0;
  doc.Timeout = 30;
  doc.SchID = kSchool;
  doc.WSID = 1;
  doc.CallMode = 1;
  doc.Country = 1;
  doc.XMLMode = mode;
  doc.WsUrl = SimProcess::DefaultWsUrl();
  Times t;
  if (doc.OpenCurrentDay("PV_DATA_P") != 1 || doc.OpenADOConnection("PV_DATA_P") != 1) {
    std::fprintf(stderr, "the document could not open the database\n");
    t.total = -1;
    return t;
  }
  sim.ClearRequests();
  const std::time_t now = pv::GetClock().Now();
  const auto start = Clock::now();
  // Under the upload lock, as Send/Receive sends them: the lock's check before each
  // request is part of the measured work.
  doc.SetDbBusy(1);
  const int upload = doc.AddToCallXML();
  doc.SetDbBusy(0);
  t.upload = Ms(start);
  const int records = mode == 0 ? doc.GetResponsesXML(now, now, kSchool, 1, "All pupils", "", 0)
                                : doc.GetResponseXML(now, now, kSchool, 1, "All pupils", "", 0);
  t.total = Ms(start);
  doc.DeleteInternetSession();
  doc.CloseDatabase();
  t.applied = records;
  t.identified = upload == 0 ? kRows : -1;
  posts->clear();
  for (const auto& r : sim.Requests())
    if (r.verb == "POST" && r.path.rfind("/__control", 0) != 0) posts->push_back(r);
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::vector<int> modes = {0, 1};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--rounds" && std::atoi(value.c_str()) > 0) {
      rounds = std::atoi(value.c_str());
    } else if (arg == "--transport" && (value == "first" || value == "second")) {
      modes = {value == "first" ? 0 : 1};
    } else {
      argc = -1;
      break;
    }
  }
  if (argc < 1 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: pv_bench_sendreceive [--rounds N] [--transport first|second]\n");
    return 2;
  }
  SimProcess sim;
  if (!sim.Start()) {
    std::fprintf(stderr, "the service simulator did not start\n");
    return 1;
  }
  setenv("PV_CA_FILE", SimProcess::CaFile().c_str(), 1);
  const char* source = std::getenv("PV_SOURCE_DIR");
  const std::string schema =
      ReadAll(std::string(source ? source : PV_SOURCE_DIR) + "/resources/schema.sql");
  OdbcTestEnv env;
  if (schema.empty() || !env.MakeDatabase("PV_DATA_P", "bench.db", schema)) {
    std::fprintf(stderr, "the local database could not be made: %s\n", env.LastError().c_str());
    return 1;
  }
  const std::string dbFile = env.File("bench.db");
  auto fresh = [&] {
    sim.Reset();
    sim.Set("school_id", std::to_string(kSchool));
    return env.Exec("bench.db", ReadyRowsSql());
  };

  std::printf("Send/Receive of %d ready rows: upload and results applied, %d round(s)\n", kRows,
              rounds);
  std::printf("%-22s %5s %11s %11s %7s %11s %7s %9s\n", "transport", "round", "program ms",
              "raw floor", "/raw", "bare floor", "/bare", "requests");
  bool ok = true;
  for (int mode : modes) {
    const char* name = mode == 0 ? "first (WinINet form)" : "second (XMLHTTP form)";
    std::vector<double> program, raw, bare, curl, upload, rawUpload, toRaw, toBare;
    for (int round = 1; round <= rounds; ++round) {
      std::vector<SimProcess::Request> posts;
      if (!fresh()) return 1;
      const Times p = Program(sim, mode, &posts);
      if (p.total < 0) return 1;
      const std::vector<bench::FloorPost> floorPosts = bench::FloorPosts(posts);
      if (!fresh()) return 1;
      Times r, b;
      {
        bench::SqliteDb db(dbFile);
        r = CrashSafeFloor(sim, db, floorPosts);
      }
      if (!fresh()) return 1;
      {
        bench::BareOdbcDb db("PV_DATA_P");
        b = CrashSafeFloor(sim, db, floorPosts);
      }
      program.push_back(p.total);
      toRaw.push_back(p.total / r.total);
      toBare.push_back(p.total / b.total);
      raw.push_back(r.total);
      bare.push_back(b.total);
      curl.push_back(r.curl);
      upload.push_back(p.upload);
      rawUpload.push_back(r.upload);
      std::printf("%-22s %5d %11.1f %11.1f %7.2f %11.1f %7.2f %9zu\n", name, round, p.total,
                  r.total, p.total / r.total, b.total, p.total / b.total, posts.size());
      if (p.identified != kRows || p.applied != kRows || r.marked != kRows ||
          r.identified != kRows || r.applied != kRows || b.identified != kRows) {
        std::printf(
            "  the runs did not do the same work: program %d identified, %d applied; raw floor "
            "%d marked, %d identified, %d applied; bare floor %d identified\n",
            p.identified, p.applied, r.marked, r.identified, r.applied, b.identified);
        ok = false;
      }
    }
    const double m = Median(program), mr = Median(raw), mb = Median(bare);
    std::printf("%-22s %5s %11.1f %11.1f %7.2f %11.1f %7.2f\n", name, "med", m, mr, m / mr, mb,
                m / mb);
    // The program and its floors run back to back in a round, so a round's ratio is taken
    // in one state of a shared machine; the medians above may come from different rounds.
    std::printf("  the rounds' own ratios, median: /raw %.2f, /bare %.2f\n", Median(toRaw),
                Median(toBare));
    std::printf(
        "  of the medians: the program's upload %.1f ms, the raw floor's upload %.1f ms and "
        "requests %.1f ms\n",
        Median(upload), Median(rawUpload), Median(curl));
  }
  double load[3] = {0, 0, 0};
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
    std::fclose(f);
  }
  std::printf(
      "target: program within 1.50 of the raw SQLite floor (the ratio to read); load %.2f\n",
      load[0]);
  return ok ? 0 : 1;
}
