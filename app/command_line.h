// The program's command line: the data directory (-d DIR, --data DIR, or SHIPLOG_DATA), the
// standard --help and --version, and the program's own DOS-style switches (/BT), which pass on
// to the program as they stand. Parsing only: main acts on the result.
#pragma once

#include <string>
#include <vector>

#include "core/program_info.h"

namespace shiplog::app {

struct CommandLine {
  StandardOption Standard = StandardOption::kNone;
  std::string DataDir;                // empty: the current directory
  std::vector<std::string> Switches;  // for the program (app::Shiplog's command line)
  std::string Error;                  // a usage error: shown with the usage, exit 2
};

// `dataFromEnvironment` is SHIPLOG_DATA's value (null when unset); -d / --data wins over it.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* dataFromEnvironment);

// What --help prints.
std::string UsageText();

}  // namespace shiplog::app
