// Screen services over the display memory and a terminal back end.
#include "tui/screen.h"

#include <algorithm>
#include <cstdio>

#include "core/dates.h"
#include "platform/terminal/pc_keys.h"

namespace shiplog::tui {
namespace {

using term::kColumns;
using term::kRows;

// Drawing calls change cells only in the Screen's display memory, and Present or Refresh then
// sends that memory to the terminal. Rows and columns count from 1 and rectangles include both end
// lines. A pop-up runs through SaveWindow, DrawBox and RestoreWindow in that order, tied together
// by the handle in SaveBuffer, and the Screen counts the saved cells against a limit. Input calls
// turn terminal events into key codes or mouse positions, run the quit handler when one is due,
// and show pending drawing when no key waits.
struct Rect {
  // The default values already make an empty rectangle, so a shadow band that is not wanted needs
  // no flag: a loop from Top 0 to Bottom -1 runs no times.
  int Top = 0, Left = 0, Bottom = -1, Right = -1;
  bool Empty() const { return Bottom < Top || Right < Left; }
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

// A rectangle wholly off the screen comes out empty: columns 85 to 90 become 85 to 80. Callers
// test Empty() afterwards or let their loops run no times.
Rect ClipToScreen(Rect r) {
  r.Top = std::max(r.Top, 1);
  r.Left = std::max(r.Left, 1);
  r.Bottom = std::min(r.Bottom, kRows);
  r.Right = std::min(r.Right, kColumns);
  return r;
}

// An empty operand has to be skipped, because its 0 and -1 would otherwise pull the top and left
// edges of the result off the screen.
Rect Union(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return Rect{std::min(a.Top, b.Top), std::min(a.Left, b.Left), std::max(a.Bottom, b.Bottom),
              std::max(a.Right, b.Right)};
}

Rect BoxOf(const ScreenConfig& cfg) { return Rect{cfg.Top, cfg.Left, cfg.Bottom, cfg.Right}; }

// The shadow bands of the box: a side band (right or left) and an end band (below or above).
// A band that would leave the screen across its thickness is dropped; along its length it stops
// at the screen edge. Both are empty when the shadow attribute is 0.
struct ShadowBands {
  Rect Side;
  Rect End;
};

// With sides 0, width 2 and height 1, a box of rows 5-8 and columns 10-20 gets a side band of rows
// 6-9, columns 21-22, and an end band of row 9, columns 12-22. The two share the corner cells,
// which does no harm since both set the same attribute.
ShadowBands ShadowOf(const ScreenConfig& cfg) {
  ShadowBands bands;
  const Rect box = BoxOf(cfg);
  const int sw = cfg.ShadowWidth;
  const int sh = cfg.ShadowHeight;
  if (cfg.ShadowAttr == 0 || box.Empty()) return bands;
  const bool onLeft = cfg.ShadowSides == 1 || cfg.ShadowSides == 3;
  const bool onTop = cfg.ShadowSides == 2 || cfg.ShadowSides == 3;
  const int dx = onLeft ? -sw : sw;
  const int dy = onTop ? -sh : sh;
  if (sw > 0) {
    Rect side{box.Top + dy, onLeft ? box.Left - sw : box.Right + 1, box.Bottom + dy,
              onLeft ? box.Left - 1 : box.Right + sw};
    // The test looks only at the thickness: a box ending in column 79 with a shadow 2 wide would
    // need column 81, so the whole side band goes. Clipping afterwards can only shorten the band's
    // length.
    if (side.Left >= 1 && side.Right <= kColumns) bands.Side = ClipToScreen(side);
  }
  if (sh > 0) {
    Rect end{onTop ? box.Top - sh : box.Bottom + 1, box.Left + dx, onTop ? box.Top - 1 : box.Bottom + sh,
             box.Right + dx};
    if (end.Top >= 1 && end.Bottom <= kRows) bands.End = ClipToScreen(end);
  }
  return bands;
}

// The frame characters: top-left, top-right, bottom-left, bottom-right, top, left, bottom, right.
using FrameSet = std::array<uint8_t, 8>;
constexpr FrameSet kFrameSets[7] = {
    {218, 191, 192, 217, 196, 179, 196, 179}, {201, 187, 200, 188, 205, 186, 205, 186},
    {213, 184, 212, 190, 205, 179, 205, 179}, {214, 183, 211, 189, 196, 186, 196, 186},
    {219, 219, 219, 219, 223, 221, 220, 222}, {220, 220, 223, 223, 220, 221, 223, 222},
    {219, 219, 219, 219, 223, 219, 220, 219},
};

// Style 1 takes the first set and style 7 the last. From 8 on, the low byte of the style is itself
// the character for all eight positions; 0 and below give blanks.
FrameSet FrameFor(int style) {
  if (style >= 1 && style <= 7) return kFrameSets[style - 1];
  FrameSet set;
  set.fill(style <= 0 ? uint8_t{' '} : static_cast<uint8_t>(style));
  return set;
}

// The handler may itself read keys or wait, which leads back here; the flag makes those inner
// calls return at once instead of starting the handler again.
void CheckQuit(Screen& screen) {
  static thread_local bool inHandler = false;
  if (inHandler || !screen.Terminal().QuitRequested() || !screen.QuitHandler()) return;
  inHandler = true;
  // The flag is cleared in a destructor so that it is also reset when the handler leaves by an
  // exception.
  struct Reset {
    ~Reset() { inHandler = false; }
  } reset;
  screen.QuitHandler()();
}

// ASCII 224 with a scan code is the separate cursor block: an extended key. (Scan 0 with ASCII
// 224 is the character alpha typed on the keypad and stays a character.)
uint8_t EffectiveAscii(const term::KeyEvent& key) {
  return (key.Ascii == kKeyCursorBlockAscii && key.Scan != 0) ? 0 : key.Ascii;
}

// Both codes are 0 for this key, which a caller could not tell from "no key"; GetKey and PollEvent
// therefore report scan code 70 for it.
bool IsCtrlBreak(const term::KeyEvent& key) { return key.Scan == 0 && key.Ascii == 0; }

}  // namespace

Screen::Screen(term::Terminal& terminal) : terminal_(terminal) {}

// The test subtracts instead of adding so that a huge request cannot wrap round. With a limit of
// 1000 and 900 held, 100 more cells fit and 101 are refused; a refusal leaves the count unchanged.
bool Screen::ReserveCells(std::size_t cells) {
  if (cells > saveLimitCells_ || savedCells_ > saveLimitCells_ - cells) return false;
  savedCells_ += cells;
  return true;
}

// No table of our own: the back ends make key events from the same one.
int ScanCodeOfChar(char ch) { return term::PcScanCodeOfChar(ch); }

ScreenConfig WindowAt(const ScreenConfig& base, int top, int left, int bottom, int right) {
  ScreenConfig cfg = base;
  cfg.Top = static_cast<int16_t>(top);
  cfg.Left = static_cast<int16_t>(left);
  cfg.Bottom = static_cast<int16_t>(bottom);
  cfg.Right = static_cast<int16_t>(right);
  // A copied handle would make SaveWindow overwrite the cells saved for the base window.
  cfg.SaveBuffer = 0;
  cfg.Param1 = 0;  // the saved cells are released when they are put back
  return cfg;
}

void InitScreenConfig(Screen& screen, ScreenConfig& cfg) {
  cfg.LayoutMarker = 17000;
  // The terminal is a colour adapter in text mode 3 with 25 x 80 cells and no snow.
  screen.LastError = 0;
  cfg.VideoMode = 3;
  cfg.Columns = kColumns;
  cfg.Rows = kRows;
  // The value does not fit a positive 16-bit field and is stored as a negative number, so
  // comparisons must cast it back to uint16_t first.
  cfg.VideoSegment = static_cast<int16_t>(0xB800);
  cfg.AdapterFlags = 0;
  cfg.MousePresent = screen.Terminal().MousePresent() ? -1 : 0;
  cfg.SnowCheck = 0;
  cfg.Param1 = cfg.Param2 = cfg.Param3 = cfg.Param4 = 0;

  cfg.ShiftFlags = cfg.Scan = cfg.Ascii = cfg.LeftButton = cfg.RightButton = 0;
  cfg.RightButtonAscii = 27;
  cfg.RightButtonScan = 1;
  cfg.Reserved1 = 0;
  cfg.Reserved2 = 0;
  cfg.Reserved3 = 1;
  cfg.MenuAction = 0;
  cfg.FrameStyle = 1;
  cfg.ShadowSides = 0;
  cfg.Reserved4 = 0;
  cfg.Reserved5 = 8;
  cfg.HelpRow = 25;
  cfg.SaveBuffer = 0;
  cfg.PadChar = 176;
  cfg.ErrorSound = 11;
  cfg.ShadowWidth = 2;
  cfg.ShadowHeight = 1;

  const bool mono = static_cast<uint16_t>(cfg.VideoSegment) == 0xB000 || cfg.VideoMode == 2;
  cfg.FrameAttr = mono ? 0x07 : 0x34;
  cfg.ShadowAttr = 0x08;
  cfg.TextAttr = mono ? 0x07 : 0x30;
  cfg.HighlightAttr = mono ? 0x70 : 0x4F;
  cfg.MarkAttr = mono ? 0x0F : 0x31;
  cfg.FurtherAttr1 = mono ? 0x07 : 0x17;
  cfg.FurtherAttr2 = mono ? 0x0F : 0x1F;
  cfg.DisabledAttr = mono ? 0x07 : 0x38;
  cfg.DisabledHighlightAttr = mono ? 0x70 : 0x47;
  cfg.MenuBarAttr = mono ? 0x07 : 0x30;
  cfg.TitleHighlightAttr = mono ? 0x70 : 0x4F;
  cfg.HotLetterAttr = mono ? 0x0F : 0x34;
  cfg.HelpAttr = mono ? 0x07 : 0x30;
  const bool colour = static_cast<uint16_t>(cfg.VideoSegment) == 0xB800;
  cfg.NormalCursorStart = colour ? 6 : 12;
  cfg.NormalCursorEnd = colour ? 7 : 13;
  cfg.InsertCursorStart = colour ? 4 : 5;
  cfg.InsertCursorEnd = colour ? 7 : 13;

  // Only with a mouse is the rectangle set, to the whole screen, for SetMouseLimits to read.
  // Without one, Top to Right keep what the caller had in them.
  if (cfg.MousePresent != 0) {
    cfg.Top = 1;
    cfg.Left = 1;
    cfg.Bottom = cfg.Rows;
    cfg.Right = cfg.Columns;
    SetMouseLimits(screen, cfg);
  }
}

// The background is cut to three bits because bit 7 of the attribute is the blink bit. Foreground
// 30 on background 1 gives 14 + 16 + 128 = 158.
uint8_t ColorAttr(int fg, int bg) {
  int attr = (fg & 15) + 16 * (bg & 7);
  if ((fg & 16) != 0) attr += 128;
  return static_cast<uint8_t>(attr);
}

void PrintAt(Screen& screen, std::string_view text, int row, int col, uint8_t attr) {
  // A start off the screen writes nothing at all, even when the text is long enough to run onto
  // it.
  if (!term::DisplayMemory::InRange(row, col)) return;
  term::DisplayMemory& display = screen.Display();
  for (char ch : text) {
    // The wrap is done before a character is written, not after: three characters from column 79
    // fill 79 and 80 and put the third in column 1 of the next row. Past the last cell of the last
    // row, the row test then ends the output.
    if (col > kColumns) {
      col = 1;
      ++row;
    }
    if (row > kRows) return;
    display.SetChar(row, col, static_cast<uint8_t>(ch));
    if (attr != 0) display.SetAttr(row, col, attr);
    ++col;
  }
}

void PrintInWindow(Screen& screen, std::string_view text, const ScreenConfig& cfg) {
  PrintAt(screen, text, cfg.Top, cfg.Left, static_cast<uint8_t>(cfg.TextAttr));
}

int32_t SaveWindow(Screen& screen, ScreenConfig& cfg) {
  const Rect box = ClipToScreen(BoxOf(cfg));
  // This return leaves LastError alone, so a code from an earlier call may still stand there; only
  // the memory failure below sets it.
  if (BoxOf(cfg).Empty() || box.Empty()) return -1;
  const ShadowBands bands = ShadowOf(cfg);
  // One rectangle round the box and both bands is saved, including corner cells that neither
  // touches. A box of rows 5-8, columns 10-20 with the default shadow gives rows 5-9, columns
  // 10-22: 65 cells.
  const Rect area = Union(Union(box, bands.Side), bands.End);
  const std::size_t cells = static_cast<std::size_t>(area.Width()) * area.Height();

  auto& windows = screen.Windows();
  auto named = cfg.SaveBuffer != 0 ? windows.find(cfg.SaveBuffer) : windows.end();
  const std::size_t oldCells = named != windows.end() ? named->second.Cells.size() : 0;
  // The old cells are given back before the new ones are reserved, so saving again under the same
  // handle needs room only for the difference.
  screen.ReleaseCells(oldCells);
  if (!screen.ReserveCells(cells)) {
    screen.ReserveCells(oldCells);  // the named buffer keeps what it held
    screen.LastError = kScreenErrorNoMemory;
    return -1;
  }
  // A handle that is no longer in the map is not revived; the window gets a new number. Numbers
  // start at 1, which keeps 0 free to mean "none".
  int32_t handle = named != windows.end() ? named->first : screen.NextHandle();
  Screen::SavedWindow& saved = windows[handle];
  saved.Top = area.Top;
  saved.Left = area.Left;
  saved.Bottom = area.Bottom;
  saved.Right = area.Right;
  saved.Cells.clear();
  saved.Cells.reserve(cells);
  // The cells are stored row by row, and RestoreInto computes its index from this order and the
  // saved width.
  for (int row = area.Top; row <= area.Bottom; ++row) {
    for (int col = area.Left; col <= area.Right; ++col) saved.Cells.push_back(screen.Display().CellAt(row, col));
  }
  cfg.SaveBuffer = handle;
  screen.LastError = 0;
  return handle;
}

// Call SaveWindow first with the same rectangle and shadow fields: both take their bands from
// ShadowOf, so what is darkened here is covered by the saved area.
void DrawBox(Screen& screen, const ScreenConfig& cfg) {
  const Rect box = BoxOf(cfg);
  if (box.Empty()) return;
  term::DisplayMemory& display = screen.Display();
  const FrameSet frame = FrameFor(cfg.FrameStyle);
  const uint8_t frameAttr = static_cast<uint8_t>(cfg.FrameAttr);
  const uint8_t textAttr = static_cast<uint8_t>(cfg.TextAttr);
  for (int row = box.Top; row <= box.Bottom; ++row) {
    const bool top = row == box.Top;
    // In a box one row high the top edge wins, and in one a single column wide the left edge wins,
    // so each cell gets exactly one frame position.
    const bool bottom = !top && row == box.Bottom;
    for (int col = box.Left; col <= box.Right; ++col) {
      const bool left = col == box.Left;
      const bool right = !left && col == box.Right;
      int index = -1;
      // The numbers follow the order of FrameSet: corners 0 to 3, then top, left, bottom and right
      // edges 4 to 7. An index left at -1 marks the interior.
      if (top) index = left ? 0 : right ? 1 : 4;
      else if (bottom) index = left ? 2 : right ? 3 : 6;
      else if (left) index = 5;
      else if (right) index = 7;
      if (index >= 0) {
        display.Set(row, col, frame[index], frameAttr);
      } else if (textAttr != 0) {
        display.Set(row, col, ' ', textAttr);
      }
    }
  }
  const ShadowBands bands = ShadowOf(cfg);
  // Only attributes change, so the text under the shadow stays readable.
  for (const Rect& band : {bands.Side, bands.End}) {
    for (int row = band.Top; row <= band.Bottom; ++row) {
      for (int col = band.Left; col <= band.Right; ++col) {
        display.SetAttr(row, col, static_cast<uint8_t>(cfg.ShadowAttr));
      }
    }
  }
}

namespace {

// Returns -1 when the handle names no window and -2 when the target does not fit. After -2 the
// cells and the handle are kept, so the caller can correct the rectangle and try again.
int RestoreInto(Screen& screen, ScreenConfig& cfg, bool atCurrentRect) {
  auto& windows = screen.Windows();
  auto it = cfg.SaveBuffer != 0 ? windows.find(cfg.SaveBuffer) : windows.end();
  if (it == windows.end()) return -1;
  const Screen::SavedWindow& saved = it->second;
  const Rect from{saved.Top, saved.Left, saved.Bottom, saved.Right};
  const Rect to = atCurrentRect ? BoxOf(cfg) : from;
  if (to.Empty() || to.Top < 1 || to.Left < 1 || to.Bottom > kRows || to.Right > kColumns) return -2;
  // The target may differ in size from the saved area, which can also include shadow bands; the
  // smaller height and width bound the copy, starting at the top left.
  const int height = std::min(to.Height(), from.Height());
  const int width = std::min(to.Width(), from.Width());
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      // The row step is the saved width even when fewer columns are copied; using the copy width
      // would shift every row after the first.
      const term::Cell& cell = saved.Cells[static_cast<std::size_t>(r) * from.Width() + c];
      screen.Display().Set(to.Top + r, to.Left + c, cell.Char, cell.Attr);
    }
  }
  // A nonzero Param1 keeps the cells for another restore. The size must be released before the
  // erase, since `saved` refers to the entry being erased.
  if (cfg.Param1 == 0) {
    screen.ReleaseCells(saved.Cells.size());
    windows.erase(it);
    cfg.SaveBuffer = 0;
  }
  screen.LastError = 0;
  return 0;
}

}  // namespace

