// 300 ready rows go up to the service simulator and their results come back and are
// applied, through each transport of the document; beside it, the floor: the work that any
// upload must do that never hands a call to the service twice, and no more
// (bench/UploadFloor.h). The upload lock taken before the first request and let go after
// the last, each in a commit of its own; for each batch: its rows chosen by one query as
// the program chooses them, the lock read and the rows marked as being sent, committed
// before its request, and the lock read once more right before it; its body
// built from the rows read; the request (and, on the first transport, the identifier
// check) by bare libcurl over one kept connection to the same simulator; the reply's
// identifiers written into the batch's rows and their marks forgotten after it, in the
// transaction that marks the next batch (one commit a batch, as the program does); then
// the results fetched and applied in one transaction by one prepared UPDATE. The floor's
// database work runs straight on SQLite (the figure to read) and, as a second anchor,
// through the same driver by bare ODBC calls; each keeps its statements prepared, and each
// connection, the program's too, is open before its timer. Each side's rows identified and
// applied are counted in the database, and the floor's bodies set against the program's.
// Then Send/Receive pressed with nothing to send, the whole press beside its anchor.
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
#include "bench/BlocksAnchor.h"
#include "bench/InstructionCount.h"
#include "bench/UploadFloor.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

using Clock = std::chrono::steady_clock;
using pv::testing::SimProcess;

const int kRows = 300;
const int kSchool = 1234;
// The bench's workstation, its filters kept the plain way.
const int kWorkstation = 1;
const int kFilterSetup = 0;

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
  int bodies = 0, sameBodies = 0;  // the floor's upload bodies, and of them the program's bytes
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
  const bench::FloorTimes up =
      bench::FloorUpload(poster, db, uploads, kSchool, kFilterSetup, kWorkstation);
  t.curl = up.curlSeconds * 1000;
  t.upload = up.seconds * 1000;
  t.marked = up.marked;
  t.identified = up.identified;
  t.bodies = up.bodies;
  t.sameBodies = up.sameBodies;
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
int CountRows(const std::string& file, const std::string& where) {
  return static_cast<int>(bench::RowsOf(file, "CurrentDay", where));
}

// The rows that have their call identifiers and wait for their results.
const char kIdentified[] = "CallID > 0 AND Status = 'Press send/rec again to update'";

// A document on the bench's database and simulator, its connection open.
void SetUp(CParvistoPDoc& doc, SimProcess& sim, pv::CScriptedPrompter& prompter, int mode) {
  doc.SetPrompter(&prompter);
  doc.BaseUrl = sim.HostPort();
  doc.m_strServiceHost = sim.HostPort();
  doc.m_strTavrelXmlHost = sim.HostPort();
  doc.m_strWebHost = sim.HostPort();
  doc.m_bSecureLink = 1;
  doc.ProxyType = 0;
  doc.Timeout = 30;
  doc.SchID = kSchool;
  doc.WSID = kWorkstation;
  doc.Filtersetup = kFilterSetup;
  doc.CallMode = 1;
  doc.Country = 1;
  doc.XMLMode = mode;
  doc.WsUrl = SimProcess::DefaultWsUrl();
}

Times Program(SimProcess& sim, int mode, const std::string& dbFile,
              std::vector<SimProcess::Request>* posts) {
  CParvistoPDoc doc;
  pv::CScriptedPrompter prompter;
  prompter.Push(IDYES);
  SetUp(doc, sim, prompter, mode);
  Times t;
  if (doc.OpenCurrentDay("PV_DATA_P") != 1 || doc.OpenADOConnection("PV_DATA_P") != 1) {
    std::fprintf(stderr, "the document could not open the database\n");
    t.total = -1;
    return t;
  }
  sim.ClearRequests();
  const std::time_t now = pv::GetClock().Now();
  bench::CountFrom();
  const auto start = Clock::now();
  // Under the upload lock, as Send/Receive sends them: the lock's check before each
  // request is part of the measured work.
  doc.SetDbBusy(1);
  doc.AddToCallXML();
  doc.SetDbBusy(0);
  t.upload = Ms(start);
  const int records = mode == 0 ? doc.GetResponsesXML(now, now, kSchool, 1, "All pupils", "", 0)
                                : doc.GetResponseXML(now, now, kSchool, 1, "All pupils", "", 0);
  t.total = Ms(start);
  bench::CountTo(std::string(mode == 0 ? "first" : "second") + " | program");
  doc.DeleteInternetSession();
  doc.CloseDatabase();
  // The work done, as the database holds it: the rows given identifiers, and of them the
  // rows whose results were applied.
  t.identified = CountRows(dbFile, "CallID > 0");
  t.applied = CountRows(dbFile, std::string("CallID > 0 AND NOT (") + kIdentified + ")");
  if (records != t.applied) t.applied = -1;
  posts->clear();
  for (const auto& r : sim.Requests())
    if (r.verb == "POST" && r.path.rfind("/__control", 0) != 0) posts->push_back(r);
  return t;
}

// Send/Receive pressed with nothing to send: every row has its call identifier and no call
// is in doubt. The program's whole press through the document's command, its connection
// open before the timer; its requests in `posts`. Milliseconds.
double NothingToSendPress(SimProcess& sim, std::vector<SimProcess::Request>* posts) {
  CParvistoPDoc doc;
  pv::CScriptedPrompter prompter;
  SetUp(doc, sim, prompter, 0);
  doc.VoiceMsg = 1;  // no voice recordings to fetch
  if (doc.OpenCurrentDay("PV_DATA_P") != 1 || doc.OpenADOConnection("PV_DATA_P") != 1) return -1;
  sim.ClearRequests();
  bench::CountFrom();
  const auto start = Clock::now();
  doc.OnSendReceive();
  const double ms = Ms(start);
  bench::CountTo("nothing to send | program");
  doc.CloseDatabase();
  posts->clear();
  for (const auto& r : sim.Requests())
    if (r.verb == "POST" && r.path.rfind("/__control", 0) != 0) posts->push_back(r);
  return ms;
}

