// The field editors on the screen: show, wait for a key, apply the editing rules, repeat.
#include "tui/fields.h"

#include <algorithm>

namespace shiplog::tui {
namespace {

// The shift state is read afresh on each call, so the answer is the keyboard as it is now, not as
// it was when the key was pressed.
bool CapsLockHeld(Screen& screen) {
  ShiftState flags{};
  ReadShiftKeys(screen, flags);
  return flags[kShiftCapsLockHeld] != 0;
}

// Plain ASCII only: 65 ('A') passes, while control codes such as 27 and the negative codes made
// from scan codes fail.
bool Printable(int key) { return key >= 32 && key <= 126; }

}  // namespace

void HelpRowNotice::Show(std::string_view text) {
  // Only the first Show copies the row. A second Show before Clear would otherwise save the notice
  // itself, and Clear would put that back.
  if (!saved_) {
    chars_.clear();
    attrs_.clear();
    for (int col = 1; col <= 80; ++col) {
      chars_.push_back(static_cast<char>(ReadScreenChar(screen_, kRow, col)));
      attrs_.push_back(static_cast<char>(ReadScreenAttr(screen_, kRow, col)));
    }
    saved_ = true;
  }
  // Cut or padded to exactly 80, so a short text also wipes the tail of a longer one before it.
  std::string line(text.substr(0, 80));
  line.resize(80, ' ');
  PrintAt(screen_, line, kRow, 1, kAttr);
}

void HelpRowNotice::Clear() {
  // Without a saved row there is nothing to put back, so the editors can call this on every key.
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
    // Zero from GetKey means no key yet; any other code, negative ones included, goes to the
    // caller.
    if (key != 0) return key;
    IdleWait(screen);
  }
}

int16_t TextField(Screen& screen, ScreenConfig& editorCfg, const FieldPlace& place, int flags,
                  int length, int caseWord, std::string& value, int16_t& exitCode) {
  // Overflowed stays behind in this local request; a caller that needs it calls EditTextField.
  TextFieldEdit edit{.Flags = flags, .Length = length, .CaseWord = caseWord};
  EditTextField(screen, editorCfg, place, edit, value);
  exitCode = edit.ExitCode;
  return exitCode;
}

void EditTextField(Screen& screen, ScreenConfig& editorCfg, const FieldPlace& place,
                   TextFieldEdit& edit, std::string& value) {
  // The names bind by position to FieldPlace's members. All six are int, so reordering the struct
  // would swap them here without a compile error.
  const auto [row, column, editFg, editBg, fg, bg] = place;
  InitScreenConfig(screen, editorCfg);
  TextFieldMachine field(edit.Flags, edit.Length, value, edit.CaseWord);
  const uint8_t editAttr = ColorAttr(editFg, editBg);
  for (;;) {
    field.Settle();
    PrintAt(screen, field.Value, row, column, editAttr);
    // Position counts from 1: with column 10, Position 1 puts the cursor on column 10 itself.
    PlaceCursor(screen, row, column + field.Position - 1);
    if (field.Insert) {
      SetCursorShape(screen, 0, 15);
    } else {
      SetCursorShape(screen, 7, 7);
    }
    ShowCursor(screen, true);
    int key = WaitKey(screen);
    // The test order matters: the shift state is asked for only when the key is printable.
    bool caps = Printable(key) && CapsLockHeld(screen);
    KeyOutcome outcome = field.Key(key, caps);
    if (outcome == KeyOutcome::Beep) PlaySound(screen, kBeepSound);
    if (outcome == KeyOutcome::Exit) break;
  }
  value = field.Value;
  // The caller gets the full width: "AB" in a field of length 5 comes back as "AB" and three
  // spaces.
  value.resize(static_cast<size_t>(field.Length), ' ');
  PrintAt(screen, value, row, column, ColorAttr(fg, bg));
  edit.ExitCode = field.ExitCode;
  edit.Overflowed = field.Overflowed;
}

int16_t MaskedField(Screen& screen, ScreenConfig& editorCfg, const FieldPlace& place, int flags,
                    std::string_view mask, int typeWord, std::string& value, int16_t& exitCode) {
  const auto [row, column, editFg, editBg, fg, bg] = place;
  InitScreenConfig(screen, editorCfg);
  MaskedFieldMachine field(flags, value, mask, typeWord);
  // Nothing is drawn and no key is read on this path. The result is whatever exitCode held on
  // entry, so the caller must have set it.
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
    // Cleared before the key is handled, so a new refusal shown below saves the real row again.
    notice.Clear();
    bool caps = Printable(key) && CapsLockHeld(screen);
    KeyOutcome outcome = field.Key(key, caps);
    if (outcome == KeyOutcome::Beep) PlaySound(screen, kBeepSound);
    if (!field.Refusal.empty()) notice.Show(field.Refusal);
    if (outcome == KeyOutcome::Exit) break;
  }
  notice.Clear();
  value = field.Value;
  // NUL characters left in the value become spaces; its length does not change.
  std::replace(value.begin(), value.end(), '\0', ' ');
  PrintAt(screen, value, row, column, ColorAttr(fg, bg));
  exitCode = field.ExitCode;
  return exitCode;
}

