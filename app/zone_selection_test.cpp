// The zone field's look-up and service choice on the headless terminal: the not-found warning
// and its text, no warning for a blank ZIP, the "ZONE SELECTION" box and its choices, and a
// Canadian address that keeps its own zone.
#include "app/zone_selection.h"

#include "app/charges_screen_test_fixture.h"

namespace shiplog::app {
namespace {

class ZoneFieldLookupTest : public ChargesScreenTest<charges::ZoneChartsTest> {
 protected:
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

};

class ZoneSelectionTest : public ZoneFieldLookupTest {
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

TEST_F(ZoneFieldLookupTest, ChicagoExampleAndItsServiceZones) {
  SetUs(1, 600, 606, 4, 34, 14, 24);
  bool warned = true;
  EXPECT_EQ(Lookup("IL", "60601  ", warned), 4);
  EXPECT_FALSE(warned);
  EXPECT_EQ(last.GroundZone, 4);
  EXPECT_EQ(last.ThreeDayZone, 34);
  EXPECT_EQ(last.SecondDayZone, 14);
  EXPECT_EQ(last.NextDayZone, 24);
}

TEST_F(ZoneFieldLookupTest, AMatchWithZoneZeroIsNotFoundAndKeepsTheServiceZones) {
  SetUs(1, 100, 199, 3, 33, 12, 22);
  SetUs(2, 200, 299, 0, 32, 12, 22);
  EXPECT_EQ(Find("NY", "10001"), 3);
  bool warned = false;
  EXPECT_EQ(Lookup("NY", "20001", warned), 0);
  EXPECT_TRUE(warned);
  EXPECT_EQ(last.GroundZone, 3);
  EXPECT_EQ(last.ThreeDayZone, 33);
}

TEST_F(ZoneFieldLookupTest, NotFoundWarningText) {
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

TEST_F(ZoneFieldLookupTest, EmptyChartWarnsForEveryCodeTyped) {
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

TEST_F(ZoneFieldLookupTest, ABlankZipIsNotLookedUp) {
  SetUs(1, 0, 999, 4, 34, 14, 24);  // a range that a prefix of 0 would reach
  for (const std::string& zip : {std::string(7, ' '), std::string(), std::string(7, '\0')}) {
    for (const char* state : {"IL", "ONTARIO"}) {
      bool warned = true;
      EXPECT_EQ(Lookup(state, zip, warned), 0) << state;
      EXPECT_FALSE(warned) << state;
    }
  }
}

TEST_F(ZoneFieldLookupTest, APrefixWithAirZonesOnlySaysItHasNoGround) {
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
}  // namespace shiplog::app
