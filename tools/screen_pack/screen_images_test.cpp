// The seven stored screen images: each unpacks to exactly its readable source, uses the stored
// form the program expects, and shows the rows of its screen layout, with the value cells free.
// Beside the packer, whose source reader it compares the packed images with.
#include "core/cp437.h"
#include "platform/terminal/null_terminal.h"
#include "screens/screen_images.h"
#include "tools/screen_pack/screen_source.h"
#include "tui/screen_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>


namespace shiplog::screens {
namespace {

using NullTerminal = term::NullTerminal;

// An 80-column row (UTF-8) with the given texts starting at the given columns, blanks elsewhere.
std::string Row(std::initializer_list<std::pair<int, std::string>> pieces) {
  // Columns count code points, not bytes, so a box glyph of three UTF-8 bytes takes one cell.
  // Where pieces overlap, the later one wins. A text that runs past column 80 makes at() throw
  // instead of writing outside the row.
  std::u32string row(80, U' ');
  for (const auto& [col, text] : pieces) {
    std::size_t pos = 0;
    int c = col;
    char32_t cp = 0;
    while (pos < text.size() && shiplog::DecodeUtf8(text, pos, cp)) row.at(static_cast<std::size_t>(c++ - 1)) = cp;
  }
  // Back to UTF-8, the form Text() returns, so that an expected row and a shown one compare as
  // plain strings.
  std::string out;
  for (char32_t cp : row) shiplog::AppendUtf8(out, cp);
  return out;
}

// Takes a string because a glyph such as ═ is several bytes in UTF-8, while the fill constructor
// of std::string repeats a single char. A count of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kBlank = Row({});

// GoogleTest builds a new fixture for each test, so nothing of one image is left over for the
// next. A test calls Show() first; Text(), Attr() and ExpectFree() then read the cells back from
// the display, rows and columns counted from 1.
class ScreenImagesTest : public ::testing::Test {
 protected:
  NullTerminal terminal_;
  // Must stay below terminal_: members are constructed in the order they are declared, and the
  // screen is built on the terminal.
  tui::Screen screen_{terminal_};

  // The display is filled with 0x55 beforehand, a value ExpectFree() does not accept as an
  // attribute, so a cell the image fails to draw is not taken for a free one. A failed ASSERT here
  // leaves Show() alone, not the calling test, whose row checks then run and fail too.
  void Show(std::span<const uint8_t> image) {
    screen_.Display().Clear(0x55);
    ASSERT_EQ(tui::ShowScreenImage(screen_, image, 0, 0), tui::kScreenImageOk);
  }
  // Returns all 80 cells, trailing blanks included, so the expected text must be padded to full
  // width, as Row() does. Character codes are turned from code page 437 into UTF-8 on the way.
  std::string Text(int row) {
    std::string s;
    for (int c = 1; c <= 80; ++c) s += shiplog::Cp437ToUtf8(screen_.Display().Char(row, c));
    return s;
  }
  int Attr(int row, int col) { return screen_.Display().Attr(row, col); }
  // Every cell of row from col over width characters is a blank in attribute 0x07.
  void ExpectFree(int row, int col, int width) {
    // The last column checked is col + width - 1: column 16 with width 11 covers columns 16 to 26.
    // EXPECT rather than ASSERT, so that one run reports all the wrong cells of a field.
    for (int c = col; c < col + width; ++c) {
      EXPECT_EQ(screen_.Display().Char(row, c), ' ') << "row " << row << " column " << c;
      EXPECT_EQ(Attr(row, c), 0x07) << "row " << row << " column " << c;
    }
  }
};

// Works from the sources to the images: each .screen file is parsed, its packed image is looked up
// by name, and the unpacked planes must equal the parsed ones. This fails when a source was edited
// and its image not packed again.
TEST_F(ScreenImagesTest, EveryImageUnpacksToItsSource) {
  const std::filesystem::path dir = std::filesystem::path(SHIPLOG_SOURCE_DIR) / "screens";
  std::set<std::string> fromSources;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".screen") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    screenpack::ScreenSource source;
    screenpack::PackResult parsed = screenpack::ParseScreenSource(text.str(), source);
    ASSERT_EQ(parsed.Status, screenpack::kPackOk) << entry.path() << ":" << parsed.Line << ": " << parsed.Message;
    // The name is the one written inside the source, not the file's name; the image is looked up
    // by it as well.
    fromSources.insert(source.Name);

