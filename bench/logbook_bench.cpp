// `shiplog-bench logbook`: how the log book screens scale with the size of their files. Each
// figure is the whole program (or the customer look-up) on the headless back end, over record
// files made by the shiplog-files library, against the same work on a small or empty file:
//   startup          start-up to the first browse screen, 100,000-entry log against an empty log;
//   next-entry       one F6 step (menu, redraw, read) in a 100,000-entry log against 1,000;
//   customer-lookup  one F1 look-up page (search, 17 reads, page drawn, Esc) in 100,000
//                    customers against 1,000;
//   peak-memory      peak resident memory (VmHWM) of a fresh process (fork and exec of this
//                    binary) that runs the program to the first browse screen, 100,000-entry log
//                    against the empty log;
//   check-memory     the same of a fresh process that runs `shiplog-files check` on the
//                    100,000-entry log against the 1,000-entry one.
// Lines: `logbook NAME large X small Y ratio R.RR` (times in microseconds, memory in KiB).
// Files are built once per run on /dev/shm when there is one.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/shiplog.h"
#include "bench/bench_registry.h"
#include "customers/customer_lookup.h"
#include "data/file_specs.h"
#include "platform/printer/spool_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "tools/files/files_tool.h"
#include "tui/dialogs.h"

namespace shiplog::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Set in the environment of the child that the peak-memory figure measures: the directory the
// child runs the program in. Only this benchmark sets it, to a directory it made.
constexpr const char* kChildDirVariable = "SHIPLOG_BENCH_LOGBOOK_CHILD";
// The same for the check-memory figure: the record file the child checks.
constexpr const char* kChildCheckVariable = "SHIPLOG_BENCH_LOGBOOK_CHECK";

constexpr int kLarge = 100000;
constexpr int kSmall = 1000;

using sys::TempDir;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

bool Load(const std::string& file, const std::string& csv) {
  std::istringstream in(csv);
  std::ostringstream out, err;
  const int code = files::RunShiplogFiles({"load", file}, in, out, err);
  if (code != files::kExitOk) std::fprintf(stderr, "logbook: load %s: %s", file.c_str(), err.str().c_str());
  return code == files::kExitOk;
}

std::string LogCsv(int count) {
  std::string csv = "ReferenceNo,Attention,Company,Address,City,State,Zip,Zone,Weight,DeclaredValue\r\n";
  char row[160];
  for (int i = 0; i < count; ++i) {
    std::snprintf(row, sizeof row, "R%09d,NAME %d,COMPANY %d,%d MAIN ST,SPRINGFIELD,IL,62701,%d,%d,%d.00\r\n",
                  i, i % 997, i % 313, i % 500, 2 + i % 7, 1 + i % 70, i % 300);
    csv += row;
  }
  return csv;
}

std::string CustomerAccount(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "C%07d", i);
  return buf;
}

std::string CustomerCsv(int count) {
  std::string csv = "AccountNo,Company,Attention,Address,City,State,Zip,CustomerFlags,Zone\r\n";
  for (int i = 0; i < count; ++i) {
    csv += CustomerAccount(i) + ",COMPANY " + std::to_string(i % 313) + ",NAME " +
           std::to_string(i % 997) + ",1 ELM ST,DENVER,CO,80202,0,5\r\n";
  }
  return csv;
}

// The whole program in `dir` on the headless back end until it waits for keys with `script`
// used up. Returns the wall time of the run.
Clock::duration RunProgram(const std::string& dir, const std::string& script) {
  auto files = sys::MakePosixFileSystem(dir);
  auto manager = recman::MakeSqliteRecordManager(dir);
  term::HeadlessTerminal terminal;
  terminal.SetClock(2026, 12, 20, 9, 0, 0);
  terminal.SetIdleLimitMs(200);
  terminal.PushScript(script);
  const Clock::time_point start = Clock::now();
  {
    printer::SpoolPrinterPorts printers(*files);
    app::Shiplog s(terminal, *files, *manager, printers, {});
    try {
      app::RunShiplog(s);
    } catch (const term::ScriptExhausted&) {
    }
  }
  return Clock::now() - start;
}

double BestOf(int runs, const std::string& dir, const std::string& script) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) best = std::min(best, Micros(RunProgram(dir, script)));
  return best;
}

void Report(const char* name, double large, double small) {
  std::printf("logbook %s large %.1f small %.1f ratio %.2f\n", name, large, small, large / small);
  std::fflush(stdout);
}

