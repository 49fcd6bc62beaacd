// Zone look-up on zone charts written to upszone.dat and upsczone.dat: record order and
// overlaps, empty slots, prefix 0, the Canadian keys against 4-character upper bounds, the
// not-found warning, the service zones kept for the selection, and the valid zone list.
#include "charges/zone_lookup.h"

#include "charges/charges_test_fixture.h"

namespace shiplog::charges {
namespace {

class ZoneLookupTest : public ChargesTest {
 protected:
  // Entry i of the US chart, written as record i and read back with the whole chart.
  void SetUs(int i, int low, int high, int ground, int threeDay, int secondDay, int nextDay) {
    charts.ZoneChart[static_cast<size_t>(i - 1)] = {
        static_cast<int16_t>(low),       static_cast<int16_t>(high),
        static_cast<int16_t>(ground),    static_cast<int16_t>(threeDay),
        static_cast<int16_t>(secondDay), static_cast<int16_t>(nextDay)};
    ASSERT_EQ(data::WriteZoneRecord(charts, i), 0);
    charts.ZoneChart = {};
    ASSERT_EQ(data::ReadZoneChart(charts), 0);
  }
  // Entry i of the Canadian chart; `fourth` is the byte the file keeps after the three
  // characters of PostalHigh.
  void SetCanada(int i, std::string_view low, std::string_view high, int zone, char fourth) {
    data::CanadaZoneEntry& e = charts.CanadaZoneChart[static_cast<size_t>(i - 1)];
    SetField(e.PostalLow, low);
    e.PostalHigh[3] = fourth;
    data::SetPostalHigh(e, high);
    e.CanadaZone = static_cast<int16_t>(zone);
    ASSERT_EQ(data::WriteCanadaZoneRecord(charts, i), 0);
    charts.CanadaZoneChart = {};
    ASSERT_EQ(data::ReadCanadaZoneChart(charts), 0);
  }
  int16_t Find(std::string_view state, std::string_view zip) {
    return FindZone(charts, state, zip, last);
  }
  // LookupZone with a key waiting to close a warning; reports whether the warning came up.
  int16_t Lookup(std::string_view state, std::string_view zip, bool& warned) {
    term.ClearPending();
    Script(" ");
    const size_t beeps = term.SoundsPlayed().size();
    const int16_t zone = LookupZone(charts, dialogs, last, state, zip);
    warned = term.SoundsPlayed().size() > beeps;
    EXPECT_EQ(term.PendingEvents(), warned ? 0u : 1u);
    return zone;
  }

