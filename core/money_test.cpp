#include "core/money.h"

#include <gtest/gtest.h>

#include <limits>

namespace shiplog {
namespace {

TEST(Money, BuildersAndStoredForm) {
  EXPECT_EQ(MoneyFromDollars(12), 120000);
  EXPECT_EQ(MoneyFromCents(1234), 123400);
  EXPECT_EQ(MoneyFromDouble(12.34), 123400);
  EXPECT_EQ(MoneyFromDouble(12.50), 125000);
  EXPECT_EQ(MoneyFromDouble(-0.01), -100);
  EXPECT_EQ(MoneyFromDouble(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(MoneyFromDouble(1e300), std::numeric_limits<int64_t>::max());
}

TEST(Money, RoundingTiesToEven) {
  struct Case {
    __int128 num, den;
    int64_t even, away;
  } cases[] = {
      {5, 2, 2, 3},    {7, 2, 4, 4},     {-5, 2, -2, -3}, {-7, 2, -4, -4}, {1, 3, 0, 0},
      {2, 3, 1, 1},    {-2, 3, -1, -1},  {5, -2, -2, -3}, {0, 7, 0, 0},    {15, 10, 2, 2},
      {25, 10, 2, 3},  {249, 100, 2, 2}, {251, 100, 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DivRoundHalfEven(c.num, c.den), c.even) << static_cast<int64_t>(c.num);
    EXPECT_EQ(DivRoundHalfAway(c.num, c.den), c.away) << static_cast<int64_t>(c.num);
  }
}

TEST(Money, DoubleAndRationalProductsRoundToTenThousandthsTiesToEven) {
  // No double holds an exact half of 1/10,000, so the ties are checked in the exact ratio form.
  EXPECT_EQ(MoneyMulDiv(1, 1, 2), 0);        // 0.5 unit -> 0
  EXPECT_EQ(MoneyMulDiv(3, 1, 2), 2);        // 1.5 units -> 2
  EXPECT_EQ(MoneyMulDiv(5, 1, 2), 2);        // 2.5 units -> 2
  EXPECT_EQ(MoneyMulDiv(-5, 1, 2), -2);
  EXPECT_EQ(MoneyMulDiv(125000, 3, 100), 3750);  // 3% of 12.50
  EXPECT_EQ(MoneyMulDiv(std::numeric_limits<int64_t>::max(), 2, 2),
            std::numeric_limits<int64_t>::max());  // no overflow in between
  EXPECT_EQ(MoneyFromDouble(0.12344), 1234);
  EXPECT_EQ(MoneyFromDouble(0.12346), 1235);
}

TEST(Money, FormatAndParse) {
  struct Case {
    Money value;
    int decimals;
    const char* text;
  } cases[] = {
      {123400, 2, "12.34"}, {0, 2, "0.00"},      {-5000, 2, "-0.50"},  {125000, 0, "13"},
      {115000, 0, "12"},    {123450, 2, "12.35"}, {-123450, 2, "-12.35"}, {1, 4, "0.0001"},
      {-49, 2, "0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMoney(c.value, c.decimals), c.text) << c.value;

  struct ParseCase {
    const char* text;
    bool ok;
    Money value;
  } parses[] = {
      {"12.34", true, 123400},   {" 12.3 ", true, 123000}, {"-5", true, -50000},
      {"+0.5", true, 5000},      {".25", true, 2500},      {"0.00005", true, 0},
      {"0.00015", true, 2},      {"", false, 0},           {"1.2.3", false, 0},
      {"12a", false, 0},         {"-", false, 0},          {"99999999999999999999", false, 0},
  };
  for (const ParseCase& p : parses) {
    Money m = 777;
    EXPECT_EQ(ParseMoney(p.text, m), p.ok) << p.text;
    EXPECT_EQ(m, p.ok ? p.value : 777) << p.text;
  }
}

}  // namespace
}  // namespace shiplog
