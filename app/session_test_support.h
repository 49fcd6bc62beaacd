// Test support for whole-program sessions: a fresh working directory, the real file system and
// record manager engine on it, the headless terminal driven by a key script, test printer ports
// that keep what is printed, and the program run until it ends or waits for keys the script does
// not give. Tests only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shiplog.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"

namespace shiplog::app::testing {

// The program's working directory for one session.
class WorkDir : public sys::TempDir {
 public:
  WorkDir() : sys::TempDir(false, "shiplog-session") {}
  bool Has(const std::string& name) const { return std::filesystem::exists(File(name)); }
  std::uintmax_t Size(const std::string& name) const { return std::filesystem::file_size(File(name)); }
};

// The outcome of one run: the exit code when the program ended, nothing when it was still
// waiting for keys at the end of the script.
struct SessionResult {
  std::optional<int> ExitCode;
  bool Ended() const { return ExitCode.has_value(); }
};

class Session {
 public:
  explicit Session(std::vector<std::string> commandLine = {}, bool recordManagerLoaded = true)
      : commandLine_(std::move(commandLine)) {
    files_ = sys::MakePosixFileSystem(dir_.path());
    manager_ = recordManagerLoaded ? recman::MakeSqliteRecordManager(dir_.path())
                                   : recman::MakeUnloadedRecordManager();
    terminal_.SetClock(2026, 12, 20, 9, 0, 0);
  }

  // Sessions start without the empty-chart notice of a new site unless a test asks for it.
  void TellEmptyCharts(bool tell) { tellEmptyCharts_ = tell; }

  // Replaces the file system the program sees (a fault-injecting wrapper, say).
  void UseFileSystem(sys::FileSystem& fs) { overrideFs_ = &fs; }

  // Queues the script and runs the whole program until it ends or idles with the script used up.
  SessionResult Run(const std::string& script) {
    std::string error;
    EXPECT_TRUE(terminal_.PushScript(script, &error)) << error;
    shiplog_ = std::make_unique<Shiplog>(terminal_, overrideFs_ ? *overrideFs_ : *files_, *manager_,
                                         printers_, commandLine_);
    shiplog_->TellEmptyCharts = tellEmptyCharts_;
    SessionResult result;
    try {
      result.ExitCode = RunShiplog(*shiplog_);
    } catch (const term::ScriptExhausted&) {
    }
    return result;
  }

  term::HeadlessTerminal& Terminal() { return terminal_; }
  std::string Row(int row) const { return terminal_.RowText(row); }
  std::string Screen() const { return terminal_.ScreenText(); }
  const WorkDir& Dir() const { return dir_; }
  sys::FileSystem& Files() { return *files_; }
  recman::RecordManager& Manager() { return *manager_; }
  // What the program printed, per port, and printer faults on demand.
  printer::TestPrinterPorts& Printers() { return printers_; }
  Shiplog& Program() { return *shiplog_; }

 private:
  WorkDir dir_;
  std::vector<std::string> commandLine_;
  bool tellEmptyCharts_ = false;
  std::unique_ptr<sys::FileSystem> files_;
  sys::FileSystem* overrideFs_ = nullptr;
  std::unique_ptr<recman::RecordManager> manager_;
  term::HeadlessTerminal terminal_;
  printer::TestPrinterPorts printers_;
  std::unique_ptr<Shiplog> shiplog_;
};

}  // namespace shiplog::app::testing
