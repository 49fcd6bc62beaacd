// What the printed outputs and the end of the day work on, handed down from the program's one
// context: the screen and dialogs, the record access layer and the log book state, the charts
// and settings, the file services, the printer ports and the run-time error handler. References
// only: the context owns everything here. Reports must not keep any of it between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/chart_files.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/printer_port.h"
#include "platform/system/file_system.h"
#include "reports/runtime_error.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::reports {

struct ReportContext {
  tui::Screen& Screen;
  tui::Dialogs& Dialogs;
  tui::ScreenConfig& MainConfig;
  data::RecordAccess& Access;
  data::ChartFiles& Charts;
  sys::FileSystem& Files;
  printer::PrinterPorts& Printers;
  RuntimeErrorHandler& Errors;
  // The log book state of the browse: the file the log views work on, the entry shown, the
  // index and whether the history is shown.
  std::string& LogFileName;
  data::ShipmentRecord& CurrentEntry;
  int16_t& CurrentIndex;
  int16_t& HistoryMode;
  // Closes every file and opens everything again in the start-up state (the program's
  // ReopenDataFiles): the log book, HistoryMode 0.
  std::function<void()> ReopenDataFiles;
};

}  // namespace shiplog::reports
