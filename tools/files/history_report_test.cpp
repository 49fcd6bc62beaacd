// shiplog-files report: the figures of a small history worked out by hand, as CSV and as the
// text of the PDF's pages; a part of the history; the bucket by the range's length; what is
// shown without bills or packages; the errors; the same report on PostgreSQL.
#include "tools/files/history_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/dates.h"
#include "core/text.h"
#include "platform/printer/pdf_test_support.h"
#include "platform/recman/postgres_test_support.h"
#include "tools/files/files_test_support.h"

namespace shiplog::files {
namespace {

// Twelve packages of three days (none on Wednesday 01-06), four services, COD on five, ACME
// five times; four bills, two of them on the last day.
constexpr const char* kHistoryCsv =
    "ReferenceNo,Company,Attention,Zone,Weight,CodAmount,PickupRecordNo,PickupDate\r\n"
    "A01,ACME,,2,5,0,100,01-04-2027\r\n"
    "A02,ACME,,5,12,50.00,100,01-04-2027\r\n"
    "A03,BOLT,,22,99,0,100,01-04-2027\r\n"     // a Next Day Air letter
    "A04,ACME,,12,3,0,100,01-04-2027\r\n"
    "A05,CITY,,3,8,19.95,100,01-04-2027\r\n"
    "A06,BOLT,,4,2,0,101,01-05-2027\r\n"
    "A07,ACME,,22,6,100.00,101,01-05-2027\r\n"
    "A08,,Jane Roe,54,1,0,101,01-05-2027\r\n"  // no company: the person is the consignee
    "A09,ACME,,7,20,25.50,102,01-07-2027\r\n"
    "A10,BOLT,,12,99,0,102,01-07-2027\r\n"     // a 2nd Day Air letter
    "A11,CITY,,2,4,0,103,01-07-2027\r\n"
    "A12,DUNE,,8,30,10.05,103,01-07-2027\r\n";
// BillPickupRecordNo repeats the history's PickupRecordNo, one bill for each pickup. The totals
// add up to 211.00, and the two bills of 01-07-2027 come together as one day's revenue: 15.00 +
// 4.75 = 19.75.
constexpr const char* kBillsCsv =
    "BillPickupRecordNo,BillPickupDate,BillTotal\r\n"
    "100,01-04-2027,123.45\r\n"
    "101,01-05-2027,67.80\r\n"
    "102,01-07-2027,15.00\r\n"
    "103,01-07-2027,4.75\r\n";
// The address and the city line hold commas, so they are quoted to stay one field each. The PDF
// test expects each back as one line of text, without the quotes.
constexpr const char* kShipperCsv =
    "ShipperName,ShipperAddress,ShipperCityStateZip\r\n"
    "Acme Widgets,\"1 Main St, Suite 2\",\"Chicago, IL 60601\"\r\n";

// The figures of the whole history, worked out by hand from the rows above: per day the
// packages, the bills' totals, the COD packages and amounts; Ground is A01 A02 A05 A06 A09 A11
// A12, 2nd Day Air A04 A10, Next Day Air A03 A07, Canada A08.
constexpr const char* kWholeHistory =
    "section,name,packages,revenue,cod_packages,cod_amount\r\n"
    "total,01-04-2027 to 01-07-2027,12,211.00,5,205.50\r\n"
    "day,01-04-2027,5,123.45,2,69.95\r\n"
    "day,01-05-2027,3,67.80,1,100.00\r\n"
    "day,01-06-2027,0,0.00,0,0.00\r\n"
    "day,01-07-2027,4,19.75,2,35.55\r\n"
    "service,Ground,7,,4,105.50\r\n"
    "service,3 Day Select,0,,0,0.00\r\n"
    "service,2nd Day Air,2,,0,0.00\r\n"
    "service,Next Day Air,2,,1,100.00\r\n"
    "service,Canada,1,,0,0.00\r\n"
    "consignee,ACME,5,,3,175.50\r\n"
    "consignee,BOLT,3,,0,0.00\r\n"
    "consignee,CITY,2,,1,19.95\r\n"
    "consignee,DUNE,1,,1,10.05\r\n"
    "consignee,Jane Roe,1,,0,0.00\r\n";

// Gives each test a fresh site directory with the history, the bills and the shipper settings
// already loaded. In arguments and CSV paths "@" stands for that directory. Tests that need
// another state change it after SetUp, by removing a file or loading another one.
class HistoryReport : public ScratchDirToolTest {
 protected:
  // The base class goes first, since the steps after it write into the scratch directory. The data
  // goes in through the tool's own commands, so the report reads files written by the same engine
  // code that it reads them with.
  void SetUp() override {
    ScratchDirToolTest::SetUp();
    Load("UPSHist.Dat", kHistoryCsv);
    Load("UPSBill.Dat", kBillsCsv);
    Write("shipper.csv", kShipperCsv);
    const RunResult r = Run({"import-shipper", "@", "@/shipper.csv"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
  }

  // Writes the CSV beside the record file, then loads it with the tool. `file` may name a
  // subdirectory, which has to exist already. A failed ASSERT leaves only this helper: the caller
  // carries on with its next statement, with the failure recorded.
  void Load(const std::string& file, const std::string& csv) {
    Write(file + ".csv", csv);
    const RunResult r = Run({"load", "@/" + file, "@/" + file + ".csv"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
  }

  // The report as CSV on standard output, with `options`.
  RunResult Csv(std::vector<std::string> options = {}) {
    // Inserted at the front, because the command word has to come first and DIR right after it. No
    // OUT is named, which is what sends the CSV to standard output.
    options.insert(options.begin(), {"report", "@", "--csv"});
    return Run(options);
  }
};

// The lines of the pages: the words of one baseline, left to right, one blank between them.
std::vector<std::string> PageLines(const std::string& pdf) {
  std::vector<std::string> lines;
  for (const printer::testing::PdfPage& page : printer::testing::ReadPdfPages(pdf)) {
    // The rows are built anew for each page, so text at the same height on two pages is never
    // joined. The height is rounded to a whole unit to bring words of slightly different YMax
    // together. The pointers stay valid because the pages outlive the loop body and their words
    // are not changed.
    std::map<long, std::vector<const printer::testing::PdfWord*>> rows;
    for (const printer::testing::PdfWord& w : page.Words) rows[std::lround(w.YMax)].push_back(&w);
    for (auto& [y, words] : rows) {
      // A label and its value may be drawn far apart and in any order, so the words are sorted by
      // their left edge before they are joined. That is how a bar's label and its figure become
      // "Mon 01-04-2027 5".
      std::sort(words.begin(), words.end(), [](auto* a, auto* b) { return a->XMin < b->XMin; });
      std::string line;
      for (const auto* w : words) line += (line.empty() ? "" : " ") + w->Text;
      lines.push_back(line);
    }
  }
  return lines;
}

// Compares whole lines, not parts of them: "Packages 12" is not found in a line that reads
// "Packages 120", nor in one that has picked up a neighbouring word.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// No range is given, so it comes from the history itself: its first and last days, 01-04 and
// 01-07. Wednesday 01-06 still gets a row of zeros. Standard error has to stay empty, since twelve
// entries are far below the first progress line.
TEST_F(HistoryReport, TheCsvHoldsTheFiguresWorkedOutByHand) {
  const RunResult r = Csv();
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, kWholeHistory);
  EXPECT_EQ(r.err, "");
  // The same into a file, which says what it holds.
  const RunResult file = Run({"report", "@", "@/figures.csv", "--csv"});
  EXPECT_EQ(file.code, kExitOk) << file.err;
  EXPECT_EQ(Read("figures.csv"), kWholeHistory);
  // The row count includes the header: 1 header, 1 total, 4 days, 5 services and 5 consignees make
  // 16. With OUT named, standard output carries this summary in place of the table.
  EXPECT_EQ(file.out, Path("figures.csv") + ": 16 rows (12 packages, 01-04-2027 to 01-07-2027 by day)\n");
}

// A consignee's name outside ASCII (stored in code page 437) reads in the CSV as it reads in a
// dump of the history: converted to UTF-8 once.
class HistoryReportNames : public ScratchDirToolTest {};

TEST_F(HistoryReportNames, ANameOutsideAsciiIsWrittenAsTheDumpWritesIt) {
  // The name is spelled in UTF-8 bytes. A hex escape takes in every hex digit that follows it, so
  // each one here is followed by a character that is not one: a blank, "N" or "L". A name with a
  // letter from A to F in that place would need the literal split.
  Write("h.csv",
        "ReferenceNo,Company,Zone,Weight,PickupRecordNo,PickupDate\r\n"
        "A01,CAF\xc3\x89 NO\xc3\xabL,2,5,100,01-04-2027\r\n");
  ASSERT_EQ(Run({"load", "@/UPSHist.Dat", "@/h.csv"}).code, kExitOk);
  const RunResult r = Run({"report", "@", "--csv"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  // The pattern ends after the package count, so the test does not depend on the revenue cell,
  // which is empty here because this site has no bills.
  EXPECT_NE(r.out.find("consignee,CAF\xc3\x89 NO\xc3\xabL,1,"), std::string::npos) << r.out;
}

TEST_F(HistoryReport, ThePdfPagesHoldTheSameFigures) {
  if (!printer::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const RunResult r = Run({"report", "@", "@/history.pdf"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, Path("history.pdf") + ": 2 pages (letter; 12 packages, 01-04-2027 to 01-07-2027 by day)\n");
  const std::string pdf = Read("history.pdf");
  const std::vector<printer::testing::PdfPage> pages = printer::testing::ReadPdfPages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  // Letter paper, 8.5 by 11 inches, in points of 1/72 inch: 612 by 792.
  EXPECT_EQ(pages[0].Width, 612);
  EXPECT_EQ(pages[0].Height, 792);
  const std::vector<std::string> lines = PageLines(pdf);
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  // The shares are of the 12 packages: 7 / 12 = 58.3%, 2 / 12 = 16.7%, 1 / 12 = 8.3%. Ground,
  // Canada and the days are looked for twice, once as a chart bar and once as a table row, so the
  // two forms must differ in text to prove that both were drawn.
  for (const char* line : {
           "Shipping history", "Acme Widgets", "1 Main St, Suite 2", "Chicago, IL 60601",
           "From 01-04-2027 to 01-07-2027 (4 days), by day.",
           // the totals
           "Packages 12", "Revenue $211.00", "Bills 4", "COD packages 5", "COD amounts $205.50",
           "Days shipped 3", "Busiest day 01-04-2027 (5)",
           // the bars of the charts: label and value
           "Mon 01-04-2027 5", "Tue 01-05-2027 3", "Wed 01-06-2027 0", "Thu 01-07-2027 4",
           "Mon 01-04-2027 $123.45", "Thu 01-07-2027 $19.75", "Ground 7 (58.3%)", "Canada 1 (8.3%)",
           // the service table, the consignees, the days
           "Ground 7 58.3% 4 $105.50", "3 Day Select 0 0.0% 0 $0.00", "2nd Day Air 2 16.7% 0 $0.00",
           "Next Day Air 2 16.7% 1 $100.00", "Canada 1 8.3% 0 $0.00", "1 ACME 5 3 $175.50",
           "2 BOLT 3 0 $0.00", "3 CITY 2 1 $19.95", "4 DUNE 1 1 $10.05", "5 Jane Roe 1 0 $0.00",
           "Mon 01-04-2027 5 $123.45 2 $69.95", "Tue 01-05-2027 3 $67.80 1 $100.00",
           "Wed 01-06-2027 0 $0.00 0 $0.00", "Thu 01-07-2027 4 $19.75 2 $35.55",
           "Acme Widgets - shipping history 01-04-2027 to 01-07-2027 page 1 of 2"}) {
    // EXPECT rather than ASSERT, so that one run reports every line that is not there, along with
    // the text that was found.
    EXPECT_TRUE(HasLine(lines, line)) << "no line \"" << line << "\" in\n" << all;
  }
  // The packages chart's scale: whole packages, 0 to the busiest day's 5.
  EXPECT_TRUE(HasLine(lines, "packages 0 1 2 3 4 5")) << all;
}

// Both ends are included, and the two dates are written in the two accepted forms. Days and
// services without packages keep their rows of zeros, while consignees without a package in the
// range (CITY, DUNE) drop out. The three that are left tie at one package and are ordered by name.
TEST_F(HistoryReport, ARangeTakesOnlyItsDays) {
  const RunResult r = Csv({"--from", "01-05-2027", "--to", "2027-01-06"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out,
            "section,name,packages,revenue,cod_packages,cod_amount\r\n"
            "total,01-05-2027 to 01-06-2027,3,67.80,1,100.00\r\n"
            "day,01-05-2027,3,67.80,1,100.00\r\n"
            "day,01-06-2027,0,0.00,0,0.00\r\n"
            "service,Ground,1,,0,0.00\r\n"
            "service,3 Day Select,0,,0,0.00\r\n"
            "service,2nd Day Air,0,,0,0.00\r\n"
            "service,Next Day Air,1,,1,100.00\r\n"
            "service,Canada,1,,0,0.00\r\n"
            "consignee,ACME,1,,1,100.00\r\n"
            "consignee,BOLT,1,,0,0.00\r\n"
            "consignee,Jane Roe,1,,0,0.00\r\n");
  // One open end: the history's last day.
  const RunResult tail = Csv({"--from=01-07-2027"});
  EXPECT_NE(tail.out.find("total,01-07-2027 to 01-07-2027,4,19.75,2,35.55\r\n"), std::string::npos) << tail.out;
}

// The rows of one section of a report's CSV, by their names.
std::vector<std::string> SectionNames(const std::string& csv, const std::string& section) {
  // Takes the text between the first and the second comma. For "day,01-04-2027,5,..." the section
  // is 3 long, so the name starts at 4 and the next comma is at 14, which gives 10 characters.
  // Quoted names are not understood, so this suits only sections whose names hold no comma, such
  // as the dates of the buckets.
  std::vector<std::string> names;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(section + ",", 0) == 0) names.push_back(line.substr(section.size() + 1, line.find(',', section.size() + 1) - section.size() - 1));
  }
  return names;
}

TEST_F(HistoryReport, TheBucketFollowsTheLengthOfTheRange) {
  // The rows sit on both sides of the limits. 01-01 to 03-03 is 31 + 28 + 3 = 62 days, still
  // daily. The whole of 2027 is 365 days, still weekly, and its Mondays run from 12-28-2026 to
  // 12-27-2027, which is 53. 12-15-2026 to 12-31-2027 is 17 + 365 = 382 days, so monthly. In the
  // week and month rows one bucket holds the entire history, hence the same figures.
  const struct {
    const char* from;
    const char* to;
    const char* section;
    size_t rows;
    const char* first;  // the first bucket's first day
    const char* busiest;  // the bucket that holds the history, as its row
  } cases[] = {
      {"01-01-2027", "03-03-2027", "day", 62, "01-01-2027", "day,01-04-2027,5,123.45,2,69.95"},
      // 63 days are weeks, from Monday: 12-28-2026 holds the first days of January.
      {"01-01-2027", "03-04-2027", "week", 10, "12-28-2026", "week,01-04-2027,12,211.00,5,205.50"},
      {"01-01-2027", "12-31-2027", "week", 53, "12-28-2026", "week,01-04-2027,12,211.00,5,205.50"},
      {"12-15-2026", "12-31-2027", "month", 13, "12-01-2026", "month,01-01-2027,12,211.00,5,205.50"},
      {"01-01-2020", "12-31-2029", "month", 120, "01-01-2020", "month,01-01-2027,12,211.00,5,205.50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    const RunResult r = Csv({"--from", c.from, "--to", c.to});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const std::vector<std::string> names = SectionNames(r.out, c.section);
    ASSERT_EQ(names.size(), c.rows) << r.out;
    EXPECT_EQ(names.front(), c.first);
    // The line end is part of the pattern, so the last amount has to match in full and not just by
    // its first digits.
    EXPECT_NE(r.out.find(std::string(c.busiest) + "\r\n"), std::string::npos) << r.out;
  }
}

TEST(ReportBuckets, StartsOfDaysWeeksAndMonths) {
  // The edges of the calendar: both ends of a week, a week and a month that cross into another
  // year, a February of 29 days, and a 31st whose next month is shorter.
  const struct {
    const char* day;
    ReportBucket bucket;
    const char* start;
    const char* next;
  } cases[] = {
      {"01-07-2027", ReportBucket::Day, "01-07-2027", "01-08-2027"},
      {"01-04-2027", ReportBucket::Week, "01-04-2027", "01-11-2027"},  // a Monday
      {"01-10-2027", ReportBucket::Week, "01-04-2027", "01-11-2027"},  // a Sunday
      {"01-01-2027", ReportBucket::Week, "12-28-2026", "01-04-2027"},
      {"02-28-2028", ReportBucket::Month, "02-01-2028", "03-01-2028"},
      {"12-31-2027", ReportBucket::Month, "12-01-2027", "01-01-2028"},
      {"01-31-2027", ReportBucket::Month, "01-01-2027", "02-01-2027"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    const int32_t start = BucketStart(DateToDays(c.day), c.bucket);
    EXPECT_EQ(DaysToDate(start), c.start);
    // NextBucketStart gets the bucket's start, as its contract asks, and not the day itself.
    EXPECT_EQ(DaysToDate(NextBucketStart(start, c.bucket)), c.next);
  }
  const int32_t first = DateToDays("01-01-2027");
  // Both ends of a range count, so `first + 61` is a range of 62 days, the last daily one, and
  // `first + 365` is 366 days, the last weekly one.
  EXPECT_EQ(BucketForRange(first, first), ReportBucket::Day);
  EXPECT_EQ(BucketForRange(first, first + 61), ReportBucket::Day);
  EXPECT_EQ(BucketForRange(first, first + 62), ReportBucket::Week);
  EXPECT_EQ(BucketForRange(first, first + 365), ReportBucket::Week);
  EXPECT_EQ(BucketForRange(first, first + 366), ReportBucket::Month);
}

// Starts from a blank record, so the fields not set here, such as Attention, cannot affect the
// result. Zone and weight are narrowed to the record's 16-bit fields, so keep them small. A `cod`
// of 0 makes a package without COD.
data::ShipmentRecord Entry(const char* company, int zone, int weight, int32_t day, Money cod = 0) {
  data::ShipmentRecord e = data::BlankShipmentRecord();
  SetField(e.Company, company);
  e.Zone = static_cast<int16_t>(zone);
  e.Weight = static_cast<int16_t>(weight);
  e.PickupDate = day;
  e.CodAmount = cod;
  return e;
}

TEST(HistoryFiguresBuilder, TheTenBusiestByCountThenNameAndOtherOnlyWhenUsed) {
  const int32_t day = DateToDays("01-04-2027");
  HistoryFiguresBuilder builder(day, day);
  // Twelve consignees: C01 once ... C12 twelve times, and K and L as often as C05.
  for (int n = 1; n <= 12; ++n) {
    const std::string name = "C" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    for (int i = 0; i < n; ++i) builder.AddEntry(Entry(name.c_str(), 2, 1, day));
  }
  // L is added before K, yet K must come first, which shows that ties are broken by name and not
  // by order of arrival. C12 to C06 take seven places and C05, K and L the last three, so C04 is
  // cut off.
  for (int i = 0; i < 5; ++i) builder.AddEntry(Entry("L", 2, 1, day));
  for (int i = 0; i < 5; ++i) builder.AddEntry(Entry("K", 2, 1, day));
  builder.AddEntry(Entry("OUTSIDE", 2, 1, day + 1));  // not a day of the range
  HistoryFigures f = builder.Finish();
  std::vector<std::string> names;
  for (const ReportConsignee& c : f.Busiest) names.push_back(c.Name + ":" + std::to_string(c.Tally.Packages));
  EXPECT_EQ(names, (std::vector<std::string>{"C12:12", "C11:11", "C10:10", "C09:9", "C08:8", "C07:7", "C06:6",
                                             "C05:5", "K:5", "L:5"}));
  // 1 + 2 + ... + 12 = 78 for the numbered names, plus 5 each for K and L. The entry outside the
  // range is not counted here either.
  EXPECT_EQ(f.Total.Packages, 78 + 10);
  EXPECT_EQ(FiguresCsv(f).find("service,Other"), std::string::npos);

  // A package not looked up yet (zone 0) is Other, which then shows.
  builder.AddEntry(Entry("C01", 0, 3, day, MoneyFromDollars(7)));
  f = builder.Finish();
  EXPECT_NE(FiguresCsv(f).find("service,Other,1,,1,7.00\r\n"), std::string::npos) << FiguresCsv(f);
}

TEST_F(HistoryReport, WithoutBillsTheRevenueIsNotRecordedRatherThanNil) {
  // SetUp has already loaded the bills. With the file gone, the revenue cells must be empty in the
  // CSV, since 0.00 would read as days that earned nothing.
  std::filesystem::remove(Path("UPSBill.Dat"));
  const RunResult r = Csv();
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_NE(r.out.find("total,01-04-2027 to 01-07-2027,12,,5,205.50\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("day,01-04-2027,5,,2,69.95\r\n"), std::string::npos) << r.out;
  // Returns instead of skipping, because the CSV half has been checked by now and a skip would
  // hide that.
  if (!printer::testing::HavePdfToText()) return;
  ASSERT_EQ(Run({"report", "@", "@/history.pdf"}).code, kExitOk);
  const std::vector<std::string> lines = PageLines(Read("history.pdf"));
  EXPECT_TRUE(HasLine(lines, "Revenue not recorded (no bills are kept)"));
  EXPECT_TRUE(HasLine(lines, "Mon 01-04-2027 5 - 2 $69.95"));
}

TEST_F(HistoryReport, ARangeWithoutPackagesSaysSoAndSucceeds) {
  // The bills exist but lie outside these days, so revenue is 0.00. The empty site further down
  // has no UPSBill.Dat at all, and there the same cell is blank.
  const RunResult csv = Csv({"--from", "02-01-2027", "--to", "02-02-2027"});
  EXPECT_EQ(csv.code, kExitOk) << csv.err;
  EXPECT_NE(csv.out.find("total,02-01-2027 to 02-02-2027,0,0.00,0,0.00\r\n"), std::string::npos) << csv.out;
  const RunResult r = Run({"report", "@", "@/empty.pdf", "--from", "02-01-2027", "--to", "02-02-2027"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, Path("empty.pdf") + ": 1 page (letter; 0 packages, 02-01-2027 to 02-02-2027 by day)\n");
  if (printer::testing::HavePdfToText()) {
    const std::vector<std::string> lines = PageLines(Read("empty.pdf"));
    EXPECT_TRUE(HasLine(lines, "Nothing was shipped or billed in this range."));
  }

  // A history with no entries at all, and no range asked for.
  std::filesystem::create_directory(Path("empty"));
  // A CSV with only its header makes a record file without entries. The file has to exist: a site
  // without UPSHist.Dat is an error, not an empty history.
  Load("empty/UPSHist.Dat", "ReferenceNo\r\n");
  const RunResult none = Run({"report", "@/empty", "--csv"});
  EXPECT_EQ(none.code, kExitOk) << none.err;
  EXPECT_EQ(none.out,
            "section,name,packages,revenue,cod_packages,cod_amount\r\n"
            "total,,0,,0,0.00\r\n"
            "service,Ground,0,,0,0.00\r\n"
            "service,3 Day Select,0,,0,0.00\r\n"
            "service,2nd Day Air,0,,0,0.00\r\n"
            "service,Next Day Air,0,,0,0.00\r\n"
            "service,Canada,0,,0,0.00\r\n");
  if (printer::testing::HavePdfToText()) {
    ASSERT_EQ(Run({"report", "@/empty", "@/none.pdf"}).code, kExitOk);
    EXPECT_TRUE(HasLine(PageLines(Read("none.pdf")), "The shipping history holds no packages."));
  }
}

TEST_F(HistoryReport, OutIsWrittenOverWholeAndNothingElseIsLeft) {
  Write("history.pdf", "an older report");
  const RunResult r = Run({"report", "@", "@/history.pdf"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(Read("history.pdf").rfind("%PDF-", 0), 0u);
  // The iterator does not return "." and "..", so a name that begins with a dot here would be a
  // real file left behind by the run. Subdirectories are not searched.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

TEST_F(HistoryReport, ErrorsNameWhatIsWrong) {
  // Kept to show after all the cases that the refused runs, one of which names the history as OUT,
  // left the file byte for byte as it was.
  const std::string history = Read("UPSHist.Dat");
  // "@" is filled in both in the arguments and in the expected messages. 2027-02-30 has the right
  // form but is no day of the calendar. "upshist.dat" differs from the site's file in case only
  // and must still be refused as OUT.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{"report", "@", "@/a.pdf", "--from", "13-45-2027"}, kExitUsage,
       "shiplog-files: report: --from \"13-45-2027\" is not a date (MM-DD-YYYY or YYYY-MM-DD)\n"},
      {{"report", "@", "@/a.pdf", "--to=2027-02-30"}, kExitUsage,
       "shiplog-files: report: --to \"2027-02-30\" is not a date (MM-DD-YYYY or YYYY-MM-DD)\n"},
      {{"report", "@", "@/a.pdf", "--to"}, kExitUsage, "shiplog-files: report: --to needs a date\n"},
      {{"report", "@", "@/a.pdf", "--from", "01-08-2027", "--to", "01-07-2027"}, kExitUsage,
       "shiplog-files: report: --from 01-08-2027 is after --to 01-07-2027\n"},
      {{"report", "@", "@/a.pdf", "--from", "01-01-2027", "--from", "01-02-2027"}, kExitUsage,
       "shiplog-files: report: --from given twice\n"},
      {{"report", "@"}, kExitUsage, "shiplog-files: report: OUT is missing (the PDF file to write)\n"},
      {{"report"}, kExitUsage, "shiplog-files: report: DIR is missing\n"},
      {{"report", "@", "@/a.pdf", "--page"}, kExitUsage, "shiplog-files: report: unknown option \"--page\"\n"},
      {{"report", "@", "@/upshist.dat"}, kExitUsage,
       "shiplog-files: report: @/upshist.dat is a file of the site @: not written over\n"},
      {{"report", "@/none", "@/a.pdf"}, kExitFile, "shiplog-files: report: @/none: no such directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : "");
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.code, c.code);
    std::string expected = c.err;
    // The search begins at the front after each replacement, so it ends only because the scratch
    // directory's path holds no "@" of its own.
    for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, dir_);
    EXPECT_EQ(r.err, expected);
  }
  // Checked once after all the cases: no refused run may have touched the history or left an
  // a.pdf.
  EXPECT_EQ(Read("UPSHist.Dat"), history);
  EXPECT_FALSE(std::filesystem::exists(Path("a.pdf")));

  // A directory without a history.
  std::filesystem::create_directory(Path("other"));
  // This directory exists but holds no history. The exit code is the same as for a directory that
  // does not exist, so the message is what tells the two apart.
  const RunResult missing = Run({"report", "@/other", "@/a.pdf"});
  EXPECT_EQ(missing.code, kExitFile);
  EXPECT_EQ(missing.err, "shiplog-files: report: " + Path("other") + "/UPSHist.Dat: no such record file\n");
}

TEST_F(HistoryReport, ALongHistoryShowsItsProgressOnStderr) {
  std::string csv = "ReferenceNo,Company,Zone,Weight,PickupDate\r\n";
  // Twice the interval gives exactly two progress lines. `i % 5` spreads the entries evenly over
  // 02-01 to 02-05, 4000 a day, and 02-05 then becomes the open end of the range.
  for (int i = 0; i < 2 * static_cast<int>(kReportProgressEvery); ++i) {
    csv += "L" + std::to_string(i) + ",ACME,2,1,02-0" + std::to_string(1 + i % 5) + "-2027\r\n";
  }
  Load("UPSHist.Dat", csv);
  const RunResult r = Csv({"--from", "02-01-2027"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.err, "UPSHist.Dat: 10000 entries read\nUPSHist.Dat: 20000 entries read\n");
  // Revenue is 0.00 and not empty: the fixture's bills are still there, but their days in January
  // lie before --from.
  EXPECT_NE(r.out.find("total,02-01-2027 to 02-05-2027,20000,0.00,0,0.00\r\n"), std::string::npos) << r.out;
}

TEST_F(HistoryReport, OnPostgresTheReportIsTheSame) {
  recman::testing::TestSchema schema;
  // A database that cannot be reached fails the test with the reason; it is not skipped.
  ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
  std::filesystem::create_directory(Path("site"));
  // RECMAN.CFG has to be in place before the first load, since it decides where the records go.
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the tool reads it.
  std::ofstream(Path("site/RECMAN.CFG")) << "engine = postgres\nconninfo = " << schema.conninfo() << "\n";
  Write("site/UPSHist.Dat.csv", kHistoryCsv);
  Write("site/UPSBill.Dat.csv", kBillsCsv);
  ASSERT_EQ(Run({"load", "@/site/UPSHist.Dat", "@/site/UPSHist.Dat.csv"}).code, kExitOk);
  ASSERT_EQ(Run({"load", "@/site/UPSBill.Dat", "@/site/UPSBill.Dat.csv"}).code, kExitOk);
  ASSERT_EQ(Run({"import-shipper", "@/site", "@/shipper.csv"}).code, kExitOk);
  // Proves that the load went to the database. Had a file been written here, the comparison below
  // could pass without PostgreSQL being used.
  EXPECT_FALSE(std::filesystem::exists(Path("site/UPSHist.Dat")));  // in the database
  const RunResult r = Run({"report", "@/site", "--csv"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  // The same expected text as for the record files, so any difference in row order, rounding or
  // character conversion between the engines shows up here.
  EXPECT_EQ(r.out, kWholeHistory);
  if (!printer::testing::HavePdfToText()) return;
  ASSERT_EQ(Run({"report", "@/site", "@/pg.pdf"}).code, kExitOk);
  const std::vector<std::string> lines = PageLines(Read("pg.pdf"));
  EXPECT_TRUE(HasLine(lines, "Acme Widgets"));
  EXPECT_TRUE(HasLine(lines, "Revenue $211.00"));
}

}  // namespace
}  // namespace shiplog::files
