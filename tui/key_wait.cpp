// The timed wait for a key.
#include "tui/key_wait.h"

#include <cstdint>

#include "core/dates.h"

namespace shiplog::tui {
namespace {

constexpr int32_t kSecondsPerDay = 24 * 60 * 60;

}  // namespace

bool WaitKeyForSeconds(Screen& screen, ScreenConfig& cfg, int seconds, std::string& keyText) {
  const std::string start = TimeOfDay(screen);
  for (;;) {
    PollEvent(screen, cfg, keyText);
    if (!keyText.empty()) return true;
    int32_t elapsed = SecondsBetween(TimeOfDay(screen), start);
    // Past midnight the difference turns negative: from 23:59:30 to 00:00:10 it is 10 - 86370 =
    // -86360, and adding a day gives the true 40.
    if (elapsed < 0) elapsed += kSecondsPerDay;
    // Strictly more: a wait of 60 ends when the count reaches 61.
    if (elapsed > seconds || QuitRequested(screen)) return false;
    IdleWait(screen);
  }
}

}  // namespace shiplog::tui
