// The money field that a mouse click also ends: the rate grid's and the zone grids' cell editor.
// Owns only its on-screen loop (keys and the mouse through PollEvent); the editing rules are the
// money field's own (tui/fields_rules.h). Draws nothing outside its field, keeps no state.
#pragma once

#include <cstdint>

#include "core/money.h"
#include "tui/fields.h"
#include "tui/screen.h"

namespace shiplog::setup {

// As tui::MoneyField (the same request, its RangeText unused), reading keys and the mouse: a right
// click ends the edit as Esc (exit 7) when Esc is allowed, else it is ignored; a left click ends
// it with exit code 0 and leaves the click's column in editorCfg.Scan and its row in
// editorCfg.Ascii (the input event) for the caller. A click does not check the range.
Money MouseMoneyField(tui::Screen& screen, tui::ScreenConfig& editorCfg,
                      const tui::MoneyFieldRequest& request, Money& value, int16_t& exitCode);

}  // namespace shiplog::setup
