// Terminal byte sequences to PC key events.
#include "platform/terminal/input_decoder.h"

#include <charconv>

#include "core/cp437.h"
#include "platform/terminal/pc_keys.h"

namespace shiplog::term {
namespace {

// The longest sequence kept while waiting for its end; anything longer is garbage and dropped.
constexpr std::size_t kMaxSequence = 48;
// The separate cursor block of an extended keyboard reports ASCII 224.
constexpr uint8_t kCursorBlock = 224;

DecodedEvent Key(uint8_t scan, uint8_t ascii, uint8_t shift = 0) {
  DecodedEvent e;
  e.Key = KeyEvent{scan, ascii, shift};
  return e;
}

// xterm modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl) to BIOS shift bits.
uint8_t ShiftOfModifier(int modifier) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  uint8_t shift = 0;
  if (bits & 1) shift |= kShiftLeft;
  if (bits & 2) shift |= kShiftAlt;
  if (bits & 4) shift |= kShiftCtrl;
  return shift;
}

// Cursor-block keys with their Ctrl and Alt scan codes.
struct CursorKey {
  uint8_t Plain, Ctrl, Alt;
};
constexpr CursorKey kUp{72, 141, 152}, kDown{80, 145, 160}, kLeft{75, 115, 155}, kRight{77, 116, 157},
    kHome{71, 119, 151}, kEnd{79, 117, 159}, kPgUp{73, 132, 153}, kPgDn{81, 118, 161}, kIns{82, 146, 162},
    kDel{83, 147, 163};

DecodedEvent CursorBlock(const CursorKey& k, int modifier) {
  const uint8_t shift = ShiftOfModifier(modifier);
  if (shift & kShiftCtrl) return Key(k.Ctrl, kCursorBlock, shift);
  if (shift & kShiftAlt) return Key(k.Alt, 0, shift);
  return Key(k.Plain, kCursorBlock, shift);
}

// Function key n (1-12) with modifiers.
DecodedEvent FunctionKey(int n, int modifier) {
  const uint8_t shift = ShiftOfModifier(modifier);
  if (n >= 11) {
    const int base = (shift & kShiftAlt) ? 139 : (shift & kShiftCtrl) ? 137 : (shift & kShiftLeft) ? 135 : 133;
    return Key(static_cast<uint8_t>(base + n - 11), 0, shift);
  }
  int base = kScanF1;
  if (shift & kShiftAlt) base = kScanAltF1;
  else if (shift & kShiftCtrl) base = kScanCtrlF1;
  else if (shift & kShiftLeft) base = kScanShiftF1;
  return Key(static_cast<uint8_t>(base + n - 1), 0, shift);
}

// Splits "a;b;c" into numbers; missing numbers are 0. At most 4 are kept.
int ParseParams(std::string_view text, int (&values)[4]) {
  for (int& v : values) v = 0;
  int count = 0;
  std::size_t pos = 0;
  while (count < 4) {
    const std::size_t semi = text.find(';', pos);
    const std::string_view part = text.substr(pos, semi == std::string_view::npos ? text.npos : semi - pos);
    int value = 0;
    if (!part.empty()) {
      const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
      if (ec != std::errc() || ptr != part.data() + part.size()) value = 0;
    }
    values[count++] = value > 0 && value < 100000 ? value : 0;
    if (semi == std::string_view::npos) break;
    pos = semi + 1;
  }
  return count;
}

bool IsShiftedChar(char ch) {
  return (ch >= 'A' && ch <= 'Z') || std::string_view("!@#$%^&*()_+{}:\"~|<>?").find(ch) != std::string_view::npos;
}

// The final letters CSI and SS3 sequences share: the cursor block and F1-F4.
bool LetterKey(char final, int modifier, std::vector<DecodedEvent>& out) {
  switch (final) {
    case 'A': out.push_back(CursorBlock(kUp, modifier)); return true;
    case 'B': out.push_back(CursorBlock(kDown, modifier)); return true;
    case 'C': out.push_back(CursorBlock(kRight, modifier)); return true;
    case 'D': out.push_back(CursorBlock(kLeft, modifier)); return true;
    case 'H': out.push_back(CursorBlock(kHome, modifier)); return true;
    case 'F': out.push_back(CursorBlock(kEnd, modifier)); return true;
    case 'P': out.push_back(FunctionKey(1, modifier)); return true;
    case 'Q': out.push_back(FunctionKey(2, modifier)); return true;
    case 'R': out.push_back(FunctionKey(3, modifier)); return true;
    case 'S': out.push_back(FunctionKey(4, modifier)); return true;
    default: return false;
  }
}

}  // namespace

void InputDecoder::Feed(std::string_view bytes, std::vector<DecodedEvent>& out) {
  pending_.append(bytes);
  const std::string_view all = pending_;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t consumed = 0;
    if (DecodeOne(all.substr(start), consumed, out) == Step::NeedMore) {
      if (all.size() - start > kMaxSequence) break;  // a runaway sequence: dropped
      pending_.erase(0, start);
      return;
    }
    start += consumed;
  }
  pending_.clear();
}

