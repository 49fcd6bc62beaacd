// Dialog boxes on the headless terminal: geometry on whole rows, colours, the keys that close
// them, and the screen restored after each.
#include "tui/dialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/headless.h"
#include "tui/fields.h"

namespace shiplog::tui {
namespace {

std::string Rep(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
std::string Sp(int n) { return std::string(static_cast<size_t>(n), ' '); }

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() : screen(term), d(screen, main) {
    term.SetIdleLimitMs(2000);
    InitScreenConfig(screen, main);
    // Something on the screen so that restoring it shows.
    for (int row = 1; row <= 25; ++row) PrintAt(screen, Rep(".", 80), row, 1, 0x1E);
    before = screen.Display();
  }
  // After a dialog left open by an exhausted script: an empty script and the screen as before.
  void Again() {
    term.ClearPending();
    screen.Display() = before;
  }
  void Script(std::string_view keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }
  std::string Row(int row) { return term::DisplayRowText(screen.Display(), row); }
  // Columns col .. col + n - 1 of a row as UTF-8 glyphs.
  std::string Cols(int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) {
      term::DisplayMemory one;
      one.Set(1, 1, screen.Display().Char(row, c), 0x07);
      std::string glyphs = term::DisplayRowText(one, 1);
      out += glyphs.substr(0, glyphs.size() - 79);
    }
    return out;
  }
  std::string Attrs(int row) { return term::DisplayRowAttrs(screen.Display(), row); }
  std::string AttrAt(int row, int col) { return Attrs(row).substr(static_cast<size_t>(col - 1) * 2, 2); }
  // The cells as they were before the dialog (a dialog left by a test's exhausted script keeps
  // its saved window, so only the cells are compared).
  bool Restored() { return screen.Display().Cells() == before.Cells(); }

