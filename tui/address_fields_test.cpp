// The State and Zip rules of the address forms on the headless terminal: the two-letter code and
// its check, F2 to the long form, a long value kept long, the options the forms differ in, and
// the ZIP or postal code mask.
#include "tui/address_fields.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal/headless.h"

namespace shiplog::tui {
namespace {

#pragma pack(push, 1)
// The tests run EditStateField and EditZipField on a packed record behind a headless terminal. A
// case queues its keys first and then calls the edit, which reads them from the queue and writes
// into the record. Record and form are new for each case, but the terminal is shared within a
// test, so pending keys are cleared and beeps are compared as a difference.
struct Address {
  char State[30];
  char Zip[10];
};
#pragma pack(pop)

// Field 0 is the state and field 1 the zip, the indexes the tests pass on. The offsets come from
// Address, so the two must change together.
std::vector<FormField> AddressFields() {
  std::vector<FormField> f(2);
  f[0].Row = 7, f[0].Column = 16, f[0].Width = 30, f[0].Kind = FieldKind::Text;
  f[0].Store = TextAt(offsetof(Address, State), 30), f[0].ExitFlags = kFlagsFormF2;
  f[1].Row = 8, f[1].Column = 16, f[1].Kind = FieldKind::Masked, f[1].Mask = kMaskZip;
  f[1].CaseWord = kCaseAsTyped, f[1].Store = TextAt(offsetof(Address, Zip), 10);
  return f;
}

class AddressFieldsTest : public ::testing::Test {
 protected:
  AddressFieldsTest() : screen(term), dialogs(screen, mainConfig), fields(AddressFields()) {
    term.SetIdleLimitMs(2000);
  }
  void Script(std::string_view keys) {
    std::string error;
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }
  // Counts over the terminal's whole sound history, so one case needs two readings.
  int Beeps() {
    int n = 0;
    for (int s : term.SoundsPlayed()) n += s == kBeepSound;
    return n;
  }

  // Construction follows this order: screen takes term, and dialogs takes screen and mainConfig.
  term::HeadlessTerminal term;
  Screen screen;
  ScreenConfig mainConfig{};
  Dialogs dialogs;
  std::vector<FormField> fields;
};

// In the second case Enter on ZZ fails the check and beeps once, the field is edited again, and TX
// then passes on Down, which is the exit code returned.
TEST_F(AddressFieldsTest, TheStateField) {
  const std::string blanks(30, ' ');
  const std::string zeros(30, '\0');
  const struct {
    const char* Name;
    std::string Before;
    StateFieldOptions Options;
    const char* Keys;
    int16_t Exit;
    std::string After;
    int Beeps;
  } cases[] = {
      {"a good code", blanks, {}, "ny<Enter>", kExitCodeEnter, "NY" + blanks.substr(2), 0},
      {"a bad code is edited again", blanks, {}, "zz<Enter><Alt-D>tx<Down>", kExitCodeDown,
       "TX" + blanks.substr(2), 1},
      {"Up is checked", blanks, {}, "zz<Up><Alt-D>ca<Up>", kExitCodeUp, "CA" + blanks.substr(2), 1},
      {"Up without the check", blanks, {.CheckOnUp = false}, "zz<Up>", kExitCodeUp,
       "ZZ" + blanks.substr(2), 0},
      {"Esc is never checked", blanks, {}, "zz<Esc>", kExitCodeEsc, "ZZ" + blanks.substr(2), 0},
      {"F2 gives the long form", blanks, {}, "<F2>ontario<Enter>", kExitCodeEnter,
       "ONTARIO" + blanks.substr(7), 0},
      {"a long value stays long", "QUEBEC" + blanks.substr(6), {}, "<End>x<Enter>",
       kExitCodeEnter, "QUEBECX" + blanks.substr(7), 0},
      {"the rest kept", zeros, {}, "ny<Enter>", kExitCodeEnter, "NY" + zeros.substr(2), 0},
      {"the rest blanked", zeros, {.BlankRest = true}, "ny<Enter>", kExitCodeEnter,
       "NY" + blanks.substr(2), 0},
      {"other exit keys of the short form", blanks,
       {.ShortExitFlags = kFlagsFormF2 | ExitFlagF(9)}, "ny<F9>", ExitCodeF(9),
       "NY" + blanks.substr(2), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    term.ClearPending();
    Address record{};
    // Each Before string is 30 characters long, the size of State, which this copy relies on.
    std::memcpy(record.State, c.Before.data(), sizeof record.State);
    std::memset(record.Zip, ' ', sizeof record.Zip);
    Form form(screen, dialogs.EditorConfig, dialogs, fields, &record);
    const int beepsBefore = Beeps();
    Script(c.Keys);
    EXPECT_EQ(EditStateField(form, 0, c.Options), c.Exit);
    EXPECT_EQ(std::string(record.State, sizeof record.State), c.After);
    EXPECT_EQ(Beeps() - beepsBefore, c.Beeps);
    // A key left over would mean the edit returned too early, for instance on a code that had to
    // be refused.
    EXPECT_EQ(term.PendingEvents(), 0u);
  }
}

// The same first keys part ways by mask: k1a leaves only the 1 under the ZIP mask, while k1a0b1
// becomes K1A 0B1 with the mask's own blank.
TEST_F(AddressFieldsTest, TheZipMaskFollowsTheAddress) {
  const struct {
    bool Canadian;
    const char* Keys;
    std::string After;
  } cases[] = {
      {false, "12345<Enter>", "12345     "},
      {false, "k1a<Enter>", "1         "},  // letters are no ZIP digits
      {true, "k1a0b1<Enter>", "K1A 0B1   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    term.ClearPending();
    Address record{};
    std::memset(record.State, ' ', sizeof record.State);
    std::memset(record.Zip, ' ', sizeof record.Zip);
    Form form(screen, dialogs.EditorConfig, dialogs, fields, &record);
    Script(c.Keys);
    EXPECT_EQ(EditZipField(form, 1, c.Canadian), kExitCodeEnter);
    EXPECT_EQ(std::string(record.Zip, sizeof record.Zip), c.After);
  }
}

}  // namespace
}  // namespace shiplog::tui
