#include "core/print_mask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

TEST(PrintMask, TheWidestValuesAndTheLongestFields) {
  struct Case {
    const char* mask;
    int64_t scaled;
    int scale;
    const char* out;
  } cases[] = {
      // Scaled to the field's ten decimals the value no longer fits 64 bits.
      {"####.##########", INT64_MAX, 0, "%9223372036854775807.0000000000"},
      {"####.##", INT64_MIN, 4, "%-922337203685477.58"},
      {"####.##", INT64_MAX, 4, "%922337203685477.58"},
      // Beyond 18 decimals the field is padded with zeros.
      {"#.####################", 5, 1, "0.50000000000000000000"},
      // More than 18 decimals in the value are read as 18.
      {"###", 5, 25, "  0"},
      {"###.#", 15, 1, "  1.5"},
      {"###", 15, 1, "  2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintUsing(c.mask, c.scaled, c.scale), c.out) << c.mask << " " << c.scaled;
  }
}

TEST(PrintMask, SeveralFieldsFillLeftToRight) {
  struct Case {
    const char* mask;
    std::vector<MaskValue> values;
    const char* out;
  };
  const Case cases[] = {
      {"##### ######.##", {MaskInt(3), MaskMoney(75000)}, "    3      7.50"},
      {"##### ######.##", {MaskInt(0), MaskMoney(0)}, "    0      0.00"},
      {"##### ######.##", {MaskInt(-5), MaskMoney(-25000)}, "   -5     -2.50"},
      // A value too wide for its field prints in full after "%" and pushes the rest right.
      {"##### ######.##", {MaskInt(123456), MaskMoney(0)}, "%123456      0.00"},
      {"##### ######.##", {MaskInt(1), MaskMoney(12345678900)}, "    1 %1234567.89"},
      {"EXTRA VALUE UNITS ### AT .## TOTALS #####.##",
       {MaskInt(2), MaskMoney(2500), MaskMoney(5000)},
       "EXTRA VALUE UNITS   2 AT .25 TOTALS     0.50"},
      // A rate of a dollar or more does not fit ".##".
      {"EXTRA VALUE UNITS ### AT .## TOTALS #####.##",
       {MaskInt(4), MaskMoney(12500), MaskMoney(50000)},
       "EXTRA VALUE UNITS   4 AT %1.25 TOTALS     5.00"},
      {"NUMBER OF CALL TAGS ### AT ###.## TOTALS ####.##",
       {MaskInt(3), MaskMoney(30000), MaskMoney(90000)},
       "NUMBER OF CALL TAGS   3 AT   3.00 TOTALS    9.00"},
      // Text between and after the fields prints as it stands; a point without a "#" after it
      // is text.
      {"A ## B ## C.", {MaskInt(1), MaskInt(22)}, "A  1 B 22 C."},
      // Fewer values than fields: the text ends before the first field without a value.
      {"## AND ## MORE", {MaskInt(7)}, " 7 AND "},
      {"## AND ##", {}, ""},
      {"TOTAL ##", {}, "TOTAL "},
      // More values than fields: the rest are not printed.
      {"## END", {MaskInt(1), MaskInt(2)}, " 1 END"},
      {"NO FIELDS", {MaskInt(5)}, "NO FIELDS"},
      // Each field rounds to its own decimals.
      {"#### ##.# ##", {MaskMoney(12350), MaskMoney(12350), MaskInt(-3)}, "   1  1.2 -3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintUsingValues(c.mask, c.values), c.out) << c.mask;
    // The appending form adds the same text after what the line already holds.
    std::string line = "LEAD ";
    AppendPrintUsingValues(line, c.mask, c.values);
    EXPECT_EQ(line, std::string("LEAD ") + c.out) << c.mask;
    // So does the mask read once.
    const PrintMask parsed(c.mask);
    EXPECT_EQ(parsed.Text(), c.mask);
    line = "LEAD ";
    parsed.Append(line, c.values);
    EXPECT_EQ(line, std::string("LEAD ") + c.out) << c.mask;
  }
}

TEST(PrintMask, TotalsTooWideTakeTheBlanksBeforeThemWithoutAMark) {
  struct Case {
    const char* lead;
    const char* mask;
    std::vector<MaskValue> values;
    const char* out;
  };
  const Case cases[] = {
      // Values that fit print as PrintUsingValues prints them.
      {"   ", "GRND #####  ####.##  END", {MaskInt(12), MaskMoney(123400)}, "   GRND    12    12.34  END"},
      // Too wide: the blanks before the field give room, one stays, the line keeps its length.
      {"", "GRND   #####  END", {MaskInt(100000)}, "GRND  100000  END"},
      {"", "A     ####.##  B", {MaskMoney(99999999900)}, "A  9999999.99  B"},
      // What the blanks cannot hold pushes the rest to the right.
      {"", "##### ####.##  B", {MaskInt(3), MaskMoney(99999999900)}, "    3 9999999.99  B"},
      {"", "EXTRA VALUE UNITS ### AT .## TOTALS #####.##",
       {MaskInt(1990), MaskMoney(3500), MaskMoney(6965000)},
       "EXTRA VALUE UNITS 1990 AT .35 TOTALS   696.50"},
      {"", "EXTRA VALUE UNITS ### AT .## TOTALS #####.##",
       {MaskInt(4), MaskMoney(12500), MaskMoney(50000)},
       "EXTRA VALUE UNITS   4 AT 1.25 TOTALS     5.00"},
      // The blanks of the lead count as the field's own; a field at the start of a line with
      // nothing before it simply grows.
      {"TOTALS     ", "#####", {MaskInt(1234567)}, "TOTALS   1234567"},
      {"", "###", {MaskInt(-1234)}, "-1234"},
  };
  for (const Case& c : cases) {
    std::string line = c.lead;
    AppendPrintUsingTotals(line, c.mask, c.values);
    EXPECT_EQ(line, c.out) << c.mask;
    EXPECT_EQ(line.find('%'), std::string::npos) << c.mask;
  }
}

TEST(PrintMask, AMaskReadOnceServesLineAfterLine) {
  const PrintMask mask(" ## ## ###.## ####.##");
  ASSERT_EQ(mask.Fields().size(), 4u);
  EXPECT_EQ(mask.Fields()[2].WholePositions, 3u);
  EXPECT_EQ(mask.Fields()[2].Decimals, 2);
  struct Case {
    std::vector<MaskValue> values;
    const char* out;
  };
  const Case cases[] = {
      {{MaskInt(2), MaskInt(5), MaskMoney(123400), MaskMoney(0)}, "  2  5  12.34    0.00"},
      {{MaskInt(87), MaskInt(70), MaskMoney(9999900), MaskMoney(99999900)}, " 87 70 999.99 9999.99"},
      // A value too wide for its field pushes the rest of the line to the right, the next line
      // lays out as if it had never happened.
      {{MaskInt(123), MaskInt(5), MaskMoney(10000000), MaskMoney(-99999900)},
       " %123  5 %1000.00 %-9999.99"},
      {{MaskInt(-9), MaskInt(-10), MaskMoney(-999900), MaskMoney(-9999900)}, " -9 %-10 -99.99 -999.99"},
      {{MaskInt(4), MaskInt(0), MaskMoney(-49), MaskMoney(-50)}, "  4  0   0.00   -0.01"},
      {{MaskInt(1)}, "  1 "},
  };
  for (const Case& c : cases) {
    std::string line = "X";
    mask.Append(line, c.values);
    EXPECT_EQ(line, std::string("X") + c.out);
    EXPECT_EQ(PrintUsingValues(mask.Text(), c.values), c.out);
    // Written into a buffer of the room the mask asks for.
    std::vector<char> room(mask.Room(), '?');
    const char* end = mask.Write(room.data(), c.values);
    EXPECT_EQ(std::string(static_cast<const char*>(room.data()), end), c.out);
  }
}

TEST(PrintMask, FieldsWiderThanTheCommonOnesKeepTheRules) {
  // Fields beyond the short ones of a report line, and values of every size, laid out by the
  // same rules as the short ones.
  struct Case {
    const char* mask;
    MaskValue value;
    const char* out;
  } cases[] = {
      {"##############################.##", MaskMoney(123400), "                            12.34"},
      {"##############################.##", MaskMoney(-INT64_MAX), "              -922337203685477.58"},
      {"###################", MaskInt(INT64_MIN), "%-9223372036854775808"},
      {"####################", MaskInt(INT64_MIN), "-9223372036854775808"},
      {"#####", {-123456, 18}, "    0"},  // rounds to zero: no sign left
      {"##.##", {99995, 4}, "10.00"},
      {"#.##", {99995, 4}, "%10.00"},
      {".##", MaskMoney(5000), ".50"},
      {".##", MaskMoney(-5000), "%-.50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintUsing(c.mask, c.value.Scaled, c.value.ScaleDecimals), c.out) << c.mask;
    std::string line;
    PrintMask(c.mask).Append(line, {c.value});
    EXPECT_EQ(line, c.out) << c.mask;
  }
}

TEST(PrintMask, OneValueInOneFieldIsTheOneValueForm) {
  struct Case {
    const char* mask;
    MaskValue value;
    const char* out;
  } cases[] = {
      {"####.##", MaskMoney(123400), "  12.34"},
      {"####.##", MaskMoney(-99999900), "%-9999.99"},
      {"PAGE ##", MaskInt(3), "PAGE  3"},
      {"#.##", MaskMoney(-5000), "-.50"},
      {"$###.## due", {12345, 2}, "$123.45 due"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintUsingValues(c.mask, {c.value}), c.out) << c.mask;
    EXPECT_EQ(PrintUsing(c.mask, c.value.Scaled, c.value.ScaleDecimals), c.out) << c.mask;
  }
}

}  // namespace
}  // namespace shiplog
