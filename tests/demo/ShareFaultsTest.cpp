// The shared folder fails the real program while its Send/Receive waits for a slowed
// service: the database's folder turned read-only (a share whose rights changed), the
// database file moved away (removed, or the share disconnected), or the disk of the day
// log full. The office reads what happened, in words, and what to do; once the folder is
// back as it was, the next Send/Receive sends every call, none of them twice, and the log
// says how many of its lines were lost.
#include <gtest/gtest.h>

#include <sched.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "testing/demo/PrivateMounts.h"
#include "testing/demo/SharedFolderDay.h"

namespace {

using shareddemo::DayOptions;
using shareddemo::SharedFolderDay;

using shareddemo::Joined;

class ShareFaultsDay : public ::testing::Test {
 protected:
  void SetUp() override {
    // The read-only folder is a mount of this test's own namespace, which the program's
    // processes share; the test runs as a user that any permission would let write.
    std::string why;
    if (!shareddemo::OwnMountNamespace(&why)) GTEST_SKIP() << why;
    options.program = PV_PROGRAM_FILE;
    options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
    options.schemaFile = PV_SCHEMA_FILE;
    // Three batches of calls.
    options.pupils = 400;
    options.absent = 54;
    options.late = 6;
    options.programTimeoutSec = 180;
    options.requestTimeoutSec = 20;
    options.dayFile = "share/day.db";
    day = std::make_unique<SharedFolderDay>(options);
    share = day->File("share");
    std::filesystem::create_directories(share);
    std::string error;
    ASSERT_TRUE(day->Prepare(&error, false)) << error;
  }
  void TearDown() override {
    if (readOnly) umount2(share.c_str(), MNT_DETACH);
    if (!logDisk.empty()) umount2(logDisk.c_str(), MNT_DETACH);
    day.reset();
  }

