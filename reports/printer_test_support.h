// Test support for printing through the retry dialog: a headless screen with its dialogs, the
// run-time error handler (Escape counts a quit instead of ending the program) and test printer
// ports. Tests only.
#pragma once

#include <gtest/gtest.h>

#include "platform/printer/test_printer_ports.h"
#include "platform/terminal/headless.h"
#include "reports/runtime_error.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::reports::testing {

class PrinterDialogTest : public ::testing::Test {
 protected:
  PrinterDialogTest() : screen(term), dialogs(screen, main) {
    term.SetIdleLimitMs(2000);
    tui::InitScreenConfig(screen, main);
  }

  term::HeadlessTerminal term;
  tui::Screen screen;
  tui::ScreenConfig main{};
  tui::Dialogs dialogs;
  int quits = 0;
  RuntimeErrorHandler handler{dialogs, [this] { ++quits; }};
  printer::TestPrinterPorts ports;
};

}  // namespace shiplog::reports::testing
