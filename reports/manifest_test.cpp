// The manifest: a small day printed byte for byte (every kind of entry, with and without the
// record book summary), page breaks at 48 lines, the 100-item subtotals, the stop at an invalid
// zone, a 40,000-pound day, the progress line on the help row, and the faults a read of the file
// or of the rate chart can bring. Every expected line is written out from the layout rules.
#include "reports/manifest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/money.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/barcode_test_support.h"
#include "platform/printer/page_layout.h"
#include "platform/printer/pdf_render.h"
#include "platform/printer/render_printer_port.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::reports {
namespace {

std::string Sp(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string Pad(const std::string& s, size_t n) { return PadRight(s, n); }

Money Dollars(std::string_view text) {
  Money m = 0;
  EXPECT_TRUE(ParseMoney(text, m)) << text;
  return m;
}

// Each line followed by CR LF.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The printed bytes as lines (split at CR LF; a form feed stays at the start of the line after
// it), for a readable first difference.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(bytes.substr(at));
      break;
    }
    out.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

void ExpectSameBytes(const std::string& printed, const std::string& expected) {
  const std::vector<std::string> a = SplitLines(printed), b = SplitLines(expected);
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) {
      ADD_FAILURE() << "first difference in line " << i + 1 << "\n printed: [" << a[i]
                    << "]\nexpected: [" << b[i] << "]";
      break;
    }
  }
  EXPECT_EQ(a.size(), b.size());
  EXPECT_TRUE(printed == expected);
}

// A headless terminal that keeps the help row of every screen it shows.
class HelpRowTerminal : public term::HeadlessTerminal {
 public:
  void Present(const term::DisplayMemory& display) override {
    HelpRows.push_back(term::DisplayRowText(display, 25));
    HeadlessTerminal::Present(display);
  }
  std::vector<std::string> HelpRows;
};

// The record manager with a read that fails: the n-th Get Next gives `status`.
class FailingNextManager : public recman::RecordManager {
 public:
  explicit FailingNextManager(recman::RecordManager& real) : real_(real) {}
  int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
               void* keyBuffer, uint8_t keyLength, int16_t keyNumber) override {
    if (operation % 50 == recman::kOpGetNext && failAt_ > 0 && ++nexts_ == failAt_) return status_;
    return real_.Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
  }
  bool Loaded() const override { return real_.Loaded(); }
  void FailNext(int nth, int16_t status) { failAt_ = nth, status_ = status, nexts_ = 0; }

 private:
  recman::RecordManager& real_;
  int failAt_ = 0, nexts_ = 0;
  int16_t status_ = 0;
};

// The in-memory directory, with reads of upsrates.dat that fail on demand.
class RateReadFaults : public sys::FileSystem {
 public:
  bool Exists(const std::string& name) override { return mem_.Exists(name); }
  std::vector<sys::FileEntry> List(const std::string& pattern) override { return mem_.List(pattern); }
  int Open(const std::string& name, bool create, std::unique_ptr<sys::File>& out) override {
    const int err = mem_.Open(name, create, out);
    if (err == 0 && ToUpper(name) == "UPSRATES.DAT") out = std::make_unique<Faulty>(*this, std::move(out));
    return err;
  }
  int Remove(const std::string& name) override { return mem_.Remove(name); }
  int MakeWritable(const std::string& name) override { return mem_.MakeWritable(name); }
  // The next `count` reads of the rate file fail with `error`.
  void FailReads(int count, int error) { failReads_ = count, error_ = error; }

 private:
  class Faulty : public sys::File {
   public:
    Faulty(RateReadFaults& owner, std::unique_ptr<sys::File> file) : owner_(owner), file_(std::move(file)) {}
    int ReadAt(uint64_t offset, void* buffer, size_t n, size_t& got) override {
      if (owner_.failReads_ > 0) {
        --owner_.failReads_;
        return owner_.error_;
      }
      return file_->ReadAt(offset, buffer, n, got);
    }
    int WriteAt(uint64_t offset, const void* buffer, size_t n) override { return file_->WriteAt(offset, buffer, n); }
    int Sync() override { return file_->Sync(); }
    int Size(uint64_t& size) override { return file_->Size(size); }

   private:
    RateReadFaults& owner_;
    std::unique_ptr<sys::File> file_;
  };
  sys::MemoryFileSystem mem_;
  int failReads_ = 0, error_ = 0;
};

// The column heads and rule of every page.
const std::string kHeads1 =
    "REF         CONSIGNEE                    CONSIGNEE                                            ZIP           SHIP    COD     DECLD GOC";
const std::string kHeads2 =
    "NO          NAME                         ADDRESS                        CITY               ST CODE   ZN WT CHARGE  AMOUNT   VALUE TST";

class ManifestTest : public ::testing::Test {
 protected:
  ManifestTest() : screen(term), dialogs(screen, mainConfig) {
    term.SetIdleLimitMs(2000);
    tui::InitScreenConfig(screen, mainConfig);
    EXPECT_FALSE(dir.path().empty());
    EXPECT_EQ(data::LoadChartFiles(charts), 0);
    EXPECT_EQ(data::CreateLogFile(access, logFileName), 0);
    EXPECT_EQ(data::OpenRecordFile(access, logFileName, 0, data::kShipmentRecordLength,
                                   data::kShipmentRecordLength),
              0);
    data::ShipperSetup& s = charts.ShipperSetup;
    SetField(s.ShipperName, "ACME WIDGETS");
    SetField(s.ShipperAddress, "100 FACTORY RD");
    SetField(s.ShipperCityStateZip, "SPRINGFIELD IL 62701");
    SetField(charts.ShipperNumber.Number, "AB 123-456");
    s.CodCharge = Dollars("2.50");
    s.CallTagCharge = Dollars("3.00");
    s.InsuranceRate = Dollars("0.25");
    s.ResidentialCharge = Dollars("0.50");
    s.GroundTrackCharge = Dollars("0.75");
    s.LetterRate12 = Dollars("9.00");
    s.LetterRate22 = Dollars("12.00");
    std::memcpy(charts.PrinterSetup.StandardPrinterPort, "LPT1", 4);
    charts.PrinterSetup.StandardPrinterType = 0;
  }
  ~ManifestTest() override { data::CloseAllRecordFiles(access); }

