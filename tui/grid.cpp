// The grid's layout, its cursor moves and the grid loop.
#include "tui/grid.h"

#include "tui/fields.h"

namespace shiplog::tui {

// Places count from 1, down a block and then on to the next. With 10 rows per block and FirstRow
// 5, place 12 is on row 5 + 11 % 10 = 6.
int GridRowOf(const GridLayout& layout, int place) {
  return layout.FirstRow + (place - 1) % layout.RowsPerBlock;
}

// Whole blocks before the place give the column: with 10 rows per block, place 12 has 11 / 10 = 1
// block to its left.
int GridBlockColumnOf(const GridLayout& layout, int place) {
  return layout.FirstColumn + layout.BlockWidth * ((place - 1) / layout.RowsPerBlock);
}

// The inverse of the two functions above, for a mouse press. An empty spot means that no cell was
// hit, which PressAt recognises by Place 0.
GridSpot GridCellAt(const GridLayout& layout, int row, int column) {
  if (row < layout.PressTop || row > layout.PressBottom) return {};
  if (column < layout.PressLeft || column > layout.PressRight) return {};
  if (row < layout.FirstRow || row >= layout.FirstRow + layout.RowsPerBlock) return {};
  // Columns left of the first block must go before the division, which rounds toward zero and
  // would count some of them as block 0. A zero width would divide by zero.
  if (column < layout.FirstColumn || layout.BlockWidth <= 0) return {};
  const int block = (column - layout.FirstColumn) / layout.BlockWidth;
  const int offset = column - (layout.FirstColumn + layout.BlockWidth * block);
  // With 10 rows per block and FirstRow 5, row 6 in block 1 gives 10 + 6 - 5 + 1 = 12.
  const int place = layout.RowsPerBlock * block + row - layout.FirstRow + 1;
  // The last block may be only partly filled, so a press below its last entry hits nothing.
  if (place > layout.Entries) return {};
  for (size_t k = 0; k < layout.Cells.size(); ++k) {
    const GridCell& cell = layout.Cells[k];
    const int width = cell.PressWidth > 0 ? cell.PressWidth : cell.Width;
    if (offset >= cell.Offset && offset < cell.Offset + width) {
      return {place, static_cast<int>(k)};
    }
  }
  return {};
}


int GridCursor::Column() const { return BlockColumn() + CurrentCell().Offset; }

// Corrects a single step past either end and stays on the same page; only PageUp and PageDown
// change the page.
void GridCursor::Wrap() {
  if (place_ > layout_.Entries) place_ = 1;
  if (place_ < 1) place_ = layout_.Entries;
}

void GridCursor::Up() {
  --place_;
  cell_ = 0;
  Wrap();
}

void GridCursor::Down() {
  ++place_;
  cell_ = 0;
  Wrap();
}

// Goes through the cells of an entry before moving on. From the last cell of the last entry, Down
// wraps to the first cell of the first.
void GridCursor::Enter() {
  if (cell_ + 1 < static_cast<int>(layout_.Cells.size())) {
    ++cell_;
    return;
  }
  Down();
}

// Pages count from 0. At the last page the cursor stays where it is, and false tells the loop that
// there is no page to draw.
bool GridCursor::PageDown() {
  if (page_ + 1 >= layout_.Pages) return false;
  ++page_;
  place_ = 1;
  cell_ = 0;
  return true;
}

bool GridCursor::PageUp() {
  if (page_ <= 0) return false;
  --page_;
  place_ = 1;
  cell_ = 0;
  return true;
}

bool GridCursor::PressAt(int row, int column) {
  const GridSpot spot = GridCellAt(layout_, row, column);
  if (spot.Place == 0) return false;
  place_ = spot.Place;
  cell_ = spot.Cell;
  return true;
}

namespace {

// Edits the current cell through its editor and returns the exit code; Changed is set when the
// value differs afterwards, and only then does the value go back to the editor.
// Where the current cell is edited, in the layout's colours.
FieldPlace Place(const Grid& grid) {
  const GridCursor& at = grid.Cursor;
  const GridLayout& layout = at.Layout();
  return {at.Row(), at.Column(), layout.EditFg, layout.EditBg, layout.FinalFg, layout.FinalBg};
}

// The handlers find the value by the cursor, so the cursor must not move between the read and the
// write back. The value is stored whichever key ended the edit, Esc included.
int16_t EditCell(Grid& grid, const GridHandlers& h) {
  const GridCursor& at = grid.Cursor;
  const GridCell& cell = at.CurrentCell();
  const GridLayout& layout = at.Layout();
  int16_t exitCode = 0;
  if (cell.Kind == GridCellKind::Text) {
    const std::string before = h.Text(at);
    std::string value = before;
    TextField(grid.Scr(), grid.EditorConfig, Place(grid), layout.ExitFlags, cell.Width, cell.CaseWord, value,
              exitCode);
    if (value != before) {
      h.SetText(at, value);
      grid.Changed = true;
    }
    return exitCode;
  }
  const Money before = h.Number(at);
  Money value = before;
  const MoneyFieldRequest request{.Place = Place(grid),
                                  .Flags = layout.ExitFlags,
                                  .Width = cell.Width,
                                  .Decimals = cell.Decimals,
                                  .Minimum = cell.Minimum,
                                  .Maximum = cell.Maximum};
  if (cell.Mouse) {
    MouseMoneyField(grid.Scr(), grid.EditorConfig, request, value, exitCode);
  } else {
    MoneyField(grid.Scr(), grid.EditorConfig, request, value, exitCode);
  }
  if (value != before) {
    h.SetNumber(at, value);
    grid.Changed = true;
  }
  return exitCode;
}

}  // namespace

void RunGrid(Grid& grid, const GridHandlers& h) {
  GridCursor& at = grid.Cursor;
  for (;;) {
    const int16_t exitCode = EditCell(grid, h);
    // Called before the cursor moves, so the handler still sees the cell just edited.
    if (h.AfterCell) h.AfterCell(at);
    // Only a cell with the mouse ends so: a left press, its place in the editors' config.
    if (exitCode == kExitCodeClick) {
      // The press arrives with its row in Ascii and its column in Scan. A miss leaves the cursor
      // alone, and the same cell is edited again.
      at.PressAt(grid.EditorConfig.Ascii, grid.EditorConfig.Scan);
      continue;
    }
    // With a single page, PgUp and PgDn are not taken here and fall through to OtherExit.
    const bool paged = at.Layout().Pages > 1;
    GridStep step = GridStep::Stay;
    if (exitCode == kExitCodeUp) {
      at.Up();
    } else if (exitCode == kExitCodeDown) {
      at.Down();
    } else if (exitCode == kExitCodeEnter) {
      at.Enter();
    } else if (paged && (exitCode == kExitCodePgDn || exitCode == kExitCodePgUp)) {
      const bool moved = exitCode == kExitCodePgDn ? at.PageDown() : at.PageUp();
      // Drawn only when the page really changed, and before the next pass opens an editor on it.
      if (moved && h.ShowPage) h.ShowPage(at.Page());
    } else if (exitCode == kExitCodeEsc) {
      step = h.Leave ? h.Leave(grid) : GridStep::Done;
    } else if (exitCode == ExitCodeF(10)) {
      if (h.Save) step = h.Save(grid);
    } else if (h.OtherExit) {
      step = h.OtherExit(grid, exitCode);
    }
    if (step == GridStep::Done) return;
  }
}

}  // namespace shiplog::tui
