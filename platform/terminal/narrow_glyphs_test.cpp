#include "platform/terminal/narrow_glyphs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/cp437.h"

namespace shiplog::term {
namespace {

TEST(NarrowGlyphs, Utf8CodesetInItsSpellings) {
  for (const char* yes : {"UTF-8", "utf8", "UTF8", "utf-8"}) EXPECT_TRUE(IsUtf8Codeset(yes)) << yes;
  for (const char* no : {"ANSI_X3.4-1968", "ISO-8859-1", "", "UTF-16"}) EXPECT_FALSE(IsUtf8Codeset(no)) << no;
}

// Every line glyph of the code page (single, double and mixed) becomes the VT100 letter of its
// shape; the program's frames are drawn from these.
TEST(NarrowGlyphs, EveryBoxGlyphHasTheLineDrawingFormOfItsShape) {
  struct Case {
    const char* Glyphs;  // UTF-8
    char Letter;
  };
  const Case cases[] = {
      {"│║", 'x'}, {"─═", 'q'}, {"┌╔╒╓", 'l'}, {"┐╗╕╖", 'k'}, {"└╚╘╙", 'm'}, {"┘╝╛╜", 'j'},
      {"├╠╞╟", 't'}, {"┤╣╡╢", 'u'}, {"┬╦╤╥", 'w'}, {"┴╩╧╨", 'v'}, {"┼╬╪╫", 'n'},
      {"█▄▌▐▀", '0'}, {"▒▓", 'a'}, {"░", 'h'},
  };
  int boxes = 0;
  for (const Case& c : cases) {
    std::string codes;
    ASSERT_TRUE(Utf8ToCp437(c.Glyphs, codes)) << c.Glyphs;
    for (char code : codes) {
      EXPECT_EQ(AcsLetterOfCp437(static_cast<uint8_t>(code)), c.Letter) << c.Glyphs;
      ++boxes;
    }
  }
  // 0xB0-0xDF is the box and block range: all of it is covered.
  EXPECT_EQ(boxes, 0xDF - 0xB0 + 1);
  // "No form" is the char value 0, not the letter '0', which stands for the solid block.
  EXPECT_EQ(AcsLetterOfCp437('A'), 0);
  EXPECT_EQ(AcsLetterOfCp437(0x82), 0);  // é: no line-drawing form
}

TEST(NarrowGlyphs, AsciiStandIns) {
  struct Case {
    uint8_t Code;
    char Ascii;
  };
  const Case cases[] = {{'A', 'A'}, {'~', '~'}, {0, ' '}, {0xFF, ' '}, {0x80, 'C'}, {0x82, 'e'},
                        {0x9A, 'U'}, {0xA4, 'n'}, {0xA5, 'N'}, {0xAF, '>'}, {0xE1, 's'}, {0x01, '?'},
                        {0x7F, '?'}, {0xEC, '?'}};
  // The cast makes a failure print the code as a number; a uint8_t would print as a character.
  for (const Case& c : cases) EXPECT_EQ(AsciiStandInOfCp437(c.Code), c.Ascii) << int(c.Code);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int code = 0; code < 256; ++code) {
    const char a = AsciiStandInOfCp437(static_cast<uint8_t>(code));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << code;
  }
}

TEST(NarrowGlyphs, TheSuggestedLocaleKeepsTheLanguageWhereItExists) {
  // With this set fr_FR.ISO-8859-15 falls back to C.UTF-8 because fr_FR.UTF-8 is absent, while
  // de_DE@euro loses its modifier and finds de_DE.UTF-8.
  const std::set<std::string> installed = {"C.UTF-8", "de_DE.UTF-8"};
  const auto exists = [&](const std::string& name) { return installed.count(name) > 0; };
  struct Case {
    const char* Current;
    const char* Suggested;
  };
  const Case cases[] = {
      {"C", "C.UTF-8"},           {"POSIX", "C.UTF-8"},        {"", "C.UTF-8"},
      {"de_DE.ISO-8859-1", "de_DE.UTF-8"}, {"de_DE@euro", "de_DE.UTF-8"}, {"fr_FR.ISO-8859-15", "C.UTF-8"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8LocaleFor(c.Current, exists), c.Suggested) << c.Current;
  EXPECT_EQ(Utf8LocaleFor("C", [](const std::string&) { return false; }), "");
}

TEST(NarrowGlyphs, TheNoteNamesTheCodesetAndTheVariableToSet) {
  EXPECT_EQ(NarrowLocaleNote("ISO-8859-1", "de_DE.UTF-8", "LC_ALL"),
            "shiplog: the locale's character set (ISO-8859-1) cannot show the screen's box characters, so "
            "the frames were drawn with the terminal's line-drawing characters; run shiplog with "
            "LC_ALL=de_DE.UTF-8 to see them properly");
  // An empty suggestion gives general advice instead of a VARIABLE=locale setting; only that
  // phrase is searched for, not the whole note.
  EXPECT_NE(NarrowLocaleNote("ANSI_X3.4-1968", "", "LANG").find("run shiplog in a UTF-8 locale to see them properly"),
            std::string::npos);
}

}  // namespace
}  // namespace shiplog::term