int RestoreWindow(Screen& screen, ScreenConfig& cfg) { return RestoreInto(screen, cfg, false); }

int RestoreWindowAt(Screen& screen, ScreenConfig& cfg) { return RestoreInto(screen, cfg, true); }

// Param1 is the attribute here, but it means "keep the cells" to RestoreWindow, "characters only"
// to ReadWindowCells and the first number to MouseHitTest. Set it before each of these calls when
// one record serves several.
void PaintWindow(Screen& screen, const ScreenConfig& cfg) {
  const Rect box = ClipToScreen(BoxOf(cfg));
  for (int row = box.Top; row <= box.Bottom; ++row) {
    for (int col = box.Left; col <= box.Right; ++col) {
      screen.Display().SetAttr(row, col, static_cast<uint8_t>(cfg.Param1));
    }
  }
}

uint8_t ReadScreenChar(Screen& screen, int row, int col) { return screen.Display().Char(row, col); }

uint8_t ReadScreenAttr(Screen& screen, int row, int col) { return screen.Display().Attr(row, col); }

std::string ReadWindowCells(Screen& screen, const ScreenConfig& cfg) {
  constexpr std::size_t kMaxChars = 1024;
  std::string out;
  if (!term::DisplayMemory::InRange(cfg.Top, cfg.Left)) return out;
  const bool charsOnly = cfg.Param1 != 0;
  int row = cfg.Top;
  int col = cfg.Left;
  for (int i = 0; i < cfg.CellCount && row <= kRows; ++i) {
    // The limit counts bytes, so it allows 1024 cells as characters but 512 as pairs. Testing
    // before the cell is added means a pair is never cut in half.
    if (out.size() + (charsOnly ? 1 : 2) > kMaxChars) break;
    out.push_back(static_cast<char>(screen.Display().Char(row, col)));
    if (!charsOnly) out.push_back(static_cast<char>(screen.Display().Attr(row, col)));
    if (++col > kColumns) {
      col = 1;
      ++row;
    }
  }
  return out;
}

