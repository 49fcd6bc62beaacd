// The real and the settable clock.
#include "platform/system/clock.h"

#include <ctime>

#include "core/dates.h"

namespace shiplog::sys {
namespace {

std::string TwoDigits(int v) { return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; }

std::string TimeText(int64_t secondsOfDay) {
  int s = static_cast<int>(secondsOfDay);
  return TwoDigits(s / 3600) + ":" + TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60);
}

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

}  // namespace

std::string SystemClock::Today() {
  std::tm tm = LocalNow();
  return TwoDigits(tm.tm_mon + 1) + "-" + TwoDigits(tm.tm_mday) + "-" +
         TwoDigits((tm.tm_year + 1900) / 100) + TwoDigits((tm.tm_year + 1900) % 100);
}

std::string SystemClock::TimeOfDay() {
  std::tm tm = LocalNow();
  // A leap second (60) is shown as 59 so that the text stays a valid time of day.
  return TimeText(tm.tm_hour * 3600 + tm.tm_min * 60 + (tm.tm_sec > 59 ? 59 : tm.tm_sec));
}

SettableClock::SettableClock(std::string today, std::string time)
    : today_(std::move(today)), time_(std::move(time)) {}

void SettableClock::Advance(int64_t seconds) {
  if (seconds <= 0) return;
  int64_t total = SecondsBetween(time_, "") + seconds;
  int64_t days = total / 86400;
  time_ = TimeText(total % 86400);
  if (days > 0) {
    int32_t n = DateToDays(today_);
    if (n != 0) today_ = DaysToDate(static_cast<int32_t>(n + days));
  }
}

}  // namespace shiplog::sys
