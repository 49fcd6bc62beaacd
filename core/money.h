// Money: a signed 64-bit count of ten-thousandths of a dollar, and every rounding rule of the
// program. Stored amounts are rounded to 1/10,000 with ties to even; printed amounts are
// rounded to the printed decimals with ties away from zero (the PRINT USING rule).
// Pure value code: no I/O, no knowledge of records or screens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shiplog {

using Money = int64_t;

inline constexpr Money kMoneyScale = 10000;   // units per dollar
inline constexpr int kMoneyDecimals = 4;      // implied decimals of a stored amount

constexpr Money MoneyFromDollars(int64_t dollars) { return dollars * kMoneyScale; }
constexpr Money MoneyFromCents(int64_t cents) { return cents * (kMoneyScale / 100); }

// num / den rounded to the nearest integer, a half going to the even neighbour. den != 0.
// The result is clamped to the int64 range.
int64_t DivRoundHalfEven(__int128 num, __int128 den);

// num / den rounded to the nearest integer, a half going away from zero. den != 0.
int64_t DivRoundHalfAway(__int128 num, __int128 den);

// A floating-point dollar amount as money, rounded to 1/10,000 with ties to even. NaN gives 0;
// values beyond the int64 range are clamped.
Money MoneyFromDouble(double dollars);

// value * mul / div in exact arithmetic, rounded to 1/10,000 with ties to even (the form of every
// rate, fee or share computed from money). div != 0.
Money MoneyMulDiv(Money value, int64_t mul, int64_t div);

// The amount with `decimals` (0 to 4) decimals, rounded with ties away from zero: "12.34",
// "-0.50", "7". No thousands separators, no leading blank.
std::string FormatMoney(Money value, int decimals = 2);

// Parses "12.34", "-5", "+0.5", " 12.3 " (blanks around are ignored). More than four decimals
// are rounded to 1/10,000 with ties to even. False for anything else (empty, letters, two
// points, a value beyond the int64 range); `out` is then unchanged.
bool ParseMoney(std::string_view text, Money& out);

}  // namespace shiplog
