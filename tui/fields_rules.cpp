// Editing rules of the field editors, one key at a time, and the date and state code checks.
#include "tui/fields_rules.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/text.h"
#include "tui/screen.h"

namespace shiplog::tui {
namespace {

// A number read the way the old BASIC VAL reads one: blanks ignored, an optional sign, then
// digits up to the first other character (a point included); no digits gives 0.
int64_t ValOf(std::string_view s) { return ReadLeadingNumber(s, {.BlanksAnywhere = true}).Truncated(); }

// The exit code of a navigation or function key whose flag is set; 0 otherwise (also for keys
// that are not exit keys at all).
int16_t NavigationExit(int scan, int flags) {
  // Every code returned here is 1 or more, so the machines can read 0 as "this key does not end
  // the edit" and go on.
  switch (scan) {
    case kKeyUpScan: return (flags & kExitUp) ? kExitCodeUp : 0;
    case kKeyPgUpScan: return (flags & kExitPgUp) ? kExitCodePgUp : 0;
    case kKeyDownScan: return (flags & kExitDown) ? kExitCodeDown : 0;
    case kKeyPgDnScan: return (flags & kExitPgDn) ? kExitCodePgDn : 0;
    default: break;
  }
  // F1 to F10 are taken as consecutive scan codes, so the distance from F1 gives n. F10 is n = 10:
  // flag bit 2^15 and exit code 17.
  if (scan >= kKeyF1Scan && scan <= kKeyF10Scan) {
    int n = scan - kKeyF1Scan + 1;
    return (flags & ExitFlagF(n)) ? ExitCodeF(n) : 0;
  }
  return 0;
}

// Kept apart from the function keys because the masked field treats the two groups differently
// when the flag is off: a function key beeps, an arrow or page key passes in silence.
bool IsNavigationScan(int scan) {
  return scan == kKeyUpScan || scan == kKeyPgUpScan || scan == kKeyDownScan || scan == kKeyPgDnScan;
}

bool IsFunctionScan(int scan) { return scan >= kKeyF1Scan && scan <= kKeyF10Scan; }

// The case word goes first and the held Caps Lock last, so Caps Lock wins: with kCaseLower an 'A'
// becomes 'a' and then 'A' again. Only ASCII letters change, and a word other than upper or lower
// leaves the character as typed.
char ApplyCase(char c, int word, bool capsHeld) {
  if (word == kCaseUpper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (word == kCaseLower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (capsHeld && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c;
}

// Swaps characters one for one, so the text keeps its length and each later character keeps its
// position in the field.
std::string NulToBlank(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '\0', ' ');
  return out;
}

// Zero or a negative n gives 1. The largest n that fits 64 bits is 18; the money field passes at
// most its decimals, which its constructor clamps.
int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// The minus sign counts as a character: 123 has length 3, -123 has 4. The money field's room rules
// depend on this.
int TextLength(int64_t v) { return static_cast<int>(std::to_string(v).size()); }

}  // namespace

// Reads by position alone: the month from the first two characters, the day from the two at offset
// 3, the year from the last four. The separators are not looked at, so "02/29/2024" passes like
// "02-29-2024".
int DateCheck(std::string_view date) {
  std::string_view year = date.size() > 4 ? date.substr(date.size() - 4) : date;
  int64_t y = ValOf(year);
  if (y <= 1900 || y >= 2100) return 0;
  // From here on the text has at least six characters, because trimming can only shorten it.
  if (Trim(date).size() < 6) return 0;
  // ValOf ignores blanks, so the day in "07- 4-2020" is 4. A blank day reads as 0 and fails the
  // next test.
  int64_t day = date.size() > 3 ? ValOf(date.substr(3, 2)) : 0;
  if (day < 1) return 0;
  std::string month(date.substr(0, std::min<size_t>(2, date.size())));
  // This compares text, not numbers: "00" sorts before "01" and "13" after "12". A month with a
  // leading blank, such as " 4", fails as well, because a blank sorts before '0'.
  if (month < "01" || month > "12") return 0;
  // A month text between "01" and "12" that is none of the twelve (for example "1 ") allows no
  // day at all, so it fails here.
  int maxDay = 0;
  if (month == "01" || month == "03" || month == "05" || month == "07" || month == "08" ||
      month == "10" || month == "12") {
    maxDay = 31;
  } else if (month == "04" || month == "06" || month == "09" || month == "11") {
    maxDay = 30;
  } else if (month == "02") {
    // Dividing by 4 is enough within 1901 to 2099: the one century year in that range, 2000, is a
    // leap year.
    maxDay = (y % 4 == 0) ? 29 : 28;
  }
  return day <= maxDay ? 1 : 0;
}

// Asks DateCheck first, so the two cannot disagree on what is a date, then retraces its tests in
// the same order: year, month, day. A rule changed in DateCheck has to change here too, or the
// reason will name the wrong part.
std::string DateRefusal(std::string_view date) {
  if (DateCheck(date)) return "";
  constexpr std::string_view kAsTyped = " Type it as MM-DD-YYYY.";
  std::string_view year = date.size() > 4 ? date.substr(date.size() - 4) : date;
  const int64_t y = ValOf(year);
  // A text that is too short gets the year's reason too, so the month and day reasons below are
  // given only for texts of at least six characters.
  if (y <= 1900 || y >= 2100 || Trim(date).size() < 6) {
    return "Not a date: the year must be from 1901 to 2099." + std::string(kAsTyped);
  }
  const std::string month(date.substr(0, std::min<size_t>(2, date.size())));
  static constexpr std::string_view kMonths[] = {"01", "02", "03", "04", "05", "06",
                                                 "07", "08", "09", "10", "11", "12"};
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int days = 0;
  for (int i = 0; i < 12; ++i) {
    // Index 1 is February. For "02-29-2023", 2023 % 4 is 3, so days becomes 28. A month text that
    // matches none of the twelve leaves days at 0.
    if (month == kMonths[i]) days = (i == 1 && y % 4 != 0) ? 28 : kDays[i];
  }
  if (days == 0) return "Not a date: the month must be from 01 to 12." + std::string(kAsTyped);
  // Only the day can be wrong by now. "04-31-2020" gives "month 04 of 2020 has days 01 to 30".
  return "Not a date: month " + month + " of " + std::to_string(y) + " has days 01 to " +
         std::to_string(days) + "." + std::string(kAsTyped);
}

std::string RangeRefusal(Money minimum, Money maximum, int decimals) {
  // The same clamp as in the MoneyFieldMachine constructor, so the range is written with as many
  // decimals as the field shows.
  const int d = std::clamp(decimals, 0, kMoneyDecimals);
  return "Enter a number from " + FormatMoney(minimum, d) + " to " + FormatMoney(maximum, d) + ".";
}

// ---------------------------------------------------------------------------------------------
// Text field.

TextFieldMachine::TextFieldMachine(int flags, int length, std::string_view value, int caseWord)
    : Flags(flags), Length(std::max(0, length)), CaseWord(caseWord) {
  // PadRight both fills and cuts, so Value is exactly Length characters from here on. Key indexes
  // Value by Position and relies on that width.
  Value = PadRight(NulToBlank(value), static_cast<size_t>(Length));
  Start = Value;
}

// Has to run before each Key call. Key may leave Position at 0 or Length + 1, and the next key
// would then index outside Value.
void TextFieldMachine::Settle() {
  // AtEnd tells a cursor past the last character from one standing on it, though both have
  // Position == Length. After "abc" in a field of 3, Position 4 becomes 3 with AtEnd set, so a
  // further "d" does not overwrite the "c".
  if (Position > Length) {
    Position = Length;
    AtEnd = true;
  }
  // Catches Left pressed on position 1, and a field of length 0, where the step above gives
  // position 0.
  if (Position < 1) Position = 1;
  Value = PadRight(Value, static_cast<size_t>(Length));
}

KeyOutcome TextFieldMachine::Key(int key, bool capsHeld) {
  const size_t len = static_cast<size_t>(Length);
  if (key > 0) {
    if (key >= 32 && key <= 126) {
      // With no characters there is no last one to look at: len - 1 below would wrap around.
      if (Length == 0) return KeyOutcome::Continue;
      char c = ApplyCase(static_cast<char>(key), CaseWord, capsHeld);
      size_t at = static_cast<size_t>(Position - 1);
      // A character with no room left is lost: the one typed past the end of a full field, or
      // the one an insert pushes off the end.
      if (AtEnd || (Insert && Value[len - 1] != ' ')) Overflowed = true;
      if (Insert) {
        // At the last position an insert has nothing to push along, so it replaces the character
        // there, also when AtEnd is set.
        if (Position == Length) {
          Value[len - 1] = c;
        } else {
          // The text is one character too long until resize drops the last one: X at position 3 of
          // "abcde" gives "abXcde", then "abXcd".
          Value.insert(at, 1, c);
          Value.resize(len);
        }
      } else {
        if (AtEnd) return KeyOutcome::Continue;
        Value[at] = c;
      }
      // This can reach Length + 1, which the next Settle turns into AtEnd.
      ++Position;
      return KeyOutcome::Continue;
    }
    if (key == 8 || key == 127) {
      Overflowed = false;
      if (Position > 1) {
        // Erasing moves the rest of the text one place left, and the blank added at the end
        // restores the width.
        Value.erase(static_cast<size_t>(Position - 2), 1);
        Value.push_back(' ');
        --Position;
        AtEnd = false;
      }
      return KeyOutcome::Continue;
    }
    if (key == 13) {
      // An Enter that may not end the edit is ignored in silence here and in the money field; the
      // masked field beeps.
      if (!(Flags & kExitEnter)) return KeyOutcome::Continue;
      ExitCode = kExitCodeEnter;
      return KeyOutcome::Exit;
    }
    if (key == 27) {
      if (!(Flags & kExitEsc)) return KeyOutcome::Continue;
      ExitCode = kExitCodeEsc;
      return KeyOutcome::Exit;
    }
    return KeyOutcome::Beep;
  }

  const int scan = -key;
  // Handled before Overflowed is cleared, so after an exit key the caller can still see that a
  // character was lost.
  if (IsNavigationScan(scan) || IsFunctionScan(scan)) {
    int16_t code = NavigationExit(scan, Flags);
    if (code == 0) return KeyOutcome::Continue;
    ExitCode = code;
    return KeyOutcome::Exit;
  }
  Overflowed = false;  // an editing key: the operator is putting the field right
  switch (scan) {
    case kKeyHomeScan:
      Position = 1;
      AtEnd = false;
      return KeyOutcome::Continue;
    case kKeyEndScan:
      // One past the last non-blank, so typing appends. A blank field gives 1; a full one gives
      // Length + 1, which Settle turns into AtEnd.
      Position = static_cast<int>(TrimRight(Value).size()) + 1;
      AtEnd = false;
      return KeyOutcome::Continue;
    case kKeyLeftScan:
      --Position;
      AtEnd = false;
      return KeyOutcome::Continue;
    case kKeyRightScan:
      ++Position;
      AtEnd = false;
      return KeyOutcome::Continue;
    case kKeyInsScan:
      Insert = !Insert;
      return KeyOutcome::Continue;
    case kKeyDelScan:
      if (Length > 0) {
        Value.erase(static_cast<size_t>(Position - 1), 1);
        Value.push_back(' ');
      }
      return KeyOutcome::Continue;
    case kKeyAltCScan: {
      std::string t = Trim(Value);
      // An odd remainder rounds to the even half: "AB" in 5 has 3 blanks over and 1.5 becomes 2,
      // while "A" in 6 has 5 and 2.5 also becomes 2.
      int lead = static_cast<int>(DivRoundHalfEven(Length - static_cast<int>(t.size()), 2));
      Value = PadRight(std::string(static_cast<size_t>(std::max(0, lead)), ' ') + t, len);
      Position = lead + static_cast<int>(t.size()) + 1;
      AtEnd = false;
      return KeyOutcome::Continue;
    }
    case kKeyAltDScan:
      Value.assign(len, ' ');
      Position = 1;
      AtEnd = false;
      return KeyOutcome::Continue;
    case kKeyAltLScan: {
      std::string t = Trim(Value);
      Value = PadRight(t, len);
      Position = static_cast<int>(t.size()) + 1;
      AtEnd = false;
      return KeyOutcome::Continue;
    }
    case kKeyAltRScan: {
      std::string t = Trim(Value);
      // The trimmed text is no longer than Value, which is len characters, so the subtraction
      // cannot go below zero.
      Value = std::string(len - t.size(), ' ') + t;
      // One past the end, so Settle sets AtEnd and an overwriting key cannot spoil the text just
      // aligned.
      Position = Length + 1;
      AtEnd = false;
      return KeyOutcome::Continue;
    }
    case kKeyAltBScan:
      Value = Start;
      Position = 1;
      AtEnd = false;
      return KeyOutcome::Continue;
    default:
      return KeyOutcome::Beep;
  }
}

// ---------------------------------------------------------------------------------------------
// Masked field.

MaskPosition ClassifyMaskChar(char m) {
  // A mask digit is also the highest digit its position takes: '1' allows 0 and 1, '9' allows them
  // all.
  if (m >= '0' && m <= '9') return MaskPosition::Digit;
  if (m == '&') return MaskPosition::Letter;
  if ((m >= 'A' && m <= 'Z') || (m >= 'a' && m <= 'z')) return MaskPosition::Literal;
  // The blank at the end of this list is a literal too. What is neither here nor a digit, letter
  // or '&' is free, for example the '$' of the postal code mask.
  static constexpr std::string_view kLiterals = "()-/\\[]{}:<>.=+;,? ";
  if (kLiterals.find(m) != std::string_view::npos) return MaskPosition::Literal;
  return MaskPosition::Free;
}

MaskedFieldMachine::MaskedFieldMachine(int flags, std::string_view value, std::string_view mask,
                                       int typeWord)
    : Flags(flags), Mask(mask), TypeWord(typeWord) {
  // Value and Mask have equal length from here on, so one index serves both.
  Value = PadRight(NulToBlank(value), Mask.size());
  if (AllLiteral()) return;
  for (size_t i = 0; i < Mask.size(); ++i) {
    // The mask wins over what the value holds there: "1234567" under "99-99" is cut to "12345" and
    // becomes "12-45", losing the 3.
    if (ClassifyMaskChar(Mask[i]) == MaskPosition::Literal) Value[i] = Mask[i];
  }
  // Taken after the literals are in place, so that Alt+D brings back a text that still fits the
  // mask.
  Start = Value;
}

bool MaskedFieldMachine::AllLiteral() const { return FirstEditable() == 0; }

// Any position may be asked about; those outside the mask are simply not editable. The scans in
// TypedSeparator stop at either end of the mask because of this.
bool MaskedFieldMachine::Editable(int pos) const {
  return pos >= 1 && pos <= static_cast<int>(Mask.size()) &&
         ClassifyMaskChar(Mask[static_cast<size_t>(pos - 1)]) != MaskPosition::Literal;
}

int MaskedFieldMachine::PrevEditable(int pos) const {
  for (int p = pos - 1; p >= 1; --p) {
    if (Editable(p)) return p;
  }
  return 0;
}

int MaskedFieldMachine::NextEditable(int pos) const {
  for (int p = pos + 1; p <= static_cast<int>(Mask.size()); ++p) {
    if (Editable(p)) return p;
  }
  return 0;
}

// Asking from position 0 makes position 1 the first candidate. The result is 0 for an empty mask
// or one of literals only.
int MaskedFieldMachine::FirstEditable() const { return NextEditable(0); }

int MaskedFieldMachine::LastEditable() const {
  return PrevEditable(static_cast<int>(Mask.size()) + 1);
}

// Closes the gap by pulling each later editable character back to the editable position before it,
// over the literals. Deleting at position 2 of "(800) 555-1234" gives "(005) 551-234 ". The
// position given must be editable itself.
void MaskedFieldMachine::DeleteAt(int pos) {
  int p = pos;
  for (int next = NextEditable(p); next != 0; p = next, next = NextEditable(p)) {
    Value[static_cast<size_t>(p - 1)] = Value[static_cast<size_t>(next - 1)];
  }
  Value[static_cast<size_t>(p - 1)] = ' ';
}

void MaskedFieldMachine::Settle() {
  const int len = static_cast<int>(Mask.size());
  while (Position <= len && !Editable(Position)) ++Position;
  // No editable position was left ahead, so the cursor rests on the last one, and AtEnd makes Key
  // drop further characters instead of overwriting it.
  if (Position > len) {
    AtEnd = true;
    Position = LastEditable();
  }
}

bool MaskedFieldMachine::IsSeparator(int pos) const {
  if (pos < 1 || pos > static_cast<int>(Mask.size()) || Editable(pos)) return false;
  const char m = Mask[static_cast<size_t>(pos - 1)];
  return m == '-' || m == '/' || m == '.';
}

// Continue means the key was used up as a step over a separator; Beep means it has no such meaning
// here, and Key then decides whether a free position takes it as a character.
KeyOutcome MaskedFieldMachine::TypedSeparator() {
  if (AtEnd) return KeyOutcome::Beep;
  // Just after a separator the cursor skipped: that separator is the one typed.
  if (IsSeparator(Position - 1)) return KeyOutcome::Continue;
  // Inside a group: the separator that ends it finishes the group.
  if (!Editable(Position - 1)) return KeyOutcome::Beep;
  // With "1" typed in the date mask the cursor is on 2: end stops at 3, the separator, and start
  // goes back to 1, so the group is positions 1 and 2.
  int end = Position;
  while (Editable(end)) ++end;
  if (!IsSeparator(end)) return KeyOutcome::Beep;
  int start = Position - 1;
  while (Editable(start - 1)) --start;
  bool digits = true;
  for (int p = start; p < end; ++p) {
    digits = digits && ClassifyMaskChar(Mask[static_cast<size_t>(p - 1)]) == MaskPosition::Digit;
  }
  const size_t from = static_cast<size_t>(start - 1);
  const size_t width = static_cast<size_t>(end - start);
  // Only what stands before the cursor counts as typed. Over "12-20-2026", "1/" reads "1" and
  // drops the old "2", giving "01".
  const std::string typed = Trim(Value.substr(from, static_cast<size_t>(Position - start)));
  if (digits && !typed.empty() && typed.size() <= width &&
      typed.find_first_not_of("0123456789") == std::string::npos) {
    Value.replace(from, width, std::string(width - typed.size(), '0') + typed);
  }
  // The position after the separator; if that is a literal too, Settle moves on.
  Position = end + 1;
  return KeyOutcome::Continue;
}

KeyOutcome MaskedFieldMachine::Key(int key, bool capsHeld) {
  // Cleared before anything else, so a reason lasts only until the next key.
  Refusal.clear();
  if (key > 0) {
    if (key == 13 || key == 27) {
      const bool enter = key == 13;
      if (!(Flags & (enter ? kExitEnter : kExitEsc))) return KeyOutcome::Beep;
      ExitCode = enter ? kExitCodeEnter : kExitCodeEsc;
      // Only Enter checks the date, and the empty date passes. On refusal the exit code set above
      // is taken back, and the cursor returns to the start for retyping.
      if (enter && TypeWord == kTypeDate && Value != kEmptyDate && !DateCheck(Value)) {
        ExitCode = 0;
        Position = 1;
        AtEnd = false;
        Refusal = DateRefusal(Value);
        return KeyOutcome::Beep;
      }
      return KeyOutcome::Exit;
    }
    if (key == 8) {
      if (Position > 1) {
        // Steps back over literals, then deletes there: after "800555" in the phone mask the
        // cursor is on 11, and Backspace goes to 9, across the dash. On the first editable
        // position it stays and deletes the character under it.
        int p = PrevEditable(Position);
        Position = p != 0 ? p : FirstEditable();
        AtEnd = false;
      }
      if (Editable(Position)) DeleteAt(Position);
      return KeyOutcome::Continue;
    }
    if (key < 32 || key > 126 || !Editable(Position)) return KeyOutcome::Beep;
    const char m = Mask[static_cast<size_t>(Position - 1)];
    char c = static_cast<char>(key);
    if (c == '-' || c == '/' || c == '.') {
      const KeyOutcome stepped = TypedSeparator();
      // A free position still takes the character where no separator is to be stepped over.
      if (stepped == KeyOutcome::Continue || ClassifyMaskChar(m) == MaskPosition::Digit) {
        return stepped;
      }
    }
    switch (ClassifyMaskChar(m)) {
      case MaskPosition::Digit:
        // Only an upper limit: '2' on a mask '1' beeps, while a blank sorts below the digits and
        // passes, so a position can be blanked.
        if (c > m) return KeyOutcome::Beep;
        break;
      case MaskPosition::Letter:
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ')) {
          return KeyOutcome::Beep;
        }
        break;
      default:
        break;
    }
    // TypeWord also carries kTypeDate, which is not a case word and is passed on as 0.
    c = ApplyCase(c, (TypeWord == kCaseUpper || TypeWord == kCaseLower) ? TypeWord : 0, capsHeld);
    if (!AtEnd) Value[static_cast<size_t>(Position - 1)] = c;
    ++Position;
    return KeyOutcome::Continue;
  }

  const int scan = -key;
  if (IsFunctionScan(scan)) {
    int16_t code = NavigationExit(scan, Flags);
    if (code == 0) return KeyOutcome::Beep;
    ExitCode = code;
    return KeyOutcome::Exit;
  }
  if (IsNavigationScan(scan)) {
    int16_t code = NavigationExit(scan, Flags);
    if (code == 0) return KeyOutcome::Continue;
    ExitCode = code;
    return KeyOutcome::Exit;
  }
  switch (scan) {
    case kKeyHomeScan:
      Position = 1;
      AtEnd = false;
      return KeyOutcome::Continue;
    case kKeyEndScan:
      Position = LastEditable();
      AtEnd = false;
      return KeyOutcome::Continue;
    case kKeyLeftScan: {
      int p = PrevEditable(Position);
      if (p != 0) Position = p;
      AtEnd = false;
      return KeyOutcome::Continue;
    }
    case kKeyRightScan: {
      int p = NextEditable(Position);
      // Past the last editable position the cursor goes beyond the mask, so that Settle sets
      // AtEnd.
      Position = p != 0 ? p : static_cast<int>(Mask.size()) + 1;
      AtEnd = false;
      return KeyOutcome::Continue;
    }
    case kKeyDelScan:
      if (Editable(Position)) DeleteAt(Position);
      return KeyOutcome::Continue;
    case kKeyAltDScan:
      // Alt+D restores the starting value here; in the text and money fields it clears.
      Value = Start;
      Position = 1;
      AtEnd = false;
      return KeyOutcome::Continue;
    default:
      return KeyOutcome::Beep;
  }
}

// ---------------------------------------------------------------------------------------------
// Money field.

MoneyFieldMachine::MoneyFieldMachine(int flags, int width, int decimals, Money maximum,
                                     Money minimum, Money value)
    : Flags(flags), Width(width), Maximum(maximum), Minimum(minimum) {
  // Money carries four decimals, so a field cannot show more; 18 digit positions keep every
  // scaled value and its next digit inside 64 bits.
  Decimals = std::clamp(decimals, 0, kMoneyDecimals);
  // The point takes one screen position: width 7 with two decimals leaves 6 digit positions.
  Digits = std::clamp(Decimals > 0 ? Width - 1 : Width, 0, 18);
  // Round to the field's decimals: add half a unit of the last decimal, take the next lower unit.
  const int64_t unit = Pow10(kMoneyDecimals - Decimals);
  // With two decimals unit is 100: 123456 + 50 = 123506, and dividing gives 1235, that is 12.35.
  // The wide type keeps the addition from overflowing.
  __int128 shifted = static_cast<__int128>(value) + unit / 2;
  __int128 q = shifted / unit;
  // Division cuts toward zero, so a negative remainder needs one more step down: -2.60 without
  // decimals is -21000 / 10000 = -2, then -3.
  if (shifted % unit != 0 && shifted < 0) --q;
  std::string text = std::to_string(static_cast<int64_t>(q));
  if (static_cast<int>(text.size()) > Digits) {
    text = text.substr(text.size() - static_cast<size_t>(Digits));
  }
  // stoll throws on an empty text, which is what a field without digit positions leaves.
  Scaled = text.empty() ? 0 : std::stoll(text);
  StartScaled = Scaled;
  Picture = std::string(static_cast<size_t>(std::max(0, Digits - Decimals)), '#');
  if (Decimals > 0) Picture += "." + std::string(static_cast<size_t>(Decimals), '#');
}

Money MoneyFieldMachine::Value() const { return Scaled * Pow10(kMoneyDecimals - Decimals); }

std::string MoneyFieldMachine::NumberText() const {
  if (Decimals == 0) return std::to_string(Scaled);
  const int64_t p = Pow10(Decimals);
  const int64_t mag = Scaled < 0 ? -Scaled : Scaled;
  std::string frac = std::to_string(mag % p);
  // Restores the zeros the number lost: 5 hundredths must read "05". The sign is written
  // separately because the whole part may be 0, as in "-0.05".
  frac = std::string(static_cast<size_t>(Decimals) - frac.size(), '0') + frac;
  return (Scaled < 0 ? "-" : "") + std::to_string(mag / p) + "." + frac;
}

KeyOutcome MoneyFieldMachine::Key(int key) {
  Refusal.clear();
  // Only settles what becomes of the value shown; the key itself is still handled below, against 0
  // or the value kept. Keys not named here, such as a refused Enter, leave Arriving set.
  if (Arriving) {
    if ((key >= '0' && key <= '9') || key == '.' || key == '-') {
      Scaled = 0;
      FractionTyped = -1;
      Arriving = false;
    } else if (key == 8 || key == 127 || key == -kKeyDelScan || key == -kKeyLeftScan ||
               key == -kKeyRightScan || key == -kKeyHomeScan || key == -kKeyEndScan) {
      Arriving = false;
    }
  }
  if (key == -kKeyRightScan || key == -kKeyHomeScan || key == -kKeyEndScan) {
    return KeyOutcome::Continue;
  }
  // After the point the value is sign * (integer part * 10^Decimals + the decimals typed, from
  // the left); the places not typed yet are zero, so a digit is added at its own place.
  const bool negative = Scaled < 0;
  const int64_t magnitude = negative ? -Scaled : Scaled;
  const auto withSign = [negative](int64_t mag) { return negative ? -mag : mag; };
  if (key >= '0' && key <= '9' && FractionTyped >= 0) {
    if (FractionTyped >= Decimals) return KeyOutcome::Beep;
    const int64_t next =
        withSign(magnitude + (key - '0') * Pow10(Decimals - FractionTyped - 1));
    // The point was taken only with room for every decimal place; never let a value outgrow
    // the digit positions all the same.
    if (TextLength(next) > Digits) return KeyOutcome::Beep;
    Scaled = next;
    ++FractionTyped;
    return KeyOutcome::Continue;
  }
  if (key >= '0' && key <= '9') {
    const int d = key - '0';
    if (Digits == 1) {
      Scaled = d;
    } else if (Scaled == 0 || TextLength(Scaled) < Digits) {
      // A negative value grows away from zero: -1 followed by 2 is -12. The length test above
      // counts the sign as one of the digit positions.
      Scaled = Scaled < 0 ? Scaled * 10 - d : Scaled * 10 + d;
    } else {
      return KeyOutcome::Beep;
    }
    return KeyOutcome::Continue;
  }
  if (key == '-') {
    if (Scaled > 0) {
      // The sign needs a position of its own: 12 in a width of 3 stays positive, because 2 + 1 is
      // not below 3. Going back to positive needs no room.
      if (TextLength(Scaled) + 1 < Width) Scaled = -Scaled;
    } else if (Scaled < 0) {
      Scaled = -Scaled;
    }
    return KeyOutcome::Continue;
  }
  if (key == '.') {
    if (FractionTyped >= 0) return KeyOutcome::Beep;
    const int len = TextLength(Scaled);
    // In 6 digit positions with two decimals, "1234" takes the point (4 + 2) and "12345" does not.
    // A negative value needs one position more: "-123" is 4 + 2 and is left alone.
    if (Scaled >= 0 ? len + Decimals <= Digits : len + Decimals < Digits) {
      Scaled *= Pow10(Decimals);
      FractionTyped = 0;
    }
    return KeyOutcome::Continue;
  }
  if (key == 8 || key == 127 || key == -kKeyDelScan || key == -kKeyLeftScan) {
    // Before the point the last digit drops. So it does after the point of a field without
    // decimals: that point shows nothing and holds nothing, so it goes with the digit.
    if (FractionTyped < 0 || Decimals == 0) {
      Scaled /= 10;
      FractionTyped = -1;
    } else if (FractionTyped > 0) {
      // Zero the place of the last decimal typed.
      const int64_t unit = Pow10(Decimals - FractionTyped + 1);
      // For 12.34 two decimals were typed, so unit is 10 and 1234 becomes 1230; the next Backspace
      // has unit 100 and leaves 1200.
      Scaled = withSign(magnitude / unit * unit);
      --FractionTyped;
    } else {
      const int64_t unit = Pow10(Decimals);
      const int64_t whole = magnitude / unit;
      if (whole == 0) {
        FractionTyped = -1;  // only the point was left to take back
      } else {
        // Drops the last integer digit and keeps the decimals at zero: 250.00 has whole 250, which
        // becomes 25, stored as 2500.
        Scaled = withSign(whole / 10 * unit);
      }
    }
    return KeyOutcome::Continue;
  }
  if (key == 13 || key == 27) {
    const bool enter = key == 13;
    if (!(Flags & (enter ? kExitEnter : kExitEsc))) return KeyOutcome::Continue;
    // Esc and the navigation keys leave without this check, so a caller can get a value outside
    // the range with any exit code but Enter's.
    if (enter && (Value() < Minimum || Value() > Maximum)) {
      ExitCode = 0;
      Refusal = RangeText.empty() ? RangeRefusal(Minimum, Maximum, Decimals) : RangeText;
      return KeyOutcome::Beep;
    }
    ExitCode = enter ? kExitCodeEnter : kExitCodeEsc;
    return KeyOutcome::Exit;
  }
  // Stands before the function keys below, so F7 clears the field even when its exit flag is set.
  if (key == -kKeyF7Scan || key == -kKeyAltDScan) {
    Scaled = 0;
    FractionTyped = -1;
    Arriving = false;
    return KeyOutcome::Continue;
  }
  if (key == -kKeyAltRScan) {
    Scaled = StartScaled;
    FractionTyped = -1;
    // The restored value is again one to be replaced: the next digit starts a new number instead
    // of extending it.
    Arriving = true;
    return KeyOutcome::Continue;
  }
  if (key < 0 && (IsFunctionScan(-key) || IsNavigationScan(-key))) {
    int16_t code = NavigationExit(-key, Flags);
    if (code == 0) return KeyOutcome::Continue;
    ExitCode = code;
    return KeyOutcome::Exit;
  }
  return KeyOutcome::Beep;
}

}  // namespace shiplog::tui
