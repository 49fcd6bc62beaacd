// The standard options and the version line of every binary.
#include "core/program_info.h"

namespace shiplog {

StandardOption StandardOptionOf(std::string_view arg) {
  if (arg == "--help" || arg == "-h") return StandardOption::kHelp;
  if (arg == "--version") return StandardOption::kVersion;
  return StandardOption::kNone;
}

std::string VersionText(std::string_view program) {
  return std::string(program) + " " + std::string(kShiplogVersion) + "\n";
}

bool LooksLikeOption(std::string_view arg) { return arg.size() >= 2 && arg[0] == '-'; }

}  // namespace shiplog
