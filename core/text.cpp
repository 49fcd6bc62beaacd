// Fixed-width text helpers.
#include "core/text.h"

namespace shiplog {

std::string PadRight(std::string_view s, size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string TrimRight(std::string_view s) {
  size_t e = s.find_last_not_of(std::string_view(" \0", 2));
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

bool IsAllBlanks(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string ToUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace shiplog
