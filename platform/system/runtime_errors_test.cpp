// The run-time error table: every text exactly as the operator reads it, the named numbers
// agreeing with it, and the fallback for numbers that have no text.
#include "platform/system/runtime_errors.h"

#include <gtest/gtest.h>

#include <set>

namespace shiplog::sys {
namespace {

// Written down from the PC BASIC runtime's list, not from the table under test.
const struct {
  int Number;
  const char* Text;
} kExpected[] = {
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
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Printer out of paper"},
    {39, "CASE ELSE expected"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

TEST(RuntimeErrorTexts, EveryNumberHasItsExactText) {
  for (const auto& e : kExpected) EXPECT_EQ(RuntimeErrorText(e.Number), e.Text) << e.Number;
}

TEST(RuntimeErrorTexts, NumbersWithoutATextAreUnprintable) {
  std::set<int> known;
  for (const auto& e : kExpected) known.insert(e.Number);
  // Every number around the table that is not in it, the ends included.
  for (int n = -2; n <= 260; ++n) {
    if (known.count(n) == 0) {
      EXPECT_EQ(RuntimeErrorText(n), "Unprintable error") << n;
    }
  }
  EXPECT_EQ(RuntimeErrorText(-2147483647 - 1), "Unprintable error");
  EXPECT_EQ(RuntimeErrorText(2147483647), "Unprintable error");
}

TEST(RuntimeErrorTexts, TheNamedNumbersAreTheOnesOfTheirTexts) {
  const struct {
    int Number;
    int Expected;
    const char* Text;
  } cases[] = {
      {kErrDeviceTimeout, 24, "Device timeout"},
      {kErrDeviceFault, 25, "Device fault"},
      {kErrOutOfPaper, 27, "Printer out of paper"},
      {kErrBadFileNumber, 52, "Bad file name or number"},
      {kErrFileNotFound, 53, "File not found"},
      {kErrFileAlreadyOpen, 55, "File already open"},
      {kErrDeviceIo, 57, "Device I/O error"},
      {kErrDiskFull, 61, "Disk full"},
      {kErrBadRecordNumber, 63, "Bad record number"},
      {kErrBadFileName, 64, "Bad file name"},
      {kErrTooManyFiles, 67, "Too many files"},
      {kErrDeviceUnavailable, 68, "Device unavailable"},
      {kErrPermissionDenied, 70, "Permission denied"},
      {kErrAdvancedFeature, 73, "Advanced feature unavailable"},
      {kErrPathFileAccess, 75, "Path/File access error"},
      {kErrPathNotFound, 76, "Path not found"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Number, c.Expected) << c.Text;
    EXPECT_EQ(RuntimeErrorText(c.Number), c.Text) << c.Number;
  }
  EXPECT_EQ(kErrNone, 0);
}

}  // namespace
}  // namespace shiplog::sys
