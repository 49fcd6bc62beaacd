// The editing rules of the three field editors (text, masked, money) as plain state machines fed
// one key at a time, plus the date check and the state code check the forms share. Owns no screen
// and reads no keyboard: tui/fields.cpp runs these machines on the screen. Must not draw or wait.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/money.h"
#include "core/state_codes.h"

namespace shiplog::tui {

// Exit flag bits: which keys may end an edit. Fn (F1..F10) has the bit 2^(n+5).
inline constexpr int kExitUp = 1;
inline constexpr int kExitPgUp = 2;
inline constexpr int kExitDown = 4;
inline constexpr int kExitPgDn = 8;
inline constexpr int kExitEnter = 16;
inline constexpr int kExitEsc = 32;
constexpr int ExitFlagF(int n) { return 1 << (n + 5); }

// The flag words the forms use.
inline constexpr int kFlagsForm = 32821;            // Up, Down, Enter, Esc, F10
inline constexpr int kFlagsFormF2 = 32949;          // the same plus F2
inline constexpr int kFlagsFormF9 = 0xC035;         // Up, Down, Enter, Esc, F9, F10
inline constexpr int kFlagsFormF8F9 = 0xE035;       // the same plus F8
inline constexpr int kFlagsEnterOnly = 16;

// Exit codes handed back to the forms: 1 Up, 2 PgUp, 3 Down, 4 PgDn, 5 Enter, 7 Esc, n + 7 for Fn.
inline constexpr int16_t kExitCodeUp = 1;
inline constexpr int16_t kExitCodePgUp = 2;
inline constexpr int16_t kExitCodeDown = 3;
inline constexpr int16_t kExitCodePgDn = 4;
inline constexpr int16_t kExitCodeEnter = 5;
inline constexpr int16_t kExitCodeEsc = 7;
constexpr int16_t ExitCodeF(int n) { return static_cast<int16_t>(n + 7); }
// A left click outside the field: the grid cells' editor ends with it (no key has code 0).
inline constexpr int16_t kExitCodeClick = 0;

// Case word of the text field, type word of the masked field.
inline constexpr int kCaseAsTyped = 0;
inline constexpr int kCaseUpper = 1;
inline constexpr int kCaseLower = 2;
inline constexpr int kTypeDate = 3;

// Masks in use, and the empty date the date type and the forms compare against.
inline constexpr std::string_view kMaskZip = "99999";
inline constexpr std::string_view kMaskPostalCode = "$$$ $$$";
inline constexpr std::string_view kMaskPhone = "(999) 999-9999";
inline constexpr std::string_view kMaskDate = "19-39-2999";
inline constexpr std::string_view kMaskShipperNumber = "$$ $$$-$$$";
inline constexpr std::string_view kMaskShort = "999-99";
inline constexpr std::string_view kEmptyDate = "  -  -    ";

// 1 when the "MM-DD-YYYY" text is a date of the years 1901 to 2099, else 0.
int DateCheck(std::string_view date);

// Why DateCheck refuses the text, as the help row says it (the year, the month or the day of
// that month that is wrong); empty when DateCheck passes it.
std::string DateRefusal(std::string_view date);

// The help row's text for a number refused by the range minimum..maximum of a field with
// `decimals` decimals: "Enter a number from 0 to 25." (amounts with their decimals).
std::string RangeRefusal(Money minimum, Money maximum, int decimals);

// The state code check of core/state_codes.h, under the name the forms know it by.
using shiplog::StateCodeCheck;

// What one key did to an editor.
enum class KeyOutcome { Continue, Beep, Exit };

// Keys as GetKey gives them: the ASCII code, or the scan code negated for an extended key.
// The text field: one line of `Length` characters, overwrite mode at the start.
struct TextFieldMachine {
  TextFieldMachine(int flags, int length, std::string_view value, int caseWord);

  // Step 2 of every pass: keeps the position within 1..Length, noting a cursor past the end.
  void Settle();
  // One key; capsHeld: the Caps Lock key itself is being held down as the key is read.
  KeyOutcome Key(int key, bool capsHeld);

  int Flags;
  int Length;
  int CaseWord;
  std::string Value;
  std::string Start;
  int Position = 1;
  bool Insert = false;
  bool AtEnd = false;
  int16_t ExitCode = 0;
  // A character was lost since the last editing key (Backspace, an arrow, Home ...): typed past
  // the end of the full field, or pushed off its end by an insert. A scanned code longer than
  // the field ends so; the caller can refuse the value instead of taking a cut one.
  bool Overflowed = false;
};

// Kind of a mask position.
enum class MaskPosition { Literal, Digit, Letter, Free };
MaskPosition ClassifyMaskChar(char m);

// The masked field: one position per mask character; literals are shown and skipped.
//
// A "-", "/" or "." typed where the mask has one of those separators steps over it, as people
// type dates ("01-11-2025", "1/5/2025"): on the position just after the separator it is taken
// as the separator the mask already shows; inside a group that the separator ends it finishes
// the group, a group of digits taking the digits typed so far right-aligned with leading zeros
// ("1/" is "01-"), and the cursor goes on after the separator. Anywhere else these keys are
// refused with the beep on a digit position (where the mask digit would otherwise take them).
struct MaskedFieldMachine {
  MaskedFieldMachine(int flags, std::string_view value, std::string_view mask, int typeWord);

