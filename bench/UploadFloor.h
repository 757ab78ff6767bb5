// The floor of an upload that never hands a call to the service twice: the work any such
// upload must do, and no more. The upload lock taken before the first request and let go
// after the last, each in a commit of its own. For each request that carries rows: the
// batch chosen by one query, as the program chooses it (the status's first letters compared
// without case, as the program's are) (the next 20 new calls not sent nor
// being sent and not filtered out by the workstation, or every other call record at once),
// the upload lock read and its heartbeat moved on, and the rows marked as being sent,
// committed before the request, and the lock read once more right before it; the request
// body built from the
// rows read (the recordset document in the form the service reads, with the program's
// OtherInfo element, as a form value), posted by bare libcurl to the same simulator (and
// the identifier check that follows it on the first transport); the reply's identifiers
// written into the rows and their marks forgotten after it, in the transaction that marks
// the next batch (one commit a batch, as the program does). The database work runs on
// either anchor backend (AnchorDb.h); the caller opens its connection before its timer.
#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/AnchorDb.h"
#include "bench/BareCurlLoop.h"
#include "core/TextHelpers.h"
#include "platform/AdoXmlWriter.h"
#include "platform/XmlDocument.h"
#include "server/UploadRows.h"
#include "testing/servicesim/SimProcess.h"

