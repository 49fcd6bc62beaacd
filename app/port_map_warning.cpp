// The port map's problems in one warning box.
#include "app/port_map_warning.h"

#include "platform/printer/port_map.h"
#include "tui/dialogs.h"

namespace shiplog::app {

void ShowPortMapProblems(Shiplog& s, const std::vector<std::string>& problems) {
  if (problems.empty()) return;
  constexpr size_t kWidth = 66;  // the widest line a warning box shows whole
  tui::InitScreenConfig(s.Screen, s.MainConfig);
  // Every problem is named: a box of kPortMapProblemsShown at a time, a key for the next.
  const size_t pages = (problems.size() + kPortMapProblemsShown - 1) / kPortMapProblemsShown;
  for (size_t page = 0; page < pages; ++page) {
    std::string head = "The printer port map " + std::string(printer::kPortMapFileName) + " has problems";
    if (pages > 1) head += " (page " + std::to_string(page + 1) + " of " + std::to_string(pages) + ")";
    tui::DialogLines lines = {head + ":"};
    const size_t first = page * kPortMapProblemsShown;
    for (size_t i = first; i < problems.size() && i < first + kPortMapProblemsShown; ++i) {
      lines.push_back(problems[i].substr(0, kWidth));
    }
    lines.push_back("Ports without a usable line print to print/PORT.prn.");
    tui::WarningBox(s.Dialogs, lines);
  }
}

}  // namespace shiplog::app
