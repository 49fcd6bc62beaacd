// Unpacking and showing stored screen images: the packing methods, the remap table, the
// monochrome rule, placement and clipping, and refusal of malformed byte strings.
#include "platform/terminal/null_terminal.h"
#include "tui/screen_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shiplog::tui {
namespace {

using Bytes = std::vector<uint8_t>;

using NullTerminal = term::NullTerminal;

// Header of a width x height image at (row, col) without remap table.
Bytes Header(uint8_t row, uint8_t col, uint8_t width, uint8_t height) { return {row, col, width, height, 0}; }

// A plane block: method, 16-bit little-endian count of the packed bytes, the packed bytes.
Bytes Plane(uint8_t method, const Bytes& packed) {
  Bytes b{method, static_cast<uint8_t>(packed.size() & 0xFF), static_cast<uint8_t>(packed.size() >> 8)};
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(ScreenImageUnpackTest, Method1RunWithCountZeroProducesNoCell) {
  // Attribute plane: a run of 0x0E with count 0, then the three literal values 1, 2, 3.
  Bytes image = Cat({Header(1, 1, 3, 1), Plane(0, {'A', 'B', 'C'}), Plane(1, {0x8E, 0, 1, 2, 3})});
  UnpackedScreenImage out;
  ASSERT_EQ(UnpackScreenImage(image, out), kScreenImageOk);
  EXPECT_EQ(out.Attrs, (Bytes{1, 2, 3}));
  EXPECT_EQ(Text(out.Chars), "ABC");
}

TEST(ScreenImageUnpackTest, Method1RunsAndLiterals) {
  Bytes image = Cat({Header(1, 1, 6, 1), Plane(0, {'a', 'b', 'c', 'd', 'e', 'f'}),
                     Plane(1, {0x7F, 0x80 | 0x0E, 4, 0x00})});
  UnpackedScreenImage out;
  ASSERT_EQ(UnpackScreenImage(image, out), kScreenImageOk);
  EXPECT_EQ(out.Attrs, (Bytes{0x7F, 0x0E, 0x0E, 0x0E, 0x0E, 0x00}));
}

TEST(ScreenImageUnpackTest, Method2EscapeByteZeroRunMakesFiveLineCharacters) {
  // Escape word 0, then the run 0, 5, 196.
  Bytes image = Cat({Header(1, 1, 5, 1), Plane(2, {0, 0, 0, 5, 196}), Plane(1, {0x82, 5})});
  UnpackedScreenImage out;
  ASSERT_EQ(UnpackScreenImage(image, out), kScreenImageOk);
  EXPECT_EQ(out.Chars, Bytes(5, 196));
  EXPECT_EQ(out.Attrs, Bytes(5, 0x02));
}

TEST(ScreenImageUnpackTest, Method2EscapeByteOtherThanZero) {
  // Escape byte 0xFF: "ab", a run of three 'x', a literal 0, then a run of count 0 (nothing).
  Bytes image = Cat({Header(1, 1, 6, 1), Plane(2, {0xFF, 0x00, 'a', 'b', 0xFF, 3, 'x', 0, 0xFF, 0, 'q'}),
                     Plane(0, {1, 2, 3, 4, 5, 6})});
  UnpackedScreenImage out;
  ASSERT_EQ(UnpackScreenImage(image, out), kScreenImageOk);
  EXPECT_EQ(out.Chars, (Bytes{'a', 'b', 'x', 'x', 'x', 0}));
}

TEST(ScreenImageUnpackTest, EscapeWordOf256OrMoreMarksRunsWithBothBytes) {
  // Escape word 0x1234 (stored 0x34, 0x12). 0x34 alone, and 0x12 alone, are ordinary values;
  // only the pair starts a run (4 counted bytes: 34 12 count value).
  Bytes packed{0x34, 0x12, 'A', 0x34, 0x12, 3, 'x', 0x34, 'B', 0x12, 0x00, 0x34, 0x12, 2, 0x00};
  Bytes image = Cat({Header(1, 1, 10, 1), Plane(3, packed), Plane(1, {0x87, 10})});
  UnpackedScreenImage out;
  ASSERT_EQ(UnpackScreenImage(image, out), kScreenImageOk);
  EXPECT_EQ(out.Chars, (Bytes{'A', 'x', 'x', 'x', 0x34, 'B', 0x12, 0x00, 0x00, 0x00}));
}

TEST(ScreenImageUnpackTest, EscapeWordLowByteAtPlaneEndIsAValue) {
  // The last byte equals the escape word's low byte but has no partner: it is one value.
  Bytes image = Cat({Header(1, 1, 2, 1), Plane(2, {0x34, 0x12, 'A', 0x34}), Plane(0, {7, 7})});
  UnpackedScreenImage out;
  ASSERT_EQ(UnpackScreenImage(image, out), kScreenImageOk);
  EXPECT_EQ(out.Chars, (Bytes{'A', 0x34}));
}

TEST(ScreenImageUnpackTest, RemapTableReplacesAttributesItCovers) {
  Bytes remap(20);
  for (int i = 0; i < 20; ++i) remap[i] = static_cast<uint8_t>(0x40 + i);
  Bytes image{1, 1, 4, 1, 1};
  image.insert(image.end(), remap.begin(), remap.end());
  image = Cat({image, Plane(0, {'w', 'x', 'y', 'z'}), Plane(0, {0, 19, 20, 0x7F})});
  UnpackedScreenImage out;
  ASSERT_EQ(UnpackScreenImage(image, out), kScreenImageOk);
  EXPECT_TRUE(out.HasRemap);
  // Entries 0 and 19 come from the table; 20 and 0x7F have no entry in it and stay.
  EXPECT_EQ(out.Attrs, (Bytes{0x40, 0x53, 20, 0x7F}));
  EXPECT_EQ(Text(out.Chars), "wxyz");
}

TEST(ScreenImageUnpackTest, MalformedImagesAreRefused) {
  struct Case {
    const char* what;
    Bytes image;
    int expected;
  };
  const Bytes h = Header(1, 1, 2, 1);
  const Bytes okAttrs = Plane(0, {7, 7});
  const Case cases[] = {
      {"empty", {}, kScreenImageTruncated},
      {"short header", {1, 1, 2, 1}, kScreenImageTruncated},
      {"remap flag without its table", Cat({Bytes{1, 1, 2, 1, 1}, Bytes(19, 0)}), kScreenImageTruncated},
      {"no character plane", h, kScreenImageTruncated},
      {"plane head cut short", Cat({h, Bytes{2, 5}}), kScreenImageTruncated},
      {"count beyond the end", Cat({h, Bytes{0, 3, 0, 'a', 'b'}}), kScreenImageTruncated},
      {"count of 65535 beyond the end", Cat({h, Bytes{0, 0xFF, 0xFF, 'a'}}), kScreenImageTruncated},
      {"no attribute plane", Cat({h, Plane(0, {'a', 'b'})}), kScreenImageTruncated},
      {"method 1 run without count", Cat({h, Plane(1, {'a', 0x80 | 'b'}), okAttrs}), kScreenImageBadPacking},
      {"method 2 without escape word", Cat({h, Plane(2, {0}), okAttrs}), kScreenImageBadPacking},
      {"method 2 run cut short", Cat({h, Plane(2, {0, 0, 'a', 0, 1}), okAttrs}), kScreenImageBadPacking},
      {"escape word run cut short", Cat({h, Plane(2, {0x00, 0x01, 0x00, 0x01, 2}), okAttrs}),
       kScreenImageBadPacking},
      {"method 0 too many values", Cat({h, Plane(0, {'a', 'b', 'c'}), okAttrs}), kScreenImageOverflow},
      {"method 1 run too long", Cat({h, Plane(0, {'a', 'b'}), Plane(1, {0x87, 3})}), kScreenImageOverflow},
      {"method 2 run too long", Cat({h, Plane(2, {0, 0, 0, 200, 'a'}), okAttrs}), kScreenImageOverflow},
      {"values on a zero-width image", Cat({Header(1, 1, 0, 25), Plane(0, {'a'}), Plane(0, {})}),
       kScreenImageOverflow},
  };
  for (const Case& c : cases) {
    UnpackedScreenImage out;
    EXPECT_EQ(UnpackScreenImage(c.image, out), c.expected) << c.what;
  }
}

TEST(ScreenImageUnpackTest, MonochromeRule) {
  struct Case {
    uint8_t colour, mono;
  };
  const Case cases[] = {
      {0x0E, 0x0F},  // yellow on black: white on black
      {0x34, 0x07},  // red on cyan: light grey on black
      {0x02, 0x07}, {0x07, 0x07}, {0x00, 0x07}, {0x1F, 0x0F}, {0x4F, 0x0F},
      {0x8E, 0x8F},  // blinking stays blinking
      {0xC1, 0x87},
      {0x70, 0x70},  // light grey background: black on light grey
      {0x74, 0x70}, {0x7F, 0x78},  // intensity set: dark grey on light grey
      {0xF0, 0xF0}, {0xF4, 0xF0}, {0xFE, 0xF8}, {0xFF, 0xF8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonochromeAttr(c.colour), c.mono) << std::hex << int(c.colour);
  }
}

class ScreenImageShowTest : public ::testing::Test {
 protected:
  NullTerminal terminal_;
  Screen screen_{terminal_};
  term::DisplayMemory& display() { return screen_.Display(); }

  void FillScreen() {
    for (int r = 1; r <= term::kRows; ++r)
      for (int c = 1; c <= term::kColumns; ++c) display().Set(r, c, '.', 0x1F);
  }
  std::string RowText(int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) s += static_cast<char>(display().Char(row, c));
    return s;
  }
};

// A 3 x 2 image "ABC" / "DEF" stored for row 5, column 10.
Bytes SmallImage() {
  return Cat({Header(5, 10, 3, 2), Plane(0, {'A', 'B', 'C', 'D', 'E', 'F'}), Plane(0, {1, 2, 3, 0x0E, 0x34, 0x70})});
}

TEST_F(ScreenImageShowTest, RowOrColumnZeroTakesTheStoredPosition) {
  FillScreen();
  ASSERT_EQ(ShowScreenImage(screen_, SmallImage(), 0, 0), kScreenImageOk);
  EXPECT_EQ(RowText(5, 9, 5), ".ABC.");
  EXPECT_EQ(RowText(6, 9, 5), ".DEF.");
  EXPECT_EQ(display().Attr(5, 10), 1);
  EXPECT_EQ(display().Attr(6, 12), 0x70);
  EXPECT_EQ(display().Attr(5, 9), 0x1F);

  FillScreen();
  ASSERT_EQ(ShowScreenImage(screen_, SmallImage(), 2, 0), kScreenImageOk);  // row given, stored column
  EXPECT_EQ(RowText(2, 10, 3), "ABC");
  FillScreen();
  ASSERT_EQ(ShowScreenImage(screen_, SmallImage(), 0, 1), kScreenImageOk);  // stored row, column given
  EXPECT_EQ(RowText(5, 1, 4), "ABC.");
  EXPECT_EQ(RowText(6, 1, 4), "DEF.");
}

TEST_F(ScreenImageShowTest, ClipsAtTheScreenEdgesWithoutWrapping) {
  FillScreen();
  ASSERT_EQ(ShowScreenImage(screen_, SmallImage(), 25, 79), kScreenImageOk);
  EXPECT_EQ(RowText(25, 78, 3), ".AB");
  EXPECT_EQ(RowText(1, 1, 3), "...");   // the third column and the second row are dropped,
  EXPECT_EQ(RowText(24, 78, 3), "...");  // not wrapped onto other rows
  FillScreen();
  ASSERT_EQ(ShowScreenImage(screen_, SmallImage(), 1, -1), kScreenImageOk);
  EXPECT_EQ(RowText(1, 1, 3), "C..");
  EXPECT_EQ(RowText(2, 1, 3), "F..");
  FillScreen();
  const term::DisplayMemory before = display();
  ASSERT_EQ(ShowScreenImage(screen_, SmallImage(), 2147483647, 2147483647), kScreenImageOk);
  ASSERT_EQ(ShowScreenImage(screen_, SmallImage(), -2147483647 - 1, 1), kScreenImageOk);
  EXPECT_EQ(display(), before);
}

TEST_F(ScreenImageShowTest, MonochromeAdapterMapsAttributes) {
  ScreenConfig cfg;
  cfg.VideoSegment = static_cast<int16_t>(0xB000);
  cfg.VideoMode = 7;
  ASSERT_TRUE(IsMonochromeDisplay(cfg));
  ASSERT_EQ(ShowScreenImage(screen_, cfg, SmallImage(), 1, 1), kScreenImageOk);
  EXPECT_EQ(display().Attr(1, 1), 0x07);
  EXPECT_EQ(display().Attr(2, 1), 0x0F);
  EXPECT_EQ(display().Attr(2, 2), 0x07);
  EXPECT_EQ(display().Attr(2, 3), 0x70);

  ScreenConfig colour;
  colour.VideoSegment = static_cast<int16_t>(0xB800);
  colour.VideoMode = 3;
  ASSERT_FALSE(IsMonochromeDisplay(colour));
  ASSERT_EQ(ShowScreenImage(screen_, colour, SmallImage(), 1, 1), kScreenImageOk);
  EXPECT_EQ(display().Attr(2, 1), 0x0E);
  EXPECT_EQ(display().Attr(2, 2), 0x34);
}

TEST_F(ScreenImageShowTest, ShortPlanesLeaveTheRestOfTheScreenAsItWas) {
  FillScreen();
  // Four characters and two attributes for six cells.
  Bytes image = Cat({Header(1, 1, 3, 2), Plane(0, {'A', 'B', 'C', 'D'}), Plane(0, {0x0E, 0x0E})});
  ASSERT_EQ(ShowScreenImage(screen_, image, 0, 0), kScreenImageOk);
  EXPECT_EQ(RowText(1, 1, 4), "ABC.");
  EXPECT_EQ(RowText(2, 1, 4), "D...");
  EXPECT_EQ(display().Attr(1, 2), 0x0E);
  EXPECT_EQ(display().Attr(1, 3), 0x1F);
  EXPECT_EQ(display().Attr(2, 1), 0x1F);
}

TEST_F(ScreenImageShowTest, MalformedImageLeavesTheScreenUnchanged) {
  FillScreen();
  term::DisplayMemory before = display();
  // A valid character plane followed by a cut-off attribute plane.
  Bytes image = Cat({Header(1, 1, 3, 1), Plane(0, {'A', 'B', 'C'}), Bytes{1, 9, 0, 0x8E}});
  EXPECT_EQ(ShowScreenImage(screen_, image, 0, 0), kScreenImageTruncated);
  EXPECT_EQ(display(), before);
}

}  // namespace
}  // namespace shiplog::tui
