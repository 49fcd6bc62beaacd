// Reading numbers from typed texts: the forms a VAL-style reader meets, each conversion, and the
// two ways of treating blanks and signs the callers need.
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace shiplog {
namespace {

TEST(NumberText, ReadsTheNumberATextBeginsWith) {
  const struct {
    const char* Text;
    NumberReading How;
    int64_t Truncated;
    int64_t Rounded;
    Money AsMoney;
  } cases[] = {
      {"1001", {}, 1001, 1001, MoneyFromDollars(1001)},
      {"  1001   ", {}, 1001, 1001, MoneyFromDollars(1001)},
      {"12.5", {}, 12, 12, MoneyFromCents(1250)},          // a half to the even neighbour
      {"13.5", {}, 13, 14, MoneyFromCents(1350)},
      {"12.51", {}, 12, 13, MoneyFromCents(1251)},
      {"12.50001", {}, 12, 13, 125000},                    // decimals past the fourth dropped
      {"-7.5", {}, -7, -8, -75000},
      {"+3", {}, 3, 3, MoneyFromDollars(3)},
      {".5", {}, 0, 0, 5000},
      {"A12", {}, 0, 0, 0},                                // no leading digits
      {"12A3", {}, 12, 12, MoneyFromDollars(12)},          // stops at the letter
      {"1 000", {}, 1, 1, MoneyFromDollars(1)},            // blanks end the number by default
      {"1 000", {.BlanksAnywhere = true}, 1000, 1000, MoneyFromDollars(1000)},
      {" - 5", {.BlanksAnywhere = true}, -5, -5, MoneyFromDollars(-5)},
      {" - 5", {}, 0, 0, 0},
      {"-12", {.Sign = false}, 0, 0, 0},                   // a sign without signs is no digit
      {"--5", {}, 0, 0, 0},
      {"", {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const LeadingNumber n = ReadLeadingNumber(c.Text, c.How);
    EXPECT_EQ(n.Truncated(), c.Truncated);
    EXPECT_EQ(n.RoundedHalfEven(), c.Rounded);
    Money m = -1;
    EXPECT_TRUE(n.ToMoney(m));
    EXPECT_EQ(m, c.AsMoney);
  }
}

TEST(NumberText, NumbersTooLargeAreHeldOrRefused) {
  const LeadingNumber huge = ReadLeadingNumber("99999999999999999999999");
  EXPECT_EQ(huge.Truncated(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ReadLeadingNumber("-99999999999999999999999").RoundedHalfEven(),
            -std::numeric_limits<int64_t>::max());
  Money m = 1;
  EXPECT_FALSE(huge.ToMoney(m));
  EXPECT_EQ(m, 0);
  // The largest whole amount money holds still fits.
  EXPECT_TRUE(ReadLeadingNumber("922337203685477").ToMoney(m));
  EXPECT_EQ(m, 922337203685477LL * kMoneyScale);
  EXPECT_FALSE(ReadLeadingNumber("922337203685478").ToMoney(m));
  EXPECT_FALSE(ReadLeadingNumber("922337203685477.9999").ToMoney(m));  // past the limit by decimals
}

}  // namespace
}  // namespace shiplog