  term::HeadlessTerminal term;
  Screen screen;
  ScreenConfig main{};
  Dialogs d;
  term::DisplayMemory before;
};

TEST_F(DialogTest, MessageBoxOfThreeShortLines) {
  d.MessageLines[1] = "One";
  d.MessageLines[2] = "Two";
  d.MessageLines[3] = "Three";
  Script("<Click 12,30>");  // the mouse does not close it
  EXPECT_THROW(MessageBox(d, 3), term::ScriptExhausted);
  const std::string dots21 = Rep(".", 21);
  EXPECT_EQ(Row(8), dots21 + "╔" + Rep("═", 35) + "╗" + Rep(".", 22));
  EXPECT_EQ(Row(10), dots21 + "║" + Sp(3) + "One" + Sp(29) + "║" + Rep(".", 22));
  EXPECT_EQ(Row(12), dots21 + "║" + Sp(3) + "Three" + Sp(27) + "║" + Rep(".", 22));
  EXPECT_EQ(Row(14), dots21 + "║" + Sp(3) + "- Press Any Key to Continue -" + Sp(3) + "║" + Rep(".", 22));
  EXPECT_EQ(Row(16), dots21 + "╚" + Rep("═", 35) + "╝" + Rep(".", 22));
  EXPECT_EQ(Row(17), Rep(".", 80));
  EXPECT_EQ(AttrAt(8, 22), "47");
  EXPECT_EQ(AttrAt(14, 26), "47");  // the prompt takes the box colour
  EXPECT_EQ(AttrAt(9, 59), "08");   // shadow
  EXPECT_EQ(AttrAt(17, 24), "08");

  Again();
  Script("<F5>");
  EXPECT_EQ(MessageBox(d, 3), 63);
  EXPECT_TRUE(Restored());
}

TEST_F(DialogTest, MessageBoxWidensForLongLines) {
  d.MessageLines[1] = std::string(40, 'x');
  EXPECT_THROW(MessageBox(d, 1), term::ScriptExhausted);
  // w = 46: left = 17, right = 64; top = 9, bottom = 15, prompt on row 13 from column 26.
  EXPECT_EQ(Row(9), Rep(".", 16) + "╔" + Rep("═", 46) + "╗" + Rep(".", 16));
  EXPECT_EQ(Cols(11, 17, 48), "║" + Sp(3) + std::string(40, 'x') + Sp(3) + "║");
  EXPECT_EQ(Cols(13, 26, 29), "- Press Any Key to Continue -");
  EXPECT_EQ(Cols(15, 17, 1), "╚");
}

TEST_F(DialogTest, AskYesNoIgnoresEverythingButYAndN) {
  Script("<Esc>x<Enter>");
  EXPECT_THROW(AskYesNo(d, "Print labels now?"), term::ScriptExhausted);
  // "Print labels now? (Y/N)?" is 25 long: 40 - 12.5 (to 12) = 28 blanks in front.
  EXPECT_EQ(Row(25), Sp(28) + "Print labels now? (Y/N)?" + Sp(28));
  EXPECT_EQ(AttrAt(25, 1), "0E");
  EXPECT_EQ(AttrAt(25, 80), "0E");

  Again();
  Script("<Esc>qn");
  EXPECT_EQ(AskYesNo(d, "Print labels now?"), 0);
  EXPECT_TRUE(Restored());
  Script("Y");
  EXPECT_EQ(AskYesNo(d, "Again?"), 1);
  Script("y");
  EXPECT_EQ(AskYesNo(d, "Again?"), 1);
}

TEST_F(DialogTest, WarningBoxGeometryAndColours) {
  d.MessageLines[2] = "Short";
  // Capture the screen while the box is up by letting the script run out before any key.
  EXPECT_THROW(WarningBox(d, 2), term::ScriptExhausted);
  // w = 11: left = 31.5 -> 32, right 49; top = 8.5 -> 8, bottom 11.
  const std::string dots31 = Rep(".", 31);
  EXPECT_EQ(Row(8), dots31 + "┌" + Rep("─", 16) + "┐" + Rep(".", 31));
  EXPECT_EQ(Row(9), dots31 + "│" + Sp(2) + "- WARNING -" + Sp(3) + "│" + Rep(".", 31));
  EXPECT_EQ(Row(10), dots31 + "│" + Sp(5) + "Short" + Sp(6) + "│" + Rep(".", 31));
  EXPECT_EQ(Row(11), dots31 + "└" + Rep("─", 16) + "┘" + Rep(".", 31));
  EXPECT_EQ(AttrAt(8, 32), "74");
  EXPECT_EQ(AttrAt(9, 35), "74");
  EXPECT_EQ(AttrAt(10, 38), "70");
  EXPECT_EQ(AttrAt(9, 50), "08");
  EXPECT_EQ(d.MessageLines[1], "- WARNING -");
  EXPECT_EQ(term.SoundsPlayed().size(), 1u);  // the beep
}

TEST_F(DialogTest, WarningBoxInBlackWithoutColorMonitor) {
  d.ColorMonitor = false;
  d.MessageLines[2] = "Short";
  Script("<Click 9,40>");  // the mouse is ignored
  EXPECT_THROW(WarningBox(d, 2), term::ScriptExhausted);
  EXPECT_EQ(AttrAt(8, 32), "70");
  EXPECT_EQ(AttrAt(9, 35), "74");
  EXPECT_EQ(AttrAt(10, 38), "70");
  EXPECT_EQ(AttrAt(9, 50), "07");
  Again();
  Script(" ");
  WarningBox(d, 2);
  EXPECT_TRUE(Restored());
}

TEST_F(DialogTest, WarningQuestionWaitsForYOrN) {
  d.MessageLines[2] = "The log book will be emptied after the manifest.";  // 48 long
  Script("x<Esc>");
  EXPECT_THROW(WarningQuestion(d, 2), term::ScriptExhausted);
  // w = 48: left = 13, right 67; top 8, bottom 13; the question two rows below line 2.
  EXPECT_EQ(Row(8), Rep(".", 12) + "┌" + Rep("─", 53) + "┐" + Rep(".", 13));
  EXPECT_EQ(Cols(12, 13, 55), "│" + Sp(2 + 12) + "Do you wish to continue?" + Sp(12 + 3) + "│");
  EXPECT_EQ(AttrAt(12, 28), "74");
  EXPECT_EQ(Cols(13, 13, 1), "└");
  Again();
  Script("n");
  EXPECT_EQ(WarningQuestion(d, 2), 0);
  EXPECT_TRUE(Restored());
  Script("Y");
  EXPECT_EQ(WarningQuestion(d, 2), 1);
}

TEST_F(DialogTest, WarningQuestionStaysInsideItsBox) {
  d.MessageLines[2] = "Hi";
  Script("y");
  EXPECT_EQ(WarningQuestion(d, 2), 1);
  EXPECT_TRUE(Restored());
}

TEST_F(DialogTest, InputDialogCannotBeLeftWithEsc) {
  d.MessageLines[1] = "CUSTOMER";
  d.MessageLines[2] = "Enter the account";
  d.MessageLines[4] = "Press ENTER";
  std::string value = "";
  Script("ab<Esc>c");
  EXPECT_THROW(InputDialog(d, value, 10), term::ScriptExhausted);
  // w = 17: left = 28.5 -> 28, right 51; rows 9 to 19.
  EXPECT_EQ(Row(9), Rep(".", 27) + "╔" + Rep("═", 22) + "╗" + Rep(".", 29));
  EXPECT_EQ(Cols(10, 28, 24), "║" + Sp(3) + Sp(4) + "CUSTOMER" + Sp(7) + "║");
  EXPECT_EQ(AttrAt(10, 36), "76");
  EXPECT_EQ(Cols(11, 28, 24), "║" + Sp(3) + "Enter the account" + Sp(2) + "║");
  EXPECT_EQ(Cols(13, 31, 12), "┌" + Rep("─", 10) + "┐");
  EXPECT_EQ(Cols(14, 31, 12), "│ABC       │");
  EXPECT_EQ(AttrAt(13, 31), "7E");
  EXPECT_EQ(AttrAt(14, 32), "07");  // editing colours 7 on 0
  EXPECT_EQ(Cols(16, 28, 16), "║" + Sp(3) + "Press ENTER" + " ");
  Again();
  value = "";
  Script("ab<Esc>c<Enter>");
  InputDialog(d, value, 10);
  EXPECT_EQ(value, "ABC       ");
  EXPECT_TRUE(Restored());
}

TEST_F(DialogTest, InputDialogPicksTheEditorFromTheValue) {
  term.SetClock(2024, 6, 15, 10, 0, 0);
  d.MessageLines[1] = "DATE";
  struct Case {
    const char* value;
    const char* keys;
    const char* result;
  } cases[] = {
      {"19-39-2999", "<Enter>", "  -  -    "},
      {"19-39-2999", "07042024<Enter>", "07-04-2024"},
      {"06-15-2024", "<Enter>", "06-15-2024"},
      {"06-15-2024", "<Right>4<Enter>", "04-15-2024"},
      {"06-15-2024", "<Home>13<Enter>02<Enter>", "02-15-2024"},  // month 13 is refused on Enter
      {"(999) 999-9999", "8005551234<Enter>", "(800) 555-1234"},
      {"06-14-2024", "x<Enter>", "X6-14-2024"},  // not today: a text field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " " + c.keys);
    std::string value = c.value;
    Script(c.keys);
    InputDialog(d, value, 10);
    EXPECT_EQ(value, c.result) << c.value << " " << c.keys;
    EXPECT_TRUE(Restored());
  }
}

TEST_F(DialogTest, SelectBoxWithTwentyEntriesIsCutAtRow24) {
  std::vector<std::string> entries;
  for (int i = 1; i <= 20; ++i) entries.push_back("Entry " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  d.MessageLines[1] = "PICK";
  main.Param1 = 0x1F;
  main.Param2 = 0x1E;
  main.Param3 = 2;
  main.Param4 = 0x1B;
  int choice = 0;
  Script(Rep("<Down>", 17));
  EXPECT_THROW(SelectBox(d, main, entries, choice), term::ScriptExhausted);
  // p = q = 8: outer box columns 33 to 46, rows 1 to 24; list box columns 34 to 46, rows 6 to 24.
  EXPECT_EQ(Cols(1, 33, 14), "╔" + Rep("═", 12) + "╗");
  EXPECT_EQ(Cols(2, 33, 14), "║   PICK     ║");
  EXPECT_EQ(Cols(6, 34, 13), "┌" + Rep("─", 11) + "┐");
  // 17 visible rows (7 to 23): after 17 Downs entry 18 is current on the last row.
  EXPECT_EQ(Cols(7, 34, 11), "│ Entry 02 ");
  EXPECT_EQ(Cols(23, 34, 11), "│ Entry 18 ");
  EXPECT_EQ(AttrAt(23, 36), "4F");
  EXPECT_EQ(AttrAt(22, 36), "1F");
  EXPECT_EQ(Cols(24, 33, 14), "╚└" + Rep("─", 11) + "┘");
  EXPECT_EQ(Cols(7, 46, 1), "↑");
  EXPECT_EQ(Cols(23, 46, 1), "↓");
  EXPECT_EQ(Row(25), Rep(".", 80));
  Again();

  Script("<Down><Down><Enter>");
  SCOPED_TRACE("after the first box");
  SelectBox(d, main, entries, choice);
  EXPECT_EQ(choice, 3);
  EXPECT_TRUE(Restored());
  Script("<End><Esc>");
  SelectBox(d, main, entries, choice);
  EXPECT_EQ(choice, 3);
  Script("<End><PgUp><Enter>");
  SelectBox(d, main, entries, choice);
  EXPECT_EQ(choice, 4);
  Script("<RClick 10,40>");
  choice = 7;
  SelectBox(d, main, entries, choice);
  EXPECT_EQ(choice, 7);
  // A click on an entry makes it current; a second click on it chooses it.
  Script("<Click 10,38><Click 10,38>");
  SelectBox(d, main, entries, choice);
  EXPECT_EQ(choice, 4);
  EXPECT_TRUE(Restored());
}

TEST_F(DialogTest, SelectBoxKeysAndPressesScrollJustFarEnough) {
  std::vector<std::string> entries;
  for (int i = 1; i <= 20; ++i) entries.push_back("Entry " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  // 17 rows (7 to 23) of 20 entries from column 36; the scroll bar on column 46, its track on
  // rows 8 to 22. Each case ends with the box still open: the first entry shown and, in
  // brackets, the highlighted one.
  auto page = [&] {
    std::string current = "-";
    for (int row = 7; row <= 23; ++row) {
      if (AttrAt(row, 36) == "4F") current = Cols(row, 36, 8);
    }
    return Cols(7, 36, 8) + " [" + current + "]";
  };
  const struct {
    const char* Keys;
    const char* Page;
  } cases[] = {
      {"<Up>", "Entry 01 [Entry 01]"},  // no wrap, no tone
      {"<End><Down>", "Entry 04 [Entry 20]"},
      {"<PgDn>", "Entry 01 [Entry 17]"},  // a page less one
      {"<PgDn><Down>", "Entry 02 [Entry 18]"},
      {"<PgDn><PgDn>", "Entry 04 [Entry 20]"},
      {"<End><PgUp>", "Entry 04 [Entry 04]"},
      {"<End><PgUp><Up>", "Entry 03 [Entry 03]"},
      {"<End><PgUp><PgUp>", "Entry 01 [Entry 01]"},
      {"<End><Home>", "Entry 01 [Entry 01]"},
      {"<Click 15,46>", "Entry 01 [Entry 11]"},  // track position 8 of 15: 10.7 -> 11
      {"<Click 22,46>", "Entry 04 [Entry 20]"},
      {"<End><Click 8,46>", "Entry 01 [Entry 01]"},
      {"<Click 23,46>", "Entry 01 [Entry 02]"},  // the arrows step one
      {"<PgDn><Click 23,46>", "Entry 02 [Entry 18]"},
      {"<End><Click 7,46>", "Entry 04 [Entry 19]"},
      {"<Click 9,38>", "Entry 01 [Entry 03]"},  // a press on an entry makes it current
      // A held arrow steps once on the press, then once every 20 ms while it stays held.
      {"<Press 23,46><Wait 100><Release 23,46>", "Entry 01 [Entry 07]"},
      {"<Press 23,46><Wait 100><Move 20,46><Wait 100><Release 20,46>", "Entry 01 [Entry 07]"},
  };
  d.MessageLines[1] = "PICK";
  main.Param1 = 0x1F;
  main.Param2 = 0x1E;
  main.Param3 = 2;
  main.Param4 = 0x1B;
  for (const auto& c : cases) {
    Script(c.Keys);
    int choice = 0;
    EXPECT_THROW(SelectBox(d, main, entries, choice), term::ScriptExhausted) << c.Keys;
    EXPECT_EQ(page(), c.Page) << c.Keys;
    EXPECT_EQ(choice, 0) << c.Keys;
    EXPECT_TRUE(term.SoundsPlayed().empty()) << c.Keys;
    Again();
  }
  // A press on the current entry after the list has scrolled chooses the entry shown there.
  Script("<End><Click 7,38><Click 7,38>");
  int choice = 0;
  SelectBox(d, main, entries, choice);
  EXPECT_EQ(choice, 4);
  EXPECT_TRUE(Restored());
}

TEST_F(DialogTest, SelectBoxWithoutEntriesRefusesEnter) {
  std::vector<std::string> none;
  int choice = 7;
  Script("<Enter><Down><End><Click 7,40><Esc>");
  SelectBox(d, main, none, choice);
  EXPECT_EQ(choice, 7);
  EXPECT_EQ(term.SoundsPlayed(), std::vector<int>{kBeepSound});
  EXPECT_TRUE(Restored());
}

TEST(ScrollBarTest, ThumbPositions) {
  struct Case {
    int current, count, track, thumb;
  } cases[] = {
      {1, 20, 15, 1}, {20, 20, 15, 15}, {10, 20, 15, 8},  // 7.5 -> 8
      {3, 30, 5, 1},  {9, 30, 5, 2},    {30, 30, 5, 5},   {1, 100, 15, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollBarThumb(c.current, c.count, c.track), c.thumb) << c.current << "/" << c.count;
  }
  const ScrollBarPlace bar{true, 40, 5, 21};  // track 15
  int entry = 0;
  EXPECT_EQ(ScrollBarHit(bar, 5, 40, 100, entry), -1);
  EXPECT_EQ(ScrollBarHit(bar, 21, 40, 100, entry), 1);
  EXPECT_EQ(ScrollBarHit(bar, 6, 40, 100, entry), 2);
  EXPECT_EQ(entry, 1);
  EXPECT_EQ(ScrollBarHit(bar, 20, 40, 100, entry), 2);
  EXPECT_EQ(entry, 100);
  EXPECT_EQ(ScrollBarHit(bar, 12, 40, 100, entry), 2);
  EXPECT_EQ(entry, 47);  // 7 * 100 / 15 = 46.7
  EXPECT_EQ(ScrollBarHit(bar, 12, 41, 100, entry), 0);
}

class PickListTest : public DialogTest {
 protected:
  PickListTest() {
    for (int i = 1; i <= 30; ++i) entries.push_back("ITEM" + std::string(i < 10 ? "000" : "00") + std::to_string(i));
    InitScreenConfig(screen, cfg);
  }
  void Window(int top, int left, int bottom, int right) {
    cfg.Top = static_cast<int16_t>(top);
    cfg.Left = static_cast<int16_t>(left);
    cfg.Bottom = static_cast<int16_t>(bottom);
    cfg.Right = static_cast<int16_t>(right);
    cfg.ShadowAttr = 0;
  }
  ScreenConfig cfg{};
  std::vector<std::string> entries;
  std::vector<int16_t> marks;
  std::vector<std::string> exitKeys = {"\r", std::string("\0D", 2)};  // Enter, F10
  std::vector<int16_t> unused;
};

TEST_F(PickListTest, NarrowWindowHasOneColumnOfCutEntries) {
  Window(5, 10, 12, 19);  // h = 6, six rows
  cfg.ItemNumber = 1;
  EXPECT_THROW(PickList(screen, cfg, entries, marks, exitKeys, unused), term::ScriptExhausted);
  EXPECT_EQ(Cols(5, 10, 10), "┌" + Rep("─", 8) + "┐");
  EXPECT_EQ(Cols(6, 10, 10), "│ ITEM00 ↑");
  EXPECT_EQ(Cols(7, 10, 10), "│ ITEM00 ▓");
  EXPECT_EQ(Cols(8, 10, 10), "│ ITEM00 ░");
  EXPECT_EQ(Cols(11, 10, 10), "│ ITEM00 ↓");
  EXPECT_EQ(AttrAt(6, 12), "4F");
  EXPECT_EQ(AttrAt(7, 12), "30");
  EXPECT_EQ(AttrAt(7, 19), "31");  // thumb in the mark attribute
}

TEST_F(PickListTest, WideWindowHasFourColumnsOfNine) {
  Window(5, 10, 12, 49);  // h = 36: 4 columns of 8 + 1
  cfg.ItemNumber = 1;
  EXPECT_THROW(PickList(screen, cfg, entries, marks, exitKeys, unused), term::ScriptExhausted);
  EXPECT_EQ(Cols(6, 10, 40), "│ ITEM0001 ITEM0007 ITEM0013 ITEM0019  │");
  EXPECT_EQ(Cols(11, 10, 40), "│ ITEM0006 ITEM0012 ITEM0018 ITEM0024  │");
  // 24 of 30 visible: a scroll bar on the bottom frame.
  EXPECT_EQ(Cols(12, 10, 3), "└←▓");
  EXPECT_EQ(Cols(12, 48, 2), "→┘");
}

TEST_F(PickListTest, KeysMarksAndExit) {
  Window(5, 10, 12, 49);
  marks.assign(entries.size(), 0);
  cfg.ItemNumber = 1;
  Script("<Right><Space><Down><Down><Space><F10>");
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.ItemNumber, 9);
  EXPECT_EQ(cfg.Scan, 68);
  EXPECT_EQ(marks[6], -1);
  EXPECT_EQ(marks[8], -1);
  EXPECT_EQ(marks[7], 0);
  EXPECT_TRUE(Restored());

  // Up at the first entry: refused without wrap (silent with the default error sound) ...
  Script("<Up><Enter>");
  cfg.ItemNumber = 1;
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.ItemNumber, 1);
  EXPECT_TRUE(term.SoundsPlayed().empty());
  // ... and wraps with it.
  cfg.Wrap = 1;
  Script("<Up><Enter>");
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.ItemNumber, 30);
  // The right button ends with the Esc codes.
  Script("<RClick 3,3>");
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.Scan, 1);
  EXPECT_EQ(cfg.Ascii, 27);
  // PgDn goes to the last visible entry first, then a page on.
  cfg.ItemNumber = 1;
  Script("<PgDn><Enter>");
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.ItemNumber, 24);
  // An unknown key with the error sound word 0 gives the tone.
  cfg.ErrorSound = 0;
  Script("x<Enter>");
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(term.SoundsPlayed(), std::vector<int>{11});
}

