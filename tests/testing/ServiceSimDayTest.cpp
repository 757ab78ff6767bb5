/*
 * Tests how the service simulator keeps a day's calls and how it can be made to refuse or lose
 * requests. Upload builds the form body for AddCallNewSP, and the tests post it and then read the
 * simulator's own lists of calls and requests. Those lists show what the service did even when the
 * client got no usable reply. The restart test alone gives the simulator a calls file.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "testing/servicesim/SimProcess.h"

using pv::testing::SimProcess;

namespace {

const std::string kWs = SimProcess::DefaultWsUrl();

// Turns a comma-separated list of record numbers into an upload body with one row each: "1,2"
// gives two rows. An empty list gives no rows, and a trailing comma adds none.
std::string Upload(const std::string& recIds) {
  std::string rows;
  size_t start = 0;
  while (start < recIds.size()) {
    size_t comma = recIds.find(',', start);
    // The last number has no comma after it, so the end of the text closes it.
    if (comma == std::string::npos) comma = recIds.size();
    rows += "<z:row DOSRecID='" + recIds.substr(start, comma - start) + "' SchoolID='1234'/>";
    start = comma + 1;
  }
  return "xmlMsg=" +
         SimProcess::FormEncode(
             "<xml xmlns:z='#RowsetSchema' xmlns:rs='urn:x'><rs:data>" + rows +
             "</rs:data><OtherInfo><SchoolID>1234</SchoolID></OtherInfo></xml>") +
         "&InterfaceID=3";
}

class ServiceSimDayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.Start()); }
  SimProcess sim;
};

// Record 2 comes in both uploads, so four rows make three calls with receipts 1, 2 and 1.
TEST_F(ServiceSimDayTest, EveryReceiptOfARowIsCounted) {
  ASSERT_EQ(200, sim.Post(kWs + "AddCallNewSP", Upload("1,2")).status);
  ASSERT_EQ(200, sim.Post(kWs + "AddCallNewSP", Upload("2,3")).status);
  const auto calls = sim.Calls();
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ(1, calls[0].receipts);
  EXPECT_EQ(2, calls[1].receipts);  // merged into its first call, but counted
  EXPECT_EQ(1, calls[2].receipts);
}

// The demo's service keeps its calls in a file: started again, it knows the day's calls,
// answers their results, and numbers new calls after them.
TEST(ServiceSimCallsFile, CallsOutliveARestart) {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char dir[] = "/tmp/pv_simcalls_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  SimProcess::Options options;
  options.callsFile = std::string(dir) + "/calls.txt";
  {
    // The inner scope ends the first simulator before the second one opens the same file.
    SimProcess first(options);
    ASSERT_TRUE(first.Start());
    ASSERT_EQ(200, first.Post(kWs + "AddCallNewSP", Upload("1,2")).status);
    // Call 5002 belongs to record 2. After the restart it must still be stopped, take the repeated
    // row as its second receipt, and leave 5003 for record 3.
    ASSERT_EQ(200, first.Post(kWs + "StopSingleCall334", "CallID=5002&Reason=Ill").status);
  }
  SimProcess again(options);
  ASSERT_TRUE(again.Start());
  ASSERT_EQ(200, again.Post(kWs + "AddCallNewSP", Upload("2,3")).status);
  const auto calls = again.Calls();
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ("1", calls[0].clientRecId);
  EXPECT_EQ(5002, calls[1].callId);
  EXPECT_TRUE(calls[1].stopped);
  EXPECT_EQ(2, calls[1].receipts);
  EXPECT_EQ(5003, calls[2].callId);
  const std::string results = again.Post(kWs + "GetResp", "ID=1234&start=&end=&group=&param=").body;
  EXPECT_NE(std::string::npos, results.find("<main_reason>Ill</main_reason>")) << results;
  std::filesystem::remove_all(dir);
}

// Key names are matched by case. Version is also accepted as version, but not as VERSION, and
// schoolid does not stand for SchoolID. The simulator's request note names the key that was
// missing.
TEST_F(ServiceSimDayTest, AMissingKeyIsRefusedWithItsName) {
  struct Case {
    const char* method;
    const char* body;
    int status;
    const char* note;
  };
  const Case cases[] = {
      {"UpdatePVVersions", "ID=1&Version=4.104&interfaceid=3&Installed=1", 200, ""},
      {"UpdatePVVersions", "ID=1&version=4.104&interfaceid=3&Installed=1", 200, ""},
      {"UpdatePVVersions", "ID=1&VERSION=4.104&interfaceid=3&Installed=1", 500,
       "missing key Version"},
      {"CheckCallIDs", "schoolid=1", 500, "missing key SchoolID"},
      {"GetResp", "ID=1&start=2026-01-01&end=2026-01-01&group=All", 500, "missing key param"},
      {"UpdateReports334", "DateExpected=x&Response=y&CallID=1", 500, "missing key LanguageID"},
      {"AddCallNewSP", "xmlMsg=%3Cxml%2F%3E", 500, "missing key InterfaceID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.body);
    // Cleared for each case, so that the single request left is the one under test.
    ASSERT_TRUE(sim.ClearRequests());
    EXPECT_EQ(c.status, sim.Post(kWs + c.method, c.body).status);
    const auto requests = sim.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(c.note, requests[0].note);
  }
}

TEST_F(ServiceSimDayTest, WorkDoneThenTheReplyIsLost) {
  ASSERT_TRUE(sim.SetAfterWorkFailure("after_cut", "AddCallNewSP", 1, 10));
  const auto cut = sim.Post(kWs + "AddCallNewSP", Upload("1"));
  EXPECT_NE(0, cut.curlCode);
  // The last argument lets one matching call pass first, so upload 2 gets its reply and upload 3
  // loses it.
  ASSERT_TRUE(sim.SetAfterWorkFailure("after_close", "AddCallNewSP", 1, 0, 1));
  EXPECT_EQ(200, sim.Post(kWs + "AddCallNewSP", Upload("2")).status);  // let through
  const auto dropped = sim.Post(kWs + "AddCallNewSP", Upload("3"));
  // Status 0 means that no reply arrived at all, whereas the cut reply above ended after 10 bytes.
  EXPECT_EQ(0, dropped.status);
  EXPECT_EQ(3u, sim.Calls().size());  // the service took every row
  const auto requests = sim.Requests();
  EXPECT_EQ("cut after 10 bytes", requests[0].note);
  EXPECT_EQ("dropped after the work", requests[2].note);
}

TEST_F(ServiceSimDayTest, RecordingsAreServedByTheirPath) {
  // The explicit length of 7 keeps the bytes after the NUL, so the comparison below shows that
  // binary content is served unchanged.
  const std::string wav("RIFF\0\x01\xff", 7);
  ASSERT_TRUE(sim.AddRecording("/msgs/5001.wav", wav));
  const auto got = sim.Get("/msgs/5001.wav");
  EXPECT_EQ(200, got.status);
  EXPECT_EQ(wav, got.body);
  EXPECT_EQ(404, sim.Get("/msgs/5002.wav").status);
}

}  // namespace