  ReportContext Ctx() {
    return ReportContext{screen,      dialogs,      mainConfig,  access,       charts,
                         charts.Fs,   printers,     errors,      logFileName,  currentEntry,
                         currentIndex, historyMode, [] {}};
  }

  void SetRate(int zone, int weight, std::string_view rate) {
    ASSERT_EQ(data::ReadRateRecord(charts, zone), 0);
    charts.RateRecord.Rate[weight - 1] = Dollars(rate);
    ASSERT_EQ(data::WriteRateRecord(charts, zone), 0);
  }

  static data::ShipmentRecord Entry(const std::string& ref, const std::string& company, int zone,
                                    int weight) {
    data::ShipmentRecord e = data::BlankShipmentRecord();
    SetField(e.ReferenceNo, ref);
    SetField(e.Attention, "ANN");
    SetField(e.Company, company);
    SetField(e.Address, "12 ELM ST");
    SetField(e.City, "CHICAGO");
    SetField(e.State, "IL");
    SetField(e.Zip, "60601");
    e.Zone = static_cast<int16_t>(zone);
    e.Weight = static_cast<int16_t>(weight);
    return e;
  }

  void Insert(data::ShipmentRecord e) {
    std::string key = FieldText(e.ReferenceNo);
    ASSERT_EQ(data::InsertRecord(access, logFileName, 0, e, key, data::kShipmentRecordLength), 0);
  }

  // `count` commercial ground packages of zone 5, reference numbers from `first`.
  void InsertGround(int first, int count, int weight) {
    for (int i = first; i < first + count; ++i) {
      Insert(Entry(std::to_string(i), "BULK " + std::to_string(i), 5, weight));
    }
  }

  std::string Printed() { return printers.Printed("LPT1"); }

  // The page header, the page text ("PAGE  1") written by the caller.
  static std::string Header(const std::string& pageText) {
    return Lines({Sp(63) + "UPS SHIPPING MANIFEST",
                  Pad("ACME WIDGETS", 40) + Sp(68) + "SHIPPER NUMBER AB 123-456",
                  Pad("100 FACTORY RD", 40) + Sp(69) + "PICKUP RECORD 123 456 78",
                  Pad("SPRINGFIELD IL 62701", 40) + Sp(86) + pageText, " ",
                  "SHIP DATE: 12-20-2026", " ", kHeads1, kHeads2, std::string(133, '-')});
  }

  // A detail line: the text pieces padded to their widths, then the 33 characters of numbers
  // and marks as the caller writes them out.
  static std::string Detail(const std::string& ref, const std::string& company,
                            const std::string& address, const std::string& city,
                            const std::string& state2, const std::string& zip6,
                            const std::string& numbers) {
    EXPECT_EQ(zip6.size(), 6u) << ref;
    EXPECT_EQ(numbers.size(), 33u) << ref;
    return Pad(ref, 11) + " " + Pad(company, 28) + " " + Pad(address, 30) + " " + Pad(city, 18) +
           " " + Pad(state2, 2) + " " + zip6 + numbers;
  }
  static std::string Ground(int ref, const std::string& numbers) {
    return Detail(std::to_string(ref), "BULK " + std::to_string(ref), "12 ELM ST", "CHICAGO", "IL",
                  "60601 ", numbers);
  }

  sys::TempDir dir{true, "shiplog-manifest"};
  std::unique_ptr<recman::RecordManager> engine = recman::MakeSqliteRecordManager(dir.path());
  FailingNextManager manager{*engine};
  data::RecordAccess access{manager};
  std::string logFileName = data::kLogFileName;
  RateReadFaults fs;
  data::ChartFiles charts{fs};
  HelpRowTerminal term;
  tui::Screen screen;
  tui::ScreenConfig mainConfig{};
  tui::Dialogs dialogs;
  int quits = 0;
  RuntimeErrorHandler errors{dialogs, [this] { ++quits; }};
  printer::TestPrinterPorts printers;
  data::ShipmentRecord currentEntry = data::BlankShipmentRecord();
  int16_t currentIndex = 1;
  int16_t historyMode = 0;
};

// ---- the small day ----

// Nine entries: residential ground with declared value, oversize commercial ground with Ground
// Track, a COD letter in zone 12, a letter in zone 23 (no letter rate), a Canadian package with
// a call tag, a residential 2nd Day Air package, a COD Next Day Air package declared at 100.50,
// a 3 Day Select package and a COD commercial ground package.
class SmallDayTest : public ManifestTest {
 protected:
  SmallDayTest() {
    charts.PrinterSetup.StandardPrinterType = kPrinterEpson;
    SetRate(5, 12, "4.40");
    SetRate(5, 10, "4.10");
    SetRate(3, 10, "3.50");
    SetRate(3, 30, "6.00");
    SetRate(14, 5, "11.00");
    SetRate(52, 8, "14.00");
    SetRate(24, 2, "20.00");
    SetRate(34, 6, "9.50");

    data::ShipmentRecord e1 = Entry("1001", "BAKER SUPPLY", 5, 12);
    e1.Residential = 1;
    e1.DeclaredValue = Dollars("250.00");
    data::ShipmentRecord e2 = Entry("1002", "CORNER DELI", 3, 10);
    e2.Oversize = 1;
    e2.GroundTrac = 1;
    data::ShipmentRecord e3 = Entry("1003", "DOCS EXPRESS", 12, 99);
    e3.CodAmount = Dollars("45.00");
    data::ShipmentRecord e4 = Entry("1004", "EAST BANK", 23, 99);
    data::ShipmentRecord e5 = Entry("1005", "MAPLE LEAF LTD", 52, 8);
    SetField(e5.Address, "45 KING ST W");
    SetField(e5.City, "TORONTO");
    SetField(e5.State, "ONTARIO");
    SetField(e5.Zip, "M5A 1A1");
    e5.CallTag = 1;
    data::ShipmentRecord e6 = Entry("1006", "FOX HOME", 14, 5);
    e6.Residential = 1;
    data::ShipmentRecord e7 = Entry("1007", "GRAND HOTEL", 24, 2);
    e7.CodAmount = Dollars("100.00");
    e7.DeclaredValue = Dollars("100.50");
    data::ShipmentRecord e8 = Entry("1008", "HILL FARMS", 34, 6);
    data::ShipmentRecord e9 = Entry("1009", "IRON WORKS", 5, 10);
    e9.CodAmount = Dollars("20.00");
    // Inserted out of order: the manifest lists them by reference number.
    for (const auto& e : {e9, e1, e5, e2, e3, e8, e4, e6, e7}) Insert(e);
  }