void PrintNumberInWindow(Screen& screen, const ScreenConfig& cfg, std::string_view numberText,
                         std::string_view picture) {
  std::string text = FormatNumber(numberText, picture);
  // Every blank in the formatted text is replaced, not only the leading ones.
  std::replace(text.begin(), text.end(), ' ', static_cast<char>(cfg.PadChar));
  PrintAt(screen, text, cfg.Top, cfg.Left, static_cast<uint8_t>(cfg.TextAttr));
}

// F1 comes back as -59 and Ctrl-Break as -70. The display is pushed only when no key waits, so a
// burst of typed keys does not cost a terminal update each.
int GetKey(Screen& screen) {
  CheckQuit(screen);
  term::KeyEvent key;
  if (!screen.Terminal().ReadKey(key)) {
    Present(screen);
    return 0;
  }
  if (IsCtrlBreak(key)) return -kKeyCtrlBreakScan;
  const uint8_t ascii = EffectiveAscii(key);
  return ascii != 0 ? ascii : -static_cast<int>(key.Scan);
}

void PollEvent(Screen& screen, ScreenConfig& cfg, std::string& keyText) {
  CheckQuit(screen);
  cfg.ShiftFlags = cfg.Scan = cfg.Ascii = cfg.LeftButton = cfg.RightButton = 0;
  keyText.clear();
  term::Terminal& terminal = screen.Terminal();
  term::KeyEvent key;
  // The key is only looked at here and removed further down. A waiting key goes before the mouse,
  // which is not read in that case.
  const bool haveKey = terminal.PeekKey(key);
  int buttons = 0;
  if (haveKey) {
    cfg.Scan = IsCtrlBreak(key) ? kKeyCtrlBreakScan : key.Scan;
    cfg.Ascii = EffectiveAscii(key);
    cfg.ShiftFlags = key.Shift;
  } else if (terminal.MousePresent()) {
    buttons = ReadMouse(screen, cfg);
    // ReadMouse has put the pointer's column and row into these fields; with no button down they
    // must be cleared, or a resting pointer would look like a key.
    if (buttons == 0) cfg.Scan = cfg.Ascii = 0;
  }
  if (buttons == 0 && haveKey) {
    terminal.ReadKey(key);
    if (cfg.Ascii != 0) {
      keyText.push_back(static_cast<char>(cfg.Ascii));
    } else {
      keyText.push_back('\0');
      keyText.push_back(static_cast<char>(cfg.Scan));
    }
  }
  cfg.ShiftFlags &= 0x0F;
  // Keypad Enter becomes the main Enter, scan code 28, so callers need to test for one only.
  // keyText already holds character 13 for both.
  if (cfg.Scan == kKeyKeypadEnterScan && cfg.Ascii == kKeyEnterAscii) cfg.Scan = kKeyEnterScan;
  if (!haveKey) Present(screen);
}

