// ncurses back end. Output goes through ncurses; input is read from the terminal as bytes and
// decoded by InputDecoder, so that key decoding is ours and tested without a terminal.
#include "platform/terminal/ncurses_terminal.h"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <langinfo.h>
#include <locale.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <vector>

#include "core/cp437.h"
#include "platform/terminal/ncurses_guard.h"
#include "platform/terminal/ncurses_look.h"
#include "platform/terminal/narrow_glyphs.h"

// Last: its capability macros (lines, columns, ...) would rewrite the names in the headers above.
#include <term.h>  // setupterm, del_curterm: the terminal type probe before newterm

namespace shiplog::term {
namespace {

// Bare Esc: a lone ESC byte with nothing after it for this long is the Esc key.
constexpr int kEscDelayMs = 25;

// xterm mouse: button events, drag motion, SGR coordinates.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// What a crash handler writes: mouse off, attributes reset, cursor shown, keypad and cursor
// keys back to normal, main screen back.
constexpr char kEmergencyReset[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b>\x1b[?1l\x1b[?1049l\r\n";

// State the signal handlers reach: only async-signal-safe plain data.
volatile sig_atomic_t gQuitSignal = 0;
volatile sig_atomic_t gBreakSignal = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gTerminalTaken = 0;
struct termios gSavedTermios;
bool gHaveSavedTermios = false;
NcursesTerminal* gOpen = nullptr;

void WriteAll(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

void EmergencyRestore() {
  if (!gTerminalTaken) return;
  gTerminalTaken = 0;
  WriteAll(kEmergencyReset, sizeof kEmergencyReset - 1);
  if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSavedTermios);
}

void OnQuitSignal(int) { gQuitSignal = 1; }
void OnInterrupt(int) { gBreakSignal = 1; }  // Ctrl-C arrives as a key; a SIGINT sent is Ctrl-Break too
void OnResize(int) { gResized = 1; }

void OnCrash(int sig) {
  const int saved = errno;
  EmergencyRestore();
  errno = saved;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void AtExitRestore() {
  if (gOpen != nullptr) gOpen->Close();
  EmergencyRestore();
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(sig, &action, nullptr);
}

// Looks the terminal type up before ncurses starts. setupterm with a status pointer reports a
// missing entry instead of printing and exiting, and newterm would accept a type that cannot
// place the cursor (dumb) and leave the program running blind. Empty when the type is usable.
std::string CheckTerminalType() {
  const char* type = std::getenv("TERM");
  const bool typeSet = type != nullptr && *type != '\0';
  int status = 0;
  bool hasCursorAddress = false;
  if (typeSet) {
    if (setupterm(type, STDOUT_FILENO, &status) == OK) {
      status = 1;
      const char* cup = tigetstr(const_cast<char*>("cup"));
      hasCursorAddress = cup != nullptr && cup != reinterpret_cast<char*>(-1);
    } else if (status == 1) {
      status = 0;
    }
    if (cur_term != nullptr) del_curterm(cur_term);  // newterm reads the entry again for itself
  }
  return TerminalRefusal(ClassifyTerminal(typeSet, status, hasCursorAddress), typeSet ? type : "");
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<NcursesTerminal> NcursesTerminal::Open(std::string* error) {
  const auto fail = [&](const char* why) {
    if (error != nullptr) *error = why;
    return std::unique_ptr<NcursesTerminal>();
  };
  if (gOpen != nullptr) return fail("the terminal is already open");
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return fail("standard input and output must be a terminal");
  const std::string refusal = CheckTerminalType();
  if (!refusal.empty()) return fail(refusal.c_str());
  std::setlocale(LC_ALL, "");
  gHaveSavedTermios = ::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0;

  // Our resize handler goes in first, so that ncurses leaves SIGWINCH to us and a resize wakes
  // the input wait.
  Install(SIGWINCH, OnResize, 0);
  if (newterm(nullptr, stdout, stdin) == nullptr) return fail("ncurses cannot start on this terminal (check TERM)");
  std::unique_ptr<NcursesTerminal> t(new NcursesTerminal());
  t->open_ = true;
  gOpen = t.get();
  gTerminalTaken = 1;
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(AtExitRestore);
    atExitRegistered = true;
  }

  raw();       // no ISIG: Ctrl-C is the Ctrl-Break key, not a kill
  noecho();
  nonl();
  keypad(stdscr, TRUE);  // sends the terminal's keypad-transmit string: keypad Enter is ESC O M
  set_escdelay(kEscDelayMs);
  nodelay(stdscr, TRUE);
  typeahead(-1);  // input is ours to read: ncurses must not cut a screen update short for it
  if (has_colors()) {
    start_color();
    t->colours_ = COLORS;
    t->pairs_ = COLOR_PAIRS;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        const int pair = PairNumber(fg, bg, t->colours_, t->pairs_);
        if (pair <= 0) continue;
        const CellLook look = LookOfAttr(static_cast<uint8_t>(fg | (bg << 4)), t->colours_, t->pairs_);
        init_pair(static_cast<short>(pair), static_cast<short>(look.Fg), static_cast<short>(look.Bg));
      }
    }
  }
  Install(SIGTERM, OnQuitSignal, 0);
  Install(SIGHUP, OnQuitSignal, 0);
  Install(SIGINT, OnInterrupt, 0);
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) Install(sig, OnCrash, SA_RESETHAND | SA_NODEFER);

  // The mouse only where the terminal description says it reports one (xterm and its kin).
  const char* kmous = tigetstr(const_cast<char*>("kmous"));
  t->mousePresent_ = kmous != nullptr && kmous != reinterpret_cast<char*>(-1) && std::getenv("SHIPLOG_NO_MOUSE") == nullptr;
  t->SetUpGlyphs();
  refresh();
  // Until its screen has been suspended and resumed once, ncurses sends what it has at every
  // cursor move it makes (as for a program that only uses terminfo): three writes for one
  // update of the progress line. One endwin and refresh here leave each update one write.
  endwin();
  refresh();
  if (t->mousePresent_) WriteAll(kMouseOn, sizeof kMouseOn - 1);
  t->HandleResize();
  return t;
}

// In a UTF-8 locale every code is its Unicode glyph. In another the glyph is shown as itself only
// where the locale's character set has it and it has no line-drawing form (so that a Latin-1
// locale still shows é); lines, blocks and arrows come from the terminal's alternate character
// set through ncurses' acs_map (which falls back to ASCII on a terminal without one), and the rest
// is an ASCII stand-in rather than nothing.
void NcursesTerminal::SetUpGlyphs() {
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = IsUtf8Codeset(codeset != nullptr ? codeset : "");
  for (int code = 0; code < 256; ++code) {
    const uint8_t c = static_cast<uint8_t>(code);
    glyph_[c] = static_cast<wchar_t>(Cp437ToUnicode(c));
    glyphAttrs_[c] = A_NORMAL;
    if (code == 0 || code == 255) glyph_[c] = L' ';
    if (utf8 || (code >= 0x20 && code < 0x7F)) continue;
    if (const char letter = AcsLetterOfCp437(c); letter != 0) {
      const chtype acs = NCURSES_ACS(letter);
      glyph_[c] = static_cast<wchar_t>(acs & A_CHARTEXT);
      glyphAttrs_[c] = acs & A_ATTRIBUTES;
      continue;
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    if (glyph_[c] == L' ' || std::wcrtomb(bytes, glyph_[c], &state) == static_cast<size_t>(-1)) {
      glyph_[c] = static_cast<wchar_t>(AsciiStandInOfCp437(c));
    }
  }
  localeNote_.clear();
  if (utf8) return;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const auto exists = [](const std::string& name) {
    const locale_t probe = ::newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0)) return false;
    ::freelocale(probe);
    return true;
  };
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  const char* variable = set("LC_ALL") ? "LC_ALL" : set("LC_CTYPE") ? "LC_CTYPE" : "LANG";
  localeNote_ = NarrowLocaleNote(codeset != nullptr ? codeset : "", Utf8LocaleFor(current != nullptr ? current : "", exists),
                                 variable);
}

NcursesTerminal::~NcursesTerminal() { Close(); }

void NcursesTerminal::Close() {
  if (!open_) return;
  open_ = false;
  if (mousePresent_) WriteAll(kMouseOff, sizeof kMouseOff - 1);
  curs_set(1);
  endwin();
  if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSavedTermios);
  gTerminalTaken = 0;
  if (gOpen == this) gOpen = nullptr;
}

void NcursesTerminal::HandleResize() {
  struct winsize ws;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  const Placement p = PlaceScreen(LINES, COLS);
  fits_ = p.Fits;
  top_ = p.Top;
  left_ = p.Left;
  clear();
  drawnValid_ = false;  // the window was cleared: every cell is drawn again
  Draw();
}

void NcursesTerminal::Draw() {
  if (!open_) return;
  if (!fits_) {
    erase();
    attrset(A_NORMAL);
    const std::vector<std::string> message = TooSmallMessage(COLS, LINES);
    for (std::size_t i = 0; i < message.size(); ++i) {
      // Each line is at most COLS wide; addnstr never writes past the window's edge.
      mvaddnstr(static_cast<int>(i), 0, message[i].c_str(), COLS);
    }
    curs_set(0);
    refresh();
    drawnValid_ = false;
    return;
  }
  static_assert(std::has_unique_object_representations_v<Cell>, "rows are compared as bytes");
  // Only the cells that changed since the last draw go to ncurses: a progress line that moves
  // one number costs those cells, not the whole screen's 2000 (ncurses then compares and sends
  // only the lines they touched).
  const auto& cells = shown_.Cells();
  for (int row = 1; row <= kRows; ++row) {
    const std::size_t rowStart = static_cast<std::size_t>((row - 1) * kColumns);
    if (drawnValid_ && std::memcmp(&cells[rowStart], &drawn_[rowStart], kColumns * sizeof(Cell)) == 0) {
      continue;
    }
    for (int col = 1; col <= kColumns; ++col) {
      const std::size_t index = rowStart + static_cast<std::size_t>(col - 1);
      const Cell cell = cells[index];
      if (drawnValid_ && drawn_[index] == cell) continue;
      drawn_[index] = cell;
      const CellLook look = LookOfAttr(cell.Attr, colours_, pairs_);
      attr_t attrs = A_NORMAL;
      if (look.Bold) attrs |= A_BOLD;
      if (look.Blink) attrs |= A_BLINK;
      if (look.Reverse) attrs |= A_REVERSE;
      wchar_t glyph[2] = {glyph_[cell.Char], 0};
      if (look.Hidden) {
        glyph[0] = L' ';
      } else {
        attrs |= static_cast<attr_t>(glyphAttrs_[cell.Char]);
      }
      cchar_t cc;
      setcchar(&cc, glyph, attrs, static_cast<short>(look.Pair), nullptr);
      mvadd_wch(top_ + row - 1, left_ + col - 1, &cc);
    }
  }
  drawnValid_ = true;
  if (shown_.CursorVisible) {
    curs_set(BlockCursor(shown_.CursorStart, shown_.CursorEnd) ? 2 : 1);
    move(top_ + shown_.CursorRow - 1, left_ + shown_.CursorCol - 1);
  } else {
    curs_set(0);
  }
  refresh();
}

void NcursesTerminal::Present(const DisplayMemory& display) {
  shown_ = display;
  Draw();
}

void NcursesTerminal::Pump() {
  if (!open_) return;
  if (gResized) {
    gResized = 0;
    HandleResize();
  }
  std::vector<DecodedEvent> decoded;
  if (gBreakSignal) {
    gBreakSignal = 0;
    DecodedEvent e;
    e.Key = KeyEvent{0, 0, kShiftCtrl};
    decoded.push_back(e);
  }
  // A pause since the last byte ends a burst: a LF that comes now is Enter even after a CR.
  if (!decoder_.Pending() && NowMs() - lastByteMs_ >= kEscDelayMs) decoder_.Flush(decoded);
  char buffer[256];
  while (!inputGone_) {
    struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&pfd, 1, 0) <= 0) break;
    if (!(pfd.revents & POLLIN)) {
      // Hung up or broken with nothing left to read: the terminal is gone.
      if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) InputGone();
      break;
    }
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      InputGone();  // end of input, or EIO from a terminal that was closed
      break;
    }
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), decoded);
    lastByteMs_ = NowMs();
  }
  if (decoder_.Pending() && NowMs() - lastByteMs_ >= kEscDelayMs) decoder_.Flush(decoded);
  for (DecodedEvent& e : decoded) {
    if (e.Kind == DecodedEvent::Type::Mouse) {
      e.Mouse.Row -= top_;
      e.Mouse.Col -= left_;
    } else if (fits_) {
      lastShift_ = static_cast<uint8_t>(kShiftNumLock | e.Key.Shift);
    }
  }
  // While the screen does not fit, what was typed (Ctrl-Break too) is dropped with the error
  // tone; see InputHold. A quit request does not pass through here and still ends the program.
  if (hold_.Admit(fits_, decoded, events_)) beep();
}

