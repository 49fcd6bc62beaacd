// shiplog-files, the record file utility: stat, dump, load and check of the program's record
// files, all through the record manager engine (never the storage underneath it), on the engine
// the directory's RECMAN.CFG names (record_store.h); migrate of a whole site between a data
// directory and a PostgreSQL database (migrate.h); the import and export of the chart and
// settings files as CSV (chart_commands.h); render of a spool file's printed pages
// (render_command.h); and report of the shipping history's figures (history_report.h). It
// owns the command line and the report texts; the record layouts come from data/ via layouts.h.
// It changes no file but the one a load or an import names, the one a render or a report
// writes and the ones a migrate writes in its target.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/recman/record_manager.h"

namespace shiplog::files {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitProblems = 1;  // load: some rows were not stored; check: problems found;
                                  // import: the CSV has faults, nothing written
constexpr int kExitUsage = 2;     // bad arguments, or a CSV that cannot be loaded at all
constexpr int kExitFile = 3;      // the record file is missing, foreign, damaged or in use

// A load stores its rows in transactions of this many rows (see docs/shiplog_files.md).
constexpr size_t kLoadBatchRows = 10000;

// Runs one command. `args` are the arguments after the program name. Results go to `out`,
// diagnostics to `err`; the CSV of a load without a CSV argument comes from `in`.
int RunShiplogFiles(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err);

// The same with the engine's options given (tests use them for a disk that fills up).
int RunShiplogFiles(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err, const recman::RecordManagerOptions& options);

// The usage text (also printed for --help).
std::string UsageText();

}  // namespace shiplog::files