void ReadShiftKeys(Screen& screen, ShiftState& flags) {
  const term::HeldKeys held = screen.Terminal().ReadHeldKeys();
  const bool values[8] = {held.Insert, held.CapsLock, held.NumLock,   held.ScrollLock,
                          held.Alt,    held.Ctrl,     held.LeftShift, held.RightShift};
  // The order of the values must match the kShift...Held index constants.
  for (int i = 0; i < 8; ++i) flags[i] = values[i] ? -1 : 0;
}

void DiscardKeys(Screen& screen) {
  term::KeyEvent key;
  while (screen.Terminal().ReadKey(key)) {
  }
}

// Calls are not counted: after two shows, one hide is enough to remove the pointer.
void MouseShow(Screen& screen) {
  if (!screen.Terminal().MousePresent() || screen.MouseVisible) return;
  screen.MouseVisible = true;
  screen.Terminal().ShowPointer(true);
}

void MouseHide(Screen& screen) {
  if (!screen.Terminal().MousePresent() || !screen.MouseVisible) return;
  screen.MouseVisible = false;
  screen.Terminal().ShowPointer(false);
}

int MouseShown(Screen& screen) { return screen.MouseVisible ? -1 : 0; }

void WaitMouseRelease(Screen& screen) {
  if (!screen.Terminal().MousePresent()) return;
  while (screen.Terminal().ReadMouse().Buttons != 0) {
    // The quit handler may be missing or may return, so the loop gives up by itself; otherwise a
    // button held down would keep it waiting.
    if (QuitRequested(screen)) return;
    IdleWait(screen);
  }
}

