// The shared database taken away while the real program's Send/Receive waits for a slowed
// service: its folder turned read-only (a share whose rights changed), or the file moved
// away (removed, or the share disconnected). The office reads which of the two it is, in
// words, and what to do; once the database is back as it was, the next Send/Receive sends
// every call, none of them twice.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "testing/demo/SharedFolderDay.h"

namespace {

using shareddemo::DayOptions;
using shareddemo::SharedFolderDay;

std::string Joined(const std::vector<std::string>& shown) {
  std::string out;
  for (const std::string& text : shown) out += "<" + text + "> ";
  return out;
}

class DatabaseGoneDay : public ::testing::Test {
 protected:
  void SetUp() override {
    // The read-only folder is a mount of this test's own namespace, which the program's
    // processes share; the test runs as a user that any permission would let write.
    if (unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace: " << strerror(errno);
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "mounts cannot be kept private: " << strerror(errno);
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

  DayOptions options;
  std::unique_ptr<SharedFolderDay> day;
  std::string share;
  bool readOnly = false;
};

TEST_F(DatabaseGoneDay, SendReceiveSaysWhereItsDatabaseWentAndSendsNothingTwice) {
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
    const SharedFolderDay::Press press =
        day->SendWhile(12000, [&] { takenAway = c.takeAway(); });
    c.putBack();
    ASSERT_TRUE(takenAway);
    EXPECT_TRUE(press.clean) << Joined(press.shown);
    bool said = false;
    for (const std::string& text : press.shown)
      said = said || (text.find(c.said) != std::string::npos &&
                      text.find("Send/Receive again") != std::string::npos);
    const std::string log = day->LogText(1);
    EXPECT_TRUE(said) << Joined(press.shown) << "\n" << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);

    // Back as it was: what went before is known, what was in flight is asked about once
    // it may be, and the rest goes now.
    day->WaitForHeldCalls();
    const SharedFolderDay::Press again =
        day->PressOnce(1, shareddemo::kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\n");
    EXPECT_TRUE(again.clean) << Joined(again.shown);
    day->WaitForHeldCalls();
    const SharedFolderDay::Press last =
        day->PressOnce(1, shareddemo::kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\n");
    EXPECT_TRUE(last.clean) << Joined(last.shown);
    int received = 0, twice = 0, notSent = 0;
    day->CountCalls(&received, &twice, &notSent);
    EXPECT_LT(40, received);
    EXPECT_EQ(0, twice);
    EXPECT_EQ(0, notSent);
    std::printf("%s: shown %s; then: %s / %s; calls received %d, twice %d, not sent %d\n", c.name,
                Joined(press.shown).c_str(), Joined(again.shown).c_str(),
                Joined(last.shown).c_str(), received, twice, notSent);
  }
}

}  // namespace
