// The program's working parts on a data directory for a benchmark: the file services and the
// record manager on it, a headless screen with its dialogs, the chart files, printer ports of the
// benchmark's choosing and the log book state, gathered into one report context. A run-time error
// ends the figure (it throws). Benchmarks only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "core/text.h"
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

// The `i`th package of a benchmark's day under `reference`: one of 997 names and 313
// companies, 500 street numbers of one town, zones 2 to 8 and weights 1 to 70 in turn.
inline data::ShipmentRecord DayPackage(const std::string& reference, int i) {
  data::ShipmentRecord e = data::BlankShipmentRecord();
  SetField(e.ReferenceNo, reference);
  SetField(e.Attention, "NAME " + std::to_string(i % 997));
  SetField(e.Company, "COMPANY " + std::to_string(i % 313));
  SetField(e.Address, std::to_string(i % 500) + " MAIN ST");
  SetField(e.City, "SPRINGFIELD");
  SetField(e.State, "IL");
  SetField(e.Zip, "62701");
  e.Zone = static_cast<int16_t>(2 + i % 7);
  e.Weight = static_cast<int16_t>(1 + i % 70);
  return e;
}

}  // namespace shiplog::bench
