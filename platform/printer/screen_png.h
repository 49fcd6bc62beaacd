// A picture of the 80 x 25 text screen as a PNG image: each cell its background and its code
// page 437 glyph in the print font (DejaVu Sans Mono, the renderer's, print_font.h) in its
// foreground colour, and the cursor as the terminal shows it. The colours come in as values:
// which colour an attribute byte is belongs to the terminal layer, not here. Writes no file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shiplog::printer {

// Pixels of one cell: a glyph of the font's whole height (ascent and descent) fills it, so that
// the box lines meet from cell to cell.
inline constexpr int kScreenCellWidth = 10;
inline constexpr int kScreenCellHeight = 20;

struct ScreenPictureCell {
  uint8_t Code = ' ';       // code page 437; 0 and 255 show as blanks
  uint32_t Fg = 0xE5E5E5;   // 0xRRGGBB
  uint32_t Bg = 0x000000;
};

enum class PictureCursor { kHidden, kUnderline, kBlock };

struct ScreenPicture {
  int Rows = 25;
  int Columns = 80;
  std::vector<ScreenPictureCell> Cells;  // Rows x Columns, row by row
  PictureCursor Cursor = PictureCursor::kHidden;
  int CursorRow = 1;  // counting from 1
  int CursorCol = 1;
};

// The picture as a PNG of Columns x kScreenCellWidth by Rows x kScreenCellHeight pixels. An
// underline cursor is the bottom two pixel rows of its cell in the cell's foreground, a block
// cursor its cell with foreground and background swapped. The same picture gives the same
// bytes on one machine (the font and cairo decide the glyphs' pixels). False and the reason in
// `why` when the cells do not fill the picture or cairo fails.
bool RenderScreenPng(const ScreenPicture& picture, std::string& png, std::string& why);

}  // namespace shiplog::printer
