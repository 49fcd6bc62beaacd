// The three field editors every form is built on: text field, masked field and money field (also
// with the mouse). Each edits one value in place on one screen row and returns the exit code of
// the key that ended it.
// Owns the on-screen loop only; the editing rules are in tui/fields_rules.h. Draws nothing
// outside its own field but the help row, where a refused date or range is explained until the
// next key, and keeps no state between calls.
#pragma once

#include <cstdint>
#include <string>

#include "core/money.h"
#include "tui/fields_rules.h"
#include "tui/screen.h"

namespace shiplog::tui {

// Text field of `length` characters at (row, column). editorCfg is the editors' own ScreenConfig,
// initialised at every call. Returns the exit code (also in exitCode); value comes back padded
// or cut to the length.
int16_t TextField(Screen& screen, ScreenConfig& editorCfg, int flags, int length, std::string& value,
                  int column, int row, int caseWord, int16_t& exitCode, int editFg, int editBg,
                  int fg, int bg);

// Masked field driven by `mask` (one position per mask character). When every mask character is
// a literal it returns at once with exitCode unchanged. Type 3 validates a date on Enter.
int16_t MaskedField(Screen& screen, ScreenConfig& editorCfg, int flags, std::string& value,
                    int column, int row, int typeWord, int16_t& exitCode, std::string_view mask,
                    int editFg, int editBg, int fg, int bg);

// Money field of `width` positions with `decimals` decimals at (row, column): note the order,
// row before column. Enter only leaves with a value within minimum..maximum; a value refused
// says the range on the help row (rangeText, or "Enter a number from MIN to MAX."). Returns the
// final value, also written into value.
Money MoneyField(Screen& screen, ScreenConfig& editorCfg, int flags, int width, int decimals,
                 Money maximum, Money minimum, Money& value, int row, int column,
                 int16_t& exitCode, int editFg, int editBg, int fg, int bg,
                 std::string_view rangeText = {});

// The money field (same arguments and rules) reading keys and the mouse: a left press ends the
// edit with kExitCodeClick and leaves the press's row in editorCfg.Ascii and its column in
// editorCfg.Scan for the caller; a right press ends it as Esc (exit 7) when Esc may end it, else
// it is passed over. A press does not check the range. The grid editors' cells use it.
Money MouseMoneyField(Screen& screen, ScreenConfig& editorCfg, int flags, int width, int decimals,
                      Money maximum, Money minimum, Money& value, int row, int column,
                      int16_t& exitCode, int editFg, int editBg, int fg, int bg);

// The help row (row 25) lent to an editor for why a key was refused: Show saves the row as it
// was the first time and writes the text; Clear puts the row back. The editors clear it on the
// next key and when they return; an edit broken off by the end of the program leaves it.
class HelpRowNotice {
 public:
  static constexpr int kRow = 25;
  static constexpr uint8_t kAttr = 0x0C;

  explicit HelpRowNotice(Screen& screen) : screen_(screen) {}
  HelpRowNotice(const HelpRowNotice&) = delete;
  HelpRowNotice& operator=(const HelpRowNotice&) = delete;

  void Show(std::string_view text);
  void Clear();

 private:
  Screen& screen_;
  bool saved_ = false;
  std::string chars_;
  std::string attrs_;
};

// Waits for the next key (GetKey repeated, idling between polls).
int WaitKey(Screen& screen);

}  // namespace shiplog::tui