    // Stays empty when no stored image has the source's name, which the ASSERT after the loop
    // reports before anything is unpacked.
    std::span<const uint8_t> bytes;
    for (const NamedScreenImage& image : AllScreenImages())
      if (image.Name == source.Name) bytes = image.Bytes;
    ASSERT_FALSE(bytes.empty()) << source.Name;
    tui::UnpackedScreenImage unpacked;
    ASSERT_EQ(tui::UnpackScreenImage(bytes, unpacked), tui::kScreenImageOk) << source.Name;
    // The parsed planes are copied into byte vectors to give both sides one type; the comparison
    // then covers the length as well as each cell.
    EXPECT_EQ(unpacked.Chars, std::vector<uint8_t>(source.Chars.begin(), source.Chars.end())) << source.Name;
    EXPECT_EQ(unpacked.Attrs, std::vector<uint8_t>(source.Attrs.begin(), source.Attrs.end())) << source.Name;
  }
  // The walk checks whatever files it finds, so a missing source would pass unnoticed without this
  // list. A new .screen file fails here until its name is added.
  EXPECT_EQ(fromSources, (std::set<std::string>{"LogBrowseScreen", "EntryFormScreen", "RateChartScreen",
                                                "CanadaZoneGridScreen", "UsZoneGridScreen", "CustomerBrowseScreen",
                                                "CustomerFormScreen"}));
}

// Reads the packed bytes directly: a six byte header, the length of the character block, that
// block, then the attribute block with its own method byte and length. For example, a character
// length of 300 puts the attribute block at 8 + 300 = 308, and an attribute length of 100 makes
// the image 308 + 3 + 100 = 411 bytes long.
TEST_F(ScreenImagesTest, ImagesAreStoredFullScreenWithTheirPlaneMethods) {
  const std::span<const uint8_t> images[] = {LogBrowseScreen(),      EntryFormScreen(),    RateChartScreen(),
                                              CanadaZoneGridScreen(), UsZoneGridScreen(),   CustomerBrowseScreen(),
                                              CustomerFormScreen()};
  for (std::span<const uint8_t> b : images) {
    // Indexing a span is not bounds checked, so the size is asserted before bytes 0 to 9 are read.
    ASSERT_GT(b.size(), 10u);
    // Row 1, column 1, 80 x 25, no remap table; characters method 2 with escape word 0.
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 6), (std::vector<uint8_t>{1, 1, 80, 25, 0, 2}));
    // Lengths are stored low byte first: 0x2C, 0x01 is 300.
    const std::size_t charCount = b[6] | (b[7] << 8);
    // The escape word is the start of the character block and is counted in its length, which is
    // why the attribute block is found from offset 8 and not 10.
    EXPECT_EQ(b[8], 0);
    EXPECT_EQ(b[9], 0);
    // Attributes method 1, and its block ends the image.
    const std::size_t attrBlock = 8 + charCount;
    // Guards the reads of the method byte and the two length bytes, and asks for at least one byte
    // of attribute data after them.
    ASSERT_LT(attrBlock + 3, b.size());
    EXPECT_EQ(b[attrBlock], 1);
    EXPECT_EQ(attrBlock + 3 + (b[attrBlock + 1] | (b[attrBlock + 2] << 8)), b.size());
  }
}

