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

// Where an editor runs and in which colours: the field at (Row, Column), typed in EditFg on
// EditBg, left in Fg on Bg. Every editor takes its place first, row before column.
struct FieldPlace {
  int Row = 0;
  int Column = 0;
  int EditFg = 0;
  int EditBg = 7;
  int Fg = 7;
  int Bg = 0;
};

// Text field of `length` characters. editorCfg is the editors' own ScreenConfig, initialised at
// every call. Returns the exit code (also in exitCode); value comes back padded or cut to the
// length.
int16_t TextField(Screen& screen, ScreenConfig& editorCfg, const FieldPlace& place, int flags,
                  int length, int caseWord, std::string& value, int16_t& exitCode);

// The text field as one request, for a caller that also wants to know whether a character was
// lost (TextFieldMachine::Overflowed: typed past the end of the full field since the last
// editing key, a scanned code longer than the field say).
struct TextFieldEdit {
  int Flags = 0;
  int Length = 0;
  int CaseWord = 0;
  // Set by the edit:
  int16_t ExitCode = 0;
  bool Overflowed = false;
};
void EditTextField(Screen& screen, ScreenConfig& editorCfg, const FieldPlace& place,
                   TextFieldEdit& edit, std::string& value);

// Masked field driven by `mask` (one position per mask character). When every mask character is
// a literal it returns at once with exitCode unchanged. Type 3 validates a date on Enter.
int16_t MaskedField(Screen& screen, ScreenConfig& editorCfg, const FieldPlace& place, int flags,
                    std::string_view mask, int typeWord, std::string& value, int16_t& exitCode);

// What a money field edits: Width positions with Decimals decimals, Minimum to Maximum.
struct MoneyFieldRequest {
  FieldPlace Place;
  int Flags = 0;
  int Width = 0;
  int Decimals = 0;
  Money Minimum = 0;
  Money Maximum = 0;
  // What the help row says when Enter refuses a value; empty: "Enter a number from MIN to MAX."
  std::string_view RangeText{};
};

// Money field. Enter only leaves with a value within Minimum..Maximum; a value refused says the
// range on the help row. Returns the final value, also written into value.
Money MoneyField(Screen& screen, ScreenConfig& editorCfg, const MoneyFieldRequest& request,
                 Money& value, int16_t& exitCode);

// The money field (same arguments and rules) reading keys and the mouse: a left press ends the
// edit with kExitCodeClick and leaves the press's row in editorCfg.Ascii and its column in
// editorCfg.Scan for the caller; a right press ends it as Esc (exit 7) when Esc may end it, else
// it is passed over. A press does not check the range. The grid editors' cells use it.
Money MouseMoneyField(Screen& screen, ScreenConfig& editorCfg, const MoneyFieldRequest& request,
                      Money& value, int16_t& exitCode);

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
