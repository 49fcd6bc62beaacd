// Run-time error dialog and the retry loop around a failing step.
#include "reports/runtime_error.h"

namespace shiplog::reports {

void HandleRuntimeError(RuntimeErrorHandler& handler, int error) {
  tui::Dialogs& d = handler.Dialogs;
  std::string line1 = sys::RuntimeErrorText(error);
  if (error == kErrDeviceTimeout || error == kErrDeviceFault || error == kErrOutOfPaper) {
    line1 += "-Reset Printer to Continue!";
  }
  d.ClearMessageLines();
  d.MessageLines[1] = line1;
  d.MessageLines[2] = "Press ESCAPE to Exit Program and Return to DOS.";
  d.MessageLines[3] = "Press RETURN to Attempt to Continue Program.";
  int scan = tui::MessageBox(d, 3);
  if (scan == tui::kKeyEscScan) {
    d.Scr.Display().Clear();
    tui::Present(d.Scr);
    handler.Quit();
  }
}

void RetryAfterFailure(RuntimeErrorHandler& handler, int error, const std::function<int()>& step) {
  for (; error != 0; error = step()) HandleRuntimeError(handler, error);
}

}  // namespace shiplog::reports
