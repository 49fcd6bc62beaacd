// The table of run-time error texts.
#include "platform/system/runtime_errors.h"

#include <algorithm>
#include <iterator>

namespace shiplog::sys {
namespace {

struct ErrorText {
  int Number;
  const char* Text;
};

// The texts of the PC BASIC runtime the program's error numbers come from; the printer
// conditions read as the operator knows them from the printer's panel. Sorted by number.
constexpr ErrorText kTexts[] = {
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {kErrDeviceTimeout, "Device timeout"},
    {kErrDeviceFault, "Device fault"},
    {kErrOutOfPaper, "Printer out of paper"},
    {39, "CASE ELSE expected"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {kErrBadFileNumber, "Bad file name or number"},
    {kErrFileNotFound, "File not found"},
    {54, "Bad file mode"},
    {kErrFileAlreadyOpen, "File already open"},
    {56, "FIELD statement active"},
    {kErrDeviceIo, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {kErrDiskFull, "Disk full"},
    {62, "Input past end of file"},
    {kErrBadRecordNumber, "Bad record number"},
    {kErrBadFileName, "Bad file name"},
    {kErrTooManyFiles, "Too many files"},
    {kErrDeviceUnavailable, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {kErrPermissionDenied, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {kErrAdvancedFeature, "Advanced feature unavailable"},
    {74, "Rename across disks"},
    {kErrPathFileAccess, "Path/File access error"},
    {kErrPathNotFound, "Path not found"},
};

constexpr bool SortedByNumber() {
  for (size_t i = 1; i < std::size(kTexts); ++i) {
    if (kTexts[i - 1].Number >= kTexts[i].Number) return false;
  }
  return true;
}
static_assert(SortedByNumber(), "the look-up below is a binary search");

}  // namespace

std::string RuntimeErrorText(int error) {
  const ErrorText* it =
      std::lower_bound(std::begin(kTexts), std::end(kTexts), error,
                       [](const ErrorText& e, int number) { return e.Number < number; });
  return it == std::end(kTexts) || it->Number != error ? "Unprintable error" : it->Text;
}

}  // namespace shiplog::sys
