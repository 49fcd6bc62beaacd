// Printing through the retry dialog: a printer fault on one piece of a job (or on the open)
// brings up the dialog with the printer's condition, and RETURN sends that piece again, so the
// printer gets every piece exactly once.
#include <gtest/gtest.h>

#include <string>

#include "platform/printer/test_printer_ports.h"
#include "reports/printer_test_support.h"
#include "platform/terminal/headless.h"
#include "reports/runtime_error.h"

namespace shiplog::reports {
namespace {

using PrinterRetryTest = testing::PrinterDialogTest;

TEST_F(PrinterRetryTest, AFaultOnOnePieceResendsOnlyThatPiece) {
  const struct {
    int Nth;  // the write that fails
    int Error;
    const char* Line1;
  } cases[] = {
      {1, sys::kErrOutOfPaper, "Printer out of paper-Reset Printer to Continue!"},
      {2, sys::kErrDeviceTimeout, "Device timeout-Reset Printer to Continue!"},
      {3, sys::kErrDeviceFault, "Device fault-Reset Printer to Continue!"},
  };
  const std::string pieces[] = {"\x1b@HEADER\r\n", "LINE 1\r\n", "\x0c"};
  for (const auto& c : cases) {
    printer::TestPrinterPorts fresh;
    std::unique_ptr<printer::PrinterPort> job;
    RetryUntilDone(handler, [&] { return fresh.Open("LPT1", job); });
    fresh.FailWrite(c.Nth, c.Error);
    ASSERT_TRUE(term.PushScript("<Wait 200><Enter>"));
    for (const std::string& piece : pieces)
      RetryUntilDone(handler, [&] { return job->Write(piece); });
    RetryUntilDone(handler, [&] { return job->Close(); });
    EXPECT_EQ(dialogs.MessageLines[1], c.Line1) << c.Nth;
    EXPECT_EQ(fresh.Printed("LPT1"), "\x1b@HEADER\r\nLINE 1\r\n\x0c") << c.Nth;
    EXPECT_EQ(fresh.WriteAttempts(), 4) << c.Nth;
    EXPECT_EQ(fresh.Opens(), 1);
    EXPECT_EQ(fresh.Closes(), 1);
    EXPECT_EQ(quits, 0);
  }
}

TEST_F(PrinterRetryTest, APortThatCannotBeOpenedIsRetriedUntilItOpens) {
  ports.FailOpen(1, sys::kErrDeviceUnavailable);
  ports.FailOpen(2, sys::kErrDeviceTimeout);
  ASSERT_TRUE(term.PushScript("<Wait 200><Enter><Wait 200><Enter>"));
  std::unique_ptr<printer::PrinterPort> job;
  RetryUntilDone(handler, [&] { return ports.Open("LPT2", job); });
  EXPECT_EQ(dialogs.MessageLines[1], "Device timeout-Reset Printer to Continue!");
  EXPECT_EQ(ports.OpenAttempts(), 3);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->Write("OK"), sys::kErrNone);
  EXPECT_EQ(ports.Printed("LPT2"), "OK");
}

}  // namespace
}  // namespace shiplog::reports
