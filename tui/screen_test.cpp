#include "tui/screen.h"

#include <gtest/gtest.h>

#include "core/cp437.h"
#include "platform/terminal/headless.h"
#include "platform/terminal/pc_keys.h"

namespace shiplog::tui {
namespace {

using term::HeadlessTerminal;

// A UTF-8 row padded with blanks to 80 glyphs.
std::string Row(std::string_view utf8) {
  std::string cp;
  shiplog::Utf8ToCp437(utf8, cp);
  return std::string(utf8) + std::string(80 - cp.size(), ' ');
}

class ScreenServices : public testing::Test {
 protected:
  ScreenServices() : screen(terminal) { InitScreenConfig(screen, cfg); }
  std::string Text(int row) { return term::DisplayRowText(screen.Display(), row); }
  uint8_t Attr(int row, int col) { return screen.Display().Attr(row, col); }
  void Box(int top, int left, int bottom, int right) {
    cfg.Top = static_cast<int16_t>(top);
    cfg.Left = static_cast<int16_t>(left);
    cfg.Bottom = static_cast<int16_t>(bottom);
    cfg.Right = static_cast<int16_t>(right);
  }
  // Every cell a different character and attribute, so a misplaced restore shows.
  void FillPattern() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        screen.Display().Set(r, c, static_cast<uint8_t>('!' + (r * 7 + c) % 90), static_cast<uint8_t>((r + c) % 128));
  }

  HeadlessTerminal terminal;
  Screen screen;
  ScreenConfig cfg;
};

TEST_F(ScreenServices, DisplayStartsAsBlanksInGrey) {
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(Text(r), Row(""));
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(Attr(r, c), 0x07);
  }
}

TEST_F(ScreenServices, InitScreenConfigGivesTheColourSet) {
  ScreenConfig c;
  c.SaveBuffer = 5;
  InitScreenConfig(screen, c);
  EXPECT_EQ(c.LayoutMarker, 17000);
  EXPECT_EQ(static_cast<uint16_t>(c.VideoSegment), 0xB800);
  EXPECT_EQ(c.VideoMode, 3);
  EXPECT_EQ(c.Rows, 25);
  EXPECT_EQ(c.Columns, 80);
  EXPECT_NE(c.MousePresent, 0);
  EXPECT_EQ((std::array<int, 3>{c.Reserved1, c.Reserved2, c.Reserved3}), (std::array<int, 3>{0, 0, 1}));
  EXPECT_EQ(c.Reserved5, 8);
  EXPECT_EQ(c.FrameStyle, 1);
  EXPECT_EQ(c.PadChar, 176);
  EXPECT_EQ(c.ErrorSound, 11);
  EXPECT_EQ(c.HelpRow, 25);
  EXPECT_EQ(c.RightButtonAscii, 27);
  EXPECT_EQ(c.RightButtonScan, 1);
  EXPECT_EQ(c.ShadowWidth, 2);
  EXPECT_EQ(c.ShadowHeight, 1);
  EXPECT_EQ(c.SaveBuffer, 0);
  EXPECT_EQ((std::array<int, 4>{c.NormalCursorStart, c.NormalCursorEnd, c.InsertCursorStart, c.InsertCursorEnd}),
            (std::array<int, 4>{6, 7, 4, 7}));
  const std::array<int, 13> attrs{c.FrameAttr,    c.ShadowAttr,    c.TextAttr,     c.HighlightAttr, c.MarkAttr,
                                  c.FurtherAttr1, c.FurtherAttr2,  c.DisabledAttr, c.DisabledHighlightAttr,
                                  c.MenuBarAttr,  c.TitleHighlightAttr, c.HotLetterAttr, c.HelpAttr};
  EXPECT_EQ(attrs, (std::array<int, 13>{0x34, 0x08, 0x30, 0x4F, 0x31, 0x17, 0x1F, 0x38, 0x47, 0x30, 0x4F, 0x34, 0x30}));
  EXPECT_EQ((std::array<int, 4>{c.Top, c.Left, c.Bottom, c.Right}), (std::array<int, 4>{1, 1, 25, 80}));
}

