// The form pieces on the headless terminal: a small record of every store kind shown and edited
// through its field table, the changed flag, and the form loop's keys (wrap, Esc with the save
// question, F10, other exits).
#include "tui/form.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/terminal/headless.h"
#include "tui/fields.h"

namespace shiplog::tui {
namespace {

#pragma pack(push, 1)
struct Sample {
  char Name[8];
  char Zip[7];
  int16_t Flag;
  int16_t Count;
  int64_t Amount;
  int16_t Options;
};
#pragma pack(pop)

std::string Shown(const void* record) {
  return static_cast<const Sample*>(record)->Count == 99 ? " ALL" : "????";
}

std::vector<FormField> SampleFields() {
  std::vector<FormField> f(6);
  f[0].Row = 2, f[0].Column = 10, f[0].Width = 8, f[0].Kind = FieldKind::Text;
  f[0].Store = TextAt(offsetof(Sample, Name), 8), f[0].ShowColumn = 10;
  f[0].HelpName = "Name  -", f[0].HelpText = "Who it is.";
  f[1].Row = 3, f[1].Column = 10, f[1].Kind = FieldKind::Masked, f[1].Mask = "99999";
  f[1].CaseWord = kCaseAsTyped, f[1].Store = TextAt(offsetof(Sample, Zip), 7), f[1].ShowColumn = 10;
  f[2].Row = 4, f[2].Column = 10, f[2].Width = 1, f[2].Kind = FieldKind::YesNo;
  f[2].Store = Int16At(offsetof(Sample, Flag)), f[2].ShowColumn = 10;
  f[3].Row = 5, f[3].Column = 12, f[3].Width = 2, f[3].Kind = FieldKind::Money;
  f[3].Store = Int16At(offsetof(Sample, Count)), f[3].Minimum = MoneyFromDollars(1);
  f[3].Maximum = MoneyFromDollars(99), f[3].ShowColumn = 10, f[3].Picture = "####";
  f[4].Row = 6, f[4].Column = 10, f[4].Width = 7, f[4].Decimals = 2, f[4].Kind = FieldKind::Money;
  f[4].Store = MoneyAt(offsetof(Sample, Amount)), f[4].Maximum = MoneyFromDollars(9999);
  f[4].ShowColumn = 10, f[4].Picture = "####.##";
  f[5].Row = 7, f[5].Column = 10, f[5].Width = 1, f[5].Kind = FieldKind::YesNo;
  f[5].Store = BitAt(offsetof(Sample, Options), 4), f[5].ShowColumn = 10;
  return f;
}

class FormTest : public ::testing::Test {
 protected:
  FormTest() : screen(term), dialogs(screen, mainConfig), fields(SampleFields()) {
    term.SetIdleLimitMs(2000);
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.Name, "ACME    ", 8);
    std::memcpy(record.Zip, "K1A 0B1", 7);
    record.Flag = 1;
    record.Count = 12;
    record.Amount = MoneyFromCents(12345);
    record.Options = 0x0103;
  }
  void Script(std::string_view keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }
  std::string Cols(int row, int col, int n) {
    return term::DisplayRowText(screen.Display(), row).substr(static_cast<size_t>(col - 1),
                                                              static_cast<size_t>(n));
  }
  int Beeps() {
    int n = 0;
    for (int s : term.SoundsPlayed()) n += s == kBeepSound;
    return n;
  }

