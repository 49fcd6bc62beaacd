// Headless terminal for tests: keys, mouse changes and pauses come from a script, the screen is
// read back as text and attributes, the clock is set by the test and moves only when the program
// polls or idles. Nothing here touches the real terminal, the system clock or the file system.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal.h"

namespace shiplog::term {

// Thrown by the headless terminal when the program keeps waiting for input that the script will
// never give (idle longer than the idle limit with nothing consumed), so a test ends instead of
// hanging. The only exception this layer throws.
class ScriptExhausted : public std::runtime_error {
 public:
  explicit ScriptExhausted(const std::string& what) : std::runtime_error(what) {}
};

// A row of the display memory as 80 UTF-8 glyphs (code 0 shown as a blank), or as the 80 raw
// code page 437 bytes, or its 80 attributes as two hex digits each ("1F1F...").
std::string DisplayRowText(const DisplayMemory& display, int row);
std::string DisplayRowBytes(const DisplayMemory& display, int row);
std::string DisplayRowAttrs(const DisplayMemory& display, int row);
// All 25 rows of DisplayRowText, each followed by '\n'.
std::string DisplayText(const DisplayMemory& display);

class HeadlessTerminal : public Terminal {
 public:
  HeadlessTerminal();

  // ---- script ----
  void PushKey(uint8_t scan, uint8_t ascii, uint8_t shift = 0);
  // Each character of UTF-8 text as the key that types it (ASCII = its code page 437 code,
  // scan code of its PC key, Shift for capitals and shifted symbols). Characters without a code
  // page 437 glyph are left out.
  void PushText(std::string_view utf8);
  // Bytes as a terminal sends them, arriving in one read of the ncurses back end: decoded by
  // the same InputDecoder (sequences, UTF-8, CR, LF and CR LF) and queued as the keys and mouse
  // changes they give; then input pauses, so a lone ESC at the end is the Esc key. For tests of
  // what a terminal or a barcode scanner sends.
  void PushBytes(std::string_view bytes);
  // Parses a key script and queues it. Plain characters type themselves; <Name> names a key:
  //   <Enter> <KpEnter> <Esc> <Tab> <Bksp> <Space> <CtrlBksp> <Up> <Down> <Left> <Right> <Home>
  //   <End> <PgUp> <PgDn> <Ins> <Del> <F1>..<F10> <Alt-X> (X a letter or digit) <Ctrl-X>
  //   <Ctrl-Break> <lt> (a literal '<') <Key s,a> (scan s, ASCII a, decimal)
  //   <Click r,c> <Press r,c> <Release r,c> <RClick r,c> <RPress r,c> <RRelease r,c>
  //   <Move r,c> (mouse at row r, column c) <Wait ms> (no input for that long).
  // Returns false and queues nothing on a malformed script (error describes the first fault).
  bool PushScript(std::string_view script, std::string* error = nullptr);
  void PushMousePress(int row, int col, int buttons = kMouseLeft);
  void PushMouseRelease(int row, int col);
  void PushMouseMove(int row, int col);
  void PushPause(int ms);
  // A step that waits until some row of the shown screen holds `utf8` (as RowText gives it):
  // until then the program finds no input, so the keys behind it wait too. A screen that never
  // shows it ends the wait at the idle limit with ScriptExhausted, which names the text.
  void PushAwait(std::string utf8);
  std::size_t PendingEvents() const { return queue_.size(); }
  void ClearPending() { queue_.clear(); }

  // ---- machine state the test controls ----
  void SetMousePresent(bool present) { mousePresent_ = present; }
  void SetHeldKeys(const HeldKeys& held) { held_ = held; }
  void SetShiftByte(uint8_t shift) { shiftByte_ = shift; }
  void RequestQuit() { quit_ = true; }
  // Sets the date and time of day; the clock then moves only by polls and idle waits.
  void SetClock(int year, int month, int day, int hour, int minute, int second);
  void AdvanceClock(int64_t ms);
  // Idle time without consuming any input after which waiting throws ScriptExhausted
  // (default 10 minutes of simulated time).
  void SetIdleLimitMs(int64_t ms) { idleLimitMs_ = ms; }

  // ---- what the program showed ----
  const DisplayMemory& Shown() const { return shown_; }
  std::string RowText(int row) const { return DisplayRowText(shown_, row); }
  std::string RowBytes(int row) const { return DisplayRowBytes(shown_, row); }
  std::string RowAttrs(int row) const { return DisplayRowAttrs(shown_, row); }
  std::string ScreenText() const { return DisplayText(shown_); }
  int PresentCount() const { return presentCount_; }
  const std::vector<int>& SoundsPlayed() const { return sounds_; }
  bool PointerShown() const { return pointerShown_; }
  int64_t IdleMsTotal() const { return idleTotalMs_; }

  // ---- Terminal ----
  void Present(const DisplayMemory& display) override;
  bool PeekKey(KeyEvent& key) override;
  bool ReadKey(KeyEvent& key) override;
  bool MousePresent() override { return mousePresent_; }
  MouseState ReadMouse() override;
  void ShowPointer(bool shown) override { pointerShown_ = shown; }
  HeldKeys ReadHeldKeys() override { return held_; }
  uint8_t ReadShiftByte() override { return shiftByte_; }
  void Sound(int number) override { sounds_.push_back(number); }
  ClockReading Now() override;
  int64_t MonotonicMs() override { return clockMs_; }
  void IdleWait(int maxMs) override;
  bool QuitRequested() override { return quit_; }

 private:
  enum class Kind { Key, Mouse, Pause, Await };
  struct Event {
    Kind Type = Kind::Key;
    KeyEvent Key;
    MouseEvent Mouse;
    int64_t PauseMs = 0;
    std::string Text;  // Await: what the screen is to show
  };
  void Consumed();
  // Takes the waits at the head of the script whose text the shown screen holds.
  void PassAwaits();
  bool ScreenShows(const std::string& utf8) const;
  void Idle(int64_t ms);
  static bool ParseScript(std::string_view script, std::vector<Event>& out, std::string* error,
                          const MouseState& startMouse);

  std::deque<Event> queue_;
  DisplayMemory shown_;
  MouseState mouse_;
  HeldKeys held_;
  uint8_t shiftByte_ = kShiftNumLock;
  bool mousePresent_ = true;
  bool pointerShown_ = false;
  bool quit_ = false;
  int presentCount_ = 0;
  std::vector<int> sounds_;
  int64_t clockMs_ = 0;      // milliseconds since the clock was set
  int64_t baseDays_ = 0;     // days since 1970-01-01 of the date set
  int64_t baseMsOfDay_ = 0;  // time of day set, in ms
  int64_t idleMs_ = 0;       // idle since input was last consumed
  int64_t idleTotalMs_ = 0;
  int64_t idleLimitMs_ = 10 * 60 * 1000;
};

}  // namespace shiplog::term
