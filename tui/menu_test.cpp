// The pull-down menu on the headless terminal: layout on whole rows, keys, wrap-around, hot
// letters, exit keys, the mouse, the error tone and the screen restored.
#include "tui/menu.h"

#include <gtest/gtest.h>

#include "platform/terminal/headless.h"

namespace shiplog::tui {
namespace {

std::string Sp(int n) { return std::string(static_cast<size_t>(n), ' '); }

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : screen(term) {
    term.SetIdleLimitMs(2000);
    InitScreenConfig(screen, cfg);
    cfg.Top = 1;
    cfg.MenuNumber = 1;
    cfg.ItemNumber = 0;
    for (int row = 1; row <= 25; ++row) PrintAt(screen, std::string(80, ':'), row, 1, 0x1E);
    before = screen.Display();
    menu.Menus = {
        {"File", "File commands", 1, {{"Open", "Open a log", 1}, {"-", ""}, {"Quit", "Leave", 1}}},
        {"Edit", "Edit commands", 1, {{"Copy", "Copy it", 1}, {"Paste", "Paste it", 1, true}}},
        {"Days", "Service", 1, {{"1 Day", "Next day", 1}, {"2 Day", "Second day", 1}}},
    };
    menu.ExitKeys = {"\r", std::string("\0;", 2), std::string("\0?", 2)};  // Enter, F1, F5
  }
  void Script(std::string_view keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }
  void Again() {
    term.ClearPending();
    screen.Display() = before;
  }
  std::string Cols(int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) {
      term::DisplayMemory one;
      one.Set(1, 1, screen.Display().Char(row, c), 0x07);
      std::string glyphs = term::DisplayRowText(one, 1);
      out += glyphs.substr(0, glyphs.size() - 79);
    }
    return out;
  }
  std::string AttrAt(int row, int col) {
    return term::DisplayRowAttrs(screen.Display(), row).substr(static_cast<size_t>(col - 1) * 2, 2);
  }
  void ExpectResult(int menuNumber, int itemNumber, int scan, int ascii) {
    EXPECT_EQ(cfg.MenuNumber, menuNumber);
    EXPECT_EQ(cfg.ItemNumber, itemNumber);
    EXPECT_EQ(cfg.Scan, scan);
    EXPECT_EQ(cfg.Ascii, ascii);
    EXPECT_EQ(screen.Display().Cells(), before.Cells());
  }

  term::HeadlessTerminal term;
  Screen screen;
  ScreenConfig cfg{};
  MenuDescription menu;
  term::DisplayMemory before;
};

TEST_F(MenuTest, BarAndPullDownLayout) {
  Script("<Enter>");
  EXPECT_THROW(Menu(screen, cfg, menu), term::ScriptExhausted);
  EXPECT_EQ(term::DisplayRowText(screen.Display(), 1), "  File  Edit  Days " + Sp(61));
  EXPECT_EQ(AttrAt(1, 1), "30");
  EXPECT_EQ(AttrAt(1, 2), "4F");  // the current title, blanks included
  EXPECT_EQ(AttrAt(1, 7), "4F");
  EXPECT_EQ(AttrAt(1, 9), "34");  // hot letter of "Edit"
  EXPECT_EQ(AttrAt(1, 10), "30");
  EXPECT_EQ(Cols(2, 1, 9), "┌──────┐:");
  EXPECT_EQ(Cols(3, 1, 9), "│ Open │:");
  EXPECT_EQ(Cols(4, 1, 9), "├──────┤:");
  EXPECT_EQ(Cols(5, 1, 9), "│ Quit │:");
  EXPECT_EQ(Cols(6, 1, 9), "└──────┘:");
  EXPECT_EQ(AttrAt(3, 2), "4F");  // current item over the box width - 2
  EXPECT_EQ(AttrAt(3, 7), "4F");
  EXPECT_EQ(AttrAt(5, 3), "31");  // item hot letter in the mark attribute
  EXPECT_EQ(AttrAt(5, 4), "30");
  EXPECT_EQ(term::DisplayRowText(screen.Display(), 25), " Open a log" + Sp(69));
  EXPECT_EQ(AttrAt(25, 80), "30");
}

TEST_F(MenuTest, EnterOpensAndASecondEnterChoosesItemOne) {
  Script("<Enter><Enter>");
  Menu(screen, cfg, menu);
  ExpectResult(1, 1, 28, 13);
}

