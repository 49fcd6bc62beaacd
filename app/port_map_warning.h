// The start-up warning about the printer port map: the lines of PORTS.MAP that could not be
// used, every one of them, in warning boxes before the main loop. Owns that box's text only; reading
// the map and routing the ports belong to platform/printer/mapped_printer_ports.h.
#pragma once

#include <string>
#include <vector>

#include "app/shiplog.h"

namespace shiplog::app {

// A box shows this many problems; more are shown in further boxes, one after the other.
inline constexpr size_t kPortMapProblemsShown = 5;

// Shows `problems` (PrinterPortsSetup::Problems) in warning boxes of kPortMapProblemsShown
// each ("page 1 of 3" when there is more than one) and waits for a key after each; nothing
// when there are none. Can run before RunShiplog: it sets up the screen configuration it
// needs. main calls it right after making the program's context. A quit request while the box
// waits ends the program: ProgramEnd from the context's first quit handler.
void ShowPortMapProblems(Shiplog& s, const std::vector<std::string>& problems);

}  // namespace shiplog::app
