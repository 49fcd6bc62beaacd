#include "platform/terminal/ncurses_look.h"

#include <gtest/gtest.h>

#include <set>

namespace shiplog::term {
namespace {

TEST(NcursesLook, PcColoursInCursesOrder) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(CursesColourOfPc(pc), expected[pc]) << pc;
}

// The PC colours through the curses numbers to xterm's palette: brown is xterm's dark yellow,
// the bright forms their own colours.
TEST(NcursesLook, PcColoursAsXtermShowsThem) {
  const struct {
    int Pc;
    Rgb Shown;
  } cases[] = {{0, {0, 0, 0}},          {1, {0, 0, 0xEE}},        {6, {0xCD, 0xCD, 0}},
               {7, {0xE5, 0xE5, 0xE5}}, {8, {0x7F, 0x7F, 0x7F}}, {12, {0xFF, 0, 0}},
               {14, {0xFF, 0xFF, 0}},   {15, {0xFF, 0xFF, 0xFF}}};
  for (const auto& c : cases) EXPECT_EQ(XtermRgb(CursesColourOfPc(c.Pc)), c.Shown) << c.Pc;
}

TEST(NcursesLook, SixteenColourTerminalGetsAPairPerCombination) {
  std::set<int> pairs;
  for (int attr = 0; attr < 128; ++attr) {
    const CellLook look = LookOfAttr(static_cast<uint8_t>(attr), 256, 32767);
    EXPECT_FALSE(look.Bold);
    EXPECT_FALSE(look.Hidden);
    EXPECT_GE(look.Pair, 1);
    EXPECT_LE(look.Pair, 128);
    pairs.insert(look.Pair);
  }
  EXPECT_EQ(pairs.size(), 128u);
  const CellLook yellowOnBlue = LookOfAttr(0x1E, 256, 32767);
  EXPECT_EQ(yellowOnBlue.Fg, 11);
  EXPECT_EQ(yellowOnBlue.Bg, 4);
  EXPECT_TRUE(LookOfAttr(0x9F, 256, 32767).Blink);
}

TEST(NcursesLook, EightColourTerminalShowsBrightAsBold) {
  const CellLook yellowOnBlue = LookOfAttr(0x1E, 8, 64);
  EXPECT_EQ(yellowOnBlue.Fg, 3);  // brown/yellow base colour
  EXPECT_EQ(yellowOnBlue.Bg, 4);
  EXPECT_TRUE(yellowOnBlue.Bold);
  EXPECT_EQ(PairNumber(14, 1, 8, 64), PairNumber(6, 1, 8, 64));
  // With only 64 pairs black on black has no pair and shows blank; every other pair is 1-63.
  EXPECT_TRUE(LookOfAttr(0x00, 8, 64).Hidden);
  for (int attr = 1; attr < 128; ++attr) {
    const int pair = LookOfAttr(static_cast<uint8_t>(attr), 8, 64).Pair;
    if ((attr & 0x77) == 0) continue;
    EXPECT_GE(pair, 1) << attr;
    EXPECT_LE(pair, 63) << attr;
  }
}

TEST(NcursesLook, NoColoursUsesReverseAndBold) {
  EXPECT_TRUE(LookOfAttr(0x70, 2, 0).Reverse);
  EXPECT_FALSE(LookOfAttr(0x07, 2, 0).Reverse);
  EXPECT_TRUE(LookOfAttr(0x0F, 2, 0).Bold);
}

TEST(NcursesLook, ScreenCentredOrDoesNotFit) {
  struct Case {
    int Lines, Cols;
    bool Fits;
    int Top, Left;
  };
  const Case cases[] = {{25, 80, true, 0, 0}, {30, 100, true, 2, 10}, {26, 81, true, 0, 0},
                        {24, 80, false, 0, 0}, {25, 79, false, 0, 0}, {60, 200, true, 17, 60}};
  for (const Case& c : cases) {
    const Placement p = PlaceScreen(c.Lines, c.Cols);
    EXPECT_EQ(p.Fits, c.Fits) << c.Lines << "x" << c.Cols;
    EXPECT_EQ(p.Top, c.Top);
    EXPECT_EQ(p.Left, c.Left);
  }
}

}  // namespace
}  // namespace shiplog::term