  static std::string Details() {
    return Lines({
        Detail("1001", "BAKER SUPPLY", "12 ELM ST", "CHICAGO", "IL", "60601 ",
               "  5 12   4.90    0.00  250.00    "),
        Detail("1002", "CORNER DELI", "12 ELM ST", "CHICAGO", "IL", "60601 ",
               "  3 10   6.75    0.00    0.00 XX "),
        Detail("1003", "DOCS EXPRESS", "12 ELM ST", "CHICAGO", "IL", "60601 ",
               " 12LTR   9.00   45.00    0.00    "),
        Detail("1004", "EAST BANK", "12 ELM ST", "CHICAGO", "IL", "60601 ",
               " 23LTR   0.00    0.00    0.00    "),
        Detail("1005", "MAPLE LEAF LTD", "45 KING ST W", "TORONTO", "ON", "M5A1A1",
               " 52  8  14.00    0.00    0.00   X"),
        Detail("1006", "FOX HOME", "12 ELM ST", "CHICAGO", "IL", "60601 ",
               " 14  5  11.00    0.00    0.00    "),
        Detail("1007", "GRAND HOTEL", "12 ELM ST", "CHICAGO", "IL", "60601 ",
               " 24  2  20.00  100.00  100.50    "),
        Detail("1008", "HILL FARMS", "12 ELM ST", "CHICAGO", "IL", "60601 ",
               " 34  6   9.50    0.00    0.00    "),
        Detail("1009", "IRON WORKS", "12 ELM ST", "CHICAGO", "IL", "60601 ",
               "  5 10   4.10   20.00    0.00    "),
    });
  }

  static std::string ShipperBlock() {
    return Lines({Pad("ACME WIDGETS", 40) + Sp(67) + "SHIPPER NUMBER AB 123-456",
                  Pad("100 FACTORY RD", 40) + Sp(68) + "PICKUP RECORD 123 456 78",
                  Pad("SPRINGFIELD IL 62701", 40), " ", "SHIP DATE: 12-20-2026", " "});
  }

  static std::string ClassSummary() {
    const std::string l = Sp(11);
    return Lines({
        l + "========== CLASS SUMMARY ==========  ==== EXTRA FEE SUMMARY ====",
        l + "--CLASS--  COUNT    WEIGHT  ZN CHGS  ---TYPE---  UNITS      FEES",
        l + "GRND RES       1        12     4.90  COD             3      7.50",
        l + "GRND CMRCL     3        28    24.85  DECLR VAL       2      0.50",
        l + "2ND DAY        2         5    20.00  CALL TAGS       1      3.00",
        l + "NEXT DAY       2         2    20.00  ",
        l + "3 DAY          1         6     9.50  ",
        l + "           -----    ------  -------              -----  --------",
        l + "TOTALS         9        53    79.25  TOTALS          6     11.00   UPS TOTAL REVENUE        90.25",
    });
  }

  // A row of the record book summary: the label, then the five values as written out, then
  // the AOD columns, always zero.
  static std::string BookRow(const std::string& label, const std::string& pieces,
                             const std::string& weight, const std::string& charges,
                             const std::string& cods, const std::string& codFees) {
    return Sp(11) + Pad(label, 27) + pieces + Sp(10) + weight + Sp(10) + charges + Sp(10) + cods +
           " " + codFees + Sp(10) + "    0      0.00";
  }

  static std::string RecordBookSummary() {
    return ShipperBlock() +
           Lines({
               Sp(59) + "SHIPPING RECORD BOOK SUMMARY",
               " ",
               Sp(10) + "EXTRA VALUE UNITS   2 AT .25 TOTALS     0.50",
               " ",
               Sp(10) + "ZONE" + Sp(23) + "PIECES" + Sp(9) + "WEIGHT" + Sp(12) + "CHARGES" + Sp(7) +
                   "NO COD'S   CHARGES" + Sp(7) + "NO AOD'S   CHARGES",
               BookRow("2", "    0", "    0", "     0.00", "    0", "     0.00"),
               BookRow("3", "    1", "   10", "     6.75", "    0", "     0.00"),
               BookRow("4", "    0", "    0", "     0.00", "    0", "     0.00"),
               BookRow("5", "    2", "   22", "     9.00", "    1", "     2.50"),
               BookRow("6", "    0", "    0", "     0.00", "    0", "     0.00"),
               BookRow("7", "    0", "    0", "     0.00", "    0", "     0.00"),
               BookRow("8", "    0", "    0", "     0.00", "    0", "     0.00"),
               BookRow("CANADA", "    1", "    8", "    14.00", "    0", "     0.00"),
               BookRow("NEXT DAY AIR PKGS", "    1", "    2", "    20.00", "    1", "     2.50"),
               BookRow("NEXT DAY AIR LTRS", "    1", "    0", "     0.00", "    1", "     2.50"),
               BookRow("2ND DAY AIR PKGS", "    2", "    5", "    20.00", "    0", "     0.00"),
               BookRow("3DAY SELECT PKGS", "    1", "    6", "     9.50", "    0", "     0.00"),
               " ",
               BookRow("TOTALS", "    9", "   53", "    79.25", "    3", "     7.50"),
               " ",
               Sp(11) + "NUMBER OF CALL TAGS   1 AT   3.00 TOTALS    3.00",
               " ",
               Sp(11) + "TOTAL CHARGES     90.25",
               " ",
           }) +
           ClassSummary();
  }

