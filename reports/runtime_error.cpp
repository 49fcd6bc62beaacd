// Run-time error dialog and the retry loop around a failing step.
#include "reports/runtime_error.h"

#include <map>

namespace shiplog::reports {

std::string RuntimeErrorText(int error) {
  // The texts of the PC BASIC runtime the program's error numbers come from; the printer
  // conditions read as the operator knows them from the printer's panel.
  static const std::map<int, const char*> kTexts = {
      {3, "RETURN without GOSUB"},    {4, "Out of DATA"},
      {5, "Illegal function call"},   {6, "Overflow"},
      {7, "Out of memory"},           {9, "Subscript out of range"},
      {10, "Duplicate definition"},   {11, "Division by zero"},
      {13, "Type mismatch"},          {14, "Out of string space"},
      {16, "String formula too complex"}, {19, "No RESUME"},
      {20, "RESUME without error"},   {24, "Device timeout"},
      {25, "Device fault"},           {27, "Printer out of paper"},
      {39, "CASE ELSE expected"},     {40, "Variable required"},
      {50, "FIELD overflow"},         {51, "Internal error"},
      {52, "Bad file name or number"}, {53, "File not found"},
      {54, "Bad file mode"},          {55, "File already open"},
      {56, "FIELD statement active"}, {57, "Device I/O error"},
      {58, "File already exists"},    {59, "Bad record length"},
      {61, "Disk full"},              {62, "Input past end of file"},
      {63, "Bad record number"},      {64, "Bad file name"},
      {67, "Too many files"},         {68, "Device unavailable"},
      {69, "Communication-buffer overflow"}, {70, "Permission denied"},
      {71, "Disk not ready"},         {72, "Disk-media error"},
      {73, "Advanced feature unavailable"}, {74, "Rename across disks"},
      {75, "Path/File access error"}, {76, "Path not found"},
  };
  auto it = kTexts.find(error);
  return it == kTexts.end() ? "Unprintable error" : it->second;
}

void HandleRuntimeError(RuntimeErrorHandler& handler, int error) {
  tui::Dialogs& d = handler.Dialogs;
  std::string line1 = RuntimeErrorText(error);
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

void RetryUntilDone(RuntimeErrorHandler& handler, const std::function<int()>& step) {
  for (int error = step(); error != 0; error = step()) HandleRuntimeError(handler, error);
}

}  // namespace shiplog::reports
