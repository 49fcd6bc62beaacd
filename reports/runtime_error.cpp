// Run-time error dialog and the retry loop around a failing step.
#include "reports/runtime_error.h"

#include <vector>

#include "data/change_journal.h"

namespace shiplog::reports {

namespace {

constexpr std::string_view kExitLine = "Press ESCAPE to Exit Program and Return to DOS.";
constexpr std::string_view kRetryLine = "Press RETURN to Attempt to Continue Program.";
// The C key, either case.
constexpr int kCancelScan = 46;
// The widest line the message box shows on the screen.
constexpr size_t kWidestLine = 72;

std::string ErrorLine(int error) {
  std::string line = sys::RuntimeErrorText(error);
  if (error == kErrDeviceTimeout || error == kErrDeviceFault || error == kErrOutOfPaper) {
    line += "-Reset Printer to Continue!";
  }
  return line;
}

void JournalShown(RuntimeErrorHandler& handler, std::initializer_list<std::string> lines) {
  if (handler.JournalAccess == nullptr) return;
  std::vector<std::string> all(lines);
  JournalErrorShown(*handler.JournalAccess, all);
}

void Quit(RuntimeErrorHandler& handler) {
  tui::Dialogs& d = handler.Dialogs;
  d.Scr.Display().Clear();
  tui::Present(d.Scr);
  handler.Quit();
}

}  // namespace

void JournalErrorShown(data::RecordAccess& access, std::span<const std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    std::string_view trimmed = line;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (trimmed.empty()) continue;
    if (!text.empty()) text += " / ";
    text += trimmed;
  }
  data::JournalChange(access, {data::ChangeKind::ErrorShown, "", "", text});
}

void HandleRuntimeError(RuntimeErrorHandler& handler, int error) {
  tui::Dialogs& d = handler.Dialogs;
  int scan =
      tui::MessageBox(d, {ErrorLine(error), std::string(kExitLine), std::string(kRetryLine)});
  JournalShown(handler, {ErrorLine(error)});
  if (scan == tui::kKeyEscScan) Quit(handler);
}

bool HandlePrinterError(RuntimeErrorHandler& handler, int error, const PrinterPlace& place) {
  tui::Dialogs& d = handler.Dialogs;
  std::string where = "Printer port " + place.Port;
  if (!place.Destination.empty()) where += ": " + place.Destination;
  const std::string shownWhere = where;
  // A long path keeps its end, the part that tells one folder from another.
  if (where.size() > kWidestLine) where = "..." + where.substr(where.size() - (kWidestLine - 3));
  const int scan = tui::MessageBox(d, {
      ErrorLine(error),
      where,
      std::string(kExitLine),
      std::string(kRetryLine),
      std::string(kCancelJobLine),
  });
  JournalShown(handler, {ErrorLine(error), shownWhere});
  if (scan == tui::kKeyEscScan) Quit(handler);
  if (scan == kCancelScan) {
    ++handler.CancelledJobs;
    return false;
  }
  return true;
}

bool RetryPrinterStepAfterFailure(RuntimeErrorHandler& handler, const PrinterPlace& place, int error,
                                  const std::function<int()>& step) {
  for (; error != 0; error = step()) {
    if (!HandlePrinterError(handler, error, place)) return false;
  }
  return true;
}

void RetryAfterFailure(RuntimeErrorHandler& handler, int error, const std::function<int()>& step) {
  for (; error != 0; error = step()) HandleRuntimeError(handler, error);
}

}  // namespace shiplog::reports
