// Zone look-up over the in-memory US and Canadian zone charts.
#include "charges/zone_lookup.h"

#include <string>
#include <vector>

#include "core/number_text.h"
#include "core/text.h"

namespace shiplog::charges {

namespace {

// A text field slot with nothing typed into it holds zero bytes or blanks.
bool IsUnusedText(const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (text[i] != '\0' && text[i] != ' ') return false;
  }
  return true;
}

// The first US chart entry whose range holds the prefix; nullptr when none does.
const data::ZoneChartEntry* FindUsEntry(const data::ChartFiles& charts, int prefix) {
  for (const data::ZoneChartEntry& e : charts.ZoneChart) {
    if (e.ZipLow == 0 && e.ZipHigh == 0) continue;  // empty slot
    if (e.ZipLow <= prefix && prefix <= e.ZipHigh) return &e;
  }
  return nullptr;
}

int16_t FindUsZone(const data::ChartFiles& charts, int prefix, ServiceZones& last) {
  const data::ZoneChartEntry* e = FindUsEntry(charts, prefix);
  if (e == nullptr) return 0;
  if (e->GroundZone != 0) {
    last.GroundZone = e->GroundZone;
    last.ThreeDayZone = e->ThreeDayZone;
    last.SecondDayZone = e->SecondDayZone;
    last.NextDayZone = e->NextDayZone;
  }
  return e->GroundZone;
}

// A ZIP field with nothing typed into it: blanks or zero bytes only.
bool IsBlankZip(std::string_view zip) { return IsUnusedText(zip.data(), zip.size()); }

// The US chart entry of an address's prefix that has no ground zone but some other zone.
const data::ZoneChartEntry* AirOnlyEntry(const data::ChartFiles& charts, std::string_view state,
                                         std::string_view zip) {
  if (IsCanadianAddress(state) || IsBlankZip(zip)) return nullptr;
  const data::ZoneChartEntry* e = FindUsEntry(charts, ZipPrefix(zip));
  if (e == nullptr || e->GroundZone != 0) return nullptr;
  if (e->ThreeDayZone == 0 && e->SecondDayZone == 0 && e->NextDayZone == 0) return nullptr;
  return e;
}

int16_t FindCanadaZone(const data::ChartFiles& charts, std::string_view key) {
  for (const data::CanadaZoneEntry& e : charts.CanadaZoneChart) {
    if (IsUnusedText(e.PostalLow, sizeof e.PostalLow) &&
        IsUnusedText(e.PostalHigh, sizeof e.PostalHigh)) {
      continue;  // empty slot
    }
    // Byte-wise comparison by character code; a text that is the start of a longer one is the
    // smaller, so the key "M9Z" lies below the stored upper bound "M9Z " (or "M9Z\0").
    const std::string_view low(e.PostalLow, sizeof e.PostalLow);
    const std::string_view high(e.PostalHigh, sizeof e.PostalHigh);
    if (low.compare(key) <= 0 && key.compare(high) <= 0) return e.CanadaZone;
  }
  return 0;
}

}  // namespace

bool ValidZone(int zone) { return data::IsProgramZone(zone); }

bool IsLetterZone(int zone) {
  switch (zone) {
    case 12: case 14: case 15: case 16:
    case 22: case 24: case 25: case 26:
    case 87: case 88: case 89:
      return true;
    default:
      return false;
  }
}

bool ValidServiceZone(UsService service, int zone) {
  switch (service) {
    case UsService::Ground: return zone >= 2 && zone <= 8;
    case UsService::ThreeDaySelect: return zone >= 32 && zone <= 38;
    case UsService::SecondDayAir: return zone == 12 || (zone >= 14 && zone <= 16);
    case UsService::NextDayAir: return zone == 22 || (zone >= 24 && zone <= 26);
  }
  return false;
}