namespace bench {

// A request of the program's run and the rows it carried (none for a request without),
// with the fixed parts of its body: the OtherInfo element and the form's other field.
struct FloorPost {
  pv::testing::SimProcess::Request request;
  std::vector<int> rows;
  std::string otherInfo;
  std::string interfaceId;
};

// The program's requests with their rows, read before any timer starts.
inline std::vector<FloorPost> FloorPosts(
    const std::vector<pv::testing::SimProcess::Request>& requests) {
  std::vector<FloorPost> out;
  for (const auto& r : requests) {
    FloorPost post{r, {}, {}, {}};
    const std::string xml = r.Form("xmlMsg");
    CXmlDocument rows;
    if (!xml.empty() && rows.LoadXML(xml))
      for (const CXmlNode& row : rows.GetElementsByTagName("z:row"))
        post.rows.push_back(std::atoi(row.Attribute("DOSRecID").c_str()));
    const size_t from = xml.find("<OtherInfo>"), to = xml.find("</OtherInfo>");
    if (from != std::string::npos && to != std::string::npos)
      post.otherInfo = xml.substr(from, to + 12 - from);
    post.interfaceId = r.Form("InterfaceID");
    out.push_back(post);
  }
  return out;
}

struct FloorTimes {
  double seconds = 0;      // the whole floor
  double curlSeconds = 0;  // of it in the requests
  int marked = 0, identified = 0;
  int sameBodies = 0;  // bodies built byte for byte as the program's
  int bodies = 0;
  long long pairs = 0;           // identifier pairs read from the replies
  std::vector<size_t> readFrom;  // the posts whose replies were read for them
};

// The uploads of `posts` (and any other request among them, posted as it is) on `db`, by a
// workstation `wsid` whose filters are kept as `filterSetup` says.
template <typename Db>
FloorTimes FloorUpload(BarePoster& poster, Db& db, const std::vector<FloorPost>& posts, int school,
                       int filterSetup, int wsid) {
  using Clock = std::chrono::steady_clock;
  FloorTimes t;
  const auto start = Clock::now();
  auto post = [&](const pv::testing::SimProcess::Request& r) {
    const auto at = Clock::now();
    std::string reply = poster.Post(r);
    t.curlSeconds += std::chrono::duration<double>(Clock::now() - at).count();
    return reply;
  };
  {
    // Before anything goes up: whether anything waits, the marks an earlier run left or a
    // row to send, by one read (all a run with nothing to send does).
    auto waiting = db.Prepare(
        "SELECT (SELECT COUNT(*) FROM CallsBeingSent WHERE SchoolID = ?) + (SELECT COUNT(*) "
        "FROM CurrentDay WHERE CallID = 0 AND SchoolID = ? AND substr(Status, 1, 5) IN "
        "('Ready', 'Unabl', 'Cance'))");
    waiting->Bind(1, school);
    waiting->Bind(2, school);
    waiting->Step();
    waiting->Reset();
  }
  // The statements of a batch, prepared when the first batch goes.
  std::unique_ptr<typename Db::Stmt> lock, beat, mark, give, forget, chooseNew, chooseOther;
  const std::string notSent = " AND " + uploads::WorkstationFilter(filterSetup, wsid) +
                              " AND DOSRecID NOT IN (SELECT DOSRecID FROM CallsBeingSent)";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char day[16], clock[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
  std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
  bool open = false;
  bool locked = false;
  for (size_t i = 0; i < posts.size(); ++i) {
    if (posts[i].rows.empty()) {
      post(posts[i].request);
      continue;
    }
    if (!locked) {
      lock = db.Prepare("SELECT Busy, BusySince, BusyBeat FROM DbBusy");
      beat = db.Prepare("UPDATE DbBusy SET BusyBeat = ? WHERE Busy = ?");
      mark = db.Prepare(
          "INSERT INTO CallsBeingSent (DOSRecID, SchoolID, WSID, SentAt, SentDay) VALUES (?, ?, "
          "?, ?, ?)");
      give = db.Prepare(
          "UPDATE CurrentDay SET CallID = ?, Status = 'Press send/rec again to update', "
          "Response1 = 'None', TimeAdded = ? WHERE DOSRecID = ? AND CallID < ?");
      forget = db.Prepare("DELETE FROM CallsBeingSent WHERE DOSRecID = ?");
      chooseNew = db.Prepare(
          "SELECT * FROM CurrentDay WHERE CallID = 0 AND SchoolID = ? AND (substr(Status, 1, 5) "
          "COLLATE NOCASE) = 'Ready'" +
          notSent + " LIMIT 20");
      // Both kinds of other call record, as the day's document sends both.
      chooseOther = db.Prepare(
          "SELECT * FROM CurrentDay WHERE CallID = 0 AND (substr(Status, 1, 5) COLLATE NOCASE) IN "
          "('Unabl', 'Cance')" +
          notSent);
      // The upload lock taken for the whole upload, in a commit of its own.
      lock->Step();
      lock->Reset();
      db.Begin();
      auto take =
          db.Prepare("UPDATE DbBusy SET Busy = ?, BusySince = ?, BusyBeat = ? WHERE Busy = 0");
      take->Bind(1, 1);
      take->Bind(2, static_cast<int>(now));
      take->Bind(3, static_cast<int>(now));
      take->Step();
      take->Reset();
      db.Commit();
      locked = true;
    }
    // The batch chosen, marked and the lock read, committed before the request: the next
    // new calls, or the other call records all at once.
    if (!open) db.Begin();
    std::vector<AdoXmlColumn> columns;
    std::vector<AdoXmlRow> rows;
    const bool others = posts[i].request.method == "AddCall2New";
    typename Db::Stmt& choose = others ? *chooseOther : *chooseNew;
    if (!others) choose.Bind(1, school);
    ReadRecordset(choose, &columns, &rows);
    std::vector<int> batch;
    size_t key = columns.size();
    for (size_t c = 0; c < columns.size(); ++c)
      if (columns[c].name == "DOSRecID") key = c;
    for (const AdoXmlRow& row : rows)
      if (key < row.size() && row[key]) batch.push_back(std::atoi(row[key]->c_str()));
    // The upload lock still this upload's, and its heartbeat moved on, in the same commit.
    lock->Step();
    lock->Reset();
    beat->Bind(1, static_cast<int>(now));
    beat->Bind(2, 1);
    beat->Step();
    beat->Reset();
    for (const int row : batch) {
      mark->Bind(1, row);
      mark->Bind(2, school);
      mark->Bind(3, 1);
      mark->Bind(4, static_cast<int>(now));
      mark->Bind(5, std::string(day));
      mark->Step();
      mark->Reset();
      ++t.marked;
    }
    db.Commit();
    open = false;
    // The lock read once more right before the request.
    lock->Step();
    lock->Reset();
    pv::testing::SimProcess::Request request = posts[i].request;
    request.body =
        "xmlMsg=" + XmlFormValue(AdoXmlWriter::WriteAsDom(columns, rows, posts[i].otherInfo)) +
        "&InterfaceID=" + posts[i].interfaceId;
    ++t.bodies;
    if (request.body == posts[i].request.body) {
      ++t.sameBodies;
    } else if (const char* keep = std::getenv("PV_BENCH_KEEP_BODIES")) {
      // The first body that differs, both ways, to be compared.
      std::ofstream(std::string(keep) + ".program") << posts[i].request.body;
      std::ofstream(std::string(keep) + ".anchor") << request.body;
    }
    std::string reply = post(request);
    // The first transport fetches the identifiers by the check that follows the upload
    // (the batch's rows stay those of the upload, not of the check).
    if (i + 1 < posts.size() && posts[i + 1].request.method == "CheckCallIDs")
      reply = post(posts[++i].request);
    t.readFrom.push_back(i);
    std::unordered_map<int, int> ids;
    {
      CXmlDocument xml;
      xml.LoadXML(reply);
      for (const CXmlNode& r : xml.GetElementsByTagName("Anything")) {
        ids[std::atoi(r.ChildText("ClientRecID").c_str())] =
            std::atoi(r.ChildText("call_ID").c_str());
        ++t.pairs;
      }
    }
    // After the reply: the identifiers and the forgetting of the marks, in the transaction
    // that marks the next batch.
    db.Begin();
    open = true;
    for (const int row : batch) {
      const auto found = ids.find(row);
      if (found == ids.end()) continue;
      give->Bind(1, found->second);
      give->Bind(2, std::string(clock));
      give->Bind(3, row);
      give->Bind(4, found->second);
      give->Step();
      give->Reset();
      forget->Bind(1, row);
      forget->Step();
      forget->Reset();
      ++t.identified;
    }
  }
  if (open) db.Commit();
  if (locked) {
    // The upload lock let go, in a commit of its own.
    db.Begin();
    auto release = db.Prepare("UPDATE DbBusy SET Busy = 0, BusyBeat = NULL WHERE Busy = ?");
    release->Bind(1, 1);
    release->Step();
    release->Reset();
    db.Commit();
  }
  t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return t;
}

}  // namespace bench
