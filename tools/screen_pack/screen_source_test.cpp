// The screen source format and the packer: what a source must look like, what it is refused for,
// and that packed planes unpack to exactly what was packed.
#include "tools/screen_pack/screen_source.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tui/screen_image.h"

namespace shiplog::screenpack {
namespace {

const std::string kBlankRow = "|" + std::string(80, ' ') + "|\n";
const std::string kDotRow = "|" + std::string(80, '.') + "|\n";

struct SourceParts {
  std::string head = "# a test image\nimage TestScreen\nlegend . 07 blank\nlegend Y 0E labels\n";
  std::vector<std::string> chars = std::vector<std::string>(25, kBlankRow);
  std::vector<std::string> attrs = std::vector<std::string>(25, kDotRow);
  std::string tail = "end\n";
  std::string Text() const {
    std::string t = head + "chars\n";
    for (const std::string& r : chars) t += r;
    t += "attrs\n";
    for (const std::string& r : attrs) t += r;
    return t + tail;
  }
};

TEST(ScreenSourceTest, ParsesCharactersIntoCodePage437AndLettersIntoAttributes) {
  SourceParts p;
  // Box-drawing characters in UTF-8, trailing blanks kept as part of the row.
  p.chars[0] = "|╔═╗ Label:" + std::string(70, ' ') + "|\n";
  p.attrs[0] = "|...YYYYYYY" + std::string(70, '.') + "|\n";
  p.chars[24] = "|" + std::string(79, ' ') + "░|\n";
  ScreenSource s;
  PackResult r = ParseScreenSource(p.Text(), s);
  ASSERT_EQ(r.Status, kPackOk) << r.Message;
  EXPECT_EQ(s.Name, "TestScreen");
  EXPECT_EQ(s.Chars[0], 201);
  EXPECT_EQ(s.Chars[1], 205);
  EXPECT_EQ(s.Chars[2], 187);
  EXPECT_EQ(std::string(s.Chars.begin() + 4, s.Chars.begin() + 10), "Label:");
  EXPECT_EQ(s.Chars[10], ' ');
  EXPECT_EQ(s.Chars[24 * 80 + 79], 176);
  EXPECT_EQ(s.Attrs[2], 0x07);
  EXPECT_EQ(s.Attrs[3], 0x0E);
  EXPECT_EQ(s.Attrs[9], 0x0E);
  EXPECT_EQ(s.Attrs[10], 0x07);
}

TEST(ScreenSourceTest, AcceptsCrLfLineEnds) {
  SourceParts p;
  std::string text = p.Text();
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ScreenSource s;
  EXPECT_EQ(ParseScreenSource(crlf, s).Status, kPackOk);
}

TEST(ScreenSourceTest, RefusesFaultySources) {
  struct Case {
    const char* what;
    void (*edit)(SourceParts&);
    int status;
    int line;  // 0: not checked
  };
  const Case cases[] = {
      {"79 columns", [](SourceParts& p) { p.chars[3] = "|" + std::string(79, ' ') + "|\n"; }, kPackBadSource, 9},
      {"81 columns", [](SourceParts& p) { p.chars[3] = "|" + std::string(81, ' ') + "|\n"; }, kPackBadSource, 9},
      {"trailing blanks stripped by an editor", [](SourceParts& p) { p.chars[3] = "|" + std::string(10, 'x') + "\n"; },
       kPackBadSource, 9},
      {"blank after the closing bar", [](SourceParts& p) { p.attrs[0] = "|" + std::string(80, '.') + "| \n"; },
       kPackBadSource, 32},
      {"24 rows", [](SourceParts& p) { p.chars.pop_back(); }, kPackBadSource, 0},
      {"attribute rows short", [](SourceParts& p) { p.attrs.resize(20); }, kPackBadSource, 0},
      {"character outside code page 437",
       [](SourceParts& p) { p.chars[0] = "|\u2713" + std::string(79, ' ') + "|\n"; }, kPackBadSource, 6},
      {"raw control character", [](SourceParts& p) { p.chars[0] = "|\x01" + std::string(79, ' ') + "|\n"; },
       kPackBadSource, 6},
      {"bad UTF-8", [](SourceParts& p) { p.chars[0] = "|\xC3" + std::string(79, ' ') + "|\n"; }, kPackBadSource, 6},
      {"undefined legend letter", [](SourceParts& p) { p.attrs[1] = "|" + std::string(79, '.') + "Q|\n"; },
       kPackBadSource, 33},
      {"legend value with the blink bit", [](SourceParts& p) { p.head += "legend B 8E blinking\n"; },
       kPackNotStorable, 5},
      {"legend letter twice", [](SourceParts& p) { p.head += "legend Y 0C again\n"; }, kPackBadSource, 5},
      {"legend value not hex", [](SourceParts& p) { p.head += "legend Z 0G\n"; }, kPackBadSource, 5},
      {"bar as legend letter", [](SourceParts& p) { p.head += "legend | 07\n"; }, kPackBadSource, 5},
      {"no image line", [](SourceParts& p) { p.head = "legend . 07\n"; }, kPackBadSource, 0},
      {"image name not an identifier", [](SourceParts& p) { p.head = "image Two Words\n"; }, kPackBadSource, 1},
      {"missing end", [](SourceParts& p) { p.tail = ""; }, kPackBadSource, 0},
      {"text after end", [](SourceParts& p) { p.tail = "end\nmore\n"; }, kPackBadSource, 0},
      {"unknown keyword", [](SourceParts& p) { p.head += "colour 07\n"; }, kPackBadSource, 5},
  };
  for (const Case& c : cases) {
    SourceParts p;
    c.edit(p);
    ScreenSource s;
    PackResult r = ParseScreenSource(p.Text(), s);
    EXPECT_EQ(r.Status, c.status) << c.what;
    if (c.line != 0) {
      EXPECT_EQ(r.Line, c.line) << c.what << ": " << r.Message;
    }
    EXPECT_FALSE(r.Message.empty()) << c.what;
  }
}

TEST(ScreenPackTest, CharPlaneUsesMethod2WithEscapeZero) {
  // "AB", four blanks, a lone 0 byte, three 'x' (shorter than a run is worth).
  const std::vector<uint8_t> v{'A', 'B', ' ', ' ', ' ', ' ', 0, 'x', 'x', 'x'};
  const std::vector<uint8_t> expected{2, 13, 0, 0, 0, 'A', 'B', 0, 4, ' ', 0, 1, 0, 'x', 'x', 'x'};
  EXPECT_EQ(PackCharPlane(v.data(), v.size()), expected);
}

TEST(ScreenPackTest, AttrPlaneUsesMethod1AndRefusesBlink) {
  const std::vector<uint8_t> v{0x0E, 0x0E, 0x07, 0x07, 0x07, 0x02};
  std::vector<uint8_t> out;
  ASSERT_EQ(PackAttrPlane(v.data(), v.size(), out).Status, kPackOk);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 5, 0, 0x0E, 0x0E, 0x87, 3, 0x02}));

  const std::vector<uint8_t> blink{0x07, 0x8E};
  PackResult r = PackAttrPlane(blink.data(), blink.size(), out);
  EXPECT_EQ(r.Status, kPackNotStorable);
  EXPECT_NE(r.Message.find("8E"), std::string::npos) << r.Message;
}

