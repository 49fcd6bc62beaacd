// The list cursor.
#include "tui/list_cursor.h"

#include <algorithm>
#include <utility>

namespace shiplog::tui {

// Keeps a current entry, counted from 1, and a scrolled view over a list. The moves clamp their
// target and go through MoveTo, which sets the current entry and then has Reveal bring the view to
// it. Line moves and Select scroll one entry at a time, while the jumps scroll by JumpScroll. An
// empty list is held as current 0 and first 1, and MoveTo leaves it alone.
ListCursor::ListCursor(int count, int rows, ListCursorOptions options)
    : count_(std::max(0, count)), rows_(rows), current_(count_ > 0 ? 1 : 0),
      options_(std::move(options)) {}

// The empty list is answered first because std::clamp needs its lower bound not above its upper
// one.
int ListCursor::Visible() const { return count_ == 0 ? 0 : std::clamp(rows_, 1, count_); }

int ListCursor::MaxFirst() const { return std::max(1, count_ - Visible() + 1); }

// Scrolls the view until it shows the current entry, `scroll` entries at a time, never before
// entry 1 nor past the last full view.
void ListCursor::Reveal(int scroll) {
  // A scroll of 0 would divide by zero below.
  scroll = std::max(1, scroll);
  if (current_ < first_) {
    const int steps = (first_ - current_ + scroll - 1) / scroll;
    first_ = std::max(1, first_ - steps * scroll);
  } else if (current_ > Last()) {
    // Rounds up to whole scroll steps: with 24 of 100 entries shown from 1 and a scroll of 6,
    // going to 50 takes (50 - 24 + 5) / 6 = 5 steps, so the view starts at 31.
    const int steps = (current_ - Last() + scroll - 1) / scroll;
    first_ = std::min(MaxFirst(), first_ + steps * scroll);
  }
}

void ListCursor::MoveTo(int entry, int scroll) {
  if (count_ == 0) return;
  current_ = std::clamp(entry, 1, count_);
  Reveal(scroll);
}

bool ListCursor::Line(int direction) {
  if (count_ == 0) return false;
  // Walks a copy, so a move refused after stepping over skipped entries leaves the current one in
  // place.
  int entry = current_;
  // Every entry skipped: once round the list, back where it started.
  for (int tries = 0; tries < count_; ++tries) {
    entry += direction;
    if (entry < 1 || entry > count_) {
      if (!options_.Wrap) return false;
      entry = entry < 1 ? count_ : 1;
    }
    if (!Skipped(entry)) break;
  }
  MoveTo(entry, 1);
  return true;
}

bool ListCursor::Previous() { return Line(-1); }
bool ListCursor::Next() { return Line(1); }

void ListCursor::PreviousColumn() {
  if (current_ == 1 && options_.Wrap) {
    JumpTo(count_);
  } else {
    JumpTo(current_ - options_.ColumnHeight);
  }
}

void ListCursor::NextColumn() {
  if (current_ == count_ && options_.Wrap) {
    JumpTo(1);
  } else {
    JumpTo(current_ + options_.ColumnHeight);
  }
}

void ListCursor::Home() { JumpTo(1); }
void ListCursor::End() { JumpTo(count_); }

void ListCursor::PageUp() {
  if (options_.Paging == PageKeys::OnePageLessOne) {
    JumpTo(current_ - (Visible() - 1));
  } else {
    JumpTo(current_ != first_ ? first_ : current_ - Visible());
  }
}

void ListCursor::PageDown() {
  if (options_.Paging == PageKeys::OnePageLessOne) {
    JumpTo(current_ + (Visible() - 1));
  } else {
    // With 24 of 30 shown from entry 1, the first press goes to 24 and the second asks for 48,
    // which MoveTo holds to 30.
    JumpTo(current_ != Last() ? Last() : current_ + Visible());
  }
}

void ListCursor::Select(int entry) { MoveTo(entry, 1); }
void ListCursor::JumpTo(int entry) { MoveTo(entry, options_.JumpScroll); }

int ListCursor::EntryAt(int slot) const {
  if (slot < 0 || slot >= Visible()) return 0;
  const int entry = first_ + slot;
  return Skipped(entry) ? 0 : entry;
}

void ListCursor::SetCount(int count) {
  count_ = std::max(0, count);
  // Marked and ToggleMark check only against count_, so marks_ must stay exactly that long.
  if (marking_) marks_.resize(static_cast<size_t>(count_), false);
  if (count_ == 0) {
    current_ = 0;
    first_ = 1;
    return;
  }
  current_ = std::clamp(current_, 1, count_);
  // A shrunken list can leave the view past its end: 17 rows starting at 4 of 20 must start at 3
  // once there are 19.
  first_ = std::min(first_, MaxFirst());
  Reveal(1);
}

void ListCursor::SetMarks(std::vector<bool> marked) {
  marking_ = true;
  marks_ = std::move(marked);
  marks_.resize(static_cast<size_t>(count_), false);
}

bool ListCursor::Marked(int entry) const {
  return marking_ && entry >= 1 && entry <= count_ && marks_[static_cast<size_t>(entry - 1)];
}

bool ListCursor::ToggleMark(int entry) {
  if (!marking_ || entry < 1 || entry > count_) return false;
  const size_t i = static_cast<size_t>(entry - 1);
  marks_[i] = !marks_[i];
  return marks_[i];
}

}  // namespace shiplog::tui
