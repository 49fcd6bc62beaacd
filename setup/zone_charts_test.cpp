// The zone chart editors on the headless terminal (moves, wraps, pages, saves, the emptied file)
// and their printouts against bytes spelled out by hand.
#include "setup/zone_charts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text.h"
#include "data/chart_files.h"
#include "reports/label_tag_test_support.h"

namespace shiplog::setup {
namespace {

using reports::testing::B;
using reports::testing::Lines;

data::ZoneChartEntry Us(int low, int high, int g, int d3, int d2, int d1) {
  return {static_cast<int16_t>(low), static_cast<int16_t>(high), static_cast<int16_t>(g),
          static_cast<int16_t>(d3),  static_cast<int16_t>(d2),   static_cast<int16_t>(d1)};
}

data::CanadaZoneEntry Ca(const char (&low)[4], const char (&high)[5], int zone) {
  data::CanadaZoneEntry e{};
  std::memcpy(e.PostalLow, low, 3);
  std::memcpy(e.PostalHigh, high, 4);
  e.CanadaZone = static_cast<int16_t>(zone);
  return e;
}

class ZoneChartTest : public reports::testing::ReportFixture {
 protected:
  void LoadFiles() {
    ASSERT_EQ(data::LoadChartFiles(charts), 0);
    std::memcpy(charts.PrinterSetup.StandardPrinterPort, "LPT1", 4);
    charts.PrinterSetup.StandardPrinterType = 1;
  }
  // Both charts empty, in memory and on disk.
  void ClearCharts() {
    charts.ZoneChart = {};
    charts.CanadaZoneChart = {};
    ASSERT_EQ(data::WriteZoneChart(charts), 0);
    ASSERT_EQ(data::WriteCanadaZoneChart(charts), 0);
  }
  // The charts as the files hold them now.
  data::ChartFiles OnDisk() {
    data::ChartFiles fresh{*files};
    EXPECT_EQ(data::LoadChartFiles(fresh), 0);
    return fresh;
  }
  std::string Standard() const {
    std::string out;
    for (const auto& job : ports.Jobs()) out += job.Bytes;
    return out;
  }
};

// Keys move the cursor to an entry; "7" typed in its first field and a saved leave tell which.
struct MoveCase {
  const char* Name;
  const char* Keys;
  int Entry;
};

TEST_F(ZoneChartTest, UsMovesWrapPlacesAndBlocksOnTheirPage) {
  const MoveCase cases[] = {
      {"down from place 24 to row 1 of block 21", "<Click 24,3><Down>", 25},
      {"down from place 96 back to place 1", "<Click 24,63><Down>", 1},
      {"up from place 1 to place 96", "<Up>", 96},
      {"up from row 1 of block 21 to row 24 of block 1", "<Click 1,23><Up>", 24},
      {"enter on field 6 to the next entry", "<Enter><Enter><Enter><Enter><Enter><Enter>", 2},
      {"click on a zone field of block 41", "<Click 7,57><Up><Down>", 55},
      {"pgdn twice stays on page 1", "<PgDn><PgDn>", 97},
      {"pgdn then up wraps on page 1", "<PgDn><Up>", 192},
      {"pgup on page 0 does nothing", "<Down><PgUp>", 2},
      {"pgup from page 1 to entry 1", "<PgDn><Down><PgUp>", 1},
      {"a click outside the fields changes nothing", "<Down><Click 3,9>", 2},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadFiles();
    ClearCharts();
    Script(std::string(c.Keys) + "7<Enter><Esc>Y");
    EditUsZoneChart(context);
    for (int i = 1; i <= data::kZoneChartEntries; ++i) {
      EXPECT_EQ(charts.ZoneChart[i - 1].ZipLow, i == c.Entry ? 7 : 0) << "entry " << i;
    }
    EXPECT_EQ(OnDisk().ZoneChart[c.Entry - 1].ZipLow, 7);
  }
}

TEST_F(ZoneChartTest, UsZoneFieldsTakeNoClicksAndARightClickOnAPrefixLeavesAsEsc) {
  LoadFiles();
  ClearCharts();
  // On the ground zone (field 3) a click on entry 5 is not taken: the 7 goes to entry 1. Up and
  // Down bring the cursor to entry 1's low prefix, where a right click is Esc, with the save
  // question.
  Script("<Enter><Enter><Click 5,3>7<Enter><Up><Down><RClick 5,3><Wait 50>Y");
  EditUsZoneChart(context);
  EXPECT_EQ(OnDisk().ZoneChart[0].GroundZone, 7);
  EXPECT_EQ(OnDisk().ZoneChart[4].ZipLow, 0);
  EXPECT_EQ(term.PendingEvents(), 0u);
}

TEST_F(ZoneChartTest, UsPageTwoIsShownAfterPgDn) {
  LoadFiles();
  charts.ZoneChart[96] = Us(200, 299, 8, 38, 16, 26);
  // The screen is looked at while the editor waits in entry 98.
  Script("<PgDn><PgDn><Down><Wait 100><Esc>");
  EditUsZoneChart(context);
  EXPECT_EQ(term.RowText(1), "║200-299  8 38 16 26" + std::string(" 000-000  0  0  0  0") +
                                 " 000-000  0  0  0  0" + " 000-000  0  0  0  0");
}

TEST_F(ZoneChartTest, UsPrefixFiveIsShownWithLeadingZeros) {
  LoadFiles();
  charts.ZoneChart[0] = Us(5, 9, 2, 32, 12, 22);
  Script("<Down><Wait 100><Esc>");
  EditUsZoneChart(context);
  EXPECT_EQ(term.RowText(1), "║005-009  2 32 12 22" + std::string(" 000-000  0  0  0  0") +
                                 " 000-000  0  0  0  0" + " 000-000  0  0  0  0");
}

TEST_F(ZoneChartTest, UsDeclinedSaveReadsTheChartBackFromTheFile) {
  LoadFiles();
  charts.ZoneChart[0] = Us(100, 199, 2, 32, 12, 22);
  ASSERT_EQ(data::WriteZoneRecord(charts, 1), 0);
  charts.ZoneChart[5].ZipLow = 77;  // in memory only
  Script("<Down>5<Enter><Esc>N");
  EditUsZoneChart(context);
  EXPECT_EQ(charts.ZoneChart[1].ZipLow, 0);
  EXPECT_EQ(charts.ZoneChart[5].ZipLow, 0);
  EXPECT_EQ(charts.ZoneChart[0].ZipHigh, 199);
}

TEST_F(ZoneChartTest, UsInitializeEmptiesTheFileButNotTheTable) {
  LoadFiles();
  charts.ZoneChart[0] = Us(100, 199, 2, 32, 12, 22);
  ASSERT_EQ(data::WriteZoneRecord(charts, 1), 0);
  Script("<F8>Y<Down><Wait 100><Esc>");
  EditUsZoneChart(context);
  EXPECT_EQ(charts.ZoneChart[0].ZipHigh, 199);
  EXPECT_EQ(OnDisk().ZoneChart[0].ZipHigh, 0);
  EXPECT_EQ(term.RowText(1), "║100-199  2 32 12 22" + std::string(" 000-000  0  0  0  0") +
                                 " 000-000  0  0  0  0" + " 000-000  0  0  0  0");
}

TEST_F(ZoneChartTest, UsF10SavesAndSaysSo) {
  LoadFiles();
  Script("<Down>12<F10><Wait 100>");
  term.PushScript("<Space><Esc>");
  EditUsZoneChart(context);
  EXPECT_EQ(OnDisk().ZoneChart[1].ZipLow, 12);
}

TEST_F(ZoneChartTest, CanadaMovesWrapEntriesAndBlocks) {
  const MoveCase cases[] = {
      {"down from entry 24 to row 1 of block 12", "<Enter><Enter><Click 24,3><Down>", 25},
      {"down from entry 168 back to entry 1", "<Enter><Enter><Click 24,69><Down>", 1},
      {"up from entry 1 to entry 168", "<Up>", 168},
      {"enter on field 3 to the next entry", "<Enter><Enter><Enter>", 2},
      {"click on the zone of block 23", "<Enter><Enter><Click 2,33><Up><Down>", 50},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadFiles();
    ClearCharts();
    Script(std::string(c.Keys) + "k1a<Enter><Esc>Y");
    EditCanadaZoneChart(context);
    for (int i = 1; i <= data::kCanadaZoneChartEntries; ++i) {
      const std::string low = FieldText(charts.CanadaZoneChart[i - 1].PostalLow);
      EXPECT_EQ(low, i == c.Entry ? "K1A" : std::string(3, '\0')) << "entry " << i;
    }
    EXPECT_EQ(FieldText(OnDisk().CanadaZoneChart[c.Entry - 1].PostalLow), "K1A");
  }
}

TEST_F(ZoneChartTest, CanadaHighPrefixKeepsItsFourthByte) {
  LoadFiles();
  charts.CanadaZoneChart[0] = Ca("K0A", "K9Z\x01", 51);
  Script("<Enter>k8z<Enter><Esc>Y");
  EditCanadaZoneChart(context);
  EXPECT_EQ(FieldText(OnDisk().CanadaZoneChart[0].PostalHigh), "K8Z\x01");
}

TEST_F(ZoneChartTest, CanadaInitializeThenSaveLeavesTheChartAsShown) {
  LoadFiles();
  charts.CanadaZoneChart[0] = Ca("K0A", "K9Z ", 51);
  charts.CanadaZoneChart[167] = Ca("V0A", "V9Z ", 88);
  for (int i : {1, 168}) ASSERT_EQ(data::WriteCanadaZoneRecord(charts, i), 0);
  Script("<F8>Y<F10><Wait 100>");
  term.PushScript("<Space><Esc>");
  EditCanadaZoneChart(context);
  data::ChartFiles disk = OnDisk();
  EXPECT_EQ(0, std::memcmp(disk.CanadaZoneChart.data(), charts.CanadaZoneChart.data(),
                           sizeof charts.CanadaZoneChart));
  EXPECT_EQ(disk.CanadaZoneChart[167].CanadaZone, 88);
  std::string rest;
  for (int k = 0; k < 6; ++k) rest += "    -     0";
  EXPECT_EQ(term.RowText(1), "║ K0A-K9Z 51" + rest + "  ");
}

TEST_F(ZoneChartTest, CanadaDeclinedSaveReadsTheChartBackFromTheFile) {
  LoadFiles();
  charts.CanadaZoneChart[3].CanadaZone = 52;  // in memory only
  Script("k1a<Enter><Esc>N");
  EditCanadaZoneChart(context);
  EXPECT_EQ(FieldText(charts.CanadaZoneChart[0].PostalLow), std::string(3, '\0'));
  EXPECT_EQ(charts.CanadaZoneChart[3].CanadaZone, 0);
}

std::string BlankLines(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += " \r\n";
  return out;
}

TEST_F(ZoneChartTest, UsPrintoutSkipsEntriesWithoutAHighPrefix) {
  SetField(charts.ShipperSetup.ShipperZipFrom, "606-01");
  SetField(charts.ShipperSetup.ShipperZipTo, "606-99");
  charts.ZoneChart[0] = Us(5, 9, 2, 32, 12, 22);
  charts.ZoneChart[48] = Us(100, 0, 3, 33, 14, 24);   // no high prefix: left out
  charts.ZoneChart[96] = Us(200, 299, 8, 38, 16, 26);
  charts.ZoneChart[144] = Us(300, 399, 5, 35, 15, 25);
  charts.ZoneChart[1] = Us(10, 19, 4, 34, 14, 24);
  charts.ZoneChart[191] = Us(998, 999, 7, 37, 16, 26);
  PrintUsZoneChart(context);
  const std::string expected =
      "\x12\x1bP\r\n" +
      Lines({"ZONE CHART FOR ACME SHIPPING" + B(27) + " SHIPPER NO. IL 123-456",
             " ",
             "   UPS Ground Service ZONE CHART for Shipper with Zip Code 606-01 to 606-99",
             " ",
             "ZIP CD GN 3D 2D 1D  ZIP CD GN 3D 2D 1D  ZIP CD GN 3D 2D 1D  ZIP CD GN 3D 2D 1D",
             "PREFIX ZN ST AR AR  PREFIX ZN ST AR AR  PREFIX ZN ST AR AR  PREFIX ZN ST AR AR",
             "005-009 2 32 12 22  200-299 8 38 16 26  300-399 5 35 15 25 ",
             "010-019 4 34 14 24 "}) +
      BlankLines(45) + Lines({"  998-999 7 37 16 26 "}) + "\f";
  EXPECT_EQ(Standard(), expected);
}

TEST_F(ZoneChartTest, CanadaPrintoutSkipsBlankHighPrefixes) {
  SetField(charts.ShipperSetup.ShipperZipFrom, "606-01");
  SetField(charts.ShipperSetup.ShipperZipTo, "606-99");
  charts.CanadaZoneChart[0] = Ca("K0A", "K9Z ", 51);
  charts.CanadaZoneChart[42] = Ca("L0A", "    ", 52);  // blank: left out
  charts.CanadaZoneChart[126] = Ca("M1A", "M9Z\0", 53);
  charts.CanadaZoneChart[1] = Ca("T0A", "T9Z ", 88);  // entry 85 is never written: left out
  charts.CanadaZoneChart[125] = Ca("V0A", "V9Z ", 89);
  PrintCanadaZoneChart(context);
  const std::string expected =
      "\x12\x1bP\r\n" +
      Lines({"CANADIAN ZONE CHART FOR ACME SHIPPING" + B(27),
             " SHIPPER NO. IL 123-456",
             " ",
             "   UPS Air Service ZONE CHART for Shipper with Zip Code 606-01 to 606-99",
             " ",
             "   ZIP CODE   UPS     ZIP CODE   UPS     ZIP CODE   UPS     ZIP CODE   UPS",
             "   PREFIXES  ZONE     PREFIXES  ZONE     PREFIXES  ZONE     PREFIXES  ZONE",
             "   K0A - K9Z ...51    M1A - M9Z ...53 ",
             "   T0A - T9Z ...88 "}) +
      BlankLines(39) + Lines({"    V0A - V9Z ...89 "}) + "\f";
  EXPECT_EQ(Standard(), expected);
}

}  // namespace
}  // namespace shiplog::setup

namespace shiplog::setup {
namespace {

TEST_F(ZoneChartTest, EscStopsTheUsRowsAfterTheLineItFollows) {
  charts.ZoneChart[0] = Us(5, 9, 2, 32, 12, 22);
  Script("<Esc>");
  PrintUsZoneChart(context);
  const std::string& bytes = Standard();
  EXPECT_EQ(bytes.substr(bytes.size() - 24), "\r\n005-009 2 32 12 22 \r\n\f");
}

}  // namespace
}  // namespace shiplog::setup
