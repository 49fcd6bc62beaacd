// Zone look-up: the zone numbers the program accepts, the US zone chart searched by 3-digit ZIP
// prefix, the Canadian chart by 3-character postal prefix, and what the entry form's zone
// selection offers. Reads the in-memory charts of data/chart_files.h and never writes them; the
// only state it leaves is the caller's ServiceZones of the last successful US look-up. Shows
// nothing: its warnings are values for the screen that asked (app/zone_selection.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/chart_files.h"
#include "data/shipment_record.h"

namespace shiplog::charges {

// The four service zones of the US chart entry that matched the last successful US look-up.
// Overwritten only by a US look-up that found a zone; all 0 before the first one.
struct ServiceZones {
  int16_t GroundZone = 0;
  int16_t ThreeDayZone = 0;
  int16_t SecondDayZone = 0;
  int16_t NextDayZone = 0;
};

// The lines of the not-found warning (lines 2-4 of the warning box).
inline constexpr std::string_view kZoneNotFoundLead = "Zip Code ";
inline constexpr std::string_view kZoneNotFoundTail = " was NOT";
inline constexpr std::string_view kZoneNotFoundLine3 = "found in the UPS zone chart.";
inline constexpr std::string_view kZoneNotFoundLine4 = "Please enter the zone code manually.";

// The lines of the warning for a US prefix whose chart entry has air zones but no ground zone.
inline constexpr std::string_view kNoGroundTail = " has no UPS Ground";
inline constexpr std::string_view kNoGroundLine3 = "service in the UPS zone chart.";
inline constexpr std::string_view kNoGroundLine4 = "F1 on the zone offers its air zones.";

// The zone selection box of the entry form.
inline constexpr std::string_view kZoneSelectionTitle = "ZONE SELECTION";
inline constexpr std::string_view kZoneSelectionLine2 = "Select the correct zone";
inline constexpr std::string_view kZoneSelectionLine3 = "for your particular needs.";

// True for 2-8, 12, 14-16, 22, 24-26, 32-38, 51-54 and 87-89.
bool ValidZone(int zone);

// Zones that have a letter rate (weight 99): 12, 14, 15, 16, 22, 24, 25, 26, 87, 88, 89.
bool IsLetterZone(int zone);

// The four US services of a ZoneChart entry, in the order of its fields.
enum class UsService { Ground, ThreeDaySelect, SecondDayAir, NextDayAir };

// The zones of one US service: Ground 2-8, 3 Day Select 32-38, 2nd Day Air 12, 14, 15, 16,
// Next Day Air 22, 24, 25, 26.
bool ValidServiceZone(UsService service, int zone);
// Its zones as the messages and the docs write them ("2 to 8", "12, 14, 15, 16").
std::string_view ServiceZoneList(UsService service);
// The service's name as carriers' charts head its column ("Ground", "3 Day Select",
// "2nd Day Air", "Next Day Air").
std::string_view ServiceName(UsService service);

// The zones a CanadaZoneChart entry may hold: 51 to 54 (ground) and 87 to 89 (air).
bool ValidCanadaZone(int zone);

// A state text whose trimmed length (trailing blanks and zero bytes removed) is 3 or more marks
// a Canadian address; a 2-letter code (or an empty field) a US one.
bool IsCanadianAddress(std::string_view state);

// The first three characters of a ZIP text read as a number: leading blanks skipped, then the
// digits (a decimal point and digits after it are read too, the value taken to the nearest
// integer, a half to the even one); a text without leading digits reads as 0.
int ZipPrefix(std::string_view zip);

// The search alone, without any message: the zone of the first matching chart entry (0 when
// none matches or its zone is 0). A US match with a zone above 0 copies its four zones into
// lastServiceZones. Empty slots (ZipLow = ZipHigh = 0; a Canadian entry with no text in either
// bound) are passed over, so a prefix of 0 reaches a real range that starts at 0.
int16_t FindZone(const data::ChartFiles& charts, std::string_view state, std::string_view zip,
                 ServiceZones& lastServiceZones);

// What a look-up found: the zone (0 when none), and when a ZIP typed found none, the lines
// the warning box shows under its title: "Zip Code <zip> was NOT" / "found in the UPS zone
// chart." / "Please enter the zone code manually."; for a US prefix that is in the chart without
// a ground zone (Hawaii, say, with its air zones only) lines that say so instead. A blank ZIP
// (nothing typed yet) gives 0 and no warning: there is nothing to look up. The look-up shows
// nothing itself: the screen that asked shows the warning.
struct ZoneLookup {
  int16_t Zone = 0;
  std::vector<std::string> Warning;
};
ZoneLookup LookupZone(const data::ChartFiles& charts, ServiceZones& lastServiceZones,
                      std::string_view state, std::string_view zip);
// The same on an entry's State and Zip fields.
ZoneLookup LookupZone(const data::ChartFiles& charts, ServiceZones& lastServiceZones,
                      const data::ShipmentRecord& entry);

// One service the zone selection offers, with the zone it gives.
struct ServiceOffer {
  UsService Service;
  int16_t Zone;
};

// What F1 in the zone field has to offer: the zone looked up again (its warning, if any, shown
// first), and for a US address the services of the prefix's chart entry that have a zone, in
// the chart's order (all four for a full entry, the air services alone for a prefix without
// ground; a prefix without ground goes straight to its choice, without a warning). No offers
// when the look-up found nothing or the address is Canadian: a Canadian address has no service
// choice in the US chart, and the zones of some earlier US package would be wrong for it, so
// its zone from the Canadian chart is the result.
struct ServiceChoice {
  ZoneLookup Lookup;
  std::vector<ServiceOffer> Offers;
};
ServiceChoice ServiceChoices(const data::ChartFiles& charts, ServiceZones& lastServiceZones,
                             const data::ShipmentRecord& entry);

}  // namespace shiplog::charges
