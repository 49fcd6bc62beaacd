// The field editors on the headless terminal: what they show while editing and after, the
// exit code contract, Caps Lock held, beeps and the editors' own ScreenConfig.
#include "tui/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "platform/terminal/headless.h"

namespace shiplog::tui {
namespace {

// Each test queues its keys first, calls an editor that reads them from `term`, then checks the
// value, the exit code and the cells left in `screen`. A script with no ending key makes the
// editor throw ScriptExhausted, which lets a test look at the field in the middle of an edit.
class FieldEditorTest : public ::testing::Test {
 protected:
  FieldEditorTest() : screen(term) { term.SetIdleLimitMs(2000); }

  // The ASSERT needs a void function and returns from this helper only, so after a bad script the
  // calling test still goes on to its next line.
  void Script(std::string_view keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }
  std::string Row(int row) { return term::DisplayRowText(screen.Display(), row); }
  // `col` counts from 1 as on the screen while substr counts from 0, hence the minus one.
  std::string Cols(int row, int col, int n) { return Row(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(n)); }
  // Each cell takes two hex digits, so both the offset and the length are doubled: column 10 for 5
  // cells reads 10 characters from offset 18.
  std::string Attrs(int row, int col, int n) {
    return term::DisplayRowAttrs(screen.Display(), row).substr(static_cast<size_t>(col - 1) * 2, static_cast<size_t>(n) * 2);
  }
  int Beeps() {
    int n = 0;
    for (int s : term.SoundsPlayed()) n += s == kBeepSound;
    return n;
  }

