// COD tags: the 21-line tag byte for byte with and without the package identification, the
// amount masks, a blank attention keeping the length, instructions never filled, the question
// that closes and reopens the printer and repeats the first tag of a run, the run over the log
// book, an entry without COD amount, and the ship date dialog.
#include "reports/cod_tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/printer/barcode_test_support.h"
#include "platform/printer/pdf_render.h"
#include "platform/printer/render_printer_port.h"
#include "reports/label_tag_test_support.h"

namespace shiplog::reports {
namespace {

using testing::B;
using testing::Consignee;
using testing::Lines;

const std::string kNormal = "\x12\x1bP\r\n";
const std::string kWideOn = std::string("\x12\x1bW\x01", 4) + "\r\n";
const std::string kWideOff = std::string("\x12\x1bW\x00", 4) + "\r\n";
const std::string kDate = "12-20-2026";

// The lines of a tag after its three head lines, for the fixture's shipper, a COD amount shown
// as `amount`, alternate control ALT0000001 and instructions FRAGILE.
std::vector<std::string> TagBody(const std::string& amount, const std::string& company = "BAKER INC") {
  return {" ",
          B(13) + "ACME SHIPPING" + B(27),
          B(13) + "12 DOCK RD" + B(30),
          B(13) + "CHICAGO IL 60601" + B(24),
          B(39) + amount + B(7) + amount,
          " ",
          " ",
          B(13) + "ALT0000001" + B(29) + "ALT0000001",
          " ",
          B(14) + "FRAGILE" + B(13) + B(4) + kDate + B(5) + kDate,
          " ",
          B(13) + company + B(30 - company.size()),
          B(13) + "JANE DOE" + B(22),
          B(13) + "5 ELM ST" + B(22),
          B(13) + "DENVER, CO  80202  ",
          " ",
          " ",
          " "};
}

// The tag with the shipper number in double width (Epson), "Pkg ID on COD" off.
std::string WideTag(const std::string& amount, const std::string& company = "BAKER INC") {
  return kWideOn + Lines({B(7) + "IL 123-456"}) + kWideOff + Lines(TagBody(amount, company));
}

data::ShipmentRecord CodEntry(const std::string& ref, Money amount, const std::string& company = "BAKER INC") {
  data::ShipmentRecord e = Consignee(ref, company);
  e.CodAmount = amount;
  SetField(e.AltControl, "ALT0000001");
  SetField(e.Instructions, "FRAGILE");
  return e;
}

size_t LineEnds(const std::string& bytes) {
  size_t n = 0;
  for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++n;
  return n;
}

class CodTagTest : public testing::ReportFixture {
 protected:
  // One tag of CurrentEntry on a channel of its own, confirmed from the start.
  std::string OneTag(printer::TestPrinterPorts& on) {
    ReportContext ctx = ContextOn(on);
    PrinterChannel channel(on, errors, charts.PrinterSetup, LogicalPrinter::CodTag);
    channel.Open();
    bool confirmed = true;
    PrintCodTag(ctx, kDate, channel, confirmed);
    channel.Close();
    return on.Printed("LPT2");
  }
};

TEST_F(CodTagTest, EachTagByteForByte) {
  const struct {
    const char* Name;
    int16_t Options;
    std::function<void(data::ShipmentRecord&)> Change;
    std::string Expected;
  } cases[] = {
      {"the shipper number in double width", 0, nullptr, WideTag("  12.50")},
      {"the package identification", data::kOptionPkgIdOnCod, nullptr,
       Lines({" ", B(10) + "PKG ID 1001" + B(7) + " IL 123-456", " "}) + Lines(TagBody("  12.50"))},
      {"the other options change nothing", static_cast<int16_t>(~data::kOptionPkgIdOnCod), nullptr,
       WideTag("  12.50")},
      {"a blank attention: the address one line higher and an empty line after the city", 0,
       [](data::ShipmentRecord& e) { SetField(e.Attention, ""); },
       kWideOn + Lines({B(7) + "IL 123-456"}) + kWideOff +
           Lines({" ", B(13) + "ACME SHIPPING" + B(27), B(13) + "12 DOCK RD" + B(30),
                  B(13) + "CHICAGO IL 60601" + B(24), B(39) + "  12.50" + B(7) + "  12.50", " ", " ",
                  B(13) + "ALT0000001" + B(29) + "ALT0000001", " ",
                  B(14) + "FRAGILE" + B(13) + B(4) + kDate + B(5) + kDate, " ", B(13) + "BAKER INC" + B(21),
                  B(13) + "5 ELM ST" + B(22), B(13) + "DENVER, CO  80202  ", " ", " ", " ", " "})},
      {"instructions never filled print as blanks", 0,
       [](data::ShipmentRecord& e) { std::memset(e.Instructions, 0, sizeof e.Instructions); },
       kWideOn + Lines({B(7) + "IL 123-456"}) + kWideOff +
           Lines({" ", B(13) + "ACME SHIPPING" + B(27), B(13) + "12 DOCK RD" + B(30),
                  B(13) + "CHICAGO IL 60601" + B(24), B(39) + "  12.50" + B(7) + "  12.50", " ", " ",
                  B(13) + "ALT0000001" + B(29) + "ALT0000001", " ",
                  B(14) + B(20) + B(4) + kDate + B(5) + kDate, " ", B(13) + "BAKER INC" + B(21),
                  B(13) + "JANE DOE" + B(22), B(13) + "5 ELM ST" + B(22), B(13) + "DENVER, CO  80202  ",
                  " ", " ", " "})},
      {"a province name is printed as it stands", 0,
       [](data::ShipmentRecord& e) { SetField(e.State, "ONTARIO"); },
       kWideOn + Lines({B(7) + "IL 123-456"}) + kWideOff +
           Lines({" ", B(13) + "ACME SHIPPING" + B(27), B(13) + "12 DOCK RD" + B(30),
                  B(13) + "CHICAGO IL 60601" + B(24), B(39) + "  12.50" + B(7) + "  12.50", " ", " ",
                  B(13) + "ALT0000001" + B(29) + "ALT0000001", " ",
                  B(14) + "FRAGILE" + B(13) + B(4) + kDate + B(5) + kDate, " ", B(13) + "BAKER INC" + B(21),
                  B(13) + "JANE DOE" + B(22), B(13) + "5 ELM ST" + B(22),
                  B(13) + "DENVER, ONTARIO  80202  ", " ", " ", " "})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    charts.ShipperSetup.OptionFlags = c.Options;
    current = CodEntry("1001", MoneyFromCents(1250));
    if (c.Change) c.Change(current);
    printer::TestPrinterPorts fresh;
    const std::string bytes = OneTag(fresh);
    EXPECT_EQ(bytes, c.Expected);
    EXPECT_EQ(LineEnds(bytes), 21u);  // every tag has the same length
  }
}

TEST_F(CodTagTest, TheAmountMasks) {
  const struct {
    Money Amount;
    const char* Shown;
  } cases[] = {
      {MoneyFromCents(1250), "  12.50"},
      {MoneyFromCents(999999), "9999.99"},
      {MoneyFromCents(5), "   0.05"},
      {MoneyFromCents(1), "   0.01"},
      {125001, "  12.50"},  // a stored amount finer than a cent is rounded to the mask
      {MoneyFromDollars(10000), "%10000.00"},
  };
  for (const auto& c : cases) {
    current = CodEntry("1001", c.Amount);
    printer::TestPrinterPorts fresh;
    const std::string bytes = OneTag(fresh);
    const std::string line = B(39) + c.Shown + B(7) + c.Shown + "\r\n";
    EXPECT_NE(bytes.find("\r\n" + line), std::string::npos) << c.Shown << "\n" << bytes;
  }
}

TEST_F(CodTagTest, OnALaserJetTheDoubleWidthLinesAreEmpty) {
  charts.PrinterSetup.CodPrinterType = 2;
  current = CodEntry("1001", MoneyFromCents(1250));
  printer::TestPrinterPorts fresh;
  EXPECT_EQ(OneTag(fresh), Lines({"", B(7) + "IL 123-456", ""}) + Lines(TagBody("  12.50")));
}

TEST_F(CodTagTest, NoReprintsTheTagAndTheChannelIsClosedAroundTheQuestion) {
  current = CodEntry("1001", MoneyFromCents(1250));
  // The date as proposed, then no, no, yes.
  Script("<Enter>nny");
  OneCodTag(context);
  // Three printings, each in a job of its own, and the job opened after the yes that the
  // command closes with nothing in it.
  EXPECT_EQ(JobBytes(), (std::vector<std::string>{WideTag("  12.50"), WideTag("  12.50"), WideTag("  12.50"), ""}));
  EXPECT_EQ(ports.Closes(), 4);
  for (const auto& job : ports.Jobs()) EXPECT_EQ(job.Port, "LPT2");
  EXPECT_EQ(term.PendingEvents(), 0u);
}

TEST_F(CodTagTest, APortThatWillNotOpenAgainAfterTheQuestionIsRetried) {
  current = CodEntry("1001", MoneyFromCents(1250));
  // The second open, after the yes, fails once; RETURN in the dialog opens it again.
  ports.FailOpen(2, sys::kErrDeviceUnavailable);
  Script("<Enter>y<Wait 200><Enter>");
  OneCodTag(context);
  EXPECT_EQ(dialogs.MessageLines[1], "Device unavailable");
  EXPECT_EQ(ports.OpenAttempts(), 3);
  EXPECT_EQ(JobBytes(), (std::vector<std::string>{WideTag("  12.50"), ""}));
  EXPECT_EQ(ports.Closes(), 2);
  EXPECT_EQ(quits, 0);
}

TEST_F(CodTagTest, AnEntryWithoutCodAmountOpensAndClosesThePrinterOnly) {
  for (Money amount : {Money{0}, -MoneyFromCents(1)}) {
    printer::TestPrinterPorts fresh;
    ReportContext ctx = ContextOn(fresh);
    current = CodEntry("1001", amount);
    Script("<Enter>");
    OneCodTag(ctx);
    EXPECT_EQ(fresh.Opens(), 1);
    EXPECT_EQ(fresh.Closes(), 1);
    EXPECT_EQ(fresh.Printed("LPT2"), "");
    EXPECT_EQ(term.PendingEvents(), 0u);
  }
}

class CodRunTest : public CodTagTest {
 protected:
  void SetUp() override {
    SeedLog({CodEntry("1003", MoneyFromDollars(5), "THIRD"), CodEntry("1002", 0, "SECOND"),
             CodEntry("1001", MoneyFromCents(1250), "FIRST")});
  }
};

TEST_F(CodRunTest, AllTagsSkipTheEntriesWithoutAmountAndAskAboutTheFirstOnly) {
  current = CodEntry("1002", 0, "SECOND");
  Script("<Enter>ny");
  CodTags(context);
  EXPECT_EQ(JobBytes(), (std::vector<std::string>{kNormal + WideTag("  12.50", "FIRST"), WideTag("  12.50", "FIRST"),
                                                  WideTag("   5.00", "THIRD")}));
  EXPECT_EQ(ports.Closes(), 3);
  EXPECT_EQ(term.PendingEvents(), 0u);
  EXPECT_EQ(Reference(), "1001");  // back on the lowest reference number
}

TEST_F(CodRunTest, EachTagIsMarkedWithItsReferenceNumberWhereItsLinesBegin) {
  current = CodEntry("1002", 0, "SECOND");
  Script("<Enter>y");
  CodTags(context);
  using Mark = printer::TestPrinterPorts::Job::Mark;
  ASSERT_EQ(ports.Jobs().size(), 2u);
  // The tag of 1001 starts after the opening line; the job opened after the question holds 1003.
  EXPECT_EQ(ports.Jobs()[0].Barcodes, (std::vector<Mark>{{kNormal.size(), "1001"}}));
  EXPECT_EQ(ports.Jobs()[1].Barcodes, (std::vector<Mark>{{0, "1003"}}));
}

TEST_F(CodRunTest, ALogBookWithoutCodPackagesPrintsOnlyTheOpeningLine) {
  data::CloseAllRecordFiles(access);
  SeedLog({CodEntry("1001", 0), CodEntry("1002", 0)});
  current = CodEntry("1002", 0);
  Script("<Enter>");
  CodTags(context);
  EXPECT_EQ(JobBytes(), std::vector<std::string>{kNormal});
  EXPECT_EQ(Reference(), "1001");
}

TEST_F(CodRunTest, ThePrintedDateIsTheOneEntered) {
  current = CodEntry("1001", MoneyFromCents(1250), "FIRST");
  // Stop in the dialog to look at it.
  Script("");
  EXPECT_THROW(OneCodTag(context), term::ScriptExhausted);
  const std::string all = term::DisplayText(screen.Display());
  EXPECT_NE(all.find("ENTER SHIPPING DATE"), std::string::npos) << all;
  EXPECT_NE(all.find("Enter the date that you would"), std::string::npos);
  EXPECT_NE(all.find("like to show on the shipping"), std::string::npos);
  EXPECT_NE(all.find("manifest that you are printing."), std::string::npos);
  EXPECT_NE(all.find("12-20-2026"), std::string::npos);
  EXPECT_EQ(ports.Opens(), 0);  // the date comes before the printer is opened

  // Another date typed over today's.
  printer::TestPrinterPorts fresh;
  ReportContext ctx = ContextOn(fresh);
  Script("01152027<Enter>y");
  OneCodTag(ctx);
  const std::string bytes = fresh.Printed("LPT2");
  EXPECT_NE(bytes.find(B(14) + "FRAGILE" + B(13) + B(4) + "01-15-2027" + B(5) + "01-15-2027\r\n"),
            std::string::npos)
      << bytes;
}


// Tags follow each other on the report paper, three to a page: each tag's barcode lies on the
// page and within the 21 lines where its own tag prints, and zbarimg reads every one of a page.
TEST_F(CodTagTest, SeveralTagsOnAPageEachCarryTheirOwnBarcodeWithinTheirLines) {
  std::vector<data::ShipmentRecord> entries;
  for (int n = 1001; n <= 1006; ++n) entries.push_back(CodEntry(std::to_string(n), MoneyFromDollars(n - 1000)));
  SeedLog(entries);
  current = entries[0];
  Script("<Enter>y");
  CodTags(context);
  ASSERT_EQ(ports.Jobs().size(), 2u);
  const auto& job = ports.Jobs()[1];  // the five tags after the question
  ASSERT_EQ(job.Barcodes.size(), 5u);
  std::vector<printer::BarcodeMark> marks;
  for (const auto& mark : job.Barcodes) marks.push_back(printer::testing::MarkOf(mark.Offset, mark.Data));
  const printer::PageLayout layout =
      printer::LayOutPages(job.Bytes, printer::PageFormatOf(job.Format, printer::PaperSize::Letter), marks);
  ASSERT_EQ(layout.Pages.size(), 2u);
  std::vector<std::vector<std::string>> perPage(2);
  for (size_t p = 0; p < layout.Pages.size(); ++p) {
    for (const printer::PlacedBarcode& b : layout.Pages[p].Barcodes) {
      SCOPED_TRACE(b.Symbol.Data);
      perPage[p].push_back(b.Symbol.Data);
      EXPECT_EQ(printer::testing::Covered(layout, layout.Pages[p], b), "");
      EXPECT_FALSE(b.Below);
      // Tag k (0 the first) prints on lines 21 k to 21 k + 20 of the job.
      const int k = std::stoi(b.Symbol.Data) - 1002;
      const double top = printer::kPageMargin + (21 * k - 63 * static_cast<int>(p)) * printer::kLineHeight;
      EXPECT_GE(b.Y, top);
      EXPECT_LE(b.Y + b.Height(), top + 21 * printer::kLineHeight);
    }
  }
  EXPECT_EQ(perPage, (std::vector<std::vector<std::string>>{{"1002", "1003", "1004"}, {"1005", "1006"}}));
  if (!printer::testing::HaveZbarImg()) GTEST_SKIP() << printer::testing::kNoZbarImg;
  for (size_t p = 0; p < 2; ++p) {
    std::string png, why;
    ASSERT_TRUE(printer::RenderPng(layout, p, png, why, 203)) << why;
    std::vector<std::string> read = printer::testing::ReadBarcodes(png);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, perPage[p]) << "page " << p + 1;
  }
}

}  // namespace
}  // namespace shiplog::reports