  static std::string ZoneRow(const std::string& zone, const std::string& pieces,
                             const std::string& weight, const std::string& charges) {
    return Sp(11) + zone + Sp(zone.size() == 1 ? 16 : 15) + pieces + Sp(6) + weight + Sp(5) + charges;
  }

  static std::string ManifestSummary() {
    return Lines({Sp(59) + "UPS SHIPPING MANIFEST SUMMARY", " "}) + ShipperBlock() +
           Lines({
               "TYPE SERVICE:",
               " ",
               Sp(10) + "ZONE" + Sp(13) + "PIECES" + Sp(5) + "WEIGHT" + Sp(7) + "CHARGES",
               ZoneRow("2", "    0", "    0", "     0.00"),
               ZoneRow("3", "    1", "   10", "     6.75"),
               ZoneRow("4", "    0", "    0", "     0.00"),
               ZoneRow("5", "    2", "   22", "    12.00"),
               ZoneRow("6", "    0", "    0", "     0.00"),
               ZoneRow("7", "    0", "    0", "     0.00"),
               ZoneRow("8", "    0", "    0", "     0.00"),
               ZoneRow("12", "    1", "    0", "    11.50"),
               ZoneRow("14", "    1", "    5", "    11.00"),
               ZoneRow("23", "    1", "    0", "     0.00"),
               ZoneRow("24", "    1", "    2", "    22.50"),
               ZoneRow("34", "    1", "    6", "     9.50"),
               ZoneRow("52", "    1", "    8", "    17.00"),
               Sp(11) + "TOTALS" + Sp(11) + "    9" + Sp(6) + "   53" + Sp(5) + "    90.25" + Sp(10),
               " ",
               Sp(23) + "NUMBER OF GROUNDTRAC PACKAGES     1",
               " ",
               Sp(23) + "NUMBER OF COD'S                   3" + Sp(25) + "COD CHARGES          7.50",
               " ",
               Sp(75) + "   UPS TOTAL REVENUE        90.25",
               " ",
           }) +
           ClassSummary();
  }
};

TEST_F(SmallDayTest, WithPrintAltManfTheRevenueLineAndTheRecordBookSummaryComeFirst) {
  charts.ShipperSetup.OptionFlags = data::kOptionPrintAltManifest;
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("90.25"));
  const std::string expected =
      "\x0f\r\n" + Header("PAGE  1") + Details() +
      Lines({Sp(92) + "UPS TOTAL REVENUE" + Sp(10) + "     90.25"}) + "\f" + RecordBookSummary() +
      "\f" + ManifestSummary() + "\x12\x1bP\r\n\f";
  ExpectSameBytes(Printed(), expected);
  EXPECT_EQ(printers.Opens(), 1);
  EXPECT_EQ(printers.Closes(), 1);
  // The first page's heading is marked with the pickup record number; no other page is.
  using Mark = printer::TestPrinterPorts::Job::Mark;
  EXPECT_EQ(printers.Jobs()[0].Barcodes, (std::vector<Mark>{{0, "12345678"}}));
  // The file is left at its last entry.
  EXPECT_EQ(FieldText(currentEntry.ReferenceNo), "1009       ");
}

// Laid out as a rendering port does, the first page carries the pickup record number beside
// its heading (above the column heads, over no character) and no other page carries one; it
// reads back at 203 dpi. Printer type none too, whose pages are laid out again condensed.
TEST_F(SmallDayTest, TheFirstPageCarriesThePickupRecordNumberBesideItsHeading) {
  charts.ShipperSetup.OptionFlags = data::kOptionPrintAltManifest;
  const bool zbar = printer::testing::HaveZbarImg();
  for (int type : {kPrinterEpson, printer::kPrinterUnknown}) {
    charts.PrinterSetup.StandardPrinterType = static_cast<int16_t>(type);
    ReportContext ctx = Ctx();
    PrintManifest(ctx, "12-20-2026", 12345678);
    const auto& job = printers.Jobs().back();
    std::vector<printer::BarcodeMark> marks;
    for (const auto& mark : job.Barcodes) marks.push_back(printer::testing::MarkOf(mark.Offset, mark.Data));
    for (printer::PaperSize paper : {printer::PaperSize::Letter, printer::PaperSize::A4}) {
      SCOPED_TRACE(std::string(printer::PaperSizeName(paper)) + " type " + std::to_string(type));
      const printer::PageLayout layout =
          printer::LayOutPages(job.Bytes, printer::PageFormatOf(job.Format, paper), marks);
      ASSERT_EQ(layout.Pages.size(), 3u);
      ASSERT_EQ(layout.Pages[0].Barcodes.size(), 1u);
      EXPECT_TRUE(layout.Pages[1].Barcodes.empty());
      EXPECT_TRUE(layout.Pages[2].Barcodes.empty());
      const printer::PlacedBarcode& b = layout.Pages[0].Barcodes[0];
      EXPECT_EQ(b.Symbol.Data, "12345678");
      EXPECT_EQ(b.BarHeight, printer::kBarcodeBarHeight);
      EXPECT_EQ(printer::testing::Covered(layout, layout.Pages[0], b), "");
      // The heading: the control line, the title, shipper, address and page lines, the ship
      // date and the blank lines around it (lines 0 to 7); the column heads start on line 8.
      EXPECT_LE(b.Y + b.Height(), printer::kPageMargin + 8 * printer::kLineHeight);
      if (!zbar) continue;
      std::string png, why;
      ASSERT_TRUE(printer::RenderPng(layout, 0, png, why, 203)) << why;
      EXPECT_EQ(printer::testing::ReadBarcodes(png), std::vector<std::string>{"12345678"});
    }
  }
  if (!zbar) GTEST_SKIP() << printer::testing::kNoZbarImg;
}

TEST_F(SmallDayTest, WithoutPrintAltManfOnlyTheManifestSummaryFollows) {
  // The other option bits change nothing here.
  charts.ShipperSetup.OptionFlags = static_cast<int16_t>(~data::kOptionPrintAltManifest);
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("90.25"));
  const std::string expected = "\x0f\r\n" + Header("PAGE  1") + Details() + "\f" + ManifestSummary() +
                               "\x12\x1bP\r\n\f";
  ExpectSameBytes(Printed(), expected);
}

