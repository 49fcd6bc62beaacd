// Test fixture of the charges layer: chart and settings files on the in-memory file system,
// written through the data layer's chart-file functions. No screen: the charges draw nothing
// (the screens' tests add theirs, app/charges_screen_test_fixture.h). Test code only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "charges/zone_lookup.h"
#include "core/money.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/shipment_record.h"
#include "platform/system/file_system.h"

namespace shiplog::charges {

// Money from a text such as "12.34".
inline Money M(std::string_view text) {
  Money m = 0;
  EXPECT_TRUE(ParseMoney(text, m)) << text;
  return m;
}

inline std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

class ChargesTest : public ::testing::Test {
 protected:
  ChargesTest() { EXPECT_EQ(data::LoadChartFiles(charts), 0); }

  // Sets the rate of one weight in record `zone` of upsrates.dat (read, change, write back).
  void SetRate(int zone, int weight, Money rate) {
    ASSERT_EQ(data::ReadRateRecord(charts, zone), 0);
    charts.RateRecord.Rate[weight - 1] = rate;
    ASSERT_EQ(data::WriteRateRecord(charts, zone), 0);
  }

  // The fees the charge tests price packages with (not yet saved: callers add to them, then
  // SaveSetup()).
  void SetStandardFees() {
    data::ShipperSetup& s = charts.ShipperSetup;
    s.ResidentialCharge = M("0.50");
    s.InsuranceRate = M("0.25");
    s.CodCharge = M("2.50");
    s.CallTagCharge = M("3.00");
    s.GroundTrackCharge = M("0.75");
  }

  // Writes the in-memory ShipperSetup to upsshipr.dat and reads it back, so that the values
  // used are those the file holds.
  void SaveSetup() {
    ASSERT_EQ(data::WriteShipperSetup(charts), 0);
    std::memset(&charts.ShipperSetup, 0, sizeof charts.ShipperSetup);
    ASSERT_EQ(data::ReadShipperSetup(charts), 0);
  }

  // Fills the shared rate buffer with nonsense: a charge must come from the file, not from
  // whatever an earlier reader left there.
  void PoisonRateBuffer() {
    for (size_t w = 0; w < std::size(charts.RateRecord.Rate); ++w) {
      charts.RateRecord.Rate[w] = MoneyFromDollars(777);
    }
  }

  sys::MemoryFileSystem fs;
  data::ChartFiles charts{fs};
};

// The zone charts, an entry at a time, for the zone look-up's tests.
class ZoneChartsTest : public ChargesTest {
 protected:
  // Entry i of the US chart, written as record i and read back with the whole chart.
  void SetUs(int i, int low, int high, int ground, int threeDay, int secondDay, int nextDay) {
    charts.ZoneChart[static_cast<size_t>(i - 1)] = {
        static_cast<int16_t>(low),       static_cast<int16_t>(high),
        static_cast<int16_t>(ground),    static_cast<int16_t>(threeDay),
        static_cast<int16_t>(secondDay), static_cast<int16_t>(nextDay)};
    ASSERT_EQ(data::WriteZoneRecord(charts, i), 0);
    charts.ZoneChart = {};
    ASSERT_EQ(data::ReadZoneChart(charts), 0);
  }
  // Entry i of the Canadian chart; `fourth` is the byte the file keeps after the three
  // characters of PostalHigh.
  void SetCanada(int i, std::string_view low, std::string_view high, int zone, char fourth) {
    data::CanadaZoneEntry& e = charts.CanadaZoneChart[static_cast<size_t>(i - 1)];
    SetField(e.PostalLow, low);
    e.PostalHigh[3] = fourth;
    data::SetPostalHigh(e, high);
    e.CanadaZone = static_cast<int16_t>(zone);
    ASSERT_EQ(data::WriteCanadaZoneRecord(charts, i), 0);
    charts.CanadaZoneChart = {};
    ASSERT_EQ(data::ReadCanadaZoneChart(charts), 0);
  }
  int16_t Find(std::string_view state, std::string_view zip) {
    return FindZone(charts, state, zip, last);
  }

  ServiceZones last;
};

// A package with the given zone and weight and nothing else set.
inline data::ShipmentRecord Package(int zone, int weight) {
  data::ShipmentRecord p = data::BlankShipmentRecord();
  SetField(p.ReferenceNo, "1001");
  p.Zone = static_cast<int16_t>(zone);
  p.Weight = static_cast<int16_t>(weight);
  return p;
}

}  // namespace shiplog::charges
