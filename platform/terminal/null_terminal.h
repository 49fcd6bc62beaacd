// A terminal that shows nothing and never has input: enough for code that only draws into
// display memory (tests, fuzz targets). Owns no state.
#pragma once

#include "platform/terminal/terminal.h"

namespace shiplog::term {

class NullTerminal : public Terminal {
 public:
  void Present(const DisplayMemory&) override {}
  bool PeekKey(KeyEvent&) override { return false; }
  bool ReadKey(KeyEvent&) override { return false; }
  bool MousePresent() override { return false; }
  MouseState ReadMouse() override { return {}; }
  HeldKeys ReadHeldKeys() override { return {}; }
  uint8_t ReadShiftByte() override { return 0; }
  void Sound(int) override {}
  ClockReading Now() override { return {}; }
  int64_t MonotonicMs() override { return 0; }
  void IdleWait(int) override {}
};

}  // namespace shiplog::term
