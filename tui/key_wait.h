// The timed wait for a key: the screens' one way to wait for a key that may not come (a dialog
// that closes by itself after a while). Owns nothing but the wait: it draws nothing and leaves
// the keyboard buffer as the key it read left it.
#pragma once

#include <string>

#include "tui/screen.h"

namespace shiplog::tui {

// Polls keyboard and mouse into cfg's input event (PollEvent; the mouse does not end the wait),
// idling between polls, until a key comes, more than `seconds` have passed on the time of day
// (a wait across midnight counts on from the day before) or the program is ending (a quit
// request its handler did not end). True when a key ended it: keyText holds it and cfg.Scan /
// cfg.Ascii its codes; false, with keyText empty, otherwise.
bool WaitKeyForSeconds(Screen& screen, ScreenConfig& cfg, int seconds, std::string& keyText);

}  // namespace shiplog::tui