TEST_F(ScreenServices, InitWithoutMouseLeavesTheRectangle) {
  terminal.SetMousePresent(false);
  ScreenConfig c;
  c.Top = 3;
  c.Right = 9;
  InitScreenConfig(screen, c);
  EXPECT_EQ(c.MousePresent, 0);
  EXPECT_EQ(c.Top, 3);
  EXPECT_EQ(c.Right, 9);
}

TEST(ScreenColorAttr, Cases) {
  EXPECT_EQ(ColorAttr(7, 4), 0x47);
  EXPECT_EQ(ColorAttr(16 + 15, 1), 0x9F);
  EXPECT_EQ(ColorAttr(4, 15), 0x74);  // background limited to 0-7
  EXPECT_EQ(ColorAttr(14, 1), 0x1E);
  EXPECT_EQ(ColorAttr(0, 0), 0x00);
}

TEST_F(ScreenServices, EveryFrameStyle) {
  struct Case {
    int Style;
    const char* Top;
    const char* Middle;
    const char* Bottom;
  };
  const Case cases[] = {
      {0, "      ", "      ", "      "}, {1, "  ┌──┐", "  │  │", "  └──┘"}, {2, "  ╔══╗", "  ║  ║", "  ╚══╝"},
      {3, "  ╒══╕", "  │  │", "  ╘══╛"}, {4, "  ╓──╖", "  ║  ║", "  ╙──╜"}, {5, "  █▀▀█", "  ▌  ▐", "  █▄▄█"},
      {6, "  ▄▄▄▄", "  ▌  ▐", "  ▀▀▀▀"}, {7, "  █▀▀█", "  █  █", "  █▄▄█"}, {65, "  AAAA", "  A  A", "  AAAA"},
  };
  for (const Case& c : cases) {
    screen.Display().Clear();
    cfg.FrameStyle = static_cast<int16_t>(c.Style);
    Box(2, 3, 4, 6);
    DrawBox(screen, cfg);
    EXPECT_EQ(Text(2), Row(c.Top)) << c.Style;
    EXPECT_EQ(Text(3), Row(c.Middle)) << c.Style;
    EXPECT_EQ(Text(4), Row(c.Bottom)) << c.Style;
  }
}

TEST_F(ScreenServices, BoxWithShadowColoursFrameInteriorAndShadow) {
  PrintAt(screen, std::string(80, 'x'), 5, 1, 0x07);
  PrintAt(screen, std::string(80, 'y'), 6, 1, 0x07);
  Box(3, 5, 5, 10);
  cfg.FrameStyle = 2;
  DrawBox(screen, cfg);
  EXPECT_EQ(Text(3), Row("    ╔════╗"));
  EXPECT_EQ(Text(4), Row("    ║    ║"));
  EXPECT_EQ(Text(5), "xxxx╚════╝" + std::string(70, 'x'));
  EXPECT_EQ(Text(6), std::string(80, 'y'));  // characters under the shadow stay readable
  EXPECT_EQ(Attr(3, 5), 0x34);
  EXPECT_EQ(Attr(4, 6), 0x30);
  EXPECT_EQ(Attr(3, 11), 0x07);  // the side band starts one row down
  for (int r = 4; r <= 6; ++r) {
    EXPECT_EQ(Attr(r, 11), 0x08) << r;
    EXPECT_EQ(Attr(r, 12), 0x08) << r;
    EXPECT_EQ(Attr(r, 13), 0x07) << r;
  }
  EXPECT_EQ(Attr(6, 6), 0x07);  // the bottom band starts two columns in
  for (int c = 7; c <= 12; ++c) EXPECT_EQ(Attr(6, c), 0x08) << c;
}

