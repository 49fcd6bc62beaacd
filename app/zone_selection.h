// The zone field's look-up and service choice on the screen: the not-found warning and the
// "ZONE SELECTION" box over what charges/zone_lookup.h finds. The look-up itself draws
// nothing; these show what it found. Never writes the charts.
#pragma once

#include <cstdint>
#include <string_view>

#include "charges/zone_lookup.h"
#include "data/chart_files.h"
#include "data/shipment_record.h"
#include "tui/dialogs.h"

namespace shiplog::app {

// charges::LookupZone, with its warning shown in a warning box when it has one; the zone found
// (0 after the warning, or for a blank ZIP without one).
int16_t LookupZone(const data::ChartFiles& charts, tui::Dialogs& dialogs,
                   charges::ServiceZones& lastServiceZones, std::string_view state,
                   std::string_view zip);
// The same on an entry's State and Zip fields.
int16_t LookupZone(const data::ChartFiles& charts, tui::Dialogs& dialogs,
                   charges::ServiceZones& lastServiceZones, const data::ShipmentRecord& entry);

// F1 in the zone field: charges::ServiceChoices, its warning shown first, then for a US address
// the "ZONE SELECTION" box (parameters 1-4 of the main ScreenConfig set for it) offering the
// services found ("Ground", "3 Day Select", "2nd Day Air", "Next Day Air", in this order), and
// the chosen service's zone. Leaving the box with Esc (no choice) returns the entry's Zone as it
// was: backing out must not pick a service for the operator. Without offers (nothing found, or
// a Canadian address) the zone looked up is returned without the box.
int16_t SelectServiceZone(const data::ChartFiles& charts, tui::Dialogs& dialogs,
                          charges::ServiceZones& lastServiceZones, const data::ShipmentRecord& entry);

}  // namespace shiplog::app