TEST_F(ScreenImagesTest, LogBrowseScreenRows) {
  Show(LogBrowseScreen());
  // With a corner on either side the 32 glyphs make a box 34 columns wide, from column 47 to
  // column 80.
  const std::string edge = Repeat("═", 32);
  EXPECT_EQ(Text(1), kBlank);
  EXPECT_EQ(Text(2), Row({{1, "Reference #  :"}, {47, "╔" + edge + "╗"}}));
  EXPECT_EQ(Text(3), Row({{1, "Company      :"}, {47, "║"}, {50, "F1"}, {57, "- Search Records"}, {80, "║"}}));
  EXPECT_EQ(Text(6), Row({{1, "City         :"}, {47, "║"}, {50, "Escape"}, {57, "- Close Pull Down Menu"}, {80, "║"}}));
  EXPECT_EQ(Text(7), Row({{1, "State        :"}, {47, "╠" + edge + "╣"}}));
  EXPECT_EQ(Text(9), Row({{1, "Residential  :"}, {47, "║"}, {50, "History:"}, {80, "║"}}));
  EXPECT_EQ(Text(10), Row({{1, "Zone         :"}, {47, "╚" + edge + "╝"}}));
  EXPECT_EQ(Text(13), Row({{1, "Declared Val :"}}));
  EXPECT_EQ(Text(18), Row({{1, "Alt Control  :"}}));
  EXPECT_EQ(Text(19), Row({{1, "Pickup Record:"}, {27, "Ship Date:"}}));
  // The title is set into the frame: 3 cells, 28 letters and blanks, 9 cells and the corner end at
  // column 41, where the bottom edge in row 24 ends too.
  EXPECT_EQ(Text(20), Row({{1, "╔══UPS Shipping Charges Summary" + Repeat("═", 9) + "╗"}}));
  EXPECT_EQ(Text(21), Row({{1, "║"}, {4, "Freight"}, {23, "Call Tag"}, {41, "║"}}));
  EXPECT_EQ(Text(23), Row({{1, "║"}, {4, "COD"}, {26, "Total"}, {41, "║"}}));
  EXPECT_EQ(Text(24), Row({{1, "╚" + Repeat("═", 39) + "╝"}}));
  EXPECT_EQ(Text(25), kBlank);

  // In a text mode attribute the low four bits are the foreground and the next three the
  // background, so these are all colours on black. The cells are samples, mostly the ends of a
  // run: columns 1 and 14 are the first letter and the colon of a label.
  EXPECT_EQ(Attr(2, 1), 0x0E);
  EXPECT_EQ(Attr(2, 14), 0x0E);
  EXPECT_EQ(Attr(2, 47), 0x02);
  EXPECT_EQ(Attr(7, 60), 0x02);
  EXPECT_EQ(Attr(3, 50), 0x0E);
  EXPECT_EQ(Attr(3, 57), 0x06);
  EXPECT_EQ(Attr(6, 78), 0x06);
  EXPECT_EQ(Attr(8, 50), 0x0E);
  EXPECT_EQ(Attr(20, 1), 0x06);
  EXPECT_EQ(Attr(24, 41), 0x06);
  EXPECT_EQ(Attr(21, 4), 0x0E);
  EXPECT_EQ(Attr(23, 26), 0x0C);
  EXPECT_EQ(Attr(23, 30), 0x0C);
  // The cells the browse writes its values into.
  const int widths[] = {11, 30, 30, 30, 18, 30, 7, 1, 4, 4, 1, 7, 1, 1, 7, 20, 10};
  // widths[0] belongs to row 2, so the array needs one entry for each row from 2 to 18. A label
  // ends at column 14, and its value starts at 16 after one blank.
  for (int row = 2; row <= 18; ++row) ExpectFree(row, 16, widths[row - 2]);
  // Row 19 is apart from the loop because it holds two values: columns 16 to 25, and 37 to 46
  // after the second label.
  ExpectFree(19, 16, 10);
  ExpectFree(19, 37, 10);
  ExpectFree(8, 59, 16);
  ExpectFree(9, 59, 3);
  for (int row = 21; row <= 23; ++row) {
    ExpectFree(row, 15, 7);
    ExpectFree(row, 32, 7);
  }
}