TEST_F(ScreenServices, InteriorUntouchedWhenTextAttributeIsZero) {
  PrintAt(screen, "keep", 3, 3, 0x1E);
  Box(2, 2, 4, 8);
  cfg.TextAttr = 0;
  cfg.ShadowAttr = 0;
  DrawBox(screen, cfg);
  EXPECT_EQ(Text(3), Row(" │keep │"));
  EXPECT_EQ(Attr(3, 3), 0x1E);
}

TEST_F(ScreenServices, ShadowCutAtTheScreenEdgeIsNotPaintedNorSaved) {
  struct Case {
    int Top, Left, Bottom, Right;
    int SavedTop, SavedLeft, SavedBottom, SavedRight;
  };
  const Case cases[] = {
      {5, 10, 8, 30, 5, 10, 9, 32},    // both bands fit
      {5, 60, 8, 80, 5, 60, 9, 80},    // right edge: no side band; bottom band stops at column 80
      {5, 60, 8, 79, 5, 60, 9, 80},    // one column is not enough for a band two wide
      {20, 10, 25, 30, 20, 10, 25, 32},  // bottom edge: no bottom band; side band stops at row 25
      {20, 70, 25, 80, 20, 70, 25, 80},  // corner: no shadow at all
  };
  for (const Case& c : cases) {
    FillPattern();
    const term::DisplayMemory before = screen.Display();
    Box(c.Top, c.Left, c.Bottom, c.Right);
    const int32_t handle = SaveWindow(screen, cfg);
    ASSERT_GT(handle, 0);
    const auto& saved = screen.Windows().at(handle);
    EXPECT_EQ((std::array<int, 4>{saved.Top, saved.Left, saved.Bottom, saved.Right}),
              (std::array<int, 4>{c.SavedTop, c.SavedLeft, c.SavedBottom, c.SavedRight}))
        << c.Top << "," << c.Left << "-" << c.Bottom << "," << c.Right;
    DrawBox(screen, cfg);
    // Outside the saved area nothing changed.
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) {
        const bool inside = r >= c.SavedTop && r <= c.SavedBottom && col >= c.SavedLeft && col <= c.SavedRight;
        if (!inside) {
          ASSERT_EQ(screen.Display().CellAt(r, col), before.CellAt(r, col)) << r << "," << col;
        }
      }
    EXPECT_EQ(RestoreWindow(screen, cfg), 0);
    EXPECT_EQ(screen.Display(), before);
  }
  EXPECT_EQ(screen.SavedCells(), 0u);
}

TEST_F(ScreenServices, ShadowOnTheOtherSides) {
  FillPattern();
  cfg.ShadowSides = 3;  // left and top
  Box(5, 10, 7, 20);
  const int32_t handle = SaveWindow(screen, cfg);
  const auto& saved = screen.Windows().at(handle);
  EXPECT_EQ((std::array<int, 4>{saved.Top, saved.Left, saved.Bottom, saved.Right}), (std::array<int, 4>{4, 8, 7, 20}));
  DrawBox(screen, cfg);
  EXPECT_EQ(Attr(4, 8), 0x08);   // top band from column left - 2
  EXPECT_EQ(Attr(4, 18), 0x08);  // to right - 2
  EXPECT_NE(Attr(4, 19), 0x08);
  EXPECT_EQ(Attr(6, 9), 0x08);   // left band from row top - 1 to bottom - 1
  EXPECT_NE(Attr(7, 9), 0x08);
}

