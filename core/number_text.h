// Numbers read from the start of a text, the way BASIC's VAL reads them: blanks skipped, an
// optional sign, digits and an optional point with decimals; reading stops at the first other
// character and a text without digits is zero. The one reader of typed numbers (reference
// numbers, search keys, ZIP prefixes, the parts of a date); knows nothing of where the text
// comes from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/money.h"

namespace shiplog {

struct NumberReading {
  // Blanks are skipped anywhere in the number ("1 000" is 1000), not only in front of it.
  bool BlanksAnywhere = false;
  // A leading "+" or "-" is read; without it a sign ends the number before it starts.
  bool Sign = true;
};

// The number a text begins with, kept as its digits so that every conversion is exact.
struct LeadingNumber {
  bool Negative = false;
  std::string Whole;     // digits before the point, as typed
  std::string Fraction;  // digits after the point
  bool HasDigits() const { return !Whole.empty() || !Fraction.empty(); }

  // The whole part, truncated toward zero; held at the int64 limits.
  int64_t Truncated() const;
  // Rounded to the nearest whole number, a half going to the even neighbour; held at the int64
  // limits.
  int64_t RoundedHalfEven() const;
  // As money: decimals beyond the fourth are dropped. False (and `out` 0) when the whole part
  // does not fit.
  bool ToMoney(Money& out) const;
};

LeadingNumber ReadLeadingNumber(std::string_view text, NumberReading how = {});

}  // namespace shiplog