// One look-up page: search for `account`, the page shown, Esc. Microseconds per look-up.
double LookupPage(const std::string& dir, const std::string& account, int repeats) {
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess access(*manager);
  std::string name = data::kCustomerFileName;
  if (data::OpenRecordFile(access, name, 0, 445, 445) != 0) return -1;
  term::HeadlessTerminal terminal;
  terminal.SetIdleLimitMs(200);
  tui::Screen screen(terminal);
  tui::ScreenConfig main{};
  tui::InitScreenConfig(screen, main);
  tui::Dialogs dialogs(screen, main);
  customers::CustomerState state;
  const std::string script = account + "<Enter><Esc>";
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < repeats; ++i) {
      terminal.PushScript(script);
      customers::LookupCustomer(dialogs, access, data::kCustomerFileName, state, 1);
    }
    best = std::min(best, Micros(Clock::now() - start) / repeats);
  }
  return best;
}

// The peak resident set of this process in KiB: VmHWM, which belongs to the memory image of
// this program alone. (ru_maxrss would also keep the peak of the image before the exec, the
// forked copy of the whole benchmark.)
long OwnPeakKiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  long kib = -1;
  if (status != nullptr) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
  }
  if (kib < 0) {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    kib = usage.ru_maxrss;
  }
  return kib;
}

// Peak resident memory (KiB) of a fresh process of this program that runs the log book program
// in the directory `value` to its first browse screen (`variable` kChildDirVariable), or checks
// the record file `value` (kChildCheckVariable); the child writes its figure into a pipe.
long ChildPeakKiB(const char* variable, const std::string& value) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    setenv(variable, value.c_str(), 1);
    execl("/proc/self/exe", "shiplog-bench", "logbook", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[64];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return std::strtol(out.c_str(), nullptr, 10);
}

int RunLogbook() {
  if (const char* childFile = std::getenv(kChildCheckVariable)) {
    std::istringstream in;
    std::ostringstream out, err;
    const int code = files::RunShiplogFiles({"check", childFile}, in, out, err);
    std::printf("%ld\n", OwnPeakKiB());
    std::fflush(stdout);
    _exit(code == files::kExitOk ? 0 : 1);
  }
  if (const char* childDir = std::getenv(kChildDirVariable)) {
    RunProgram(childDir, "");
    std::printf("%ld\n", OwnPeakKiB());
    std::fflush(stdout);
    _exit(0);
  }
  TempDir root(true, "shiplog-logbook");
  if (root.path().empty()) return 1;
  const std::string emptyDir = root.path() + "/empty", log1k = root.path() + "/log1k",
                    log100k = root.path() + "/log100k", cust1k = root.path() + "/cust1k",
                    cust100k = root.path() + "/cust100k";
  for (const std::string& d : {emptyDir, log1k, log100k, cust1k, cust100k}) fs::create_directory(d);
  const Clock::time_point building = Clock::now();
  if (!Load(log1k + "/shiplog.dat", LogCsv(kSmall)) || !Load(log100k + "/shiplog.dat", LogCsv(kLarge)) ||
      !Load(cust1k + "/UPSCust.Dat", CustomerCsv(kSmall)) ||
      !Load(cust100k + "/UPSCust.Dat", CustomerCsv(kLarge))) {
    return 1;
  }
  std::fprintf(stderr, "logbook: files built in %.1f s\n", Micros(Clock::now() - building) / 1e6);
  // A first start in each program directory creates the missing files (charts, the empty log,
  // the customer file), so that every measured start does the same work.
  for (const std::string& d : {emptyDir, log1k, log100k}) RunProgram(d, "");

  Report("startup", BestOf(5, log100k, ""), BestOf(5, emptyDir, ""));

  // One F6: the difference between a run with `steps` F6 presses and one without, per press.
  const int steps = 500;
  std::string keys;
  for (int i = 0; i < steps; ++i) keys += "<F6>";
  auto perStep = [&](const std::string& dir) {
    return (BestOf(3, dir, keys) - BestOf(3, dir, "")) / steps;
  };
  Report("next-entry", perStep(log100k), perStep(log1k));

  Report("customer-lookup", LookupPage(cust100k, CustomerAccount(kLarge / 2), 200),
         LookupPage(cust1k, CustomerAccount(kSmall / 2), 200));

  const long large = ChildPeakKiB(kChildDirVariable, log100k), small = ChildPeakKiB(kChildDirVariable, emptyDir);
  if (large <= 0 || small <= 0) {
    std::fprintf(stderr, "logbook: peak-memory: the child run failed\n");
    return 1;
  }
  Report("peak-memory", static_cast<double>(large), static_cast<double>(small));

  const long checkLarge = ChildPeakKiB(kChildCheckVariable, log100k + "/shiplog.dat"),
             checkSmall = ChildPeakKiB(kChildCheckVariable, log1k + "/shiplog.dat");
  if (checkLarge <= 0 || checkSmall <= 0) {
    std::fprintf(stderr, "logbook: check-memory: the check failed\n");
    return 1;
  }
  Report("check-memory", static_cast<double>(checkLarge), static_cast<double>(checkSmall));
  return 0;
}

BenchRegistration registration("logbook", RunLogbook);

}  // namespace
}  // namespace shiplog::bench
