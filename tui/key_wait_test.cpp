// The timed wait for a key on the headless terminal: what ends it (a key, the time, a quit) and
// how long it takes, across midnight too.
#include "tui/key_wait.h"

#include <gtest/gtest.h>

#include "platform/terminal/headless.h"

namespace shiplog::tui {
namespace {

class KeyWaitTest : public ::testing::Test {
 protected:
  KeyWaitTest() : screen(term) {
    term.SetIdleLimitMs(5 * 60 * 1000);
    InitScreenConfig(screen, cfg);
  }
  // A failed ASSERT returns from this helper only, so the calling test still goes on to its wait.
  void Script(std::string_view keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }

  // Declared before the screen, which is constructed from it: members are built in declaration
  // order.
  term::HeadlessTerminal term;
  Screen screen;
  ScreenConfig cfg{};
};

TEST_F(KeyWaitTest, AKeyEndsItWithItsCodesAndTheMouseDoesNot) {
  term.SetClock(2024, 3, 4, 10, 0, 0);
  // The click comes first, so a wait that it ended would return without the "o".
  Script("<Wait 1500><Click 10,30><Wait 500>o");
  std::string key;
  const int64_t start = term.MonotonicMs();
  EXPECT_TRUE(WaitKeyForSeconds(screen, cfg, 60, key));
  EXPECT_EQ(key, "o");
  EXPECT_EQ(cfg.Scan, ScanCodeOfChar('O'));
  EXPECT_EQ(cfg.Ascii, 'o');
  EXPECT_LT(term.MonotonicMs() - start, 5000);
}

TEST_F(KeyWaitTest, TheTimeRunsOutALittleAfterItsSecondsAcrossMidnightToo) {
  const struct {
    int Hour, Minute, Second;
    // The second case crosses midnight half way through its wait, the third after one second.
    int Seconds;
  } cases[] = {{10, 0, 0, 60}, {23, 59, 30, 60}, {23, 59, 59, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hour * 10000 + c.Minute * 100 + c.Second);
    term.SetClock(2024, 3, 4, c.Hour, c.Minute, c.Second);
    // Filled beforehand, so the check for an empty text shows that the wait clears what the caller
    // left in it.
    std::string key = "left over";
    const int64_t start = term.MonotonicMs();
    EXPECT_FALSE(WaitKeyForSeconds(screen, cfg, c.Seconds, key));
    EXPECT_TRUE(key.empty());
    const int64_t waited = term.MonotonicMs() - start;
    EXPECT_GT(waited, c.Seconds * 1000);
    // For 5 seconds the wait must last over 5000 and under 7500 ms: the count has to pass 5, and
    // idling between polls may add a little.
    EXPECT_LT(waited, (c.Seconds + 2) * 1000 + 500);
  }
}

TEST_F(KeyWaitTest, AQuitRequestEndsItAtOnce) {
  term.SetClock(2024, 3, 4, 10, 0, 0);
  // Asked for before the wait starts: the loop polls once, finds no key and returns false on its
  // first pass.
  term.RequestQuit();
  std::string key;
  const int64_t start = term.MonotonicMs();
  EXPECT_FALSE(WaitKeyForSeconds(screen, cfg, 60, key));
  EXPECT_LT(term.MonotonicMs() - start, 1000);
}

}  // namespace
}  // namespace shiplog::tui