// ---- pages and subtotals ----

TEST_F(ManifestTest, FortyEightEntriesFillOnePageAndTheFortyNinthStartsPageTwo) {
  SetRate(5, 10, "4.10");
  const std::string line = "  5 10   4.10    0.00    0.00    ";
  InsertGround(1001, 48, 10);
  {
    ReportContext ctx = Ctx();
    EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("196.80"));
    std::string expected = "\r\n" + Header("PAGE  1");
    for (int ref = 1001; ref <= 1048; ++ref) expected += Lines({Ground(ref, line)});
    // The full page is not followed by a page holding only a header: the summary comes next.
    expected += "\f" + Lines({Sp(59) + "UPS SHIPPING MANIFEST SUMMARY"});
    ExpectSameBytes(Printed().substr(0, expected.size()), expected);
    EXPECT_EQ(Printed().find("PAGE  2"), std::string::npos);
  }
  InsertGround(1049, 1, 10);
  const size_t before = Printed().size();
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("200.90"));
  std::string expected = "\r\n" + Header("PAGE  1");
  for (int ref = 1001; ref <= 1048; ++ref) expected += Lines({Ground(ref, line)});
  expected += "\f" + Header("PAGE  2") + Lines({Ground(1049, line)}) + "\f" +
              Lines({Sp(59) + "UPS SHIPPING MANIFEST SUMMARY"});
  ExpectSameBytes(Printed().substr(before, expected.size()), expected);
}

// A new installation's printer type (0, no control codes) sends the manifest's 132-column lines
// in normal pitch; its printed pages (the pdf port, shiplog-files render) are laid out condensed
// and lose no character at the page's edge, on letter and on a4.
TEST_F(ManifestTest, ItsPagesForPrinterTypeNoneKeepEveryCharacter) {
  SetRate(5, 10, "4.10");
  InsertGround(1001, 50, 10);
  ReportContext ctx = Ctx();
  ASSERT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("205.00"));
  const std::string bytes = Printed();
  size_t printable = 0;
  for (unsigned char c : bytes) printable += c > ' ' && c != 0x7f;
  for (printer::PaperSize paper : {printer::PaperSize::Letter, printer::PaperSize::A4}) {
    const printer::PageLayout layout = printer::LayOutPages(bytes, {.PrinterType = 0, .Paper = paper});
    size_t placed = 0;
    for (const printer::Page& page : layout.Pages) placed += page.Chars.size();
    EXPECT_EQ(placed, printable) << printer::PaperSizeName(paper);
    std::string text;  // page 1's characters, line by line
    int line = 0;
    for (const printer::PlacedChar& c : layout.Pages.at(0).Chars) {
      for (; line < c.Line; ++line) text += '\n';
      text += static_cast<char>(c.Code);
    }
    EXPECT_NE(text.find("UPSSHIPPINGMANIFEST"), std::string::npos) << text;
    EXPECT_NE(text.find("PAGE1\n"), std::string::npos) << text;  // the right end of its line
  }
}

TEST_F(ManifestTest, EveryHundredItemsGetTheirSubtotalAndAnEmptyLine) {
  SetRate(5, 10, "4.10");
  SetRate(5, 12, "4.40");
  InsertGround(1001, 100, 10);  // 100 x 4.10
  InsertGround(1101, 100, 12);  // 100 x 4.40
  InsertGround(1201, 5, 10);    // no subtotal for the last five
  charts.ShipperSetup.OptionFlags = data::kOptionPrintAltManifest;
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("870.50"));
  const std::string ten = "  5 10   4.10    0.00    0.00    ";
  const std::string twelve = "  5 12   4.40    0.00    0.00    ";
  std::string expected = "\r\n" + Header("PAGE  1");
  auto details = [&](int from, int to) {
    for (int ref = from; ref <= to; ++ref) expected += Lines({Ground(ref, ref < 1101 || ref > 1200 ? ten : twelve)});
  };
  // Pages 1 and 2 hold 48 entries each; page 3 entries 97-100, the subtotal, then 101-142 (its
  // line count reaches 48 with 46 entries and the two subtotal lines).
  details(1001, 1048);
  expected += "\f" + Header("PAGE  2");
  details(1049, 1096);
  expected += "\f" + Header("PAGE  3");
  details(1097, 1100);
  expected += Lines({Sp(80) + "SUB-TOTAL FOR 100 ITEMS" + Sp(15) + "    410.00", " "});
  details(1101, 1142);
  expected += "\f" + Header("PAGE  4");
  details(1143, 1190);
  expected += "\f" + Header("PAGE  5");
  details(1191, 1200);
  expected += Lines({Sp(80) + "SUB-TOTAL FOR 100 ITEMS" + Sp(15) + "    440.00", " "});
  details(1201, 1205);
  expected += Lines({Sp(92) + "UPS TOTAL REVENUE" + Sp(10) + "    870.50"}) + "\f";
  ExpectSameBytes(Printed().substr(0, expected.size()), expected);
}

// ---- stops ----

TEST_F(ManifestTest, AnInvalidZoneStopsThePrintingAndReturnsMinusOne) {
  SetRate(5, 10, "4.10");
  const struct {
    int Zone;
    int Weight;
  } cases[] = {{0, 10}, {1, 30}, {100, 10}, {-3, 10}, {150, 99}, {-1, 99}};
  for (const auto& c : cases) {
    data::CloseAllRecordFiles(access);
    ASSERT_EQ(data::CreateLogFile(access, logFileName), 0);
    ASSERT_EQ(data::OpenRecordFile(access, logFileName, 0, 246, 246), 0);
    InsertGround(1001, 1, 10);
    Insert(Entry("1002", "BAD ZONE CO", c.Zone, c.Weight));
    InsertGround(1003, 1, 10);
    const size_t before = Printed().size();
    ASSERT_TRUE(term.PushScript("<Wait 100><Enter>"));
    ReportContext ctx = Ctx();
    EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("-1.00")) << c.Zone;
    EXPECT_EQ(dialogs.MessageLines[1], "- WARNING -");
    EXPECT_EQ(dialogs.MessageLines[2], "Reference #1002        contains an INVALID ZONE.");
    EXPECT_EQ(dialogs.MessageLines[3], "The invalid zone must be corrected before a valid pickup record");
    EXPECT_EQ(dialogs.MessageLines[4], "can be generated.  Printing has been terminated!");
    // What was printed stays printed; the entry itself is not listed, no summary follows.
    ExpectSameBytes(Printed().substr(before), "\r\n" + Header("PAGE  1") +
                                   Lines({Ground(1001, "  5 10   4.10    0.00    0.00    ")}) +
                                   "\r\n\f");
    EXPECT_EQ(printers.Closes(), printers.Opens());
    EXPECT_EQ(FieldText(currentEntry.ReferenceNo), "1002       ");
  }
}

