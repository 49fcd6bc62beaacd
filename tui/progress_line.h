// The help row while a long run goes on (labels, COD tags, customer listings, mailing labels,
// the history delete): the progress shown as it goes, Escape to stop after the piece in hand
// (asked first, on the same row), and the row put back as it was at the end. Owns the saved
// row only; what a piece is, and what stopping means, are the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tui/screen.h"

namespace shiplog::tui {

// The question after Escape, shown behind the progress text; Y answers yes.
inline constexpr std::string_view kStopQuestion = "stop after this one? ";

// The terminal is shown the row at most this often while it changes (the first text and the
// stop question at once): a run of thousands of quick pieces must not cost a terminal update
// each.
inline constexpr int64_t kProgressPresentEveryMs = 50;

// A count with its thousands separated by commas: 1,000 and 1,234,567.
std::string WithThousands(int64_t n);

// "Printing label 340 of 1,000": `what`, the number in hand and, when `total` is known (0 or
// more), " of " and the total.
std::string ProgressText(std::string_view what, int64_t done, int64_t total);

class ProgressLine {
 public:
  // The row is the main configuration's help row (row 25 when it names none); it is kept here
  // until the line is restored.
  ProgressLine(Screen& screen, const ScreenConfig& main);
  ~ProgressLine();  // the row as it was, presented
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The whole row: a blank, `text`, blanks to the end, in the help attribute; the terminal is
  // shown it at once the first time, then when kProgressPresentEveryMs have passed.
  void Show(std::string_view text);
  // `text` at `col` of the row in `attr`, the rest of the row as it is, shown as Show is. For a
  // line of several colours.
  void ShowAt(int col, std::string_view text, uint8_t attr);
  // The row as it is now, on the terminal at once.
  void PresentNow();

  // Looks at the keyboard once, without waiting, and takes the key waiting. Escape: the row
  // gets kStopQuestion behind what it shows, and the answer is waited for: Y (either case) is
  // true, N or Escape (go on) false. Any other key is dropped, so that keys typed during the run
  // do not fall into the screen that comes after it; a second key waits for the next look.
  bool StopWanted();

  // The row as it was, presented; nothing after the first time.
  void Restore();
  // The row stays as it shows now: for a caller that draws the whole screen again afterwards.
  void Leave() { restored_ = true; }

  int Row() const { return row_; }

 private:
  Screen& screen_;
  int row_;
  uint8_t attr_;
  std::array<term::Cell, term::kColumns> saved_{};
  bool restored_ = false;
  bool presented_ = false;
  int64_t presentedAt_ = 0;

  void PresentIfDue();
};

}  // namespace shiplog::tui
