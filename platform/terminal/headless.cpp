// Headless terminal: scripted input, recorded output, simulated clock.
#include "platform/terminal/headless.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "core/cp437.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/pc_keys.h"

namespace shiplog::term {
namespace {

constexpr int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct NamedKey {
  const char* Name;
  uint8_t Scan;
  uint8_t Ascii;
  uint8_t Shift;
};

constexpr NamedKey kNamedKeys[] = {
    {"enter", kScanEnter, 13, 0},     {"kpenter", kScanKeypadEnter, 13, 0},
    {"esc", kScanEsc, 27, 0},         {"tab", kScanTab, 9, 0},
    {"bksp", kScanBackspace, 8, 0},   {"backspace", kScanBackspace, 8, 0},
    {"ctrlbksp", kScanBackspace, 127, kShiftCtrl},
    {"space", kScanSpace, 32, 0},     {"up", kScanUp, 0, 0},
    {"down", kScanDown, 0, 0},        {"left", kScanLeft, 0, 0},
    {"right", kScanRight, 0, 0},      {"home", kScanHome, 0, 0},
    {"end", kScanEnd, 0, 0},          {"pgup", kScanPgUp, 0, 0},
    {"pgdn", kScanPgDn, 0, 0},        {"ins", kScanIns, 0, 0},
    {"del", kScanDel, 0, 0},          {"ctrl-break", 0, 0, kShiftCtrl},
    {"lt", 51, '<', kShiftLeft},      {"f11", kScanF11, 0, 0},
    {"f12", kScanF12, 0, 0},
};

bool ParseInt(std::string_view text, int& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool ParsePair(std::string_view text, int& a, int& b) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  return ParseInt(text.substr(0, comma), a) && ParseInt(text.substr(comma + 1), b);
}

KeyEvent KeyOfChar(uint8_t code, char32_t cp) {
  KeyEvent key;
  key.Ascii = code;
  if (cp < 0x80) {
    const char ch = static_cast<char>(cp);
    key.Scan = static_cast<uint8_t>(PcScanCodeOfChar(ch));
    const bool shifted = (ch >= 'A' && ch <= 'Z') || std::string_view("!@#$%^&*()_+{}:\"~|<>?").find(ch) != std::string_view::npos;
    if (shifted && ch != 0) key.Shift = kShiftLeft;
  }
  return key;
}

}  // namespace

std::string DisplayRowText(const DisplayMemory& display, int row) {
  std::string out;
  for (int col = 1; col <= kColumns; ++col) {
    const uint8_t ch = display.Char(row, col);
    AppendUtf8(out, ch == 0 ? U' ' : Cp437ToUnicode(ch));
  }
  return out;
}

std::string DisplayRowBytes(const DisplayMemory& display, int row) {
  std::string out;
  for (int col = 1; col <= kColumns; ++col) out.push_back(static_cast<char>(display.Char(row, col)));
  return out;
}

std::string DisplayRowAttrs(const DisplayMemory& display, int row) {
  std::string out;
  char hex[3];
  for (int col = 1; col <= kColumns; ++col) {
    std::snprintf(hex, sizeof hex, "%02X", display.Attr(row, col));
    out += hex;
  }
  return out;
}

std::string DisplayText(const DisplayMemory& display) {
  std::string out;
  for (int row = 1; row <= kRows; ++row) out += DisplayRowText(display, row) + "\n";
  return out;
}

HeadlessTerminal::HeadlessTerminal() { SetClock(2024, 1, 2, 9, 0, 0); }

void HeadlessTerminal::PushKey(uint8_t scan, uint8_t ascii, uint8_t shift) {
  Event e;
  e.Type = Kind::Key;
  e.Key = KeyEvent{scan, ascii, shift};
  queue_.push_back(e);
}

void HeadlessTerminal::PushText(std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = 0;
    if (!DecodeUtf8(utf8, pos, cp)) {
      ++pos;
      continue;
    }
    const int code = UnicodeToCp437(cp);
    if (code <= 0) continue;
    Event e;
    e.Key = KeyOfChar(static_cast<uint8_t>(code), cp);
    queue_.push_back(e);
  }
}

void HeadlessTerminal::PushBytes(std::string_view bytes) {
  InputDecoder decoder;
  std::vector<DecodedEvent> decoded;
  decoder.Feed(bytes, decoded);
  decoder.Flush(decoded);
  for (const DecodedEvent& d : decoded) {
    if (d.Kind == DecodedEvent::Type::Key) {
      PushKey(d.Key.Scan, d.Key.Ascii, d.Key.Shift);
    } else {
      PushMousePress(d.Mouse.Row, d.Mouse.Col, d.Mouse.Buttons);
    }
  }
}

void HeadlessTerminal::PushMousePress(int row, int col, int buttons) {
  Event e;
  e.Type = Kind::Mouse;
  e.Mouse = MouseEvent{buttons, row, col};
  queue_.push_back(e);
}

void HeadlessTerminal::PushMouseRelease(int row, int col) { PushMousePress(row, col, 0); }

