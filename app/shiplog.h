// The program's one context: the platform services it runs on (terminal, files, record manager,
// printer ports), the screen and its main
// configuration, the dialogs, the record access layer, the charts and settings, and the log
// book state shared by the browse, the entry form and the printed outputs. Passed by reference
// to every command; nothing else in the program holds state of its own between commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charges/zone_lookup.h"
#include "customers/customer_state.h"
#include "data/change_journal.h"
#include "data/chart_files.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/printer_port.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/terminal/terminal.h"
#include "reports/report_context.h"
#include "reports/runtime_error.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::app {

// The orderly end of the program, thrown by QuitProgram and caught where the program was
// started (main, or a test running the whole program). The only exception that crosses a
// module boundary.
struct ProgramEnd {
  int ExitCode = 0;
};

// The box shown the first time the change journal cannot be written: line 2 ends with the
// record manager's status and ").".
inline constexpr std::string_view kJournalFailedLine2 = "The change journal cannot be written (status ";
inline constexpr std::string_view kJournalFailedLine3 = "Your work is stored; it is not journaled.";

struct Shiplog {
  // The screen's quit handler starts as an immediate ProgramEnd{0} (nothing is open before
  // RunShiplog, which installs the orderly end).
  Shiplog(term::Terminal& terminal, sys::FileSystem& files, recman::RecordManager& manager,
          printer::PrinterPorts& printers, std::vector<std::string> commandLine);
  Shiplog(const Shiplog&) = delete;
  Shiplog& operator=(const Shiplog&) = delete;

  // Platform.
  term::Terminal& Terminal;
  sys::FileSystem& Files;
  printer::PrinterPorts& Printers;  // the ports the printer setup names (LPT1 ...)
  std::vector<std::string> CommandLine;

  // Screen, dialogs and the program-wide run-time error handler.
  tui::Screen Screen;
  tui::ScreenConfig MainConfig{};
  tui::Dialogs Dialogs;
  reports::RuntimeErrorHandler RuntimeErrors;

  // Files.
  data::RecordAccess Access;
  // The site's change journal, hung on Access so that every change reaches it; its station
  // identity is the system's (tests put a fixed one in Journal.Identity).
  data::ChangeJournal Journal;
  int16_t JournalFailure = 0;  // the status of a journal write that failed, not yet told
  data::ChartFiles Charts;
  // This station's mark (data::HoldStationMark), held from before the charts are loaded to
  // the end of the program: a chart import waits for it or is refused.
  std::unique_ptr<sys::File> StationMark;
  std::string CustomerFileName = "UPSCust.Dat";
  // CurrentCustomer and CurrentCustomerIndex of the customer screens and the look-up.
  customers::CustomerState Customers;

  // The log book state.
  std::string LogFileName = "shiplog.dat";
  data::ShipmentRecord CurrentEntry{};
  int16_t CurrentIndex = 1;
  int16_t HistoryMode = 0;
  int16_t MenuColumn = 1;
  int16_t MenuItem = 0;
  // Status of the last open of the log book (0: open). While it is not 0 the log book cannot be
  // used, and new entries and updates are refused with a message instead of being lost at F10.
  int16_t LogBookStatus = 0;

  // The four service zones of the last successful US zone look-up (the zone selection of the
  // entry form offers them).
  charges::ServiceZones LastServiceZones{};

  // Start-up tells the operator once when the rate or the zone chart is empty. The program
  // (main) turns it on; whole-program tests that are not about it start without the box.
  bool TellEmptyCharts = false;
};

// The menu colours of the main program (from the "Color Monitor" option) in MainConfig, set
// before every run of the main menu and of a screen's own menu.
void PrepareMenuColours(Shiplog& s);

// The box of a journal write that failed (JournalFailure), once; nothing when none failed.
void TellJournalFailure(Shiplog& s);

// The part of the context the printed outputs and the end of the day work on.
reports::ReportContext ReportContextOf(Shiplog& s);

// "Needs an entry": the first 11 bytes of CurrentEntry (its reference number) are not all zero.
bool HasCurrentEntry(const Shiplog& s);

// True when "/BT" stands anywhere on the command line (also inside a longer word): the record
// manager then stays loaded when the program ends.
bool KeepRecordManagerLoaded(const std::vector<std::string>& commandLine);

// Start-up in order (screen, menu, error handler, data files, charts), then the main loop until
// the program ends. Returns the exit code of the orderly end.
int RunShiplog(Shiplog& s);

// Creates missing record files, opens the log book and the customer file (checked: a file
// damaged inside is named at once and stays closed) and positions CurrentEntry on the first
// entry by reference number. Ends the program (without the record
// manager's stop) when the record manager is not loaded.
void OpenDataFiles(Shiplog& s);

// Closes every file and opens everything again in the start-up state (log book, HistoryMode 0).
void ReopenDataFiles(Shiplog& s);

// The orderly end: closes every file, stops the record manager unless "/BT" was given, and
// throws ProgramEnd. Never returns.
[[noreturn]] void QuitProgram(Shiplog& s, int exitCode = 0);

}  // namespace shiplog::app
