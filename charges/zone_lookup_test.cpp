// Zone look-up on zone charts written to upszone.dat and upsczone.dat: record order and
// overlaps, empty slots, prefix 0, the Canadian keys against 4-character upper bounds, the
// lines of the not-found warning and the services offered, and the valid zone list. The
// screen that shows them is app/zone_selection.h.
#include "charges/zone_lookup.h"

#include <string>
#include <utility>
#include <vector>

#include "charges/charges_test_fixture.h"

namespace shiplog::charges {
namespace {

using ZoneLookupTest = ZoneChartsTest;

TEST_F(ZoneLookupTest, UsPrefixRangesInRecordOrder) {
  SetUs(3, 500, 699, 5, 35, 15, 25);
  SetUs(7, 600, 606, 4, 34, 14, 24);  // overlaps record 3, which wins
  SetUs(9, 607, 607, 6, 36, 16, 26);  // inside record 3 as well
  SetUs(12, 970, 994, 8, 38, 16, 26);
  const struct {
    const char* Zip;
    int Zone;
  } cases[] = {{"60601", 5}, {"50000", 5}, {"69999", 5}, {"49999", 0}, {"70000", 0},
               {"97000", 8}, {"99499", 8}, {"99500", 0}, {"607  ", 5}};
  for (const auto& c : cases) EXPECT_EQ(Find("IL", c.Zip), c.Zone) << c.Zip;
}

TEST_F(ZoneLookupTest, EmptySlotsArePassedOverSoPrefixZeroFindsItsRange) {
  // Records 1-4 are empty (ZipLow = ZipHigh = 0, zone 0); record 5 covers 000-009.
  SetUs(5, 0, 9, 2, 32, 12, 22);
  EXPECT_EQ(Find("NY", "00501"), 2);  // prefix 5
  EXPECT_EQ(Find("NY", "00012"), 2);  // prefix 0
  EXPECT_EQ(Find("NY", "A1234"), 2);  // a letter first reads as 0
  EXPECT_EQ(last.ThreeDayZone, 32);
  // Without a real range for 0 the empty slots do not stop the search with zone 0 either: the
  // result is 0 because nothing matches.
  SetUs(5, 1, 9, 2, 32, 12, 22);
  EXPECT_EQ(Find("NY", "00012"), 0);
}

TEST_F(ZoneLookupTest, CountryFromTheStateField) {
  const struct {
    std::string_view State;
    bool Canadian;
  } cases[] = {{"IL", false},
               {"IL                            ", false},
               {"", false},
               {std::string_view("\0\0\0\0\0\0", 6), false},  // an untouched field
               {"ON", false},
               {"ONT", true},
               {"BRITISH COLUMBIA              ", true},
               {"Q C", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsCanadianAddress(c.State), c.Canadian) << "[" << c.State << "]";
  }
  SetUs(1, 600, 606, 4, 34, 14, 24);
  SetCanada(1, "600", "606", 52, ' ');
  EXPECT_EQ(Find("IL ", "60601"), 4);
  EXPECT_EQ(Find("ILLINOIS", "60601"), 52);  // the same text read as a postal prefix
}

TEST_F(ZoneLookupTest, CanadianKeysAgainstFourCharacterUpperBounds) {
  SetCanada(1, "M5A", "M9Z", 53, ' ');   // fourth byte blank, as the editor leaves it
  SetCanada(2, "T0A", "T9Z", 54, '\0');  // fourth byte zero, as a new file holds it
  SetCanada(3, "V0A", "V9Y", 87, 'Z');   // a fourth byte above any key character
  SetCanada(4, "M6A", "M7Z", 88, ' ');   // inside record 1, which wins
  const struct {
    const char* Postal;
    int Zone;
  } cases[] = {{"M5V 2T6", 53}, {"M5A 1A1", 53}, {"M9Z 9Z9", 53}, {"M6B 1A1", 53},
               {"M59 1A1", 0},  {"MA0 1A1", 0},  {"T9Z 1A1", 54}, {"T0A 0A0", 54},
               {"V9Y 1A1", 87}, {"V9Z 1A1", 0},  {"m5v 2t6", 0},  {"M5", 0}};
  for (const auto& c : cases) EXPECT_EQ(Find("ONTARIO", c.Postal), c.Zone) << c.Postal;
  EXPECT_EQ(last.GroundZone, 0);  // Canadian look-ups leave the US service zones alone
}

TEST_F(ZoneLookupTest, CanadianEmptySlotsArePassedOver) {
  SetCanada(6, "A0A", "A9Z", 51, ' ');
  EXPECT_EQ(Find("NEWFOUNDLAND", "A1B 2C3"), 51);
  EXPECT_EQ(Find("NEWFOUNDLAND", std::string_view("\0\0\0\0\0\0\0", 7)), 0);
}

TEST(ZipPrefix, FirstThreeCharactersAsANumber) {
  const struct {
    std::string_view Zip;
    int Prefix;
  } cases[] = {{"60601", 606}, {"006  ", 6},   {"  60 ", 6},   {" 6060", 60},
               {"ABC12", 0},   {"6A123", 6},   {"", 0},        {"9", 9},
               {std::string_view("\0\0\0\0\0\0\0", 7), 0},     {"1.5", 2},
               {"2.5", 2},     {"1.4", 1},     {"12.", 12},    {".50", 0},
               {"-12", 0},     {"99999", 999}};
  for (const auto& c : cases) EXPECT_EQ(ZipPrefix(c.Zip), c.Prefix) << "[" << c.Zip << "]";
}

TEST(ValidZone, TheZoneList) {
  for (int zone : {1, 9, 13, 17, 23, 27, 39, 50, 55, 90, 0, -2, 10, 11, 31, 86, 99}) {
    EXPECT_FALSE(ValidZone(zone)) << zone;
  }
  for (int zone : {2, 12, 26, 38, 54, 87, 8, 14, 15, 16, 22, 24, 25, 32, 51, 88, 89}) {
    EXPECT_TRUE(ValidZone(zone)) << zone;
  }
  int valid = 0;
  for (int zone = -5; zone < 200; ++zone) valid += ValidZone(zone);
  EXPECT_EQ(valid, 7 + 4 + 4 + 7 + 4 + 3);
}

TEST(IsLetterZone, ElevenZones) {
  int letters = 0;
  for (int zone = 0; zone < 100; ++zone) letters += IsLetterZone(zone);
  EXPECT_EQ(letters, 11);
  for (int zone : {12, 14, 15, 16, 22, 24, 25, 26, 87, 88, 89}) EXPECT_TRUE(IsLetterZone(zone));
}

// The service lists split the valid zone list: every valid zone below 51 belongs to exactly one
// US service, the rest to the Canadian chart, and nothing else is accepted by any of them.
TEST(ValidServiceZone, TheServicesShareOutTheZoneList) {
  const UsService services[] = {UsService::Ground, UsService::ThreeDaySelect,
                                UsService::SecondDayAir, UsService::NextDayAir};
  for (int zone = -5; zone < 200; ++zone) {
    int owners = ValidCanadaZone(zone);
    for (UsService s : services) owners += ValidServiceZone(s, zone);
    EXPECT_EQ(owners, ValidZone(zone) ? 1 : 0) << zone;
    EXPECT_EQ(ValidCanadaZone(zone), ValidZone(zone) && zone >= 51) << zone;
  }
  EXPECT_TRUE(ValidServiceZone(UsService::Ground, 8));
  EXPECT_TRUE(ValidServiceZone(UsService::ThreeDaySelect, 32));
  EXPECT_FALSE(ValidServiceZone(UsService::SecondDayAir, 13));
  EXPECT_TRUE(ValidServiceZone(UsService::NextDayAir, 26));
  EXPECT_FALSE(ValidServiceZone(UsService::NextDayAir, 12));
}

// The look-up returns what it found and the warning's lines; it shows nothing itself.
TEST_F(ZoneLookupTest, LookupGivesTheZoneOrTheWarningsLines) {
  SetUs(1, 600, 606, 4, 34, 14, 24);
  SetUs(2, 967, 968, 0, 0, 14, 24);
  SetCanada(1, "M5A", "M9Z", 53, ' ');
  const struct {
    const char* State;
    const char* Zip;
    int16_t Zone;
    std::vector<std::string> Warning;
  } cases[] = {
      {"IL", "60601  ", 4, {}},
      {"ONTARIO", "M5V 2T6", 53, {}},
      {"TX", "75001  ", 0,
       {"Zip Code 75001 was NOT", "found in the UPS zone chart.",
        "Please enter the zone code manually."}},
      {"ONTARIO", "K1A 0B1", 0,
       {"Zip Code K1A 0B1 was NOT", "found in the UPS zone chart.",
        "Please enter the zone code manually."}},
      {"HI", "96814  ", 0,
       {"Zip Code 96814 has no UPS Ground", "service in the UPS zone chart.",
        "F1 on the zone offers its air zones."}},
      {"IL", "       ", 0, {}},  // nothing typed: nothing to look up, nothing to say
  };
  for (const auto& c : cases) {
    const ZoneLookup found = LookupZone(charts, last, c.State, c.Zip);
    EXPECT_EQ(found.Zone, c.Zone) << c.Zip;
    EXPECT_EQ(found.Warning, c.Warning) << c.Zip;
  }
}

TEST_F(ZoneLookupTest, ServiceChoicesOfferTheEntrysServices) {
  SetUs(1, 600, 606, 4, 34, 14, 24);
  SetUs(2, 967, 968, 0, 0, 14, 24);
  SetCanada(1, "M5A", "M9Z", 53, ' ');
  auto offers = [&](const char* state, const char* zip) {
    data::ShipmentRecord e = Package(0, 10);
    SetField(e.State, state);
    SetField(e.Zip, zip);
    const ServiceChoice choice = ServiceChoices(charts, last, e);
    std::vector<std::pair<UsService, int>> got;
    for (const ServiceOffer& o : choice.Offers) got.emplace_back(o.Service, o.Zone);
    return std::make_pair(choice, got);
  };
  using S = UsService;
  auto [full, fullOffers] = offers("IL", "60601");
  EXPECT_EQ(fullOffers, (std::vector<std::pair<S, int>>{
                            {S::Ground, 4}, {S::ThreeDaySelect, 34}, {S::SecondDayAir, 14}, {S::NextDayAir, 24}}));
  EXPECT_TRUE(full.Lookup.Warning.empty());
  // Air zones only: offered straight away, without the no-ground warning.
  auto [air, airOffers] = offers("HI", "96814");
  EXPECT_EQ(airOffers, (std::vector<std::pair<S, int>>{{S::SecondDayAir, 14}, {S::NextDayAir, 24}}));
  EXPECT_TRUE(air.Lookup.Warning.empty());
  // Nothing found: the warning and no choice.
  auto [none, noneOffers] = offers("TX", "75001");
  EXPECT_TRUE(noneOffers.empty());
  EXPECT_EQ(none.Lookup.Zone, 0);
  EXPECT_FALSE(none.Lookup.Warning.empty());
  // A Canadian address keeps its own zone, whatever US services were found before.
  auto [canada, canadaOffers] = offers("ONTARIO", "M5V 2T6");
  EXPECT_TRUE(canadaOffers.empty());
  EXPECT_EQ(canada.Lookup.Zone, 53);
}

}  // namespace
}  // namespace shiplog::charges
