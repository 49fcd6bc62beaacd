// Screen services: the ScreenConfig record, windows (save, frame, shadow, restore), text output
// into the display memory, keyboard and mouse input as PC key codes, shift state, sound, cursor,
// clock and the idle wait. Owns the Screen object (display memory, saved windows, mouse-shown
// state, LastScreenError). Draws only into display memory; the terminal back end shows it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal.h"

namespace shiplog::tui {

// Key codes the screens act on (scan codes unless named Ascii).
inline constexpr int kKeyBackspaceAscii = 8;
inline constexpr int kKeyTabAscii = 9;
inline constexpr int kKeyEnterAscii = 13;
inline constexpr int kKeyEscAscii = 27;
inline constexpr int kKeySpaceAscii = 32;
inline constexpr int kKeyDeleteCharAscii = 127;  // Ctrl-Backspace

inline constexpr int kKeyEscScan = 1;
inline constexpr int kKeyBackspaceScan = 14;
inline constexpr int kKeyTabScan = 15;
inline constexpr int kKeyEnterScan = 28;
inline constexpr int kKeySpaceScan = 57;
inline constexpr int kKeyF1Scan = 59;
inline constexpr int kKeyF2Scan = 60;
inline constexpr int kKeyF3Scan = 61;
inline constexpr int kKeyF4Scan = 62;
inline constexpr int kKeyF5Scan = 63;
inline constexpr int kKeyF6Scan = 64;
inline constexpr int kKeyF7Scan = 65;
inline constexpr int kKeyF8Scan = 66;
inline constexpr int kKeyF9Scan = 67;
inline constexpr int kKeyF10Scan = 68;
inline constexpr int kKeyCtrlBreakScan = 70;
inline constexpr int kKeyHomeScan = 71;
inline constexpr int kKeyUpScan = 72;
inline constexpr int kKeyPgUpScan = 73;
inline constexpr int kKeyLeftScan = 75;
inline constexpr int kKeyRightScan = 77;
inline constexpr int kKeyEndScan = 79;
inline constexpr int kKeyDownScan = 80;
inline constexpr int kKeyPgDnScan = 81;
inline constexpr int kKeyInsScan = 82;
inline constexpr int kKeyDelScan = 83;
inline constexpr int kKeyAltRScan = 19;
inline constexpr int kKeyAltDScan = 32;
inline constexpr int kKeyAltCScan = 46;
inline constexpr int kKeyAltBScan = 48;
inline constexpr int kKeyAltLScan = 38;
// Keypad Enter of an extended keyboard arrives with this scan code and ASCII 13.
inline constexpr int kKeyKeypadEnterScan = 224;
// ASCII code of the separate cursor block; counts as 0 (an extended key).
inline constexpr int kKeyCursorBlockAscii = 224;

// PC scan code of the key that types this character (letters either case, digits, punctuation,
// Space, Enter, Esc, Backspace, Tab; 0 for any other byte). Used to turn hot letters into scan
// codes. It is the platform's table (term::PcScanCodeOfChar), the one the terminal back ends
// give typed keys, so that a hot letter always matches the key that types it.
int ScanCodeOfChar(char ch);

// Error codes left in LastScreenError.
inline constexpr int kScreenErrorNoMemory = 8;

// The configuration record every screen operation reads. The first five fields are the input
// event. All fields are 16-bit except SaveBuffer and LayoutMarker.
struct ScreenConfig {
  int16_t ShiftFlags = 0;        // bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt
  int16_t Scan = 0;              // scan code; mouse column for a mouse event
  int16_t Ascii = 0;             // ASCII code; mouse row for a mouse event
  int16_t LeftButton = 0;
  int16_t RightButton = 0;
  int16_t RightButtonAscii = 0;
  int16_t RightButtonScan = 0;
  int16_t NormalCursorStart = 0;
  int16_t NormalCursorEnd = 0;
  int16_t InsertCursorStart = 0;
  int16_t InsertCursorEnd = 0;
  int16_t VideoSegment = 0;
  int16_t AdapterFlags = 0;
  int16_t Rows = 0;
  int16_t Columns = 0;
  int16_t VideoMode = 0;
  int16_t MousePresent = 0;
  int16_t Reserved1 = 0;
  int16_t Reserved2 = 0;
  int16_t Reserved3 = 0;
  int16_t MenuAction = 0;
  int16_t Top = 0;
  int16_t Left = 0;
  int16_t Bottom = 0;
  int16_t Right = 0;
  int16_t FrameStyle = 0;        // 0 blanks, 1-7 frame sets, 8+ that character everywhere
  int16_t FrameAttr = 0;
  int16_t ShadowAttr = 0;        // 0 = no shadow
  int16_t ShadowSides = 0;       // 0 right+bottom, 1 left+bottom, 2 right+top, 3 left+top
  int16_t TextAttr = 0;          // 0 = leave the interior / attributes unchanged
  int16_t HighlightAttr = 0;
  int16_t MarkAttr = 0;
  int16_t FurtherAttr1 = 0;
  int16_t FurtherAttr2 = 0;
  int16_t Reserved4 = 0;
  int16_t HitTestLast = 0;
  int16_t Reserved5 = 0;
  int16_t Wrap = 0;
  int16_t DisabledAttr = 0;
  int16_t DisabledHighlightAttr = 0;
  int16_t MenuBarAttr = 0;
  int16_t TitleHighlightAttr = 0;
  int16_t HotLetterAttr = 0;
  int16_t HelpRow = 0;
  int16_t HelpAttr = 0;
  int16_t MenuNumber = 0;
  int16_t ItemNumber = 0;
  int32_t SaveBuffer = 0;        // handle of the saved window; 0 = allocate one
  int16_t PadChar = 0;
  int16_t ErrorSound = 0;
  int16_t Param1 = 0;
  int16_t Param2 = 0;
  int16_t Param3 = 0;
  int16_t Param4 = 0;
  int16_t ShadowWidth = 0;
  int16_t ShadowHeight = 0;
  int16_t SnowCheck = 0;
  int16_t MouseButtonState = 0;
  int16_t ExitOnOutsideClick = 0;
  int16_t CellCount = 0;
  int32_t LayoutMarker = 0;      // 17000 = nothing laid out
};

// Eight flags, each 0 or -1: Insert, Caps Lock, Num Lock, Scroll Lock (keys held down), Alt,
// Ctrl, left Shift, right Shift.
using ShiftState = std::array<int16_t, 8>;
inline constexpr int kShiftInsertHeld = 0;
inline constexpr int kShiftCapsLockHeld = 1;
inline constexpr int kShiftNumLockHeld = 2;
inline constexpr int kShiftScrollLockHeld = 3;
inline constexpr int kShiftAltHeld = 4;
inline constexpr int kShiftCtrlHeld = 5;
inline constexpr int kShiftLeftShiftHeld = 6;
inline constexpr int kShiftRightShiftHeld = 7;

// One rectangle of a mouse hit-test table; a Top of 0 ends the table.
struct HitRect {
  int16_t Top = 0;
  int16_t Bottom = 0;
  int16_t Left = 0;
  int16_t Right = 0;
};

// The screen: display memory, the terminal it is shown on, the saved windows, the mouse-shown
// state, LastScreenError and the clock. Passed by reference to every operation; not copyable.
class Screen {
 public:
  explicit Screen(term::Terminal& terminal);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  term::DisplayMemory& Display() { return display_; }
  const term::DisplayMemory& Display() const { return display_; }
  term::Terminal& Terminal() { return terminal_; }