TEST_F(ScreenImagesTest, EntryFormScreenRows) {
  Show(EntryFormScreen());
  const std::string edge = Repeat("═", 32);
  EXPECT_EQ(Text(2), Row({{1, "Reference #  :"}, {47, "╔" + edge + "╗"}}));
  EXPECT_EQ(Text(3), Row({{1, "Company/Acc #:"}, {47, "║"}, {50, "Up Arrow"}, {61, "- Previous Line"}, {80, "║"}}));
  EXPECT_EQ(Text(5), Row({{1, "Address      :"}, {47, "║"}, {50, "F1"}, {61, "- Customer Look Up"}, {80, "║"}}));
  EXPECT_EQ(Text(8), Row({{1, "Zip          :"}, {47, "║"}, {50, "Escape"}, {61, "- Abort Entry"}, {80, "║"}}));
  EXPECT_EQ(Text(9), Row({{1, "Residential  :"}, {47, "╠" + edge + "╣"}}));
  EXPECT_EQ(Text(10), Row({{1, "Zone         :"}, {47, "║"}, {50, "99 Lbs = UPS LETTER RATE"}, {80, "║"}}));
  EXPECT_EQ(Text(11), Row({{1, "Weight       :"}, {47, "╚" + edge + "╝"}}));
  // Like the edge, this title row must fill 34 columns: a corner, 7 cells, 17 characters, 8 cells
  // and a corner.
  EXPECT_EQ(Text(12), Row({{1, "Oversize     :"}, {47, "╔═══════2ND DAY AIR ZONES════════╗"}}));
  EXPECT_EQ(Text(14), Row({{1, "Groundtrac   :"}, {47, "║"}, {50, "14 - Alaska & Hawaii"}, {80, "║"}}));
  EXPECT_EQ(Text(16), Row({{1, "COD Amount   :"}, {47, "║"}, {50, "16 - Alaska Rural"}, {80, "║"}}));
  EXPECT_EQ(Text(18), Row({{1, "Alt Control  :"}, {47, "╔═══════NEXT DAY AIR ZONES═══════╗"}}));
  EXPECT_EQ(Text(19), Row({{1, "Pickup Record:"}, {47, "║"}, {50, "22 - 48 States"}, {80, "║"}}));
  EXPECT_EQ(Text(22), Row({{1, "║"}, {4, "Insurance"}, {23, "Gnd Trac"}, {41, "║"}, {47, "║"}, {50, "26 - Alaska (Rural)"}, {80, "║"}}));
  EXPECT_EQ(Text(23), Row({{1, "║"}, {4, "COD"}, {26, "Total"}, {41, "║"}, {47, "╚" + edge + "╝"}}));
  EXPECT_EQ(Text(24), Row({{1, "╚" + Repeat("═", 39) + "╝"}}));
  EXPECT_EQ(Text(25), kBlank);

  EXPECT_EQ(Attr(3, 50), 0x0E);
  EXPECT_EQ(Attr(3, 61), 0x06);
  EXPECT_EQ(Attr(2, 80), 0x02);
  EXPECT_EQ(Attr(10, 50), 0x0C);  // "99 Lbs"
  EXPECT_EQ(Attr(10, 55), 0x0C);
  EXPECT_EQ(Attr(10, 57), 0x0E);  // "="
  EXPECT_EQ(Attr(10, 59), 0x04);  // "UPS LETTER RATE"
  EXPECT_EQ(Attr(10, 73), 0x04);
  // The boxes on the right are told apart by colour. Checking the top left and the bottom right
  // corner of a box pins both where it starts and where it ends: rows 12 to 17 here, rows 18 to 23
  // for the next.
  EXPECT_EQ(Attr(12, 47), 0x0B);
  EXPECT_EQ(Attr(17, 80), 0x0B);
  EXPECT_EQ(Attr(18, 47), 0x04);
  EXPECT_EQ(Attr(23, 80), 0x04);
  EXPECT_EQ(Attr(13, 50), 0x0E);
  EXPECT_EQ(Attr(20, 1), 0x06);
  EXPECT_EQ(Attr(23, 26), 0x0C);
  // The edited fields of the form (zone at column 18, weight at 17) and the display at 16.
  const int widths[] = {11, 30, 30, 30, 30, 7, 1, 4, 4, 1, 7, 1, 1, 7, 20, 10};
  for (int row = 2; row <= 17; ++row) ExpectFree(row, 16, widths[row - 2]);
  ExpectFree(18, 16, 10);
  for (int row = 21; row <= 23; ++row) {
    ExpectFree(row, 15, 7);
    ExpectFree(row, 32, 7);
  }
}

