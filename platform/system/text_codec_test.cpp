/*
 * Checks the code page conversion in both directions. One test runs a table of UTF-8 inputs
 * through Utf8ToCp437Text and compares the bytes of the good ones and the fault offset of the bad
 * ones. The other sends the 256 byte values to UTF-8 and back and expects the same bytes.
 */
#include "platform/system/text_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace shiplog::sys {
namespace {

TEST(TextCodec, Utf8ToCodePage437AndTheFaults) {
  struct Case {
    // A std::string, not a char pointer, so that the case with a zero byte inside keeps its full
    // length.
    std::string Utf8;
    TextFault Fault;
    std::string Cp437;  // when no fault
    std::size_t Offset;   // when a fault
  };
  const Case cases[] = {
      {"plain ASCII\x01\x7f", TextFault::kNone, "plain ASCII\x01\x7f", 0},
      {"Caf\xc3\xa9 \xe2\x95\x94\xe2\x95\x90 \xc3\x9f\xc2\xa0", TextFault::kNone, "Caf\x82 \xc9\xcd \xe1\xff", 0},
      {std::string("a\0b", 3), TextFault::kNone, std::string("a\0b", 3), 0},
      {"5 \xe2\x82\xac", TextFault::kNoCp437Form, "", 2},        // the euro sign
      {"ab\xf0\x9f\x98\x80", TextFault::kNoCp437Form, "", 2},   // beyond the BMP
      {"ab\xe9", TextFault::kNotUtf8, "", 2},                   // Latin-1
      {"\xc3\xa9\x80", TextFault::kNotUtf8, "", 2},             // a lone continuation byte
      {"x\xc3", TextFault::kNotUtf8, "", 1},                    // cut short at the end
      {"\xc0\xaf", TextFault::kNotUtf8, "", 0},                 // an overlong slash
      {"\xed\xa0\x80", TextFault::kNotUtf8, "", 0},             // a surrogate
  };
  for (const Case& c : cases) {
    std::string out;
    const TextConversion r = Utf8ToCp437Text(c.Utf8, out);
    EXPECT_EQ(r.Fault, c.Fault) << c.Utf8;
    if (c.Fault == TextFault::kNone) {
      EXPECT_EQ(out, c.Cp437) << c.Utf8;
    } else {
      EXPECT_EQ(r.Offset, c.Offset) << c.Utf8;
    }
  }
}

TEST(TextCodec, EveryCodePage437ByteHasOneUtf8FormAndComesBack) {
  ASSERT_TRUE(Cp437TextConversionAvailable());
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8, back;
  ASSERT_TRUE(Cp437ToUtf8Text(all, utf8));
  EXPECT_EQ(utf8.substr(0, 128), all.substr(0, 128));  // ASCII and its controls as they are
  EXPECT_EQ(Utf8ToCp437Text(utf8, back).Fault, TextFault::kNone);
  EXPECT_EQ(back, all);
  // A mapping that is wrong but one-to-one would survive the round trip, so three bytes are also
  // held to their known UTF-8 forms.
  ASSERT_TRUE(Cp437ToUtf8Text("\x82\xb3\xe1", utf8));
  EXPECT_EQ(utf8, "\xc3\xa9\xe2\x94\x82\xc3\x9f");
}

}  // namespace
}  // namespace shiplog::sys