// Its anchor: the read that finds nothing to send and nothing in doubt, the press's other
// requests posted over one connection and the blocked and added numbers read, built and
// posted (BlocksAnchor.h). Milliseconds.
double NothingToSendAnchor(const SimProcess& sim, const std::string& dbFile,
                           const std::vector<SimProcess::Request>& posts) {
  const std::string blocked =
      "SELECT Restricted.[ID] as AddedId, Restricted.[StudentID], Restricted.[PhoneNo], 1 AS "
      "[Type], '-' AS [date_blocked], Temp2.RecID, Temp2.Forename, Temp2.Surname, 'On Roll' AS "
      "On_Roll, Temp2.Yr_Reg, 1234 as SchoolId, 'PV' as Product, 1 as BlockedRestricted FROM "
      "Temp2 RIGHT JOIN Restricted ON Temp2.RecID=Restricted.StudentID";
  const std::string added =
      "SELECT UnRestricted.[ID] as AddedId, UnRestricted.[StudentID] as Student_ID, "
      "UnRestricted.[PhoneNo], 1 AS [Type], '-' AS [date_blocked], Temp2.RecID, "
      "Temp2.Forename, Temp2.Surname, 'On Roll' AS On_Roll, Temp2.Yr_Reg, 1234 as SchoolId, "
      "'PV' as Product, 0 as BlockedRestricted FROM Temp2 RIGHT JOIN UnRestricted ON "
      "Temp2.RecID=UnRestricted.StudentID";
  std::vector<SimProcess::Request> lists, others;
  for (const auto& r : posts)
    (r.path.find("AddInterfaceBlocksAdded") != std::string::npos ? lists : others).push_back(r);
  // The lists go to the Tavrel service, another host: a connection of their own, as the
  // program's.
  bench::BarePoster poster(sim), tavrel(sim);
  bench::SqliteDb db(dbFile);
  bench::CountFrom();
  const auto start = Clock::now();
  {
    auto waiting = db.Prepare(
        "SELECT (SELECT COUNT(*) FROM CallsBeingSent WHERE SchoolID = ?) + (SELECT COUNT(*) "
        "FROM CurrentDay WHERE CallID = 0 AND SchoolID = ? AND substr(Status, 1, 5) IN "
        "('Ready', 'Unabl', 'Cance'))");
    waiting->Bind(1, kSchool);
    waiting->Bind(2, kSchool);
    waiting->Step();
    waiting->Reset();
  }
  for (const auto& r : others) poster.Post(r);
  bench::PostBlocks(tavrel, db, {blocked, added}, lists);
  const double ms = Ms(start);
  bench::CountTo("nothing to send | anchor");
  return ms;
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
      const Times p = Program(sim, mode, dbFile, &posts);
      if (p.total < 0) return 1;
      const std::vector<bench::FloorPost> floorPosts = bench::FloorPosts(posts);
      if (!fresh()) return 1;
      Times r, b;
      // Each floor's work as its database holds it, as the program's is counted.
      const auto held = [&](Times* t) {
        const int identified = CountRows(dbFile, "CallID > 0");
        const int applied =
            CountRows(dbFile, std::string("CallID > 0 AND NOT (") + kIdentified + ")");
        if (identified != t->identified) t->identified = -1;
        if (applied != t->applied) t->applied = -1;
      };
      {
        bench::SqliteDb db(dbFile);
        bench::CountFrom();
        r = CrashSafeFloor(sim, db, floorPosts);
        bench::CountTo(std::string(mode == 0 ? "first" : "second") + " | raw floor");
      }
      held(&r);
      if (!fresh()) return 1;
      {
        bench::BareOdbcDb db("PV_DATA_P");
        b = CrashSafeFloor(sim, db, floorPosts);
      }
      held(&b);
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
          r.identified != kRows || r.applied != kRows || b.identified != kRows ||
          b.applied != kRows || r.bodies != r.sameBodies) {
        std::printf(
            "  the runs did not do the same work: program %d identified, %d applied; raw floor "
            "%d marked, %d identified, %d applied, %d of %d bodies as the program's; bare "
            "floor %d identified, %d applied\n",
            p.identified, p.applied, r.marked, r.identified, r.applied, r.sameBodies, r.bodies,
            b.identified, b.applied);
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
  {
    // Send/Receive with nothing to send: the rows have their identifiers already.
    std::vector<double> program, anchor;
    size_t requests = 0;
    // The same start for both sides: the simulator reset as the database is, so that the
    // anchor's requests meet a service that the program's press has not filled.
    auto allSent = [&] {
      return fresh() && env.Exec("bench.db",
                                 "UPDATE CurrentDay SET CallID = DOSRecID, Status = 'Press "
                                 "send/rec again to update'; DELETE FROM CallsBeingSent;");
    };
    for (int round = 1; round <= rounds; ++round) {
      if (!allSent()) return 1;
      std::vector<SimProcess::Request> posts;
      program.push_back(NothingToSendPress(sim, &posts));
      if (!allSent()) return 1;
      anchor.push_back(NothingToSendAnchor(sim, dbFile, posts));
      requests = posts.size();
    }
    const double m = Median(program), a = Median(anchor);
    std::printf(
        "Send/Receive with nothing to send (%zu requests): program %.1f ms, anchor %.1f ms, "
        "%.1f ms beyond it (target 3 ms)\n",
        requests, m, a, m - a);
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
