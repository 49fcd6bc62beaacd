// The chart commands of shiplog-files: import-zones, import-zones-canada, import-rates and
// import-shipper read a CSV and replace upszone.dat, upsczone.dat, upsrates.dat (with the letter
// rates of upsshipr.dat) or upsshipr.dat in a working directory; export-zones,
// export-zones-canada, export-rates and export-shipper write them as CSV. An import checks the
// whole CSV first and writes nothing when any of it is wrong or while a station runs there; a
// file is replaced whole, as one step (sys::FileSystem::Replace), and only when its bytes
// change. The conversions are chart_csv.h; this module owns the command line, the files and
// the reports.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/system/file_system.h"
#include "tools/files/chart_csv.h"

namespace shiplog::files {

// True for the commands above.
bool IsChartCommand(const std::string& command);

// One chart command with its column names, parsed from the command line.
struct ChartRequest {
  std::string command;
  UsZoneColumns usColumns;          // import-zones
  CanadaZoneColumns canadaColumns;  // import-zones-canada
  bool wait = false;                // an import: --wait for the running stations to end
};

// Runs `request` on the working directory `dir` (named `dirName` in messages): an import reads
// `csv`, an export writes to `csvOut`; reports go to `out`, problems to `err`. Exit codes as
// files_tool.h. An import holds the site alone (data::TakeSiteAlone) from before it reads the
// old files until it is done, and is refused (3, nothing written) while any station runs
// there, unless `wait` is set: it then waits for them to end. Replaced files add one to the
// site's count of chart changes (data::CountChartChange).
int RunChartRequest(const ChartRequest& request, sys::FileSystem& dir, const std::string& dirName,
                    std::istream& csv, std::ostream& csvOut, std::ostream& out, std::ostream& err);

// The command line of a chart command (`args[0]` the command): COMMAND DIR [CSV] with options.
// The CSV is read from or written to standard input or output (`in`, `out`) when absent or -.
int RunChartCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err);

// The usage lines of the chart commands.
std::string ChartUsageText();

}  // namespace shiplog::files
