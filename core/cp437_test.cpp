#include "core/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace shiplog {
namespace {

TEST(Cp437, EveryCodeHasItsOwnGlyphAndMapsBack) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_TRUE(seen.insert(cp).second) << "duplicate glyph for code " << code;
    EXPECT_EQ(UnicodeToCp437(cp), code) << "code " << code;
  }
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    int Code;
    char32_t Glyph;
  };
  const Case cases[] = {{1, U'☺'},  {3, U'♥'},  {16, U'►'}, {31, U'▼'},  {32, U' '},   {65, U'A'},
                        {127, U'⌂'}, {128, U'Ç'}, {158, U'₧'}, {176, U'░'}, {179, U'│'}, {196, U'─'},
                        {201, U'╔'}, {218, U'┌'}, {219, U'█'}, {223, U'▀'}, {224, U'α'}, {225, U'ß'},
                        {254, U'■'}, {255, U'\u00A0'}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(c.Code)), c.Glyph) << c.Code;
}

TEST(Cp437, CharactersWithoutAGlyphAreRefused) {
  EXPECT_EQ(UnicodeToCp437(U'\u0001'), -1);  // control code, not the smiley
  EXPECT_EQ(UnicodeToCp437(U'\u007F'), -1);
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), -1);
}

TEST(Cp437, Utf8RoundTripOfAllCodes) {
  std::string all;
  for (int code = 0; code < 256; ++code) all.push_back(static_cast<char>(code));
  const std::string utf8 = Cp437StringToUtf8(all);
  std::string back;
  ASSERT_TRUE(Utf8ToCp437(utf8, back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(Cp437ToUtf8(201), "╔");
}

TEST(Cp437, Utf8ToCp437ReportsTheFirstBadCharacter) {
  std::string out;
  std::size_t offset = 99;
  EXPECT_FALSE(Utf8ToCp437("ab€c╔", out, &offset));
  EXPECT_EQ(offset, 2u);
  EXPECT_EQ(out, "abc\xC9");
}

TEST(Cp437, MalformedUtf8IsRejected) {
  const std::string bad[] = {"\x80", "\xC3", "\xC0\xAF", "\xE2\x94", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
  for (const std::string& text : bad) {
    std::size_t pos = 0;
    char32_t cp = 0;
    EXPECT_FALSE(DecodeUtf8(text, pos, cp)) << testing::PrintToString(text);
    EXPECT_EQ(pos, 0u);
  }
  std::size_t pos = 0;
  char32_t cp = 0;
  ASSERT_TRUE(DecodeUtf8("\xF0\x9F\x98\x80!", pos, cp));
  EXPECT_EQ(cp, U'\U0001F600');
  EXPECT_EQ(pos, 4u);
}

}  // namespace
}  // namespace shiplog
