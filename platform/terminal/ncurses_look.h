// How the ncurses back end shows a PC attribute byte and the cursor's shape, and where it puts
// the 80 x 25 screen in a terminal window: pure functions, kept apart from the ncurses calls so
// they are tested without a terminal. Must not include ncurses.
#pragma once

#include <cstdint>

namespace shiplog::term {

// Colour numbers in the curses order (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white; +8 the bright forms on a 16-colour terminal).
int CursesColourOfPc(int pcColour);

struct CellLook {
  int Pair = 0;          // colour pair number to use (0 = the terminal's default pair)
  int Fg = 7;            // curses foreground colour of that pair
  int Bg = 0;            // curses background colour of that pair
  bool Bold = false;     // bright foreground shown as bold (fewer than 16 colours)
  bool Blink = false;    // attribute bit 7
  bool Reverse = false;  // no colours at all: a light background shown reversed
  bool Hidden = false;   // foreground equals background where the pair cannot be made: show blank
};

// Looks for a terminal with `colours` colours and `pairs` colour pairs (pair numbering as the
// back end sets them up with InitPairNumber below).
CellLook LookOfAttr(uint8_t attr, int colours, int pairs);

// Pair number that holds PC foreground fg (0-15) on background bg (0-7), or -1 when that
// combination gets no pair of its own on such a terminal.
int PairNumber(int fg, int bg, int colours, int pairs);

// A colour as red, green and blue.
struct Rgb {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// How xterm (and the terminals that copy its default palette) shows curses colour 0-15: the
// colours the program appears in on a 16-colour terminal, for pictures of the screen.
Rgb XtermRgb(int cursesColour);

// True when the cursor of scan lines `cursorStart`-`cursorEnd` is shown as a block (insert
// mode's, from the top half of the cell down); else it is an underline.
bool BlockCursor(int cursorStart, int cursorEnd);

// Where the 80 x 25 screen goes in a lines x cols window: centred, or does not fit.
struct Placement {
  bool Fits = false;
  int Top = 0;   // 0-based terminal row of screen row 1
  int Left = 0;  // 0-based terminal column of screen column 1
};
Placement PlaceScreen(int lines, int cols);

}  // namespace shiplog::term
