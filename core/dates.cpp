// Day numbers, time differences and number pictures.
#include "core/dates.h"


namespace shiplog {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

int Number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// Leading digits of one part of a time text, as a number.
int32_t LeadingValue(std::string_view s) {
  s = TrimBlanks(s);
  int32_t v = 0;
  for (size_t i = 0; i < s.size() && i < 6 && IsDigit(s[i]); ++i) v = v * 10 + (s[i] - '0');
  return v;
}

int32_t TimeSeconds(std::string_view t) {
  int32_t parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    size_t colon = t.find(':');
    parts[i] = LeadingValue(t.substr(0, colon));
    if (colon == std::string_view::npos) break;
    t.remove_prefix(colon + 1);
  }
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

}  // namespace

int32_t DateToDays(std::string_view date) {
  date = TrimBlanks(date);
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return 0;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (!IsDigit(date[i])) return 0;
  }
  int m = Number(date.substr(0, 2)), d = Number(date.substr(3, 2)), y = Number(date.substr(6, 4));
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return 0;
  // Fliegel and Van Flandern's day count, exact in integers for every year above -4800.
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

std::string DaysToDate(int32_t days) {
  if (days < kFirstDayNumber || days > kLastDayNumber) return "00-00-0000";
  int a = days + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  int day = e - (153 * m + 2) / 5 + 1;
  int month = m + 3 - 12 * (m / 10);
  int year = 100 * b + d - 4800 + m / 10;
  std::string out = "00-00-0000";
  auto put = [&out](size_t at, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) out[at + static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
  };
  put(0, month, 2);
  put(3, day, 2);
  put(6, year, 4);
  return out;
}

int32_t SecondsBetween(std::string_view t1, std::string_view t2) {
  return TimeSeconds(t1) - TimeSeconds(t2);
}

std::string FormatNumber(std::string_view numberText, std::string_view picture) {
  size_t point = picture.find('.');
  size_t wholePositions = 0, decimals = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] != '#') continue;
    if (point == std::string_view::npos || i < point) {
      ++wholePositions;
    } else {
      ++decimals;
    }
  }

  std::string_view s = TrimBlanks(numberText);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  std::string whole, frac;
  size_t i = 0;
  while (i < s.size() && IsDigit(s[i])) {
    // Leading zeros carry nothing and would only push a number out of its picture.
    if (!(whole.empty() && s[i] == '0')) whole.push_back(s[i]);
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) frac += s[i++];
  }
  if (whole.empty()) whole.push_back('0');
  frac.resize(decimals, '0');
  if (negative && whole == "0" && frac.find_first_not_of('0') == std::string::npos) negative = false;

  std::string left = (negative ? "-" : "") + whole;
  std::string out = left.size() > wholePositions
                        ? "%" + left
                        : std::string(wholePositions - left.size(), ' ') + left;
  if (point != std::string_view::npos) out += "." + frac;
  return out;
}

std::string ReplaceChar(std::string_view text, char oldChar, char newChar) {
  std::string out(text.substr(0, 1024));
  for (char& c : out) {
    if (c == oldChar) c = newChar;
  }
  return out;
}

}  // namespace shiplog
