// Money arithmetic: the one place where amounts are rounded.
#include "core/money.h"

#include <cmath>
#include <limits>

namespace shiplog {
namespace {

int64_t Clamp(__int128 v) {
  if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

__int128 Abs(__int128 v) { return v < 0 ? -v : v; }

}  // namespace

int64_t DivRoundHalfEven(__int128 num, __int128 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  __int128 q = num / den;  // truncated toward zero
  __int128 r = num % den;  // same sign as num
  __int128 twice = 2 * Abs(r);
  if (twice > den || (twice == den && (q % 2 != 0))) q += (num < 0) ? -1 : 1;
  return Clamp(q);
}

int64_t DivRoundHalfAway(__int128 num, __int128 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  __int128 q = num / den;
  __int128 r = num % den;
  if (2 * Abs(r) >= den) q += (num < 0) ? -1 : 1;
  return Clamp(q);
}

Money MoneyFromDouble(double dollars) {
  if (std::isnan(dollars)) return 0;
  // The product in long double keeps the cents of any realistic amount exact enough that the
  // tie-to-even decision is taken on the value the caller meant.
  long double scaled = static_cast<long double>(dollars) * kMoneyScale;
  if (scaled >= 9.2233720368547758e18L) return std::numeric_limits<int64_t>::max();
  if (scaled <= -9.2233720368547758e18L) return std::numeric_limits<int64_t>::min();
  long double lower = std::floor(scaled);
  long double diff = scaled - lower;
  int64_t base = static_cast<int64_t>(lower);
  if (diff > 0.5L) return base + 1;
  if (diff < 0.5L) return base;
  return (base % 2 == 0) ? base : base + 1;
}

Money MoneyMulDiv(Money value, int64_t mul, int64_t div) {
  return DivRoundHalfEven(static_cast<__int128>(value) * mul, div);
}

std::string FormatMoney(Money value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMoneyDecimals) decimals = kMoneyDecimals;
  __int128 unit = 1;
  for (int i = decimals; i < kMoneyDecimals; ++i) unit *= 10;
  __int128 scaled = DivRoundHalfAway(value, unit);
  bool negative = scaled < 0;
  __int128 a = Abs(scaled);
  __int128 pow = 1;
  for (int i = 0; i < decimals; ++i) pow *= 10;
  __int128 whole = a / pow, frac = a % pow;
  std::string wholeText;
  do {
    wholeText.insert(wholeText.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
    whole /= 10;
  } while (whole > 0);
  std::string out = (negative ? "-" : "") + wholeText;
  if (decimals > 0) {
    std::string fracText(static_cast<size_t>(decimals), '0');
    for (int i = decimals - 1; i >= 0; --i) {
      fracText[static_cast<size_t>(i)] = static_cast<char>('0' + static_cast<int>(frac % 10));
      frac /= 10;
    }
    out += "." + fracText;
  }
  return out;
}

bool ParseMoney(std::string_view text, Money& out) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return false;
  size_t e = text.find_last_not_of(' ');
  text = text.substr(b, e - b + 1);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  __int128 num = 0, den = 1;
  bool point = false, digits = false;
  for (char c : text) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      // Beyond 30 significant digits the value cannot fit an int64 of ten-thousandths anyway.
      if (num > static_cast<__int128>(1e30)) return false;
      num = num * 10 + (c - '0');
      if (point) {
        if (den > static_cast<__int128>(1e30)) return false;
        den *= 10;
      }
    } else {
      return false;
    }
  }
  if (!digits) return false;
  __int128 scaled = DivRoundHalfEven(num * kMoneyScale, den);
  if (scaled >= std::numeric_limits<int64_t>::max()) return false;
  out = static_cast<Money>(negative ? -scaled : scaled);
  return true;
}

}  // namespace shiplog
