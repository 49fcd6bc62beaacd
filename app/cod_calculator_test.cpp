// The COD tag charge calculator driven by key scripts on the headless terminal: the window as
// whole rows, its colours, moving between the two amounts, F10 and Esc, the amounts refused on
// F10, and the screen given back.
#include "app/cod_calculator.h"

#include "app/charges_screen_test_fixture.h"

namespace shiplog::app {
namespace {

std::string Rep(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class CodCalculatorTest : public ChargesScreenTest<charges::ChargesTest> {
 protected:
  CodCalculatorTest() {
    charts.ShipperSetup.CodCharge = M("2.50");
    charts.ShipperSetup.OptionFlags = data::kOptionColorMonitor;
    SaveSetup();
    SetRate(5, 10, M("4.00"));
    for (int row = 1; row <= 25; ++row) tui::PrintAt(screen, Rep(".", 80), row, 1, 0x1E);
    before = screen.Display();
    savedBefore = screen.SavedWindowCount();
    package = Package(5, 10);
  }

  // Runs the calculator on a script that ends it.
  Money Run(std::string_view keys) {
    term.ClearPending();
    Script(keys);
    const Money result = ComputeCodTagAmount(dialogs, charts, package);
    EXPECT_EQ(term.PendingEvents(), 0u) << keys;
    EXPECT_TRUE(screen.Display().Cells() == before.Cells()) << keys;
    EXPECT_EQ(screen.SavedWindowCount(), savedBefore) << keys;
    return result;
  }
  // Runs it on a script that leaves it open, to look at the window.
  void Open(std::string_view keys) {
    Script(keys);
    EXPECT_THROW(ComputeCodTagAmount(dialogs, charts, package), term::ScriptExhausted);
  }
  // Row of the window: nine dots, the 32 columns of the box, the rest dots.
  static std::string WindowRow(std::string_view box) {
    return Rep(".", 9) + std::string(box) + Rep(".", 39);
  }
  static std::string Inside(std::string_view interior) {
    return "│" + std::string(interior) + "│";
  }

  data::ShipmentRecord package;
  term::DisplayMemory before;
  size_t savedBefore = 0;
};

TEST_F(CodCalculatorTest, TheWindowWhileTheHandlingIsTyped) {
  Open("10000<Enter>150");
  EXPECT_EQ(Row(7), Rep(".", 80));
  EXPECT_EQ(Row(8), WindowRow("┌" + Rep("─", 30) + "┐"));
  EXPECT_EQ(Row(9), WindowRow(Inside(Spaces(3) + "Compute COD TAG Charges" + Spaces(4))));
  EXPECT_EQ(Row(10), WindowRow(Inside(Spaces(30))));
  EXPECT_EQ(Row(11), WindowRow(Inside(" Shipping Charges   " "   6.50" "   ")));
  EXPECT_EQ(Row(12), WindowRow(Inside(" Merchandise Total  " " 100.00" "   ")));
  EXPECT_EQ(Row(13), WindowRow(Inside(" Handling" + Spaces(11) + "   1.50" "   ")));
  EXPECT_EQ(Row(14), WindowRow(Inside(" Total COD TAG" + Spaces(6) + " 106.50" "   ")));
  EXPECT_EQ(Row(15), WindowRow(Inside(Spaces(30))));
  EXPECT_EQ(Row(16), WindowRow(Inside(Spaces(9) + "F10 to EXIT" + Spaces(10))));
  EXPECT_EQ(Row(17), WindowRow("└" + Rep("─", 30) + "┘"));
  EXPECT_EQ(Row(18), Rep(".", 80));  // the shadow changes attributes only
  // The shipping charges hold the COD fee (4.00 + 2.50), while the package itself changes only
  // on F10.
  EXPECT_EQ(Money{package.CodAmount}, 0);

  // Colour monitor: red on light grey, dark grey shadow; the field being edited light grey on
  // black, the one left in the window's colours.
  EXPECT_EQ(AttrAt(8, 10), "74");
  EXPECT_EQ(AttrAt(11, 12), "74");
  EXPECT_EQ(AttrAt(9, 14), "74");
  EXPECT_EQ(AttrAt(13, 37), "07");
  EXPECT_EQ(AttrAt(12, 37), "74");
  EXPECT_EQ(AttrAt(9, 42), "08");
  EXPECT_EQ(AttrAt(18, 43), "08");
  EXPECT_EQ(AttrAt(8, 42), "1E");
  EXPECT_EQ(AttrAt(18, 11), "1E");
}

TEST_F(CodCalculatorTest, MonochromeColours) {
  charts.ShipperSetup.OptionFlags = 0;
  Open("");
  EXPECT_EQ(AttrAt(8, 10), "70");
  EXPECT_EQ(AttrAt(16, 20), "70");
  EXPECT_EQ(AttrAt(9, 14), "74");  // the title stays red
  EXPECT_EQ(AttrAt(12, 37), "07");
  EXPECT_EQ(AttrAt(9, 42), "07");
}

TEST_F(CodCalculatorTest, F10ReturnsTheTotal) {
  EXPECT_EQ(Run("10000<Enter>150<F10>"), M("108.00"));
  EXPECT_EQ(Run("100.<Down>150<F10>"), M("108.00"));  // "." moves the digits left
  EXPECT_EQ(Run("<F10>"), M("6.50"));
}

TEST_F(CodCalculatorTest, EscKeepsTheCodAmountThePackageHeld) {
  package.CodAmount = M("100.00");
  bool accepted = true;
  Script("10000<Enter>150<Esc>");
  EXPECT_EQ(ComputeCodTagAmount(dialogs, charts, package, &accepted), M("100.00"));
  EXPECT_FALSE(accepted);
  EXPECT_EQ(Money{package.CodAmount}, M("100.00"));
  // F10 stores the total in the package; its shipping charges held the COD fee all the same.
  package.CodAmount = 0;
  Script("10000<F10>");
  EXPECT_EQ(ComputeCodTagAmount(dialogs, charts, package, &accepted), M("106.50"));
  EXPECT_TRUE(accepted);
  EXPECT_EQ(Money{package.CodAmount}, M("106.50"));
}

TEST_F(CodCalculatorTest, TheArrowsAndEnterMoveBetweenTheTwoAmounts) {
  const struct {
    const char* Keys;
    const char* Total;  // 6.50 + merchandise + handling
  } cases[] = {
      {"<Up>5<Down>7<F10>", "6.62"},      // Up from merchandise wraps to handling
      // Enter on handling wraps to merchandise, whose 0.01 the 3 typed on arriving replaces
      {"1<Enter>2<Enter>3<F10>", "6.55"},
      {"1<Down>2<Down>3<F10>", "6.55"},   // so does Down
      {"1<Up>2<Up>3<F10>", "6.55"},       // and Up from handling goes back up
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.Keys), M(c.Total)) << c.Keys;
}

TEST_F(CodCalculatorTest, ShippingChargesOfALetterWithoutLetterRate) {
  package = Package(4, 99);
  EXPECT_EQ(Run("<F10>"), 0);
  Open("");
  EXPECT_EQ(Row(11), WindowRow(Inside(" Shipping Charges   " "   0.00" "   ")));
}

TEST_F(CodCalculatorTest, F10RefusesAmountsACodAmountCannotHold) {
  // A negative merchandise total may leave its field with an arrow key, but is not returned.
  const size_t beeps = term.SoundsPlayed().size();
  EXPECT_EQ(Run("5-<Down><F10><F7><F10>"), M("6.50"));
  EXPECT_EQ(term.SoundsPlayed().size(), beeps + 1);
  // A total above 9999.99 is refused until an amount comes down.
  EXPECT_EQ(Run("999999<F10><Bksp><F10>"), M("1006.49"));
  EXPECT_EQ(term.SoundsPlayed().size(), beeps + 2);
  // Esc still leaves at once, with the amount the package held.
  EXPECT_EQ(Run("5-<Esc>"), Money{package.CodAmount});
}

TEST_F(CodCalculatorTest, TheMainScreenConfigKeepsItsColours) {
  const tui::ScreenConfig mainBefore = mainConfig;
  Run("<F10>");
  EXPECT_EQ(mainConfig.FrameAttr, mainBefore.FrameAttr);
  EXPECT_EQ(mainConfig.TextAttr, mainBefore.TextAttr);
  EXPECT_EQ(mainConfig.ShadowAttr, mainBefore.ShadowAttr);
  EXPECT_EQ(mainConfig.Top, mainBefore.Top);
  EXPECT_EQ(mainConfig.Right, mainBefore.Right);
}

TEST_F(CodCalculatorTest, NoScreenSavedNothingShownAndTheAmountKept) {
  screen.SetSaveLimitCells(100);
  package.CodAmount = M("42.00");
  EXPECT_EQ(Run(""), M("42.00"));
  EXPECT_EQ(Money{package.CodAmount}, M("42.00"));
}

}  // namespace
}  // namespace shiplog::app
