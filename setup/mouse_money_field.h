// The money field that a mouse click also ends: the rate grid's and the zone grids' cell editor.
// Owns only its on-screen loop (keys and the mouse through PollEvent); the editing rules are the
// money field's own (tui/fields_rules.h). Draws nothing outside its field, keeps no state.
#pragma once

#include <cstdint>

#include "core/money.h"
#include "tui/screen.h"

namespace shiplog::setup {

// As tui::MoneyField (same arguments, row before column), reading keys and the mouse: a right
// click ends the edit as Esc (exit 7) when Esc is allowed, else it is ignored; a left click ends
// it with exit code 0 and leaves the click's column in editorCfg.Scan and its row in
// editorCfg.Ascii (the input event) for the caller. A click does not check the range.
Money MouseMoneyField(tui::Screen& screen, tui::ScreenConfig& editorCfg, int flags, int width,
                      int decimals, Money maximum, Money minimum, Money& value, int row,
                      int column, int16_t& exitCode, int editFg, int editBg, int fg, int bg);

}  // namespace shiplog::setup