  ServiceZones last;
};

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

TEST_F(ZoneLookupTest, ChicagoExampleAndItsServiceZones) {
  SetUs(1, 600, 606, 4, 34, 14, 24);
  bool warned = true;
  EXPECT_EQ(Lookup("IL", "60601  ", warned), 4);
  EXPECT_FALSE(warned);
  EXPECT_EQ(last.GroundZone, 4);
  EXPECT_EQ(last.ThreeDayZone, 34);
  EXPECT_EQ(last.SecondDayZone, 14);
  EXPECT_EQ(last.NextDayZone, 24);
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

TEST_F(ZoneLookupTest, AMatchWithZoneZeroIsNotFoundAndKeepsTheServiceZones) {
  SetUs(1, 100, 199, 3, 33, 12, 22);
  SetUs(2, 200, 299, 0, 32, 12, 22);
  EXPECT_EQ(Find("NY", "10001"), 3);
  bool warned = false;
  EXPECT_EQ(Lookup("NY", "20001", warned), 0);
  EXPECT_TRUE(warned);
  EXPECT_EQ(last.GroundZone, 3);
  EXPECT_EQ(last.ThreeDayZone, 33);
}

TEST_F(ZoneLookupTest, NotFoundWarningText) {
  SetUs(1, 600, 606, 4, 34, 14, 24);
  // Leave the box up (no key) to read it from the screen.
  EXPECT_THROW(LookupZone(charts, dialogs, last, "TX", "75001  "), term::ScriptExhausted);
  EXPECT_EQ(dialogs.MessageLines[1], "- WARNING -");
  EXPECT_EQ(dialogs.MessageLines[2], "Zip Code 75001 was NOT");
  EXPECT_EQ(dialogs.MessageLines[3], "found in the UPS zone chart.");
  EXPECT_EQ(dialogs.MessageLines[4], "Please enter the zone code manually.");
  const std::string screenText = term::DisplayText(screen.Display());
  EXPECT_NE(screenText.find("Zip Code 75001 was NOT"), std::string::npos);
  EXPECT_NE(screenText.find("Please enter the zone code manually."), std::string::npos);
  EXPECT_EQ(last.GroundZone, 0);  // a failed look-up leaves the service zones alone
}

TEST_F(ZoneLookupTest, EmptyChartWarnsForEveryCodeTyped) {
  for (const char* zip : {"60601", "00000"}) {
    bool warned = false;
    EXPECT_EQ(Lookup("IL", zip, warned), 0) << zip;
    EXPECT_TRUE(warned) << zip;
  }
  bool warned = false;
  EXPECT_EQ(Lookup("ONTARIO", "M5V 2T6", warned), 0);
  EXPECT_TRUE(warned);
  EXPECT_EQ(dialogs.MessageLines[2], "Zip Code M5V 2T6 was NOT");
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

class ZoneSelectionTest : public ZoneLookupTest {
 protected:
  ZoneSelectionTest() {
    SetUs(1, 600, 606, 4, 34, 14, 24);
    SetCanada(1, "M5A", "M9Z", 53, ' ');
    entry = Package(0, 10);
    SetField(entry.State, "IL");
    SetField(entry.Zip, "60601");
  }
  data::ShipmentRecord entry;
};

TEST_F(ZoneSelectionTest, ChoicesGiveTheServiceZones) {
  const struct {
    const char* Keys;
    int Zone;
  } cases[] = {{"<Enter>", 4},
               {"<Down><Enter>", 34},
               {"<Down><Down><Enter>", 14},
               {"<End><Enter>", 24},
               {"<Esc>", 5}};  // closed without a choice: the zone the entry held
  entry.Zone = 5;
  const term::DisplayMemory before = screen.Display();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    term.ClearPending();
    Script(c.Keys);
    EXPECT_EQ(SelectServiceZone(charts, dialogs, last, entry), c.Zone);
    EXPECT_EQ(term.PendingEvents(), 0u);
    EXPECT_TRUE(screen.Display().Cells() == before.Cells());
  }
  EXPECT_EQ(mainConfig.Param1, 0x74);
  EXPECT_EQ(mainConfig.Param2, 0x74);
  EXPECT_EQ(mainConfig.Param3, 2);
  EXPECT_EQ(mainConfig.Param4, 0x70);
}

TEST_F(ZoneSelectionTest, TheBoxOffersTheFourServices) {
  EXPECT_THROW(SelectServiceZone(charts, dialogs, last, entry), term::ScriptExhausted);
  const std::string text = term::DisplayText(screen.Display());
  for (const char* line : {"ZONE SELECTION", "Select the correct zone", "for your particular needs.",
                           "Ground", "3 Day Select", "2nd Day Air", "Next Day Air"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_LT(text.find("Ground"), text.find("3 Day Select"));
  EXPECT_LT(text.find("3 Day Select"), text.find("2nd Day Air"));
  EXPECT_LT(text.find("2nd Day Air"), text.find("Next Day Air"));
}

TEST_F(ZoneSelectionTest, NotFoundWarnsAndOffersNoChoice) {
  SetField(entry.Zip, "75001");
  Script(" ");  // closes the warning; a selection box would wait for more
  EXPECT_EQ(SelectServiceZone(charts, dialogs, last, entry), 0);
  EXPECT_EQ(term.PendingEvents(), 0u);
  EXPECT_EQ(dialogs.MessageLines[2], "Zip Code 75001 was NOT");
}

TEST_F(ZoneSelectionTest, CanadianAddressKeepsItsOwnZone) {
  Script("<Down><Enter>");
  EXPECT_EQ(SelectServiceZone(charts, dialogs, last, entry), 34);  // a US package first
  SetField(entry.State, "ONTARIO");
  SetField(entry.Zip, "M5V 2T6");
  // No keys left: a selection box would end the test with ScriptExhausted.
  EXPECT_EQ(SelectServiceZone(charts, dialogs, last, entry), 53);
  EXPECT_EQ(last.ThreeDayZone, 34);
}

TEST_F(ZoneLookupTest, ABlankZipIsNotLookedUp) {
  SetUs(1, 0, 999, 4, 34, 14, 24);  // a range that a prefix of 0 would reach
  for (const std::string& zip : {std::string(7, ' '), std::string(), std::string(7, '\0')}) {
    for (const char* state : {"IL", "ONTARIO"}) {
      bool warned = true;
      EXPECT_EQ(Lookup(state, zip, warned), 0) << state;
      EXPECT_FALSE(warned) << state;
    }
  }
}

TEST_F(ZoneLookupTest, APrefixWithAirZonesOnlySaysItHasNoGround) {
  SetUs(1, 967, 968, 0, 0, 14, 24);
  SetUs(2, 600, 606, 4, 34, 12, 22);
  last = {4, 34, 12, 22};
  EXPECT_THROW(LookupZone(charts, dialogs, last, "HI", "96814  "), term::ScriptExhausted);
  EXPECT_EQ(dialogs.MessageLines[2], "Zip Code 96814 has no UPS Ground");
  EXPECT_EQ(dialogs.MessageLines[3], "service in the UPS zone chart.");
  EXPECT_EQ(dialogs.MessageLines[4], "F1 on the zone offers its air zones.");
  EXPECT_EQ(last.GroundZone, 4);  // the service zones of the last found ground zone stay

  // The zone selection offers its air services only, with their zones.
  data::ShipmentRecord e = data::BlankShipmentRecord();
  SetField(e.State, "HI");
  SetField(e.Zip, "96814");
  const struct {
    const char* keys;
    int16_t zone;
  } cases[] = {{"<Enter>", 14}, {"<Down><Enter>", 24}, {"<Esc>", 7}};
  for (const auto& c : cases) {
    e.Zone = 7;
    term.ClearPending();
    Script(c.keys);
    EXPECT_EQ(SelectServiceZone(charts, dialogs, last, e), c.zone) << c.keys;
  }
  term.ClearPending();
  Script("");
  EXPECT_THROW(SelectServiceZone(charts, dialogs, last, e), term::ScriptExhausted);
  const std::string screenText = term::DisplayText(screen.Display());
  EXPECT_NE(screenText.find("2nd Day Air"), std::string::npos) << screenText;
  EXPECT_NE(screenText.find("Next Day Air"), std::string::npos);
  EXPECT_EQ(screenText.find("Ground"), std::string::npos);
  EXPECT_EQ(screenText.find("3 Day Select"), std::string::npos);
}

}  // namespace
}  // namespace shiplog::charges
