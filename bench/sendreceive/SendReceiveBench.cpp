// 300 ready rows go up to the service simulator and their results come back and are
// applied, through each transport of the document; beside it, the floor: a bare libcurl
// loop posting the same request bodies to the same simulator, plus raw SQLite applying
// the same results in one transaction (and, as a second anchor, the same statements
// through the same driver by bare ODBC calls). Prints each time and the ratio to the floor.
#include <curl/curl.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "bench/AnchorDb.h"
#include "bench/BareCurlLoop.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

using Clock = std::chrono::steady_clock;
using pv::testing::SimProcess;

const int kRows = 300;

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
  std::string sql = "DELETE FROM CurrentDay;";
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

// The same bodies through the bare loop, in milliseconds; the last GetResp reply is kept so
// that the floor's SQL can apply the same results.
double BareLoop(const SimProcess& sim, const std::vector<SimProcess::Request>& requests,
                std::string* lastReply) {
  std::vector<std::string> replies;
  const double seconds = bench::PostEachBare(sim, requests, &replies);
  for (size_t i = 0; i < requests.size(); ++i)
    if (requests[i].method == "GetResp") *lastReply = replies[i];
  return seconds * 1000;
}

// The results of a GetResp reply written into CurrentDay in one transaction, straight on
// SQLite or through the same driver by bare ODBC calls (`target`: file or data source).
template <typename Db>
double RawApply(const std::string& target, const std::string& reply, int* applied) {
  CXmlDocument xml;
  xml.LoadXML(reply);
  const auto records = xml.GetElementsByTagName("Call");
  Db db(target);
  const auto start = Clock::now();
  db.Begin();
  {
    auto stmt = db.Prepare(
        "UPDATE CurrentDay SET Response1 = ?, MsgPath = ?, TimeResponse = ?, Session = ?, "
        "TimeAdded = ?, Response2 = ?, DateExpected = ?, Forename = ?, Surname = ?, Yr_Reg = ?, "
        "ContactFirstName = ?, ContactLastName = ?, Status = ?, TextReplyNo = ?, SchoolID = 1234, "
        "LastNo = ?, TextMessage = ? WHERE DOSRecID = (SELECT DOSRecID FROM CurrentDay WHERE "
        "CallID = ? LIMIT 1)");
    *applied = 0;
    for (const CXmlNode& r : records) {
      const char* names[] = {"action2",   "msgpath",     "date_out",         "reason",
                             "date_in",   "main_reason", "date_expected",    "first_name",
                             "last_name", "class_ID",    "parent_firstname", "parent_lastname",
                             "action1",   "mobile_no",   "last_no",          "reply"};
      int i = 1;
      for (const char* name : names) stmt->Bind(i++, r.ChildText(name));
      stmt->Bind(i, std::atoi(r.ChildText("call_ID").c_str()));
      stmt->Step();
      stmt->Reset();
      ++*applied;
    }
  }
  db.Commit();
  return Ms(start);
}

}  // namespace

int main() {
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

  std::printf("Send/Receive of %d ready rows: upload and results applied\n", kRows);
  std::printf("%-22s %12s %12s %12s %8s\n", "transport", "program ms", "floor ms", "(curl+sql)",
              "ratio");
  for (int mode : {0, 1}) {
    sim.Reset();
    sim.Set("school_id", "1234");
    env.Exec("bench.db", ReadyRowsSql());
    CParvistoPDoc doc;
    pv::CScriptedPrompter prompter;
    prompter.Push(IDYES);
    doc.SetPrompter(&prompter);
    doc.BaseUrl = sim.HostPort();
    doc.m_strServiceHost = sim.HostPort();
    doc.m_bSecureLink = 1;
    doc.ProxyType = 0;
    doc.Timeout = 30;
    doc.SchID = 1234;
    doc.CallMode = 1;
    doc.Country = 1;
    doc.XMLMode = mode;
    doc.WsUrl = SimProcess::DefaultWsUrl();
    if (doc.OpenCurrentDay("PV_DATA_P") != 1 || doc.OpenADOConnection("PV_DATA_P") != 1) {
      std::fprintf(stderr, "the document could not open the database\n");
      return 1;
    }
    const std::time_t now = pv::GetClock().Now();
    const auto start = Clock::now();
    // Under the upload lock, as Send/Receive sends them.
    doc.SetDbBusy(1);
    const int upload = doc.AddToCallXML();
    doc.SetDbBusy(0);
    const double uploadMs = Ms(start);
    const int records = mode == 0 ? doc.GetResponsesXML(now, now, 1234, 1, "All pupils", "", 0)
                                  : doc.GetResponseXML(now, now, 1234, 1, "All pupils", "", 0);
    const double program = Ms(start);
    doc.DeleteInternetSession();
    doc.CloseDatabase();

    std::vector<SimProcess::Request> posts;
    for (const auto& r : sim.Requests())
      if (r.verb == "POST" && r.path.rfind("/__control", 0) != 0) posts.push_back(r);
    sim.Reset();
    sim.Set("school_id", "1234");
    std::string reply;
    const double curlMs = BareLoop(sim, posts, &reply);
    int applied = 0;
    const double sqlMs = RawApply<bench::SqliteDb>(dbFile, reply, &applied);
    const double bareMs = RawApply<bench::BareOdbcDb>("PV_DATA_P", reply, &applied);
    const double floor = curlMs + sqlMs;
    std::printf("%-22s %12.1f %12.1f %5.1f+%-6.1f %8.2f\n",
                mode == 0 ? "first (WinINet form)" : "second (XMLHTTP form)", program, floor,
                curlMs, sqlMs, floor > 0 ? program / floor : 0);
    std::printf(
        "  upload %.1f ms (result %d), results %.1f ms; %d records applied by the "
        "program, %d by raw SQL, %zu requests; the results through the same driver by bare "
        "ODBC calls %.1f ms (second anchor, ratio %.2f)\n",
        uploadMs, upload, program - uploadMs, records, applied, posts.size(), bareMs,
        program / (curlMs + bareMs));
  }
  std::printf("target: ratio within 2.00\n");
  return 0;
}
