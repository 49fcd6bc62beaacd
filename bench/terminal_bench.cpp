// `shiplog-bench terminal`: what the real terminal costs the manifest. Line:
//   terminal manifest ours NS baseline NS ratio X.XX
// NS nanoseconds per entry: one manifest copy of the 10,000-entry day of `shiplog-bench print`
// printed to its spool file with the progress line on the real ncurses back end, on a
// pseudo-terminal of 80 x 25 (TERM xterm-256color) whose other end a reader thread drains as a
// terminal emulator would, against the same copy with the progress line on the headless
// screen. Both run once untimed first, then best of 9 each, taking turns; every timed copy
// writes a new spool file, the one before it removed untimed. The benchmark's own output is
// kept off the pseudo-terminal: standard input and output point at it only while it runs.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_registry.h"
#include "bench/manifest_day.h"
#include "platform/printer/spool_printer_ports.h"
#include "platform/terminal/ncurses_terminal.h"
#include "reports/manifest.h"

namespace shiplog::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;

// The real terminal back end on a pseudo-terminal: standard input and output are the
// pseudo-terminal's while it lives (the benchmark's own are kept and given back), and a thread
// reads everything the program writes to it. Ready() says whether it started (the reason is on
// stderr).
class PtyTerminal {
 public:
  PtyTerminal() {
    struct winsize size {};
    size.ws_row = term::kRows;
    size.ws_col = term::kColumns;
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
      std::perror("terminal: openpty");
      return;
    }
    std::fflush(stdout);
    savedIn_ = ::dup(STDIN_FILENO);
    savedOut_ = ::dup(STDOUT_FILENO);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::close(slave);
    reader_ = std::thread([this] { Drain(); });
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);  // the screen's line drawing is Unicode
    std::string error;
    terminal_ = term::NcursesTerminal::Open(&error);
    if (!terminal_) std::fprintf(stderr, "terminal: %s\n", error.c_str());
  }
  ~PtyTerminal() {
    if (terminal_) terminal_->Close();
    std::fflush(stdout);
    if (savedIn_ >= 0) ::dup2(savedIn_, STDIN_FILENO), ::close(savedIn_);
    if (savedOut_ >= 0) ::dup2(savedOut_, STDOUT_FILENO), ::close(savedOut_);
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
  }
  bool Ready() const { return terminal_ != nullptr; }
  term::Terminal& Terminal() { return *terminal_; }
  uint64_t BytesRead() const { return bytes_; }

 private:
  void Drain() {
    char buffer[65536];
    while (!stop_) {
      struct pollfd pfd{master_, POLLIN, 0};
      if (::poll(&pfd, 1, 10) <= 0) continue;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes_ += static_cast<uint64_t>(n);
    }
  }

  int master_ = -1, savedIn_ = -1, savedOut_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> bytes_{0};
  std::unique_ptr<term::NcursesTerminal> terminal_;
};

// The rounds, with standard output on the pseudo-terminal: what they measured is printed by
// the caller once it is given back.
bool MeasureRounds(ManifestDayDesk& desk, double& ours, double& baseline) {
  PtyTerminal pty;
  if (!pty.Ready()) return false;
  tui::Screen ptyScreen(pty.Terminal());
  tui::ScreenConfig ptyMain{};
  tui::InitScreenConfig(ptyScreen, ptyMain);
  tui::Dialogs ptyDialogs(ptyScreen, ptyMain);

  printer::SpoolPrinterPorts printers(*desk.files);
  reports::ReportContext headless = desk.Context(printers);
  reports::ReportContext real = desk.Context(printers, ptyDialogs);
  const std::string spoolName = std::string("LPT1") + printer::kSpoolFileExtension;
  // One manifest copy on `ctx`, in nanoseconds per entry.
  auto manifest = [&](reports::ReportContext& ctx) {
    std::unique_ptr<sys::FileSystem> spool;
    if (desk.files->OpenFolder(printer::kSpoolFolderName, false, spool) == sys::kErrNone) {
      spool->Remove(spoolName);
    }
    const Clock::time_point start = Clock::now();
    const Money revenue = reports::PrintManifest(ctx, "12-20-2026", 12345678, {.Copy = 1, .Copies = 1});
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                      kManifestDayEntries;
    if (revenue <= 0) ++desk.faults;
    return ns;
  };

  manifest(headless);
  manifest(real);
  const uint64_t before = pty.BytesRead();
  ours = baseline = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    baseline = std::min(baseline, manifest(headless));
    ours = std::min(ours, manifest(real));
  }
  if (pty.BytesRead() == before) {
    std::fprintf(stderr, "terminal: nothing reached the terminal\n");
    return false;
  }
  return true;
}

int RunTerminal() {
  ManifestDayDesk desk("terminal");
  if (!desk.Ready()) return 1;
  double ours = 0, baseline = 0;
  if (!MeasureRounds(desk, ours, baseline)) return 1;
  if (desk.faults != 0) {
    std::fprintf(stderr, "terminal: %d runs went wrong\n", desk.faults);
    return 1;
  }
  std::printf("terminal manifest ours %.0f baseline %.0f ratio %.2f\n", ours, baseline, ours / baseline);
  std::fflush(stdout);
  return 0;
}

BenchRegistration registration("terminal", RunTerminal);

}  // namespace
}  // namespace shiplog::bench
