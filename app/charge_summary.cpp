// The charges box of the browse screen and the entry form.
#include "app/charge_summary.h"

#include "core/print_mask.h"

namespace shiplog::app {

using charges::AddMoney;

void ShowChargeBreakdown(tui::Screen& screen, const charges::ChargeBreakdown& c) {
  auto show = [&](Money value, int row, int column) {
    tui::PrintAt(screen, PrintUsingMoney(kChargePicture, value), row, column, kSummaryValueAttr);
  };
  // The insurance shown is the amount the total holds (the units times the rate, exact), so
  // the pieces on screen agree with the total to the cent.
  show(AddMoney(c.Freight, c.Residential), kSummaryFirstRow, kSummaryLeftColumn);
  show(c.Insurance, kSummaryFirstRow + 1, kSummaryLeftColumn);
  show(c.Cod, kSummaryFirstRow + 2, kSummaryLeftColumn);
  show(c.CallTag, kSummaryFirstRow, kSummaryRightColumn);
  show(c.GroundTrack, kSummaryFirstRow + 1, kSummaryRightColumn);
  show(c.Total, kSummaryFirstRow + 2, kSummaryRightColumn);
}

void ShowChargeSummary(tui::Screen& screen, data::ChartFiles& charts,
                       const data::ShipmentRecord& package) {
  ShowChargeBreakdown(screen, charges::ComputeCharges(charts, package));
}

}  // namespace shiplog::app
