// Print masks: numbers laid out by a picture such as "####.##" or "PAGE ##". Owns only the
// formatting of one value into one mask; it knows nothing of printers or screens.
// Rule: the first run of "#" (with at most one "." followed by more "#") is the numeric field;
// every other mask character prints as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/money.h"

namespace shiplog {

// Formats the value scaled / 10^scaleDecimals (scaleDecimals 0 to 18) into `mask`:
// - the value is rounded to the field's decimals, a half going away from zero (the PRINT USING
//   rule; money carries two decimals, so a tie only arises from a computed amount);
// - it is right-aligned in the field, blanks on the left; a minus sign takes a digit position;
// - a zero whole part prints as "0" when the field has room for it (".50" otherwise);
// - a value too wide for the field prints in full, preceded by "%", and the field grows;
// - characters outside the field print as they stand; a mask without "#" is printed as it is.
std::string PrintUsing(std::string_view mask, int64_t scaled, int scaleDecimals);

// Whole numbers: PrintUsing("####", 12) is "  12".
inline std::string PrintUsingInt(std::string_view mask, int64_t value) {
  return PrintUsing(mask, value, 0);
}

// Money amounts: PrintUsingMoney("####.##", 123400) is "  12.34".
inline std::string PrintUsingMoney(std::string_view mask, Money value) {
  return PrintUsing(mask, value, kMoneyDecimals);
}

}  // namespace shiplog
