// Key decoder: turns the bytes a terminal sends (xterm / VT / Linux console sequences, UTF-8
// text, SGR 1006 and X10 mouse reports) into PC keyboard events (scan, ASCII, shift flags) and
// mouse changes. A pure object: no terminal, no clock; the caller tells it when input paused so
// that a lone ESC becomes the Esc key and a burst of keys (a barcode scanner's) has ended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal.h"

namespace shiplog::term {

struct DecodedEvent {
  enum class Type { Key, Mouse };
  Type Kind = Type::Key;
  KeyEvent Key;
  MouseEvent Mouse;  // terminal cell position, 1-based, before any centring offset
};

class InputDecoder {
 public:
  // Decodes the bytes, appending the complete events to out. An unfinished sequence at the end
  // stays buffered for the next call.
  void Feed(std::string_view bytes, std::vector<DecodedEvent>& out);
  // True while an unfinished sequence is buffered.
  bool Pending() const { return !pending_.empty(); }
  // Input paused: a buffered lone ESC (or ESC ESC) becomes the Esc key, Alt-[ and Alt-O become
  // their keys; any other unfinished sequence is dropped. A LF after the pause is Enter again
  // even when the last byte before it was CR.
  void Flush(std::vector<DecodedEvent>& out);
  // Mouse buttons down according to the reports seen so far.
  int MouseButtons() const { return mouseButtons_; }

 private:
  enum class Step { Done, NeedMore };
  Step DecodeOne(std::string_view in, std::size_t& consumed, std::vector<DecodedEvent>& out);
  Step DecodeEscape(std::string_view in, std::size_t& consumed, std::vector<DecodedEvent>& out);
  void DecodeCsi(std::string_view params, char final, std::vector<DecodedEvent>& out);
  void DecodeSs3(char final, int modifier, std::vector<DecodedEvent>& out);
  void Mouse(int code, int col, int row, bool release, std::vector<DecodedEvent>& out);

  std::string pending_;
  int mouseButtons_ = 0;
  // The last byte decoded was CR: a LF right behind it, with no pause between, is the second
  // half of one CR LF line end (a scanner's suffix, a terminal in newline mode) and is dropped.
  bool afterCr_ = false;
};

}  // namespace shiplog::term
