// The field editors on the screen: show, wait for a key, apply the editing rules, repeat.
#include "tui/fields.h"

#include <algorithm>

namespace shiplog::tui {
namespace {

bool CapsLockHeld(Screen& screen) {
  ShiftState flags{};
  ReadShiftKeys(screen, flags);
  return flags[kShiftCapsLockHeld] != 0;
}

bool Printable(int key) { return key >= 32 && key <= 126; }

}  // namespace

void HelpRowNotice::Show(std::string_view text) {
  if (!saved_) {
    chars_.clear();
    attrs_.clear();
    for (int col = 1; col <= 80; ++col) {
      chars_.push_back(static_cast<char>(ReadScreenChar(screen_, kRow, col)));
      attrs_.push_back(static_cast<char>(ReadScreenAttr(screen_, kRow, col)));
    }
    saved_ = true;
  }
  std::string line(text.substr(0, 80));
  line.resize(80, ' ');
  PrintAt(screen_, line, kRow, 1, kAttr);
}

void HelpRowNotice::Clear() {
  if (!saved_) return;
  for (int col = 1; col <= 80; ++col) {
    const size_t i = static_cast<size_t>(col - 1);
    screen_.Display().Set(kRow, col, static_cast<uint8_t>(chars_[i]), static_cast<uint8_t>(attrs_[i]));
  }
  saved_ = false;
}

int WaitKey(Screen& screen) {
  for (;;) {
    int key = GetKey(screen);
    if (key != 0) return key;
    IdleWait(screen);
  }
}

int16_t TextField(Screen& screen, ScreenConfig& editorCfg, const FieldPlace& place, int flags,
                  int length, int caseWord, std::string& value, int16_t& exitCode) {
  const auto [row, column, editFg, editBg, fg, bg] = place;
  InitScreenConfig(screen, editorCfg);
  TextFieldMachine field(flags, length, value, caseWord);
  const uint8_t editAttr = ColorAttr(editFg, editBg);
  for (;;) {
    field.Settle();
    PrintAt(screen, field.Value, row, column, editAttr);
    PlaceCursor(screen, row, column + field.Position - 1);
    if (field.Insert) {
      SetCursorShape(screen, 0, 15);
    } else {
      SetCursorShape(screen, 7, 7);
    }
    ShowCursor(screen, true);
    int key = WaitKey(screen);
    bool caps = Printable(key) && CapsLockHeld(screen);
    KeyOutcome outcome = field.Key(key, caps);
    if (outcome == KeyOutcome::Beep) PlaySound(screen, kBeepSound);
    if (outcome == KeyOutcome::Exit) break;
  }
  value = field.Value;
  value.resize(static_cast<size_t>(field.Length), ' ');
  PrintAt(screen, value, row, column, ColorAttr(fg, bg));
  exitCode = field.ExitCode;
  return exitCode;
}

int16_t MaskedField(Screen& screen, ScreenConfig& editorCfg, const FieldPlace& place, int flags,
                    std::string_view mask, int typeWord, std::string& value, int16_t& exitCode) {
  const auto [row, column, editFg, editBg, fg, bg] = place;
  InitScreenConfig(screen, editorCfg);
  MaskedFieldMachine field(flags, value, mask, typeWord);
  if (field.AllLiteral()) {
    value = field.Value;
    return exitCode;
  }
  const uint8_t editAttr = ColorAttr(editFg, editBg);
  HelpRowNotice notice(screen);
  for (;;) {
    field.Settle();
    PrintAt(screen, field.Value, row, column, editAttr);
    PlaceCursor(screen, row, column + field.Position - 1);
    SetCursorShape(screen, 7, 7);
    ShowCursor(screen, true);
    int key = WaitKey(screen);
    notice.Clear();
    bool caps = Printable(key) && CapsLockHeld(screen);
    KeyOutcome outcome = field.Key(key, caps);
    if (outcome == KeyOutcome::Beep) PlaySound(screen, kBeepSound);
    if (!field.Refusal.empty()) notice.Show(field.Refusal);
    if (outcome == KeyOutcome::Exit) break;
  }
  notice.Clear();
  value = field.Value;
  std::replace(value.begin(), value.end(), '\0', ' ');
  PrintAt(screen, value, row, column, ColorAttr(fg, bg));
  exitCode = field.ExitCode;
  return exitCode;
}

Money MoneyField(Screen& screen, ScreenConfig& editorCfg, const MoneyFieldRequest& request,
                 Money& value, int16_t& exitCode) {
  const auto [row, column, editFg, editBg, fg, bg] = request.Place;
  const int width = request.Width;
  InitScreenConfig(screen, editorCfg);
  MoneyFieldMachine field(request.Flags, width, request.Decimals, request.Maximum, request.Minimum,
                          value);
  field.RangeText = std::string(request.RangeText);
  HelpRowNotice notice(screen);
  editorCfg.Top = static_cast<int16_t>(row);
  editorCfg.Left = static_cast<int16_t>(column);
  editorCfg.PadChar = ' ';
  editorCfg.TextAttr = ColorAttr(editFg, editBg);
  for (;;) {
    PrintNumberInWindow(screen, editorCfg, field.NumberText(), field.Picture);
    PlaceCursor(screen, row, column + width - 1);
    SetCursorShape(screen, 7, 7);
    ShowCursor(screen, true);
    int key = WaitKey(screen);
    notice.Clear();
    KeyOutcome outcome = field.Key(key);
    if (outcome == KeyOutcome::Beep) PlaySound(screen, kBeepSound);
    if (!field.Refusal.empty()) notice.Show(field.Refusal);
    if (outcome == KeyOutcome::Exit) break;
  }
  notice.Clear();
  editorCfg.TextAttr = ColorAttr(fg, bg);
  PrintNumberInWindow(screen, editorCfg, field.NumberText(), field.Picture);
  value = field.Value();
  exitCode = field.ExitCode;
  return value;
}

}  // namespace shiplog::tui
