/*
 * Tests downloads over HTTP: the background downloader CMyDownloadClass, and the document's calls
 * that fetch recordings, the test message and program files. Most tests put a file in the
 * simulator's web folder, start a download and compare the saved file; CannedServer supplies
 * replies that are cut short or too long. A background download is started with StartDownload,
 * which gives 0 when accepted and -1 when refused, and is then polled until its state is 2 (saved)
 * or -1 (failed). Data is collected under the target name with ".part" added, so tests of failure
 * look for both names.
 */
#include <chrono>
#include <filesystem>
#include <random>

#include "platform/PathMap.h"
#include "server/MyDownloadClass.h"
#include "tests/platform_db/FaultInjection.h"
#include "tests/server/CannedServer.h"
#include "tests/server/ServerFixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The same size and seed give the same bytes, because the C++ standard fixes the output of
// mt19937. A failing run can therefore be repeated exactly.
std::string Bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// Binary mode keeps the bytes as they are. A missing file gives an empty string, just like an
// empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls as the callers do, but faster; gives the final state.
int WaitForState(CMyDownloadClass& download,
                 std::chrono::seconds limit = std::chrono::seconds(60)) {
  // States 0 and 1 both count as unfinished. If the limit passes first, one of them is returned,
  // which matches neither 2 nor -1, so the caller's check fails instead of the test hanging.
  const auto end = Clock::now() + limit;
  while ((download.GetState() == 0 || download.GetState() == 1) && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return download.GetState();
}

// Both hosts of the document point at the simulator's plain port, which is known only after
// StartSim, so they are set last. The web folder is made before that, as the simulator is given it
// as its root.
class DownloadTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    web = f.Prog("web");
    local = f.Prog("Update");
    fs::create_directories(web + "/msgs");
    fs::create_directories(local);
    SimProcess::Options options;
    options.alsoPlainPort = true;
    options.rootDir = web;
    StartSim(options);
    Doc().m_strWebHost = sim->PlainHostPort();
    Doc().m_strAudioHost = sim->PlainHostPort();
  }
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before a test asks for it.
  void Put(const std::string& name, const std::string& data) {
    std::ofstream(web + "/" + name, std::ios::binary) << data;
  }
  bool NothingOf(const std::string& file) {
    return !fs::exists(file) && !fs::exists(file + ".part");
  }

  std::string web, local;
};

TEST_F(DownloadTest, AFiveMegabyteFileArrivesWholeAndASecondStartIsRefusedMeanwhile) {
  const std::string data = Bytes(5 << 20, 7);
  Put("PVUpdate4.doc", data);
  // Slowing this one file keeps the first download running while the second start is tried, so it
  // has to be set before StartDownload.
  ASSERT_TRUE(sim->SetFailure("slow", 500, 1000, "PVUpdate4", 1));
  CMyDownloadClass& download = Doc().GetDownloader();
  // The remote path and its extension are joined for the request, and the local folder, name and
  // extension for the target: /PVUpdate4.doc is fetched and saved as PVUpdate4.exe.
  ASSERT_EQ(0, download.StartDownload(sim->PlainHostPort(), "/PVUpdate4", ".doc", local,
                                      "PVUpdate4", "exe", "", "", "", ""));
  EXPECT_EQ(1, Doc().m_nDownloadState.load());
  EXPECT_EQ(-1, download.StartDownload(sim->PlainHostPort(), "/Other", ".doc", local, "Other",
                                       "exe", "", "", "", ""));
  EXPECT_EQ(2, WaitForState(download));
  EXPECT_EQ(2, Doc().m_nDownloadState.load());
  // Compared inside EXPECT_TRUE so that a mismatch does not print five megabytes of random bytes.
  EXPECT_TRUE(ReadFile(local + "/PVUpdate4.exe") == data);
  EXPECT_FALSE(fs::exists(local + "/Other.exe"));
  EXPECT_FALSE(fs::exists(local + "/PVUpdate4.exe.part"));
  EXPECT_EQ("", download.GetErrorText());
}

