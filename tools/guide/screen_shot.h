// A picture of the guide: the whole program run on the headless terminal against a fresh copy
// of the fixture site, at a fixed date and time and a fixed station, typing a key script; the
// screen it leaves as text (25 rows, then the cursor) and as a picture for the PNG. Each run
// works in a scratch directory of its own, removed after it.
#pragma once

#include <string>

#include "platform/printer/screen_png.h"
#include "platform/terminal/terminal.h"
#include "tools/guide/key_script.h"

namespace shiplog::guide {

// The moment every picture is taken at, and the station the change journal names.
inline constexpr int kGuideYear = 2027, kGuideMonth = 1, kGuideDay = 4;
inline constexpr int kGuideHour = 9, kGuideMinute = 30, kGuideSecond = 0;
inline constexpr const char* kGuideHost = "shipdesk";
inline constexpr const char* kGuideTerminal = "tty1";
inline constexpr const char* kGuideLogin = "operator";

// Runs `script` on a site made from `siteDir` (or a new empty one, @site empty) and leaves in
// `shown` the screen when the program waits for keys after the script's last one. False, with
// the reason in `error`, when the site cannot be made, the program ends (a picture is of the
// program waiting for keys), does not read the script to its end, or a @wait never sees its
// text.
bool TakeScreenShot(const GuideScript& script, const std::string& siteDir, term::DisplayMemory& shown,
                    std::string& error);

// The screen as text: the 25 rows as UTF-8 (code page 437 glyphs, code 0 as a blank), trailing
// blanks dropped, each ending in '\n', then "cursor ROW,COL underline|block" or "cursor hidden".
std::string ScreenShotText(const term::DisplayMemory& shown);

// The screen as the real terminal shows it: each attribute's colours as xterm shows the curses
// colours the ncurses back end gives it (bright foregrounds their own colours, blinking text in
// its shown phase, the background of 8 colours), the cursor's shape as the back end sets it.
printer::ScreenPicture ScreenShotPicture(const term::DisplayMemory& shown);

}  // namespace shiplog::guide
