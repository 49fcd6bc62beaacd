// The charge formula on rates and fees written to the chart files: a table of packages with
// their pieces and totals, insurance units against the defined floating-point rule, letter rates
// by zone, and the rate read from the file at every call.
#include "charges/charge.h"

#include <cmath>
#include <limits>

#include "charges/charges_test_fixture.h"

namespace shiplog::charges {
namespace {

class ChargeTest : public ChargesTest {
 protected:
  ChargeTest() {
    SetStandardFees();
    data::ShipperSetup& s = charts.ShipperSetup;
    s.LetterRate12 = M("9.12");
    s.LetterRate14 = M("9.14");
    s.LetterRate15 = M("9.15");
    s.LetterRate16 = M("9.16");
    s.LetterRate22 = M("12.22");
    s.LetterRate24 = M("12.24");
    s.LetterRate25 = M("12.25");
    s.LetterRate26 = M("12.26");
    s.LetterRate87 = M("20.87");
    s.LetterRate88 = M("20.88");
    s.LetterRate89 = M("20.89");
    SaveSetup();
    SetRate(3, 12, M("3.12"));
    SetRate(3, 29, M("3.29"));
    SetRate(3, 30, M("3.30"));
    SetRate(3, 45, M("3.45"));
    SetRate(3, 70, M("6.70"));
    SetRate(5, 12, M("4.10"));
    SetRate(8, 1, M("2.01"));
    SetRate(11, 5, M("5.55"));
    SetRate(14, 12, M("9.40"));
    // Zone 12 lies in the gap below record 14 and was never written; zone 33 is beyond the end.
  }
};

struct Options {
  bool Residential = false, Oversize = false, CallTag = false, GroundTrac = false;
  const char* Declared = "0";
  const char* Cod = "0";
};

struct Case {
  const char* Name;
  int Zone, Weight;
  Options Opt;
  const char* Total;
  const char* Freight;      // as the summary shows it: with the residential surcharge
  const char* Insurance;
  bool Priced;
};

TEST_F(ChargeTest, TableOfPackages) {
  const Case cases[] = {
      {"residential ground, declared 250.00", 5, 12, {.Residential = true, .Declared = "250.00"},
       "5.10", "4.60", "0.50", true},
      {"the same in 2nd Day Air: no residential", 14, 12,
       {.Residential = true, .Declared = "250.00"}, "9.90", "9.40", "0.50", true},
      {"residential in zone 11, still below 12", 11, 5, {.Residential = true}, "6.05", "6.05", "0",
       true},
      {"oversize 12 lb at the 30-lb rate", 3, 12, {.Oversize = true}, "3.30", "3.30", "0", true},
      {"oversize 29 lb at the 30-lb rate", 3, 29, {.Oversize = true}, "3.30", "3.30", "0", true},
      {"oversize 30 lb", 3, 30, {.Oversize = true}, "3.30", "3.30", "0", true},
      {"oversize 45 lb at its own weight", 3, 45, {.Oversize = true}, "3.45", "3.45", "0", true},
      {"12 lb, not oversize", 3, 12, {}, "3.12", "3.12", "0", true},
      {"70 lb, the last rate", 3, 70, {}, "6.70", "6.70", "0", true},
      {"letter zone 22 with COD", 22, 99, {.Cod = "100.00"}, "14.72", "12.22", "0", true},
      {"letter with Ground Track, insurance and call tag", 26, 99,
       {.Residential = true, .CallTag = true, .GroundTrac = true, .Declared = "101.00"},
       "16.26", "12.26", "0.25", true},
      {"letter in zone 4: no total", 4, 99, {.Cod = "100.00"}, "0", "0", "0", false},
      {"declared exactly 100.00", 5, 12, {.Declared = "100.00"}, "4.10", "4.10", "0", true},
      {"declared 100.01", 5, 12, {.Declared = "100.01"}, "4.10", "4.10", "0", true},
      {"declared 201.00: two units", 5, 12, {.Declared = "201.00"}, "4.60", "4.10", "0.50", true},
      {"every option, declared 9999.99", 8, 1,
       {true, false, true, true, "9999.99", "5.00"}, "33.51", "2.51", "24.75", true},
      {"zone 0", 0, 12, {.Cod = "5.00"}, "0", "0", "0", false},
      {"zone 1", 1, 12, {.Residential = true}, "0", "0", "0", false},
      {"zone never saved, inside the file", 12, 12, {.GroundTrac = true}, "0.75", "0", "0", true},
      {"zone never saved, beyond the file", 33, 12, {.CallTag = true, .Cod = "1.00"}, "5.50", "0",
       "0", true},
      {"weight 0", 5, 0, {.Cod = "1.00"}, "0", "0", "0", false},
      {"negative weight", 5, -3, {}, "0", "0", "0", false},
      {"weight 71: no rate of its own", 3, 71, {.Cod = "1.00"}, "0", "0", "0", false},
      {"weight 98", 3, 98, {}, "0", "0", "0", false},
      {"weight 100", 3, 100, {}, "0", "0", "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    data::ShipmentRecord p = Package(c.Zone, c.Weight);
    p.Residential = c.Opt.Residential;
    p.Oversize = c.Opt.Oversize ? 7 : 0;  // any non-zero flag means yes
    p.CallTag = c.Opt.CallTag;
    p.GroundTrac = c.Opt.GroundTrac;
    p.DeclaredValue = M(c.Opt.Declared);
    p.CodAmount = M(c.Opt.Cod);
    PoisonRateBuffer();
    const ChargeBreakdown b = ComputeCharges(charts, p);
    EXPECT_EQ(b.Total, M(c.Total));
    EXPECT_EQ(b.Freight + b.Residential, M(c.Freight));
    EXPECT_EQ(b.Insurance, M(c.Insurance));
    EXPECT_EQ(b.Cod, M(c.Opt.Cod) != 0 ? M("2.50") : 0);
    EXPECT_EQ(b.CallTag, c.Opt.CallTag ? M("3.00") : 0);
    EXPECT_EQ(b.GroundTrack, c.Opt.GroundTrac ? M("0.75") : 0);
    EXPECT_EQ(b.Priced, c.Priced);
    EXPECT_EQ(b.Error, 0);
    EXPECT_EQ(ComputeTotalCharge(charts, p), b.Total);
  }
}

TEST_F(ChargeTest, ResidentialSurchargeIsItsOwnPiece) {
  data::ShipmentRecord p = Package(5, 12);
  p.Residential = 1;
  const ChargeBreakdown b = ComputeCharges(charts, p);
  EXPECT_EQ(b.Freight, M("4.10"));
  EXPECT_EQ(b.Residential, M("0.50"));
  p.Zone = 1;  // no total: no surcharge either
  EXPECT_EQ(ComputeCharges(charts, p).Residential, 0);
}

TEST_F(ChargeTest, EveryLetterZoneHasItsOwnRate) {
  const struct {
    int Zone;
    const char* Rate;
  } zones[] = {{12, "9.12"},  {14, "9.14"},  {15, "9.15"},  {16, "9.16"},
               {22, "12.22"}, {24, "12.24"}, {25, "12.25"}, {26, "12.26"},
               {87, "20.87"}, {88, "20.88"}, {89, "20.89"}};
  for (const auto& z : zones) {
    SCOPED_TRACE(z.Zone);
    EXPECT_EQ(LetterRate(charts.ShipperSetup, z.Zone), M(z.Rate));
    EXPECT_EQ(ComputeTotalCharge(charts, Package(z.Zone, 99)), M(z.Rate));
  }
  for (int zone : {0, 2, 8, 13, 23, 32, 38, 51, 54, 86, 90}) {
    SCOPED_TRACE(zone);
    EXPECT_EQ(LetterRate(charts.ShipperSetup, zone), 0);
    EXPECT_EQ(ComputeTotalCharge(charts, Package(zone, 99)), 0);
  }
}

TEST_F(ChargeTest, EveryCallReadsTheRateFromTheFile) {
  const data::ShipmentRecord p = Package(5, 12);
  EXPECT_EQ(ComputeTotalCharge(charts, p), M("4.10"));
  // Another program (or the rate editor) changes the file; no copy of the old rate survives.
  SetRate(5, 12, M("4.35"));
  PoisonRateBuffer();
  EXPECT_EQ(ComputeTotalCharge(charts, p), M("4.35"));
  // The buffer holds the zone's record afterwards, as the readers of the shared buffer expect.
  EXPECT_EQ(Money{charts.RateRecord.Rate[11]}, M("4.35"));
  EXPECT_EQ(Money{charts.RateRecord.Rate[0]}, 0);
}

TEST_F(ChargeTest, AFailedRateReadChargesNoStaleFreight) {
  data::ShipmentRecord p = Package(5, 12);
  p.CallTag = 1;
  PoisonRateBuffer();
  charts.RateFile.reset();  // the rate file is not open
  const ChargeBreakdown b = ComputeCharges(charts, p);
  EXPECT_NE(b.Error, 0);
  EXPECT_EQ(b.Freight, 0);
  EXPECT_EQ(b.Total, M("3.00"));
}

TEST_F(ChargeTest, SumsBeyondTheMoneyRangeAreHeldAtItsEnd) {
  charts.ShipperSetup.CodCharge = std::numeric_limits<Money>::max() - 5;
  charts.ShipperSetup.CallTagCharge = M("1.00");
  data::ShipmentRecord p = Package(5, 12);
  p.CodAmount = M("1.00");
  p.CallTag = 1;
  EXPECT_EQ(ComputeTotalCharge(charts, p), std::numeric_limits<Money>::max());
  EXPECT_EQ(AddMoney(std::numeric_limits<Money>::min(), -1), std::numeric_limits<Money>::min());
  EXPECT_EQ(AddMoney(M("1.25"), M("-0.50")), M("0.75"));
}

TEST(InsuranceUnits, ExamplesAndBounds) {
  const struct {
    const char* Value;
    int64_t Units;
  } cases[] = {{"0", 0},         {"-500.00", 0},    {"100.00", 0},   {"100.01", 0},
               {"100.50", 0},    {"100.99", 0},     {"101.00", 1},   {"200.99", 1},
               {"201.00", 2},    {"250.00", 2},     {"1000.00", 9},  {"1001.00", 10},
               {"9999.99", 99},  {"100.0001", 0},   {"101.0001", 1}};
  for (const auto& c : cases) EXPECT_EQ(InsuranceUnits(M(c.Value)), c.Units) << c.Value;
  EXPECT_EQ(InsuranceUnits(std::numeric_limits<Money>::max()),
            (std::numeric_limits<Money>::max() - 10000) / 1000000);
}

// The units are defined by a division in double precision on the amount in dollars; the exact
// integer form must agree with it on every cent the entry form accepts.
TEST(InsuranceUnits, AgreesWithTheFloatingPointRuleOnEveryCent) {
  for (int64_t cents = 0; cents <= 999999; ++cents) {
    const Money value = MoneyFromCents(cents);
    const double dollars = static_cast<double>(value) / 10000.0;
    const int64_t expected =
        dollars <= 100.0 ? 0 : static_cast<int64_t>(std::trunc((dollars + 99.0) / 100.0)) - 1;
    if (InsuranceUnits(value) != expected) {
      FAIL() << "declared value " << FormatMoney(value) << ": " << InsuranceUnits(value)
             << " units, the rule gives " << expected;
    }
  }
}

TEST(InsuranceCharge, UnitsTimesTheRateExactly) {
  data::ShipperSetup s{};
  const struct {
    const char* Rate;
    const char* Declared;
    const char* Charge;
  } cases[] = {
      {"0.25", "250.00", "0.50"},   {"0.35", "301.00", "1.05"},  // 3 x 0.35 is 1.0499... in double
      {"0.0125", "401.00", "0.05"}, {"0.0125", "301.00", "0.0375"},
      {"0.25", "100.00", "0"},      {"1.10", "9999.99", "108.90"},
  };
  for (const auto& c : cases) {
    s.InsuranceRate = M(c.Rate);
    EXPECT_EQ(InsuranceCharge(s, M(c.Declared)), M(c.Charge)) << c.Rate << " x " << c.Declared;
  }
}

}  // namespace
}  // namespace shiplog::charges