namespace {

// Where the money field reads its input: keys only, or keys and mouse presses.
enum class MoneyInput { Keys, KeysAndMouse };

// The one money field loop. With the mouse a left press ends the edit with kExitCodeClick and
// leaves its place in editorCfg (Ascii the row, Scan the column, LeftButton 1); a right press
// ends it as Esc when Esc may end it, else it is passed over. A press does not check the range.
Money RunMoneyField(Screen& screen, ScreenConfig& editorCfg, MoneyInput input, const MoneyFieldRequest& request,
                    Money& value, int16_t& exitCode) {
  const auto [row, column, editFg, editBg, fg, bg] = request.Place;
  const int width = request.Width;
  const int flags = request.Flags;
  InitScreenConfig(screen, editorCfg);
  // Maximum goes before Minimum here, the reverse of their order in MoneyFieldRequest. Both are
  // Money, so a swap would compile unnoticed.
  MoneyFieldMachine field(request.Flags, width, request.Decimals, request.Maximum, request.Minimum,
                          value);
  field.RangeText = std::string(request.RangeText);
  HelpRowNotice notice(screen);
  editorCfg.Top = static_cast<int16_t>(row);
  editorCfg.Left = static_cast<int16_t>(column);
  editorCfg.PadChar = ' ';
  editorCfg.TextAttr = ColorAttr(editFg, editBg);
  // A press's event goes into a config of its own: the field's display settings stay as they are.
  ScreenConfig event{};
  bool clicked = false;
  int16_t code = 0;
  for (;;) {
    PrintNumberInWindow(screen, editorCfg, field.NumberText(), field.Picture);
    // The cursor stays on the last position: column 20 and width 8 give column 27.
    PlaceCursor(screen, row, column + width - 1);
    SetCursorShape(screen, 7, 7);
    ShowCursor(screen, true);
    int key = 0;
    if (input == MoneyInput::Keys) {
      key = WaitKey(screen);
    } else {
      std::string keyText;
      for (;;) {
        PollEvent(screen, event, keyText);
        if (!keyText.empty() || event.LeftButton != 0 || event.RightButton != 0) break;
        IdleWait(screen);
      }
      // A key that arrives in the same poll as a press wins, and the press is passed over.
      if (keyText.empty()) {
        // Held until the button is let go, so that the next field does not see the press again.
        WaitMouseRelease(screen);
        // Left is tested first, so both buttons down count as a left press.
        if (event.LeftButton != 0) {
          clicked = true;
          code = kExitCodeClick;
          break;
        }
        if ((flags & kExitEsc) != 0) {
          code = kExitCodeEsc;
          break;
        }
        // This skips the Clear below, so a refusal on the help row outlasts an ignored right
        // press.
        continue;
      }
      // Character keys become 0 to 255 and the rest their negated scan code: Ascii 0 with Scan 72
      // gives -72.
      key = event.Ascii != 0 ? static_cast<uint8_t>(event.Ascii) : -static_cast<int>(event.Scan);
    }
    notice.Clear();
    KeyOutcome outcome = field.Key(key);
    if (outcome == KeyOutcome::Beep) PlaySound(screen, kBeepSound);
    if (!field.Refusal.empty()) notice.Show(field.Refusal);
    if (outcome == KeyOutcome::Exit) {
      code = field.ExitCode;
      break;
    }
  }
  notice.Clear();
  editorCfg.TextAttr = ColorAttr(fg, bg);
  PrintNumberInWindow(screen, editorCfg, field.NumberText(), field.Picture);
  // Written on every way out, Esc and a click included, so the caller must look at exitCode before
  // relying on the range.
  value = field.Value();
  exitCode = code;
  if (clicked) {
    editorCfg.Scan = event.Scan;
    editorCfg.Ascii = event.Ascii;
    editorCfg.LeftButton = 1;
  }
  return value;
}

}  // namespace

Money MoneyField(Screen& screen, ScreenConfig& editorCfg, const MoneyFieldRequest& request,
                 Money& value, int16_t& exitCode) {
  // With Keys no press is polled, so clicked stays false and the press fields of editorCfg are not
  // filled in.
  return RunMoneyField(screen, editorCfg, MoneyInput::Keys, request, value, exitCode);
}

Money MouseMoneyField(Screen& screen, ScreenConfig& editorCfg, const MoneyFieldRequest& request,
                      Money& value, int16_t& exitCode) {
  return RunMoneyField(screen, editorCfg, MoneyInput::KeysAndMouse, request, value, exitCode);
}

}  // namespace shiplog::tui
