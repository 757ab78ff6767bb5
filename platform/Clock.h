#pragma once
#include <ctime>

namespace pv {

class IClock {
 public:
  virtual ~IClock() = default;
  virtual std::time_t Now() const = 0;
};

class CSystemClock : public IClock {
 public:
  std::time_t Now() const override;
};

// A clock that stands still until a test moves it.
class CFixedClock : public IClock {
 public:
  explicit CFixedClock(std::time_t now = 0) : m_now(now) {}
  std::time_t Now() const override { return m_now; }
  void Set(std::time_t now) { m_now = now; }
  void Advance(std::time_t seconds) { m_now += seconds; }

 private:
  std::time_t m_now;
};

// The clock the whole process reads; the system clock unless a test set another.
// SetClock(nullptr) returns to the system clock. The caller keeps ownership.
IClock& GetClock();
void SetClock(IClock* clock);

// Local time of `t` in the time zone of the process (TZ).
std::tm LocalTime(std::time_t t);

}  // namespace pv