void HeadlessTerminal::PushMouseMove(int row, int col) {
  // A move keeps the buttons of the last queued mouse change.
  int buttons = mouse_.Buttons;
  for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
    if (it->Type == Kind::Mouse) {
      buttons = it->Mouse.Buttons;
      break;
    }
  }
  PushMousePress(row, col, buttons);
}

void HeadlessTerminal::PushPause(int ms) {
  Event e;
  e.Type = Kind::Pause;
  e.PauseMs = std::max(ms, 0);
  queue_.push_back(e);
}

void HeadlessTerminal::PushAwait(std::string utf8) {
  Event e;
  e.Type = Kind::Await;
  e.Text = std::move(utf8);
  queue_.push_back(e);
}

bool HeadlessTerminal::ScreenShows(const std::string& utf8) const {
  for (int row = 1; row <= kRows; ++row) {
    if (RowText(row).find(utf8) != std::string::npos) return true;
  }
  return false;
}

void HeadlessTerminal::PassAwaits() {
  while (!queue_.empty() && queue_.front().Type == Kind::Await && ScreenShows(queue_.front().Text)) {
    queue_.pop_front();
    Consumed();
  }
}

bool HeadlessTerminal::ParseScript(std::string_view script, std::vector<Event>& out, std::string* error,
                                   const MouseState& startMouse) {
  int buttons = startMouse.Buttons;
  const auto fail = [&](std::size_t at, const std::string& what) {
    if (error != nullptr) *error = "key script, offset " + std::to_string(at) + ": " + what;
    return false;
  };
  const auto mouse = [&](int newButtons, int row, int col) {
    Event e;
    e.Type = Kind::Mouse;
    e.Mouse = MouseEvent{newButtons, row, col};
    buttons = newButtons;
    out.push_back(e);
  };
  std::size_t pos = 0;
  while (pos < script.size()) {
    if (script[pos] != '<') {
      const std::size_t start = pos;
      char32_t cp = 0;
      if (!DecodeUtf8(script, pos, cp)) return fail(start, "malformed UTF-8");
      const int code = UnicodeToCp437(cp);
      if (code <= 0) return fail(start, "character without a code page 437 key");
      Event e;
      e.Key = KeyOfChar(static_cast<uint8_t>(code), cp);
      out.push_back(e);
      continue;
    }
    const std::size_t close = script.find('>', pos + 1);
    if (close == std::string_view::npos) return fail(pos, "'<' without '>' (write <lt> for '<')");
    const std::string_view body = script.substr(pos + 1, close - pos - 1);
    const std::string name = Lower(body);
    const std::size_t at = pos;
    pos = close + 1;

    bool done = false;
    for (const NamedKey& k : kNamedKeys) {
      if (name == k.Name) {
        Event e;
        e.Key = KeyEvent{k.Scan, k.Ascii, k.Shift};
        out.push_back(e);
        done = true;
        break;
      }
    }
    if (done) continue;
    int a = 0, b = 0;
    if (name.size() >= 2 && name[0] == 'f' && ParseInt(std::string_view(name).substr(1), a) && a >= 1 && a <= 10) {
      Event e;
      e.Key = KeyEvent{static_cast<uint8_t>(kScanF1 + a - 1), 0, 0};
      out.push_back(e);
    } else if (name.size() == 5 && name.rfind("alt-", 0) == 0 && PcAltScanCodeOfChar(name[4]) != 0) {
      Event e;
      e.Key = KeyEvent{static_cast<uint8_t>(PcAltScanCodeOfChar(name[4])), 0, kShiftAlt};
      out.push_back(e);
    } else if (name.size() == 6 && name.rfind("ctrl-", 0) == 0 && name[5] >= 'a' && name[5] <= 'z') {
      Event e;
      e.Key = KeyEvent{static_cast<uint8_t>(PcScanCodeOfChar(name[5])), static_cast<uint8_t>(name[5] - 'a' + 1),
                       kShiftCtrl};
      out.push_back(e);
    } else if (name.rfind("key ", 0) == 0 && ParsePair(std::string_view(name).substr(4), a, b) && a >= 0 &&
               a <= 255 && b >= 0 && b <= 255) {
      Event e;
      e.Key = KeyEvent{static_cast<uint8_t>(a), static_cast<uint8_t>(b), 0};
      out.push_back(e);
    } else if (name.rfind("wait ", 0) == 0 && ParseInt(std::string_view(name).substr(5), a) && a >= 0) {
      Event e;
      e.Type = Kind::Pause;
      e.PauseMs = a;
      out.push_back(e);
    } else {
      const std::size_t space = name.find(' ');
      const std::string verb = name.substr(0, space);
      if (space == std::string::npos || !ParsePair(std::string_view(name).substr(space + 1), a, b)) {
        return fail(at, "unknown key <" + std::string(body) + ">");
      }
      if (verb == "click") {
        mouse(buttons | kMouseLeft, a, b);
        mouse(buttons & ~kMouseLeft, a, b);
      } else if (verb == "rclick") {
        mouse(buttons | kMouseRight, a, b);
        mouse(buttons & ~kMouseRight, a, b);
      } else if (verb == "press") {
        mouse(buttons | kMouseLeft, a, b);
      } else if (verb == "release") {
        mouse(buttons & ~kMouseLeft, a, b);
      } else if (verb == "rpress") {
        mouse(buttons | kMouseRight, a, b);
      } else if (verb == "rrelease") {
        mouse(buttons & ~kMouseRight, a, b);
      } else if (verb == "move") {
        mouse(buttons, a, b);
      } else {
        return fail(at, "unknown key <" + std::string(body) + ">");
      }
    }
  }
  return true;
}