  // True when every mask position is a literal: the editor returns at once.
  bool AllLiteral() const;
  // Step 3 of every pass: skips literals forward, noting a cursor that ran past the end.
  void Settle();
  KeyOutcome Key(int key, bool capsHeld);

  int Flags;
  std::string Mask;
  int TypeWord;
  std::string Value;
  std::string Start;
  int Position = 1;
  bool AtEnd = false;
  int16_t ExitCode = 0;
  // Why the last key was refused, for the help row (a date Enter refused); empty otherwise.
  std::string Refusal;

 private:
  bool IsSeparator(int pos) const;  // a literal "-", "/" or "."
  KeyOutcome TypedSeparator();
  bool Editable(int pos) const;
  int PrevEditable(int pos) const;  // 0 when none
  int NextEditable(int pos) const;  // 0 when none
  int FirstEditable() const;
  int LastEditable() const;
  void DeleteAt(int pos);
};

// The money field: a scaled integer of `Decimals` decimals in `Width` screen positions.
//
// Digits enter from the right like an adding machine: without a point, "25000" in a field of two
// decimals is 250.00. A point puts the digits typed so far into the integer part ("250." is
// 250.00) and starts the decimal places: the next digits fill them from the left ("250.00" is
// 250.00, "100.5" is 100.50, ".5" is 0.50); a digit beyond the field's decimals is refused with
// the beep ("12.345" is 12.34, the 5 beeps). A field without decimals takes the point (it changes
// nothing) and then refuses every digit with the beep, so "12.5" in a weight field is 12 and the
// operator hears that the fraction was not taken, instead of getting 125 or a silent 12.
// - A point that does not fit (the digits typed so far and the decimals would need more digit
//   positions than there are) is ignored and digits go on entering from the right.
// - A second point after the point is refused with the beep.
// - Backspace, Del, 127 and Left take back what was typed last: after the point the last decimal
//   typed, then the integer digits one by one from the right, the point staying ("250." then
//   Backspace is 25.00, then "5" is 25.50); only Backspace with nothing left ahead of the point
//   ("0.") takes the point itself back. Before the point they drop the last digit. In a field
//   without decimals, where the point shows nothing, they drop the last digit and the point
//   with it ("12." then Backspace then "3" is 13).
// - Minus toggles the sign in both states under the same room rule; the decimals typed after it
//   fill toward the value's sign ("12.-5" and "12.5-" are both -12.50).
// - F7 and Alt+D (clear) and Alt+R (restore) go back to entry from the right.
// - Enter checks the range; the edit goes on, in the same state, when the value is outside it,
//   and Refusal says the range (RangeText when the caller set one).
// - On arriving, the value shown is there to be replaced: the first digit, point or minus
//   typed starts a new value from 0 ("15.00" over 0.15 is 15.00, "11" over 9 is 11). Backspace,
//   Del, Left, Right, Home and End first keep the value for editing instead (Right, Home and
//   End do nothing else: the cursor stays on the last position); Alt+R brings the value shown
//   on arriving back as it arrived.
struct MoneyFieldMachine {
  MoneyFieldMachine(int flags, int width, int decimals, Money maximum, Money minimum, Money value);

  KeyOutcome Key(int key);
  // The scaled integer back as money (ten-thousandths).
  Money Value() const;
  // The value as the number text shown through the picture ("-12.34", "0.05", "90").
  std::string NumberText() const;

  int Flags;
  int Width;
  int Decimals;
  int Digits;            // w: digit positions (Width - 1 when there are decimals)
  Money Maximum;
  Money Minimum;
  int64_t Scaled = 0;    // value * 10^Decimals
  int64_t StartScaled = 0;
  // -1 while digits enter from the right; after a point that was taken, the number of decimal
  // places typed since (0..Decimals).
  int FractionTyped = -1;
  // True until a key has either replaced the value shown on arriving or kept it for editing.
  bool Arriving = true;
  std::string Picture;
  int16_t ExitCode = 0;
  // The range as the help row says it when Enter refuses a value; empty: RangeRefusal's text.
  std::string RangeText;
  // Why the last key was refused, for the help row; empty otherwise.
  std::string Refusal;
};

}  // namespace shiplog::tui
