// Test fixture of the charges layer: chart and settings files on the in-memory file system,
// written through the data layer's chart-file functions, and a headless screen with dialogs.
// Test code only; included by the charges tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "core/money.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/shipment_record.h"
#include "platform/system/file_system.h"
#include "platform/terminal/headless.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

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
  ChargesTest() : screen(term), dialogs(screen, mainConfig) {
    term.SetIdleLimitMs(2000);
    tui::InitScreenConfig(screen, mainConfig);
    EXPECT_EQ(data::LoadChartFiles(charts), 0);
  }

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

  void Script(std::string_view keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }
  std::string Row(int row) { return term::DisplayRowText(screen.Display(), row); }
  std::string Attrs(int row) { return term::DisplayRowAttrs(screen.Display(), row); }
  std::string AttrAt(int row, int col) {
    return Attrs(row).substr(static_cast<size_t>(col - 1) * 2, 2);
  }

  sys::MemoryFileSystem fs;
  data::ChartFiles charts{fs};
  term::HeadlessTerminal term;
  tui::Screen screen;
  tui::ScreenConfig mainConfig{};
  tui::Dialogs dialogs;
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
