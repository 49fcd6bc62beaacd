// The grid piece: what a press reaches on a layout, the cursor's moves with their wraps and
// pages, and the loop on the headless terminal (presses, the changed flag, which key goes where).
#include "tui/grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/headless.h"

namespace shiplog::tui {
namespace {

// Two pages of 5 entries in blocks of 3 rows from row 2, block columns 3 and 11; a number cell
// with the mouse at offset 1 (2 wide) and a text cell at offset 4 (1 edited, 2 pressed).
constexpr GridCell kCells[] = {
    {.Offset = 1, .Width = 2, .Maximum = MoneyFromDollars(99), .Mouse = true},
    {.Offset = 4, .Width = 1, .Kind = GridCellKind::Text, .PressWidth = 2},
};
constexpr GridLayout kLayout{
    .Cells = kCells,
    .Entries = 5,
    .Pages = 2,
    .FirstRow = 2,
    .RowsPerBlock = 3,
    .FirstColumn = 3,
    .BlockWidth = 8,
    .PressTop = 1,
    .PressBottom = 24,
    .PressLeft = 5,
    .PressRight = 17,
    .ExitFlags = kExitUp | kExitPgUp | kExitDown | kExitPgDn | kExitEnter | kExitEsc |
                 ExitFlagF(8) | ExitFlagF(10),
};

TEST(GridCellAt, PressesOnCellsOnlyInsideTheArea) {
  const struct { int Row, Col, Place, Cell; } cases[] = {
      {2, 5, 1, 0},   // block 1, the first cell's second column
      {2, 4, 0, 0},   // its first column is left of the press area
      {3, 7, 2, 1},   // the text cell
      {4, 8, 3, 1},   // the text cell's pressed column beyond what it edits
      {4, 9, 0, 0},   // past it
      {2, 6, 0, 0},   // the gap between the cells
      {2, 12, 4, 0},  // block 2
      {3, 16, 5, 1},
      {4, 12, 0, 0},  // block 2 holds two entries only
      {1, 5, 0, 0},   // above the first row
      {5, 5, 0, 0},   // below the last row of a block
      {2, 19, 0, 0},  // right of the press area (block 3 would start at column 19)
      {2, 2, 0, 0},   // left of the first block
  };
  for (const auto& c : cases) {
    const GridSpot spot = GridCellAt(kLayout, c.Row, c.Col);
    EXPECT_EQ(spot.Place, c.Place) << c.Row << "," << c.Col;
    if (c.Place != 0) {
      EXPECT_EQ(spot.Cell, c.Cell) << c.Row << "," << c.Col;
    }
  }
}

TEST(GridCursor, MovesWrapOnTheirPageAndPagesStopAtTheEnds) {
  // Each move: 'u' Up, 'd' Down, 'e' Enter, 'n' PageDown, 'p' PageUp.
  const struct {
    const char* Moves;
    int Page, Place, Cell, Entry;
    bool LastPaged;  // what the last page move returned
  } cases[] = {
      {"", 0, 1, 0, 1, true},
      {"u", 0, 5, 0, 5, true},
      {"ddddd", 0, 1, 0, 1, true},
      {"e", 0, 1, 1, 1, true},
      {"ee", 0, 2, 0, 2, true},
      {"eu", 0, 5, 0, 5, true},  // Up goes to the first cell of the entry above
      {"uee", 0, 1, 0, 1, true},  // Enter on the last cell of the last entry wraps
      {"dn", 1, 1, 0, 6, true},
      {"nn", 1, 1, 0, 6, false},
      {"nu", 1, 5, 0, 10, true},  // the wrap stays on the page
      {"nde", 1, 2, 1, 7, true},
      {"dp", 0, 2, 0, 2, false},
      {"ndp", 0, 1, 0, 1, true},
  };
  for (const auto& c : cases) {
    GridCursor at(kLayout);
    bool paged = true;
    for (const char* m = c.Moves; *m != '\0'; ++m) {
      switch (*m) {
        case 'u': at.Up(); break;
        case 'd': at.Down(); break;
        case 'e': at.Enter(); break;
        case 'n': paged = at.PageDown(); break;
        case 'p': paged = at.PageUp(); break;
      }
    }
    EXPECT_EQ(at.Page(), c.Page) << c.Moves;
    EXPECT_EQ(at.Place(), c.Place) << c.Moves;
    EXPECT_EQ(at.Cell(), c.Cell) << c.Moves;
    EXPECT_EQ(at.Entry(), c.Entry) << c.Moves;
    EXPECT_EQ(paged, c.LastPaged) << c.Moves;
  }
}

TEST(GridCursor, PlacesOnTheScreenAndPresses) {
  GridCursor at(kLayout);
  EXPECT_EQ(at.Row(), 2);
  EXPECT_EQ(at.Column(), 4);
  const struct { int Place, Row, BlockColumn; } places[] = {
      {1, 2, 3}, {3, 4, 3}, {4, 2, 11}, {5, 3, 11}};
  for (const auto& p : places) {
    EXPECT_EQ(GridRowOf(kLayout, p.Place), p.Row) << p.Place;
    EXPECT_EQ(GridBlockColumnOf(kLayout, p.Place), p.BlockColumn) << p.Place;
  }
  EXPECT_TRUE(at.PressAt(3, 15));
  EXPECT_EQ(at.Place(), 5);
  EXPECT_EQ(at.Cell(), 1);
  EXPECT_EQ(at.Column(), 15);
  EXPECT_FALSE(at.PressAt(4, 12));  // no entry there: the cursor stays
  EXPECT_EQ(at.Place(), 5);
  EXPECT_EQ(at.Cell(), 1);
}

// The loop over ten entries of a number and a letter, recording what it hands to the editor.
class GridLoopTest : public ::testing::Test {
 protected:
  GridLoopTest() : screen(term), grid(screen, kLayout) {
    term.SetIdleLimitMs(2000);
    numbers.assign(10, 0);
    texts.assign(10, " ");
    h.Number = [this](const GridCursor& at) { return MoneyFromDollars(numbers[Index(at)]); };
    h.SetNumber = [this](const GridCursor& at, Money v) {
      numbers[Index(at)] = static_cast<int>(v / kMoneyScale);
      log += "N" + std::to_string(at.Entry()) + " ";
    };
    h.Text = [this](const GridCursor& at) { return texts[Index(at)]; };
    h.SetText = [this](const GridCursor& at, const std::string& v) {
      texts[Index(at)] = v;
      log += "T" + std::to_string(at.Entry()) + " ";
    };
    h.AfterCell = [this](const GridCursor&) { ++afterCells; };
    h.ShowPage = [this](int page) { log += "page" + std::to_string(page) + " "; };
    h.Save = [this](Grid& g) {
      log += g.Changed ? "save* " : "save ";
      g.Changed = false;
      return GridStep::Stay;
    };
    h.OtherExit = [this](Grid&, int16_t code) {
      log += "other" + std::to_string(code) + " ";
      return GridStep::Stay;
    };
  }
  static size_t Index(const GridCursor& at) { return static_cast<size_t>(at.Entry() - 1); }
  void Run(std::string_view keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
    RunGrid(grid, h);
  }

