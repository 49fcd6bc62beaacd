// The start-up warning about the printer port map: the lines of PORTS.MAP that could not be
// used, shown once in a warning box before the main loop. Owns that box's text only; reading
// the map and routing the ports belong to platform/printer/mapped_printer_ports.h.
#pragma once

#include <string>
#include <vector>

#include "app/shiplog.h"

namespace shiplog::app {

// At most this many problems are shown; the rest are counted on the last of them.
inline constexpr size_t kPortMapProblemsShown = 5;

// Shows `problems` (PrinterPortsSetup::Problems) in a warning box and waits for a key; nothing
// when there are none. Can run before RunShiplog: it sets up the screen configuration it
// needs. main calls it right after making the program's context. A quit request while the box
// waits ends the program: ProgramEnd from the context's first quit handler.
void ShowPortMapProblems(Shiplog& s, const std::vector<std::string>& problems);

}  // namespace shiplog::app