TEST_F(ManifestTest, ALetterInZoneZeroIsListedNotStopped) {
  Insert(Entry("1001", "LETTER CO", 0, 99));
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), 0);
  const std::string printed = Printed();
  EXPECT_NE(printed.find(Detail("1001", "LETTER CO", "12 ELM ST", "CHICAGO", "IL", "60601 ",
                                "  0LTR   0.00    0.00    0.00    ") + "\r\n"),
            std::string::npos);
  // Zone 0 is never listed in the zone table; the letter counts as a 2nd Day Air piece.
  EXPECT_NE(printed.find("\r\n" + Sp(11) + "TOTALS" + Sp(11) + "    1" + Sp(6) + "    0" + Sp(5) +
                         "     0.00" + Sp(10) + "\r\n"),
            std::string::npos);
  EXPECT_NE(printed.find("\r\n" + Sp(11) + "2ND DAY        1         0     0.00  CALL TAGS       0      0.00\r\n"),
            std::string::npos);
}

TEST_F(ManifestTest, AFailedReadOfTheFileStopsTheManifestInsteadOfEndingIt) {
  SetRate(5, 10, "4.10");
  InsertGround(1001, 3, 10);
  manager.FailNext(2, recman::kIoError);  // the read after the second entry
  ASSERT_TRUE(term.PushScript("<Wait 100><Enter>"));
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("-1.00"));
  const std::string line = "  5 10   4.10    0.00    0.00    ";
  ExpectSameBytes(Printed(), "\r\n" + Header("PAGE  1") + Lines({Ground(1001, line), Ground(1002, line)}) +
                                 "\r\n\f");
  EXPECT_EQ(printers.Closes(), 1);
}

TEST_F(ManifestTest, ADayLongerThanOneRunOfReadsListsEveryEntryOnceInKeyOrder) {
  // The log book is read a run of entries ahead of the printing: a day of several runs, and a
  // read failing in the middle of a run, print exactly the entries read before it.
  SetRate(5, 10, "4.10");
  InsertGround(1001, 130, 10);
  const std::string numbers = "  5 10   4.10    0.00    0.00    ";
  for (const int failAt : {0, 120, 50}) {
    if (failAt != 0) {
      manager.FailNext(failAt, recman::kIoError);
      ASSERT_TRUE(term.PushScript("<Wait 100><Enter>"));
    }
    const size_t before = Printed().size();
    ReportContext ctx = Ctx();
    const Money revenue = PrintManifest(ctx, "12-20-2026", 12345678);
    const std::string printed = Printed().substr(before);
    const int listed = failAt == 0 ? 130 : failAt;
    EXPECT_EQ(revenue, failAt == 0 ? Dollars("533.00") : Dollars("-1.00")) << failAt;
    size_t at = 0;
    for (int ref = 1001; ref < 1001 + listed; ++ref) {
      const size_t found = printed.find(Ground(ref, numbers) + "\r\n", at);
      ASSERT_NE(found, std::string::npos) << ref << " after a failure at " << failAt;
      at = found + 1;
    }
    EXPECT_EQ(printed.find("BULK " + std::to_string(1001 + listed) + " "), std::string::npos) << failAt;
    EXPECT_EQ(printed.find("SUMMARY") == std::string::npos, failAt != 0) << failAt;
    EXPECT_EQ(FieldText(currentEntry.ReferenceNo), std::to_string(1000 + listed) + "       ");
  }
}

// The copy lists the entries it printed, as stored, in key order; a copy told which entries to
// take prints, totals and counts only those (an entry stored after the first copy, one with an
// invalid zone included, is not the day's), and its progress line counts them.
TEST_F(ManifestTest, ACopyListsWhatItPrintedAndTakesOnlyTheEntriesItIsGiven) {
  SetRate(5, 10, "4.10");
  InsertGround(1001, 3, 10);
  std::vector<std::string> listed = {"stale"};
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678, {.Listed = &listed}), Dollars("12.30"));
  EXPECT_EQ(listed, (std::vector<std::string>{"1001       ", "1002       ", "1003       "}));

  InsertGround(1000, 1, 10);
  Insert(Entry("1004", "BAD ZONE CO", 0, 10));
  const std::vector<std::string> only = listed;
  std::vector<std::string> second;
  term.HelpRows.clear();
  const size_t before = Printed().size();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678, {.Copy = 2, .Copies = 2, .Listed = &second, .Only = &only}),
            Dollars("12.30"));
  EXPECT_EQ(second, only);
  const std::string printed = Printed().substr(before);
  EXPECT_EQ(printed.find("BULK 1000 "), std::string::npos);
  EXPECT_EQ(printed.find("BAD ZONE CO"), std::string::npos);
  EXPECT_NE(printed.find(Ground(1003, "  5 10   4.10    0.00    0.00    ")), std::string::npos);
  ASSERT_FALSE(term.HelpRows.empty());
  EXPECT_EQ(term.HelpRows[0], Pad(" Printing manifest copy 2 of 2: 0 of 3 entries", 80));
}