TEST_F(ScreenImagesTest, RateChartScreenRows) {
  Show(RateChartScreen());
  EXPECT_EQ(Text(1), Row({{1, "ZONE"}, {34, "UPS RATE CHART"}, {71, "DELIVERIES"}}));
  EXPECT_EQ(Text(2), kBlank);
  EXPECT_EQ(Text(3), Repeat("─", 80));
  // Weights run down in blocks of 15 rows, 13 columns apart. Numbers are right aligned, so the
  // single digit stands at column 3 and two digits start at column 2.
  EXPECT_EQ(Text(5), Row({{3, "1"}, {15, "16"}, {28, "31"}, {41, "46"}, {54, "61"}}));
  EXPECT_EQ(Text(14), Row({{2, "10"}, {15, "25"}, {28, "40"}, {41, "55"}, {54, "70"}}));
  // The fifth block ends with 70 in row 14, so from here down a row has four numbers.
  EXPECT_EQ(Text(15), Row({{2, "11"}, {15, "26"}, {28, "41"}, {41, "56"}}));
  EXPECT_EQ(Text(19), Row({{2, "15"}, {15, "30"}, {28, "45"}, {41, "60"}}));
  EXPECT_EQ(Text(21), Repeat("─", 80));
  EXPECT_EQ(Text(22), Row({{3, "Up Arrow   - Previous Weight"}, {34, "F5 - Previous Zone"}, {60, "ESC)ape - Quit"}}));
  EXPECT_EQ(Text(23), Row({{3, "Down Arrow - Next Weight"}, {34, "F6 - Next Zone"}}));
  EXPECT_EQ(Text(24), Row({{3, "Page Up    - Previous Zone"}, {34, "F8 - Clear Current Chart"}}));
  EXPECT_EQ(Text(25), Row({{3, "Page Down  - Next Zone"}, {34, "F9 - Print Rate Chart"}, {60, "F10 - Save Zone Info"}}));

  EXPECT_EQ(Attr(1, 1), 0x0E);
  EXPECT_EQ(Attr(1, 34), 0x0E);
  EXPECT_EQ(Attr(3, 1), 0x02);
  EXPECT_EQ(Attr(21, 80), 0x02);
  EXPECT_EQ(Attr(5, 3), 0x0E);
  EXPECT_EQ(Attr(22, 3), 0x0E);   // key
  EXPECT_EQ(Attr(22, 14), 0x06);  // its description
  EXPECT_EQ(Attr(25, 60), 0x0E);
  EXPECT_EQ(Attr(25, 64), 0x06);
  // Zone number, "COMMERCIAL" and every rate cell are free.
  ExpectFree(1, 6, 2);
  ExpectFree(1, 60, 10);
  for (int w = 1; w <= 70; ++w) {
    // k is the block, 0 to 4. Weight 16 gives k = 1, row 16 - 15 + 4 = 5 and column 13 + 5 = 18;
    // weight 70 gives k = 4, row 14 and column 57.
    const int k = (w - 1) / 15;
    ExpectFree(w - 15 * k + 4, 13 * k + 5, 6);
  }
}

TEST_F(ScreenImagesTest, UsZoneGridScreenRows) {
  Show(UsZoneGridScreen());
  EXPECT_EQ(Text(1), Row({{1, "║"}, {5, "-"}, {25, "-"}, {45, "-"}, {65, "-"}}));
  EXPECT_EQ(Text(4), Row({{1, "U"}, {5, "-"}, {25, "-"}, {45, "-"}, {65, "-"}}));
  EXPECT_EQ(Text(13), Row({{1, "E"}, {5, "-"}, {25, "-"}, {45, "-"}, {65, "-"}}));
  EXPECT_EQ(Text(21), Row({{1, "T"}, {5, "-"}, {25, "-"}, {45, "-"}, {65, "-"}}));
  EXPECT_EQ(Text(24), Row({{1, "║"}, {5, "-"}, {25, "-"}, {45, "-"}, {65, "-"}}));
  EXPECT_EQ(Text(25), "╚" + Repeat("═", 8) + "ESCape═to═Quit" + Repeat("═", 11) + "F10═to═Save" + Repeat("═", 14) +
                          "F9═to═Print" + Repeat("═", 10));
  // Reads column 1 downwards, where the title stands on end. Code 186 is ║ in code page 437; it
  // becomes a single '|' so that the string keeps one char for each of the 24 rows.
  std::string title;
  for (int r = 1; r <= 24; ++r) title += static_cast<char>(screen_.Display().Char(r, 1) == 186 ? '|' : screen_.Display().Char(r, 1));
  EXPECT_EQ(title, "|||UPS|||ZONE|||CHART|||");
  EXPECT_EQ(Attr(1, 1), 0x02);
  EXPECT_EQ(Attr(4, 1), 0x0E);
  EXPECT_EQ(Attr(25, 10), 0x0E);
  // ESCape fills columns 10 to 15, so column 16 is the first cell back in the frame's colour.
  EXPECT_EQ(Attr(25, 16), 0x02);
  EXPECT_EQ(Attr(25, 80), 0x02);
  // 96 places fill four blocks of 24 rows, 20 columns apart, going down first. Place 25 is row 1
  // with c = 21: its values stand at columns 22 to 24, 26 to 28 and 30 to 40, with the dash at 25
  // between the first two.
  for (int place = 1; place <= 96; ++place) {
    const int row = (place - 1) % 24 + 1;
    const int c = 1 + 20 * ((place - 1) / 24);
    ExpectFree(row, c + 1, 3);
    ExpectFree(row, c + 5, 3);
    ExpectFree(row, c + 9, 11);
  }
}

