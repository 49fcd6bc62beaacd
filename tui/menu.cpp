// The pull-down menu.
#include "tui/menu.h"

#include <algorithm>
#include <utility>

#include "core/text.h"
#include "tui/dialogs_input.h"
#include "tui/list_cursor.h"

namespace shiplog::tui {
namespace {

// Looks up with the menu counted from 1 and the item from 0, so menu 2's title is table[1][0].
// Rows may differ in length: outside the table the result is T{}, an empty text or 0, which lets
// callers loop until an empty text without checking sizes.
template <typename T>
T At(const MenuTable<T>& table, int menu, int item) {
  if (menu < 1 || static_cast<size_t>(menu) > table.size()) return T{};
  const auto& row = table[static_cast<size_t>(menu - 1)];
  if (item < 0 || static_cast<size_t>(item) >= row.size()) return T{};
  return row[static_cast<size_t>(item)];
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Scan code of the hot letter at `pos` (from 1) of text; 0 when there is none.
int HotScan(const std::string& text, int pos) {
  if (pos < 1 || static_cast<size_t>(pos) > text.size()) return 0;
  return ScanCodeOfChar(Upper(text[static_cast<size_t>(pos - 1)]));
}

// Separator joints and line of a frame style: left joint, line, right joint.
struct Joints {
  uint8_t Left, Line, Right;
};
Joints SeparatorOf(int style) {
  switch (style) {
    case 0: return {' ', ' ', ' '};
    case 1: return {195, 196, 180};
    case 2: return {204, 205, 185};
    case 3: return {198, 205, 181};
    case 4: return {199, 196, 182};
    case 5: return {223, 223, 223};  // the top edge character of the block sets
    case 6: return {220, 220, 220};
    case 7: return {223, 223, 223};
    default: {
      // Any other style number is itself the character code, cut to its low 8 bits: style 42 draws
      // the joints and the line as '*'.
      const uint8_t c = static_cast<uint8_t>(style);
      return {c, c, c};
    }
  }
}

struct Title {
  std::string Text;
  int Col = 0;      // c(m): column of the title's first character
  // Stays 0 for a title without a hot letter; the key search skips code 0, so such a title cannot
  // match.
  int HotScan = 0;
};

// The state of one menu call. Run saves the screen, lays out the titles and handles one key or
// mouse event per pass until Finish sets done_. bar_ holds the menu, items_ the item, and open_
// decides which of the two the keys act on. The tables are held by reference and must outlive the
// run.
class MenuRun {
 public:
  MenuRun(Screen& screen, ScreenConfig& cfg, const MenuTable<std::string>& choices,
          const MenuTable<std::string>& help, const MenuTable<int16_t>& disabled,
          const MenuTable<int16_t>& hot, const std::vector<std::string>& exitKeys)
      : screen_(screen), caller_(cfg), cfg_(cfg), choices_(choices), help_(help),
        disabled_(disabled), hot_(hot), exitKeys_(exitKeys) {}

  void Run();

 private:
  int ItemCount(int menu) const;
  bool Separator(int menu, int item) const { return At(choices_, menu, item) == kMenuSeparator; }
  bool Disabled(int menu, int item) const { return At(disabled_, menu, item) != 0; }
  void DrawBar();
  void OpenPullDown(int menu, int item);
  void ClosePullDown();
  void DrawItems();
  void DrawHelp();
  // The highlighted item of the open pull-down; 0 on the bar or in an empty pull-down.
  int Item() const { return open_ ? items_.Current() : 0; }
  // The tone depends on the caller's ErrorSound; the menu's state is left as it is.
  void Refuse() {
    if (caller_.ErrorSound > 0) PlaySound(screen_, kErrorTone);
  }
  int TitleAt(int row, int col) const;
  int ItemAt(int row, int col) const;
  bool InPullDown(int row, int col) const;
  void Finish(int scan, int ascii);

  Screen& screen_;
  // Read for the rows, the start position and the sound; written in Finish alone, so a run that
  // ends early leaves it unchanged.
  ScreenConfig& caller_;
  ScreenConfig cfg_;        // private copy for the windows
  // Handed to both SaveWindow and RestoreWindow, so it must not be overwritten while a pull-down
  // is open.
  ScreenConfig pullDown_{};
  ScreenConfig whole_{};
  const MenuTable<std::string>& choices_;
  const MenuTable<std::string>& help_;
  const MenuTable<int16_t>& disabled_;
  const MenuTable<int16_t>& hot_;
  const std::vector<std::string>& exitKeys_;
  std::vector<Title> titles_;
  ListCursor bar_;        // the titles: the current one is the menu; Left and Right wrap
  ListCursor items_;      // the open pull-down's items: Up and Down wrap over the separators
  bool open_ = false;     // a pull-down is on the screen
  // Left frame column and full width, both frames included; meaningful while open_ is true.
  int pdLeft_ = 0, pdWidth_ = 0;
  bool done_ = false;
};

// Counts texts up to the first empty one or the last that fits: n items need the rows down to Top
// + n + 2 for the lower frame. With Top 1 and 25 rows that is 22 items. Separators left at the
// end, also by this cut, are then dropped.
int MenuRun::ItemCount(int menu) const {
  const int top = caller_.Top;
  int n = 0;
  while (!At(choices_, menu, n + 1).empty() && top + (n + 1) + 2 <= term::kRows) ++n;
  while (n > 0 && Separator(menu, n)) --n;  // a separator as the last item is dropped
  return n;
}

void MenuRun::DrawBar() {
  const int top = caller_.Top;
  PrintAt(screen_, std::string(term::kColumns, ' '), top, 1, static_cast<uint8_t>(cfg_.MenuBarAttr));
  for (size_t m = 0; m < titles_.size(); ++m) {
    const Title& t = titles_[m];
    const bool current = static_cast<int>(m) + 1 == bar_.Current();
    // The blanks on both sides belong to the title: "File" at column 3 colours columns 2 to 7.
    PrintAt(screen_, " " + t.Text + " ", top, t.Col - 1,
            static_cast<uint8_t>(current ? cfg_.TitleHighlightAttr : cfg_.MenuBarAttr));
    const int pos = At(hot_, static_cast<int>(m) + 1, 0);
    // The current title keeps its highlight unbroken, so its hot letter is not marked.
    if (!current && pos >= 1 && pos <= static_cast<int>(t.Text.size())) {
      screen_.Display().SetAttr(top, t.Col + pos - 1, static_cast<uint8_t>(cfg_.HotLetterAttr));
    }
  }
}

void MenuRun::DrawHelp() {
  if (caller_.HelpRow == 0) return;
  // On the bar Item() is 0, which is the element holding the title's own help.
  const std::string text = At(help_, bar_.Current(), Item());
  PrintAt(screen_, PadRight(" " + text, term::kColumns), caller_.HelpRow, 1, static_cast<uint8_t>(cfg_.HelpAttr));
}

void MenuRun::OpenPullDown(int menu, int item) {
  // Must come before pullDown_ is filled again, as closing restores the window that it describes.
  ClosePullDown();
  bar_.Select(menu);
  const int count = ItemCount(menu);
  int longest = 0;
  for (int i = 1; i <= count; ++i) longest = std::max(longest, static_cast<int>(At(choices_, menu, i).size()));
  // Two frame columns and a blank on either side of the text: "Open" gives 8.
  pdWidth_ = longest + 4;
  // Puts the item texts right under the title's first letter: title at 3, frame at 1, text at 3.
  pdLeft_ = titles_[static_cast<size_t>(menu - 1)].Col - 2;
  // Moves a box that passes the right edge back: with 80 columns, a title at 75 and width 20, left
  // goes from 73 to 61.
  if (pdLeft_ + pdWidth_ - 1 > term::kColumns) pdLeft_ = term::kColumns - pdWidth_ + 1;
  pdLeft_ = std::max(1, pdLeft_);
  pullDown_ = cfg_;
  pullDown_.SaveBuffer = 0;
  pullDown_.Param1 = 0;
  pullDown_.Top = static_cast<int16_t>(caller_.Top + 1);
  // With Top 1 and three items the frame spans rows 2 to 6, the items rows 3 to 5.
  pullDown_.Bottom = static_cast<int16_t>(caller_.Top + count + 2);
  pullDown_.Left = static_cast<int16_t>(pdLeft_);
  pullDown_.Right = static_cast<int16_t>(pdLeft_ + pdWidth_ - 1);
  // Saved before the box is drawn, or closing would bring the frame back.
  SaveWindow(screen_, pullDown_);
  DrawBox(screen_, pullDown_);
  ListCursorOptions options;
  options.Wrap = true;
  // menu is captured by value, so the test still answers for this pull-down after bar_ has moved
  // on.
  options.Skip = [this, menu](int i) { return Separator(menu, i); };
  items_ = ListCursor(count, count, std::move(options));
  items_.Select(item);  // held within the items; a separator gives the first item
  if (items_.Current() != 0 && Separator(menu, items_.Current())) items_.Select(1);
  // Set before drawing: until then Item() gives 0, so no item would be highlighted and the help
  // would be the title's.
  open_ = true;
  DrawBar();
  DrawItems();
  DrawHelp();
}

// Does nothing when closed, so callers need not check. items_ keeps its old position, which Item()
// hides through open_.
void MenuRun::ClosePullDown() {
  if (!open_) return;
  RestoreWindow(screen_, pullDown_);
  open_ = false;
}

void MenuRun::DrawItems() {
  const int inner = pdWidth_ - 2;
  const Joints joints = SeparatorOf(cfg_.FrameStyle);
  const int menu = bar_.Current();
  for (int i = 1; i <= items_.Count(); ++i) {
    const int row = caller_.Top + i + 1;
    const std::string text = At(choices_, menu, i);
    if (text == kMenuSeparator) {
      term::DisplayMemory& d = screen_.Display();
      const uint8_t attr = static_cast<uint8_t>(cfg_.FrameAttr);
      // The joints replace the box's own frame cells at both ends of the row.
      d.Set(row, pdLeft_, joints.Left, attr);
      for (int c = 1; c <= inner; ++c) d.Set(row, pdLeft_ + c, joints.Line, attr);
      d.Set(row, pdLeft_ + pdWidth_ - 1, joints.Right, attr);
      continue;
    }
    const bool off = Disabled(menu, i);
    // Repainting the full inner width also wipes the highlight of the item that was current
    // before.
    PrintAt(screen_, PadRight(" " + text, static_cast<size_t>(inner)), row, pdLeft_ + 1,
            static_cast<uint8_t>(off ? cfg_.DisabledAttr : cfg_.TextAttr));
    const int pos = At(hot_, menu, i);
    // Disabled items show no hot letter, in step with the key search, which passes over them.
    if (!off && pos >= 1 && pos <= static_cast<int>(text.size())) {
      screen_.Display().SetAttr(row, pdLeft_ + 1 + pos, static_cast<uint8_t>(cfg_.MarkAttr));
    }
    // Comes last so that the highlight covers the hot letter's colour too.
    if (i == Item()) {
      const uint8_t attr = static_cast<uint8_t>(off ? cfg_.DisabledHighlightAttr : cfg_.HighlightAttr);
      for (int c = 1; c <= inner; ++c) screen_.Display().SetAttr(row, pdLeft_ + c, attr);
    }
  }
}

int MenuRun::TitleAt(int row, int col) const {
  if (row != caller_.Top) return 0;
  for (size_t m = 0; m < titles_.size(); ++m) {
    const Title& t = titles_[m];
    // Takes in the blank on either side. Titles lie two columns apart, so neighbouring areas touch
    // without overlapping: 2 to 7 for "File" at 3, then from 8.
    if (col >= t.Col - 1 && col <= t.Col + static_cast<int>(t.Text.size())) return static_cast<int>(m) + 1;
  }
  return 0;
}

// Counts the frame as inside, unlike ItemAt. open_ is tested first because pullDown_ keeps its
// bounds after closing.
bool MenuRun::InPullDown(int row, int col) const {
  return open_ && row >= pullDown_.Top && row <= pullDown_.Bottom && col >= pullDown_.Left &&
         col <= pullDown_.Right;
}

int MenuRun::ItemAt(int row, int col) const {
  if (!open_ || col <= pdLeft_ || col >= pdLeft_ + pdWidth_ - 1) return 0;
  return items_.EntryAt(row - caller_.Top - 2);  // item 1 on the row under the bar's frame
}

void MenuRun::Finish(int scan, int ascii) {
  // Read before ClosePullDown clears open_, or the caller would get item 0.
  const int item = Item();
  ClosePullDown();
  RestoreWindow(screen_, whole_);
  caller_.MenuNumber = static_cast<int16_t>(bar_.Current());
  caller_.ItemNumber = static_cast<int16_t>(item);
  caller_.Scan = static_cast<int16_t>(scan);
  caller_.Ascii = static_cast<int16_t>(ascii);
  caller_.LeftButton = caller_.RightButton = 0;
  done_ = true;
}

void MenuRun::Run() {
  whole_ = cfg_;
  whole_.Top = whole_.Left = 1;
  whole_.Bottom = term::kRows;
  whole_.Right = term::kColumns;
  whole_.ShadowAttr = 0;
  whole_.SaveBuffer = 0;
  whole_.Param1 = 0;
  MouseHide(screen_);
  // Nothing has been drawn or written to the caller yet, so returning here leaves both as they
  // were.
  if (SaveWindow(screen_, whole_) == -1) return;

  int col = 3;
  for (int m = 1;; ++m) {
    const std::string title = At(choices_, m, 0);
    // Room is needed for the title and its closing blank. The first title that does not fit ends
    // the bar, even if a shorter one follows, so positions in titles_ keep matching the tables'
    // rows.
    if (title.empty() || term::kColumns < col + static_cast<int>(title.size()) + 1) break;
    titles_.push_back({title, col, HotScan(title, At(hot_, m, 0))});
    col += static_cast<int>(title.size()) + 2;
  }
  if (titles_.empty()) {
    RestoreWindow(screen_, whole_);
    return;
  }
  const int count = static_cast<int>(titles_.size());
  ListCursorOptions wrap;
  wrap.Wrap = true;
  bar_ = ListCursor(count, count, wrap);
  bar_.Select((caller_.MenuNumber < 1 || caller_.MenuNumber > count) ? 1 : caller_.MenuNumber);
  DrawBar();
  DrawHelp();
  if (caller_.ItemNumber > 0) OpenPullDown(bar_.Current(), caller_.ItemNumber);

  EventPump pump;
  std::string keyText;
  MouseShow(screen_);
  while (!done_) {
    // The event's codes go into the private copy; the caller's Scan and Ascii stay untouched until
    // Finish.
    pump.Poll(screen_, cfg_, keyText);
    MouseHide(screen_);
    if (!keyText.empty()) {
      const int scan = cfg_.Scan, ascii = cfg_.Ascii;
      // Keypad digits arrive with the keypad's scan codes: as hot letters they count as the
      // digits of the main keyboard.
      const int keyScan = (ascii >= '0' && ascii <= '9') ? ScanCodeOfChar(static_cast<char>(ascii)) : scan;
      // Looked up here but tested after the menu's own keys, which therefore win: Enter listed as
      // an exit key still opens a pull-down or chooses.
      const bool exitKey = std::find(exitKeys_.begin(), exitKeys_.end(), keyText) != exitKeys_.end();
      if (!open_) {
        int hotMenu = 0;
        // Compares scan codes, so e, E and Alt-e all reach "Edit". The first menu that matches
        // wins.
        for (int m = 1; m <= count && keyScan != 0 && ascii != kKeyEnterAscii && ascii != kKeyEscAscii; ++m) {
          if (titles_[static_cast<size_t>(m - 1)].HotScan == keyScan) {
            hotMenu = m;
            break;
          }
        }
        // The ASCII test tells arrows from keypad digits: the keypad 2 has Down's scan code but
        // ASCII '2', and goes on as a hot letter.
        if (scan == kKeyLeftScan && ascii == 0) {
          bar_.Previous();
        } else if (scan == kKeyRightScan && ascii == 0) {
          bar_.Next();
        } else if ((scan == kKeyDownScan && ascii == 0) || ascii == kKeyEnterAscii) {
          OpenPullDown(bar_.Current(), 1);
        } else if (scan == kKeyUpScan && ascii == 0) {
          // nothing
        } else if (hotMenu != 0) {
          OpenPullDown(hotMenu, 1);
        } else if (exitKey) {
          Finish(scan, ascii);
        } else {
          Refuse();
        }
      } else {
        const int menu = bar_.Current();
        int hotItem = 0;
        for (int i = 1; i <= items_.Count() && keyScan != 0 && ascii != kKeyEnterAscii && ascii != kKeyEscAscii; ++i) {
          if (!Disabled(menu, i) && !Separator(menu, i) &&
              HotScan(At(choices_, menu, i), At(hot_, menu, i)) == keyScan) {
            hotItem = i;
            break;
          }
        }
        if (scan == kKeyUpScan && ascii == 0) {
          items_.Previous();
        } else if (scan == kKeyDownScan && ascii == 0) {
          items_.Next();
        } else if (scan == kKeyLeftScan && ascii == 0) {
          bar_.Previous();
          OpenPullDown(bar_.Current(), 1);
        } else if (scan == kKeyRightScan && ascii == 0) {
          bar_.Next();
          OpenPullDown(bar_.Current(), 1);
        } else if (ascii == kKeyEnterAscii) {
          // Item() is 0 in a pull-down without items, where Enter has nothing to choose.
          if (Item() == 0 || Disabled(menu, Item())) {
            Refuse();
          } else {
            Finish(kKeyEnterScan, kKeyEnterAscii);
          }
        } else if (hotItem != 0) {
          // Selected first because Finish reports the current item; a hot letter chooses at once,
          // without Enter.
          items_.Select(hotItem);
          Finish(kKeyEnterScan, kKeyEnterAscii);
        } else if (ascii == kKeyEscAscii) {
          // Tested before the exit keys, so Esc as an exit key ends the menu from the bar but just
          // closes an open pull-down.
          ClosePullDown();
        } else if (exitKey) {
          Finish(scan, ascii);
        } else {
          Refuse();
        }
      }
    } else if (pump.RightPressed) {
      ClosePullDown();
    } else if (pump.LeftDown) {
      // For the mouse, Poll's config fields carry the position: the row in Ascii, the column in
      // Scan.
      const int row = cfg_.Ascii, col = cfg_.Scan;
      const int title = TitleAt(row, col);
      if (pump.LeftPressed && title != 0) {
        // Pressing the title of the open pull-down keeps its highlighted item; another title opens
        // at item 1.
        if (!open_ || title != bar_.Current()) OpenPullDown(title, 1);
      } else if (const int i = ItemAt(row, col); i != 0) {
        // Reached while the button is held, not just on the press, so dragging moves the
        // highlight.
        items_.Select(i);
      } else if (pump.LeftPressed && open_ && row != caller_.Top && !InPullDown(row, col)) {
        // Only a press outside both the bar and the pull-down closes it.
        ClosePullDown();
      }
    } else if (pump.LeftReleased) {
      // The release must fall on the highlighted item. The test for 0 is needed because ItemAt
      // also gives 0 off the items, and two zeros would count as a choice.
      if (Item() != 0 && ItemAt(pump.Row, pump.Col) == Item()) {
        if (Disabled(bar_.Current(), Item())) {
          Refuse();
        } else {
          Finish(kKeyEnterScan, kKeyEnterAscii);
        }
      }
    }
    // After Finish the saved screen is back; drawing now would put the menu over it again.
    if (!done_) {
      DrawBar();
      if (open_) DrawItems();
      DrawHelp();
      MouseShow(screen_);
    }
  }
  MouseHide(screen_);
}

}  // namespace

void Menu(Screen& screen, ScreenConfig& cfg, const MenuTable<std::string>& choices,
          const MenuTable<std::string>& help, const MenuTable<int16_t>& disabled,
          const MenuTable<int16_t>& hotLetters, const std::vector<std::string>& exitKeys,
          const MenuTable<std::string>& ignored) {
  (void)ignored;
  MenuRun run(screen, cfg, choices, help, disabled, hotLetters, exitKeys);
  run.Run();
}

// Turns the description into parallel tables with the title at element 0, so that item i lands at
// element i in all four. They must grow together: one missing entry would shift the later help,
// flags or hot letters onto the wrong items.
void Menu(Screen& screen, ScreenConfig& cfg, const MenuDescription& menu) {
  MenuTable<std::string> choices, help, ignored;
  MenuTable<int16_t> disabled, hot;
  for (const MenuTitle& t : menu.Menus) {
    choices.push_back({t.Title});
    help.push_back({t.Help});
    // Fills the title's place; a description has no way to disable a title.
    disabled.push_back({0});
    hot.push_back({t.HotLetter});
    for (const MenuItem& item : t.Items) {
      choices.back().push_back(item.Text);
      help.back().push_back(item.Help);
      disabled.back().push_back(item.Disabled ? 1 : 0);
      hot.back().push_back(item.HotLetter);
    }
  }
  Menu(screen, cfg, choices, help, disabled, hot, menu.ExitKeys, ignored);
}

}  // namespace shiplog::tui