  // Upper bound on the cells held by all saved windows together; a save beyond it fails with
  // error 8, like a full heap. Tests lower it to reach that path.
  void SetSaveLimitCells(std::size_t cells) { saveLimitCells_ = cells; }
  std::size_t SavedCells() const { return savedCells_; }
  std::size_t SavedWindowCount() const { return windows_.size(); }

  // Called from GetKey, PollEvent and IdleWait when the terminal reports a requested quit; the
  // shell installs its orderly end here, which does not return. Without a handler (or inside
  // it) GetKey and PollEvent report no key and IdleWait still waits its slice, so that a wait
  // never spins; QuitRequested tells such a wait to give up.
  void SetQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

  // Milliseconds IdleWait blocks for (default 20).
  void SetIdleSliceMs(int ms) { idleSliceMs_ = ms; }

  // ---- internals shared by the operations (not for callers) ----
  struct SavedWindow {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    std::vector<term::Cell> Cells;
  };
  std::map<int32_t, SavedWindow>& Windows() { return windows_; }
  int32_t NextHandle() { return nextHandle_++; }
  bool ReserveCells(std::size_t cells);
  void ReleaseCells(std::size_t cells) { savedCells_ -= cells; }
  int16_t LastError = 0;
  bool MouseVisible = false;
  int MouseLimitTop = 1, MouseLimitLeft = 1, MouseLimitBottom = term::kRows, MouseLimitRight = term::kColumns;
  std::function<void()>& QuitHandler() { return quitHandler_; }
  int IdleSliceMs() const { return idleSliceMs_; }
  term::DisplayMemory& LastPresented() { return lastPresented_; }
  bool& EverPresented() { return everPresented_; }

