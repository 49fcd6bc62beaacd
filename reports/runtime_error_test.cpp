// The run-time error dialog on the headless terminal: the texts it shows for the printer
// conditions and for other errors, Escape ending the program, any other key retrying the step.
#include "reports/runtime_error.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/headless.h"

namespace shiplog::reports {
namespace {

class RuntimeErrorTest : public ::testing::Test {
 protected:
  RuntimeErrorTest() : screen(term), dialogs(screen, main) {
    term.SetIdleLimitMs(2000);
    tui::InitScreenConfig(screen, main);
  }

  // Shows the dialog for `error` and answers it with `key`, typed once the box is up.
  void Answer(int error, const std::string& key) {
    ASSERT_TRUE(term.PushScript("<Wait 200>"));
    ASSERT_TRUE(term.PushScript(key));
    HandleRuntimeError(handler, error);
  }

  term::HeadlessTerminal term;
  tui::Screen screen;
  tui::ScreenConfig main{};
  tui::Dialogs dialogs;
  int quits = 0;
  RuntimeErrorHandler handler{dialogs, [this] { ++quits; }};
};

TEST_F(RuntimeErrorTest, PrinterConditionsAskForAPrinterResetOnTheSameLine) {
  const struct {
    int Error;
    const char* Line1;
  } cases[] = {
      {24, "Device timeout-Reset Printer to Continue!"},
      {25, "Device fault-Reset Printer to Continue!"},
      {27, "Printer out of paper-Reset Printer to Continue!"},
      {53, "File not found"},
      {61, "Disk full"},
  };
  for (const auto& c : cases) {
    Answer(c.Error, "<Enter>");
    EXPECT_EQ(dialogs.MessageLines[1], c.Line1) << c.Error;
    EXPECT_EQ(dialogs.MessageLines[2], "Press ESCAPE to Exit Program and Return to DOS.");
    EXPECT_EQ(dialogs.MessageLines[3], "Press RETURN to Attempt to Continue Program.");
    EXPECT_EQ(quits, 0) << c.Error;
  }
}

TEST_F(RuntimeErrorTest, WhileItWaitsTheBoxShowsTheThreeLinesAndThePrompt) {
  ASSERT_TRUE(term.PushScript("<Wait 200>"));
  EXPECT_THROW(HandleRuntimeError(handler, 27), term::ScriptExhausted);
  const std::string all = term.ScreenText();
  EXPECT_NE(all.find("Printer out of paper-Reset Printer to Continue!"), std::string::npos) << all;
  EXPECT_NE(all.find("- Press Any Key to Continue -"), std::string::npos);
}

TEST_F(RuntimeErrorTest, EscapeClearsTheScreenAndLeavesTheProgram) {
  tui::PrintAt(screen, "REPORT IN PROGRESS", 5, 5, 0x1E);
  Answer(25, "<Esc>");
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(term.ScreenText().find("REPORT IN PROGRESS"), std::string::npos);
}

TEST_F(RuntimeErrorTest, RetryRunsOnlyTheFailedStepAgainUntilItSucceeds) {
  ASSERT_TRUE(term.PushScript("<Wait 200><Enter><Wait 200>x"));
  int runs = 0;
  RetryUntilDone(handler, [&] { return ++runs < 3 ? kErrOutOfPaper : 0; });
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(quits, 0);
}

TEST_F(RuntimeErrorTest, AStepThatSucceedsRunsOnceWithoutTheDialog) {
  tui::PrintAt(screen, "REPORT IN PROGRESS", 5, 5, 0x1E);
  tui::Present(screen);
  const std::string before = term.ScreenText();
  int runs = 0;
  RetryUntilDone(handler, [&] { return ++runs, 0; });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(term.ScreenText(), before);
  EXPECT_EQ(quits, 0);
}

TEST_F(RuntimeErrorTest, TheRetriesRunTheSameStepObjectAsTheFirstRun) {
  // A step that keeps its own count: the retries must go on from the first run's count, not
  // from a fresh copy of the step.
  ASSERT_TRUE(term.PushScript("<Wait 200><Enter><Wait 200>x"));
  int last = 0;
  RetryUntilDone(handler, [&last, n = 0]() mutable {
    last = ++n;
    return n < 3 ? kErrOutOfPaper : 0;
  });
  EXPECT_EQ(last, 3);
  EXPECT_EQ(quits, 0);
}

TEST_F(RuntimeErrorTest, APrinterStepNamesItsPortAndCanBeCancelled) {
  const struct {
    const char* Key;
    bool Retry;
    int Quits, Cancelled;
  } cases[] = {
      {"<Enter>", true, 0, 0}, {"x", true, 0, 0}, {"C", false, 0, 1}, {"c", false, 0, 1}, {"<Esc>", true, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    quits = 0;
    handler.CancelledJobs = 0;
    ASSERT_TRUE(term.PushScript(std::string("<Wait 200>") + c.Key));
    EXPECT_EQ(HandlePrinterError(handler, kErrOutOfPaper, {"LPT4", "PDF folder /srv/shiplog/pdf"}), c.Retry);
    EXPECT_EQ(quits, c.Quits);
    EXPECT_EQ(handler.CancelledJobs, c.Cancelled);
    EXPECT_EQ(dialogs.MessageLines[1], "Printer out of paper-Reset Printer to Continue!");
    EXPECT_EQ(dialogs.MessageLines[2], "Printer port LPT4: PDF folder /srv/shiplog/pdf");
    EXPECT_EQ(dialogs.MessageLines[5], "Press C to Cancel This Print Job.");
  }
  // A destination too long for the box keeps its end.
  ASSERT_TRUE(term.PushScript("<Wait 200><Enter>"));
  HandlePrinterError(handler, 68, {"LPT2", "device /" + std::string(80, 'd') + "/lp0"});
  EXPECT_EQ(dialogs.MessageLines[2].size(), 72u);
  EXPECT_EQ(dialogs.MessageLines[2].substr(0, 3), "...");
  EXPECT_EQ(dialogs.MessageLines[2].substr(72 - 4), "/lp0");
  // The retry loop: RETURN tries again, C gives up.
  ASSERT_TRUE(term.PushScript("<Wait 200><Enter><Wait 200>C"));
  int runs = 0;
  EXPECT_FALSE(RetryPrinterStep(handler, {"LPT1", ""}, [&] { return ++runs, kErrDeviceTimeout; }));
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace shiplog::reports