TEST(ScreenPackTest, LongRunsAreSplitAt255) {
  const std::vector<uint8_t> v(600, 0xCD);
  const std::vector<uint8_t> chars = PackCharPlane(v.data(), v.size());
  EXPECT_EQ(chars, (std::vector<uint8_t>{2, 11, 0, 0, 0, 0, 255, 0xCD, 0, 255, 0xCD, 0, 90, 0xCD}));
  std::vector<uint8_t> attrs;
  ASSERT_EQ(PackAttrPlane(v.data(), v.size(), attrs).Status, kPackNotStorable);
  const std::vector<uint8_t> a(600, 0x4D);
  ASSERT_EQ(PackAttrPlane(a.data(), a.size(), attrs).Status, kPackOk);
  EXPECT_EQ(attrs, (std::vector<uint8_t>{1, 6, 0, 0xCD, 255, 0xCD, 255, 0xCD, 90}));
}

TEST(ScreenPackTest, PackedImagesUnpackToTheirSource) {
  // Random planes with long and short runs and many 0 bytes, through the real unpacker.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 50; ++round) {
    ScreenSource s;
    s.Name = "Random";
    std::uniform_int_distribution<int> runLen(1, round % 2 ? 300 : 6);
    std::uniform_int_distribution<int> byte(0, 255), attr(0, 127), pick(0, 3);
    for (std::size_t i = 0; i < s.Chars.size();) {
      int n = runLen(rng);
      uint8_t c = pick(rng) == 0 ? 0 : static_cast<uint8_t>(byte(rng));
      uint8_t a = static_cast<uint8_t>(attr(rng));
      for (int k = 0; k < n && i < s.Chars.size(); ++k, ++i) {
        s.Chars[i] = c;
        s.Attrs[i] = a;
      }
    }
    std::vector<uint8_t> packed;
    ASSERT_EQ(PackScreenImage(s, packed).Status, kPackOk);
    tui::UnpackedScreenImage u;
    ASSERT_EQ(tui::UnpackScreenImage(packed, u), tui::kScreenImageOk);
    EXPECT_EQ(u.Row, 1);
    EXPECT_EQ(u.Col, 1);
    EXPECT_EQ(u.Width, 80);
    EXPECT_EQ(u.Height, 25);
    EXPECT_FALSE(u.HasRemap);
    ASSERT_EQ(u.Chars, std::vector<uint8_t>(s.Chars.begin(), s.Chars.end())) << "round " << round;
    ASSERT_EQ(u.Attrs, std::vector<uint8_t>(s.Attrs.begin(), s.Attrs.end())) << "round " << round;
  }
}

}  // namespace
}  // namespace shiplog::screenpack
