// Linked into every school-day test: each case runs within one day. A case that might
// still run at midnight starts just after it, as the program rolls its day over then and
// the day the case set up would no longer be the program's.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/platform/BeforeMidnight.h"

namespace {

// The longest a case of a day takes on a machine whose every CPU is busy.
constexpr std::chrono::minutes kLongestCase{10};

class StartsOnADayItCanFinish : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    pv::testing::StartAfterMidnightIfNear(kLongestCase);
  }
};

const bool kListening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new StartsOnADayItCanFinish);
  return true;
}();

}  // namespace