TEST_F(ScreenServices, NestedWindowsRestoreExactly) {
  FillPattern();
  const term::DisplayMemory start = screen.Display();
  ScreenConfig outer = cfg, inner = cfg;
  outer.Top = 3, outer.Left = 5, outer.Bottom = 15, outer.Right = 60;
  ASSERT_GT(SaveWindow(screen, outer), 0);
  DrawBox(screen, outer);
  PrintInWindow(screen, "outer", outer);
  const term::DisplayMemory withOuter = screen.Display();
  inner.Top = 10, inner.Left = 40, inner.Bottom = 20, inner.Right = 78, inner.FrameStyle = 2;
  ASSERT_GT(SaveWindow(screen, inner), 0);
  DrawBox(screen, inner);
  EXPECT_NE(screen.Display(), withOuter);
  EXPECT_EQ(RestoreWindow(screen, inner), 0);
  EXPECT_EQ(screen.Display(), withOuter);
  EXPECT_EQ(RestoreWindow(screen, outer), 0);
  EXPECT_EQ(screen.Display(), start);
  EXPECT_EQ(screen.SavedWindowCount(), 0u);
}

TEST_F(ScreenServices, RestoreKeepsTheBufferWhenParameterOneIsSet) {
  FillPattern();
  const term::DisplayMemory start = screen.Display();
  Box(2, 2, 6, 20);
  ASSERT_GT(SaveWindow(screen, cfg), 0);
  cfg.Param1 = 1;
  for (int i = 0; i < 2; ++i) {
    DrawBox(screen, cfg);
    EXPECT_EQ(RestoreWindow(screen, cfg), 0);
    EXPECT_EQ(screen.Display(), start);
  }
  cfg.Param1 = 0;
  EXPECT_EQ(RestoreWindow(screen, cfg), 0);
  EXPECT_EQ(cfg.SaveBuffer, 0);
  DrawBox(screen, cfg);
  const term::DisplayMemory drawn = screen.Display();
  EXPECT_EQ(RestoreWindow(screen, cfg), -1);  // released: not a saved window any more
  EXPECT_EQ(screen.Display(), drawn);
}

TEST_F(ScreenServices, UnknownHandleChangesNothing) {
  FillPattern();
  const term::DisplayMemory start = screen.Display();
  for (int32_t handle : {0, 7, -1, 123456}) {
    cfg.SaveBuffer = handle;
    EXPECT_EQ(RestoreWindow(screen, cfg), -1);
    EXPECT_EQ(RestoreWindowAt(screen, cfg), -1);
    EXPECT_EQ(ReleaseBlock(screen, handle), -1);
  }
  EXPECT_EQ(screen.Display(), start);
}

TEST_F(ScreenServices, SaveIntoTheNamedBufferReusesIt) {
  Box(2, 2, 3, 3);
  cfg.ShadowAttr = 0;
  const int32_t first = SaveWindow(screen, cfg);
  PrintAt(screen, "ab", 2, 2, 0x1F);
  EXPECT_EQ(SaveWindow(screen, cfg), first);
  EXPECT_EQ(screen.SavedWindowCount(), 1u);
  PrintAt(screen, "zz", 2, 2, 0x1F);
  EXPECT_EQ(RestoreWindow(screen, cfg), 0);
  EXPECT_EQ(Text(2), Row(" ab"));
}

TEST_F(ScreenServices, RestoreWindowAtCopiesIntoTheCurrentRectangle) {
  PrintAt(screen, "abc", 1, 1, 0x1F);
  PrintAt(screen, "def", 2, 1, 0x1F);
  cfg.ShadowAttr = 0;
  Box(1, 1, 2, 3);
  ASSERT_GT(SaveWindow(screen, cfg), 0);
  Box(10, 20, 10, 21);  // smaller and moved
  EXPECT_EQ(RestoreWindowAt(screen, cfg), 0);
  EXPECT_EQ(Text(10), Row("                   ab"));
  EXPECT_EQ(Text(11), Row(""));
  EXPECT_EQ(Attr(10, 20), 0x1F);
  EXPECT_EQ(screen.SavedWindowCount(), 0u);
}