TEST_F(MenuTest, UpAndDownWrapOverSeparators) {
  Script("<Down><Up><Enter>");
  Menu(screen, cfg, menu);
  ExpectResult(1, 3, 28, 13);
  cfg.ItemNumber = 3;
  Script("<Down><Enter>");
  Menu(screen, cfg, menu);
  ExpectResult(1, 1, 28, 13);
  cfg.ItemNumber = 1;
  Script("<Down><Enter>");  // from Open over the separator to Quit
  Menu(screen, cfg, menu);
  ExpectResult(1, 3, 28, 13);
}

TEST_F(MenuTest, LeftAndRightWrap) {
  cfg.MenuNumber = 3;
  cfg.ItemNumber = 2;
  Script("<Right><Enter>");  // the last menu's right neighbour is the first
  Menu(screen, cfg, menu);
  ExpectResult(1, 1, 28, 13);
  cfg.ItemNumber = 0;
  Script("<Left><Enter><Enter>");  // on the bar
  Menu(screen, cfg, menu);
  ExpectResult(3, 1, 28, 13);
}

TEST_F(MenuTest, ExitKeysOnTheBarAndWithAPullDownOpen) {
  Script("<F5>");
  Menu(screen, cfg, menu);
  ExpectResult(1, 0, 63, 0);
  cfg.MenuNumber = 2;
  cfg.ItemNumber = 2;
  Script("<F1>");
  Menu(screen, cfg, menu);
  ExpectResult(2, 2, 59, 0);  // the highlighted item comes back, not a choice
}

TEST_F(MenuTest, EscOnTheBarIsRefusedWithTheToneOnlyWhenTheErrorSoundIsOn) {
  Script("<Esc>x<F1>");
  Menu(screen, cfg, menu);
  ExpectResult(1, 0, 59, 0);
  EXPECT_EQ(term.SoundsPlayed(), (std::vector<int>{11, 11}));
  cfg.ErrorSound = 0;
  Script("<Esc><F1>");
  Menu(screen, cfg, menu);
  EXPECT_EQ(term.SoundsPlayed().size(), 2u);
  // Esc with a pull-down open closes it; the title stays current.
  cfg.MenuNumber = 2;
  cfg.ItemNumber = 1;
  Script("<Esc><F1>");
  Menu(screen, cfg, menu);
  ExpectResult(2, 0, 59, 0);
}

TEST_F(MenuTest, HotLettersPlainAltAndKeypad) {
  Script("ec");  // Edit, then Copy
  Menu(screen, cfg, menu);
  ExpectResult(2, 1, 28, 13);
  cfg.ItemNumber = 0;  // back on the bar: the position handed back would reopen Edit
  Script("<Alt-e><Alt-c>");
  Menu(screen, cfg, menu);
  ExpectResult(2, 1, 28, 13);
  cfg.ItemNumber = 0;
  Script("d<Key 80,50>");  // Days, then the keypad 2 (scan of Down, ASCII '2')
  Menu(screen, cfg, menu);
  ExpectResult(3, 2, 28, 13);
  cfg.ItemNumber = 0;
  Script("ep<F1>");  // Paste is disabled: no hot letter
  Menu(screen, cfg, menu);
  ExpectResult(2, 1, 59, 0);
  EXPECT_EQ(term.SoundsPlayed(), std::vector<int>{11});
}

TEST_F(MenuTest, EnterOnADisabledItemIsRefused) {
  cfg.MenuNumber = 2;
  cfg.ItemNumber = 2;
  Script("<Enter><Up><Enter>");
  Menu(screen, cfg, menu);
  ExpectResult(2, 1, 28, 13);
  EXPECT_EQ(term.SoundsPlayed(), std::vector<int>{11});
}

TEST_F(MenuTest, MouseOpensHighlightsAndChoosesOnRelease) {
  // Press on Paste highlights it; dragging to Copy highlights that; the release chooses it.
  Script("<Click 1,10><Press 4,11><Move 3,11><Release 3,11>");
  Menu(screen, cfg, menu);
  ExpectResult(2, 1, 28, 13);
  // A release on the disabled item is refused.
  Script("<Click 1,10><Click 4,11><F1>");
  Menu(screen, cfg, menu);
  ExpectResult(2, 2, 59, 0);
  EXPECT_EQ(term.SoundsPlayed(), std::vector<int>{11});
}