void InputDecoder::Flush(std::vector<DecodedEvent>& out) {
  if (pending_ == "\x1b" || pending_ == "\x1b\x1b") {
    for (std::size_t i = 0; i < pending_.size(); ++i) out.push_back(Key(kScanEsc, 27));
  } else if (pending_ == "\x1b[") {
    out.push_back(Key(26, 0, kShiftAlt));  // Alt-[
  } else if (pending_ == "\x1bO") {
    out.push_back(Key(24, 0, kShiftAlt));  // Alt-O
  }
  pending_.clear();
  afterCr_ = false;
}

InputDecoder::Step InputDecoder::DecodeOne(std::string_view in, std::size_t& consumed, std::vector<DecodedEvent>& out) {
  const uint8_t b = static_cast<uint8_t>(in[0]);
  consumed = 1;
  const bool afterCr = afterCr_;
  afterCr_ = b == 0x0D;
  if (b == 0x1b) return DecodeEscape(in, consumed, out);
  if (b >= 0x80) {
    std::size_t pos = 0;
    char32_t cp = 0;
    if (DecodeUtf8(in, pos, cp)) {
      consumed = pos;
      const int code = UnicodeToCp437(cp);
      if (code > 0) out.push_back(Key(0, static_cast<uint8_t>(code)));
      return Step::Done;
    }
    // Cut short at the end of the input: wait for the rest; otherwise a bad byte, dropped.
    const int need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (need > 0 && in.size() < static_cast<std::size_t>(need)) {
      bool continuationSoFar = true;
      for (std::size_t i = 1; i < in.size(); ++i) continuationSoFar &= (static_cast<uint8_t>(in[i]) & 0xC0) == 0x80;
      if (continuationSoFar) return Step::NeedMore;
    }
    return Step::Done;
  }
  switch (b) {
    case 0x0D: out.push_back(Key(kScanEnter, 13)); return Step::Done;
    case 0x0A:
      // Enter, whichever line end the sender uses (CR, LF or CR LF): a barcode scanner set to
      // end its code with LF, or a terminal that sends CR LF, must end a field as Enter does.
      // The LF of a CR LF is dropped, so one line end is one Enter.
      if (!afterCr) out.push_back(Key(kScanEnter, 13));
      return Step::Done;
    case 0x09: out.push_back(Key(kScanTab, 9)); return Step::Done;
    case 0x7F: out.push_back(Key(kScanBackspace, 8)); return Step::Done;
    case 0x08: out.push_back(Key(kScanBackspace, 127, kShiftCtrl)); return Step::Done;  // Ctrl-Backspace
    case 0x03: out.push_back(Key(0, 0, kShiftCtrl)); return Step::Done;  // Ctrl-C is Ctrl-Break
    case 0x00: out.push_back(Key(3, 0, kShiftCtrl)); return Step::Done;  // Ctrl-@
    case 0x1C: out.push_back(Key(43, 28, kShiftCtrl)); return Step::Done;
    case 0x1D: out.push_back(Key(27, 29, kShiftCtrl)); return Step::Done;
    case 0x1E: out.push_back(Key(7, 30, kShiftCtrl)); return Step::Done;
    case 0x1F: out.push_back(Key(12, 31, kShiftCtrl)); return Step::Done;
    default: break;
  }
  if (b < 0x20) {
    out.push_back(Key(static_cast<uint8_t>(PcScanCodeOfChar(static_cast<char>('a' + b - 1))), b, kShiftCtrl));
    return Step::Done;
  }
  const char ch = static_cast<char>(b);
  out.push_back(Key(static_cast<uint8_t>(PcScanCodeOfChar(ch)), b, IsShiftedChar(ch) ? kShiftLeft : 0));
  return Step::Done;
}