  // The folder as this computer sees it from now on: read-only. The program's open
  // handles keep writing where they are; every file it opens or makes there is refused.
  bool MakeReadOnly() {
    readOnly = mount(share.c_str(), share.c_str(), nullptr, MS_BIND, nullptr) == 0;
    return readOnly &&
           mount(nullptr, share.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  void MakeWritable() {
    if (readOnly) umount2(share.c_str(), MNT_DETACH);
    readOnly = false;
  }

  // Workstation 1's log folder on a small disk of its own.
  bool MountLogDisk() {
    const std::string folder = day->File("shared/drives/s/Data/Parvisto/Logs1");
    std::string why;
    if (!shareddemo::MountSmallDisk(folder, "1m", &why)) return false;
    logDisk = folder;
    return true;
  }
  // Fills the log's disk to the last byte.
  void FillLogDisk() {
    std::ofstream filler(logDisk + "/filler", std::ios::binary);
    const std::string block(4096, '\0');
    for (int i = 0; i < 1024 && filler.write(block.data(), block.size()); ++i) {
    }
    filler.close();
    std::ofstream last(logDisk + "/filler2", std::ios::binary);
    for (int i = 0; i < 4096 && last.put('\0'); ++i) {
    }
    last.close();
    // The log open on the disk may still have room in its last block, as many bytes as the
    // lines before happened to leave: that room is taken too (line ends, which read as
    // empty lines), so that the next line of the log is the one that meets the full disk.
    for (const auto& entry : std::filesystem::directory_iterator(logDisk)) {
      if (entry.path().extension() != ".txt") continue;
      const int fd = open(entry.path().c_str(), O_WRONLY | O_APPEND);
      if (fd < 0) continue;
      for (int i = 0; i < 65536 && write(fd, "\n", 1) == 1; ++i) {
      }
      close(fd);
    }
  }
  void EmptyLogDisk() {
    std::filesystem::remove(logDisk + "/filler");
    std::filesystem::remove(logDisk + "/filler2");
  }

  // The end of workstation 1's log, for a failure's report.
  std::string LogTail() {
    const std::string log = day->LogText(1);
    return log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
  }

  // Back as it was, Send/Receive is pressed until every call has gone (what was in flight
  // is asked about once it may be): each call reached the service once.
  void ExpectEveryCallSentOnce(const std::string& name, const SharedFolderDay::Press& first) {
    std::string shown = "first: " + Joined(first.shown);
    for (int press = 0; press < 2; ++press) {
      day->WaitForHeldCalls();
      const SharedFolderDay::Press again =
          day->PressOnce(1, shareddemo::kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\n");
      EXPECT_TRUE(again.clean) << Joined(again.shown);
      shown += " then: " + Joined(again.shown);
    }
    int received = 0, twice = 0, notSent = 0;
    day->CountCalls(&received, &twice, &notSent);
    EXPECT_LT(40, received);
    EXPECT_EQ(0, twice);
    EXPECT_EQ(0, notSent);
    std::printf("%s: shown %s; calls received %d, twice %d, not sent %d\n", name.c_str(),
                shown.c_str(), received, twice, notSent);
  }

  DayOptions options;
  std::unique_ptr<SharedFolderDay> day;
  std::string share;
  bool readOnly = false;
  std::string logDisk;
};

TEST_F(ShareFaultsDay, SendReceiveSaysWhereItsDatabaseWentAndSendsNothingTwice) {
  const std::string file = day->File(options.dayFile), away = file + ".away";
  struct Case {
    const char* name;
    std::function<bool()> takeAway;
    std::function<void()> putBack;
    const char* said;
  } const cases[] = {
      {"its folder turned read-only", [&] { return MakeReadOnly(); }, [&] { MakeWritable(); },
       "on this computer the database can only be read, not changed"},
      {"the file moved away",
       [&] {
         std::error_code ec;
         std::filesystem::rename(file, away, ec);
         return !ec;
       },
       [&] {
         std::error_code ec;
         std::filesystem::rename(away, file, ec);
       },
       "the database file is no longer there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    day->NewDay(1);
    ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
    ASSERT_TRUE(day->PressOnce(1, shareddemo::kGetAbsent, "IDOK\n").clean);
    bool takenAway = false;
    // Each request takes most of the time-out: the database goes while one is in flight.
    const SharedFolderDay::Press press = day->SendWhile(12000, [&] { takenAway = c.takeAway(); });
    c.putBack();
    ASSERT_EQ("", press.problems);
    ASSERT_TRUE(takenAway);
    EXPECT_TRUE(press.clean) << Joined(press.shown);
    bool said = false;
    for (const std::string& text : press.shown)
      said = said || (text.find(c.said) != std::string::npos &&
                      text.find("Send/Receive again") != std::string::npos);
    EXPECT_TRUE(said) << Joined(press.shown) << "\n" << LogTail();
    ExpectEveryCallSentOnce(c.name, press);
  }
}

// The day log's disk fills while Send/Receive waits for the service, and has room again
// later in the same upload: the office is told once, the upload goes on, and the log
// says how many of its lines were lost.
TEST_F(ShareFaultsDay, ALogDiskThatFillsDuringSendReceiveIsSaidAndLosesNoWork) {
  day->NewDay(1);
  ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
  ASSERT_TRUE(day->PressOnce(1, shareddemo::kGetAbsent, "IDOK\n").clean);
  ASSERT_TRUE(MountLogDisk()) << strerror(errno);
  const char* const kSaid = "could not write to its day log";
  shareddemo::RunningStart upload;
  bool told = false;
  const SharedFolderDay::Press press = day->SendWhile(
      6000,
      [&] {
        FillLogDisk();
        while (upload.pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Room again once the office has been told (the reply to the request in flight
        // brings lines to write).
        for (int i = 0; i < 6000 && !told; ++i) {
          told = shareddemo::ReadAll(upload.errors).find(kSaid) != std::string::npos;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EmptyLogDisk();
      },
      &upload);
  ASSERT_EQ("", press.problems);
  EXPECT_TRUE(told);
  EXPECT_TRUE(press.clean) << Joined(press.shown);
  int saidTimes = 0;
  for (const std::string& text : press.shown) saidTimes += text.find(kSaid) != std::string::npos;
  EXPECT_EQ(1, saidTimes) << Joined(press.shown);
  EXPECT_EQ(1u, press.shown.size()) << Joined(press.shown);
  EXPECT_NE(std::string::npos,
            day->LogText(1).find(" line(s) of this log could not be written from "))
      << LogTail();
  ExpectEveryCallSentOnce("the log's disk full", press);
}

}  // namespace
