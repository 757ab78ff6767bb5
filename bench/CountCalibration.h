// Whether an instruction count holds every thread's work, and no more: one piece of work
// of a fixed instruction count marked four ways, on the counting thread, on a thread
// started inside the mark, on a worker that worked before the mark and is woken inside it
// (as the program's download worker and its upload lock's beat run beside the thread that
// counts), and on a thread started after another one ended before the mark; and a piece of
// database work counted alone and counted again after the same work ran uncounted just
// before the mark. Counted under callgrind (bench/count-instructions.sh), each kind comes
// out alike only when the count takes in every thread's instructions since the mark and
// none from before it; each is a little above the work itself by the starting and waking
// around it.
#pragma once

#include <sqlite3.h>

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

// A fixed piece of database work: rows written to a database in memory and read back.
inline void KnownDatabaseWork(int rows) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE Work (Number INTEGER, Name TEXT)", nullptr, nullptr, nullptr);
  sqlite3_stmt* write = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Work VALUES (?, ?)", -1, &write, nullptr);
  for (int i = 0; i < rows; ++i) {
    const std::string name = "row " + std::to_string(i);
    sqlite3_bind_int(write, 1, i);
    sqlite3_bind_text(write, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(write);
    sqlite3_reset(write);
  }
  sqlite3_finalize(write);
  sqlite3_stmt* read = nullptr;
  sqlite3_prepare_v2(db, "SELECT Name FROM Work ORDER BY Name", -1, &read, nullptr);
  while (sqlite3_step(read) == SQLITE_ROW) {
  }
  sqlite3_finalize(read);
  sqlite3_close(db);
}

// The marks, "<prefix> | calibration, <where> | known work" and "... | known database
// work".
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

  const int rows = 3000;
  KnownDatabaseWork(rows);  // once first, so that both counts find the library's code ready
  CountFrom();
  KnownDatabaseWork(rows);
  CountTo(mark + "alone | known database work");
  KnownDatabaseWork(rows);
  KnownDatabaseWork(rows);
  CountFrom();
  KnownDatabaseWork(rows);
  CountTo(mark + "after the same work uncounted | known database work");
}

}  // namespace bench
