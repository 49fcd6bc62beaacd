// The charges box on the browse screen image: rows 21-23 compared as whole rows on the headless
// terminal, rows 20 and 24 untouched, the value cells in attribute 7.
#include "app/charge_summary.h"

#include "app/charges_screen_test_fixture.h"
#include "screens/screen_images.h"
#include "tui/screen_image.h"

namespace shiplog::app {
namespace {

// Each test starts with the browse image already drawn, so a row comparison covers the stored
// labels and border as well as the values written over them.
class ChargeSummaryTest : public ChargesScreenTest<charges::ChargesTest> {
 protected:
  ChargeSummaryTest() {
    SetStandardFees();
    data::ShipperSetup& s = charts.ShipperSetup;
    s.LetterRate22 = M("12.22");
    SaveSetup();
    // Zone and weight here must match the Package(5, 12) and Package(6, 70) used below, or those
    // packages would not find these rates.
    SetRate(5, 12, M("4.10"));
    SetRate(6, 70, M("1234.56"));
    EXPECT_EQ(tui::ShowScreenImage(screen, screens::LogBrowseScreen(), 1, 1), 0);
  }

  // The three value rows of the box as the image and the six values make them.
  static std::string Row21(std::string_view freight, std::string_view callTag) {
    // Every row fills 80 columns: 14 before the first value, 7 for it (15-21), 10 of label, 7 for
    // the second (32-38), then the border and 39 blanks. Arguments must therefore be padded to
    // seven characters.
    return "║  Freight" + Spaces(4) + std::string(freight) + " Call Tag " + std::string(callTag) +
           "  ║" + Spaces(39);
  }
  static std::string Row22(std::string_view insurance, std::string_view groundTrack) {
    return "║  Insurance" + Spaces(2) + std::string(insurance) + " Gnd Trac " +
           std::string(groundTrack) + "  ║" + Spaces(39);
  }
  static std::string Row23(std::string_view cod, std::string_view total) {
    return "║  COD" + Spaces(8) + std::string(cod) + Spaces(4) + "Total " + std::string(total) +
           "  ║" + Spaces(39);
  }
};

TEST_F(ChargeSummaryTest, EmptyBoxOfTheImage) {
  // The expected rows themselves, checked against the image before any value is written.
  EXPECT_EQ(Row(21), Row21(Spaces(7), Spaces(7)));
  EXPECT_EQ(Row(22), Row22(Spaces(7), Spaces(7)));
  EXPECT_EQ(Row(23), Row23(Spaces(7), Spaces(7)));
}

TEST_F(ChargeSummaryTest, ResidentialGroundPackage) {
  data::ShipmentRecord p = Package(5, 12);
  p.Residential = 1;
  p.DeclaredValue = M("250.00");
  // Taken before the write, so the last two checks catch a value landing one row too high or too
  // low.
  const std::string row20 = Row(20), row24 = Row(24);
  ShowChargeSummary(screen, charts, p);
  // Freight includes the residential surcharge: 4.10 + 0.50 = 4.60. Adding 0.50 of insurance gives
  // the 5.10 total.
  EXPECT_EQ(Row(21), Row21("   4.60", "   0.00"));
  EXPECT_EQ(Row(22), Row22("   0.50", "   0.00"));
  EXPECT_EQ(Row(23), Row23("   0.00", "   5.10"));
  EXPECT_EQ(Row(20), row20);
  EXPECT_EQ(Row(24), row24);
}

TEST_F(ChargeSummaryTest, EveryFeeAndAWideFreight) {
  data::ShipmentRecord p = Package(6, 70);
  p.CallTag = 1;
  p.GroundTrac = 1;
  p.CodAmount = M("25.00");
  p.DeclaredValue = M("9999.99");
  ShowChargeSummary(screen, charts, p);
  // 1234.56 fills the picture with no leading blank. The total is 1234.56 + 3.00 + 24.75 + 0.75 +
  // 2.50 = 1265.56.
  EXPECT_EQ(Row(21), Row21("1234.56", "   3.00"));
  EXPECT_EQ(Row(22), Row22("  24.75", "   0.75"));
  EXPECT_EQ(Row(23), Row23("   2.50", "1265.56"));
}

TEST_F(ChargeSummaryTest, LetterOutsideTheLetterZonesShowsItsFeesButNoTotal) {
  data::ShipmentRecord p = Package(4, 99);
  p.CodAmount = M("100.00");
  ShowChargeSummary(screen, charts, p);
  EXPECT_EQ(Row(21), Row21("   0.00", "   0.00"));
  // The COD fee still shows, but the total stays 0.00 because the letter has no freight rate in
  // zone 4.
  EXPECT_EQ(Row(23), Row23("   2.50", "   0.00"));
  // Zone 22 has the letter rate set in the constructor, so the total becomes 12.22 + 2.50 = 14.72,
  // written over the earlier values.
  p.Zone = 22;
  ShowChargeSummary(screen, charts, p);
  EXPECT_EQ(Row(21), Row21("  12.22", "   0.00"));
  EXPECT_EQ(Row(23), Row23("   2.50", "  14.72"));
}

TEST_F(ChargeSummaryTest, ValuesInAttributeSeven) {
  // A filler with another attribute makes any cell written outside the values visible.
  for (int row = 21; row <= 23; ++row) tui::PrintAt(screen, std::string(80, 'x'), row, 1, 0x1E);
  ShowChargeBreakdown(screen, charges::ChargeBreakdown{});
  for (int row = 21; row <= 23; ++row) {
    // First and last cell of both values; columns 14, 22 and 39 below are neighbours that must
    // keep the filler's attribute.
    for (int col : {15, 21, 32, 38}) EXPECT_EQ(AttrAt(row, col), "07") << row << "," << col;
    EXPECT_EQ(AttrAt(row, 14), "1E");
    EXPECT_EQ(AttrAt(row, 22), "1E");
    EXPECT_EQ(AttrAt(row, 39), "1E");
  }
  EXPECT_EQ(Row(23), Spaces(0) + std::string(14, 'x') + "   0.00" + std::string(10, 'x') +
                         "   0.00" + std::string(42, 'x'));
}

}  // namespace
}  // namespace shiplog::app
