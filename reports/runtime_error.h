// The run-time error dialog: a failed device or file step (a printer off line, a chart file that
// cannot be written, a full disk) shows its error text with the choice to leave the program or
// to try the same step again; a printer step also names its port and where that prints, and may
// be cancelled (the one print job, not the program). Owns the dialog and the retry loops; the
// error numbers and their texts are platform/system/runtime_errors.h. Knows nothing of what the
// step does.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "data/record_access.h"
#include "platform/system/runtime_errors.h"
#include "tui/dialogs.h"

namespace shiplog::reports {

// The printer conditions, which the dialog follows with the request to reset the printer.
using sys::kErrDeviceFault;
using sys::kErrDeviceTimeout;
using sys::kErrOutOfPaper;

// Where the dialog sends the operator who presses Escape: the program's orderly end. It must
// not return (it ends the program by throwing the program-end exception).
struct RuntimeErrorHandler {
  tui::Dialogs& Dialogs;
  std::function<void()> Quit;
  // Print jobs the operator cancelled from the dialog, counted so that a report that prints
  // through several jobs, or a step that comes after a report (the finalize after the
  // manifest), can see that one of them was cancelled.
  int CancelledJobs = 0;
  // Where each box shown is journaled (the program's record access; none in tests that
  // do not ask for it).
  data::RecordAccess* JournalAccess = nullptr;
};

// Journals an error box shown: its lines, joined by " / ".
void JournalErrorShown(data::RecordAccess& access, std::span<const std::string> lines);

// Where a failed printer step was going: the port ("LPT2") and its destination as the ports
// describe it ("CUPS queue Office"; may be empty).
struct PrinterPlace {
  std::string Port;
  std::string Destination;
};

inline constexpr std::string_view kCancelJobLine = "Press C to Cancel This Print Job.";

// Shows the dialog for `error`. Escape clears the screen and calls Quit; any other key returns,
// and the caller performs the failed step again.
void HandleRuntimeError(RuntimeErrorHandler& handler, int error);

// The dialog for a failed printer step: the error text, "Printer port LPT2: CUPS queue Office",
// and the ways on: Escape ends the program as in HandleRuntimeError, C (either case) cancels
// the job (false, and CancelledJobs counts it), any other key is a retry (true).
bool HandlePrinterError(RuntimeErrorHandler& handler, int error, const PrinterPlace& place);

// The printer step's retry loop: runs `step` until it returns 0 (true) or the operator cancels
// the job in the dialog (false). The first run is a plain call, as in RetryUntilDone.
bool RetryPrinterStepAfterFailure(RuntimeErrorHandler& handler, const PrinterPlace& place, int error,
                                  const std::function<int()>& step);
template <class Step>
bool RetryPrinterStep(RuntimeErrorHandler& handler, const PrinterPlace& place, Step&& step) {
  const int error = step();
  return error == 0 ||
         RetryPrinterStepAfterFailure(handler, place, error, std::function<int()>(std::ref(step)));
}

// Shows the dialog for `error`, the failure of a step just run, then runs `step` again until it
// returns 0, bringing up the dialog after every further failure.
void RetryAfterFailure(RuntimeErrorHandler& handler, int error, const std::function<int()>& step);

// Runs `step` until it returns 0, bringing up the dialog after every failure: the operator can
// fix the device and press RETURN as often as needed, or leave the program. The first run is a
// plain call, so a step that succeeds (every line of a report that prints) costs only itself;
// the loop is entered on a failure, with the same step object.
template <class Step>
void RetryUntilDone(RuntimeErrorHandler& handler, Step&& step) {
  const int error = step();
  if (error != 0) RetryAfterFailure(handler, error, std::function<int()>(std::ref(step)));
}

}  // namespace shiplog::reports