std::string_view ServiceZoneList(UsService service) {
  switch (service) {
    case UsService::Ground: return "2 to 8";
    case UsService::ThreeDaySelect: return "32 to 38";
    case UsService::SecondDayAir: return "12, 14, 15, 16";
    case UsService::NextDayAir: return "22, 24, 25, 26";
  }
  return {};
}

std::string_view ServiceName(UsService service) {
  switch (service) {
    case UsService::Ground: return "Ground";
    case UsService::ThreeDaySelect: return "3 Day Select";
    case UsService::SecondDayAir: return "2nd Day Air";
    case UsService::NextDayAir: return "Next Day Air";
  }
  return {};
}

bool ValidCanadaZone(int zone) { return (zone >= 51 && zone <= 54) || (zone >= 87 && zone <= 89); }

bool IsCanadianAddress(std::string_view state) { return TrimRight(state).size() >= 3; }

int ZipPrefix(std::string_view zip) {
  // The first three characters as a number, rounded: leading blanks skipped, no sign.
  return static_cast<int>(ReadLeadingNumber(zip.substr(0, 3), {.Sign = false}).RoundedHalfEven());
}

int16_t FindZone(const data::ChartFiles& charts, std::string_view state, std::string_view zip,
                 ServiceZones& lastServiceZones) {
  if (IsCanadianAddress(state)) return FindCanadaZone(charts, zip.substr(0, 3));
  return FindUsZone(charts, ZipPrefix(zip), lastServiceZones);
}

ZoneLookup LookupZone(const data::ChartFiles& charts, ServiceZones& lastServiceZones,
                      std::string_view state, std::string_view zip) {
  ZoneLookup found;
  if (IsBlankZip(zip)) return found;
  found.Zone = FindZone(charts, state, zip, lastServiceZones);
  if (found.Zone != 0) return found;
  const std::string lead = std::string(kZoneNotFoundLead) + TrimRight(zip);
  if (AirOnlyEntry(charts, state, zip) != nullptr) {
    found.Warning = {lead + std::string(kNoGroundTail), std::string(kNoGroundLine3),
                     std::string(kNoGroundLine4)};
  } else {
    found.Warning = {lead + std::string(kZoneNotFoundTail), std::string(kZoneNotFoundLine3),
                     std::string(kZoneNotFoundLine4)};
  }
  return found;
}

ZoneLookup LookupZone(const data::ChartFiles& charts, ServiceZones& lastServiceZones,
                      const data::ShipmentRecord& entry) {
  return LookupZone(charts, lastServiceZones, FieldText(entry.State), FieldText(entry.Zip));
}

ServiceChoice ServiceChoices(const data::ChartFiles& charts, ServiceZones& lastServiceZones,
                             const data::ShipmentRecord& entry) {
  const std::string state = FieldText(entry.State);
  const std::string zip = FieldText(entry.Zip);
  ServiceChoice choice;
  // A prefix with air zones only goes straight to its choice: its services are the ones offered.
  const data::ZoneChartEntry* airOnly = AirOnlyEntry(charts, state, zip);
  if (airOnly == nullptr) choice.Lookup = LookupZone(charts, lastServiceZones, entry);
  if (airOnly == nullptr && (choice.Lookup.Zone == 0 || IsCanadianAddress(state))) return choice;
  const int16_t zones[4] = {
      airOnly != nullptr ? airOnly->GroundZone : lastServiceZones.GroundZone,
      airOnly != nullptr ? airOnly->ThreeDayZone : lastServiceZones.ThreeDayZone,
      airOnly != nullptr ? airOnly->SecondDayZone : lastServiceZones.SecondDayZone,
      airOnly != nullptr ? airOnly->NextDayZone : lastServiceZones.NextDayZone};
  const UsService order[4] = {UsService::Ground, UsService::ThreeDaySelect,
                              UsService::SecondDayAir, UsService::NextDayAir};
  for (int i = 0; i < 4; ++i) {
    if (zones[i] != 0) choice.Offers.push_back({order[i], zones[i]});
  }
  return choice;
}

}  // namespace shiplog::charges
