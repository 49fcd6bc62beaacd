// The zone field's warning and service choice.
#include "app/zone_selection.h"

#include <string>
#include <vector>

namespace shiplog::app {
namespace {

// Puts the zone look-up's results on the screen: the charges functions find the zones, and the
// functions here show any warning and return one zone. Both look-ups and the service selection
// pass their result through one helper, so a warning is shown before the caller gets the zone or a
// selection box opens.
int16_t Shown(tui::Dialogs& dialogs, const charges::ZoneLookup& found) {
  if (!found.Warning.empty()) tui::WarningBox(dialogs, found.Warning);
  return found.Zone;
}

}  // namespace

int16_t LookupZone(const data::ChartFiles& charts, tui::Dialogs& dialogs,
                   charges::ServiceZones& lastServiceZones, std::string_view state,
                   std::string_view zip) {
  return Shown(dialogs, charges::LookupZone(charts, lastServiceZones, state, zip));
}

int16_t LookupZone(const data::ChartFiles& charts, tui::Dialogs& dialogs,
                   charges::ServiceZones& lastServiceZones, const data::ShipmentRecord& entry) {
  return Shown(dialogs, charges::LookupZone(charts, lastServiceZones, entry));
}

int16_t SelectServiceZone(const data::ChartFiles& charts, tui::Dialogs& dialogs,
                          charges::ServiceZones& lastServiceZones, const data::ShipmentRecord& entry) {
  const charges::ServiceChoice choices = charges::ServiceChoices(charts, lastServiceZones, entry);
  const int16_t zone = Shown(dialogs, choices.Lookup);
  // With no offers the looked-up zone stands, such as 0 after a not-found warning.
  if (choices.Offers.empty()) return zone;

  // A reference, so these settings outlast the box.
  tui::ScreenConfig& cfg = dialogs.MainConfig;
  cfg.Param1 = tui::ColorAttr(4, 7);
  cfg.Param2 = tui::ColorAttr(4, 7);
  cfg.Param3 = 2;
  cfg.Param4 = tui::ColorAttr(0, 7);
  std::vector<std::string> services;
  // Keeps the order of Offers, because the box's answer is used as a position in that list.
  for (const charges::ServiceOffer& offer : choices.Offers) {
    services.emplace_back(charges::ServiceName(offer.Service));
  }
  // The box leaves the choice as it was on Esc: 0 means none was made.
  int choice = 0;
  tui::SelectBox(dialogs, cfg,
                 {std::string(charges::kZoneSelectionTitle), std::string(charges::kZoneSelectionLine2),
                  std::string(charges::kZoneSelectionLine3)},
                 services, choice);
  // Choices count from 1: with only two air services offered, 1 picks Offers[0]. Anything out of
  // range keeps the entry's zone, not the looked-up one.
  if (choice < 1 || choice > static_cast<int>(choices.Offers.size())) return entry.Zone;
  return choices.Offers[static_cast<size_t>(choice - 1)].Zone;
}

}  // namespace shiplog::app
