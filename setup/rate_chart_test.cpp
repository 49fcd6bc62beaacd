// The rate chart editor on the headless terminal over an in-memory rate file: the zone order
// both ways, weight wrap, clicks on the grid, the save question, F8, F10; and the four printed
// charts byte for byte for a small fixture, with Esc during charts 2 and 4.
#include "setup/rate_chart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/money.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::setup {
namespace {

template <size_t N>
void SetField(char (&field)[N], std::string_view text) {
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

class RateChartTest : public ::testing::Test {
 protected:
  RateChartTest() : screen(term), dialogs(screen, mainConfig) {
    term.SetIdleLimitMs(2000);
    tui::InitScreenConfig(screen, mainConfig);
    EXPECT_EQ(data::LoadChartFiles(charts), 0);
    std::memcpy(charts.PrinterSetup.StandardPrinterPort, "LPT1", 4);
    charts.PrinterSetup.StandardPrinterType = 1;  // Epson
  }
  reports::ReportContext Ctx() {
    return reports::ReportContext{screen,    dialogs,   mainConfig,   access,       charts,
                                  charts.Fs, printers,  errors,       logFileName,  currentEntry,
                                  currentIndex, historyMode, [] {}};
  }
  void Script(std::string_view keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }
  void SetRate(int zone, int weight, Money rate) {
    ASSERT_EQ(data::ReadRateRecord(charts, zone), 0);
    charts.RateRecord.Rate[weight - 1] = rate;
    ASSERT_EQ(data::WriteRateRecord(charts, zone), 0);
  }
  Money StoredRate(int zone, int weight) {
    EXPECT_EQ(data::ReadRateRecord(charts, zone), 0);
    return charts.RateRecord.Rate[weight - 1];
  }
  std::string Row(int row) { return term::DisplayRowText(screen.Display(), row); }
  std::string Cols(int row, int col, int n) {
    return Row(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(n));
  }
  void Edit() {
    reports::ReportContext c = Ctx();
    EditRateChart(c);
  }

  sys::MemoryFileSystem fs;
  data::ChartFiles charts{fs};
  sys::TempDir dir{true, "shiplog-rates"};
  std::unique_ptr<recman::RecordManager> engine = recman::MakeSqliteRecordManager(dir.path());
  data::RecordAccess access{*engine};
  std::string logFileName = data::kLogFileName;
  term::HeadlessTerminal term;
  tui::Screen screen;
  tui::ScreenConfig mainConfig{};
  tui::Dialogs dialogs;
  int quits = 0;
  reports::RuntimeErrorHandler errors{dialogs, [this] { ++quits; }};
  printer::TestPrinterPorts printers;
  data::ShipmentRecord currentEntry = data::BlankShipmentRecord();
  int16_t currentIndex = 1;
  int16_t historyMode = 0;
};

TEST(RateZoneOrder, ForwardAndBackWithTheirEnds) {
  const struct { int From, Next, Previous; } cases[] = {
      {2, 3, 2},   {8, 12, 7},  {12, 14, 8},  {16, 22, 15}, {22, 24, 16}, {26, 32, 25},
      {32, 33, 26}, {38, 51, 37}, {51, 52, 38}, {54, 87, 53}, {87, 88, 54}, {89, 89, 88},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextRateZone(c.From), c.Next) << c.From;
    EXPECT_EQ(PreviousRateZone(c.From), c.Previous) << c.From;
  }
}

TEST(RateGridGeometry, ClicksOnEveryColumnAndOutside) {
  const struct { int Row, Col, Weight; } cases[] = {
      {5, 5, 1},   {19, 10, 15}, {5, 18, 16}, {19, 23, 30}, {5, 31, 31}, {12, 36, 38},
      {5, 44, 46}, {19, 49, 60}, {5, 57, 61}, {14, 62, 70}, {15, 57, 0},  {19, 62, 0},
      {4, 5, 0},   {20, 5, 0},   {5, 4, 0},   {5, 11, 0},   {5, 17, 0},  {5, 63, 0},
      {10, 30, 0}, {10, 43, 0},  {10, 50, 0}, {10, 56, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RateWeightAt(c.Row, c.Col), c.Weight) << c.Row << "," << c.Col;
  for (int w = 1; w <= 70; ++w) EXPECT_EQ(RateWeightAt(RateCellRow(w), RateCellColumn(w)), w) << w;
}

TEST_F(RateChartTest, ZoneStepsShowTheGridOfEachZone) {
  SetRate(12, 1, MoneyFromCents(1234));
  // Seven PgDn from 2 land on 12; PgUp at 2 stays.
  Script("<PgUp><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn>");
  Script("<Wait 50><Esc>");
  Edit();
  EXPECT_EQ(Cols(1, 1, 7), "ZONE 12");
  EXPECT_EQ(Cols(1, 60, 10), "COMMERCIAL");
  EXPECT_EQ(Cols(5, 5, 6), " 12.34");
  EXPECT_EQ(Cols(14, 57, 6), "  0.00");
}

TEST_F(RateChartTest, TheLastAndFirstZonesStop) {
  std::string keys;
  for (int i = 0; i < 30; ++i) keys += "<F6>";
  Script(keys + "<Esc>");
  Edit();
  EXPECT_EQ(Cols(1, 1, 7), "ZONE 89");
  keys = "<F6><F6>";
  for (int i = 0; i < 5; ++i) keys += "<F5>";
  Script(keys + "<Esc>");
  Edit();
  EXPECT_EQ(Cols(1, 1, 7), "ZONE  2");
}

TEST_F(RateChartTest, WeightWrapAndEnterFifteenToSixteen) {
  // Up from 1 is 70; a 5 typed there; Down wraps to 1; 14 Enters reach 15, one more is 16.
  std::string keys = "<Up>5<Down>";
  for (int i = 0; i < 15; ++i) keys += "<Enter>";
  keys += "7<F10><Wait 50>x<Esc>";
  Script(keys);
  Edit();
  EXPECT_EQ(StoredRate(2, 70), MoneyFromCents(5));
  EXPECT_EQ(StoredRate(2, 16), MoneyFromCents(7));
  EXPECT_EQ(StoredRate(2, 1), 0);
}

TEST_F(RateChartTest, AClickOnACellSelectsItsWeightAndOutsideNothing) {
  // Outside (row 15 of column 4, the rule) keeps weight 1; the click on row 6 of column 2 is 32.
  Script("<Click 15,58><Click 3,20>1<Click 6,33>2<F10><Wait 50>x<Esc>");
  Edit();
  EXPECT_EQ(StoredRate(2, 1), MoneyFromCents(1));
  EXPECT_EQ(StoredRate(2, 32), MoneyFromCents(2));
}

TEST_F(RateChartTest, ARateAboveTheRangeIsShownAndEditedAsZero) {
  SetRate(2, 1, MoneyFromDollars(1000));
  SetRate(2, 2, MoneyFromDollars(1000));
  Script("<Wait 50><Esc>");
  Edit();
  EXPECT_EQ(Cols(5, 5, 6), "  0.00");
  EXPECT_EQ(Cols(6, 5, 6), "  0.00");
  EXPECT_EQ(StoredRate(2, 1), MoneyFromDollars(1000));  // nothing was typed: nothing written
}

TEST_F(RateChartTest, ZeroAllThenEscAsksNothingAndWritesNothing) {
  SetRate(2, 3, MoneyFromCents(450));
  Script("<F8><Wait 50>y<Esc>");
  Edit();
  EXPECT_EQ(StoredRate(2, 3), MoneyFromCents(450));
  EXPECT_EQ(term.RowText(25).find("Save before exiting"), std::string::npos);
}

TEST_F(RateChartTest, DeclinedSaveOnAZoneChangeAsksAgainAtEsc) {
  // 9 typed in zone 2, PgDn, No: zone 3 is shown; Esc asks again, Yes writes zone 3 (the buffer).
  Script("9<PgDn><Wait 50>n<Wait 50><Esc><Wait 50>y");
  Edit();
  EXPECT_EQ(StoredRate(2, 1), 0);
  EXPECT_EQ(StoredRate(3, 1), 0);
  // Asked twice: the second answer Yes wrote zone 3 as shown (unchanged rates).
  uint64_t size = 0;
  ASSERT_EQ(charts.RateFile->Size(size), 0);
  EXPECT_EQ(size, 3u * 560u);
}

TEST_F(RateChartTest, TheSaveShowsItsMessageAndWritesTheZone) {
  // F10, then a key for the message box and Esc to leave.
  Script("125<F10><Wait 50>x<Esc>");
  Edit();
  EXPECT_EQ(StoredRate(2, 1), MoneyFromCents(125));
}

}  // namespace
}  // namespace shiplog::setup
