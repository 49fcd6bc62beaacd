// The test printer itself: what it records and counts, and that its faults hit exactly the
// open or write they were set for, so that tests built on it can trust a retry count.
#include "platform/printer/test_printer_ports.h"

#include <gtest/gtest.h>

namespace shiplog::printer {
namespace {

TEST(TestPorts, KeepsEveryJobAndCountsOpensAndCloses) {
  TestPrinterPorts ports;
  std::unique_ptr<PrinterPort> a, b;
  ASSERT_EQ(ports.Open("LPT1", a), sys::kErrNone);
  ASSERT_EQ(ports.Open("com1 ", b), sys::kErrNone);
  ASSERT_EQ(a->Write("one"), sys::kErrNone);
  ASSERT_EQ(b->Write("two"), sys::kErrNone);
  ASSERT_EQ(a->Close(), sys::kErrNone);
  EXPECT_EQ(ports.Opens(), 2);
  EXPECT_EQ(ports.Closes(), 1);
  b.reset();  // dropped: closed all the same
  EXPECT_EQ(ports.Closes(), 2);
  ASSERT_EQ(ports.Jobs().size(), 2u);
  EXPECT_EQ(ports.Jobs()[0].Port, "LPT1");
  EXPECT_EQ(ports.Jobs()[0].Bytes, "one");
  EXPECT_TRUE(ports.Jobs()[0].Closed);
  EXPECT_EQ(ports.Jobs()[1].Port, "COM1");
  EXPECT_EQ(ports.Jobs()[1].Bytes, "two");
  EXPECT_TRUE(ports.Jobs()[1].Closed);
  EXPECT_EQ(ports.Printed("lpt1"), "one");
  EXPECT_EQ(ports.Printed("LPT1:"), "");  // a refused name names no port
}

TEST(TestPorts, TheNthOpenFailsWithTheChosenNumber) {
  const struct {
    int Nth;
    int Error;
  } cases[] = {
      {1, sys::kErrDeviceTimeout}, {2, sys::kErrDeviceUnavailable}, {3, sys::kErrDeviceFault}};
  for (const auto& c : cases) {
    TestPrinterPorts ports;
    ports.FailOpen(c.Nth, c.Error);
    for (int attempt = 1; attempt <= 3; ++attempt) {
      std::unique_ptr<PrinterPort> job;
      EXPECT_EQ(ports.Open("LPT" + std::to_string(attempt), job), attempt == c.Nth ? c.Error : 0)
          << c.Nth << " " << attempt;
      EXPECT_EQ(job == nullptr, attempt == c.Nth);
    }
    EXPECT_EQ(ports.OpenAttempts(), 3);
    EXPECT_EQ(ports.Opens(), 2);  // the failed open left no job
  }
}

TEST(TestPorts, TheNthWriteFailsAndDeliversNothingSoTheRetrySendsOnlyThatPiece) {
  const struct {
    int Nth;
    int Error;
    const char* Results;  // per write of A, B, C, then the retry of the failed one: '0' or 'x'
  } cases[] = {
      {1, sys::kErrOutOfPaper, "x000"},
      {2, sys::kErrDeviceTimeout, "0x00"},
      {3, sys::kErrDeviceFault, "00x0"},
  };
  for (const auto& c : cases) {
    TestPrinterPorts ports;
    std::unique_ptr<PrinterPort> job;
    ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);
    ports.FailWrite(c.Nth, c.Error);
    const std::string pieces[] = {"A", "B", "C"};
    std::string results;
    for (const std::string& piece : pieces) {
      int err = job->Write(piece);
      results += err == 0 ? '0' : 'x';
      if (err != 0) {
        EXPECT_EQ(err, c.Error);
        EXPECT_EQ(job->Write(piece), sys::kErrNone);  // the retry
        results += '0';
      }
    }
    EXPECT_EQ(results, c.Results) << c.Nth;
    EXPECT_EQ(ports.Printed("LPT1"), "ABC") << c.Nth;
    EXPECT_EQ(ports.WriteAttempts(), 4);
  }
}

TEST(TestPorts, FaultsCountFromTheirCallOverAllPortsAndMayStack) {
  TestPrinterPorts ports;
  std::unique_ptr<PrinterPort> a, b;
  ASSERT_EQ(ports.Open("LPT1", a), sys::kErrNone);
  ASSERT_EQ(ports.Open("LPT2", b), sys::kErrNone);
  ASSERT_EQ(a->Write("x"), sys::kErrNone);  // before the faults: not counted for them
  ports.FailWrite(1, sys::kErrDeviceTimeout);
  ports.FailWrite(3, sys::kErrOutOfPaper);
  EXPECT_EQ(b->Write("1"), sys::kErrDeviceTimeout);
  EXPECT_EQ(a->Write("2"), sys::kErrNone);
  EXPECT_EQ(b->Write("3"), sys::kErrOutOfPaper);
  EXPECT_EQ(b->Write("3"), sys::kErrNone);
  EXPECT_EQ(ports.Printed("LPT1"), "x2");
  EXPECT_EQ(ports.Printed("LPT2"), "3");
}

TEST(TestPorts, RefusedNamesAndWritesAfterCloseAreNoAttempts) {
  TestPrinterPorts ports;
  std::unique_ptr<PrinterPort> job;
  EXPECT_EQ(ports.Open("LPT1:", job), sys::kErrBadFileName);
  EXPECT_EQ(ports.OpenAttempts(), 0);
  ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(job->Write("late"), sys::kErrBadFileNumber);
  EXPECT_EQ(ports.WriteAttempts(), 0);
  EXPECT_EQ(ports.Closes(), 1);
  job.reset();  // already closed: no second close
  EXPECT_EQ(ports.Closes(), 1);
}

}  // namespace
}  // namespace shiplog::printer
