#include "core/print_mask.h"

#include <gtest/gtest.h>

namespace shiplog {
namespace {

TEST(PrintMask, LaysOutValues) {
  struct Case {
    const char* mask;
    int64_t scaled;
    int scale;
    const char* out;
  } cases[] = {
      {"####", 12, 0, "  12"},
      {"####", 0, 0, "   0"},
      {"##", 5, 0, " 5"},
      {"####.##", 123400, 4, "  12.34"},
      {"####.##", 0, 4, "   0.00"},
      {"####.##", 5000, 4, "   0.50"},
      {"####.##", -5000, 4, "  -0.50"},
      {"####.##", -9999900, 4, "-999.99"},         // the minus sign takes a digit position
      {"####.##", -99999900, 4, "%-9999.99"},
      {"####.##", 99999900, 4, "9999.99"},
      {"####.##", 123456789, 4, "%12345.68"},      // too wide: in full after "%"
      {"####", -12345, 0, "%-12345"},
      {"#.##", -5000, 4, "-.50"},                  // no room for the zero before the point
      {"PAGE ##", 3, 0, "PAGE  3"},                // other characters print as they stand
      {"$###.## due", 12345, 2, "$123.45 due"},
      {"No digits", 5, 0, "No digits"},
      {"###", 7, 1, "  1"},                        // 0.7 rounds to 1
      {"####.#", 12345, 3, "  12.3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintUsing(c.mask, c.scaled, c.scale), c.out) << c.mask << " " << c.scaled;
  }
}

TEST(PrintMask, HalvesRoundAwayFromZero) {
  struct Case {
    const char* mask;
    Money value;
    const char* out;
  } cases[] = {
      {"##.##", 12350, " 1.24"},   // 1.235 -> 1.24
      {"##.##", 12250, " 1.23"},   // 1.225 -> 1.23 (away from zero, not to even)
      {"##.##", -12250, "-1.23"},
      {"##", 25000, " 3"},         // 2.5 -> 3
      {"##", -25000, "-3"},
      {"##.##", -40, " 0.00"},     // rounds to zero: no sign left
      {"##.##", 999950, "%100.00"},  // rounding itself can make a value too wide
  };
  for (const Case& c : cases) EXPECT_EQ(PrintUsingMoney(c.mask, c.value), c.out) << c.value;
}

}  // namespace
}  // namespace shiplog
