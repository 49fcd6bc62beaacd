// Grids: entries set out down the screen in blocks of rows, block beside block, each entry a row
// of cells at fixed offsets of its block's column, edited cell by cell (the rate chart, the zone
// charts). Owns the layout from a table (where each cell is, what edits it, what a press
// reaches), the cursor's moves with their wraps and pages, and the one grid loop. Owns no
// record: the editor hands each cell's value in and takes it back. Must not read or write a file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/money.h"
#include "tui/fields_rules.h"
#include "tui/screen.h"

namespace shiplog::tui {

// How a cell is edited.
enum class GridCellKind {
  Number,  // the money field: Width positions, Decimals decimals, Minimum to Maximum
  Text,    // the text field: Width characters in CaseWord
};

// One cell of an entry, Offset columns right of the entry's block column.
struct GridCell {
  int Offset = 0;
  int Width = 0;
  GridCellKind Kind = GridCellKind::Number;
  int Decimals = 0;
  Money Minimum = 0;
  Money Maximum = 0;
  // A number cell edited with the mouse: a left press ends its edit and moves to the cell under
  // it, a right press ends it as Esc. Other cells take keys only.
  bool Mouse = false;
  int CaseWord = kCaseUpper;
  // Columns a press reaches from Offset (what the cell shows may be wider than what is edited);
  // 0: Width.
  int PressWidth = 0;
};

// Where the entries of a grid are and what edits them.
struct GridLayout {
  std::span<const GridCell> Cells;
  int Entries = 0;  // on one page
  int Pages = 1;
  // Entry place p (1 to Entries) is at row FirstRow + (p - 1) mod RowsPerBlock of the block
  // column FirstColumn + BlockWidth * ((p - 1) div RowsPerBlock).
  int FirstRow = 1;
  int RowsPerBlock = 1;
  int FirstColumn = 1;
  int BlockWidth = 0;
  // A press counts only inside rows PressTop to PressBottom and columns PressLeft to
  // PressRight, and only on a cell's columns.
  int PressTop = 1;
  int PressBottom = 25;
  int PressLeft = 1;
  int PressRight = 80;
  // The keys that end a cell's edit, and the colours while it is edited and once it is left.
  int ExitFlags = 0;
  int EditFg = 0, EditBg = 7, FinalFg = 7, FinalBg = 0;
};

// A place on the grid: the entry's place on its page (1-based) and the cell (0-based).
struct GridSpot {
  int Place = 0;  // 0: no cell
  int Cell = 0;
};

// The screen row and the block column of entry place `place` (1 to Entries) on the layout.
int GridRowOf(const GridLayout& layout, int place);
int GridBlockColumnOf(const GridLayout& layout, int place);

// The cell a press at (row, column) reaches on the layout, or Place 0.
GridSpot GridCellAt(const GridLayout& layout, int row, int column);

// The grid's cursor without a screen: page, place and cell, and their moves. Moves never leave
// the page: a place past either end wraps to the other end of the same page. Keeps a reference
// to the layout, which outlives it (the editors' layouts are constant tables).
class GridCursor {
 public:
  explicit GridCursor(const GridLayout& layout) : layout_(layout) {}

  int Page() const { return page_; }
  int Place() const { return place_; }
  int Cell() const { return cell_; }
  // The entry over all pages, 1-based: Entries × page + place.
  int Entry() const { return layout_.Entries * page_ + place_; }
  int Row() const { return GridRowOf(layout_, place_); }
  int BlockColumn() const { return GridBlockColumnOf(layout_, place_); }
  // The screen column where the current cell is edited.
  int Column() const;
  const GridCell& CurrentCell() const { return layout_.Cells[static_cast<size_t>(cell_)]; }
  const GridLayout& Layout() const { return layout_; }

  // The previous or next entry, at its first cell.
  void Up();
  void Down();
  // The next cell; after the last one the next entry's first.
  void Enter();
  // The first entry of the next or previous page; false, moving nothing, on the last or first.
  bool PageDown();
  bool PageUp();
  // The cell under a press; false, moving nothing, when the press reaches none.
  bool PressAt(int row, int column);

 private:
  void Wrap();

  const GridLayout& layout_;
  int page_ = 0;
  int place_ = 1;
  int cell_ = 0;
};

// What a grid's handler tells the loop.
enum class GridStep { Stay, Done };

// A grid being edited: its cursor, whether any edit changed a value (set by the loop, cleared by
// the editor when it saves) and the cell editors' own ScreenConfig.
class Grid {
 public:
  Grid(Screen& screen, const GridLayout& layout) : Cursor(layout), screen_(screen) {}

  Screen& Scr() { return screen_; }

  GridCursor Cursor;
  bool Changed = false;
  ScreenConfig EditorConfig{};

 private:
  Screen& screen_;
};

// The parts of one grid editor: the cells' values and what its keys do.
struct GridHandlers {
  // The value of the current number cell before its edit, and where a changed value goes
  // (called only when the edit changed it).
  std::function<Money(const GridCursor&)> Number;
  std::function<void(const GridCursor&, Money)> SetNumber;
  // The same for a text cell: the text as it is shown.
  std::function<std::string(const GridCursor&)> Text;
  std::function<void(const GridCursor&, const std::string&)> SetText;
  // After every edit, whatever its exit (the entry drawn again through its display format).
  std::function<void(const GridCursor&)> AfterCell;
  // After a page move: the new page is to be shown.
  std::function<void(int page)> ShowPage;
  // F10. Unset: nothing.
  std::function<GridStep(Grid&)> Save;
  // Esc. Unset: the grid is done.
  std::function<GridStep(Grid&)> Leave;
  // Any other exit code (F8, F9, PgUp and PgDn of a grid of one page ...). Unset: nothing.
  std::function<GridStep(Grid&, int16_t exitCode)> OtherExit;
};

// The grid loop: the current cell's edit, then its exit: a press moves to the cell under it,
// Up and Down to the previous and next entry, Enter to the next cell, PgUp and PgDn to the
// previous and next page (a grid of more than one page), Esc Leave, F10 Save, the rest
// OtherExit; until a handler says Done.
void RunGrid(Grid& grid, const GridHandlers& handlers);

}  // namespace shiplog::tui