TEST_F(ScreenServices, RestoreWindowAtOffTheScreenDoesNotFit) {
  cfg.ShadowAttr = 0;
  Box(1, 1, 2, 3);
  ASSERT_GT(SaveWindow(screen, cfg), 0);
  Box(24, 79, 26, 82);
  EXPECT_EQ(RestoreWindowAt(screen, cfg), -2);
  EXPECT_EQ(screen.SavedWindowCount(), 1u);  // still there for a later restore
  EXPECT_EQ(RestoreWindow(screen, cfg), 0);
}

TEST_F(ScreenServices, SaveFailsOnEmptyRectangleAndWhenMemoryRunsOut) {
  Box(5, 10, 4, 20);
  EXPECT_EQ(SaveWindow(screen, cfg), -1);
  Box(30, 10, 40, 20);
  EXPECT_EQ(SaveWindow(screen, cfg), -1);
  screen.SetSaveLimitCells(100);
  Box(1, 1, 10, 20);
  EXPECT_EQ(SaveWindow(screen, cfg), -1);
  EXPECT_EQ(LastScreenError(screen), 8);
  Box(1, 1, 2, 10);
  cfg.ShadowAttr = 0;
  EXPECT_GT(SaveWindow(screen, cfg), 0);
  EXPECT_EQ(LastScreenError(screen), 0);
}

TEST_F(ScreenServices, PrintAtWrapsAndAttributeZeroKeepsColours) {
  PaintWindow(screen, [&] {
    ScreenConfig c = cfg;
    c.Top = 3, c.Left = 1, c.Bottom = 3, c.Right = 80, c.Param1 = 0x30;
    return c;
  }());
  PrintAt(screen, "prompt", 3, 10, 0);
  EXPECT_EQ(Text(3), Row("         prompt"));
  EXPECT_EQ(Attr(3, 10), 0x30);
  PrintAt(screen, "ABCDE", 4, 78, 0x1F);
  EXPECT_EQ(Text(4), Row(std::string(77, ' ') + "ABC"));
  EXPECT_EQ(Text(5), Row("DE"));
  EXPECT_EQ(Attr(5, 2), 0x1F);
  PrintAt(screen, "xyz", 25, 79, 0x1F);  // stops at the end of the screen
  EXPECT_EQ(Text(25), Row(std::string(78, ' ') + "xy"));
  PrintAt(screen, "no", 0, 1, 0x1F);
  PrintAt(screen, "no", 1, 81, 0x1F);
  EXPECT_EQ(Text(1), Row(""));
}

TEST_F(ScreenServices, ReadWindowCellsCharactersOrPairs) {
  PrintAt(screen, "Hi", 1, 79, 0x1E);
  PrintAt(screen, "!", 2, 1, 0x4F);
  cfg.Top = 1, cfg.Left = 79, cfg.CellCount = 3, cfg.Param1 = 1;
  EXPECT_EQ(ReadWindowCells(screen, cfg), "Hi!");
  cfg.Param1 = 0;
  EXPECT_EQ(ReadWindowCells(screen, cfg), "H\x1Ei\x1E!\x4F");
  cfg.Top = 1, cfg.Left = 1, cfg.CellCount = 2000, cfg.Param1 = 1;
  EXPECT_EQ(ReadWindowCells(screen, cfg).size(), 1024u);
  cfg.Param1 = 0;
  EXPECT_EQ(ReadWindowCells(screen, cfg).size(), 1024u);
  cfg.Top = 25, cfg.Left = 80, cfg.CellCount = 5, cfg.Param1 = 1;
  EXPECT_EQ(ReadWindowCells(screen, cfg), " ");  // stops at the end of the screen
  EXPECT_EQ(ReadScreenChar(screen, 2, 1), '!');
}

TEST_F(ScreenServices, PrintNumberInWindowPadsWithThePadCharacter) {
  cfg.Top = 4, cfg.Left = 10, cfg.TextAttr = 0x1F;
  PrintNumberInWindow(screen, cfg, "12.5", "#####.##");
  EXPECT_EQ(Text(4), Row("         ░░░12.50"));
  EXPECT_EQ(Attr(4, 10), 0x1F);
}

