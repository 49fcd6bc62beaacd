// Attribute bytes to curses colours; placement of the screen in the window.
#include "platform/terminal/ncurses_look.h"

#include "platform/terminal/terminal.h"

namespace shiplog::term {

int CursesColourOfPc(int pcColour) {
  // PC order: black, blue, green, cyan, red, magenta, brown, grey.
  static constexpr int kBase[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int base = kBase[pcColour & 7];
  return (pcColour & 8) ? base + 8 : base;
}

int PairNumber(int fg, int bg, int colours, int pairs) {
  fg &= 15;
  bg &= 7;
  if (colours >= 16 && pairs >= 129) return 1 + bg * 16 + fg;
  if (colours >= 8 && pairs >= 65) return 1 + bg * 8 + (fg & 7);
  if (colours >= 8 && pairs >= 64) {
    // Pair 0 cannot be changed: black on black goes without a pair and shows blank.
    const int index = bg * 8 + (fg & 7);
    return index == 0 ? -1 : index;
  }
  return -1;
}

CellLook LookOfAttr(uint8_t attr, int colours, int pairs) {
  CellLook look;
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  look.Blink = (attr & 0x80) != 0;
  if (colours < 8 || pairs < 64) {
    // No usable colours: light backgrounds reversed, bright foregrounds bold.
    look.Reverse = bg != 0;
    look.Bold = (fg & 8) != 0;
    look.Hidden = (fg & 7) == bg && !(fg & 8);
    return look;
  }
  const bool sixteen = colours >= 16 && pairs >= 129;
  look.Fg = sixteen ? CursesColourOfPc(fg) : CursesColourOfPc(fg & 7);
  look.Bg = CursesColourOfPc(bg);
  look.Bold = !sixteen && (fg & 8) != 0;
  const int pair = PairNumber(fg, bg, colours, pairs);
  if (pair < 0) {
    look.Pair = 0;
    look.Hidden = true;
  } else {
    look.Pair = pair;
  }
  return look;
}

Rgb XtermRgb(int cursesColour) {
  // xterm's default colours 0-15 (its resources color0 to color15).
  static constexpr Rgb kPalette[16] = {
      {0x00, 0x00, 0x00}, {0xCD, 0x00, 0x00}, {0x00, 0xCD, 0x00}, {0xCD, 0xCD, 0x00},
      {0x00, 0x00, 0xEE}, {0xCD, 0x00, 0xCD}, {0x00, 0xCD, 0xCD}, {0xE5, 0xE5, 0xE5},
      {0x7F, 0x7F, 0x7F}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
      {0x5C, 0x5C, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
  };
  return kPalette[cursesColour & 15];
}

bool BlockCursor(int cursorStart, int cursorEnd) { return cursorEnd - cursorStart >= 3; }

Placement PlaceScreen(int lines, int cols) {
  Placement p;
  p.Fits = lines >= kRows && cols >= kColumns;
  if (p.Fits) {
    p.Top = (lines - kRows) / 2;
    p.Left = (cols - kColumns) / 2;
  }
  return p;
}

}  // namespace shiplog::term