bool HeadlessTerminal::PushScript(std::string_view script, std::string* error) {
  // Mouse buttons in the script continue from the last queued mouse change.
  MouseState start = mouse_;
  for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
    if (it->Type == Kind::Mouse) {
      start.Buttons = it->Mouse.Buttons;
      break;
    }
  }
  std::vector<Event> events;
  if (!ParseScript(script, events, error, start)) return false;
  queue_.insert(queue_.end(), events.begin(), events.end());
  return true;
}

void HeadlessTerminal::SetClock(int year, int month, int day, int hour, int minute, int second) {
  baseDays_ = DaysFromCivil(year, month, day);
  baseMsOfDay_ = ((hour * 60LL + minute) * 60 + second) * 1000;
  clockMs_ = 0;
}

void HeadlessTerminal::AdvanceClock(int64_t ms) {
  if (ms > 0) clockMs_ += ms;
}

ClockReading HeadlessTerminal::Now() {
  const int64_t total = baseMsOfDay_ + clockMs_;
  ClockReading r;
  CivilFromDays(baseDays_ + total / kMsPerDay, r.Year, r.Month, r.Day);
  int64_t ms = total % kMsPerDay;
  r.Hour = static_cast<int>(ms / 3600000);
  r.Minute = static_cast<int>(ms / 60000 % 60);
  r.Second = static_cast<int>(ms / 1000 % 60);
  r.Millisecond = static_cast<int>(ms % 1000);
  return r;
}

void HeadlessTerminal::Present(const DisplayMemory& display) {
  shown_ = display;
  ++presentCount_;
}

void HeadlessTerminal::Consumed() { idleMs_ = 0; }

void HeadlessTerminal::Idle(int64_t ms) {
  clockMs_ += ms;
  idleMs_ += ms;
  idleTotalMs_ += ms;
  if (idleMs_ > idleLimitMs_) {
    idleMs_ = 0;
    if (!queue_.empty() && queue_.front().Type == Kind::Await) {
      throw ScriptExhausted("the screen never showed \"" + queue_.front().Text + "\"");
    }
    throw ScriptExhausted(queue_.empty()
                              ? "the program waits for input after the end of the key script"
                              : "the program waits for input but does not read what the script has left (" +
                                    std::to_string(queue_.size()) + " events)");
  }
}

bool HeadlessTerminal::PeekKey(KeyEvent& key) {
  PassAwaits();
  if (!queue_.empty() && queue_.front().Type == Kind::Key) {
    key = queue_.front().Key;
    return true;
  }
  // A poll that finds nothing takes a moment of simulated time, so that a loop that polls
  // without idling still sees time pass and cannot hang a test.
  Idle(1);
  return false;
}

bool HeadlessTerminal::ReadKey(KeyEvent& key) {
  if (!PeekKey(key)) return false;
  queue_.pop_front();
  Consumed();
  return true;
}

MouseState HeadlessTerminal::ReadMouse() {
  PassAwaits();
  if (mousePresent_ && !queue_.empty() && queue_.front().Type == Kind::Mouse) {
    const MouseEvent& e = queue_.front().Mouse;
    mouse_.Buttons = e.Buttons;
    mouse_.Row = std::clamp(e.Row, 1, kRows);
    mouse_.Col = std::clamp(e.Col, 1, kColumns);
    queue_.pop_front();
    Consumed();
  } else {
    Idle(1);
  }
  return mouse_;
}

void HeadlessTerminal::IdleWait(int maxMs) {
  PassAwaits();
  int64_t remaining = std::max(maxMs, 1);
  // A pause at the head of the script passes with the idle time.
  while (remaining > 0 && !queue_.empty() && queue_.front().Type == Kind::Pause) {
    Event& pause = queue_.front();
    const int64_t step = std::min(remaining, pause.PauseMs);
    clockMs_ += step;
    idleTotalMs_ += step;
    remaining -= step;
    pause.PauseMs -= step;
    if (pause.PauseMs <= 0) {
      queue_.pop_front();
      Consumed();
      return;  // input may be waiting now
    }
  }
  if (remaining <= 0) return;
  // A mouse change nobody read happens anyway while the program waits.
  if (!queue_.empty() && queue_.front().Type == Kind::Mouse) {
    ReadMouse();
    return;
  }
  if (!queue_.empty() && queue_.front().Type == Kind::Key) {
    // Input is waiting, so a real wait would end at once; time still moves a little, so a delay
    // loop that does not read the keys typed ahead still ends.
    Idle(1);
    return;
  }
  Idle(remaining);
}

}  // namespace shiplog::term
