// Whether an instruction count holds every thread's work, and no more: one piece of work
// of a fixed instruction count marked four ways, on the counting thread, on a thread
// started inside the mark, on a worker that worked before the mark and is woken inside it
// (as the program's download worker and its upload lock's beat run beside the thread that
// counts), and on a thread started after another one ended before the mark. Counted under
// callgrind (bench/count-instructions.sh), the four come out alike only when the count
// takes in every thread's instructions since the mark and none from before it; each is a
// little above the work itself by the starting and waking around it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "bench/InstructionCount.h"

namespace bench {

// The fixed piece of work: the same instructions wherever it runs.
inline void KnownWork(long steps) {
  volatile long sum = 0;
  for (long i = 0; i < steps; ++i) sum = sum + i;
}

// The four marks, "<prefix> | calibration, <where> | known work".
inline void CountCalibration(const std::string& prefix, long steps = 1000000) {
  const std::string mark = prefix + " | calibration, ";
  CountFrom();
  KnownWork(steps);
  CountTo(mark + "the counting thread | known work");

  CountFrom();
  std::thread([steps] { KnownWork(steps); }).join();
  CountTo(mark + "a thread started inside the mark | known work");

  std::mutex mutex;
  std::condition_variable wake;
  int stage = 0;  // 1: worked before the mark, 2: work asked, 3: work done
  std::thread worker([&] {
    KnownWork(steps);
    std::unique_lock<std::mutex> lock(mutex);
    stage = 1;
    wake.notify_all();
    wake.wait(lock, [&] { return stage == 2; });
    KnownWork(steps);
    stage = 3;
    wake.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait(lock, [&] { return stage == 1; });
  }
  CountFrom();
  {
    std::unique_lock<std::mutex> lock(mutex);
    stage = 2;
    wake.notify_all();
    wake.wait(lock, [&] { return stage == 3; });
  }
  CountTo(mark + "a worker that worked before the mark | known work");
  worker.join();

  std::thread([steps] { KnownWork(3 * steps); }).join();
  CountFrom();
  std::thread([steps] { KnownWork(steps); }).join();
  CountTo(mark + "a thread after one that ended before the mark | known work");
}

}  // namespace bench