  term::HeadlessTerminal term;
  Screen screen;
  ScreenConfig mainConfig{};
  Dialogs dialogs;
  std::vector<FormField> fields;
  Sample record{};
};

TEST_F(FormTest, EveryKindIsShownAtItsPlace) {
  ShowFormValues(screen, fields, &record, FormStyle{});
  EXPECT_EQ(Cols(2, 10, 8), "ACME    ");
  EXPECT_EQ(Cols(3, 10, 7), "K1A 0B1");
  EXPECT_EQ(Cols(4, 10, 1), "Y");
  EXPECT_EQ(Cols(5, 10, 4), "  12");     // the display column, not the editing one
  EXPECT_EQ(Cols(6, 10, 7), " 123.45");
  EXPECT_EQ(Cols(7, 10, 1), "N");        // bit 4 of 0x0103 is clear
  fields[3].ShowSpecial = Shown;
  record.Count = 99;
  EXPECT_EQ(FieldDisplayText(fields[3], &record), " ALL");
  EXPECT_EQ(term::DisplayRowAttrs(screen.Display(), 2).substr(18, 2), "07");
}

TEST_F(FormTest, EditingWritesTheValueBackInItsStoreKind) {
  Form form(screen, dialogs.EditorConfig, dialogs, fields, &record);
  const struct {
    int Field;
    const char* Keys;
    int16_t Exit;
  } steps[] = {
      {0, "<Alt-D>bob<Enter>", kExitCodeEnter},
      {1, "10001<Down>", kExitCodeDown},
      {2, "n<Enter>", kExitCodeEnter},
      {3, "<Bksp>5<Enter>", kExitCodeEnter},
      {4, "<F7>250.5<Enter>", kExitCodeEnter},
      {5, "y<Enter>", kExitCodeEnter},
  };
  for (const auto& step : steps) {
    term.ClearPending();
    Script(step.Keys);
    EXPECT_EQ(form.EditField(step.Field), step.Exit) << step.Keys;
  }
  EXPECT_EQ(std::string(record.Name, 8), "BOB     ");
  EXPECT_EQ(std::string(record.Zip, 7), "10001  ");  // padded to the stored width
  EXPECT_EQ(Cols(3, 10, 7), "10001  ");               // and nothing of K1A 0B1 left on screen
  EXPECT_EQ(int{record.Flag}, 0);
  EXPECT_EQ(int{record.Count}, 15);
  EXPECT_EQ(Money{record.Amount}, MoneyFromCents(25050));
  EXPECT_EQ(int{record.Options}, 0x0107);  // only the field's bit moved
  EXPECT_TRUE(form.Changed);
}

TEST_F(FormTest, AShortFormEditsOnlyItsWidthAndTheChangedFlagFollowsTheBytes) {
  Form form(screen, dialogs.EditorConfig, dialogs, fields, &record);
  EditOverrides shortForm;
  shortForm.Width = 2;
  Script("xy<Enter>");
  form.EditField(0, shortForm);
  EXPECT_EQ(std::string(record.Name, 8), "XYME    ");
  EXPECT_TRUE(form.Changed);

  Form again(screen, dialogs.EditorConfig, dialogs, fields, &record);
  term.ClearPending();
  Script("<Enter><Enter>");
  again.EditField(0);
  again.EditField(4);
  EXPECT_FALSE(again.Changed);  // left as it was
}

TEST_F(FormTest, YesNoAsksAgainUntilYOrNAndCanRefuseYes) {
  Form form(screen, dialogs.EditorConfig, dialogs, fields, &record);
  record.Flag = 0;
  Script("x<Enter>y<Enter>");
  EXPECT_EQ(form.EditField(2), kExitCodeEnter);
  EXPECT_EQ(int{record.Flag}, 1);

  // Up leaves at once, the flag as it was.
  term.ClearPending();
  Script("<Up>");
  EXPECT_EQ(form.EditField(2), kExitCodeUp);
  EXPECT_EQ(int{record.Flag}, 1);

  // A refused Y beeps and the field is asked again with the flag it had.
  record.Flag = 0;
  EditOverrides refuse;
  refuse.RefuseYes = true;
  const int beeps = Beeps();
  term.ClearPending();
  Script("y<Up>n<Enter>");
  EXPECT_EQ(form.EditField(2, refuse), kExitCodeEnter);
  EXPECT_EQ(int{record.Flag}, 0);
  EXPECT_EQ(Beeps(), beeps + 1);
}

TEST_F(FormTest, ARangeOnEveryExitRefusesAValueLeftWithAnyKey) {
  fields[3].RangeOnEveryExit = true;  // the count, 1 to 99
  Form form(screen, dialogs.EditorConfig, dialogs, fields, &record);
  const int beeps = Beeps();
  // 0 left with Down: refused with the beep, 12 back; then 5 goes.
  Script("<F7><Down><F7>5<Down>");
  EXPECT_EQ(form.EditField(3), kExitCodeDown);
  EXPECT_EQ(int{record.Count}, 5);
  EXPECT_EQ(Beeps(), beeps + 1);
  // Without the setting an arrow carries the value out, as the money editor does.
  fields[3].RangeOnEveryExit = false;
  Form plain(screen, dialogs.EditorConfig, dialogs, fields, &record);
  term.ClearPending();
  Script("<F7><Down>");
  EXPECT_EQ(plain.EditField(3), kExitCodeDown);
  EXPECT_EQ(int{record.Count}, 0);
}

TEST_F(FormTest, ARangeRefusedOnAnyExitSaysTheRange) {
  fields[3].RangeOnEveryExit = true;  // the count, 1 to 99
  {
    Form form(screen, dialogs.EditorConfig, dialogs, fields, &record);
    Script("<F7><Down>");
    EXPECT_THROW(form.EditField(3), term::ScriptExhausted);
    EXPECT_EQ(term::DisplayRowText(screen.Display(), 25), PadRight("Enter a number from 1 to 99.", 80));
  }
  // A form without a help row lends row 25 while the field is edited again, then puts it back.
  FormStyle noHelpRow;
  noHelpRow.HelpRow = 0;
  PrintAt(screen, PadRight("the window's edge", 80), 25, 1, 7);
  Form form(screen, dialogs.EditorConfig, dialogs, fields, &record, noHelpRow);
  term.ClearPending();
  Script("<F7><Down>");
  EXPECT_THROW(form.EditField(3), term::ScriptExhausted);
  EXPECT_EQ(term::DisplayRowText(screen.Display(), 25), PadRight("Enter a number from 1 to 99.", 80));
  PrintAt(screen, PadRight("the window's edge", 80), 25, 1, 7);
  term.ClearPending();
  Script("<F7><Down><F7>5<Down>");
  EXPECT_EQ(form.EditField(3), kExitCodeDown);
  EXPECT_EQ(int{record.Count}, 5);
  EXPECT_EQ(term::DisplayRowText(screen.Display(), 25), PadRight("the window's edge", 80));
}

TEST_F(FormTest, TheHelpLineNamesTheField) {
  Form form(screen, dialogs.EditorConfig, dialogs, fields, &record);
  form.ShowHelp(0);
  const std::string row = term::DisplayRowText(screen.Display(), 25);
  EXPECT_EQ(row, "Name  -      Who it is." + std::string(57, ' '));
  EXPECT_EQ(term::DisplayRowAttrs(screen.Display(), 25).substr(0, 2), "0C");
  EXPECT_EQ(term::DisplayRowAttrs(screen.Display(), 25).substr(26, 2), "07");
}

// A small window's form (no help row) leaves row 25 to the screen under it, while the loop
// runs as well as when a field is shown.
TEST_F(FormTest, WithoutAHelpRowTheRowUnderTheWindowStays) {
  PrintAt(screen, PadRight("the screen under the window", 80), 25, 1, 0x1E);
  const std::string text = term::DisplayRowText(screen.Display(), 25);
  const std::string attrs = term::DisplayRowAttrs(screen.Display(), 25);
  FormStyle style;
  style.HelpRow = 0;
  Form form(screen, dialogs.EditorConfig, dialogs, fields, &record, style);
  form.ShowHelp(0);
  Script("<Enter><Esc>");
  RunForm(form, {});
  EXPECT_EQ(form.Current, 1);
  EXPECT_EQ(term::DisplayRowText(screen.Display(), 25), text);
  EXPECT_EQ(term::DisplayRowAttrs(screen.Display(), 25), attrs);
}

// The loop over the sample, recording what its handlers were asked to do.
struct LoopRun {
  std::vector<int> Visited;
  int Saves = 0, Leaves = 0;
  std::vector<int16_t> Others;
};

TEST_F(FormTest, TheLoopWrapsAndHandsEachKeyToItsHandler) {
  const struct {
    const char* Keys;
    bool AskSaveOnEsc;
    std::vector<int> Visited;
    int Saves;
    int Leaves;
  } cases[] = {
      // Up from the first field wraps to the last, Enter from the last to the first.
      {"<Up><Enter><Enter><Esc>", false, {0, 5, 0, 1}, 0, 1},
      // F10 saves (the handler says stay), F9 goes to OtherExit, Esc leaves without a question
      // when nothing changed.
      {"<F10><F9><Esc>", true, {0, 0, 0}, 1, 1},
      // A change, then Esc: the question; Y saves before leaving.
      {"<Alt-D>z<Esc>y", true, {0}, 1, 1},
      // N leaves without the save.
      {"<Alt-D>z<Esc>n", true, {0}, 0, 1},
      // Without the question a change is simply left.
      {"<Alt-D>z<Esc>", false, {0}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    term.ClearPending();
    Script(c.Keys);
    std::vector<FormField> flags = fields;
    for (FormField& f : flags) f.ExitFlags = kFlagsFormF9;
    Form form(screen, dialogs.EditorConfig, dialogs, flags, &record);
    LoopRun run;
    FormHandlers h;
    h.EditCurrent = [&](Form& f) {
      run.Visited.push_back(f.Current);
      return f.EditCurrent();
    };
    h.Save = [&](Form&) {
      ++run.Saves;
      return FormStep::Stay;
    };
    h.Leave = [&](Form&) {
      ++run.Leaves;
      return FormStep::Done;
    };
    h.OtherExit = [&](Form&, int16_t exitCode) {
      run.Others.push_back(exitCode);
      return FormStep::Stay;
    };
    h.AskSaveOnEsc = c.AskSaveOnEsc;
    RunForm(form, h);
    EXPECT_EQ(run.Visited, c.Visited);
    EXPECT_EQ(run.Saves, c.Saves);
    EXPECT_EQ(run.Leaves, c.Leaves);
    EXPECT_EQ(term.PendingEvents(), 0u);
    std::memcpy(record.Name, "ACME    ", 8);
  }
}

TEST_F(FormTest, ASaveThatIsDoneEndsTheLoop) {
  Form form(screen, dialogs.EditorConfig, dialogs, fields, &record);
  FormHandlers h;
  int saves = 0;
  h.Save = [&](Form&) {
    ++saves;
    return FormStep::Done;
  };
  Script("<Enter><F10>");
  RunForm(form, h);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(form.Current, 1);
}

}  // namespace
}  // namespace shiplog::tui