TEST_F(PickListTest, EmptyListShowsNone) {
  Window(5, 10, 12, 30);
  std::vector<std::string> empty(5);
  cfg.ItemNumber = 3;
  Script("<Enter>");
  EXPECT_THROW(PickList(screen, cfg, empty, marks, {}, unused), term::ScriptExhausted);
  EXPECT_EQ(Cols(6, 10, 8), "│  None ");
  EXPECT_EQ(empty[0], "");
}

TEST_F(PickListTest, MouseReleaseChoosesWithoutMarks) {
  Window(5, 10, 12, 49);
  cfg.ItemNumber = 1;
  Script("<Click 7,22>");  // second column, second row: entry 8
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.ItemNumber, 8);
  EXPECT_EQ(cfg.Scan, 28);
  EXPECT_TRUE(Restored());
}

TEST_F(PickListTest, KeysAndPressesOnFourColumns) {
  // Four columns of six rows show 24 of the 30 entries; the last page starts at entry 7. Line
  // moves scroll the page by one entry, the other moves by a column of six. Each case ends
  // with the list still open: the first entry shown and, in brackets, the highlighted one.
  Window(5, 10, 12, 49);
  auto page = [&] {
    std::string current = "-";
    for (int slot = 0; slot < 24; ++slot) {
      const int row = 6 + slot % 6, col = 12 + (slot / 6) * 9;
      if (AttrAt(row, col) == "4F") current = Cols(row, col, 8);
    }
    return Cols(6, 12, 8) + " [" + current + "]";
  };
  const struct {
    int Wrap;
    int Start;
    const char* Keys;
    const char* Page;
  } cases[] = {
      {0, 30, "", "ITEM0007 [ITEM0030]"},
      {0, 26, "", "ITEM0007 [ITEM0026]"},
      {0, 1, "<End>", "ITEM0007 [ITEM0030]"},
      {0, 1, "<End><Home>", "ITEM0001 [ITEM0001]"},
      {0, 1, "<PgDn>", "ITEM0001 [ITEM0024]"},  // the last entry shown first
      {0, 1, "<PgDn><PgDn>", "ITEM0007 [ITEM0030]"},
      {0, 1, "<PgDn><Down>", "ITEM0002 [ITEM0025]"},
      {0, 30, "<PgUp>", "ITEM0007 [ITEM0007]"},  // the first entry shown first
      {0, 30, "<PgUp><PgUp>", "ITEM0001 [ITEM0001]"},
      {0, 30, "<PgUp><Up>", "ITEM0006 [ITEM0006]"},
      {0, 30, "<PgUp><Down><Left>", "ITEM0001 [ITEM0002]"},
      {0, 19, "<Right>", "ITEM0007 [ITEM0025]"},
      {0, 1, "<Right><Right>", "ITEM0001 [ITEM0013]"},
      {0, 30, "<Right>", "ITEM0007 [ITEM0030]"},
      {1, 30, "<Right>", "ITEM0001 [ITEM0001]"},
      {0, 1, "<Left>", "ITEM0001 [ITEM0001]"},
      {1, 1, "<Left>", "ITEM0007 [ITEM0030]"},
      {1, 2, "<Left>", "ITEM0001 [ITEM0001]"},  // wrap only from the very first entry
      {1, 1, "<Up>", "ITEM0007 [ITEM0030]"},
      {1, 30, "<Down>", "ITEM0001 [ITEM0001]"},
      // The scroll bar on the bottom frame: track from column 12 to 47, arrows on 11 and 48.
      {0, 1, "<Click 12,30>", "ITEM0001 [ITEM0016]"},  // position 19 of 36: 15.8 -> 16
      {0, 1, "<Click 12,47>", "ITEM0007 [ITEM0030]"},
      {0, 1, "<Click 12,48>", "ITEM0001 [ITEM0002]"},
      {0, 24, "<Click 12,48>", "ITEM0002 [ITEM0025]"},
      {1, 1, "<Click 12,11>", "ITEM0001 [ITEM0001]"},  // an arrow neither wraps nor sounds
      {0, 1, "<Press 12,48><Wait 100><Release 12,48>", "ITEM0001 [ITEM0007]"},
      {0, 1, "<Press 12,48><Wait 100><Move 12,40><Wait 100><Release 12,40>", "ITEM0001 [ITEM0007]"},
  };
  cfg.ErrorSound = 0;  // every refusal sounds
  for (const auto& c : cases) {
    cfg.Wrap = static_cast<int16_t>(c.Wrap);
    cfg.ItemNumber = static_cast<int16_t>(c.Start);
    Script(c.Keys);
    EXPECT_THROW(PickList(screen, cfg, entries, marks, exitKeys, unused), term::ScriptExhausted) << c.Keys;
    EXPECT_EQ(page(), c.Page) << c.Wrap << " " << c.Start << " " << c.Keys;
    EXPECT_TRUE(term.SoundsPlayed().empty()) << c.Keys;
    Again();
  }
  // Refusals: Up and Down at the ends without wrap, Space without marks.
  cfg.Wrap = 0;
  cfg.ItemNumber = 1;
  Script("<Up><Space><End><Down><Enter>");
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.ItemNumber, 30);
  EXPECT_EQ(term.SoundsPlayed(), (std::vector<int>{11, 11, 11}));
  // A press on an entry of a scrolled page chooses the entry shown there.
  cfg.ItemNumber = 30;
  Script("<Click 6,12>");
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.ItemNumber, 7);
  EXPECT_EQ(cfg.Scan, 28);
  EXPECT_TRUE(Restored());
}

