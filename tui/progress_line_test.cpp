// The progress row on the headless terminal: the text with its thousands, what the terminal is
// shown while the run goes on, the stop question and its answers, and the row put back.
#include "tui/progress_line.h"

#include <gtest/gtest.h>

#include "platform/terminal/headless.h"

namespace shiplog::tui {
namespace {

std::string Pad(std::string s) {
  s.resize(80, ' ');
  return s;
}

class ProgressLineTest : public ::testing::Test {
 protected:
  ProgressLineTest() : screen(term) {
    term.SetIdleLimitMs(2000);
    InitScreenConfig(screen, main);
    PrintAt(screen, help, 25, 1, 0x30);
    Present(screen);
  }
  void Script(std::string_view keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }

  term::HeadlessTerminal term;
  Screen screen;
  ScreenConfig main{};
  const std::string help = Pad(" THE MENU'S HELP LINE");
};

TEST(ProgressText, CountsWithThousands) {
  const struct {
    int64_t Done, Total;
    const char* Text;
  } cases[] = {
      {340, 1000, "Printing label 340 of 1,000"},
      {1, 1, "Printing label 1 of 1"},
      {1234567, 1234567, "Printing label 1,234,567 of 1,234,567"},
      {999, 100000, "Printing label 999 of 100,000"},
      {12, -1, "Printing label 12"},
      {0, 0, "Printing label 0 of 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressText("Printing label", c.Done, c.Total), c.Text);
  EXPECT_EQ(WithThousands(-1234), "-1,234");
  EXPECT_EQ(WithThousands(INT64_MIN), "-9,223,372,036,854,775,808");
}

TEST_F(ProgressLineTest, EachShowReachesTheTerminalAndTheRowComesBack) {
  {
    ProgressLine line(screen, main);
    line.Show("Printing label 1 of 2");
    // Shown on the terminal itself, not only in the display memory.
    EXPECT_EQ(term.RowText(25), Pad(" Printing label 1 of 2"));
    EXPECT_EQ(term.RowAttrs(25).substr(0, 4), "3030");
    // The next texts reach the terminal once the present interval has passed, not one by one.
    line.Show("Printing label 2 of 2");
    EXPECT_EQ(term.RowText(25), Pad(" Printing label 1 of 2"));
    EXPECT_EQ(term::DisplayRowText(screen.Display(), 25), Pad(" Printing label 2 of 2"));
    term.AdvanceClock(kProgressPresentEveryMs);
    line.ShowAt(40, "more", 0x0C);
    EXPECT_EQ(term.RowText(25).substr(0, 22), " Printing label 2 of 2");
    EXPECT_EQ(term.RowText(25).substr(39, 4), "more");
    EXPECT_EQ(term.RowAttrs(25).substr(78, 2), "0C");
    line.ShowAt(50, "now", 0x0C);
    line.PresentNow();
    EXPECT_EQ(term.RowText(25).substr(49, 3), "now");
  }
  EXPECT_EQ(term.RowText(25), help);
  EXPECT_EQ(term.RowAttrs(25).substr(0, 2), "30");
}

TEST_F(ProgressLineTest, EscapeAsksAndTheAnswerDecides) {
  const struct {
    const char* Keys;
    bool Stop;
  } cases[] = {
      {"<Esc>y", true},  {"<Esc>Y", true},  {"<Esc>n", false},
      {"<Esc><Esc>", false},                 // Escape again: go on
      {"<Esc>xq<Enter>Y", true},             // only Y and N answer
      {"a", false},                          // another key is dropped
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    term.ClearPending();
    Script(c.Keys);
    ProgressLine line(screen, main);
    line.Show("Printing label 3 of 9");
    EXPECT_EQ(line.StopWanted(), c.Stop);
    EXPECT_EQ(term.PendingEvents(), 0u);
    // The question is gone again once answered.
    EXPECT_EQ(term.RowText(25), Pad(" Printing label 3 of 9"));
  }
}

TEST_F(ProgressLineTest, EachLookTakesOneKey) {
  Script("x<Esc>y");
  ProgressLine line(screen, main);
  EXPECT_FALSE(line.StopWanted());
  EXPECT_EQ(term.PendingEvents(), 2u);
  EXPECT_TRUE(line.StopWanted());
  EXPECT_EQ(term.PendingEvents(), 0u);
}

TEST_F(ProgressLineTest, TheQuestionStandsBehindTheProgress) {
  Script("<Esc>");
  ProgressLine line(screen, main);
  line.Show("Printing label 340 of 1,000");
  EXPECT_THROW(line.StopWanted(), term::ScriptExhausted);
  EXPECT_EQ(term.RowText(25), Pad(" Printing label 340 of 1,000  stop after this one? "));
  EXPECT_EQ(term.RowAttrs(25).substr(2 * 30, 2), "0E");
}

TEST_F(ProgressLineTest, AFullRowKeepsTheQuestionOnIt) {
  Script("<Esc>");
  ProgressLine line(screen, main);
  line.Show(std::string(79, 'x'));
  EXPECT_THROW(line.StopWanted(), term::ScriptExhausted);
  EXPECT_EQ(term.RowText(25).substr(80 - kStopQuestion.size()), std::string(kStopQuestion));
}

}  // namespace
}  // namespace shiplog::tui