// The column goes into Scan and the row into Ascii, both held within the mouse limits. Without a
// mouse cfg is left untouched.
int ReadMouse(Screen& screen, ScreenConfig& cfg) {
  if (!screen.Terminal().MousePresent()) return 0;
  const term::MouseState state = screen.Terminal().ReadMouse();
  const int buttons = state.Buttons & (term::kMouseLeft | term::kMouseRight);
  cfg.LeftButton = (buttons & term::kMouseLeft) != 0 ? 1 : 0;
  cfg.RightButton = (buttons & term::kMouseRight) != 0 ? 1 : 0;
  cfg.Scan = static_cast<int16_t>(std::clamp(state.Col, screen.MouseLimitLeft, screen.MouseLimitRight));
  cfg.Ascii = static_cast<int16_t>(std::clamp(state.Row, screen.MouseLimitTop, screen.MouseLimitBottom));
  cfg.MouseButtonState = static_cast<int16_t>(buttons);
  return buttons;
}

// Expects the position ReadMouse left in cfg. Where rectangles overlap the lowest number wins; a
// HitTestLast of 0 searches nothing, and one beyond the table is cut to its size.
int MouseHitTest(Screen& screen, std::span<const HitRect> table, const ScreenConfig& cfg) {
  if (!screen.Terminal().MousePresent()) return -1;
  const int first = std::max<int>(cfg.Param1, 1);
  const int last = std::min<int>(cfg.HitTestLast, static_cast<int>(table.size()));
  for (int number = first; number <= last; ++number) {
    const HitRect& r = table[number - 1];
    if (r.Top == 0) break;
    if (cfg.Ascii >= r.Top && cfg.Ascii <= r.Bottom && cfg.Scan >= r.Left && cfg.Scan <= r.Right) return number;
  }
  return 0;
}