InputDecoder::Step InputDecoder::DecodeEscape(std::string_view in, std::size_t& consumed, std::vector<DecodedEvent>& out) {
  if (in.size() < 2) return Step::NeedMore;
  const char second = in[1];
  if (second == '[') {
    if (in.size() < 3) return Step::NeedMore;
    if (in[2] == 'M') {  // X10 mouse: ESC [ M button+32 col+32 row+32
      if (in.size() < 6) return Step::NeedMore;
      consumed = 6;
      const int code = static_cast<uint8_t>(in[3]) - 32;
      const int col = static_cast<uint8_t>(in[4]) - 32;
      const int row = static_cast<uint8_t>(in[5]) - 32;
      if (code >= 0 && col >= 1 && row >= 1) Mouse(code, col, row, (code & 3) == 3, out);
      return Step::Done;
    }
    if (in[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
      if (in.size() < 4) return Step::NeedMore;
      consumed = 4;
      if (in[3] >= 'A' && in[3] <= 'E') out.push_back(FunctionKey(in[3] - 'A' + 1, 1));
      return Step::Done;
    }
    std::size_t i = 2;
    while (i < in.size()) {
      const uint8_t c = static_cast<uint8_t>(in[i]);
      if (c >= 0x40 && c <= 0x7E) {
        consumed = i + 1;
        DecodeCsi(in.substr(2, i - 2), static_cast<char>(c), out);
        return Step::Done;
      }
      if (c < 0x20 || c > 0x3F) {  // not a parameter or intermediate byte: a broken sequence
        consumed = i;
        return Step::Done;
      }
      ++i;
    }
    return Step::NeedMore;
  }
  if (second == 'O') {
    std::size_t i = 2;
    int modifier = 1;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9') modifier = modifier * 10 + (in[i++] - '0');
    if (i >= in.size()) return Step::NeedMore;
    consumed = i + 1;
    DecodeSs3(in[i], i > 2 ? modifier % 10 : 1, out);
    return Step::Done;
  }
  if (second == '\x1b') {
    // ESC ESC: the first is the Esc key; the second starts over (it may begin a sequence).
    out.push_back(Key(kScanEsc, 27));
    consumed = 1;
    return Step::Done;
  }
  consumed = 2;
  const int altScan = PcAltScanCodeOfChar(second);
  if (altScan != 0) {
    out.push_back(Key(static_cast<uint8_t>(altScan), 0, kShiftAlt));
    return Step::Done;
  }
  // No Alt form of this key: the Esc key followed by the key itself.
  out.push_back(Key(kScanEsc, 27));
  consumed = 1;
  return Step::Done;
}

void InputDecoder::DecodeCsi(std::string_view params, char final, std::vector<DecodedEvent>& out) {
  if (!params.empty() && params[0] == '<') {  // SGR mouse: ESC [ < b ; x ; y M|m
    if (final != 'M' && final != 'm') return;
    int v[4];
    if (ParseParams(params.substr(1), v) < 3 || v[1] < 1 || v[2] < 1) return;
    Mouse(v[0], v[1], v[2], final == 'm', out);
    return;
  }
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return;  // private sequences: ignored
  int v[4];
  ParseParams(params, v);
  const int modifier = v[1] > 0 ? v[1] : 1;
  if (LetterKey(final, modifier, out)) return;
  switch (final) {
    case 'E': out.push_back(Key(kScanCenter, 0, ShiftOfModifier(modifier))); return;
    case 'Z': out.push_back(Key(kScanTab, 0, kShiftLeft)); return;  // Shift-Tab
    case '~': break;
    default: return;
  }
  switch (v[0]) {
    case 1: case 7: out.push_back(CursorBlock(kHome, modifier)); return;
    case 2: out.push_back(CursorBlock(kIns, modifier)); return;
    case 3: out.push_back(CursorBlock(kDel, modifier)); return;
    case 4: case 8: out.push_back(CursorBlock(kEnd, modifier)); return;
    case 5: out.push_back(CursorBlock(kPgUp, modifier)); return;
    case 6: out.push_back(CursorBlock(kPgDn, modifier)); return;
    case 11: case 12: case 13: case 14: case 15: out.push_back(FunctionKey(v[0] - 10, modifier)); return;
    case 17: case 18: case 19: case 20: case 21: out.push_back(FunctionKey(v[0] - 11, modifier)); return;
    case 23: case 24: out.push_back(FunctionKey(v[0] - 12, modifier)); return;
    default: return;
  }
}

void InputDecoder::DecodeSs3(char final, int modifier, std::vector<DecodedEvent>& out) {
  if (LetterKey(final, modifier, out)) return;
  switch (final) {
    case 'M': out.push_back(Key(kScanKeypadEnter, 13)); return;  // keypad Enter
    case 'j': out.push_back(Key(55, '*')); return;
    case 'k': out.push_back(Key(78, '+')); return;
    case 'l': out.push_back(Key(51, ',')); return;
    case 'm': out.push_back(Key(74, '-')); return;
    case 'n': out.push_back(Key(83, '.')); return;
    case 'o': out.push_back(Key(kScanKeypadEnter, '/')); return;
    case 'X': out.push_back(Key(13, '=')); return;
    default: break;
  }
  if (final >= 'p' && final <= 'y') {  // keypad digits 0-9 (Num Lock on)
    static constexpr uint8_t kKeypadScans[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
    out.push_back(Key(kKeypadScans[final - 'p'], static_cast<uint8_t>('0' + (final - 'p'))));
  }
}

void InputDecoder::Mouse(int code, int col, int row, bool release, std::vector<DecodedEvent>& out) {
  if (code & 64) return;  // wheel: the PC mouse has none
  int bit = 0;
  switch (code & 3) {
    case 0: bit = kMouseLeft; break;
    case 1: bit = kMouseMiddle; break;
    case 2: bit = kMouseRight; break;
    default: bit = 0; break;  // X10 release: which button is not said
  }
  if (code & 32) {
    // Motion: the buttons stay as they are.
  } else if (release) {
    mouseButtons_ = bit == 0 ? 0 : (mouseButtons_ & ~bit);
  } else {
    mouseButtons_ |= bit;
  }
  DecodedEvent e;
  e.Kind = DecodedEvent::Type::Mouse;
  e.Mouse = MouseEvent{mouseButtons_, row, col};
  out.push_back(e);
}

}  // namespace shiplog::term
