/*
 * Uploads log files from the Logs folder to a server simulator and checks how they are cut up,
 * what is refused and what happens when a piece fails. The fixture opens the wait window before
 * each test, because the upload reports its text and progress there. What the simulator joined
 * together is then compared with the bytes written to disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/WaitWindow.h"
#include "tests/server/ServerFixture.h"

namespace {

// Keeps every progress position, in order.
class PositionsWait : public CRecordingWaitWindow {
 public:
  // The base still records the position; the list adds the history, which shows how far the upload
  // got step by step.
  void SetPos(int p) override {
    CRecordingWaitWindow::SetPos(p);
    positions.push_back(p);
  }
  std::vector<int> positions;
};

class LogUploadTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    Doc().SetWaitWindow(&wait);
    StartSim();
    Doc().ShowWait("Uploading log files");
  }
  // The window goes before the document that points at it.
  void TearDown() override {
    Doc().CloseWait();
    Doc().SetWaitWindow(nullptr);
    ServerFixture::TearDown();
  }
  // Binary mode keeps the bytes exact, so the sizes and the comparison with the joined upload hold
  // on platforms that would translate line ends.
  void WriteLogFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(f.Prog("Logs/" + name), std::ios::binary);
    out << bytes;
  }
  // Returns what the simulator has put together from the pieces it accepted under this name. If
  // the request fails, the test is marked as failed but goes on with an empty string.
  std::string Joined(const std::string& name) {
    std::string joined;
    EXPECT_TRUE(sim->Control("log_upload", {{"name", name}}, &joined));
    return joined;
  }

  PositionsWait wait;
};

TEST_F(LogUploadTest, FileGoesInPiecesThatJoinUpToItByteForByte) {
  // A two-byte character across the first boundary, a zero byte, and the characters a
  // form body gives meaning to.
  std::string bytes;
  for (int i = 0; bytes.size() < 9000; ++i)
    bytes += "17-06-2026 09:15:0" + std::to_string(i % 10) +
             " WSID: 3\tbody=SchoolID=1&Name=A+B%26C \r\n";
  bytes.resize(9000);
  // Offsets 3999 and 4000 are the last byte of the first piece and the first byte of the second,
  // so the character is split between two requests. It survives only if pieces are cut and sent as
  // bytes.
  bytes.replace(3999, 2, "\xC3\xA9");
  bytes[5000] = '\0';
  WriteLogFile("17-06-2026.txt", bytes);

  EXPECT_TRUE(Doc().UploadLogFile("17-06-2026.txt")) << Log();
  const auto pieces = SentTo("LogUpload");
  ASSERT_EQ(3u, pieces.size());
  const size_t sizes[] = {4000, 4000, 1000};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sizes[i], pieces[i].Form("Log").size());
    EXPECT_EQ("1234", pieces[i].Form("SchoolID"));
    EXPECT_EQ("17-06-2026.txt", pieces[i].Form("FileName"));
  }
  EXPECT_EQ(bytes, Joined("17-06-2026.txt"));
  // Progress is the running total of bytes, 4000, then 8000, then 9000, against an upper limit
  // equal to the file size.
  EXPECT_EQ((std::vector<int>{4000, 8000, 9000}), wait.positions);
  EXPECT_EQ(9000, wait.upper);
  EXPECT_EQ("Complete", wait.first);
  EXPECT_FALSE(wait.progressVisible);
  EXPECT_NE(std::string::npos, Log().find("Log upload function: 17-06-2026.txt\r\n"));
}

TEST_F(LogUploadTest, EmptyMissingAndRefusedFiles) {
  WriteLogFile("empty.txt", "");
  std::filesystem::create_directories(f.Prog("Logs/folder.txt"));
  std::filesystem::create_directories(f.Prog("secret"));
  // This file does exist, so the refusal of its path below comes from the name and not from a
  // missing file.
  std::ofstream(f.Prog("secret/pw.txt")) << "password";
  struct Case {
    const char* name;
    bool result;
    const char* wait;
  } cases[] = {
      {"empty.txt", true, "Complete"},
      {"missing.txt", false, "Uploading log file: missing.txt"},
      {"../secret/pw.txt", false, "Uploading log file: ../secret/pw.txt"},
      {"..", false, "Uploading log file: .."},
      {"sub/x.txt", false, "Uploading log file: sub/x.txt"},
      {"sub\\x.txt", false, "Uploading log file: sub\\x.txt"},
      {"folder.txt", false, "Uploading log file: folder.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int failures = Count(Log(), "CFileException in Log upload: \r\n");
    EXPECT_EQ(c.result, Doc().UploadLogFile(c.name));
    EXPECT_EQ(c.wait, wait.first);
    EXPECT_EQ(failures + (c.result ? 0 : 1), Count(Log(), "CFileException in Log upload: \r\n"));
  }
  EXPECT_TRUE(SentTo("LogUpload").empty());
}

TEST_F(LogUploadTest, AFailedPieceStopsTheUpload) {
  WriteLogFile("big.txt", std::string(9000, 'x'));
  // The second piece gets a 500; the third is never sent.
  ASSERT_TRUE(sim->Set("log_fail_piece", "2"));
  EXPECT_FALSE(Doc().UploadLogFile("big.txt"));
  const auto pieces = SentTo("LogUpload");
  ASSERT_EQ(2u, pieces.size());
  EXPECT_EQ(500, pieces[1].status);
  // The position moves to 8000 although the second piece was refused, so it tells what was tried,
  // not what arrived. The simulator keeps just the first 4000 bytes.
  EXPECT_EQ((std::vector<int>{4000, 8000}), wait.positions);
  EXPECT_EQ(std::string(4000, 'x'), Joined("big.txt"));
  EXPECT_NE(std::string::npos, Log().find("Http error : 500"));
}

}  // namespace