TEST_F(ScreenImagesTest, CanadaZoneGridScreenRows) {
  Show(CanadaZoneGridScreen());
  EXPECT_EQ(Text(1), Row({{1, "║"}, {6, "-"}, {17, "-"}, {28, "-"}, {39, "-"}, {50, "-"}, {61, "-"}, {72, "-"}}));
  EXPECT_EQ(Text(19), Row({{1, "A"}, {6, "-"}, {17, "-"}, {28, "-"}, {39, "-"}, {50, "-"}, {61, "-"}, {72, "-"}}));
  EXPECT_EQ(Text(25), "╚" + Repeat("═", 8) + "ESCape═to═Quit" + Repeat("═", 11) + "F10═to═Save" + Repeat("═", 14) +
                          "F9═to═Print" + Repeat("═", 10));
  // Seven blocks of 24 rows, 11 columns apart. Entry 168 is row 24 with c = 67: its values stand
  // at columns 69 to 71, 73 to 76 and 77 to 78, with the dash at 72.
  for (int entry = 1; entry <= 168; ++entry) {
    const int row = (entry - 1) % 24 + 1;
    const int c = 1 + 11 * ((entry - 1) / 24);
    ExpectFree(row, c + 2, 3);
    ExpectFree(row, c + 6, 4);
    ExpectFree(row, c + 10, 2);
  }
}

TEST_F(ScreenImagesTest, CustomerBrowseScreenRows) {
  Show(CustomerBrowseScreen());
  // Rows as laid out in the customer screen's drawing, blanks to column 80.
  auto pad = [](const std::string& s) { return Row({{1, s}}); };
  EXPECT_EQ(Text(1), kBlank);
  EXPECT_EQ(Text(2), pad("Account No   :                                ╔════════════════════════════════╗"));
  EXPECT_EQ(Text(3), pad("Company      :                                ║  F1      - Search Records      ║"));
  EXPECT_EQ(Text(6), pad("City         :                                ║  Escape  - Return to Main Menu ║"));
  EXPECT_EQ(Text(7), pad("State        :                                ╠════════════════════════════════╣"));
  EXPECT_EQ(Text(8), pad("Zip          :                                ║  INDEX:                        ║"));
  EXPECT_EQ(Text(9), pad("Zone         :                                ╚════════════════════════════════╝"));
  EXPECT_EQ(Text(10), pad("Residential  :"));
  EXPECT_EQ(Text(11), pad("Force COD    :"));
  // Nothing may be drawn below the last label; this screen has no charges box.
  for (int row = 12; row <= 25; ++row) EXPECT_EQ(Text(row), kBlank) << row;
  EXPECT_EQ(Attr(2, 1), 0x0E);
  EXPECT_EQ(Attr(2, 47), 0x02);
  EXPECT_EQ(Attr(3, 50), 0x0E);
  EXPECT_EQ(Attr(3, 58), 0x06);
  EXPECT_EQ(Attr(8, 50), 0x0E);
  ExpectFree(2, 16, 15);
  ExpectFree(3, 16, 30);
  ExpectFree(6, 16, 20);
  ExpectFree(9, 16, 2);
  ExpectFree(11, 16, 1);
  // The value after "INDEX:", columns 57 to 72, inside the box and clear of its right edge at
  // column 80.
  ExpectFree(8, 57, 16);
}

TEST_F(ScreenImagesTest, CustomerFormScreenRows) {
  Show(CustomerFormScreen());
  // The whole line is one piece from column 1, so the blanks between label and box in the literal
  // count: a frame has to land on column 47.
  auto pad = [](const std::string& s) { return Row({{1, s}}); };
  EXPECT_EQ(Text(2), pad("Account No   :                                ╔════════════════════════════════╗"));
  EXPECT_EQ(Text(3), pad("Company      :                                ║  Up Arrow   - Previous Line    ║"));
  EXPECT_EQ(Text(5), pad("Address      :                                ║  F10        - Save Record      ║"));
  EXPECT_EQ(Text(7), pad("State        :                                ╚════════════════════════════════╝"));
  EXPECT_EQ(Text(8), pad("Zip          :"));
  EXPECT_EQ(Text(11), pad("Force COD    :"));
  EXPECT_EQ(Text(12), kBlank);
  EXPECT_EQ(Attr(4, 50), 0x0E);
  // The descriptions start at column 61 here, not at 58 as on the browse screen, since the key
  // names are given a wider column.
  EXPECT_EQ(Attr(4, 61), 0x06);
  EXPECT_EQ(Attr(7, 80), 0x02);
  EXPECT_EQ(Attr(10, 14), 0x0E);
  ExpectFree(7, 16, 30);
}

}  // namespace
}  // namespace shiplog::screens
