// The program's working parts on a data directory for a benchmark: the file services and the
// record manager on it, a headless screen with its dialogs, the chart files, printer ports of the
// benchmark's choosing and the log book state, gathered into one report context. A run-time error
// ends the figure (it throws). Benchmarks only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/printer_port.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/terminal/headless.h"
#include "reports/report_context.h"
#include "reports/runtime_error.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::bench {

// Ports is the printer ports type; it is made on the desk's file services when it takes them
// (the spool files), else by default (the test ports).
template <class Ports>
struct BenchDesk {
  explicit BenchDesk(const std::string& dir)
      : files(sys::MakePosixFileSystem(dir)),
        manager(recman::MakeSqliteRecordManager(dir)),
        screen(terminal),
        dialogs(screen, main),
        access(*manager),
        charts(*files),
        printers(MakePorts(*files)) {
    // The long runs look at the keyboard once a piece (Escape stops them), and each look that
    // finds nothing counts a millisecond of idle time on the headless terminal: the limit is for
    // a run that waits for a key, not for those looks.
    terminal.SetIdleLimitMs(10 * 60 * 1000);
    tui::InitScreenConfig(screen, main);
  }

  static Ports MakePorts(sys::FileSystem& fs) {
    if constexpr (std::is_constructible_v<Ports, sys::FileSystem&>) {
      return Ports(fs);
    } else {
      return Ports();
    }
  }

  std::unique_ptr<sys::FileSystem> files;
  std::unique_ptr<recman::RecordManager> manager;
  term::HeadlessTerminal terminal;
  tui::Screen screen;
  tui::ScreenConfig main{};
  tui::Dialogs dialogs;
  data::RecordAccess access;
  data::ChartFiles charts;
  Ports printers;
  reports::RuntimeErrorHandler errors{dialogs, [] { throw 1; }};
  std::string logFileName = data::kLogFileName;
  data::ShipmentRecord current{};
  int16_t index = 1, historyMode = 0;
  reports::ReportContext ctx{screen,   dialogs, main,        access,  charts, *files,
                             printers, errors,  logFileName, current, index,  historyMode,
                             [] {}};
};

}  // namespace shiplog::bench
