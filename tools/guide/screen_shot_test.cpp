#include "tools/guide/screen_shot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace shiplog::guide {
namespace {

const std::string kSite = std::string(SHIPLOG_SOURCE_DIR) + "/docs/guide/site";

GuideScript Parsed(const std::string& text) {
  GuideScript s;
  std::string error;
  EXPECT_TRUE(ParseGuideScript(text, s, error)) << error;
  return s;
}

// The fixture site reaches the screen: the day's first package with its charge from the
// committed charts, at the fixed date of every picture.
TEST(GuideScreenShot, RunsTheProgramOnTheFixtureSite) {
  term::DisplayMemory shown;
  std::string error;
  ASSERT_TRUE(TakeScreenShot(Parsed("<F8>\n@wait Customer Look Up\n"), kSite, shown, error)) << error;
  const std::string text = ScreenShotText(shown);
  EXPECT_NE(text.find("Reference #  : 10043"), std::string::npos) << text;  // the next default number
  ASSERT_TRUE(TakeScreenShot(Parsed("<Esc><F6>"), kSite, shown, error)) << error;
  EXPECT_NE(ScreenShotText(shown).find("BAYSIDE MARINE"), std::string::npos) << ScreenShotText(shown);
  // Two runs of one script leave the same screen.
  term::DisplayMemory again;
  ASSERT_TRUE(TakeScreenShot(Parsed("<Esc><F6>"), kSite, again, error)) << error;
  EXPECT_EQ(shown, again);
}

TEST(GuideScreenShot, ARunThatGoesWrongSaysHow) {
  const struct {
    const char* Script;
    const char* Error;
  } cases[] = {
      {"@wait NO SUCH TEXT\n<Enter>", "the screen never showed \"NO SUCH TEXT\""},
      {"<Alt-F>q", "the program ended: a picture is of the program waiting for keys"},
      {"@damage NOSUCH.DAT", "@damage NOSUCH.DAT: the site has no such file"},
  };
  for (const auto& c : cases) {
    term::DisplayMemory shown;
    std::string error;
    EXPECT_FALSE(TakeScreenShot(Parsed(c.Script), kSite, shown, error)) << c.Script;
    EXPECT_EQ(error, c.Error) << c.Script;
  }
  term::DisplayMemory shown;
  std::string error;
  EXPECT_FALSE(TakeScreenShot(Parsed("x"), "/nonexistent-guide-site", shown, error));
  EXPECT_NE(error.find("/nonexistent-guide-site/zones.csv"), std::string::npos) << error;
}

TEST(GuideScreenShot, EmptySiteStartsWithTheEmptyChartsWarning) {
  term::DisplayMemory shown;
  std::string error;
  ASSERT_TRUE(TakeScreenShot(Parsed("@site empty\n@wait - WARNING -"), kSite, shown, error)) << error;
  EXPECT_NE(ScreenShotText(shown).find("The rate chart and the zone chart are empty:"), std::string::npos);
}

TEST(GuideScreenShot, TextDropsTrailingBlanksAndEndsWithTheCursor) {
  term::DisplayMemory d;
  d.Set(1, 1, 'A', 0x07);
  d.Set(1, 3, 0xC4, 0x07);  // ─
  d.Set(1, 4, 0, 0x07);     // code 0 is a blank
  d.Set(1, 5, 'B', 0x07);
  d.Set(2, 80, 'Z', 0x07);
  d.CursorRow = 7;
  d.CursorCol = 12;
  const std::string text = ScreenShotText(d);
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1), "A \u2500 B\n" + std::string(79, ' ') + "Z\n");
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "cursor 7,12 underline\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 26);
  d.CursorStart = 0;
  EXPECT_NE(ScreenShotText(d).find("cursor 7,12 block\n"), std::string::npos);
  d.CursorVisible = false;
  EXPECT_NE(ScreenShotText(d).find("cursor hidden\n"), std::string::npos);
}

// The colours as xterm shows what the ncurses back end sends: PC blue is xterm's blue 0000EE,
// brown its dark yellow, a blinking attribute keeps its background of bits 4-6.
TEST(GuideScreenShot, PictureTakesTheTerminalsColours) {
  term::DisplayMemory d;
  d.Set(1, 1, 'x', 0x1E);  // yellow on blue
  d.Set(1, 2, 'y', 0x60);  // black on brown
  d.Set(1, 3, 'z', 0xCF);  // blinking bright white on red
  d.CursorStart = 0;
  const printer::ScreenPicture p = ScreenShotPicture(d);
  ASSERT_EQ(p.Cells.size(), 2000u);
  EXPECT_EQ(p.Cells[0].Code, 'x');
  EXPECT_EQ(p.Cells[0].Fg, 0xFFFF00u);
  EXPECT_EQ(p.Cells[0].Bg, 0x0000EEu);
  EXPECT_EQ(p.Cells[1].Fg, 0x000000u);
  EXPECT_EQ(p.Cells[1].Bg, 0xCDCD00u);
  EXPECT_EQ(p.Cells[2].Fg, 0xFFFFFFu);
  EXPECT_EQ(p.Cells[2].Bg, 0xCD0000u);
  EXPECT_EQ(p.Cells[3].Bg, 0x000000u);
  EXPECT_EQ(p.Cells[3].Fg, 0xE5E5E5u);
  EXPECT_EQ(p.Cursor, printer::PictureCursor::kBlock);
}

}  // namespace
}  // namespace shiplog::guide
