// The six values of the "UPS Shipping Charges Summary" box (rows 20-24) of the log book browse
// screen and the shipment entry form. Writes only the value cells of rows 21-23; the box and its
// labels belong to the stored screen image.
#pragma once

#include <string_view>

#include "charges/charge.h"
#include "data/chart_files.h"
#include "data/shipment_record.h"
#include "tui/screen.h"

namespace shiplog::app {

inline constexpr std::string_view kChargePicture = "####.##";
inline constexpr int kSummaryLeftColumn = 15;   // Freight, Insurance, COD
inline constexpr int kSummaryRightColumn = 32;  // Call Tag, Gnd Trac, Total
inline constexpr int kSummaryFirstRow = 21;
inline constexpr uint8_t kSummaryValueAttr = 0x07;

// Writes the pieces already computed: freight (with the residential surcharge) at row 21,
// insurance at 22, COD fee at 23, column 15; call tag fee at row 21, Ground Track fee at 22 and
// the total at 23, column 32; each with the picture "####.##" in attribute 7.
void ShowChargeBreakdown(tui::Screen& screen, const charges::ChargeBreakdown& breakdown);

// Computes the package's charges (one rate record read) and writes them.
void ShowChargeSummary(tui::Screen& screen, data::ChartFiles& charts,
                       const data::ShipmentRecord& package);

}  // namespace shiplog::app
