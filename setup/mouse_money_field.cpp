// The money field's loop over keys and mouse presses.
#include "setup/mouse_money_field.h"

#include <string>

#include "tui/fields.h"
#include "tui/fields_rules.h"

namespace shiplog::setup {
Money MouseMoneyField(tui::Screen& screen, tui::ScreenConfig& editorCfg,
                      const tui::MoneyFieldRequest& request, Money& value, int16_t& exitCode) {
  const auto [row, column, editFg, editBg, fg, bg] = request.Place;
  const int flags = request.Flags;
  const int width = request.Width;
  tui::InitScreenConfig(screen, editorCfg);
  tui::MoneyFieldMachine field(flags, width, request.Decimals, request.Maximum, request.Minimum,
                               value);
  // The event goes into a config of its own: the field's display settings stay as they are.
  tui::ScreenConfig event{};
  // A value Enter refuses says the range on the help row until the next key, as in MoneyField.
  tui::HelpRowNotice notice(screen);
  int16_t code = 0;
  bool clicked = false;
  for (;;) {
    editorCfg.Top = static_cast<int16_t>(row);
    editorCfg.Left = static_cast<int16_t>(column);
    editorCfg.PadChar = ' ';
    editorCfg.TextAttr = tui::ColorAttr(editFg, editBg);
    tui::PrintNumberInWindow(screen, editorCfg, field.NumberText(), field.Picture);
    tui::PlaceCursor(screen, row, column + width - 1);
    tui::SetCursorShape(screen, 7, 7);
    tui::ShowCursor(screen, true);
    std::string keyText;
    for (;;) {
      tui::PollEvent(screen, event, keyText);
      if (!keyText.empty() || event.LeftButton != 0 || event.RightButton != 0) break;
      tui::IdleWait(screen);
    }
    if (keyText.empty()) {
      // A press: wait until the button is let go, so that the next field does not see it again.
      tui::WaitMouseRelease(screen);
      if (event.LeftButton != 0) {
        code = tui::kExitCodeClick;
        clicked = true;
        break;
      }
      if ((flags & tui::kExitEsc) != 0) {
        code = tui::kExitCodeEsc;
        break;
      }
      continue;
    }
    const int key = event.Ascii != 0 ? static_cast<uint8_t>(event.Ascii) : -static_cast<int>(event.Scan);
    notice.Clear();
    tui::KeyOutcome outcome = field.Key(key);
    if (outcome == tui::KeyOutcome::Beep) tui::PlaySound(screen, tui::kBeepSound);
    if (!field.Refusal.empty()) notice.Show(field.Refusal);
    if (outcome == tui::KeyOutcome::Exit) {
      code = field.ExitCode;
      break;
    }
  }
  notice.Clear();
  editorCfg.TextAttr = tui::ColorAttr(fg, bg);
  tui::PrintNumberInWindow(screen, editorCfg, field.NumberText(), field.Picture);
  value = field.Value();
  exitCode = code;
  if (clicked) {
    editorCfg.Scan = event.Scan;
    editorCfg.Ascii = event.Ascii;
    editorCfg.LeftButton = 1;
  }
  return value;
}

}  // namespace shiplog::setup
