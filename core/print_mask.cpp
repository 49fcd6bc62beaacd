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

std::string Digits(unsigned __int128 v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v > 0);
  return s;
}

__int128 Pow10(int n) {
  __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// The field's own characters for the value (it grows when the value is too wide).
std::string FormatField(const Field& f, int64_t scaled, int scaleDecimals) {
  if (scaleDecimals < 0) scaleDecimals = 0;
  if (scaleDecimals > 18) scaleDecimals = 18;

  // Bring the value to the field's decimals (at most 18: a longer field only pads zeros).
  int keep = f.decimals > 18 ? 18 : f.decimals;
  __int128 v = scaled;
  if (keep >= scaleDecimals) {
    v *= Pow10(keep - scaleDecimals);
  } else {
    v = DivRoundHalfAway(v, Pow10(scaleDecimals - keep));
  }
  bool negative = v < 0;
  unsigned __int128 a = static_cast<unsigned __int128>(negative ? -v : v);
  unsigned __int128 pow = static_cast<unsigned __int128>(Pow10(keep));
  unsigned __int128 whole = a / pow, frac = a % pow;

  std::string sign = negative ? "-" : "";
  std::string wholeText;
  if (whole != 0) {
    wholeText = Digits(whole);
  } else if (!f.point || f.wholePositions >= sign.size() + 1) {
    wholeText = "0";
  }
  std::string left = sign + wholeText;
  std::string fracText;
  if (f.point) {
    fracText = Digits(frac);
    fracText.insert(0, static_cast<size_t>(keep) - fracText.size(), '0');
    fracText.append(static_cast<size_t>(f.decimals - keep), '0');
  }

  std::string out;
  if (left.size() > f.wholePositions) {
    out += "%" + left;
  } else {
    out += std::string(f.wholePositions - left.size(), ' ') + left;
  }
  if (f.point) out += "." + fracText;
  return out;
}

}  // namespace

std::string PrintUsing(std::string_view mask, int64_t scaled, int scaleDecimals) {
  const Field f = FindField(mask);
  if (f.begin == std::string_view::npos) return std::string(mask);
  std::string out(mask.substr(0, f.begin));
  out += FormatField(f, scaled, scaleDecimals);
  out += mask.substr(f.end);
  return out;
}

std::string PrintUsingValues(std::string_view mask, std::span<const MaskValue> values) {
  std::string out;
  size_t at = 0;
  for (const MaskValue& value : values) {
    const Field f = FindField(mask, at);
    if (f.begin == std::string_view::npos) break;
    out += mask.substr(at, f.begin - at);
    out += FormatField(f, value.Scaled, value.ScaleDecimals);
    at = f.end;
  }
  // The text after the last filled field runs up to the next field, or to the end.
  const Field next = FindField(mask, at);
  out += mask.substr(at, next.begin == std::string_view::npos ? std::string_view::npos : next.begin - at);
  return out;
}

}  // namespace shiplog