TEST_F(ScreenServices, GetKeyCodes) {
  struct Case {
    uint8_t Scan, Ascii;
    int Expected;
  };
  const Case cases[] = {
      {30, 'a', 'a'},  {59, 0, -59},   {68, 0, -68},  {72, 224, -72}, {83, 224, -83},
      {224, 13, 13},   {28, 13, 13},   {0, 0, -70},   {0, 224, 224},  {14, 127, 127},
  };
  for (const Case& c : cases) terminal.PushKey(c.Scan, c.Ascii);
  for (const Case& c : cases) EXPECT_EQ(GetKey(screen), c.Expected) << int(c.Scan) << "/" << int(c.Ascii);
  EXPECT_EQ(GetKey(screen), 0);
}

TEST_F(ScreenServices, PollEventKeys) {
  struct Case {
    uint8_t Scan, Ascii, Shift;
    int EventScan, EventAscii, EventShift;
    std::string Text;
  };
  const Case cases[] = {
      {30, 'a', 0x20, 30, 'a', 0, "a"},                        // Num Lock bit masked off
      {224, 13, 0, 28, 13, 0, "\r"},                            // keypad Enter is Enter
      {28, 13, 0, 28, 13, 0, "\r"},
      {66, 0, 0, 66, 0, 0, std::string("\0\x42", 2)},          // F8
      {80, 224, 0x83, 80, 0, 3, std::string("\0\x50", 2)},     // cursor-block Down with both Shifts
      {0, 0, 0x04, 70, 0, 4, std::string("\0\x46", 2)},        // Ctrl-Break
      {19, 0, 0x08, 19, 0, 8, std::string("\0\x13", 2)},       // Alt+R
  };
  for (const Case& c : cases) {
    terminal.PushKey(c.Scan, c.Ascii, c.Shift);
    std::string text = "junk";
    PollEvent(screen, cfg, text);
    EXPECT_EQ(cfg.Scan, c.EventScan) << int(c.Scan);
    EXPECT_EQ(cfg.Ascii, c.EventAscii) << int(c.Scan);
    EXPECT_EQ(cfg.ShiftFlags, c.EventShift) << int(c.Scan);
    EXPECT_EQ(text, c.Text) << int(c.Scan);
    EXPECT_EQ(cfg.LeftButton + cfg.RightButton, 0);
  }
  EXPECT_EQ(terminal.PendingEvents(), 0u);
}

TEST_F(ScreenServices, PollEventMouseThenKey) {
  ASSERT_TRUE(terminal.PushScript("<Press 5,10><Release 5,10><RClick 7,3>x"));
  std::string text;
  PollEvent(screen, cfg, text);
  EXPECT_EQ((std::array<int, 5>{cfg.LeftButton, cfg.RightButton, cfg.Scan, cfg.Ascii, int(text.size())}),
            (std::array<int, 5>{1, 0, 10, 5, 0}));
  PollEvent(screen, cfg, text);
  EXPECT_EQ((std::array<int, 4>{cfg.LeftButton, cfg.RightButton, cfg.Scan, cfg.Ascii}), (std::array<int, 4>{0, 0, 0, 0}));
  PollEvent(screen, cfg, text);
  EXPECT_EQ((std::array<int, 4>{cfg.LeftButton, cfg.RightButton, cfg.Scan, cfg.Ascii}), (std::array<int, 4>{0, 1, 3, 7}));
  EXPECT_EQ(cfg.MouseButtonState, 2);
  PollEvent(screen, cfg, text);
  EXPECT_EQ(cfg.RightButton, 0);
  PollEvent(screen, cfg, text);
  EXPECT_EQ(text, "x");
  EXPECT_EQ(cfg.Scan, 45);
}