TEST_F(DownloadTest, FailedDownloadsEndInMinusOneAndLeaveNoFile) {
  // Announces 5242880 bytes, of which the server sends 1048576 before it closes the connection, so
  // the shortfall can be seen only against the announced length.
  const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(5 << 20) + "\r\n\r\n";
  CannedServer cut(head + Bytes(1 << 20, 3));
  CannedServer noLength("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nsome bytes");
  struct Case {
    const char* name;
    std::string host;
    const char* remote;
  };
  const Case cases[] = {
      {"cut short", "127.0.0.1:" + std::to_string(cut.Port()), "/ParvistoP"},
      {"no Content-Length with a body", "127.0.0.1:" + std::to_string(noLength.Port()),
       "/ParvistoP"},
      {"not found", sim->PlainHostPort(), "/Missing"},
      {"host that does not answer", "127.0.0.1:1", "/ParvistoP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so that neither the state nor the error text of the case before
    // can satisfy the checks.
    CMyDownloadClass download;
    ASSERT_EQ(0, download.StartDownload(c.host, c.remote, ".doc", local, "ParvistoP", "exe", "", "",
                                        "", ""));
    EXPECT_EQ(-1, WaitForState(download));
    EXPECT_NE("", download.GetErrorText());
    EXPECT_TRUE(NothingOf(local + "/ParvistoP.exe"));
  }
}

TEST_F(DownloadTest, AHostThatSendsWithoutEndIsCutOffAtTheKindsLimit) {
  // More than the limit, with and without an announced length; the client stops reading
  // at the limit, long before the stream would end.
  const std::string body = Bytes(6 << 20, 5);
  CannedServer endless("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
  CannedServer announced("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\n\r\n" + body);
  // Goes through pointers because a CannedServer owns a thread and a mutex and cannot be copied.
  for (const CannedServer* server : {&endless, &announced}) {
    const std::string host = "127.0.0.1:" + std::to_string(server->Port());
    CMyDownloadClass download;
    // One megabyte is 1048576 bytes, the number expected in the error text, against a body of
    // 6291456. The limit is set before the start so that it holds for the whole transfer.
    download.SetMaxBytes(CMyDownloadClass::Megabytes(1));
    ASSERT_EQ(0, download.StartDownload(host, "/Gaskolin", ".exe", local, "Gaskolin", "exe", "", "",
                                        "", ""));
    EXPECT_EQ(-1, WaitForState(download));
    EXPECT_NE(std::string::npos, download.GetErrorText().find("longer than 1048576 bytes"));
    EXPECT_TRUE(NothingOf(local + "/Gaskolin.exe"));
  }
  // The document's recordings use their own setting.
  Doc().m_strAudioHost = "127.0.0.1:" + std::to_string(endless.Port());
  Doc().MaxRecordingDownloadMB = 2;
  Doc().AudioPath = local;
  EXPECT_EQ("", Doc().DownloadVoiceFile("/msgs/long", local + "/long.wav", nullptr));
  EXPECT_TRUE(NothingOf(local + "/long.wav"));
  Doc().MaxRecordingDownloadMB = 8;  // a whole recording within the limit arrives
  // The server that announces its length is used here, because a body without Content-Length
  // counts as a failed download even when it is within the limit.
  Doc().m_strAudioHost = "127.0.0.1:" + std::to_string(announced.Port());
  EXPECT_EQ(local + "/long.wav",
            Doc().DownloadVoiceFile("/msgs/long", local + "/long.wav", nullptr));
}

TEST_F(DownloadTest, NamesThatAreNotPlainAreRefusedBeforeAnythingIsSent) {
  CMyDownloadClass download;
  struct Case {
    const char* remote;
    const char* name;
  };
  // The first two, /a/./b and /./x are bad remote paths; the two with /ok have a local name that
  // would leave or go below the target folder.
  const Case cases[] = {{"/../../etc/passwd", "x"},
                        {"http://evil.example/x", "x"},
                        {"/ok", "../x"},
                        {"/ok", "a/b"},
                        {"/a/./b", "x"},
                        {"/./x", "x"}};
  for (const Case& c : cases) {
    EXPECT_EQ(-1, download.StartDownload(sim->PlainHostPort(), c.remote, ".doc", local, c.name,
                                         "exe", "", "", "", ""))
        << c.remote << " " << c.name;
    // The refusal comes before a download begins, so the state stays 0 and does not become -1, and
    // the same object can be tried with the next name.
    EXPECT_EQ(0, download.GetState());
  }
  EXPECT_TRUE(sim->Requests().empty());
}

TEST_F(DownloadTest, TheWorkerNeverOutlivesItsObject) {
  Put("Slow.doc", Bytes(1000, 1));
  // The service stalls far longer than the bound below: a worker that were waited for to
  // the end would show, however slow the machine.
  ASSERT_TRUE(sim->SetFailure("slow", 500, 60000, "Slow"));
  const auto start = Clock::now();
  {
    CMyDownloadClass download;
    ASSERT_EQ(0, download.StartDownload(sim->PlainHostPort(), "/Slow", ".doc", local, "Slow", "exe",
                                        "", "", "", ""));
    // Gives the worker time to get into the stalled request, so that the destructor meets a
    // running transfer and not one that has yet to begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(download.IsRunning());
  }  // the destructor stops the worker and waits for it
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(NothingOf(local + "/Slow.exe"));
}

TEST_F(DownloadTest, RecordingsAreFetchedByTheirNormalisedPath) {
  const std::string wav = Bytes(40000, 5);
  Put("msgs/1234.wav", wav);
  CParvistoPDoc& doc = Doc();
  doc.AudioPath = "C:\\Parvisto\\Audio\\";
  fs::create_directories(pv::MapPath(doc.AudioPath));
  const std::string target = "C:\\Parvisto\\Audio\\1234.wav";

  // One leading ".." is dropped and backslashes become slashes, so ..\msgs\1234.wav is requested
  // as /msgs/1234.wav. The target keeps its Windows form, and MapPath gives the place where the
  // file really lies.
  EXPECT_EQ(target, doc.DownloadVoiceFile("..\\msgs\\1234.wav", target));
  EXPECT_TRUE(ReadFile(pv::MapPath(target)) == wav);
  auto requests = sim->Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("/msgs/1234.wav", requests[0].path);
  EXPECT_EQ("GetWebFile/1.0", requests[0].userAgent);

  // Over one connection for many, as Send/Receive fetches them.
  auto connection = doc.CreateAudioConnection();
  EXPECT_EQ(target, doc.DownloadVoiceFile("msgs\\1234.wav", target, connection.get()));
  // A missing recording on the shared connection gives an empty result and leaves no file.
  EXPECT_EQ("", doc.DownloadVoiceFile("..\\msgs\\9999.wav", "C:\\Parvisto\\Audio\\9999.wav",
                                      connection.get()));
  EXPECT_TRUE(NothingOf(pv::MapPath("C:\\Parvisto\\Audio\\9999.wav")));

  // Cleared so that the empty list below speaks for the next two calls alone: one climbs two
  // levels on the host, the other leaves the audio folder through its target. Both are refused
  // before a request is sent.
  ASSERT_TRUE(sim->ClearRequests());
  EXPECT_EQ("", doc.DownloadVoiceFile("..\\..\\secret.wav", target));
  EXPECT_EQ("", doc.DownloadVoiceFile("msgs\\1234.wav", "C:\\Parvisto\\Audio\\..\\x.wav"));
  EXPECT_TRUE(sim->Requests().empty());
}

TEST_F(DownloadTest, TheTestMessageGoesIntoTheAudioFolderMadeWhenMissing) {
  Put("testmessage.wav", "RIFF-test");
  CParvistoPDoc& doc = Doc();
  doc.AudioPath = "C:\\Parvisto\\NewAudio";
  // Makes only the parent folder, so NewAudio itself is missing at the first call. That call also
  // adds the closing backslash to AudioPath.
  fs::create_directories(pv::MapPath("C:\\Parvisto\\"));
  // The folder is missing: the failure is logged, the folder made, and the next try works.
  EXPECT_EQ("", doc.DownloadTestMessage(0, "testmessage.wav", 0));
  EXPECT_EQ("C:\\Parvisto\\NewAudio\\", doc.AudioPath);
  EXPECT_NE(std::string::npos, Log().find("Audio folder created: C:\\Parvisto\\NewAudio\\"));
  EXPECT_EQ("C:\\Parvisto\\NewAudio\\testmessage.wav",
            doc.DownloadTestMessage(0, "testmessage.wav", 0));
  EXPECT_EQ("RIFF-test", ReadFile(pv::MapPath("C:\\Parvisto\\NewAudio\\testmessage.wav")));
  // With a number other than 0 the file is saved under that number; with 0 it keeps the name it
  // has on the host.
  EXPECT_EQ("C:\\Parvisto\\NewAudio\\5001.wav",
            doc.DownloadTestMessage(5001, "testmessage.wav", 0));

  EXPECT_EQ("", doc.DownloadTestMessage(0, "missing.wav", 0));
  EXPECT_NE(std::string::npos, Log().find("Failed to download voice file. Status : 404"));
}

TEST_F(DownloadTest, DownloadFileFetchesOneObjectOfTheWebHost) {
  Put("PVUpdate5.exe", "MZ-program");
  CParvistoPDoc& doc = Doc();
  const std::string target = local + "/PVUpdate5.exe";
  // Success gives back the target path and failure an empty string, with the HTTP status in the
  // log.
  EXPECT_EQ(target, doc.DownloadFile(target, "/PVUpdate5.exe", 0));
  EXPECT_EQ("MZ-program", ReadFile(target));
  EXPECT_EQ("", doc.DownloadFile(local + "/Missing.exe", "/Missing.exe", 0));
  EXPECT_NE(std::string::npos,
            Log().find("Failed to download file: " + local + "/Missing.exe Status : 404"));
  EXPECT_TRUE(NothingOf(local + "/Missing.exe"));
}

// A download that arrived whole but cannot be put in place under its name is a failed
// download, and nothing of it is left beside the name.
TEST_F(DownloadTest, ADownloadThatCannotBePutInPlaceIsNotReportedAsSaved) {
  Put("PVUpdate5.exe", "MZ-program");
  Put("Tool.doc", "MZ-tool");
  CParvistoPDoc& doc = Doc();
  const std::string target = local + "/PVUpdate5.exe";
  // The target becomes a folder with an entry named keep, which a file cannot be renamed onto. The
  // transfer itself succeeds and only the last step fails.
  ASSERT_TRUE(BlockRenameOnto(target));
  EXPECT_EQ("", doc.DownloadFile(target, "/PVUpdate5.exe", 0));
  EXPECT_NE(std::string::npos,
            Log().find("Failed to download " + target + " - cannot move the download into place"));
  // NothingOf does not fit here because the blocking folder exists under the target name. The
  // ".part" file must be gone, and the folder's content must be untouched.
  EXPECT_FALSE(fs::exists(target + ".part"));
  EXPECT_TRUE(fs::exists(target + "/keep"));

  // The same block for the background downloader, which has to report it as state -1 with an error
  // text, since its caller sees no returned path.
  ASSERT_TRUE(BlockRenameOnto(local + "/Tool.exe"));
  CMyDownloadClass download;
  ASSERT_EQ(0, download.StartDownload(sim->PlainHostPort(), "/Tool", ".doc", local, "Tool", "exe",
                                      "", "", "", ""));
  EXPECT_EQ(-1, WaitForState(download));
  EXPECT_NE(std::string::npos, download.GetErrorText().find("cannot move the download into place"))
      << download.GetErrorText();
  EXPECT_FALSE(fs::exists(local + "/Tool.exe.part"));
}

}  // namespace
