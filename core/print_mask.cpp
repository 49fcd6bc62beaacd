// PRINT USING-style numeric fields.
#include "core/print_mask.h"

#include <algorithm>
#include <cstring>

namespace shiplog {
namespace {

using Field = PrintMask::Field;

// Room past the end of a written field or text piece that the writers may fill with bytes of
// no meaning, so that short pieces go out as whole blocks instead of byte counts.
constexpr size_t kSlack = PrintMask::kSlack;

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
[[gnu::always_inline]] inline void DivPow10(uint64_t v, int n, uint64_t& q, uint64_t& r) {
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

// Writes the field's characters for the value at `to`, whatever the value and the field (the
// field grows when the value is too wide), and returns the end of what it wrote: at most
// FieldBound(f) characters.
[[gnu::noinline]] char* WriteFieldInFull(char* to, const Field& f, int64_t scaled, int scaleDecimals) {
  if (scaleDecimals < 0) scaleDecimals = 0;
  if (scaleDecimals > 18) scaleDecimals = 18;

  // Bring the value to the field's decimals (at most 18: a longer field only pads zeros): the
  // magnitude and the sign of the value in units of the last printed decimal.
  const int keep = f.Decimals > 18 ? 18 : f.Decimals;
  const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  unsigned __int128 a = 0;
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
  const bool negative = scaled < 0 && a != 0;
  const uint64_t pow = Pow10(keep);
  const unsigned __int128 whole = a / pow;
  const uint64_t frac = static_cast<uint64_t>(a % pow);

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
  // A zero whole part prints no digit only before a point and when the sign leaves no room.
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

// As WriteFieldInFull, which it hands every other case: this is the one of every value of a
// printed page, a value of 64 bits at the field's decimals that fits a field of up to kSlack
// characters, laid out from the field's right end on blanks set beforehand. It may set bytes
// up to kSlack past the end it returns: `to` must have FieldBound(f) + kSlack bytes of room.
inline char* WriteField(char* to, const Field& f, int64_t scaled, int scaleDecimals) {
  const size_t width = f.WholePositions + (f.Point ? 1 + static_cast<size_t>(f.Decimals) : 0);
  if (scaleDecimals < 0 || scaleDecimals > 18 || f.Decimals > 18 || width > kSlack) {
    return WriteFieldInFull(to, f, scaled, scaleDecimals);
  }
  const int keep = f.Decimals;
  const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  uint64_t a = 0;  // the magnitude in units of the last printed decimal
  if (keep >= scaleDecimals) {
    if (__builtin_mul_overflow(magnitude, Pow10(keep - scaleDecimals), &a)) {
      return WriteFieldInFull(to, f, scaled, scaleDecimals);
    }
  } else {
    // Rounded to the kept decimals, a half going away from zero.
    const uint64_t den = Pow10(scaleDecimals - keep);
    uint64_t r = 0;
    DivPow10(magnitude, scaleDecimals - keep, a, r);
    if (r >= den - r) ++a;
  }
  const bool negative = scaled < 0 && a != 0;
  uint64_t whole = 0, frac = 0;
  DivPow10(a, keep, whole, frac);

  std::memset(to, ' ', kSlack);
  char* p = to + width;
  if (f.Point) {
    for (int k = 0; k < keep; ++k) {
      *--p = static_cast<char>('0' + static_cast<int>(frac % 10));
      frac /= 10;
    }
    *--p = '.';
  }
  // The whole digits and the sign must find room between `to` and the point.
  if (whole != 0 || !f.Point || f.WholePositions >= (negative ? 2u : 1u)) {
    do {
      if (p == to) return WriteFieldInFull(to, f, scaled, scaleDecimals);
      *--p = static_cast<char>('0' + static_cast<int>(whole % 10));
      whole /= 10;
    } while (whole != 0);
  }
  if (negative) {
    if (p == to) return WriteFieldInFull(to, f, scaled, scaleDecimals);
    *--p = '-';
  }
  return to + width;
}

// The field appended to `out`.
void AppendField(std::string& out, const Field& f, int64_t scaled, int scaleDecimals) {
  const size_t at = out.size();
  out.resize(at + FieldBound(f) + kSlack);
  char* const end = WriteField(out.data() + at, f, scaled, scaleDecimals);
  out.resize(static_cast<size_t>(end - out.data()));
}

}  // namespace

PrintMask::PrintMask(std::string_view mask) : text_(mask) {
  bound_ = mask.size();
  for (Field f = FindField(mask); f.Begin != std::string_view::npos; f = FindField(mask, f.End)) {
    fields_.push_back(f);
    bound_ += FieldBound(f);
  }
  // The text is read in blocks of kSlack bytes, the last one running past its end.
  text_.append(kSlack, ' ');
}

namespace {

// `n` bytes from `from` to `to`, in blocks of kSlack: up to kSlack bytes past `from + n` are
// read and past `to + n` written.
inline void CopyBlocks(char* to, const char* from, size_t n) {
  for (size_t i = 0; i < n; i += kSlack) std::memcpy(to + i, from + i, kSlack);
}

}  // namespace

char* PrintMask::Write(char* to, std::span<const MaskValue> values) const {
  const char* const mask = text_.data();
  const size_t filled = values.size() < fields_.size() ? values.size() : fields_.size();
  // The text after the last filled field runs up to the next field, or to the end.
  const size_t stop = filled < fields_.size() ? fields_[filled].Begin : Text().size();
  size_t from = 0;
  for (size_t i = 0; i < filled; ++i) {
    const Field& f = fields_[i];
    CopyBlocks(to, mask + from, f.Begin - from);
    to = WriteField(to + (f.Begin - from), f, values[i].Scaled, values[i].ScaleDecimals);
    from = f.End;
  }
  CopyBlocks(to, mask + from, stop - from);
  return to + (stop - from);
}

void PrintMask::Append(std::string& out, std::span<const MaskValue> values) const {
  // Composed on the stack when it fits (every mask of a report line), else at the end of `out`.
  char buffer[512];
  if (Room() <= sizeof buffer) {
    const char* const end = Write(buffer, values);
    out.append(buffer, static_cast<size_t>(end - buffer));
    return;
  }
  const size_t at = out.size();
  out.resize(at + Room());
  const char* const end = Write(out.data() + at, values);
  out.resize(static_cast<size_t>(end - out.data()));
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

namespace {

// The fields of `mask` filled left to right; with `totals`, a value too wide for its field
// takes the blanks before it instead of the "%" (AppendPrintUsingTotals).
void AppendValues(std::string& out, std::string_view mask, std::span<const MaskValue> values, bool totals) {
  size_t at = 0;
  for (const MaskValue& value : values) {
    const Field f = FindField(mask, at);
    if (f.Begin == std::string_view::npos) break;
    out += mask.substr(at, f.Begin - at);
    const size_t fieldAt = out.size();
    AppendField(out, f, value.Scaled, value.ScaleDecimals);
    if (totals && out[fieldAt] == '%') {
      // Too wide: the digits without the mark, over the blanks before the field but one.
      out.erase(fieldAt, 1);
      const size_t width = f.End - f.Begin;
      const size_t excess = out.size() - fieldAt - width;
      size_t blanks = 0;
      while (blanks < fieldAt && out[fieldAt - 1 - blanks] == ' ') ++blanks;
      const size_t taken = blanks > 1 ? std::min(excess, blanks - 1) : 0;
      out.erase(fieldAt - taken, taken);
    }
    at = f.End;
  }
  // The text after the last filled field runs up to the next field, or to the end.
  const Field next = FindField(mask, at);
  out += mask.substr(at, next.Begin == std::string_view::npos ? std::string_view::npos : next.Begin - at);
}

}  // namespace

void AppendPrintUsingValues(std::string& out, std::string_view mask, std::span<const MaskValue> values) {
  AppendValues(out, mask, values, false);
}

void AppendPrintUsingTotals(std::string& out, std::string_view mask, std::span<const MaskValue> values) {
  AppendValues(out, mask, values, true);
}

}  // namespace shiplog
