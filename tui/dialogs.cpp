// The dialog boxes and the pick list.
#include "tui/dialogs.h"

#include <algorithm>
#include <utility>

#include "core/money.h"
#include "core/text.h"
#include "tui/dialogs_input.h"
#include "tui/fields.h"
#include "tui/list_cursor.h"

namespace shiplog::tui {
namespace {

constexpr uint8_t kArrowUp = 24;
constexpr uint8_t kArrowDown = 25;
constexpr uint8_t kArrowRight = 26;
constexpr uint8_t kArrowLeft = 27;
constexpr uint8_t kTrackChar = 176;
constexpr uint8_t kThumbChar = 178;

int HalfEven(int num, int den) { return static_cast<int>(DivRoundHalfEven(num, den)); }

int LongestLine(const Dialogs& d, int from, int to) {
  int w = 0;
  for (int i = std::max(from, 1); i <= std::min(to, 8); ++i) {
    w = std::max(w, static_cast<int>(d.MessageLines[static_cast<size_t>(i)].size()));
  }
  return w;
}

// The dialog's own MessageLines from a value: cleared, then `lines` from entry `first` on, up
// to entry `last` (what a box cannot hold is left out).
void TakeLines(Dialogs& d, const DialogLines& lines, int first, int last) {
  d.ClearMessageLines();
  for (size_t i = 0; i < lines.size() && first + static_cast<int>(i) <= last; ++i) {
    d.MessageLines[static_cast<size_t>(first) + i] = lines[i];
  }
}

void SetRect(ScreenConfig& cfg, int top, int left, int bottom, int right) {
  cfg.Top = static_cast<int16_t>(top);
  cfg.Left = static_cast<int16_t>(left);
  cfg.Bottom = static_cast<int16_t>(bottom);
  cfg.Right = static_cast<int16_t>(right);
}

// A copy of cfg that covers the whole screen without a shadow, for dialogs that save it all.
ScreenConfig WholeScreen(const ScreenConfig& cfg) {
  ScreenConfig whole = cfg;
  SetRect(whole, 1, 1, term::kRows, term::kColumns);
  whole.ShadowAttr = 0;
  whole.SaveBuffer = 0;
  whole.Param1 = 0;
  return whole;
}

// Waits for a key with PollEvent; the mouse is ignored.
void WaitAnyKey(Screen& screen, ScreenConfig& cfg, std::string& keyText) {
  MouseShow(screen);
  EventPump pump;
  for (;;) {
    pump.Poll(screen, cfg, keyText);
    if (!keyText.empty()) break;
  }
  MouseHide(screen);
}

uint8_t Attr(int16_t a) { return static_cast<uint8_t>(a); }

}  // namespace

// ---------------------------------------------------------------------------------------------

int MessageBox(Dialogs& d, const DialogLines& lines) {
  TakeLines(d, lines, 1, 8);
  return MessageBox(d, static_cast<int>(std::min<size_t>(lines.size(), 8)));
}

int MessageBox(Dialogs& d, int n) {
  n = std::clamp(n, 0, 8);
  Screen& screen = d.Scr;
  ScreenConfig& cfg = d.DialogConfig;
  InitScreenConfig(screen, cfg);
  const int w = std::max(29, LongestLine(d, 1, n)) + 6;
  const int left = HalfEven(80 - w, 2);
  const int top = HalfEven(19 - n, 2);
  SetRect(cfg, top, left, top + n + 5, left + w + 1);
  cfg.FrameStyle = 2;
  cfg.FrameAttr = 0x47;
  cfg.TextAttr = 0x47;
  cfg.ShadowAttr = 0x08;
  MouseHide(screen);
  SaveWindow(screen, cfg);
  DrawBox(screen, cfg);
  for (int i = 1; i <= n; ++i) PrintAt(screen, d.MessageLines[static_cast<size_t>(i)], top + i + 1, left + 4, 0x47);
  PrintAt(screen, kPressAnyKey, cfg.Bottom - 2, 26, 0);
  std::string keyText;
  WaitAnyKey(screen, cfg, keyText);
  const int scan = cfg.Scan;
  RestoreWindow(screen, cfg);
  return scan;
}

int AskYesNo(Dialogs& d, std::string_view question) {
  Screen& screen = d.Scr;
  InitScreenConfig(screen, d.YesNoConfig);
  ScreenConfig whole = WholeScreen(d.YesNoConfig);
  SaveWindow(screen, whole);
  const std::string text = std::string(question) + " (Y/N)?";
  const int lead = std::max(0, 40 - HalfEven(static_cast<int>(text.size()), 2));
  std::string line = std::string(static_cast<size_t>(lead), ' ') + text + std::string(40, ' ');
  line.resize(80, ' ');
  PrintAt(screen, line, 25, 1, 0x0E);
  int answer = -1;
  while (answer < 0) {
    const int key = WaitKey(screen);
    if (key == 'Y' || key == 'y') answer = 1;
    if (key == 'N' || key == 'n') answer = 0;
  }
  RestoreWindow(screen, whole);
  return answer;
}

namespace {

// The warning box and the warning question share everything but the question line.
int Warning(Dialogs& d, int n, bool question) {
  n = std::clamp(n, 1, question ? 7 : 8);
  Screen& screen = d.Scr;
  PlaySound(screen, kBeepSound);
  d.MessageLines[1] = std::string(kWarningTitle);
  int w = LongestLine(d, 1, n);
  if (question) {
    d.MessageLines[static_cast<size_t>(n + 1)] = std::string(kContinueQuestion);
    // The question is centred like the other lines; a box narrower than it would leave part of
    // it outside the box, on the screen behind, so the box grows to hold it.
    w = std::max(w, static_cast<int>(kContinueQuestion.size()));
  }
  const int left = HalfEven(74 - w, 2);
  const int top = HalfEven(19 - n, 2);
  // Drawn with the main ScreenConfig's frame style and shadow size; a copy keeps the main
  // record's own colours and rectangle as the program set them.
  ScreenConfig cfg = d.MainConfig;
  cfg.SaveBuffer = 0;
  cfg.Param1 = 0;
  SetRect(cfg, top, left, top + n + (question ? 3 : 1), left + w + 6);
  cfg.FrameAttr = cfg.TextAttr = d.ColorMonitor ? 0x74 : 0x70;
  cfg.ShadowAttr = d.ColorMonitor ? 0x08 : 0x07;
  MouseHide(screen);
  SaveWindow(screen, cfg);
  DrawBox(screen, cfg);
  auto centred = [&](int i, int row, uint8_t attr) {
    const std::string& line = d.MessageLines[static_cast<size_t>(i)];
    PrintAt(screen, line, row, left + 3 + HalfEven(w - static_cast<int>(line.size()), 2), attr);
  };
  for (int i = 1; i <= n; ++i) centred(i, top + i, i == 1 ? 0x74 : 0x70);
  int answer = 0;
  std::string keyText;
  if (question) {
    centred(n + 1, top + n + 2, 0x74);
    for (;;) {
      WaitAnyKey(screen, cfg, keyText);
      const int c = cfg.Ascii;
      if (c == 'Y' || c == 'y') {
        answer = 1;
        break;
      }
      if (c == 'N' || c == 'n') break;
    }
  } else {
    WaitAnyKey(screen, cfg, keyText);
  }
  RestoreWindow(screen, cfg);
  return answer;
}

}  // namespace

void WarningBox(Dialogs& d, int n) { Warning(d, n, false); }

int WarningQuestion(Dialogs& d, int n) { return Warning(d, n, true); }

// Line 1 is the box's own title: the caller's lines start at line 2.
void WarningBox(Dialogs& d, const DialogLines& lines) {
  TakeLines(d, lines, 2, 8);
  Warning(d, static_cast<int>(lines.size()) + 1, false);
}

int WarningQuestion(Dialogs& d, const DialogLines& lines) {
  TakeLines(d, lines, 2, 7);
  return Warning(d, static_cast<int>(lines.size()) + 1, true);
}

bool InputDialog(Dialogs& d, const DialogLines& lines, std::string& value, int fieldLength) {
  TakeLines(d, lines, 1, 6);
  return InputDialog(d, value, fieldLength);
}

bool InputDialog(Dialogs& d, std::string& value, int fieldLength) {
  Screen& screen = d.Scr;
  ScreenConfig& cfg = d.DialogConfig;
  InitScreenConfig(screen, cfg);
  fieldLength = std::clamp(fieldLength, 0, 66);
  const int w = std::max(fieldLength, LongestLine(d, 1, 6));
  const int left = HalfEven(74 - w, 2);
  SetRect(cfg, 9, left, 19, left + w + 6);
  cfg.FrameStyle = 2;
  cfg.FrameAttr = cfg.TextAttr = 0x74;
  cfg.ShadowAttr = 0x08;
  MouseHide(screen);
  SaveWindow(screen, cfg);
  DrawBox(screen, cfg);
  const std::string& title = d.MessageLines[1];
  const int lead = std::max(0, (w - static_cast<int>(title.size())) / 2);
  PrintAt(screen, std::string(static_cast<size_t>(lead), ' ') + title, 10, left + 4, 0x76);
  const int rows[] = {0, 0, 11, 12, 16, 17, 18};
  for (int i = 2; i <= 6; ++i) PrintAt(screen, d.MessageLines[static_cast<size_t>(i)], rows[i], left + 4, 0x74);

  ScreenConfig inner = cfg;
  inner.SaveBuffer = 0;
  SetRect(inner, 13, left + 3, 15, left + 4 + fieldLength);
  inner.FrameStyle = 1;
  inner.FrameAttr = 0x7E;
  inner.TextAttr = 0x03;
  inner.ShadowAttr = 0;
  DrawBox(screen, inner);

  int16_t exitCode = 0;
  bool fitted = true;
  if (value == kMaskDate || value == TodayDate(screen)) {
    if (value == kMaskDate) value.clear();
    MaskedField(screen, d.EditorConfig,
                {.Row = 14, .Column = left + 4, .EditFg = 7, .EditBg = 0, .Fg = 0, .Bg = 7},
                kFlagsEnterOnly, kMaskDate, kTypeDate, value, exitCode);
  } else if (value == kMaskPhone) {
    value.clear();
    MaskedField(screen, d.EditorConfig,
                {.Row = 14, .Column = left + 4, .EditFg = 7, .EditBg = 0, .Fg = 0, .Bg = 7},
                kFlagsEnterOnly, kMaskPhone, kCaseAsTyped, value, exitCode);
  } else {
    TextFieldEdit edit{.Flags = kFlagsEnterOnly, .Length = fieldLength, .CaseWord = kCaseUpper};
    EditTextField(screen, d.EditorConfig,
                  {.Row = 14, .Column = left + 4, .EditFg = 7, .EditBg = 0, .Fg = 0, .Bg = 7},
                  edit, value);
    fitted = !edit.Overflowed;
  }
  RestoreWindow(screen, cfg);
  return fitted;
}

// ---------------------------------------------------------------------------------------------
// Scroll bar.

int ScrollBarThumb(int current, int count, int trackLength) {
  if (trackLength < 1 || count < 1) return 1;
  const int t = HalfEven(current * trackLength, count);
  return std::clamp(t, 1, trackLength);
}

void ScrollBar(Screen& screen, const ScreenConfig& cfg, const ScrollBarPlace& place, int current,
               int count) {
  const uint8_t bar = Attr(cfg.HighlightAttr);
  const uint8_t first = place.Vertical ? kArrowUp : kArrowLeft;
  const uint8_t last = place.Vertical ? kArrowDown : kArrowRight;
  auto cell = [&](int i, uint8_t ch, uint8_t attr) {
    if (place.Vertical) {
      screen.Display().Set(i, place.Fixed, ch, attr);
    } else {
      screen.Display().Set(place.Fixed, i, ch, attr);
    }
  };
  auto charAt = [&](int i) {
    return place.Vertical ? ReadScreenChar(screen, i, place.Fixed) : ReadScreenChar(screen, place.Fixed, i);
  };
  if (charAt(place.First) != first) {
    cell(place.First, first, bar);
    cell(place.Last, last, bar);
    for (int i = place.First + 1; i < place.Last; ++i) cell(i, kTrackChar, bar);
  } else {
    for (int i = place.First + 1; i < place.Last; ++i) {
      if (charAt(i) == kThumbChar) cell(i, kTrackChar, bar);
    }
  }
  const int track = place.TrackLength();
  if (track >= 1) cell(place.First + ScrollBarThumb(current, count, track), kThumbChar, Attr(cfg.MarkAttr));
}

int ScrollBarHit(const ScrollBarPlace& place, int row, int col, int count, int& entry) {
  const int along = place.Vertical ? row : col;
  const int across = place.Vertical ? col : row;
  if (across != place.Fixed || along < place.First || along > place.Last) return 0;
  if (along == place.First) return -1;
  if (along == place.Last) return 1;
  const int track = place.TrackLength();
  const int pos = along - place.First;
  if (pos == 1) {
    entry = 1;
  } else if (pos == track) {
    entry = count;
  } else {
    entry = std::clamp(HalfEven(pos * count, track), 1, std::max(1, count));
  }
  return 2;
}

namespace {

// A press on a scroll-bar arrow (-1, +1): the repeat starts and the press shows in the input
// event's button state. Returns the step the press itself takes.
int PressArrow(Screen& screen, ScreenConfig& ev, ArrowRepeat& repeat, int arrow) {
  ev.MouseButtonState = static_cast<int16_t>(arrow);
  repeat.Press(arrow, ClockMs(screen));
  return arrow;
}

// A poll with the left button down: the step of an arrow held since its press, or 0.
int HeldArrowStep(Screen& screen, const ScrollBarPlace& bar, const ScreenConfig& ev, int count,
                  ArrowRepeat& repeat) {
  if (!repeat.Held()) return 0;
  int entry = 0;
  const int on = ScrollBarHit(bar, ev.Ascii, ev.Scan, count, entry);
  return repeat.Poll(on, ClockMs(screen));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Select box.

void SelectBox(Dialogs& d, ScreenConfig& cfg, const DialogLines& prompt,
               const std::vector<std::string>& entries, int& choice) {
  TakeLines(d, prompt, 1, 4);
  SelectBox(d, cfg, entries, choice);
}

void SelectBox(Dialogs& d, ScreenConfig& cfg, const std::vector<std::string>& entries, int& choice) {
  Screen& screen = d.Scr;
  const int n = static_cast<int>(entries.size());
  int q = 0;
  for (const std::string& e : entries) q = std::max(q, static_cast<int>(e.size()));
  const int p = std::max(q, LongestLine(d, 1, 4));

  MouseHide(screen);
  ScreenConfig whole = WholeScreen(cfg);
  SaveWindow(screen, whole);

  ScreenConfig outer = cfg;
  outer.SaveBuffer = 0;
  const int outerLeft = (80 - p) / 2 - 3;
  SetRect(outer, 1, outerLeft, std::min(n + 9, 24), outerLeft + p + 5);
  outer.FrameStyle = cfg.Param3;
  outer.FrameAttr = cfg.Param2;
  outer.TextAttr = cfg.Param1;
  DrawBox(screen, outer);
  const std::string& title = d.MessageLines[1];
  PrintAt(screen, std::string(static_cast<size_t>(std::max(0, (p - static_cast<int>(title.size())) / 2)), ' ') + title,
          2, outerLeft + 2, Attr(cfg.Param1));
  for (int i = 2; i <= 4; ++i) PrintAt(screen, d.MessageLines[static_cast<size_t>(i)], i + 1, outerLeft + 2, Attr(cfg.Param4));

  ScreenConfig list = cfg;
  list.SaveBuffer = 0;
  const int listLeft = (80 - q) / 2 - 2;
  SetRect(list, 6, listLeft, std::min(n + 7, 24), listLeft + q + 4);
  list.ShadowAttr = 0;
  DrawBox(screen, list);
  const int visible = list.Bottom - list.Top - 1;
  const ScrollBarPlace bar{true, list.Right, list.Top + 1, list.Bottom - 1};

  // Up, Down and the page keys stop at the ends; the view scrolls just far enough.
  ListCursor cursor(n, visible);
  auto draw = [&] {
    for (int k = cursor.First(); k <= cursor.Last(); ++k) {
      PrintAt(screen, PadRight(entries[static_cast<size_t>(k - 1)], static_cast<size_t>(q + 1)),
              list.Top + 1 + k - cursor.First(), listLeft + 2,
              Attr(k == cursor.Current() ? cfg.HighlightAttr : cfg.Param1));
    }
    if (n > 0) ScrollBar(screen, cfg, bar, cursor.Current(), n);
  };

  bool chosen = false, done = false;
  EventPump pump;
  ArrowRepeat repeat;
  std::string keyText;
  ScreenConfig& ev = list;
  draw();
  MouseShow(screen);
  while (!done) {
    pump.Poll(screen, ev, keyText);
    const bool pressed = pump.LeftPressed, rightPressed = pump.RightPressed;
    if (!keyText.empty()) {
      switch (ev.Scan) {
        case kKeyUpScan: cursor.Previous(); break;
        case kKeyDownScan: cursor.Next(); break;
        case kKeyHomeScan: cursor.Home(); break;
        case kKeyEndScan: cursor.End(); break;
        case kKeyPgUpScan: cursor.PageUp(); break;
        case kKeyPgDnScan: cursor.PageDown(); break;
        case kKeyEnterScan:
          if (n > 0) {
            chosen = done = true;
          } else {
            PlaySound(screen, kBeepSound);
          }
          break;
        case kKeyEscScan: done = true; break;
        default: PlaySound(screen, kBeepSound); break;
      }
    } else if (rightPressed) {
      WaitMouseRelease(screen);
      done = true;
    } else if (pressed) {
      const int row = ev.Ascii, col = ev.Scan;
      int entry = 0;
      const int hit = n > 0 ? ScrollBarHit(bar, row, col, n, entry) : 0;
      if (hit == 2) {
        cursor.JumpTo(entry);
      } else if (hit != 0) {
        cursor.Select(cursor.Current() + PressArrow(screen, ev, repeat, hit));
      } else if (row > list.Top && row < list.Bottom && col > list.Left && col < list.Right) {
        // A press on the current entry chooses it; on another one makes that one current.
        const int k = cursor.EntryAt(row - list.Top - 1);
        if (k != 0) {
          if (k == cursor.Current()) {
            WaitMouseRelease(screen);
            chosen = done = true;
          } else {
            cursor.Select(k);
          }
        }
      }
    } else if (ev.LeftButton != 0 && repeat.Held()) {
      const int step = HeldArrowStep(screen, bar, ev, n, repeat);
      if (step != 0) cursor.Select(cursor.Current() + step);
    } else if (ev.LeftButton == 0) {
      repeat.Release();
    }
    if (!done) {
      MouseHide(screen);
      draw();
      MouseShow(screen);
    }
  }
  MouseHide(screen);
  cfg.Scan = ev.Scan;
  cfg.Ascii = ev.Ascii;
  RestoreWindow(screen, whole);
  if (chosen) choice = cursor.Current();
}

// ---------------------------------------------------------------------------------------------
// Pick list.

namespace {

int32_t ListChecksum(const std::vector<std::string>& items, const ScreenConfig& cfg) {
  uint32_t h = 2166136261u;
  auto mix = [&h](uint32_t v) {
    h ^= v;
    h *= 16777619u;
  };
  for (const std::string& s : items) {
    for (char c : s) mix(static_cast<unsigned char>(c));
    mix(0x100);
  }
  mix(static_cast<uint16_t>(cfg.Top));
  mix(static_cast<uint16_t>(cfg.Left));
  mix(static_cast<uint16_t>(cfg.Bottom));
  mix(static_cast<uint16_t>(cfg.Right));
  int32_t v = static_cast<int32_t>(h & 0x7FFFFFFF);
  return v == 17000 ? 17001 : v;
}

}  // namespace

void PickList(Screen& screen, ScreenConfig& cfg, const std::vector<std::string>& entries,
              std::vector<int16_t>& marks, const std::vector<std::string>& exitKeys,
              const std::vector<int16_t>& unused) {
  (void)unused;  // passed by the callers, read by nothing
  std::vector<std::string> items;
  for (const std::string& e : entries) {
    if (e.empty()) break;
    items.push_back(e);
  }
  const bool none = items.empty();
  if (none) items.push_back(" None");
  const bool marking = !none && marks.size() == entries.size();
  const int count = static_cast<int>(items.size());

  MouseHide(screen);
  if (SaveWindow(screen, cfg) == -1) return;

  // Layout.
  int e = 0;
  for (const std::string& s : items) e = std::max(e, static_cast<int>(s.size()));
  e = std::max(e, 1);
  const int h = cfg.Right - cfg.Left - 3;
  int columns = h / e;
  if (columns >= 1) {
    e += (h % e) / columns;
  } else {
    columns = 1;
    e = std::max(h, 0);
  }
  const int r = std::max(1, cfg.Bottom - cfg.Top - 1);
  const int visible = std::min(r * columns, count);
  cfg.LayoutMarker = ListChecksum(items, cfg);
  if (cfg.FrameStyle != 0) DrawBox(screen, cfg);
  const bool withBar = visible < count;
  const ScrollBarPlace bar = columns == 1
                                 ? ScrollBarPlace{true, cfg.Right, cfg.Top + 1, cfg.Bottom - 1}
                                 : ScrollBarPlace{false, cfg.Bottom, cfg.Left + 1, cfg.Right - 1};

  // Up and Down wrap on request and refuse at the ends otherwise; Left and Right move by a
  // column; the jumps scroll the view a column at a time; PgUp and PgDn go to the edge of the
  // view first.
  ListCursorOptions options;
  options.Wrap = cfg.Wrap != 0;
  options.ColumnHeight = r;
  options.JumpScroll = r;
  options.Paging = PageKeys::EdgeThenPage;
  ListCursor cursor(count, visible, std::move(options));
  if (marking) {
    std::vector<bool> marked;
    for (int i = 0; i < count; ++i) marked.push_back(marks[static_cast<size_t>(i)] != 0);
    cursor.SetMarks(std::move(marked));
  }
  cursor.JumpTo(cfg.ItemNumber);

  auto draw = [&] {
    for (int slot = 0; slot < cursor.Visible(); ++slot) {
      const int item = cursor.First() + slot;
      uint8_t attr = Attr(cfg.TextAttr);
      const bool marked = cursor.Marked(item);
      if (marked) attr = Attr(cfg.MarkAttr);
      if (item == cursor.Current()) attr = static_cast<uint8_t>(Attr(cfg.HighlightAttr) | (marked ? 0x80 : 0));
      PrintAt(screen, PadRight(items[static_cast<size_t>(item - 1)], static_cast<size_t>(e)),
              cfg.Top + 1 + slot % r, cfg.Left + 2 + (slot / r) * e, attr);
    }
    if (withBar) ScrollBar(screen, cfg, bar, cursor.Current(), count);
  };
  auto refuse = [&] {
    if (cfg.ErrorSound == 0) PlaySound(screen, kErrorTone);
  };
  // The caller's mark follows the cursor's at once.
  auto toggleMark = [&](int entry) {
    marks[static_cast<size_t>(entry - 1)] = cursor.ToggleMark(entry) ? -1 : 0;
  };
  // The entry under a mouse position, 0 for none. A window too narrow to leave its entries any
  // width has no entry a press can reach.
  auto entryAt = [&](int row, int col) {
    if (e < 1 || row <= cfg.Top || row >= cfg.Bottom || col < cfg.Left + 2) return 0;
    const int rowIdx = row - cfg.Top - 1;
    const int colIdx = (col - cfg.Left - 2) / e;
    if (rowIdx >= r || colIdx >= columns) return 0;
    return cursor.EntryAt(colIdx * r + rowIdx);
  };

  bool done = false;
  int pressedEntry = 0;
  EventPump pump;
  ArrowRepeat repeat;
  std::string keyText;
  draw();
  MouseShow(screen);
  while (!done) {
    pump.Poll(screen, cfg, keyText);
    const bool pressed = pump.LeftPressed, released = pump.LeftReleased,
               rightPressed = pump.RightPressed;
    if (!keyText.empty()) {
      if (std::find(exitKeys.begin(), exitKeys.end(), keyText) != exitKeys.end()) {
        done = true;
        break;
      }
      switch (cfg.Scan) {
        case kKeyUpScan:
          if (!cursor.Previous()) refuse();
          break;
        case kKeyDownScan:
          if (!cursor.Next()) refuse();
          break;
        case kKeyLeftScan: cursor.PreviousColumn(); break;
        case kKeyRightScan: cursor.NextColumn(); break;
        case kKeyHomeScan: cursor.Home(); break;
        case kKeyEndScan: cursor.End(); break;
        case kKeyPgUpScan: cursor.PageUp(); break;
        case kKeyPgDnScan: cursor.PageDown(); break;
        case kKeySpaceScan:
          if (cursor.Marking()) {
            toggleMark(cursor.Current());
          } else {
            refuse();
          }
          break;
        default: refuse(); break;
      }
    } else if (rightPressed) {
      WaitMouseRelease(screen);
      cfg.Scan = cfg.RightButtonScan;
      cfg.Ascii = cfg.RightButtonAscii;
      done = true;
    } else if (pressed) {
      const int row = cfg.Ascii, col = cfg.Scan;
      int entry = 0;
      const int hit = withBar ? ScrollBarHit(bar, row, col, count, entry) : 0;
      const int under = entryAt(row, col);
      if (hit == 2) {
        cursor.JumpTo(entry);
      } else if (hit != 0) {
        cursor.Select(cursor.Current() + PressArrow(screen, cfg, repeat, hit));
      } else if (under != 0) {
        // A press marks the entry in a marking list; otherwise its release chooses it.
        cursor.Select(under);
        if (cursor.Marking()) {
          toggleMark(under);
        } else {
          pressedEntry = under;
        }
      } else if (cfg.ExitOnOutsideClick != 0) {
        done = true;
      }
    } else if (released) {
      repeat.Release();
      if (pressedEntry != 0 && pressedEntry == cursor.Current()) {
        cfg.Scan = kKeyEnterScan;
        cfg.Ascii = kKeyEnterAscii;
        done = true;
      }
      pressedEntry = 0;
    } else if (cfg.LeftButton != 0) {
      const int step = HeldArrowStep(screen, bar, cfg, count, repeat);
      if (step != 0) cursor.Select(cursor.Current() + step);
    }
    if (!done) {
      MouseHide(screen);
      draw();
      MouseShow(screen);
    }
  }
  MouseHide(screen);
  cfg.ItemNumber = static_cast<int16_t>(cursor.Current());
  RestoreWindow(screen, cfg);
}

void DrawPickListKeysBox(Screen& screen, const ScreenConfig& main, const PickListKeysBox& keys) {
  ScreenConfig box = WindowAt(main, 13, 35, keys.Bottom, 80);
  box.FrameAttr = ColorAttr(4, 7);
  box.TextAttr = ColorAttr(4, 7);
  box.ShadowAttr = ColorAttr(8, 7);
  DrawBox(screen, box);
  PrintAt(screen, keys.Title, 14, 43, ColorAttr(10, 7));
  PrintAt(screen, keys.Line, 15, 36, ColorAttr(12, 7));
  if (!keys.Hint.empty()) PrintAt(screen, keys.Hint, 16, 38, ColorAttr(14, 7));
  for (int i = 0; i < 3; ++i) {
    PrintAt(screen, keys.Keys[i], keys.FirstKeyRow + i, 37, ColorAttr(14, 7));
    PrintAt(screen, keys.Actions[i], keys.FirstKeyRow + i, 49, ColorAttr(0, 7));
  }
}

}  // namespace shiplog::tui