 private:
  term::Terminal& terminal_;
  term::DisplayMemory display_;
  term::DisplayMemory lastPresented_;
  bool everPresented_ = false;
  std::map<int32_t, SavedWindow> windows_;
  int32_t nextHandle_ = 1;
  std::size_t savedCells_ = 0;
  std::size_t saveLimitCells_ = 1u << 20;
  std::function<void()> quitHandler_;
  int idleSliceMs_ = 20;
};

// ---- configuration and colours ----
void InitScreenConfig(Screen& screen, ScreenConfig& cfg);

// A window of the rectangle top..bottom x left..right on a copy of `base` (its frame style,
// colours and shadow), with a save buffer of its own that is released when it is restored: a
// screen draws its boxes this way without touching the configuration it was given.
ScreenConfig WindowAt(const ScreenConfig& base, int top, int left, int bottom, int right);
// (fg AND 15) + 16 * (bg AND 7), plus 128 when fg AND 16 (foregrounds 16-31 blink).
uint8_t ColorAttr(int fg, int bg);

// ---- text and windows ----
// Writes text into display memory from (row, col), continuing on the next row; attribute 0 keeps
// the attributes on screen. Stops at the end of the screen.
void PrintAt(Screen& screen, std::string_view text, int row, int col, uint8_t attr);
void PrintInWindow(Screen& screen, std::string_view text, const ScreenConfig& cfg);
// Saves the cells under the rectangle (and its shadow bands) of cfg; returns the handle (also
// stored in cfg.SaveBuffer) or -1 (empty rectangle, or no memory: LastScreenError 8).
int32_t SaveWindow(Screen& screen, ScreenConfig& cfg);
void DrawBox(Screen& screen, const ScreenConfig& cfg);
// 0, -1 (not a saved window), -2 (does not fit the screen). Released when cfg.Param1 == 0.
int RestoreWindow(Screen& screen, ScreenConfig& cfg);
int RestoreWindowAt(Screen& screen, ScreenConfig& cfg);
// Sets every attribute of the rectangle to cfg.Param1; characters unchanged.
void PaintWindow(Screen& screen, const ScreenConfig& cfg);
uint8_t ReadScreenChar(Screen& screen, int row, int col);
uint8_t ReadScreenAttr(Screen& screen, int row, int col);
// cfg.CellCount cells from (Top, Left) onwards: characters (Param1 != 0) or character/attribute
// pairs (Param1 == 0); at most 1024 characters.
std::string ReadWindowCells(Screen& screen, const ScreenConfig& cfg);
// FormatNumber of the number text into the picture, written at (Top, Left) in TextAttr with
// blank positions shown as cfg.PadChar.
void PrintNumberInWindow(Screen& screen, const ScreenConfig& cfg, std::string_view numberText,
                         std::string_view picture);

// ---- keyboard ----
// Next key without waiting: 0 none, the ASCII code, or minus the scan code of an extended key.
int GetKey(Screen& screen);
// One poll of keyboard and mouse into the input event of cfg; keyText gets the removed key as
// one character, or "\0" + scan for an extended key, or "".
void PollEvent(Screen& screen, ScreenConfig& cfg, std::string& keyText);
void ReadShiftKeys(Screen& screen, ShiftState& flags);
// Throws away every key waiting in the keyboard buffer.
void DiscardKeys(Screen& screen);

// ---- mouse ----
void MouseShow(Screen& screen);
void MouseHide(Screen& screen);
int MouseShown(Screen& screen);  // -1 shown, 0 hidden
void WaitMouseRelease(Screen& screen);
// Buttons and text position into the input event of cfg (and cfg.MouseButtonState); returns the
// raw button bits (1 left, 2 right).
int ReadMouse(Screen& screen, ScreenConfig& cfg);
// First rectangle number (1-based, from cfg.Param1 to cfg.HitTestLast) holding the event's mouse
// position (column cfg.Scan, row cfg.Ascii); 0 none; -1 without a mouse.
int MouseHitTest(Screen& screen, std::span<const HitRect> table, const ScreenConfig& cfg);
void SetMouseLimits(Screen& screen, const ScreenConfig& cfg);

// ---- cursor ----
void PlaceCursor(Screen& screen, int row, int col);
void SetCursorShape(Screen& screen, int startLine, int endLine);
void ShowCursor(Screen& screen, bool visible);

// ---- other services ----
// The speaker's tones, by name: the short beep of a refused key, and the error tone of a search
// without a match, a menu key that does nothing, a list that cannot move further.
inline constexpr int kBeepSound = 7;
inline constexpr int kErrorTone = 11;
void PlaySound(Screen& screen, int number);
// Gives a saved-window block back; 0, or -1 when the handle names none.
int ReleaseBlock(Screen& screen, int32_t handle);
int LastScreenError(Screen& screen);

// Pushes the display memory to the terminal when it changed since the last push.
void Present(Screen& screen);
// Pushes the display memory to the terminal unconditionally (after a resize or redraw request).
void Refresh(Screen& screen);
// Presents, then blocks briefly for input; for polling loops that found nothing. Runs the quit
// handler first when a quit is requested.
void IdleWait(Screen& screen);
bool QuitRequested(Screen& screen);

// Clock: "hh:mm:ss", "MM-DD-YYYY", and a forward-only millisecond count.
std::string TimeOfDay(Screen& screen);
std::string TodayDate(Screen& screen);
int64_t ClockMs(Screen& screen);

}  // namespace shiplog::tui
