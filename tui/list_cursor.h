// The state of a list on the screen and the moves on it: how many entries, the current one, the
// first one shown and how many show at once, wrap-around, entries the moves step over, the marks
// of a marking list; and the repeat of a held scroll-bar arrow. Pure: no screen, keyboard, mouse
// or clock. The list screens draw from it and turn their keys and presses into its moves.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace shiplog::tui {

// What PgUp and PgDn do.
enum class PageKeys {
  OnePageLessOne,  // move the current entry by the entries shown less one
  EdgeThenPage,    // to the first (last) entry shown, and from there by the entries shown
};

struct ListCursorOptions {
  // Previous at the first entry goes to the last one and Next at the last to the first; the
  // column moves do the same from the very first or last entry. Without it those moves stop.
  bool Wrap = false;
  // Entries per column: what PreviousColumn and NextColumn move by.
  int ColumnHeight = 1;
  // When a jump (Home, End, the page and column moves, JumpTo) leaves the current entry out of
  // view, the view scrolls by this many entries at a time (a column of a multi-column list) and
  // stops at either end of the list; 1 scrolls just far enough. Line moves and Select always
  // scroll just far enough.
  int JumpScroll = 1;
  PageKeys Paging = PageKeys::OnePageLessOne;
  // Entries the line moves step over and EntryAt never gives (separator lines); none when
  // empty. Select and the jumps do not look at it.
  std::function<bool(int)> Skip;
};

// Entries count from 1; 0 means none. An empty list has no current entry and no move changes it.
class ListCursor {
 public:
  ListCursor() = default;
  // `count` entries of which `rows` show at once (all of them when the list is shorter, at least
  // one); entry 1 current and shown first.
  ListCursor(int count, int rows, ListCursorOptions options = {});

  int Count() const { return count_; }
  int Current() const { return current_; }
  int First() const { return first_; }
  int Visible() const;                                   // entries shown at once
  int Last() const { return first_ + Visible() - 1; }    // the last one shown; 0 when empty

  // Line moves (Up, Down): the entry before or after the current one, stepping over skipped
  // entries. At an end without wrap nothing moves and they return false.
  bool Previous();
  bool Next();
  // Column moves (Left, Right): ColumnHeight entries back or on, held within the list.
  void PreviousColumn();
  void NextColumn();
  void Home();
  void End();
  void PageUp();
  void PageDown();
  // The entry `entry`, held within the list; Select scrolls just far enough to show it, JumpTo
  // as a jump does.
  void Select(int entry);
  void JumpTo(int entry);

  // The entry shown at `slot` (0 = the first shown), or 0 when the slot shows none or a
  // skipped entry: what a press on a row (or a cell of a multi-column list) reaches.
  int EntryAt(int slot) const;

  // The list was read again with `count` entries: the current entry keeps its number, held
  // within the new count, and stays in view.
  void SetCount(int count);

  // Marks. A list marks once SetMarks has given it the starting marks (entry n is marked[n - 1];
  // missing ones unmarked).
  void SetMarks(std::vector<bool> marked);
  bool Marking() const { return marking_; }
  bool Marked(int entry) const;
  // Turns the mark of `entry` over and returns its new state; false, and nothing changes, on a
  // list that does not mark or outside the list.
  bool ToggleMark(int entry);

 private:
  bool Line(int direction);
  void MoveTo(int entry, int scroll);
  void Reveal(int scroll);
  int MaxFirst() const;
  bool Skipped(int entry) const { return options_.Skip && options_.Skip(entry); }

  int count_ = 0;
  int rows_ = 1;
  int current_ = 0;
  int first_ = 1;
  ListCursorOptions options_;
  bool marking_ = false;
  std::vector<bool> marks_;
};

// A scroll-bar arrow held down: the press steps once, then while the button stays on the same
// arrow it steps again each time kIntervalMs have passed since the last step.
class ArrowRepeat {
 public:
  static constexpr int64_t kIntervalMs = 20;

  // A press on an arrow (-1 the first, +1 the last) at nowMs; the caller takes that first step.
  void Press(int arrow, int64_t nowMs) {
    arrow_ = arrow;
    lastMs_ = nowMs;
  }
  void Release() { arrow_ = 0; }
  bool Held() const { return arrow_ != 0; }
  // A poll with the button still down on `onArrow` (what the scroll bar's hit test gives for the
  // button's place now): the step to take now, -1 or +1, or 0.
  int Poll(int onArrow, int64_t nowMs) {
    if (arrow_ == 0 || onArrow != arrow_ || nowMs - lastMs_ < kIntervalMs) return 0;
    lastMs_ = nowMs;
    return arrow_;
  }

 private:
  int arrow_ = 0;
  int64_t lastMs_ = 0;
};

}  // namespace shiplog::tui