TEST_F(ManifestTest, ARateReadThatFailsIsRetriedThroughTheRuntimeErrorDialog) {
  SetRate(5, 10, "4.10");
  InsertGround(1001, 1, 10);
  fs.FailReads(1, sys::kErrDeviceIo);
  ASSERT_TRUE(term.PushScript("<Wait 100><Enter>"));
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("4.10"));
  EXPECT_EQ(dialogs.MessageLines[1], "Device I/O error");
  EXPECT_NE(Printed().find(Lines({Ground(1001, "  5 10   4.10    0.00    0.00    ")})), std::string::npos);
  EXPECT_EQ(quits, 0);
}

TEST_F(ManifestTest, APrinterFaultResendsOnlyTheFailedLine) {
  SetRate(5, 10, "4.10");
  InsertGround(1001, 2, 10);
  // Writes: the control line, the ten header lines, then the first detail line.
  printers.FailWrite(12, sys::kErrOutOfPaper);
  ASSERT_TRUE(term.PushScript("<Wait 100><Enter>"));
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("8.20"));
  EXPECT_EQ(dialogs.MessageLines[1], "Printer out of paper-Reset Printer to Continue!");
  const std::string line = "  5 10   4.10    0.00    0.00    ";
  const std::string expected = "\r\n" + Header("PAGE  1") + Lines({Ground(1001, line), Ground(1002, line)}) + "\f";
  ExpectSameBytes(Printed().substr(0, expected.size()), expected);
  EXPECT_EQ(quits, 0);
}

// ---- what the charges leave out ----

TEST_F(ManifestTest, EntriesTheChargeFormulaDoesNotPriceShowNoNegativeShipCharge) {
  SetRate(5, 10, "4.10");
  // A COD letter with a call tag in zone 4 has no letter rate: its total is 0.00 with no fee in
  // it, so the ship charge is 0.00, not minus the fees.
  data::ShipmentRecord letter = Entry("1001", "NO RATE LETTER", 4, 99);
  letter.CodAmount = Dollars("10.00");
  letter.CallTag = 1;
  // A weight beyond the rate record prices at 0.00.
  data::ShipmentRecord heavy = Entry("1002", "TOO HEAVY", 5, 75);
  data::ShipmentRecord none = Entry("1003", "NO WEIGHT", 5, 0);
  for (const auto& e : {letter, heavy, none}) Insert(e);
  ReportContext ctx = Ctx();
  // R: the COD and call tag fees of the letter only (2.50 + 3.00), no class charges.
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("5.50"));
  const std::string expected =
      "\r\n" + Header("PAGE  1") +
      Lines({Detail("1001", "NO RATE LETTER", "12 ELM ST", "CHICAGO", "IL", "60601 ",
                    "  4LTR   0.00   10.00    0.00   X"),
             Detail("1002", "TOO HEAVY", "12 ELM ST", "CHICAGO", "IL", "60601 ",
                    "  5 75   0.00    0.00    0.00    "),
             Detail("1003", "NO WEIGHT", "12 ELM ST", "CHICAGO", "IL", "60601 ",
                    "  5  0   0.00    0.00    0.00    ")}) +
      "\f";
  ExpectSameBytes(Printed().substr(0, expected.size()), expected);
  // Zone 5: two pieces, 75 pounds (weights below 81 count), no charges.
  EXPECT_NE(Printed().find("\r\n" + Sp(11) + "5" + Sp(16) + "    2" + Sp(6) + "   75" + Sp(5) + "     0.00\r\n"),
            std::string::npos);
}

TEST_F(ManifestTest, FieldsNeverFilledInPrintAsBlanks) {
  SetRate(5, 10, "4.10");
  data::ShipmentRecord e = data::BlankShipmentRecord();  // zero bytes everywhere
  std::memcpy(e.ReferenceNo, "1001", 4);
  std::memcpy(e.Zip, "60601", 5);
  std::memcpy(e.Company, "FORM\fFEED", 9);  // a control byte must not feed paper
  e.Zone = 5;
  e.Weight = 10;
  Insert(e);
  std::memset(&charts.ShipperSetup.ShipperName, 0, sizeof charts.ShipperSetup.ShipperName);
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("4.10"));
  const std::vector<std::string> lines = SplitLines(Printed());
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[2], Sp(40) + Sp(68) + "SHIPPER NUMBER AB 123-456");
  EXPECT_EQ(lines[11], Detail("1001", "FORM FEED", "", "", "", "60601 ", "  5 10   4.10    0.00    0.00    "));
}

// ---- big totals ----

TEST_F(ManifestTest, AFortyThousandPoundDayPrintsItsWeightsInFull) {
  SetRate(5, 40, "12.00");
  InsertGround(10001, 1000, 40);
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), Dollars("12000.00"));
  const std::string printed = Printed();
  auto has = [&](const std::string& line) {
    EXPECT_NE(printed.find("\r\n" + line + "\r\n"), std::string::npos) << line;
  };
  // 1,000 pieces of 40 pounds: 40,000 pounds in the zone table, its total and the class summary.
  has(Sp(11) + "5" + Sp(16) + " 1000" + Sp(6) + "40000" + Sp(5) + " 12000.00");
  has(Sp(11) + "TOTALS" + Sp(11) + " 1000" + Sp(6) + "40000" + Sp(5) + " 12000.00" + Sp(10));
  // 12,000.00 is a digit too wide for "####.##": it takes one of the two blanks before it.
  has(Sp(11) + "GRND CMRCL  1000     40000 12000.00  DECLR VAL       0      0.00");
  has(Sp(11) + "TOTALS      1000     40000 12000.00  TOTALS          0      0.00   UPS TOTAL REVENUE     12000.00");
  // 1,000 entries and ten subtotals of two lines: 22 pages.
  EXPECT_NE(printed.find("PAGE 22\r\n"), std::string::npos);
  EXPECT_EQ(printed.find("PAGE 23"), std::string::npos);
}

