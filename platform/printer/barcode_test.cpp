// The Code 128 symbols from libzint: whole symbol characters of 11 modules and the 13-module
// stop, bars inside the symbol starting with the start character's and ending with the stop's,
// control bytes as blanks, and what the symbology cannot hold refused (the job then prints
// without that code).
#include "platform/printer/barcode.h"

#include <gtest/gtest.h>

#include <string>

namespace shiplog::printer {
namespace {

TEST(Code128, SymbolsAreWholeCharactersWithBarsInsideThem) {
  for (const std::string data : {"7", "1001", "AB 12", "12345678901", "abcdefghijk", "~!@$%^&_+={", "  12"}) {
    SCOPED_TRACE(data);
    BarcodeSymbol s;
    ASSERT_TRUE(EncodeCode128(data, s));
    EXPECT_EQ(s.Data, data);
    // Start, data and check characters of 11 modules each, then the stop of 13.
    ASSERT_GE(s.Modules, 11 * 3 + 13);
    EXPECT_EQ((s.Modules - 13) % 11, 0);
    ASSERT_FALSE(s.Bars.empty());
    // Every start character begins with a bar of 2 modules; the stop ends with one.
    EXPECT_EQ(s.Bars.front(), (std::pair<int, int>{0, 2}));
    EXPECT_EQ(s.Bars.back().first + s.Bars.back().second, s.Modules);
    EXPECT_EQ(s.Bars.back().second, 2);
    int end = -1;
    for (const auto& [first, width] : s.Bars) {
      EXPECT_GT(first, end);  // a space of a module at least between two bars
      EXPECT_GE(width, 1);
      EXPECT_LE(width, 4);  // no element of Code 128 is wider
      end = first + width;
    }
  }
}

TEST(Code128, ControlBytesAreBlanksAndWhatCannotBeHeldIsRefused) {
  const struct {
    std::string Data;
    bool Encoded;
    std::string Holds;
  } cases[] = {
      {std::string("AB\r12", 5), true, "AB 12"},
      {std::string("\x1b" "7\x7f" "X", 4), true, " 7 X"},
      {std::string("1001\0\0", 6), true, "1001"},  // a field never filled in: its zero bytes
      {"", false, ""},
      {std::string("\0\r\n ", 4), false, ""},
      {std::string(161, 'A'), false, ""},  // more than one symbol holds
  };
  for (const auto& c : cases) {
    BarcodeSymbol s;
    EXPECT_EQ(EncodeCode128(c.Data, s), c.Encoded) << c.Holds;
    EXPECT_EQ(s.Data, c.Holds);
    if (!c.Encoded) {
      EXPECT_EQ(s.Modules, 0);
    }
  }
  // A job's marks keep the ones that encode, at their offsets.
  BarcodeMarks marks;
  marks.Add(0, "");
  marks.Add(5, "1001");
  marks.Add(9, std::string(161, 'A'));
  ASSERT_EQ(marks.Marks().size(), 1u);
  EXPECT_EQ(marks.Marks()[0].Offset, 5u);
  EXPECT_EQ(marks.Marks()[0].Symbol.Data, "1001");
}

}  // namespace
}  // namespace shiplog::printer
