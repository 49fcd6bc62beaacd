// The port map's problems in one warning box.
#include "app/port_map_warning.h"

#include "platform/printer/port_map.h"
#include "tui/dialogs.h"

namespace shiplog::app {

void ShowPortMapProblems(Shiplog& s, const std::vector<std::string>& problems) {
  if (problems.empty()) return;
  constexpr size_t kWidth = 66;  // the widest line a warning box shows whole
  tui::InitScreenConfig(s.Screen, s.MainConfig);
  auto& lines = s.Dialogs.MessageLines;
  s.Dialogs.ClearMessageLines();
  lines[2] = "The printer port map " + std::string(printer::kPortMapFileName) + " has problems:";
  const size_t shown = problems.size() <= kPortMapProblemsShown ? problems.size()
                                                                 : kPortMapProblemsShown - 1;
  size_t n = 2;
  for (size_t i = 0; i < shown; ++i) lines[++n] = problems[i].substr(0, kWidth);
  if (shown < problems.size()) {
    lines[++n] = "... and " + std::to_string(problems.size() - shown) + " more";
  }
  lines[++n] = "Ports without a usable line print to print/PORT.prn.";
  tui::WarningBox(s.Dialogs, static_cast<int>(n));
}

}  // namespace shiplog::app