TEST_F(ManifestTest, AHundredThousandPackageDayPrintsEveryTotalWithoutAnOverflowMark) {
  // 100,000 packages of 70 pounds at 99.99, each with a COD, a declared value of 600.00 and a
  // call tag: six-digit counts, seven-digit weights, revenue in the millions.
  SetRate(5, 70, "99.99");
  data::ShipperSetup& s = charts.ShipperSetup;
  s.CodCharge = Dollars("4.50");
  s.InsuranceRate = Dollars("0.35");
  s.CallTagCharge = Dollars("3.00");
  s.OptionFlags = data::kOptionPrintAltManifest;
  for (int i = 100000; i < 200000; ++i) {
    data::ShipmentRecord e = Entry(std::to_string(i), "BULK", 5, 70);
    e.CodAmount = Dollars("10.00");
    e.DeclaredValue = Dollars("600.00");
    e.CallTag = 1;
    Insert(e);
  }
  ReportContext ctx = Ctx();
  const Money revenue = PrintManifest(ctx, "12-20-2026", 12345678);
  // 99.99 + 4.50 + 5 x 0.35 + 3.00 a package.
  EXPECT_EQ(revenue, Dollars("10924000.00"));
  const std::string printed = Printed();
  const size_t mark = printed.find('%');
  EXPECT_EQ(mark, std::string::npos) << printed.substr(mark == std::string::npos ? 0 : mark - 60, 120);
  auto has = [&](const std::string& line) {
    EXPECT_NE(printed.find("\r\n" + line + "\r\n"), std::string::npos) << line;
  };
  has(Sp(11) + "5" + Sp(15) + "100000" + Sp(4) + "7000000" + Sp(3) + "10924000.00");
  has(Sp(11) + "GRND CMRCL 100000   7000000 9999000.00  DECLR VAL  500000 175000.00");
  has(Sp(10) + "EXTRA VALUE UNITS 500000 AT .35 TOTALS 175000.00");
  // Page numbers past 99 keep the header line 133 characters wide.
  has(Pad("SPRINGFIELD IL 62701", 40) + Sp(84) + "PAGE 1000");
}

// ---- progress ----

TEST_F(ManifestTest, TheHelpRowShowsTheProgressAndComesBackAfterwards) {
  SetRate(5, 10, "4.10");
  InsertGround(1001, 120, 10);
  const std::string help = Pad(" THE HELP LINE OF THE MENU", 80);
  tui::PrintAt(screen, help, 25, 1, 0x30);
  tui::Present(screen);
  term.HelpRows.clear();
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678, {.Copy = 1, .Copies = 2}), Dollars("492.00"));
  const std::vector<std::string> expected = {
      Pad(" Printing manifest copy 1 of 2: 0 of 120 entries", 80),
      Pad(" Printing manifest copy 1 of 2: 50 of 120 entries", 80),
      Pad(" Printing manifest copy 1 of 2: 100 of 120 entries", 80),
      help,
  };
  EXPECT_EQ(term.HelpRows, expected);
  EXPECT_EQ(term::DisplayRowText(screen.Display(), 25), help);
  std::string attrs;
  for (int i = 0; i < 80; ++i) attrs += "30";
  EXPECT_EQ(term::DisplayRowAttrs(screen.Display(), 25), attrs);
  EXPECT_EQ(screen.SavedWindowCount(), 0u);
}

TEST_F(ManifestTest, TheProgressRowComesBackAfterAStopToo) {
  InsertGround(1001, 1, 10);
  Insert(Entry("1002", "BAD ZONE CO", 0, 10));
  const std::string help = Pad(" THE HELP LINE", 80);
  tui::PrintAt(screen, help, 25, 1, 0x30);
  ASSERT_TRUE(term.PushScript("<Wait 100><Enter>"));
  ReportContext ctx = Ctx();
  EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 1), Dollars("-1.00"));
  EXPECT_EQ(term::DisplayRowText(screen.Display(), 25), help);
  EXPECT_EQ(screen.SavedWindowCount(), 0u);
}

TEST(ManifestText, ProgressLine) {
  const struct {
    ManifestOptions Options;
    int64_t Done, Total;
    const char* Text;
  } cases[] = {
      {{}, 340, 1250, "Printing manifest: 340 of 1,250 entries"},
      {{.Copy = 1, .Copies = 2}, 0, 7, "Printing manifest copy 1 of 2: 0 of 7 entries"},
      {{.Copy = 2, .Copies = 2}, 1000000, 1234567, "Printing manifest copy 2 of 2: 1,000,000 of 1,234,567 entries"},
      {{.Copy = 1, .Copies = 0}, 999, 1000, "Printing manifest: 999 of 1,000 entries"},
      {{}, 50, -1, "Printing manifest: 50 entries"},
  };
  for (const auto& c : cases) EXPECT_EQ(ManifestProgressText(c.Options, c.Done, c.Total), c.Text);
}

TEST(ManifestText, PickupRecordNumberInGroups) {
  const struct {
    int32_t Number;
    const char* Text;
  } cases[] = {
      {12345678, "123 456 78"}, {10000000, "100 000 00"}, {99999999, "999 999 99"},
      // Shorter numbers show each digit once.
      {1234567, "123 456 7"},   {1234, "123 4"},          {5, "5"},
      {0, "0"},                 {-42, "-42"},             {2147483647, "214 748 3647"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPickupRecordNo(c.Number), c.Text) << c.Number;
}

TEST(ManifestText, DetailLineZipCodes) {
  const struct {
    const char* Zip;  // as stored, 7 characters
    const char* Printed;
  } cases[] = {
      {"60601  ", "60601 "},
      {"M5A 1A1", "M5A1A1"},   // the blank in the middle of a postal code is dropped
      {"K1A 0B1", "K1A0B1"},
      {"1234567", "123567"},   // longer than five: characters 1-3 and 5-7
      {"6060   ", "6060  "},
      {"       ", "      "},
  };
  for (const auto& c : cases) {
    data::ShipmentRecord e = data::BlankShipmentRecord();
    std::memset(&e, ' ', 149);  // text fields before the zip, blank
    std::memcpy(e.Zip, c.Zip, 7);
    e.Zone = 5;
    e.Weight = 1;
    const std::string line = ManifestDetailLine(e, 0);
    ASSERT_EQ(line.size(), 133u);
    EXPECT_EQ(line.substr(94, 6), c.Printed) << c.Zip;
  }
}

}  // namespace
}  // namespace shiplog::reports
