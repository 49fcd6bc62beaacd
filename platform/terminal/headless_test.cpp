#include "platform/terminal/headless.h"

#include <gtest/gtest.h>

namespace shiplog::term {
namespace {

std::string DrainKeys(HeadlessTerminal& t) {
  std::string s;
  KeyEvent k;
  while (t.ReadKey(k)) s += std::to_string(k.Scan) + "/" + std::to_string(k.Ascii) + "/" + std::to_string(k.Shift) + " ";
  return s;
}

TEST(Headless, ScriptParsesIntoPcKeys) {
  struct Case {
    const char* Script;
    const char* Keys;
  };
  const Case cases[] = {
      {"<F8>abc<Enter><Esc><Alt-R><Down>", "66/0/0 30/97/0 48/98/0 46/99/0 28/13/0 1/27/0 19/0/8 80/0/0 "},
      {"A<lt>b", "30/65/2 51/60/2 48/98/0 "},
      {"<KpEnter><Ctrl-Break><F10><f1>", "224/13/0 0/0/4 68/0/0 59/0/0 "},
      {"<Bksp><CtrlBksp><Tab><Space>", "14/8/0 14/127/4 15/9/0 57/32/0 "},
      {"<Home><End><PgUp><PgDn><Ins><Del><Up><Left><Right>", "71/0/0 79/0/0 73/0/0 81/0/0 82/0/0 83/0/0 72/0/0 75/0/0 77/0/0 "},
      {"<alt-d><Alt-C><Alt-B><Alt-L><Alt-1><Ctrl-Y>", "32/0/8 46/0/8 48/0/8 38/0/8 120/0/8 21/25/4 "},
      {"<Key 72,224>é", "72/224/0 0/130/0 "},
  };
  for (const Case& c : cases) {
    HeadlessTerminal t;
    std::string error;
    ASSERT_TRUE(t.PushScript(c.Script, &error)) << c.Script << ": " << error;
    EXPECT_EQ(DrainKeys(t), c.Keys) << c.Script;
  }
}

TEST(Headless, BytesComeThroughTheTerminalDecoderAsTheKeysTheyType) {
  // A scan after F1, its CR LF one Enter, and a lone ESC at the end (input then pauses).
  HeadlessTerminal bytes, script;
  bytes.PushBytes("\x1bOPA3 z\r\n\x1b");
  ASSERT_TRUE(script.PushScript("<F1>A3 z<Enter><Esc>"));
  const std::string keys = DrainKeys(script);
  EXPECT_EQ(keys, "59/0/0 30/65/2 4/51/0 57/32/0 44/122/0 28/13/0 1/27/0 ");
  EXPECT_EQ(DrainKeys(bytes), keys);
}

TEST(Headless, MalformedScriptQueuesNothing) {
  const char* bad[] = {"ab<Bogus>", "<F8", "<F11x>", "<Click 5>", "<Key 300,1>", "<Wait -5>", "x€"};
  for (const char* script : bad) {
    HeadlessTerminal t;
    std::string error;
    EXPECT_FALSE(t.PushScript(script, &error)) << script;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(t.PendingEvents(), 0u) << script;
  }
}

TEST(Headless, MouseChangesComeInScriptOrder) {
  HeadlessTerminal t;
  ASSERT_TRUE(t.PushScript("<Click 5,10><RPress 2,3><Move 4,4><RRelease 4,4>x"));
  KeyEvent k;
  EXPECT_FALSE(t.PeekKey(k));  // a mouse change is ahead of the key
  struct Expect {
    int Buttons, Row, Col;
  };
  const Expect steps[] = {{1, 5, 10}, {0, 5, 10}, {2, 2, 3}, {2, 4, 4}, {0, 4, 4}};
  for (const Expect& e : steps) {
    const MouseState m = t.ReadMouse();
    EXPECT_EQ(m.Buttons, e.Buttons);
    EXPECT_EQ(m.Row, e.Row);
    EXPECT_EQ(m.Col, e.Col);
  }
  ASSERT_TRUE(t.PeekKey(k));
  EXPECT_EQ(k.Ascii, 'x');
}

TEST(Headless, UnreadMouseChangesHappenWhileTheProgramIdles) {
  HeadlessTerminal t;
  ASSERT_TRUE(t.PushScript("<Click 1,1>q"));
  KeyEvent k;
  int waits = 0;
  while (!t.ReadKey(k)) {
    t.IdleWait(20);
    ASSERT_LT(++waits, 10);
  }
  EXPECT_EQ(k.Ascii, 'q');
  EXPECT_EQ(t.ReadMouse().Buttons, 0);
}

TEST(Headless, WaitingPastTheScriptThrowsInsteadOfHanging) {
  HeadlessTerminal t;
  t.PushText("k");
  KeyEvent k;
  ASSERT_TRUE(t.ReadKey(k));
  const int64_t before = t.MonotonicMs();
  EXPECT_THROW(
      {
        for (;;) {
          if (!t.ReadKey(k)) t.IdleWait(20);
        }
      },
      ScriptExhausted);
  EXPECT_GE(t.MonotonicMs() - before, 10 * 60 * 1000);
  EXPECT_LT(t.MonotonicMs() - before, 11 * 60 * 1000);
}

TEST(Headless, SpinningPollWithoutIdleAlsoEnds) {
  HeadlessTerminal t;
  t.SetIdleLimitMs(5000);
  KeyEvent k;
  EXPECT_THROW({ while (!t.PeekKey(k)) {} }, ScriptExhausted);
}

TEST(Headless, PauseHoldsBackTheNextKey) {
  HeadlessTerminal t;
  ASSERT_TRUE(t.PushScript("<Wait 100>z"));
  KeyEvent k;
  const int64_t start = t.MonotonicMs();
  while (!t.ReadKey(k)) t.IdleWait(20);
  EXPECT_EQ(k.Ascii, 'z');
  EXPECT_GE(t.MonotonicMs() - start, 100);
}

TEST(Headless, DelayLoopEndsWhileKeysWaitUnread) {
  HeadlessTerminal t;
  t.PushText("typed ahead");
  const int64_t start = t.MonotonicMs();
  int waits = 0;
  while (t.MonotonicMs() - start < 20) {
    t.IdleWait(20);
    ASSERT_LT(++waits, 100);
  }
  EXPECT_EQ(t.PendingEvents(), 11u);
}

// A wait for text holds back the keys behind it until the screen shows the text, and a
// screen that never shows it ends the run with the text named.
TEST(Headless, AwaitHoldsKeysUntilTheScreenShowsTheText) {
  HeadlessTerminal t;
  t.SetIdleLimitMs(1000);
  t.PushAwait("READY");
  t.PushText("x");
  t.PushAwait("NEVER");
  t.PushText("y");
  DisplayMemory d;
  t.Present(d);
  KeyEvent k;
  EXPECT_FALSE(t.ReadKey(k));
  for (int i = 0; i < 5; ++i) t.IdleWait(20);
  EXPECT_FALSE(t.ReadKey(k));
  const char* text = "is READY now";
  for (int col = 0; text[col] != 0; ++col) d.Set(12, 40 + col, static_cast<uint8_t>(text[col]), 0x1F);
  t.Present(d);
  ASSERT_TRUE(t.ReadKey(k));
  EXPECT_EQ(k.Ascii, 'x');
  try {
    for (;;) {
      if (!t.ReadKey(k)) t.IdleWait(20);
    }
  } catch (const ScriptExhausted& e) {
    EXPECT_STREQ(e.what(), "the screen never showed \"NEVER\"");
  }
  EXPECT_EQ(t.PendingEvents(), 2u);
}

TEST(Headless, ClockRollsOverMidnightAndYearEnd) {
  HeadlessTerminal t;
  t.SetClock(2024, 12, 31, 23, 59, 59);
  t.AdvanceClock(2500);
  const ClockReading r = t.Now();
  EXPECT_EQ(r.Year, 2025);
  EXPECT_EQ(r.Month, 1);
  EXPECT_EQ(r.Day, 1);
  EXPECT_EQ(r.Hour, 0);
  EXPECT_EQ(r.Second, 1);
  EXPECT_EQ(r.Millisecond, 500);
  t.SetClock(2024, 2, 28, 12, 0, 0);
  t.AdvanceClock(24LL * 3600 * 1000);
  EXPECT_EQ(t.Now().Day, 29);  // leap year
}

TEST(Headless, ScreenTextShowsGlyphsAndAttributes) {
  HeadlessTerminal t;
  DisplayMemory d;
  EXPECT_EQ(t.RowText(1), std::string(80, ' '));
  d.Set(1, 1, 201, 0x1F);
  d.Set(1, 2, 0, 0x70);
  d.Set(1, 80, 'Z', 0x07);
  t.Present(d);
  EXPECT_EQ(t.RowText(1), "╔" + std::string(78, ' ') + "Z");
  EXPECT_EQ(t.RowBytes(1), std::string("\xC9") + '\0' + std::string(77, ' ') + "Z");
  EXPECT_EQ(t.RowAttrs(1).substr(0, 6), "1F7007");
  EXPECT_EQ(t.PresentCount(), 1);
}

TEST(Headless, DisplayMemoryIgnoresCellsOffTheScreen) {
  DisplayMemory d;
  d.Set(0, 1, 'x', 0x1F);
  d.Set(26, 1, 'x', 0x1F);
  d.Set(1, 81, 'x', 0x1F);
  EXPECT_EQ(d, DisplayMemory());
  EXPECT_EQ(d.Char(0, 0), ' ');
  EXPECT_EQ(d.Attr(30, 90), 0x07);
}

}  // namespace
}  // namespace shiplog::term
