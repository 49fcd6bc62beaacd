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


// ---- the printout ----

std::string Num(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}
std::string Rates(std::initializer_list<double> v, const char* fmt = "%5.2f") {
  std::string out;
  for (double d : v) out += (out.empty() ? "" : " ") + Num(fmt, d);
  return out;
}
std::string L(const std::string& s) { return s + "\r\n"; }
std::string B(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string H(int n) { return std::string(static_cast<size_t>(n), '-'); }

class RateChartPrintTest : public RateChartTest {
 public:
  RateChartPrintTest() {
    data::ShipperSetup& s = charts.ShipperSetup;
    SetField(s.ShipperName, "ACME");
    SetField(charts.ShipperNumber.Number, "AB 123-456");
    s.ResidentialCharge = MoneyFromCents(50);
    s.GroundTrackCharge = MoneyFromCents(25);
    s.CodCharge = MoneyFromCents(250);
    s.CallTagCharge = MoneyFromCents(300);
    s.InsuranceRate = MoneyFromCents(35);
    s.LetterRate12 = MoneyFromCents(900);
    s.LetterRate26 = MoneyFromCents(1500);
    s.LetterRate89 = MoneyFromCents(2000);
    SetRate(2, 1, MoneyFromCents(100));
    SetRate(38, 2, MoneyFromCents(250));
    SetRate(12, 46, MoneyFromCents(1000));
    SetRate(89, 70, MoneyFromCents(300));
  }
  void Print() {
    reports::ReportContext c = Ctx();
    PrintRateCharts(c);
  }
  std::string Name() { return "ACME" + B(36) + " SHIPPER NUMBER AB 123-456"; }
  std::string Head1() {
    return L(B(25) + "UPS RATE CHART FOR " + Name()) + L(" ") + L(B(35) + "UPS Ground Service") +
           L(H(86) + " " + H(45)) +
           L(B(12) + "Commercial Deliveries" + B(22) + "Residential Deliveries" + B(23) + "UPS 3 Day Select") +
           L(H(44) + " " + H(41) + " " + H(45)) +
           L("WT   2     3     4     5     6     7     8   " + std::string("  2     3     4     5     6     7     8   ") +
             "   32    33    34    35    36    37    38");
  }
  std::string Row1(int w) {
    const double r2 = w == 1 ? 1.0 : 0.0, r38 = w == 2 ? 2.5 : 0.0;
    return L(Num("%2.0f", w) + " " + Rates({r2, 0, 0, 0, 0, 0, 0}) + " " +
             Rates({r2 + 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}) + "  " + Rates({0, 0, 0, 0}) + " " +
             Rates({0, 0, r38}));
  }
  std::string Head2() {
    return L(B(19) + "UPS GROUNDTRAC RATE CHART FOR " + Name()) + L(" ") + L(H(86)) +
           L(B(12) + "Commercial Deliveries" + B(22) + "Residential Deliveries") + L(H(44) + " " + H(41)) +
           L("WT   2     3     4     5     6     7     8     2     3     4     5     6     7     8");
  }
  std::string Row2(int w) {
    const double r2 = w == 1 ? 1.0 : 0.0;
    return L(Num("%2.0f", w) + " " + Rates({r2 + 0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25}) + " " +
             Rates({r2 + 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75}));
  }
  std::string Head3() {
    return L(B(25) + "UPS RATE CHART FOR " + Name()) + L(" ") + L(B(30) + "UPS Air Service") + L(H(86)) +
           L(B(8) + "UPS 2nd Day Air" + B(15) + "UPS Next Day Air") + L(H(30) + B(2) + H(27) + " " + H(25)) +
           L("WT    12     14     15     16      22     24     25     26");
  }
  std::string Row3(int w) {
    const double r12 = w == 46 ? 10.0 : 0.0;
    return L(Num("%2.0f", w) + " " + Rates({r12, 0, 0, 0}, "%6.2f") + "  " + Rates({0, 0, 0, 0}, "%6.2f"));
  }
  std::string Head4() {
    return L(B(23) + "UPS CANADA RATE CHART FOR " + Name()) + L(" ") +
           L(B(4) + "UPS Ground Service" + B(16) + "UPS Air Service") + L(H(30) + B(6) + H(23) + " " + H(72)) +
           L("WT    51     52     53     54          87     88     89");
  }
  std::string Row4(int w) {
    const double r89 = w == 70 ? 3.0 : 0.0;
    return L(Num("%2.0f", w) + " " + Rates({0, 0, 0, 0}, "%6.2f") + B(6) + Rates({0, 0, r89}, "%6.2f"));
  }
  std::string Charges() {
    return L(" ") + L("ADDITIONAL SERVICE CHARGES") + L("COD CHARGE                2.50") +
           L("CALL TAG CHARGE           3.00") + L("INSURANCE CHARGE          0.35") + "\f";
  }
  using RowFn = std::string (RateChartPrintTest::*)(int);
  std::string Chart(const std::string& head, RowFn row, int last) {
    std::string out = head;
    for (int w = 1; w <= last; ++w) {
      out += (this->*row)(w);
      if (w == 45 && last > 45) out += "\f" + head;
    }
    return out;
  }
  std::string Start() { return std::string("\x0F") + "\r\n"; }
  std::string End() { return std::string("\x12\x1BP") + "\r\n\f"; }
  std::string Letters3() { return L("LTR  9.00   0.00   0.00   0.00    0.00   0.00   0.00  15.00"); }
  std::string Letters4() { return L("LTR" + B(33) + "  0.00   0.00  20.00"); }
};

TEST_F(RateChartPrintTest, TheFourChartsWithTheirPageBreaksAndSums) {
  Print();
  const std::string expected = Start() + Chart(Head1(), &RateChartPrintTest::Row1, 70) + Charges() +
                               Chart(Head2(), &RateChartPrintTest::Row2, 70) + L(" ") + "\f" + Head3() +
                               Letters3() +
                               [&] {
                                 std::string rows;
                                 for (int w = 1; w <= 70; ++w) {
                                   rows += Row3(w);
                                   if (w == 45) rows += "\f" + Head3();
                                 }
                                 return rows;
                               }() +
                               Charges() + Head4() + Letters4() +
                               [&] {
                                 std::string rows;
                                 for (int w = 1; w <= 70; ++w) {
                                   rows += Row4(w);
                                   if (w == 45) rows += "\f" + Head4();
                                 }
                                 return rows;
                               }() +
                               End();
  EXPECT_EQ(printers.Printed("LPT1"), expected);
  ASSERT_EQ(printers.Jobs().size(), 1u);
}

TEST_F(RateChartPrintTest, EscInChartTwoGoesOnWithChartThreeAndInChartFourEnds) {
  // 70 keys are read during chart 1; the Esc is read after weight 1 of chart 2.
  Script(std::string(70, 'x') + "<Esc>" + std::string(70, 'x') + "<Esc>");
  Print();
  const std::string printed = printers.Printed("LPT1");
  const std::string chart2 = Head2() + Row2(1) + L(" ") + "\f";
  EXPECT_NE(printed.find(chart2 + Head3()), std::string::npos);
  // The second Esc is read after weight 1 of chart 4: nothing follows but the end.
  const std::string tail = Head4() + Letters4() + Row4(1) + End();
  ASSERT_GE(printed.size(), tail.size());
  EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail);
}

}  // namespace
}  // namespace shiplog::setup
