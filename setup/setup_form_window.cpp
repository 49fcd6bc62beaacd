// The setup forms' framed window and their field edit by shown value.
#include "setup/setup_form_window.h"

#include <cstring>
#include <string>

#include "core/text.h"
#include "tui/fields_rules.h"

namespace shiplog::setup {

// Keeps the screen under a rectangle saved and frames it for as long as a SetupWindow lives, and
// wraps Form::EditField so that the changed flag follows what the operator sees. EditFieldByValue
// takes ShownValue before and after the edit and compares the two strings. The destructor restores
// only what the constructor managed to save.
SetupWindow::SetupWindow(reports::ReportContext& r, int top, int left, int bottom, int right)
    : screen_(r.Screen), cfg_(r.MainConfig) {
  cfg_.SaveBuffer = 0;
  cfg_.Param1 = 0;  // the saved cells are released when they are put back
  cfg_.Top = static_cast<int16_t>(top);
  cfg_.Left = static_cast<int16_t>(left);
  cfg_.Bottom = static_cast<int16_t>(bottom);
  cfg_.Right = static_cast<int16_t>(right);
  cfg_.FrameAttr = kSetupFrameAttr;
  cfg_.TextAttr = kSetupValueAttr;
  tui::MouseHide(screen_);
  saved_ = tui::SaveWindow(screen_, cfg_) >= 0;
  if (saved_) tui::DrawBox(screen_, cfg_);
}

SetupWindow::~SetupWindow() {
  if (saved_) tui::RestoreWindow(screen_, cfg_);
}

std::string ShownValue(const tui::Form& form, int index) {
  const tui::FormField& field = form.Field(index);
  const char* bytes = static_cast<const char*>(form.Record()) + field.Store.Offset;
  std::string stored(bytes, field.Store.Size);
  switch (field.Kind) {
    case tui::FieldKind::Text: {
      for (char& c : stored) {
        if (c == '\0') c = ' ';
      }
      return stored;
    }
    case tui::FieldKind::Masked:
      return tui::MaskedFieldMachine(field.ExitFlags, stored, field.Mask, field.CaseWord).Value;
    default:
      return stored;
  }
}

int16_t EditFieldByValue(tui::Form& form, int index, const tui::EditOverrides& overrides) {
  const bool changedBefore = form.Changed;
  const std::string before = ShownValue(form, index);
  const int16_t exitCode = form.EditField(index, overrides);
  // Whatever EditField did to the flag is overwritten here: a change made earlier in the form
  // stays, while a text field going from zero bytes to blanks compares equal and adds none.
  form.Changed = changedBefore || ShownValue(form, index) != before;
  return exitCode;
}

}  // namespace shiplog::setup
