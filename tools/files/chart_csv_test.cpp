// Tests of the chart CSV conversions: carrier zone charts (header names, prefix ranges, zone
// codes, no-service cells) collapsed into chart records, the Canadian chart, the rate chart with
// its Letter row, the shipper settings, and every problem reported with its line.
#include "tools/files/chart_csv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace shiplog::files {
namespace {

struct Entry {
  int low, high, ground, threeDay, secondDay, nextDay;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << e.low << "-" << e.high << ":" << e.ground << "/" << e.threeDay << "/" << e.secondDay
            << "/" << e.nextDay;
}

// The used records of a chart as plain values.
std::vector<Entry> Used(const UsZoneImport& r) {
  std::vector<Entry> out;
  for (size_t i = 0; i < r.records; ++i) {
    const data::ZoneChartEntry& e = r.chart[i];
    out.push_back(
        {e.ZipLow, e.ZipHigh, e.GroundZone, e.ThreeDayZone, e.SecondDayZone, e.NextDayZone});
  }
  return out;
}

std::vector<std::string> Problems(const CsvCheck& check) {
  std::vector<std::string> out;
  for (const CsvProblem& p : check.problems) out.push_back(ProblemText(p));
  return out;
}

UsZoneImport ReadUs(const std::string& csv, const UsZoneColumns& columns = {}) {
  std::istringstream in(csv);
  return ReadUsZoneCsv(in, columns);
}

// The program's zone for each code of a carrier's chart, and the codes that stand for none.
TEST(ZoneCodes, ThreeDigitServiceCodesMapToTheProgramsZones) {
  const struct {
    int code, zone;
  } cases[] = {{2, 2},    {8, 8},    {35, 35},  {12, 12},  {302, 32}, {308, 38},
               {202, 12}, {205, 12}, {208, 12}, {224, 14}, {225, 15}, {226, 16},
               {102, 22}, {108, 22}, {124, 24}, {126, 26}, {301, -1}, {309, -1},
               {242, -1}, {135, -1}, {400, -1}, {0, -1},   {999, -1}, {100, -1}};
  for (const auto& c : cases) EXPECT_EQ(ZoneFromCode(c.code), c.zone) << c.code;
}

// A chart as a carrier publishes it: title lines above the header, extra service columns that
// the program has no place for, ranges and single prefixes, zones with leading zeros and as
// three-digit service codes, and cells meaning "no service".
TEST(UsZoneCsv, ACarriersChart) {
  const std::string csv =
      "UPS Zone Chart,,,,,,\r\n"
      "Zones for \"Ground\" and air,,,\r\n"  // text above the header, whatever its quotes
      "For shipments from ZIP codes 606-00 to 606-99,,,,,,\r\n"
      "\r\n"
      "Dest. ZIP,Ground,3 Day Select,2nd Day Air,2nd Day Air A.M.,Next Day Air Saver,Next Day "
      "Air\r\n"
      "004-005,005,305,205,245,135,105\r\n"
      "006-009,-,-,224,-,-,124\r\n"
      "010-013,005,305,205,245,135,105\r\n"
      "014,5,35,12,,,22\r\n"
      "015-089,05,035,012,245,135,022\r\n"
      "090-099,,,,,,\r\n"
      "100-199,4,304,204,244,134,104\r\n"
      "DEST. ZIP,Ground,3 Day Select,2nd Day Air,2nd Day Air A.M.,Next Day Air Saver,"
      "Next Day Air\r\n"  // the header again, as on every page of a printed chart
      "967-968,n/a,N/A,226,,,126\r\n"
      "\"995 - 999\",NONE,--,226,,,126\r\n";
  UsZoneImport r = ReadUs(csv);
  ASSERT_TRUE(r.ok()) << ::testing::PrintToString(Problems(r));
  EXPECT_EQ(Used(r), (std::vector<Entry>{{4, 5, 5, 35, 12, 22},
                                         {6, 9, 0, 0, 14, 24},  // Alaska and Hawaii: air only
                                         {10, 89, 5, 35, 12, 22},
                                         {100, 199, 4, 34, 12, 22},
                                         {967, 968, 0, 0, 16, 26},
                                         {995, 999, 0, 0, 16, 26}}));
  EXPECT_EQ(r.prefixes, 2u + 4 + 80 + 100 + 2 + 5);  // 090-099 has no service at all
  for (size_t i = r.records; i < r.chart.size(); ++i) {
    EXPECT_EQ(r.chart[i].ZipLow, 0);
    EXPECT_EQ(r.chart[i].ZipHigh, 0);
    EXPECT_EQ(r.chart[i].GroundZone, 0);
  }
}

// Header names in any case and order ("UPS " in front is dropped); other names chosen on the
// command line, "none" for a service the chart does not have.
TEST(UsZoneCsv, ColumnsByNameInAnyCaseAndOrderOrNamedExplicitly) {
  UsZoneImport r = ReadUs(
      "NEXT DAY AIR,zip,ups ground,2ND  DAY AIR,3 day SELECT\n"
      "22,600-606,4,12,34\n");
  // The prefixes are in the second column here: without --zip the first column is read, and
  // that is the Next Day Air column.
  EXPECT_TRUE(r.columnsFault);
  EXPECT_EQ(Problems(r), std::vector<std::string>{
                             "line 1: column 1 cannot hold both the ZIP prefixes and the Next Day "
                             "Air zones (name the prefix column with --zip)"});

  UsZoneColumns columns;
  columns.zip = "ZIP";
  r = ReadUs("NEXT DAY AIR,zip,ups ground,2ND  DAY AIR,3 day SELECT\n22,600-606,4,12,34\n",
             columns);
  ASSERT_TRUE(r.ok()) << ::testing::PrintToString(Problems(r));
  EXPECT_EQ(Used(r), (std::vector<Entry>{{600, 606, 4, 34, 12, 22}}));

  columns = {};
  columns.zip = "Prefix";
  columns.service = {"Grnd", "none", "Blue", "Red"};
  r = ReadUs("Prefix,Red,Blue,Grnd,Ground\n010,22,12,3,7\n", columns);
  ASSERT_TRUE(r.ok()) << ::testing::PrintToString(Problems(r));
  EXPECT_EQ(Used(r), (std::vector<Entry>{{10, 10, 3, 0, 12, 22}}));

  // A named column that is not there, and a name given to two columns.
  columns = {};
  columns.service[0] = "Grnd";
  r = ReadUs("Dest. ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\n010,5,35,12,22\n", columns);
  EXPECT_TRUE(r.columnsFault);
  EXPECT_EQ(Problems(r),
            std::vector<std::string>{"no header row names the columns \"Grnd\", \"3 Day Select\", "
                                     "\"2nd Day Air\", \"Next Day Air\""});
  r = ReadUs("ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air,ground\n010,5,35,12,22,5\n");
  EXPECT_TRUE(r.columnsFault);
  EXPECT_EQ(Problems(r),
            std::vector<std::string>{"line 1: columns 2 and 6 are both named \"Ground\""});
}

// Neighbouring prefixes with the same four zones become one record, whatever the row order;
// a prefix not given, or given with no service at all, ends a record.
TEST(UsZoneCsv, AdjacentPrefixesWithTheSameZonesCollapse) {
  UsZoneImport r = ReadUs(
      "ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\n"
      "300-301,5,35,12,22\n"
      "100,2,32,12,22\n"
      "101-102,2,32,12,22\n"
      "103,2,32,12,22\n"
      "104,3,32,12,22\n"  // one zone differs
      "106,3,32,12,22\n"  // 105 is not given
      "107,-,-,-,-\n"     // no service
      "108,3,32,12,22\n"
      "302,5,35,12,22\n");
  ASSERT_TRUE(r.ok()) << ::testing::PrintToString(Problems(r));
  EXPECT_EQ(Used(r), (std::vector<Entry>{{100, 103, 2, 32, 12, 22},
                                         {104, 104, 3, 32, 12, 22},
                                         {106, 106, 3, 32, 12, 22},
                                         {108, 108, 3, 32, 12, 22},
                                         {300, 302, 5, 35, 12, 22}}));
  EXPECT_EQ(r.prefixes, 10u);
}

// 192 records fit; one more is refused with the count the chart would need.
TEST(UsZoneCsv, AChartBeyondTheRecordsIsRefusedWithTheCountNeeded) {
  auto alternating = [](int prefixes) {
    std::string csv = "ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\n";
    for (int p = 1; p <= prefixes; ++p)
      csv += std::to_string(p) + "," + (p % 2 ? "2" : "3") + ",,,\n";
    return csv;
  };
  UsZoneImport r = ReadUs(alternating(192));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.records, 192u);
  r = ReadUs(alternating(230));
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.columnsFault);
  EXPECT_EQ(Problems(r),
            std::vector<std::string>{"the chart needs 230 records; upszone.dat holds 192"});
}

