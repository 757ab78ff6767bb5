// Two workstations starting the first run of the day at the same moment, each a child
// process of the test on its own connections.
#include <sys/wait.h>
#include <unistd.h>

#include "tests/core_db/DbFixture.h"

namespace {

using RaceTest = DbTest;

// Each round puts back yesterday's date and a row in each of two day tables, then forks both
// starts from that same state. Both must return 1, though only one of them may do the rollover.
TEST_F(RaceTest, TwoWorkstationsStartingTogetherRollOverOnce) {
  Doc().DisableCompact = 0;
  for (int round = 1; round <= 20; ++round) {
    ASSERT_TRUE(Exec(
        "DELETE FROM [Date]; INSERT INTO [Date] VALUES ('2026-12-16');"
        "INSERT INTO CurrentDay (RecID) VALUES ('c'); INSERT INTO Temp2 (RecID) VALUES ('t');"));
    // No connection is open across the fork, because a SQLite connection must not be carried into
    // a child process.
    Doc().CloseDatabase();
    int go[2];
    ASSERT_EQ(0, pipe(go));
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
      Doc().WSID = 11 + k;
      children[k] = fork();
      if (children[k] == 0) {
        close(go[1]);
        char byte;
        (void)read(go[0], &byte, 1);  // both start when the pipe closes
        const bool opened = Doc().OpenCurrentDay("PV_DATA_P") == 1 &&
                            Doc().OpenDateTable("PV_DATA_P") == 1 &&
                            Doc().OpenADOConnection("PV_DATA_P") == 1;
        // _exit skips gtest and the fixture's destructors, which belong to the parent. Status 99
        // marks a failed open.
        _exit(opened ? Doc().FirstTimeRunToday() : 99);
      }
    }
    close(go[0]);
    // This closes the last write end, so both blocked reads return end of file together.
    close(go[1]);
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "round " << round;
    }
    const std::string log = Log();
    size_t rolled = 0;
    for (size_t at = log.find("New Day succeeded"); at != std::string::npos;
         at = log.find("New Day succeeded", at + 1))
      ++rolled;
    // The log keeps the lines of earlier rounds, so after round 3 exactly 3 successes are due.
    EXPECT_EQ(static_cast<size_t>(round), rolled) << "round " << round;
    EXPECT_EQ(std::string::npos, log.find("New Day failed")) << "round " << round;
    EXPECT_EQ("0|1|2026-12-17\n",
              Dump("SELECT (SELECT COUNT(*) FROM CurrentDay), (SELECT COUNT(*) FROM [Date]), "
                   "(SELECT [Date] FROM [Date])"))
        << "round " << round;
    if (HasFailure()) {
      std::cout << log;
      break;
    }
  }
}

}  // namespace
