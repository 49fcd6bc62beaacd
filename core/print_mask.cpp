// PRINT USING-style numeric fields.
#include "core/print_mask.h"

namespace shiplog {
namespace {

struct Field {
  size_t begin = std::string_view::npos;
  size_t end = 0;           // one past the last field character
  size_t wholePositions = 0;
  int decimals = 0;
  bool point = false;
};

// The first field at or after `from`.
Field FindField(std::string_view mask, size_t from = 0) {
  Field f;
  for (size_t i = from; i < mask.size(); ++i) {
    if (mask[i] == '#' || (mask[i] == '.' && i + 1 < mask.size() && mask[i + 1] == '#')) {
      f.begin = i;
      break;
    }
  }
  if (f.begin == std::string_view::npos) return f;
  size_t i = f.begin;
  while (i < mask.size() && mask[i] == '#') {
    ++f.wholePositions;
    ++i;
  }
  if (i + 1 < mask.size() && mask[i] == '.' && mask[i + 1] == '#') {
    f.point = true;
    ++i;
    while (i < mask.size() && mask[i] == '#') {
      ++f.decimals;
      ++i;
    }
  }
  f.end = i;
  return f;
}

// Writes the decimal digits of v (at least one) to the end of `buf` (40 bytes), in 64-bit steps
// when it fits: the fields of a printed page are laid out by the thousand. Returns how many.
size_t Digits(char (&buf)[40], unsigned __int128 v) {
  size_t n = 0;
  char* end = buf + sizeof buf;
  if (v <= UINT64_MAX) {
    uint64_t w = static_cast<uint64_t>(v);
    do {
      *--end = static_cast<char>('0' + static_cast<int>(w % 10));
      ++n;
      w /= 10;
    } while (w > 0);
  } else {
    do {
      *--end = static_cast<char>('0' + static_cast<int>(v % 10));
      ++n;
      v /= 10;
    } while (v > 0);
  }
  return n;
}

uint64_t Pow10(int n) {
  uint64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// v / 10^n and v % 10^n (n 0 to 19). The steps money and whole numbers take (0 to 4 places)
// divide by a constant, which the compiler turns into a multiplication.
void DivPow10(uint64_t v, int n, uint64_t& q, uint64_t& r) {
  switch (n) {
    case 0: q = v, r = 0; return;
    case 1: q = v / 10, r = v % 10; return;
    case 2: q = v / 100, r = v % 100; return;
    case 3: q = v / 1000, r = v % 1000; return;
    case 4: q = v / 10000, r = v % 10000; return;
    default: {
      const uint64_t den = Pow10(n);
      q = v / den, r = v % den;
      return;
    }
  }
}

// Appends the field's characters for the value (the field grows when the value is too wide).
void AppendField(std::string& out, const Field& f, int64_t scaled, int scaleDecimals) {
  if (scaleDecimals < 0) scaleDecimals = 0;
  if (scaleDecimals > 18) scaleDecimals = 18;

  // Bring the value to the field's decimals (at most 18: a longer field only pads zeros): the
  // magnitude and the sign of the value in units of the last printed decimal.
  const int keep = f.decimals > 18 ? 18 : f.decimals;
  unsigned __int128 a = 0;
  bool negative = false;
  const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  if (keep >= scaleDecimals) {
    a = static_cast<unsigned __int128>(magnitude) * Pow10(keep - scaleDecimals);
  } else {
    // Rounded to the kept decimals, a half going away from zero.
    const uint64_t den = Pow10(scaleDecimals - keep);
    uint64_t q = 0, r = 0;
    DivPow10(magnitude, scaleDecimals - keep, q, r);
    if (r >= den - r) ++q;
    a = q;
  }
  negative = scaled < 0 && a != 0;
  const uint64_t pow = Pow10(keep);
  unsigned __int128 whole = 0;
  uint64_t frac = 0;
  if (a <= UINT64_MAX) {  // every amount of a printed page: no 128-bit division for those
    uint64_t q = 0;
    DivPow10(static_cast<uint64_t>(a), keep, q, frac);
    whole = q;
  } else {
    whole = a / pow;
    frac = static_cast<uint64_t>(a % pow);
  }

  // Sign and whole digits, then the blanks that right-align them (or "%" when they do not fit).
  char digits[40];
  size_t digitCount = 0;
  const size_t sign = negative ? 1 : 0;
  if (whole != 0 || !f.point || f.wholePositions >= sign + 1) digitCount = Digits(digits, whole);
  const size_t leftSize = sign + digitCount;
  if (leftSize > f.wholePositions) {
    out += '%';
  } else {
    out.append(f.wholePositions - leftSize, ' ');
  }
  if (negative) out += '-';
  out.append(digits + sizeof digits - digitCount, digitCount);
  if (f.point) {
    out += '.';
    const size_t fracCount = Digits(digits, frac);
    out.append(static_cast<size_t>(keep) - fracCount, '0');
    out.append(digits + sizeof digits - fracCount, fracCount);
    out.append(static_cast<size_t>(f.decimals - keep), '0');
  }
}

}  // namespace

std::string PrintUsing(std::string_view mask, int64_t scaled, int scaleDecimals) {
  const Field f = FindField(mask);
  if (f.begin == std::string_view::npos) return std::string(mask);
  std::string out;
  out.reserve(mask.size() + 2);
  out.append(mask.substr(0, f.begin));
  AppendField(out, f, scaled, scaleDecimals);
  out.append(mask.substr(f.end));
  return out;
}

std::string PrintUsingValues(std::string_view mask, std::span<const MaskValue> values) {
  std::string out;
  out.reserve(mask.size() + 8);
  AppendPrintUsingValues(out, mask, values);
  return out;
}

void AppendPrintUsingValues(std::string& out, std::string_view mask, std::span<const MaskValue> values) {
  size_t at = 0;
  for (const MaskValue& value : values) {
    const Field f = FindField(mask, at);
    if (f.begin == std::string_view::npos) break;
    out += mask.substr(at, f.begin - at);
    AppendField(out, f, value.Scaled, value.ScaleDecimals);
    at = f.end;
  }
  // The text after the last filled field runs up to the next field, or to the end.
  const Field next = FindField(mask, at);
  out += mask.substr(at, next.begin == std::string_view::npos ? std::string_view::npos : next.begin - at);
}

}  // namespace shiplog