// Each faulty row is named by its line (a quoted field over two lines counts both), and the
// whole input is checked: no chart comes back when any row is wrong.
TEST(UsZoneCsv, FaultsAreReportedWithTheirLines) {
  UsZoneImport r = ReadUs(
      "ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\n"  // 1
      "010,9,35,12,22\n"                                    // 2
      "011,5,33,13,22\n"                                    // 3
      "012,5,35,105,22\n"                                   // 4
      "013,5,35,12,five\n"                                  // 5
      "014,5,309,12,22\n"                                   // 6
      "\"0\n15\",5,35,12,22\n"                              // 7-8
      "020-019,5,35,12,22\n"                                // 9
      "021-030,5,35,12,22\n"                                // 10
      "030,5,35,12,22\n"                                    // 11
      "000,5,35,12,22\n"                                    // 12
      "040,5,\"3\"5,12,22\n"                                // 13
      "1000,5,35,12,22\n");                                 // 14
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.columnsFault);
  EXPECT_EQ(r.records, 0u);
  EXPECT_EQ(Problems(r),
            (std::vector<std::string>{
                "line 2: Ground zone \"9\" is not one of 2 to 8",
                "line 3: 2nd Day Air zone \"13\" is not one of 12, 14, 15, 16",
                "line 4: 2nd Day Air zone \"105\" (zone 22) is not one of 12, 14, 15, 16",
                "line 5: Next Day Air zone \"five\" is not a zone number",
                "line 6: 3 Day Select zone \"309\" stands for no zone of this program",
                "line 7: \"0\n15\" is not a ZIP prefix or a range of them (010, 004-005)",
                "line 9: the range \"020-019\" ends before it starts",
                "line 11: ZIP prefix 030 is already given on line 10",
                "line 13: text after a closing quote",
                "line 14: \"1000\" is not a ZIP prefix or a range of them (010, 004-005)",
                "line 12: ZIP prefix 000 cannot be a record of its own (a record 000-000 is an "
                "empty slot); give it with 001",
            }));
  // Prefix 000 with its neighbour is a record like any other.
  r = ReadUs("ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\n000-001,5,35,12,22\n");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(Used(r), (std::vector<Entry>{{0, 1, 5, 35, 12, 22}}));
}