TEST_F(PickListTest, PressesMarkWithoutChoosing) {
  Window(5, 10, 12, 49);
  marks.assign(entries.size(), 0);
  marks[2] = 5;  // any value but 0 is a mark, and is kept
  cfg.ItemNumber = 1;
  Script("<Click 7,22>");  // entry 8: marked and current
  EXPECT_THROW(PickList(screen, cfg, entries, marks, exitKeys, unused), term::ScriptExhausted);
  EXPECT_EQ(AttrAt(7, 21), "CF");
  EXPECT_EQ(AttrAt(8, 21), "30");
  EXPECT_EQ(AttrAt(8, 12), "31");  // entry 3
  EXPECT_EQ(marks[7], -1);  // the caller's mark changes at once
  Again();
  marks[7] = 0;
  Script("<Click 7,22><Down>");
  EXPECT_THROW(PickList(screen, cfg, entries, marks, exitKeys, unused), term::ScriptExhausted);
  EXPECT_EQ(AttrAt(7, 21), "31");
  EXPECT_EQ(AttrAt(8, 21), "4F");
  Again();
  marks.assign(entries.size(), 0);
  marks[2] = 5;
  Script("<Click 7,22><Click 7,22><Click 8,22><F10>");
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.ItemNumber, 9);
  EXPECT_EQ(cfg.Scan, 68);
  EXPECT_EQ(marks[7], 0);
  EXPECT_EQ(marks[8], -1);
  EXPECT_EQ(marks[2], 5);
}