  // Must stay declared before `screen`: members are built in this order, and `screen` is
  // constructed on this terminal.
  term::HeadlessTerminal term;
  Screen screen;
  // Passed to every editor call, which writes to it; tests read the results back from here.
  ScreenConfig editors{};
};

TEST_F(FieldEditorTest, TextFieldShowsEditingThenFinalColours) {
  std::string value = "ab";
  int16_t exitCode = -1;
  Script("xy");
  // Without an exit key the editor keeps waiting: the script runs out, and the screen shows the
  // field as it is while editing.
  EXPECT_THROW(TextField(screen, editors, {.Row = 4, .Column = 10}, kFlagsForm, 5, kCaseUpper,
                         value, exitCode),
               term::ScriptExhausted);
  // The first typed key replaced the old "ab" instead of adding to it, and kCaseUpper raised both
  // letters. The cursor then stands at 10 + 2 = 12.
  EXPECT_EQ(Cols(4, 10, 5), "XY   ");
  EXPECT_EQ(Attrs(4, 10, 5), "7070707070");
  EXPECT_EQ(screen.Display().CursorCol, 12);
  EXPECT_EQ(screen.Display().CursorStart, 7);

  term.ClearPending();
  // Ins as the first key keeps the old text and inserts before it, so "ab" becomes "qab", padded
  // to the width of 5. Down ends the edit with exit code 3.
  Script("<Ins>q<Down>");
  value = "ab";
  EXPECT_EQ(TextField(screen, editors, {.Row = 4, .Column = 10}, kFlagsForm, 5, kCaseAsTyped, value,
                      exitCode),
            3);
  EXPECT_EQ(exitCode, 3);
  EXPECT_EQ(value, "qab  ");
  // Reads one cell beyond each end of the field, columns 9 to 15, to show that the neighbours stay
  // blank.
  EXPECT_EQ(Cols(4, 9, 7), " qab   ");
  EXPECT_EQ(Attrs(4, 10, 5), "0707070707");
}

TEST_F(FieldEditorTest, InsertModeUsesTheBlockCursor) {
  std::string value;
  int16_t exitCode = 0;
  Script("<Ins>");
  EXPECT_THROW(
      TextField(screen, editors, {.Row = 1, .Column = 1}, kFlagsForm, 5, 0, value, exitCode),
      term::ScriptExhausted);
  EXPECT_EQ(screen.Display().CursorStart, 0);
  EXPECT_EQ(screen.Display().CursorEnd, 15);
}

TEST_F(FieldEditorTest, CapsLockHeldUpperCases) {
  term::HeldKeys held;
  held.CapsLock = true;
  // Set once and still held for both edits below, where it wins over kCaseLower as well as
  // kCaseAsTyped.
  term.SetHeldKeys(held);
  std::string value;
  int16_t exitCode = 0;
  Script("ab<Enter>");
  TextField(screen, editors, {.Row = 1, .Column = 1}, kFlagsForm, 4, kCaseLower, value, exitCode);
  EXPECT_EQ(value, "AB  ");
  Script("zz<Enter>");
  value.clear();
  MaskedField(screen, editors, {.Row = 2, .Column = 1}, kFlagsForm, "&&", kCaseAsTyped, value,
              exitCode);
  EXPECT_EQ(value, "ZZ");
}

TEST_F(FieldEditorTest, EditorsStartFromDefaultsEveryCall) {
  std::string value;
  int16_t exitCode = 0;
  // Both values differ from the defaults 11 and 1, so the checks below pass only if the call
  // itself resets the caller's config.
  editors.ErrorSound = 99;
  editors.FrameStyle = 5;
  Script("<Enter>");
  TextField(screen, editors, {.Row = 1, .Column = 1}, kFlagsForm, 4, 0, value, exitCode);
  EXPECT_EQ(editors.ErrorSound, 11);
  EXPECT_EQ(editors.FrameStyle, 1);
}

TEST_F(FieldEditorTest, MaskedFieldShowsLiteralsAndBeepsOnRefusedKeys) {
  std::string value;
  int16_t exitCode = 0;
  // The ten accepted digits fill the mask around its literals, giving 14 characters. A refused key
  // takes up no position, so the 0 after the letter lands where the letter would have gone.
  Script("80a05551234<F3><Enter>");
  EXPECT_EQ(MaskedField(screen, editors, {.Row = 6, .Column = 20}, kFlagsForm, kMaskPhone, 0, value,
                        exitCode),
            5);
  EXPECT_EQ(value, "(800) 555-1234");
  EXPECT_EQ(Cols(6, 20, 14), "(800) 555-1234");
  // One literal and one digit: both end in the same final colours.
  EXPECT_EQ(Attrs(6, 20, 2), "0707");
  EXPECT_EQ(Beeps(), 2);  // the letter and F3 without its flag
}

// No keys are queued, so an editor that waited for one would not return normally. The exit code
// passed in comes back unchanged, and the row stays blank because nothing is drawn.
TEST_F(FieldEditorTest, AllLiteralMaskReturnsAtOnce) {
  std::string value = "abc";
  int16_t exitCode = 42;
  EXPECT_EQ(
      MaskedField(screen, editors, {.Row = 1, .Column = 1}, kFlagsForm, "---", 0, value, exitCode),
      42);
  EXPECT_EQ(exitCode, 42);
  EXPECT_EQ(Row(1), std::string(80, ' '));
}

TEST_F(FieldEditorTest, DateFieldRefusesAnInvalidDateOnEnter) {
  std::string value;
  int16_t exitCode = 0;
  // February 30 is refused with a beep and the edit goes on; the next eight digits replace the
  // first date. 2024 is a leap year, so February 29 is accepted.
  Script("02302023<Enter>02292024<Enter>");
  EXPECT_EQ(MaskedField(screen, editors, {.Row = 1, .Column = 1}, kFlagsForm, kMaskDate, kTypeDate,
                        value, exitCode),
            5);
  EXPECT_EQ(value, "02-29-2024");
  EXPECT_EQ(Beeps(), 1);
}

// A headless terminal that keeps the help row of every screen it shows.
class HelpRowTerminal : public term::HeadlessTerminal {
 public:
  void Present(const term::DisplayMemory& display) override {
    const std::string row = term::DisplayRowText(display, 25);
    // Drops only repeats that follow each other, so a row that changes and later comes back is
    // recorded again.
    if (HelpRows.empty() || HelpRows.back() != row) HelpRows.push_back(row);
    HeadlessTerminal::Present(display);
  }
  std::vector<std::string> HelpRows;
};

TEST(FieldEditorHelpRowTest, ARefusedDateOrRangeSaysWhyUntilTheNextKey) {
  HelpRowTerminal term;
  term.SetIdleLimitMs(2000);
  Screen screen(term);
  ScreenConfig editors{};
  // Padded to the full 80 columns because the row is compared whole.
  const std::string help = PadRight("Help line", 80);
  PrintAt(screen, help, 25, 1, 7);
  std::string error;
  // Month 13 is refused, and the wait gets the message shown before the next key. Home then
  // returns to the month, where 01 overwrites 13 and leaves the rest of the date.
  ASSERT_TRUE(term.PushScript("13-01-2025<Enter><Wait 50><Home>01<Enter>", &error)) << error;
  std::string value;
  int16_t exitCode = 0;
  EXPECT_EQ(MaskedField(screen, editors, {.Row = 1, .Column = 1}, kFlagsForm, kMaskDate, kTypeDate,
                        value, exitCode),
            5);
  EXPECT_EQ(value, "01-01-2025");
  // The screen shown while the editor waited, then the row as it was once the edit ended.
  const std::vector<std::string> dateRows = {
      PadRight("Not a date: the month must be from 01 to 12. Type it as MM-DD-YYYY.", 80)};
  EXPECT_EQ(term.HelpRows, dateRows);
  EXPECT_EQ(term::DisplayRowText(screen.Display(), 25), help);

  // Leaves only the second edit's rows for the exact comparison below.
  term.HelpRows.clear();
  // 26 is above the maximum of 25 and is refused; Bksp leaves 2, which Enter accepts.
  ASSERT_TRUE(term.PushScript("26<Enter><Wait 50><Bksp><Enter>", &error)) << error;
  Money height = MoneyFromDollars(6);
  EXPECT_EQ(MoneyField(screen, editors,
                       {.Place = {.Row = 1, .Column = 1},
                        .Flags = kFlagsForm,
                        .Width = 3,
                        .Maximum = MoneyFromDollars(25)},
                       height, exitCode),
            MoneyFromDollars(2));
  const std::vector<std::string> rangeRows = {PadRight("Enter a number from 0 to 25.", 80)};
  EXPECT_EQ(term.HelpRows, rangeRows);
  EXPECT_EQ(term::DisplayRowText(screen.Display(), 25), help);
}

TEST_F(FieldEditorTest, MoneyFieldShowsThePictureWithBlankPadding) {
  Money value = MoneyFromCents(1999);
  int16_t exitCode = 0;
  // Editing works on the digits and the point stays in place: 19.99 loses two digits to become
  // 0.19, then the 5 makes it 1.95.
  Script("<Bksp><Bksp>5");
  EXPECT_THROW(MoneyField(screen, editors,
                          {.Place = {.Row = 3, .Column = 20},
                           .Flags = kFlagsForm,
                           .Width = 7,
                           .Decimals = 2,
                           .Maximum = MoneyFromDollars(999)},
                          value, exitCode),
               term::ScriptExhausted);
  EXPECT_EQ(Cols(3, 20, 7), "   1.95");
  EXPECT_EQ(Attrs(3, 20, 7), "70707070707070");
  EXPECT_EQ(screen.Display().CursorCol, 26);
  EXPECT_EQ(value, MoneyFromCents(1999));  // untouched until the edit ends

  term.ClearPending();
  // The digits 1999 take 1 and 2 to become 199912, shown as 1999.12: six digits and the point fill
  // the width of 7. The maximum is raised to 9999 so that Enter accepts it.
  Script("<End>123<Enter>");  // End keeps 19.99 for editing; the 3 finds the six positions full
  EXPECT_EQ(MoneyField(screen, editors,
                       {.Place = {.Row = 3, .Column = 20},
                        .Flags = kFlagsForm,
                        .Width = 7,
                        .Decimals = 2,
                        .Maximum = MoneyFromDollars(9999)},
                       value, exitCode),
            MoneyFromCents(199912));
  EXPECT_EQ(value, MoneyFromCents(199912));
  EXPECT_EQ(exitCode, 5);
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(Cols(3, 20, 7), "1999.12");
  EXPECT_EQ(Attrs(3, 20, 7), "07070707070707");
}

TEST_F(FieldEditorTest, MoneyFieldKeepsTheEditGoingOutsideItsRange) {
  Money value = 0;
  int16_t exitCode = 0;
  // 90 is above the maximum of 89, so Enter beeps and the edit continues; Bksp leaves 9, which is
  // within 2 to 89.
  Script("90<Enter><Bksp><Enter>");
  EXPECT_EQ(MoneyField(screen, editors,
                       {.Place = {.Row = 1, .Column = 1},
                        .Flags = kFlagsForm,
                        .Width = 2,
                        .Minimum = MoneyFromDollars(2),
                        .Maximum = MoneyFromDollars(89)},
                       value, exitCode),
            MoneyFromDollars(9));
  EXPECT_EQ(exitCode, 5);
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(Cols(1, 1, 2), " 9");
}

TEST_F(FieldEditorTest, MouseMoneyFieldEndsOnAPressAndOtherwiseEditsAsTheMoneyField) {
  // The field has two decimals and a maximum of one dollar, so typed digits count as cents: "25"
  // is 0.25 and in range, while "500" is 5.00 and above it.
  const struct {
    const char* Name;
    const char* Keys;
    int Flags;
    int16_t Exit;
    Money Value;
    bool Left;  // the press's place is left in the editors' config
  } cases[] = {
      {"a left press ends with 0", "12<Click 9,33>", kFlagsForm, 0, MoneyFromCents(12), true},
      {"a left press does not check the range", "500<Click 9,33>", kFlagsForm, 0,
       MoneyFromDollars(5), true},
      {"a right press is Esc where Esc may end", "3<RClick 9,33>", kFlagsForm, 7, MoneyFromCents(3),
       false},
      {"a right press is passed over without Esc", "<RClick 9,33>7<Enter>", kFlagsEnterOnly, 5,
       MoneyFromCents(7), false},
      {"keys as the money field: Enter within the range", "25<Enter>", kFlagsForm, 5,
       MoneyFromCents(25), false},
      {"keys as the money field: Enter refused above it", "500<Enter><Bksp><Down>", kFlagsForm, 3,
       MoneyFromCents(50), false},
  };
  for (const auto& c : cases) {
    // Names the running case in any failure below.
    SCOPED_TRACE(c.Name);
    term.ClearPending();
    Script(c.Keys);
    Money value = 0;
    // No case expects -1, so a match proves that the editor set the code, even where 0 is
    // expected.
    int16_t exitCode = -1;
    EXPECT_EQ(MouseMoneyField(screen, editors,
                              {.Place = {.Row = 4, .Column = 10},
                               .Flags = c.Flags,
                               .Width = 6,
                               .Decimals = 2,
                               .Maximum = MoneyFromDollars(1)},
                              value, exitCode),
              c.Value);
    EXPECT_EQ(value, c.Value);
    EXPECT_EQ(exitCode, c.Exit);
    // The left press cases run first on the same config, so a 0 in the later ones shows that the
    // call cleared the earlier press.
    EXPECT_EQ(editors.LeftButton, c.Left ? 1 : 0);
    if (c.Left) {
      // The press's two numbers come back in order, the first in Ascii and the second in Scan.
      EXPECT_EQ(editors.Ascii, 9);
      EXPECT_EQ(editors.Scan, 33);
    }
    // The field is left in its final colours, through its picture.
    EXPECT_EQ(Attrs(4, 10, 6), "070707070707");
    // The whole script was read, so the edit did not end before its last key or press.
    EXPECT_EQ(term.PendingEvents(), 0u);
  }
}

}  // namespace
}  // namespace shiplog::tui