void SetMouseLimits(Screen& screen, const ScreenConfig& cfg) {
  Rect r = ClipToScreen(BoxOf(cfg));
  // An empty rectangle falls back to the whole screen, which keeps each lower limit at or below
  // its upper one, as std::clamp in ReadMouse requires.
  if (r.Empty()) r = Rect{1, 1, kRows, kColumns};
  screen.MouseLimitTop = r.Top;
  screen.MouseLimitLeft = r.Left;
  screen.MouseLimitBottom = r.Bottom;
  screen.MouseLimitRight = r.Right;
}

// Positions outside are moved to the nearest cell: row 0, column 90 becomes row 1, column 80.
void PlaceCursor(Screen& screen, int row, int col) {
  screen.Display().CursorRow = std::clamp(row, 1, kRows);
  screen.Display().CursorCol = std::clamp(col, 1, kColumns);
}

void SetCursorShape(Screen& screen, int startLine, int endLine) {
  screen.Display().CursorStart = std::clamp(startLine, 0, 15);
  screen.Display().CursorEnd = std::clamp(endLine, 0, 15);
}

void ShowCursor(Screen& screen, bool visible) { screen.Display().CursorVisible = visible; }

void PlaySound(Screen& screen, int number) { screen.Terminal().Sound(number); }

