// The floor of an upload that never hands a call to the service twice: the work any such
// upload must do, and no more. For each request that carries rows: the rows read, the
// upload lock read and its heartbeat moved on, and the rows marked as being sent,
// committed before the request; the
// request (and the identifier check that follows it on the first transport) by bare
// libcurl, posting the program's own bodies to the same simulator; the reply's identifiers
// written into the rows and their marks forgotten after it, in the transaction that marks
// the next batch (one commit a batch, as the program does). The database work runs on
// either anchor backend (AnchorDb.h); the caller opens its connection before its timer.
#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BareCurlLoop.h"
#include "platform/XmlDocument.h"
#include "testing/servicesim/SimProcess.h"

namespace bench {

// A request of the program's run and the rows it carried (none for a request without).
struct FloorPost {
  pv::testing::SimProcess::Request request;
  std::vector<int> rows;
};

// The program's requests with their rows, read before any timer starts.
inline std::vector<FloorPost> FloorPosts(
    const std::vector<pv::testing::SimProcess::Request>& requests) {
  std::vector<FloorPost> out;
  for (const auto& r : requests) {
    FloorPost post{r, {}};
    const std::string xml = r.Form("xmlMsg");
    CXmlDocument rows;
    if (!xml.empty() && rows.LoadXML(xml))
      for (const CXmlNode& row : rows.GetElementsByTagName("z:row"))
        post.rows.push_back(std::atoi(row.Attribute("DOSRecID").c_str()));
    out.push_back(post);
  }
  return out;
}

struct FloorTimes {
  double seconds = 0;      // the whole floor
  double curlSeconds = 0;  // of it in the requests
  int marked = 0, identified = 0;
};

// The uploads of `posts` (and any other request among them, posted as it is) on `db`.
template <typename Db>
FloorTimes FloorUpload(BarePoster& poster, Db& db, const std::vector<FloorPost>& posts,
                       int school) {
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
    // Before anything goes up: the marks an earlier run left.
    auto waiting = db.Prepare("SELECT COUNT(*) FROM CallsBeingSent WHERE SchoolID = ?");
    waiting->Bind(1, school);
    waiting->Step();
    waiting->Reset();
  }
  auto read = db.Prepare("SELECT * FROM CurrentDay WHERE DOSRecID = ?");
  auto lock = db.Prepare("SELECT Busy, BusySince, BusyBeat FROM DbBusy");
  auto beat = db.Prepare("UPDATE DbBusy SET BusyBeat = ? WHERE Busy = ?");
  auto mark = db.Prepare(
      "INSERT INTO CallsBeingSent (DOSRecID, SchoolID, WSID, SentAt, SentDay) VALUES (?, ?, ?, "
      "?, ?)");
  auto give = db.Prepare(
      "UPDATE CurrentDay SET CallID = ?, Status = 'Press send/rec again to update', Response1 = "
      "'None', TimeAdded = ? WHERE DOSRecID = ? AND CallID < ?");
  auto forget = db.Prepare("DELETE FROM CallsBeingSent WHERE DOSRecID = ?");
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char day[16], clock[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
  std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
  bool open = false;
  for (size_t i = 0; i < posts.size(); ++i) {
    if (posts[i].rows.empty()) {
      post(posts[i].request);
      continue;
    }
    // The rows read and marked, and the lock read, committed before the request.
    if (!open) db.Begin();
    std::string keep;
    for (const int row : posts[i].rows) {
      read->Bind(1, row);
      while (read->Step())
        for (int c = 0; c < read->Columns(); ++c) keep = read->Text(c);
      read->Reset();
    }
    // The upload lock still this upload's, and its heartbeat moved on, in the same commit.
    lock->Step();
    lock->Reset();
    beat->Bind(1, static_cast<int>(now));
    beat->Bind(2, 1);
    beat->Step();
    beat->Reset();
    for (const int row : posts[i].rows) {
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
    const std::vector<int>& batch = posts[i].rows;
    std::string reply = post(posts[i].request);
    // The first transport fetches the identifiers by the check that follows the upload
    // (the batch's rows stay those of the upload, not of the check).
    if (i + 1 < posts.size() && posts[i + 1].request.method == "CheckCallIDs")
      reply = post(posts[++i].request);
    std::unordered_map<int, int> ids;
    {
      CXmlDocument xml;
      xml.LoadXML(reply);
      for (const CXmlNode& r : xml.GetElementsByTagName("Anything"))
        ids[std::atoi(r.ChildText("ClientRecID").c_str())] =
            std::atoi(r.ChildText("call_ID").c_str());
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
  t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return t;
}

}  // namespace bench