// The written chart reads back to the same records.
TEST(UsZoneCsv, WrittenChartsReadBackTheSame) {
  UsZoneImport r = ReadUs(
      "ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\n"
      "004-005,5,35,12,22\n006,,,14,24\n010-089,5,35,12,22\n999,8,38,16,26\n");
  ASSERT_TRUE(r.ok());
  std::ostringstream out;
  WriteUsZoneCsv(out, r.chart);
  EXPECT_EQ(out.str(),
            "Dest. ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\r\n"
            "004-005,5,35,12,22\r\n006,-,-,14,24\r\n010-089,5,35,12,22\r\n999,8,38,16,26\r\n");
  UsZoneImport again = ReadUs(out.str());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(std::memcmp(again.chart.data(), r.chart.data(), sizeof r.chart), 0);
}

// --- Canada ---------------------------------------------------------------------------------

CanadaZoneImport ReadCanada(const std::string& csv, const CanadaZoneColumns& columns = {},
                            const CanadaZoneChart& old = {}) {
  std::istringstream in(csv);
  return ReadCanadaZoneCsv(in, columns, old);
}

std::vector<std::string> CanadaUsed(const CanadaZoneImport& r) {
  std::vector<std::string> out;
  for (size_t i = 0; i < r.records; ++i) {
    const data::CanadaZoneEntry& e = r.chart[i];
    out.push_back(std::string(e.PostalLow, 3) + "-" + std::string(e.PostalHigh, 3) + ":" +
                  std::to_string(e.CanadaZone));
  }
  return out;
}

