#include "core/dates.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace shiplog {
namespace {

TEST(Dates, DayNumbers) {
  struct Case {
    const char* date;
    int32_t days;
  } cases[] = {
      {"01-01-2000", 2451545}, {"12-31-1999", 2451544}, {"02-29-2000", 2451604},
      {"03-01-2000", 2451605}, {"02-29-2024", 2460370}, {"10-15-1582", 2299161},
      {"01-01-0001", kFirstDayNumber}, {"12-31-9999", kLastDayNumber},
      {" 01-01-2000 ", 2451545},
      // invalid dates give 0
      {"02-29-1900", 0}, {"02-29-2023", 0}, {"02-30-2000", 0}, {"13-01-2000", 0},
      {"00-10-2000", 0}, {"04-31-2000", 0}, {"01-00-2000", 0}, {"01-01-0000", 0},
      {"1-1-2000", 0},   {"01/01/2000", 0}, {"", 0},           {"ab-cd-efgh", 0},
      {"01-01-20000", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DateToDays(c.date), c.days) << c.date;
}

TEST(Dates, RoundTripOverCenturies) {
  // Every day of 1899 to 2101, leap days and century years included, turns back into itself.
  int32_t previous = 0;
  for (int year = 1899; year <= 2101; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
        int32_t n = DateToDays(text);
        if (n == 0) continue;
        ASSERT_EQ(n, previous == 0 ? n : previous + 1) << text;  // consecutive, no gaps
        ASSERT_EQ(DaysToDate(n), text);
        previous = n;
      }
    }
  }
  EXPECT_EQ(DaysToDate(0), "00-00-0000");
  EXPECT_EQ(DaysToDate(kLastDayNumber + 1), "00-00-0000");
  EXPECT_EQ(DaysToDate(-5), "00-00-0000");
}

TEST(Dates, SecondsBetween) {
  struct Case {
    const char* t1;
    const char* t2;
    int32_t seconds;
  } cases[] = {
      {"10:00:30", "10:00:00", 30}, {"10:01:00", "09:59:59", 61}, {"09:00:00", "10:00:00", -3600},
      {"", "", 0},                  {"00:00:05", "", 5},          {"", "00:01:00", -60},
      {"23:59:59", "00:00:00", 86399}, {"12:3x:10", "12:00:00", 190},
  };
  for (const Case& c : cases) EXPECT_EQ(SecondsBetween(c.t1, c.t2), c.seconds) << c.t1;
}

TEST(Dates, FormatNumber) {
  struct Case {
    const char* text;
    const char* picture;
    const char* out;
  } cases[] = {
      {"10000000", "########", "10000000"}, {" 12.34", "####.##", "  12.34"},
      {"12.5", "####.##", "  12.50"},       {"12", "####.##", "  12.00"},
      {".5", "####.##", "   0.50"},         {"12.349", "####.##", "  12.34"},
      {"-3.5", "####.##", "  -3.50"},       {"0042", "####", "  42"},
      {"123456", "####.##", "%123456.00"},  {"", "####.##", "   0.00"},
      {"7.25", "###", "  7"},               {"-0.00", "##.##", " 0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.text, c.picture), c.out) << c.text;
}

TEST(Dates, ReplaceCharAndText) {
  std::string withZeros("AB\0\0C", 5);
  EXPECT_EQ(ReplaceChar(withZeros, '\0', ' '), "AB  C");
  EXPECT_EQ(ReplaceChar(std::string(2000, 'x'), 'x', 'y'), std::string(1024, 'y'));
  EXPECT_EQ(PadRight("abc", 5), "abc  ");
  EXPECT_EQ(PadRight("abcdef", 3), "abc");
  EXPECT_EQ(TrimRight(std::string("ab  \0\0", 6)), "ab");
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(ToUpper(" shiplog.dat"), " SHIPLOG.DAT");
  char field[6];
  SetField(field, "ab");
  EXPECT_EQ(FieldText(field), "ab    ");
  SetField(field, "abcdefgh");
  EXPECT_EQ(FieldText(field), "abcdef");
}

}  // namespace
}  // namespace shiplog
