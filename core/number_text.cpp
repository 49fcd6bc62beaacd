// Reading a number from the start of a text.
#include "core/number_text.h"

#include <limits>

namespace shiplog {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits as a magnitude, held at `limit`.
uint64_t Magnitude(const std::string& digits, uint64_t limit) {
  uint64_t v = 0;
  for (char c : digits) {
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (v > (limit - d) / 10) return limit;
    v = v * 10 + d;
  }
  return v;
}

int64_t Signed(bool negative, uint64_t magnitude) {
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (magnitude > kMax) magnitude = kMax;
  const int64_t v = static_cast<int64_t>(magnitude);
  return negative ? -v : v;
}

}  // namespace

LeadingNumber ReadLeadingNumber(std::string_view text, NumberReading how) {
  LeadingNumber n;
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skipBlanks();
  if (how.Sign && i < text.size() && (text[i] == '+' || text[i] == '-')) {
    n.Negative = text[i++] == '-';
  }
  auto readDigits = [&](std::string& into) {
    for (;;) {
      if (how.BlanksAnywhere) skipBlanks();
      if (i >= text.size() || !IsDigit(text[i])) return;
      into += text[i++];
    }
  };
  readDigits(n.Whole);
  if (i < text.size() && text[i] == '.') {
    ++i;
    readDigits(n.Fraction);
  }
  if (!n.HasDigits()) n.Negative = false;
  return n;
}

int64_t LeadingNumber::Truncated() const {
  return Signed(Negative, Magnitude(Whole, std::numeric_limits<uint64_t>::max()));
}

int64_t LeadingNumber::RoundedHalfEven() const {
  uint64_t whole = Magnitude(Whole, std::numeric_limits<uint64_t>::max() - 1);
  if (!Fraction.empty()) {
    const char first = Fraction[0];
    const bool moreAfterFive = Fraction.find_first_not_of('0', 1) != std::string::npos;
    if (first > '5' || (first == '5' && (moreAfterFive || whole % 2 == 1))) ++whole;
  }
  return Signed(Negative, whole);
}

bool LeadingNumber::ToMoney(Money& out) const {
  out = 0;
  constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / kMoneyScale);
  const uint64_t whole = Magnitude(Whole, kLimit + 1);
  if (whole > kLimit) return false;
  __int128 units = static_cast<__int128>(whole) * kMoneyScale;
  int64_t place = kMoneyScale / 10;
  for (size_t k = 0; k < Fraction.size() && place > 0; ++k, place /= 10) {
    units += (Fraction[k] - '0') * place;
  }
  if (units > std::numeric_limits<int64_t>::max()) return false;
  out = static_cast<Money>(Negative ? -units : units);
  return true;
}

}  // namespace shiplog