TEST(CanadaZoneCsv, PostalRangesCollapseAndKeepTheFourthByte) {
  CanadaZoneChart old{};
  old[0].PostalHigh[3] = ' ';
  old[1].PostalHigh[3] = 'x';
  old[167].PostalHigh[3] = ' ';
  CanadaZoneImport r = ReadCanada(
      "Canada zones,,\n"
      "Postal Code,Standard,Express\n"
      "A0A-A9Z,54,89\n"
      "b0a - B9Z,054,89\n"  // follows A9Z: one record with it
      "G0A,53,\n"
      "G0B-G0R,53,\n"
      "G0T,53,\n"   // G0S is missing
      "H0A,-,87\n"  // no ground service
      "M5V,51,87\n",
      {}, old);
  ASSERT_TRUE(r.ok()) << ::testing::PrintToString(Problems(r));
  EXPECT_EQ(CanadaUsed(r),
            (std::vector<std::string>{"A0A-B9Z:54", "G0A-G0R:53", "G0T-G0T:53", "M5V-M5V:51"}));
  EXPECT_EQ(r.prefixes, 520u + 18 + 1 + 1);
  EXPECT_EQ(r.chart[0].PostalHigh[3], ' ');
  EXPECT_EQ(r.chart[1].PostalHigh[3], 'x');
  EXPECT_EQ(r.chart[2].PostalHigh[3], '\0');
  EXPECT_EQ(r.chart[167].PostalHigh[3], ' ');  // an unused record keeps it too
  EXPECT_EQ(r.chart[167].CanadaZone, 0);

  // The air zones by naming their column.
  r = ReadCanada("Postal Code,Standard,Express\nH0A,-,87\n", {"", "express"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(CanadaUsed(r), std::vector<std::string>{"H0A-H0A:87"});

  std::ostringstream out;
  WriteCanadaZoneCsv(out, r.chart);
  EXPECT_EQ(out.str(), "Postal Code,Zone\r\nH0A,87\r\n");
}

TEST(CanadaZoneCsv, FaultsAndOverflow) {
  CanadaZoneImport r = ReadCanada(
      "Postal,Zone\n"
      "A0A-A9Z,55\n"
      "M5,51\n"
      "B9Z-B0A,51\n"
      "A5A,51\n"
      "C0A,x\n");
  EXPECT_EQ(Problems(r),
            (std::vector<std::string>{
                "line 2: zone \"55\" is not one of 51 to 54, 87 to 89",
                "line 3: \"M5\" is not a postal prefix or a range of them (G0A, A0A-A9Z)",
                "line 4: the range \"B9Z-B0A\" ends before it starts",
                "line 6: zone \"x\" is not a zone number"}));
  r = ReadCanada("Postal,Zone\nA0A-A9Z,51\nA5A,52\n");
  EXPECT_EQ(Problems(r),
            std::vector<std::string>{"line 3: postal prefix A5A is already given on line 2"});
  r = ReadCanada("Postal,Ground zone\nA0A,51\n");
  EXPECT_TRUE(r.columnsFault);
  EXPECT_EQ(Problems(r),
            std::vector<std::string>{
                "no header row names the column \"Zone\", \"Ground\" or \"Standard\""});

  std::string csv = "Postal,Zone\n";
  for (int i = 0; i < 169; ++i) {
    csv += std::string(1, static_cast<char>('A' + i / 10)) + std::to_string(i % 10) + "A," +
           (i % 2 ? "51" : "52") + "\n";
  }
  r = ReadCanada(csv);
  EXPECT_EQ(Problems(r),
            std::vector<std::string>{"the chart needs 169 records; upsczone.dat holds 168"});
}

// --- rates ----------------------------------------------------------------------------------

RateImport ReadRates(const std::string& csv) {
  std::istringstream in(csv);
  return ReadRateCsv(in);
}

TEST(RateCsv, WeightsDownZonesAcrossWithDollarsAndSeparators) {
  RateImport r = ReadRates(
      "Weight,2,003,12,102,32\n"
      "1 lb,$7.50,8.1,\"$ 20.00\",30.5,9\n"
      "Letter,,,\"$1,009.50\",$12.00,0.00\n"  // zone 32 has no letter rate: 0.00 says nothing
      "70 Lbs.,\"$999.99\",,-,31.125,10\n");
  ASSERT_TRUE(r.ok()) << ::testing::PrintToString(Problems(r));
  ASSERT_EQ(r.zones.size(), 5u);
  EXPECT_EQ(r.zones[0].zone, 2);
  EXPECT_EQ(r.zones[3].zone, 22);
  EXPECT_EQ(r.zones[4].zone, 32);
  EXPECT_EQ(Money{r.zones[0].rates.Rate[0]}, MoneyFromCents(750));
  EXPECT_EQ(Money{r.zones[0].rates.Rate[69]}, MoneyFromCents(99999));
  EXPECT_EQ(Money{r.zones[1].rates.Rate[0]}, MoneyFromCents(810));
  EXPECT_EQ(Money{r.zones[1].rates.Rate[69]}, 0);
  EXPECT_EQ(Money{r.zones[3].rates.Rate[69]}, 311250);
  EXPECT_EQ(Money{r.zones[2].rates.Rate[1]}, 0);  // weight 2 not given
  EXPECT_EQ(r.weights, 2u);
  ASSERT_TRUE(r.letterRow);
  data::ShipperSetup setup{};
  setup.LetterRate14 = 5;
  ApplyLetterRates(setup, r);
  EXPECT_EQ(Money{setup.LetterRate12}, MoneyFromCents(100950));
  EXPECT_EQ(Money{setup.LetterRate22}, MoneyFromCents(1200));
  EXPECT_EQ(Money{setup.LetterRate14}, 5);  // not a column: kept
}

TEST(RateCsv, FaultsAreReportedWithLineAndColumn) {
  RateImport r = ReadRates(
      "Weight,2,9,12,13,2,99,22,32\n"  // 9, 13, 99: no place; 2 twice
      "1,7.50,1,12.3x,1,1,1\n"
      "71,1\n"
      "0,1\n"
      "2,\"1,000.00\",,-1,,,\n"
      "Letter,5.00,,\"10,000\"\n"
      "3,1,,1,,,,,,4\n"
      "1,2\n"
      "ten,1\n"
      "4,\"1,00\",,1.23456,,,,$,--\n");
  EXPECT_FALSE(r.columnsFault);
  EXPECT_EQ(
      Problems(r),
      (std::vector<std::string>{
          "line 1, column 3: \"9\" is not a zone of the rate chart",
          "line 1, column 5: \"13\" is not a zone of the rate chart",
          "line 1, column 6: zone 2 is already the zone of column 2",
          "line 1, column 7: \"99\" is not a zone of the rate chart",
          "line 2, column 4: \"12.3x\" is not an amount of money",
          "line 3, column 1: weight 71 is outside 1 to 70, the weights of the rate chart",
          "line 4, column 1: weight 0 is outside 1 to 70, the weights of the rate chart",
          "line 5, column 2: \"1,000.00\" is outside 0.00 to 999.99, the rates the chart holds",
          "line 5, column 4: \"-1\" is outside 0.00 to 999.99, the rates the chart holds",
          "line 6, column 2: zone 2 has no letter rate",
          "line 6, column 4: \"10,000\" is outside 0.00 to 9,999.00, the letter rates the "
          "settings hold",
          "line 7, column 10: \"4\" is under no zone column",
          "line 8, column 1: weight 1 is already given on line 2",
          "line 9, column 1: \"ten\" is not a weight (1 to 70) or Letter",
          "line 10, column 2: \"1,00\" is not an amount of money",
          "line 10, column 4: \"1.23456\" is not an amount of money",
          "line 10, column 8: \"$\" is not an amount of money",
          "line 10, column 9: \"--\" is not an amount of money",
      }));
}

// Only the imported zones' records change; an all-zero zone beyond the end does not lengthen
// the file, one with rates does (the records between read as zero).
TEST(RateCsv, ApplyKeepsTheOtherRecords) {
  const size_t kLength = sizeof(data::RateRecord);
  std::string file(3 * kLength, '\x11');
  RateImport r = ReadRates("Weight,2,4,5\n1,1.00,,\n");
  ASSERT_TRUE(r.ok());
  std::string out = ApplyRates(file, r);
  ASSERT_EQ(out.size(), 3 * kLength);  // zone 4 (all zero) lies beyond the end
  EXPECT_EQ(out.substr(0, kLength), file.substr(0, kLength));
  Money first = 0;
  std::memcpy(&first, out.data() + kLength, sizeof first);
  EXPECT_EQ(first, MoneyFromDollars(1));
  EXPECT_EQ(out.substr(kLength + 8, kLength - 8), std::string(kLength - 8, '\0'));
  EXPECT_EQ(out.substr(2 * kLength), file.substr(2 * kLength));

  r = ReadRates("Weight,38\n70,2.00\n");
  ASSERT_TRUE(r.ok());
  out = ApplyRates(file, r);
  ASSERT_EQ(out.size(), 38 * kLength);
  EXPECT_EQ(out.substr(3 * kLength, 34 * kLength), std::string(34 * kLength, '\0'));
  std::memcpy(&first, out.data() + 37 * kLength + 552, sizeof first);  // weight 70 of zone 38
  EXPECT_EQ(first, MoneyFromDollars(2));
}

// A Letter row alone sets letter rates and changes no rate record.
TEST(RateCsv, LetterRatesAlone) {
  RateImport r = ReadRates("Weight,12,22\nLetter,9.50,12.00\n");
  ASSERT_TRUE(r.ok());
  const std::string file(30 * sizeof(data::RateRecord), '\x22');
  EXPECT_EQ(ApplyRates(file, r), file);
  data::ShipperSetup setup{};
  ApplyLetterRates(setup, r);
  EXPECT_EQ(Money{setup.LetterRate22}, MoneyFromCents(1200));
}

// The header is the first row with a zone after its label: a carrier's title rows above it
// (whatever their CSV syntax) are skipped, as the zone chart imports skip theirs; the lines
// reported below stay the lines of the file.
TEST(RateCsv, TitleRowsAboveTheHeaderAreSkipped) {
  RateImport r = ReadRates(
      "UPS Ground rates 2027\n"
      "\"Effective\" January 1 2027,\n"  // text after a closing quote: no CSV, still only text
      "\n"
      "Origin ZIP,606\n"  // 606 is no zone of the rate chart
      "Weight,2,3\n"
      "1,1.00,2.00\n"
      "2,x,3.00\n");
  EXPECT_FALSE(r.columnsFault);
  EXPECT_EQ(Problems(r), std::vector<std::string>{"line 7, column 2: \"x\" is not an amount of money"});
  r = ReadRates("UPS Ground rates 2027\nWeight,2,3\n1,1.00,2.00\n");
  ASSERT_TRUE(r.ok()) << ::testing::PrintToString(Problems(r));
  ASSERT_EQ(r.zones.size(), 2u);
  EXPECT_EQ(Money{r.zones[1].rates.Rate[0]}, MoneyFromCents(200));

  // No row names a zone: the columns cannot be made out.
  for (const char* csv : {"UPS Ground rates 2027\nWeight,Zone A,Zone B\n1,1.00,2.00\n", "Weight\n1\n"}) {
    r = ReadRates(csv);
    EXPECT_TRUE(r.columnsFault) << csv;
    EXPECT_EQ(Problems(r), std::vector<std::string>{
                               "no header row names zones (a label, then the zones: Weight,2,3,4 ...)"})
        << csv;
  }
  r = ReadRates("\n\n");
  EXPECT_TRUE(r.columnsFault);
  EXPECT_EQ(Problems(r), std::vector<std::string>{"the CSV has no header row"});
}

// A carrier's 2nd Day Air chart has a column for each distance band (202 to 208); the program
// prices them all at zone 12, so only one column can be imported. The message says why and what
// to change; a heading emptied takes no values, and the chart then goes in.
TEST(RateCsv, ServiceCodesOfOneZoneSayTheRuleAndTheFix) {
  RateImport r = ReadRates(
      "Weight,202,203,208,102,22,305,35,5,005\n"
      "1,10.00,11.00,16.00,20.00,21.00,5.00,5.00,1.00,1.00\n");
  EXPECT_FALSE(r.columnsFault);
  const std::string fix12 =
      ": the 2nd Day Air codes 202 to 208 are all the program's one zone 12 for the 48 states; "
      "keep the column whose rates zone 12 is to have and empty the headings of the others";
  EXPECT_EQ(Problems(r),
            (std::vector<std::string>{
                "line 1, column 3: \"203\" is zone 12, as \"202\" of column 2 is" + fix12,
                "line 1, column 4: \"208\" is zone 12, as \"202\" of column 2 is" + fix12,
                "line 1, column 6: \"22\" is zone 22, as \"102\" of column 5 is: the Next Day Air "
                "codes 102 to 108 are all the program's one zone 22 for the 48 states; keep the "
                "column whose rates zone 22 is to have and empty the headings of the others",
                "line 1, column 8: \"35\" is zone 35, as \"305\" of column 7 is: the carrier's code "
                "305 is the program's zone 35; keep the column whose rates zone 35 is to have and "
                "empty the headings of the others",
                "line 1, column 10: zone 5 is already the zone of column 9",
            }));
  r = ReadRates("Weight,202,,\n1,10.00,11.00\n");
  EXPECT_EQ(Problems(r), std::vector<std::string>{"line 2, column 3: \"11.00\" is under no zone column"});
  r = ReadRates("Weight,,203,\n1,10.00,11.00,16.00\n");
  ASSERT_EQ(Problems(r).size(), 2u);  // the cells under the emptied headings must go as well
  r = ReadRates("Weight,,203,\n1,,11.00,\n");
  ASSERT_TRUE(r.ok()) << ::testing::PrintToString(Problems(r));
  ASSERT_EQ(r.zones.size(), 1u);
  EXPECT_EQ(r.zones[0].zone, 12);
  EXPECT_EQ(Money{r.zones[0].rates.Rate[0]}, MoneyFromCents(1100));
}

// A byte order mark in front of the header (spreadsheets saving "CSV UTF-8") is no part of it.
TEST(ChartCsv, AByteOrderMarkIsSkipped) {
  UsZoneImport us =
      ReadUs("\xEF\xBB\xBFGround,3 Day Select,2nd Day Air,Next Day Air,ZIP\n5,35,12,22,010\n",
             {"zip", {}});
  ASSERT_TRUE(us.ok()) << ::testing::PrintToString(Problems(us));
  EXPECT_EQ(Used(us), (std::vector<Entry>{{10, 10, 5, 35, 12, 22}}));
  std::istringstream shipper(
      "\xEF\xBB\xBF"
      "CodCharge\r\n2.00\r\n");
  ShipperImport s = ReadShipperCsv(shipper, {});
  ASSERT_TRUE(s.ok()) << ::testing::PrintToString(Problems(s));
  EXPECT_EQ(Money{s.setup.CodCharge}, MoneyFromDollars(2));
  // Bytes that only begin like a mark are read as they stand.
  std::istringstream partial(
      "\xEF\xBB"
      "CodCharge\r\n2.00\r\n");
  EXPECT_TRUE(ReadShipperCsv(partial, {}).columnsFault);
}

// --- shipper settings -----------------------------------------------------------------------

TEST(ShipperCsv, OneRowOfNamedFieldsOntoTheRecord) {
  data::ShipperSetup old{};
  std::memcpy(old.ShipperAddress, "1 Main St", 9);  // the rest zero bytes, as the editor leaves
  old.Reserved1[0] = 7;
  old.CodCharge = MoneyFromCents(450);
  std::ostringstream out;
  WriteShipperCsv(out, old);
  const std::string dump = out.str();
  EXPECT_EQ(dump.substr(0, dump.find(',')), "NextPickupRecordNo");
  EXPECT_EQ(dump.find("Reserved"), std::string::npos);

  // The dump loads back to the same bytes (zero bytes of untouched text included).
  std::istringstream in(dump);
  ShipperImport same = ReadShipperCsv(in, old);
  ASSERT_TRUE(same.ok()) << ::testing::PrintToString(Problems(same));
  EXPECT_EQ(same.fields, 0u);
  EXPECT_EQ(std::memcmp(&same.setup, &old, sizeof old), 0);

  std::istringstream some("ShipperName,RecordHistory,OptionFlags\r\nAcme Widgets,1,10\r\n");
  ShipperImport changed = ReadShipperCsv(some, old);
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(changed.fields, 3u);
  EXPECT_EQ(std::string(changed.setup.ShipperName, 40), "Acme Widgets" + std::string(28, ' '));
  EXPECT_EQ(int{changed.setup.RecordHistory}, 1);
  EXPECT_EQ(int{changed.setup.OptionFlags}, 10);
  EXPECT_EQ(Money{changed.setup.CodCharge}, MoneyFromCents(450));  // no column: kept
  EXPECT_EQ(changed.setup.Reserved1[0], 7);

  std::istringstream bad("ShipperName,CodCharge\n" + std::string(41, 'x') + ",$4\n");
  ShipperImport refused = ReadShipperCsv(bad, old);
  EXPECT_EQ(
      Problems(refused),
      (std::vector<std::string>{
          "line 2, column 1: ShipperName: text of 41 characters is longer than the field (40)",
          "line 2, column 2: CodCharge: \"$4\" is not an amount in dollars with at most four "
          "decimals"}));
  EXPECT_EQ(std::memcmp(&refused.setup, &old, sizeof old), 0);

  std::istringstream two("CodCharge\n1\n2\n");
  EXPECT_EQ(Problems(ReadShipperCsv(two, old)),
            std::vector<std::string>{"line 3: a second row of values (the settings are one row, "
                                     "given on line 2)"});
  std::istringstream unknown("CodCharge,Colour\n1,2\n");
  ShipperImport columns = ReadShipperCsv(unknown, old);
  EXPECT_TRUE(columns.columnsFault);
  EXPECT_EQ(Problems(columns),
            std::vector<std::string>{"line 1: unknown column \"Colour\" for ShipperSetup records"});
}

}  // namespace
}  // namespace shiplog::files