TEST_F(PickListTest, APressOutsideEndsOnlyWhenAsked) {
  Window(5, 10, 12, 49);
  cfg.ItemNumber = 5;
  Script("<Click 20,70>");
  EXPECT_THROW(PickList(screen, cfg, entries, marks, exitKeys, unused), term::ScriptExhausted);
  Again();
  cfg.ExitOnOutsideClick = 1;
  Script("<Down><Click 20,70>");
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.ItemNumber, 6);
  EXPECT_TRUE(Restored());
}

TEST_F(PickListTest, AWindowWithoutRoomForTheEntriesStillTakesPressesAndKeys) {
  // Four columns wide: the frame and the margin leave the entries no width at all.
  Window(5, 10, 12, 13);
  cfg.ItemNumber = 1;
  Script("<Click 6,12><Click 7,12><Down><Enter>");
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.ItemNumber, 2);
  EXPECT_EQ(cfg.Scan, 28);
  EXPECT_TRUE(Restored());
}

TEST_F(PickListTest, ScreenThatCannotBeSavedReturnsAtOnce) {
  Window(5, 10, 12, 49);
  screen.SetSaveLimitCells(10);
  cfg.ItemNumber = 4;
  PickList(screen, cfg, entries, marks, exitKeys, unused);
  EXPECT_EQ(cfg.ItemNumber, 4);
  EXPECT_EQ(screen.Display(), before);
}