TEST_F(MenuTest, MouseChoosesAnItem) {
  Script("<Click 1,16><Click 4,16>");
  Menu(screen, cfg, menu);
  ExpectResult(3, 2, 28, 13);
  // A press outside closes the pull-down; the right button acts as Esc.
  Script("<Click 1,3><Click 20,40><F1>");
  Menu(screen, cfg, menu);
  ExpectResult(1, 0, 59, 0);
  Script("<Click 1,3><RClick 3,3><F1>");
  Menu(screen, cfg, menu);
  ExpectResult(1, 0, 59, 0);
  // A press on the bar beside the titles is not outside: the pull-down stays open.
  Script("<Click 1,3><Click 1,40><Enter>");
  Menu(screen, cfg, menu);
  ExpectResult(1, 1, 28, 13);
}

TEST_F(MenuTest, StartItemIsHeldWithinThePullDown) {
  const struct {
    int Start;
    int Item;
  } cases[] = {{2, 1}, {9, 3}, {3, 3}};  // the separator gives the first item
  for (const auto& c : cases) {
    cfg.MenuNumber = 1;
    cfg.ItemNumber = static_cast<int16_t>(c.Start);
    Script("<Enter>");
    Menu(screen, cfg, menu);
    ExpectResult(1, c.Item, 28, 13);
  }
}

TEST_F(MenuTest, PagingKeysAreRefusedAndTheSeparatorCannotBeReached) {
  Script("<Enter><Home><End><PgDn><F1>");
  Menu(screen, cfg, menu);
  ExpectResult(1, 1, 59, 0);
  EXPECT_EQ(term.SoundsPlayed(), (std::vector<int>{11, 11, 11}));
  // Dragging from Open onto the separator keeps Open; a release there chooses nothing.
  Script("<Click 1,3><Press 3,3><Move 4,3><Release 4,3><F1>");
  Menu(screen, cfg, menu);
  ExpectResult(1, 1, 59, 0);
}

TEST_F(MenuTest, TitleThatDoesNotFitEndsTheBar) {
  MenuDescription wide;
  wide.Menus = {{std::string(40, 'A'), "", 1, {{"x", "", 1}}},
                {std::string(33, 'B'), "", 1, {{"y", "", 1}}},
                {"C", "", 1, {{"z", "", 1}}},
                {"D", "", 1, {{"w", "", 1}}}};
  wide.ExitKeys = {std::string("\0;", 2)};
  Script("<Right><Right>");
  EXPECT_THROW(Menu(screen, cfg, wide), term::ScriptExhausted);
  // c(2) = 45; "C" would start at 80 and end past the last column: neither it nor "D" shows.
  EXPECT_EQ(term::DisplayRowText(screen.Display(), 1), "  " + std::string(40, 'A') + "  " + std::string(33, 'B') + Sp(3));
  Again();
  Script("<Right><Right><Enter><Enter>");  // two menus: Right twice comes back to the first
  Menu(screen, cfg, wide);
  ExpectResult(1, 1, 28, 13);
}

TEST_F(MenuTest, PullDownMovesLeftAtTheScreenEdge) {
  MenuDescription edge;
  edge.Menus = {{std::string(70, 'A'), "", 1, {{"x", "", 1}}}, {"Zed", "", 1, {{"A long item text", "", 1}}}};
  cfg.MenuNumber = 2;
  cfg.ItemNumber = 1;
  EXPECT_THROW(Menu(screen, cfg, edge), term::ScriptExhausted);
  // Width 20: the right frame on column 80.
  EXPECT_EQ(Cols(2, 60, 21), ":┌" + std::string("──────────────────") + "┐");
  EXPECT_EQ(Cols(3, 61, 20), "│ A long item text │");
}

TEST_F(MenuTest, NoScreenSavedMeansNothingDrawnAndNothingChanged) {
  screen.SetSaveLimitCells(100);
  cfg.MenuNumber = 2;
  Menu(screen, cfg, menu);
  EXPECT_EQ(cfg.MenuNumber, 2);
  EXPECT_EQ(screen.Display().Cells(), before.Cells());
}

}  // namespace
}  // namespace shiplog::tui