TEST_F(ScreenServices, ReadShiftKeysGivesEightFlags) {
  terminal.SetHeldKeys(term::HeldKeys{.CapsLock = true, .Ctrl = true, .RightShift = true});
  ShiftState flags;
  flags.fill(5);
  ReadShiftKeys(screen, flags);
  EXPECT_EQ(flags, (ShiftState{0, -1, 0, 0, 0, -1, 0, -1}));
}

TEST_F(ScreenServices, MouseHitTest) {
  const HitRect table[] = {{2, 2, 1, 10}, {3, 5, 20, 30}, {3, 5, 25, 35}, {0, 0, 0, 0}, {1, 25, 1, 80}};
  struct Case {
    int Row, Col, First, Last, Expected;
  };
  const Case cases[] = {
      {2, 1, 1, 5, 1},  {2, 10, 1, 5, 1}, {2, 11, 1, 5, 0}, {4, 27, 1, 5, 2}, {4, 27, 3, 5, 3},
      {4, 32, 1, 5, 3}, {4, 27, 1, 1, 0}, {9, 9, 1, 5, 0},  // the zero entry ends the table
      {4, 27, 0, 9, 2},  // bounds kept to the table
  };
  for (const Case& c : cases) {
    cfg.Ascii = static_cast<int16_t>(c.Row);
    cfg.Scan = static_cast<int16_t>(c.Col);
    cfg.Param1 = static_cast<int16_t>(c.First);
    cfg.HitTestLast = static_cast<int16_t>(c.Last);
    EXPECT_EQ(MouseHitTest(screen, table, cfg), c.Expected) << c.Row << "," << c.Col << " " << c.First << "-" << c.Last;
  }
  terminal.SetMousePresent(false);
  EXPECT_EQ(MouseHitTest(screen, table, cfg), -1);
}

TEST_F(ScreenServices, MouseShowAndHide) {
  EXPECT_EQ(MouseShown(screen), 0);
  MouseShow(screen);
  MouseShow(screen);
  EXPECT_EQ(MouseShown(screen), -1);
  EXPECT_TRUE(terminal.PointerShown());
  MouseHide(screen);
  EXPECT_EQ(MouseShown(screen), 0);
  EXPECT_FALSE(terminal.PointerShown());
  terminal.SetMousePresent(false);
  MouseShow(screen);
  EXPECT_EQ(MouseShown(screen), 0);
}

TEST_F(ScreenServices, MouseLimitsAndWaitForRelease) {
  ScreenConfig limits = cfg;
  limits.Top = 5, limits.Left = 10, limits.Bottom = 6, limits.Right = 20;
  SetMouseLimits(screen, limits);
  ASSERT_TRUE(terminal.PushScript("<Press 1,1><Move 9,40><Release 9,40>"));
  EXPECT_EQ(ReadMouse(screen, cfg), 1);
  EXPECT_EQ(cfg.Ascii, 5);
  EXPECT_EQ(cfg.Scan, 10);
  WaitMouseRelease(screen);
  EXPECT_EQ(terminal.PendingEvents(), 0u);
  EXPECT_EQ(ReadMouse(screen, cfg), 0);
  EXPECT_EQ(cfg.Ascii, 6);
  EXPECT_EQ(cfg.Scan, 20);
}

TEST_F(ScreenServices, PresentsWhenWaitingForInput) {
  PrintAt(screen, "shown", 1, 1, 0x1F);
  EXPECT_EQ(terminal.RowText(1), Row(""));
  EXPECT_EQ(GetKey(screen), 0);
  EXPECT_EQ(terminal.RowText(1), Row("shown"));
  const int presents = terminal.PresentCount();
  GetKey(screen);
  IdleWait(screen);
  EXPECT_EQ(terminal.PresentCount(), presents);  // nothing changed: not pushed again
  PlaceCursor(screen, 3, 4);
  SetCursorShape(screen, 0, 15);
  IdleWait(screen);
  EXPECT_EQ(terminal.Shown().CursorRow, 3);
  EXPECT_EQ(terminal.Shown().CursorEnd, 15);
}

