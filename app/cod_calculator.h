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

namespace shiplog::app {

inline constexpr std::string_view kCodTitle = "Compute COD TAG Charges";
inline constexpr std::string_view kCodShippingLabel = "Shipping Charges";
inline constexpr std::string_view kCodMerchandiseLabel = "Merchandise Total";
inline constexpr std::string_view kCodHandlingLabel = "Handling";
inline constexpr std::string_view kCodTotalLabel = "Total COD TAG";
inline constexpr std::string_view kCodExitHint = "F10 to EXIT";
// 9999.99, the widest "####.##" amount: the COD amount's own rule.
inline constexpr Money kCodAmountMaximum = data::kShipmentAmountRule.Maximum;

// Shows the calculator and lets the operator edit the merchandise total and the handling (Up,
// Down and Enter move between them); the shipping charges are those of the package with a COD
// amount of 1.00, so that they hold the COD fee. F10 sets the package's CodAmount to shipping
// charges + merchandise + handling and returns it; F10 is refused with a beep while an amount or
// the total lies outside 0.00 to 9999.99, the range of a COD amount. Esc leaves the package's
// CodAmount as it was and returns it: backing out of the calculator must never wipe an amount to
// collect. `accepted` (when given) tells whether F10 ended it. The colours follow OptionFlags bit
// 1 ("Color Monitor"); the amount being typed is light grey on black, an amount left shows in the
// window's interior colours. When the screen cannot be saved nothing is shown and the COD amount
// comes back unchanged.
Money ComputeCodTagAmount(tui::Dialogs& dialogs, data::ChartFiles& charts,
                          data::ShipmentRecord& package, bool* accepted = nullptr);

}  // namespace shiplog::app
