// PRINT USING-style numeric fields.
#include "core/print_mask.h"

#include <cstring>

namespace shiplog {
namespace {

using Field = PrintMask::Field;

// The first field at or after `from`.
Field FindField(std::string_view mask, size_t from = 0) {
  Field f;
  for (size_t i = from; i < mask.size(); ++i) {
    if (mask[i] == '#' || (mask[i] == '.' && i + 1 < mask.size() && mask[i + 1] == '#')) {
      f.Begin = i;
      break;
    }
  }
  if (f.Begin == std::string_view::npos) return f;
  size_t i = f.Begin;
  while (i < mask.size() && mask[i] == '#') {
    ++f.WholePositions;
    ++i;
  }
  if (i + 1 < mask.size() && mask[i] == '.' && mask[i + 1] == '#') {
    f.Point = true;
    ++i;
    while (i < mask.size() && mask[i] == '#') {
      ++f.Decimals;
      ++i;
    }
  }
  f.End = i;
  return f;
}

// The decimal digits of `v` (at least one), written backwards so that they end at `end`, in
// 64-bit steps when the value fits: the fields of a printed page are laid out by the thousand.
// Returns where they start.
char* DigitsBefore(char* end, unsigned __int128 v) {
  if (v <= UINT64_MAX) {
    uint64_t w = static_cast<uint64_t>(v);
    do {
      *--end = static_cast<char>('0' + static_cast<int>(w % 10));
      w /= 10;
    } while (w > 0);
  } else {
    do {
      *--end = static_cast<char>('0' + static_cast<int>(v % 10));
      v /= 10;
    } while (v > 0);
  }
  return end;
}

constexpr uint64_t kPow10[] = {1ULL,
                               10ULL,
                               100ULL,
                               1000ULL,
                               10000ULL,
                               100000ULL,
                               1000000ULL,
                               10000000ULL,
                               100000000ULL,
                               1000000000ULL,
                               10000000000ULL,
                               100000000000ULL,
                               1000000000000ULL,
                               10000000000000ULL,
                               100000000000000ULL,
                               1000000000000000ULL,
                               10000000000000000ULL,
                               100000000000000000ULL,
                               1000000000000000000ULL,
                               10000000000000000000ULL};

// 10^n, n 0 to 19.
uint64_t Pow10(int n) { return kPow10[n]; }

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

// The most characters a field can print: its own width, or, for a value too wide for it, the
// "%", the sign and the 39 digits a 128-bit whole part can have, then the point and decimals.
size_t FieldBound(const Field& f) {
  const size_t left = f.WholePositions > 41 ? f.WholePositions : 41;
  return left + (f.Point ? 1 + static_cast<size_t>(f.Decimals) : 0);
}

// Writes the field's characters for the value at `to` (at most FieldBound(f) of them; the field
// grows when the value is too wide) and returns the end of what it wrote.
char* WriteField(char* to, const Field& f, int64_t scaled, int scaleDecimals) {
  if (scaleDecimals < 0) scaleDecimals = 0;
  if (scaleDecimals > 18) scaleDecimals = 18;

  // Bring the value to the field's decimals (at most 18: a longer field only pads zeros): the
  // magnitude and the sign of the value in units of the last printed decimal.
  const int keep = f.Decimals > 18 ? 18 : f.Decimals;
  const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  unsigned __int128 whole = 0;
  uint64_t frac = 0;
  bool negative = false;
  if (keep >= scaleDecimals) {
    const unsigned __int128 a = static_cast<unsigned __int128>(magnitude) * Pow10(keep - scaleDecimals);
    negative = scaled < 0 && a != 0;
    if (a <= UINT64_MAX) {  // every amount of a printed page: no 128-bit division for those
      uint64_t q = 0;
      DivPow10(static_cast<uint64_t>(a), keep, q, frac);
      whole = q;
    } else {
      whole = a / Pow10(keep);
      frac = static_cast<uint64_t>(a % Pow10(keep));
    }
  } else {
    // Rounded to the kept decimals, a half going away from zero.
    const uint64_t den = Pow10(scaleDecimals - keep);
    uint64_t a = 0, r = 0;
    DivPow10(magnitude, scaleDecimals - keep, a, r);
    if (r >= den - r) ++a;
    negative = scaled < 0 && a != 0;
    uint64_t q = 0;
    DivPow10(a, keep, q, frac);
    whole = q;
  }

  // The sign, the whole digits and the kept decimals, laid out backwards in `digits`: 39 whole
  // digits at most, 18 decimals, the point and the sign.
  char digits[64];
  char* const end = digits + sizeof digits;
  char* from = end;
  if (f.Point) {
    if (keep > 0) {
      from = DigitsBefore(end, frac);
      while (from > end - keep) *--from = '0';
    }
    *--from = '.';
  }
  const char* const left = from;
  const size_t sign = negative ? 1 : 0;
  if (whole != 0 || !f.Point || f.WholePositions >= sign + 1) from = DigitsBefore(from, whole);
  if (negative) *--from = '-';
  const size_t leftSize = static_cast<size_t>(left - from);

  // The blanks that right-align them, or "%" when they do not fit; zeros past 18 decimals.
  if (leftSize > f.WholePositions) {
    *to++ = '%';
  } else {
    const size_t lead = f.WholePositions - leftSize;
    std::memset(to, ' ', lead);
    to += lead;
  }
  const size_t body = static_cast<size_t>(end - from);
  std::memcpy(to, from, body);
  to += body;
  const size_t padding = static_cast<size_t>(f.Decimals - keep);
  std::memset(to, '0', padding);
  return to + padding;
}

// The field appended to `out`.
void AppendField(std::string& out, const Field& f, int64_t scaled, int scaleDecimals) {
  const size_t at = out.size();
  out.resize(at + FieldBound(f));
  char* const end = WriteField(out.data() + at, f, scaled, scaleDecimals);
  out.resize(static_cast<size_t>(end - out.data()));
}

}  // namespace

PrintMask::PrintMask(std::string_view mask) : mask_(mask) {
  bound_ = mask_.size();
  for (Field f = FindField(mask_); f.Begin != std::string_view::npos; f = FindField(mask_, f.End)) {
    fields_.push_back(f);
    bound_ += FieldBound(f);
  }
}

void PrintMask::Append(std::string& out, std::span<const MaskValue> values) const {
  const char* const mask = mask_.data();
  const size_t filled = values.size() < fields_.size() ? values.size() : fields_.size();
  // The text after the last filled field runs up to the next field, or to the end.
  const size_t stop = filled < fields_.size() ? fields_[filled].Begin : mask_.size();
  // Laid out in place at the end of `out`, which is then cut to what was written.
  const size_t at = out.size();
  out.resize(at + bound_);
  char* to = out.data() + at;
  size_t from = 0;
  for (size_t i = 0; i < filled; ++i) {
    const Field& f = fields_[i];
    std::memcpy(to, mask + from, f.Begin - from);
    to = WriteField(to + (f.Begin - from), f, values[i].Scaled, values[i].ScaleDecimals);
    from = f.End;
  }
  std::memcpy(to, mask + from, stop - from);
  to += stop - from;
  out.resize(static_cast<size_t>(to - out.data()));
}

std::string PrintUsing(std::string_view mask, int64_t scaled, int scaleDecimals) {
  const Field f = FindField(mask);
  if (f.Begin == std::string_view::npos) return std::string(mask);
  std::string out;
  out.reserve(mask.size() + 2);
  out.append(mask.substr(0, f.Begin));
  AppendField(out, f, scaled, scaleDecimals);
  out.append(mask.substr(f.End));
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
    if (f.Begin == std::string_view::npos) break;
    out += mask.substr(at, f.Begin - at);
    AppendField(out, f, value.Scaled, value.ScaleDecimals);
    at = f.End;
  }
  // The text after the last filled field runs up to the next field, or to the end.
  const Field next = FindField(mask, at);
  out += mask.substr(at, next.Begin == std::string_view::npos ? std::string_view::npos : next.Begin - at);
}

}  // namespace shiplog