bool NcursesTerminal::PeekKey(KeyEvent& key) {
  Pump();
  if (!Delivering() || events_.empty() || events_.front().Kind != DecodedEvent::Type::Key) return false;
  key = events_.front().Key;
  return true;
}

bool NcursesTerminal::ReadKey(KeyEvent& key) {
  if (!PeekKey(key)) return false;
  events_.pop_front();
  return true;
}

void NcursesTerminal::ApplyMouse(const MouseEvent& e) {
  mouse_.Buttons = e.Buttons & (kMouseLeft | kMouseRight);
  // Positions outside the 80 x 25 screen are taken to its nearest edge cell.
  mouse_.Row = e.Row < 1 ? 1 : e.Row > kRows ? kRows : e.Row;
  mouse_.Col = e.Col < 1 ? 1 : e.Col > kColumns ? kColumns : e.Col;
}

MouseState NcursesTerminal::ReadMouse() {
  Pump();
  if (Delivering() && !events_.empty() && events_.front().Kind == DecodedEvent::Type::Mouse) {
    ApplyMouse(events_.front().Mouse);
    events_.pop_front();
  }
  return mouse_;
}

void NcursesTerminal::Sound(int number) {
  (void)number;  // the terminal has one tone
  if (open_) beep();
}

ClockReading NcursesTerminal::Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  struct tm local;
  localtime_r(&seconds, &local);
  ClockReading r;
  r.Year = local.tm_year + 1900;
  r.Month = local.tm_mon + 1;
  r.Day = local.tm_mday;
  r.Hour = local.tm_hour;
  r.Minute = local.tm_min;
  r.Second = local.tm_sec;
  r.Millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return r;
}

