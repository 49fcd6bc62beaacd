// The pieces the small setup forms share: their framed window (frame and title in attribute 12
// over a blank interior, the screen under it saved and put back) and a field edit whose changed
// flag follows the value the operator sees. Owns no record and writes no file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reports/report_context.h"
#include "tui/form.h"
#include "tui/screen.h"

namespace shiplog::setup {

inline constexpr uint8_t kSetupFrameAttr = 12;
inline constexpr uint8_t kSetupLabelAttr = 6;
inline constexpr uint8_t kSetupValueAttr = 7;
inline constexpr uint8_t kSetupKeysAttr = 14;

// The keys line at the foot of every setup form.
inline constexpr std::string_view kSetupKeysLine = "F10 to Save Information - ESC)ape to Quit";

// A framed window from (top, left) to (bottom, right) on a copy of the main ScreenConfig (its
// frame style and shadow; the main program's own colours are never changed). The screen under
// it comes back when the window goes.
class SetupWindow {
 public:
  SetupWindow(reports::ReportContext& r, int top, int left, int bottom, int right);
  ~SetupWindow();
  SetupWindow(const SetupWindow&) = delete;
  // False when the screen under it could not be saved: nothing was drawn and the form returns.
  bool IsOpen() const { return saved_; }
  SetupWindow& operator=(const SetupWindow&) = delete;

 private:
  tui::Screen& screen_;
  tui::ScreenConfig cfg_;
  bool saved_ = false;
};

// The value of field `index` as its editor shows it: zero bytes of a field never filled in read
// as blanks and a masked field carries its literals, so that passing through an untouched field
// is no change.
std::string ShownValue(const tui::Form& form, int index);

// Edits field `index` and sets the form's changed flag only when the value shown differs from
// before (the stored bytes may change from zero bytes to blanks without that being a change).
int16_t EditFieldByValue(tui::Form& form, int index, const tui::EditOverrides& overrides = {});

}  // namespace shiplog::setup
