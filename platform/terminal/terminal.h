// The display memory (25 x 80 code page 437 cells with attribute bytes, and the cursor) and the
// back-end interface a terminal implements: show the display memory, report keys and mouse as PC
// codes, shift state, sound, a clock and an idle wait. Back ends (ncurses, headless) implement it;
// nothing here draws windows or knows about screens, menus or forms.
#pragma once

#include <array>
#include <cstdint>

namespace shiplog::term {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

struct Cell {
  uint8_t Char = ' ';
  uint8_t Attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The PC text screen: rows and columns count from 1. Accessors outside the screen read as a
// blank in attribute 0x07 and writes there are ignored, so no caller can reach outside it.
class DisplayMemory {
 public:
  DisplayMemory() { Clear(); }

  static bool InRange(int row, int col) { return row >= 1 && row <= kRows && col >= 1 && col <= kColumns; }

  uint8_t Char(int row, int col) const { return InRange(row, col) ? cells_[Index(row, col)].Char : ' '; }
  uint8_t Attr(int row, int col) const { return InRange(row, col) ? cells_[Index(row, col)].Attr : 0x07; }
  Cell CellAt(int row, int col) const { return InRange(row, col) ? cells_[Index(row, col)] : Cell{}; }
  void SetChar(int row, int col, uint8_t ch) {
    if (InRange(row, col)) cells_[Index(row, col)].Char = ch;
  }
  void SetAttr(int row, int col, uint8_t attr) {
    if (InRange(row, col)) cells_[Index(row, col)].Attr = attr;
  }
  void Set(int row, int col, uint8_t ch, uint8_t attr) {
    if (InRange(row, col)) cells_[Index(row, col)] = Cell{ch, attr};
  }
  // Fills every cell with blanks in the attribute (the power-on screen is blanks in 0x07).
  void Clear(uint8_t attr = 0x07) { cells_.fill(Cell{' ', attr}); }

  const std::array<Cell, kRows * kColumns>& Cells() const { return cells_; }

  // Hardware cursor: position (1-based), visibility and shape as scan lines 0-15 of the cell.
  int CursorRow = 1;
  int CursorCol = 1;
  bool CursorVisible = true;
  int CursorStart = 6;
  int CursorEnd = 7;

  friend bool operator==(const DisplayMemory&, const DisplayMemory&) = default;

 private:
  static int Index(int row, int col) { return (row - 1) * kColumns + (col - 1); }
  std::array<Cell, kRows * kColumns> cells_;
};

// BIOS keyboard shift byte (0040:0017 layout) carried by key events and the shift state.
enum ShiftBits : uint8_t {
  kShiftRight = 0x01,
  kShiftLeft = 0x02,
  kShiftCtrl = 0x04,
  kShiftAlt = 0x08,
  kShiftScrollLock = 0x10,
  kShiftNumLock = 0x20,
  kShiftCapsLock = 0x40,
  kShiftInsert = 0x80,
};

// One keystroke as the PC keyboard BIOS reports it. Extended keys have Ascii 0 (or 224 for the
// separate cursor block); Ctrl-Break is Scan 0 and Ascii 0; keypad Enter is Scan 224, Ascii 13.
struct KeyEvent {
  uint8_t Scan = 0;
  uint8_t Ascii = 0;
  uint8_t Shift = 0;  // ShiftBits at the time of the key
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Mouse button bits as the mouse driver reports them.
enum MouseButtonBits : int { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4 };

// One change of the mouse: buttons now down and the pointer's text position (1-based).
struct MouseEvent {
  int Buttons = 0;
  int Row = 1;
  int Col = 1;
  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// Current mouse state as the driver would answer a status call.
struct MouseState {
  int Buttons = 0;
  int Row = 1;
  int Col = 1;
};

// Keys held down at this moment (the BIOS 0040:0018 byte). Terminals cannot see held keys, so
// the real back end reports none; the headless one can be told.
struct HeldKeys {
  bool Insert = false;
  bool CapsLock = false;
  bool NumLock = false;
  bool ScrollLock = false;
  bool Alt = false;
  bool Ctrl = false;
  bool LeftShift = false;
  bool RightShift = false;
};

// Local date and time of day.
struct ClockReading {
  int Year = 2000;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
};

// A terminal back end. Input is one ordered stream: keys wait in a keyboard buffer (PeekKey,
// ReadKey); mouse changes are taken one at a time by ReadMouse, and a mouse change that nobody
// reads is folded into the mouse state when the program idles, so keys behind it still arrive.
// Single-threaded; no method throws except the headless back end's ScriptExhausted.
class Terminal {
 public:
  virtual ~Terminal() = default;

  // Shows the display memory (characters, attributes, cursor) on the terminal.
  virtual void Present(const DisplayMemory& display) = 0;

  // The key at the head of the keyboard buffer, left in place. False when none is waiting.
  virtual bool PeekKey(KeyEvent& key) = 0;
  // Removes and returns the key at the head of the keyboard buffer. False when none is waiting.
  virtual bool ReadKey(KeyEvent& key) = 0;

  virtual bool MousePresent() = 0;
  // Applies the next pending mouse change, if any, and returns the mouse state after it.
  virtual MouseState ReadMouse() = 0;
  // Pointer shown or hidden (a terminal may have nothing to show).
  virtual void ShowPointer(bool shown) { (void)shown; }

  virtual HeldKeys ReadHeldKeys() = 0;
  // Toggle and modifier state as the shift byte (ShiftBits) right now.
  virtual uint8_t ReadShiftByte() = 0;

  // Plays tone number n (11 is the short error tone).
  virtual void Sound(int number) = 0;

  // Local date and time, and a millisecond count that only moves forward.
  virtual ClockReading Now() = 0;
  virtual int64_t MonotonicMs() = 0;

  // Blocks up to maxMs for input to arrive (returns early when it does, or when a quit is
  // requested). The headless back end advances its clock by maxMs instead of sleeping.
  virtual void IdleWait(int maxMs) = 0;

  // True once the program has been asked to end (SIGTERM, SIGHUP): the shell polls this and ends
  // through its orderly closing steps.
  virtual bool QuitRequested() { return false; }
};

}  // namespace shiplog::term