// A ScreenConfig still holding this handle is not changed. Its next RestoreWindow returns -1, and
// its next SaveWindow takes a new handle.
int ReleaseBlock(Screen& screen, int32_t handle) {
  auto& windows = screen.Windows();
  auto it = windows.find(handle);
  if (it == windows.end()) return -1;
  screen.ReleaseCells(it->second.Cells.size());
  windows.erase(it);
  return 0;
}

int LastScreenError(Screen& screen) { return screen.LastError; }

void Present(Screen& screen) {
  // The first push must not depend on the comparison: a display still equal to the initial copy
  // would never reach the terminal.
  if (screen.EverPresented() && screen.LastPresented() == screen.Display()) return;
  Refresh(screen);
}

void Refresh(Screen& screen) {
  screen.Terminal().Present(screen.Display());
  // The copy is taken after the push, so if the terminal throws, the next Present does not take
  // the lost display for one already shown.
  screen.LastPresented() = screen.Display();
  screen.EverPresented() = true;
}

// The display is pushed before blocking, so what the caller has just drawn is visible during the
// wait.
void IdleWait(Screen& screen) {
  CheckQuit(screen);
  // A quit request the handler did not end here (none set yet, or the closing steps waiting
  // themselves) still waits the slice: returning at once would spin the caller's loop.
  Present(screen);
  screen.Terminal().IdleWait(screen.IdleSliceMs());
}

bool QuitRequested(Screen& screen) { return screen.Terminal().QuitRequested(); }

std::string TimeOfDay(Screen& screen) {
  const term::ClockReading now = screen.Terminal().Now();
  char text[16];
  // The remainders keep each field to two digits, so the text always has its hh:mm:ss width.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.Hour % 100, now.Minute % 100, now.Second % 100);
  return text;
}

std::string TodayDate(Screen& screen) {
  const term::ClockReading now = screen.Terminal().Now();
  char text[16];
  // The month comes first and short values are filled with zeros: month 3, day 7, year 985 gives
  // 03-07-0985.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.Month % 100, now.Day % 100, now.Year % 10000);
  return text;
}

int64_t ClockMs(Screen& screen) { return screen.Terminal().MonotonicMs(); }

}  // namespace shiplog::tui
