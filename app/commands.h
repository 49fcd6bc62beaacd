// Running the main loop's commands: each command of the menu's command table checked against
// its conditions (not in history, needs an entry, needs the log book) and handed to the screen
// that serves it. Commands the program does not have yet do nothing, as an item that does not
// apply does. Owns no state of its own.
#pragma once

#include "app/main_menu.h"
#include "app/shiplog.h"

namespace shiplog::app {

// True when the conditions hold; a log book that cannot be opened is named in a warning.
bool CommandMayRun(Shiplog& s, const CommandConditions& when);

// Reads the charts and settings again when another station saved some since this one last
// looked (data::RefreshChangedCharts, through the retry dialog): one small read when not.
void SeeChartChanges(Shiplog& s);

// Runs `cmd` under `when`, after SeeChartChanges.
void RunCommand(Shiplog& s, Command cmd, const CommandConditions& when);

}  // namespace shiplog::app