TEST_F(ScreenServices, WaitingForAKeyPastTheScriptThrows) {
  terminal.PushText("1");
  EXPECT_EQ(GetKey(screen), '1');
  EXPECT_THROW({ while (GetKey(screen) == 0) IdleWait(screen); }, term::ScriptExhausted);
}

TEST_F(ScreenServices, QuitRequestRunsTheHandlerOnceAndWaitsStillWait) {
  int calls = 0;
  int64_t waitedInHandler = 0;
  screen.SetQuitHandler([&] {
    ++calls;
    // The closing steps may wait themselves without running the handler again; that wait is
    // a wait, not a return at once that would spin their loop.
    const int64_t start = ClockMs(screen);
    IdleWait(screen);
    waitedInHandler = ClockMs(screen) - start;
  });
  screen.SetIdleSliceMs(20);
  terminal.RequestQuit();
  EXPECT_TRUE(QuitRequested(screen));
  const int64_t before = ClockMs(screen);
  IdleWait(screen);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(waitedInHandler, 20);
  EXPECT_EQ(ClockMs(screen) - before, 40);  // the handler's wait and this one's own slice
  GetKey(screen);
  EXPECT_EQ(calls, 2);
}

// Before any handler is installed a quit request cannot end the wait from inside the screen
// services: a wait loop then sleeps its slices instead of spinning (and sees QuitRequested).
TEST_F(ScreenServices, QuitRequestWithoutAHandlerDoesNotSpinAWait) {
  screen.SetIdleSliceMs(20);
  terminal.RequestQuit();
  terminal.SetIdleLimitMs(1000);
  const int64_t before = ClockMs(screen);
  int polls = 0;
  EXPECT_THROW(
      {
        for (;; ++polls) {
          if (GetKey(screen) != 0) break;
          IdleWait(screen);
        }
      },
      term::ScriptExhausted);
  // About a second of simulated time in slices of 20 ms: some 50 polls, not a million.
  EXPECT_GE(ClockMs(screen) - before, 1000);
  EXPECT_LE(polls, 60);
}

TEST_F(ScreenServices, ClockTexts) {
  terminal.SetClock(2025, 3, 7, 8, 5, 9);
  EXPECT_EQ(TodayDate(screen), "03-07-2025");
  EXPECT_EQ(TimeOfDay(screen), "08:05:09");
}

TEST_F(ScreenServices, SoundsGoToTheTerminal) {
  PlaySound(screen, kErrorTone);
  EXPECT_EQ(terminal.SoundsPlayed(), std::vector<int>{11});
}

TEST(ScreenScanCodes, HotLettersAndDigits) {
  const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  const int scans[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    EXPECT_EQ(ScanCodeOfChar(letters[i]), scans[i]) << letters[i];
    EXPECT_EQ(ScanCodeOfChar(static_cast<char>(letters[i] + 32)), scans[i]);
  }
  const std::string digits = "1234567890";
  for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(ScanCodeOfChar(digits[i]), static_cast<int>(i) + 2);
  EXPECT_EQ(ScanCodeOfChar(' '), 57);
  EXPECT_EQ(ScanCodeOfChar('\r'), 28);
  EXPECT_EQ(ScanCodeOfChar(27), 1);
  EXPECT_EQ(ScanCodeOfChar(8), 14);
  EXPECT_EQ(ScanCodeOfChar('\t'), 15);
}

// Hot letters read the platform's one table: the same scan code for every byte value.
TEST(ScreenScanCodes, EveryByteAsThePlatformTableHasIt) {
  for (int b = 0; b < 256; ++b) {
    const char ch = static_cast<char>(b);
    EXPECT_EQ(ScanCodeOfChar(ch), term::PcScanCodeOfChar(ch)) << "byte " << b;
  }
}

}  // namespace
}  // namespace shiplog::tui
