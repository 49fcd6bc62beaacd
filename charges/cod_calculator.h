// The COD tag charge calculator: a small window over the entry form that shows the package's
// shipping charges (COD fee included), takes the merchandise total and the handling, and returns
// their sum as the amount to collect. Draws on the dialogs' screen and editors' ScreenConfig; the
// main ScreenConfig is only copied, and the screen is restored before it returns.
#pragma once

#include <string_view>

#include "core/money.h"
#include "data/chart_files.h"
#include "data/shipment_record.h"
#include "tui/dialogs.h"

namespace shiplog::charges {

inline constexpr std::string_view kCodTitle = "Compute COD TAG Charges";
inline constexpr std::string_view kCodShippingLabel = "Shipping Charges";
inline constexpr std::string_view kCodMerchandiseLabel = "Merchandise Total";
inline constexpr std::string_view kCodHandlingLabel = "Handling";
inline constexpr std::string_view kCodTotalLabel = "Total COD TAG";
inline constexpr std::string_view kCodExitHint = "F10 to EXIT";
inline constexpr Money kCodAmountMaximum = 99999900;  // 9999.99, the widest "####.##" amount

// Sets the package's CodAmount to 1.00 (so that its charge holds the COD fee), shows the
// calculator and lets the operator edit the merchandise total and the handling (Up, Down and
// Enter move between them). F10 returns shipping charges + merchandise + handling; Esc returns
// 0.00. F10 is refused with a beep while an amount or the total lies outside 0.00 to 9999.99,
// the range of a COD amount. The colours follow OptionFlags bit 1 ("Color Monitor"); the amount
// being typed is light grey on black, an amount left shows in the window's interior colours.
// When the screen cannot be saved nothing is shown and the COD amount comes back unchanged.
Money ComputeCodTagAmount(tui::Dialogs& dialogs, data::ChartFiles& charts,
                          data::ShipmentRecord& package);

}  // namespace shiplog::charges
