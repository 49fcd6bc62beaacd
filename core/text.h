// Fixed-width text fields: blank padding, trimming and copying between std::string and the char
// arrays of record layouts. Pure value code; knows no record layout of its own.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace shiplog {

// `s` cut or padded on the right with blanks to exactly `width` characters.
std::string PadRight(std::string_view s, size_t width);

// `s` without trailing blanks (and without trailing zero bytes, which an untouched field holds).
std::string TrimRight(std::string_view s);

// `s` without leading and trailing blanks.
std::string Trim(std::string_view s);

// True when every character is a blank (an empty text too); a zero byte is not a blank.
bool IsAllBlanks(std::string_view s);

// ASCII upper case; other bytes unchanged.
std::string ToUpper(std::string_view s);

// Stores `value` in a fixed-width field, cut or padded with blanks to the field width, the way
// a value typed in an input field is stored.
template <size_t N>
void SetField(char (&field)[N], std::string_view value) {
  std::string padded = PadRight(value, N);
  std::memcpy(field, padded.data(), N);
}

// The field's bytes as they are stored (zero bytes included), all N of them.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, N);
}

}  // namespace shiplog