// Each dialog given its lines as a value shows exactly the box the same lines in MessageLines
// give, keeps them there while it is up, and leaves nothing of an earlier box's lines in it.
TEST_F(DialogTest, LinesAsAValueShowTheSameBoxAsTheMessageLines) {
  struct Case {
    const char* Name;
    std::array<std::string, 9> Mailbox;                     // the lines set by hand
    std::function<void(Dialogs&)> ByHand, ByValue;          // each left open on the same keys
  };
  std::vector<std::string> entries = {"Alpha", "Beta"};
  int choice = 0;
  std::string value;
  const std::vector<Case> cases = {
      {"message box", {"", "One", "", "Three"}, [](Dialogs& x) { MessageBox(x, 3); },
       [](Dialogs& x) { MessageBox(x, {"One", "", "Three"}); }},
      {"warning box", {"", "", "Short", "", "Fourth line"}, [](Dialogs& x) { WarningBox(x, 4); },
       [](Dialogs& x) { WarningBox(x, {"Short", "", "Fourth line"}); }},
      {"warning question", {"", "", "The log book will be emptied."},
       [](Dialogs& x) { WarningQuestion(x, 2); },
       [](Dialogs& x) { WarningQuestion(x, {"The log book will be emptied."}); }},
      {"input dialog", {"", "CUSTOMER", "Enter the account", "", "Press ENTER", "", "last"},
       [&](Dialogs& x) { InputDialog(x, value, 10); },
       [&](Dialogs& x) {
         InputDialog(x, {"CUSTOMER", "Enter the account", "", "Press ENTER", "", "last"}, value, 10);
       }},
      {"select box", {"", "PICK", "one of", "", "these"},
       [&](Dialogs& x) { SelectBox(x, main, entries, choice); },
       [&](Dialogs& x) { SelectBox(x, main, {"PICK", "one of", "", "these"}, entries, choice); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Again();
    d.MessageLines = c.Mailbox;
    EXPECT_THROW(c.ByHand(d), term::ScriptExhausted);
    const std::string expected = term::DisplayText(screen.Display());
    Again();
    // What an earlier box left must not show in this one.
    d.MessageLines.fill("STALE LINE LEFT BY AN EARLIER BOX");
    EXPECT_THROW(c.ByValue(d), term::ScriptExhausted);
    EXPECT_EQ(term::DisplayText(screen.Display()), expected);
    for (size_t i = 1; i < 9; ++i) {
      if (c.Mailbox[i].empty()) continue;
      EXPECT_EQ(d.MessageLines[i], c.Mailbox[i]) << i;
    }
  }
}

// The value's lines reach the box, and a box closes as it does over MessageLines.
TEST_F(DialogTest, LinesAsAValueCloseAndAnswerAsBefore) {
  Script("<F5>");
  EXPECT_EQ(MessageBox(d, {"One"}), 63);
  EXPECT_TRUE(Restored());
  Script("x<Esc>y");
  EXPECT_EQ(WarningQuestion(d, {"Go on?"}), 1);
  EXPECT_EQ(d.MessageLines[1], "- WARNING -");
  EXPECT_EQ(d.MessageLines[3], "Do you wish to continue?");
  EXPECT_TRUE(Restored());
  // Lines beyond what a box holds are left out, not written past the dialogs' lines.
  Script(" ");
  WarningBox(d, {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  EXPECT_EQ(d.MessageLines[8], "7");
  EXPECT_TRUE(Restored());
}

}  // namespace
}  // namespace shiplog::tui
