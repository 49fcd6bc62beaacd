// The system date and time: today's date as "MM-DD-YYYY" for the date dialogs and the time of
// day "hh:mm:ss" for timed waits. The real clock reads the local time; the settable one is for
// tests. Nothing else here: no timers, no sleeping.
#pragma once

#include <cstdint>
#include <string>

namespace shiplog::sys {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string Today() = 0;      // "MM-DD-YYYY"
  virtual std::string TimeOfDay() = 0;  // "hh:mm:ss", 24-hour
};

// Local date and time of the machine.
class SystemClock : public Clock {
 public:
  std::string Today() override;
  std::string TimeOfDay() override;
};

// A clock that shows what it was set to and moves only when told.
class SettableClock : public Clock {
 public:
  SettableClock(std::string today = "01-01-2000", std::string time = "12:00:00");
  std::string Today() override { return today_; }
  std::string TimeOfDay() override { return time_; }
  void Set(std::string today, std::string time) {
    today_ = std::move(today);
    time_ = std::move(time);
  }
  // Moves the time on by `seconds` (0 or more), passing midnight into the next day.
  void Advance(int64_t seconds);

 private:
  std::string today_, time_;
};

}  // namespace shiplog::sys
