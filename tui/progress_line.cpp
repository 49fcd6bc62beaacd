// The progress row of a long run and its stop question.
#include "tui/progress_line.h"

#include <algorithm>
#include <exception>

#include "tui/fields.h"

namespace shiplog::tui {
namespace {

// The question's colours: the yes/no prompt's yellow on black.
constexpr uint8_t kQuestionAttr = 0x0E;

}  // namespace

std::string WithThousands(int64_t n) {
  const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  const std::string digits = std::to_string(magnitude);
  std::string out = n < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string ProgressText(std::string_view what, int64_t done, int64_t total) {
  std::string text = std::string(what) + " " + WithThousands(done);
  if (total >= 0) text += " of " + WithThousands(total);
  return text;
}

ProgressLine::ProgressLine(Screen& screen, const ScreenConfig& main)
    : screen_(screen),
      row_(main.HelpRow > 0 && main.HelpRow <= term::kRows ? main.HelpRow : term::kRows),
      attr_(static_cast<uint8_t>(main.HelpAttr != 0 ? main.HelpAttr : 0x70)) {
  for (int col = 1; col <= term::kColumns; ++col) saved_[col - 1] = screen_.Display().CellAt(row_, col);
}

ProgressLine::~ProgressLine() {
  // The program ending in the middle (the run-time error dialog's Escape) only puts the cells
  // back: the screen it leaves is the quit path's.
  if (std::uncaught_exceptions() > 0 && !restored_) {
    for (int col = 1; col <= term::kColumns; ++col) {
      screen_.Display().Set(row_, col, saved_[col - 1].Char, saved_[col - 1].Attr);
    }
    return;
  }
  Restore();
}

void ProgressLine::Show(std::string_view text) {
  std::string line = " " + std::string(text);
  line.resize(term::kColumns, ' ');
  PrintAt(screen_, line, row_, 1, attr_);
  PresentIfDue();
}

void ProgressLine::ShowAt(int col, std::string_view text, uint8_t attr) {
  PrintAt(screen_, text.substr(0, static_cast<size_t>(std::max(0, term::kColumns + 1 - col))), row_, col, attr);
  PresentIfDue();
}

void ProgressLine::PresentNow() {
  Present(screen_);
  presented_ = true;
  presentedAt_ = ClockMs(screen_);
}

void ProgressLine::PresentIfDue() {
  if (!presented_ || ClockMs(screen_) - presentedAt_ >= kProgressPresentEveryMs) PresentNow();
}

bool ProgressLine::StopWanted() {
  // Only a key waiting (or the program asked to end) is taken: GetKey without one would push
  // the screen to the terminal, once a piece.
  term::KeyEvent waiting;
  if (!QuitRequested(screen_) && !screen_.Terminal().PeekKey(waiting)) return false;
  if (GetKey(screen_) != kKeyEscAscii) return false;
  // The question goes behind what the row shows, after its last character.
  std::array<term::Cell, term::kColumns> shown{};
  for (int col = 1; col <= term::kColumns; ++col) shown[col - 1] = screen_.Display().CellAt(row_, col);
  int end = term::kColumns;
  while (end > 0 && shown[end - 1].Char == ' ') --end;
  const int col = std::min(end + 3, term::kColumns - static_cast<int>(kStopQuestion.size()) + 1);
  PrintAt(screen_, kStopQuestion, row_, col, kQuestionAttr);
  PresentNow();
  int answer = -1;
  while (answer < 0) {
    const int key = WaitKey(screen_);
    if (key == 'Y' || key == 'y') answer = 1;
    if (key == 'N' || key == 'n' || key == kKeyEscAscii) answer = 0;
  }
  for (int c = 1; c <= term::kColumns; ++c) screen_.Display().Set(row_, c, shown[c - 1].Char, shown[c - 1].Attr);
  PresentNow();
  return answer == 1;
}

void ProgressLine::Restore() {
  if (restored_) return;
  restored_ = true;
  for (int col = 1; col <= term::kColumns; ++col) {
    screen_.Display().Set(row_, col, saved_[col - 1].Char, saved_[col - 1].Attr);
  }
  Present(screen_);
}

}  // namespace shiplog::tui