int64_t NcursesTerminal::MonotonicMs() { return NowMs(); }

void NcursesTerminal::IdleWait(int maxMs) {
  Pump();
  // A mouse change nobody read still happens, so keys behind it come through.
  if (Delivering() && !events_.empty() && events_.front().Kind == DecodedEvent::Type::Mouse) {
    ApplyMouse(events_.front().Mouse);
    events_.pop_front();
  }
  // Events held while the screen does not fit are no reason to stop waiting. A quit already
  // requested is not either: the caller has seen it and waits on, and returning at once would
  // make its wait a busy loop.
  if (Delivering() && !events_.empty()) return;
  int wait = maxMs < 0 ? 0 : maxMs;
  if (decoder_.Pending()) wait = std::min(wait, kEscDelayMs);
  // A signal (resize, quit) ends the wait early. A terminal that is gone reports itself ready
  // at once for ever, so then the wait is a plain sleep.
  struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
  ::poll(inputGone_ ? nullptr : &pfd, inputGone_ ? 0 : 1, wait);
  Pump();
}

void NcursesTerminal::InputGone() {
  inputGone_ = true;
  gQuitSignal = 1;  // end in order, as on SIGHUP
}

bool NcursesTerminal::QuitRequested() { return gQuitSignal != 0; }

}  // namespace shiplog::term