  term::HeadlessTerminal term;
  Screen screen;
  Grid grid;
  GridHandlers h;
  std::vector<int> numbers;
  std::vector<std::string> texts;
  std::string log;
  int afterCells = 0;
};

TEST_F(GridLoopTest, OnlyAChangedValueGoesBackAndSetsTheFlag) {
  // Entry 1 passed through unchanged saves clean; then 7 and "q" in entry 2, Up and Down
  // through entry 2 unchanged, and 42 in entry 3.
  Run("<Enter><Enter><F10>7<Enter>q<Enter><Up><Down>42<F10><Esc>");
  EXPECT_EQ(log, "save N2 T2 N3 save* ");
  EXPECT_EQ(numbers[1], 7);
  EXPECT_EQ(texts[1], "Q");
  EXPECT_EQ(numbers[2], 42);
  EXPECT_FALSE(grid.Changed);
  EXPECT_EQ(afterCells, 9);
}

TEST_F(GridLoopTest, APressMovesToItsCellAndAMissLeavesTheCursor) {
  // A press on entry 5's text cell, "x" there, Enter wraps to entry 1 and Up is entry 5's
  // number; a press on no entry keeps the cursor there, so the 5 goes to entry 5.
  Run("<Click 3,15>x<Enter><Up><Click 4,12>5<Esc>");
  EXPECT_EQ(texts[4], "X");
  EXPECT_EQ(numbers[4], 5);
  EXPECT_TRUE(grid.Changed);
}

TEST_F(GridLoopTest, PagesMoveAndOtherKeysGoToTheEditor) {
  // PgDn shows page 1 at entry 6, PgDn again does nothing, F8 is the editor's, PgUp back.
  Run("<PgDn>3<PgDn><F8><PgUp><PgUp>4<Esc>");
  EXPECT_EQ(log, "page1 N6 other15 page0 N1 ");
  EXPECT_EQ(numbers[5], 3);
  EXPECT_EQ(numbers[0], 4);
}

TEST(GridLoopOnePage, PgUpAndPgDnGoToTheEditorAndEscEndsWithoutLeave) {
  constexpr GridLayout onePage{.Cells = kCells,
                               .Entries = 3,
                               .RowsPerBlock = 3,
                               .BlockWidth = 8,
                               .ExitFlags = kExitPgUp | kExitPgDn | kExitEsc};
  term::HeadlessTerminal term;
  term.SetIdleLimitMs(2000);
  Screen screen(term);
  Grid grid(screen, onePage);
  std::vector<int16_t> others;
  GridHandlers h;
  h.Number = [](const GridCursor&) { return Money{0}; };
  h.SetNumber = [](const GridCursor&, Money) {};
  h.OtherExit = [&](Grid& g, int16_t code) {
    others.push_back(code);
    EXPECT_EQ(g.Cursor.Entry(), 1);
    return GridStep::Stay;
  };
  ASSERT_TRUE(term.PushScript("<PgDn><PgUp><Esc>"));
  RunGrid(grid, h);
  EXPECT_EQ(others, (std::vector<int16_t>{kExitCodePgDn, kExitCodePgUp}));
}

}  // namespace
}  // namespace shiplog::tui
