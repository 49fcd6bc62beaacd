// The real terminal back end: shows the display memory through ncurses (code page 437 as
// Unicode, PC colours and blink), reads keys and xterm mouse reports as PC events through the
// key decoder, centres the screen, handles window resizes (a window too small for the screen shows
// a message instead and holds input back), refuses a terminal type that cannot place the cursor,
// and restores the terminal on every way out (normal end, SIGTERM/SIGHUP as a quit request, crash
// signals). In a locale that is not UTF-8 the box glyphs are the terminal's line-drawing set
// (narrow_glyphs.h). The only code that includes ncurses; it must not draw windows or know about
// screens.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/terminal/input_decoder.h"
#include "platform/terminal/ncurses_guard.h"
#include "platform/terminal/terminal.h"

namespace shiplog::term {

class NcursesTerminal : public Terminal {
 public:
  // Takes over the terminal on standard input/output. Returns nullptr (and a reason) when
  // standard input or output is not a terminal, TERM names no terminfo entry or a terminal that
  // cannot place the cursor, or ncurses cannot start. Only one at a time.
  static std::unique_ptr<NcursesTerminal> Open(std::string* error);
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  // Gives the terminal back (also done by the destructor); idempotent.
  void Close();

  void Present(const DisplayMemory& display) override;
  bool PeekKey(KeyEvent& key) override;
  bool ReadKey(KeyEvent& key) override;
  bool MousePresent() override { return mousePresent_; }
  MouseState ReadMouse() override;
  HeldKeys ReadHeldKeys() override { return HeldKeys{}; }
  uint8_t ReadShiftByte() override { return lastShift_; }
  void Sound(int number) override;
  ClockReading Now() override;
  int64_t MonotonicMs() override;
  void IdleWait(int maxMs) override;
  bool QuitRequested() override;

  // Empty in a UTF-8 locale; else the one line for stderr, once the terminal is given back, that
  // says the frames were drawn with the line-drawing set and which locale would show them.
  const std::string& LocaleNote() const { return localeNote_; }

 private:
  NcursesTerminal() = default;
  void Pump();                 // reads what input is waiting, decodes it, handles resizes
  void HandleResize();         // the one place a window size change is handled
  void Draw();                 // draws the last display memory (or the too-small message)
  void ApplyMouse(const MouseEvent& e);
  void InputGone();            // the terminal is gone (end of input, hang-up, EIO): a quit request
  void SetUpGlyphs();          // the character and attribute shown for each code page 437 code
  bool Delivering() const { return fits_; }  // events reach the program only while the screen fits

  InputDecoder decoder_;
  InputHold hold_;
  std::deque<DecodedEvent> events_;  // taken while the screen fitted; read only while it fits
  DisplayMemory shown_;
  std::array<Cell, kRows * kColumns> drawn_{};  // the cells last handed to ncurses
  bool drawnValid_ = false;  // false after a clear or the too-small message: draw every cell
  MouseState mouse_;
  bool mousePresent_ = false;
  bool open_ = false;
  uint8_t lastShift_ = kShiftNumLock;
  int64_t lastByteMs_ = 0;
  int colours_ = 0;
  int pairs_ = 0;
  int top_ = 0, left_ = 0;
  bool fits_ = true;
  bool inputGone_ = false;  // standard input is no longer read once the terminal is gone
  std::array<wchar_t, 256> glyph_{};         // what each code is drawn as
  std::array<uint64_t, 256> glyphAttrs_{};   // and the attributes that go with it (line drawing)
  std::string localeNote_;
};

}  // namespace shiplog::term
