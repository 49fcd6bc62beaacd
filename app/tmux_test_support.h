// Test support for the terminal tests: tmux runs the real build/bin/shiplog in a window of its
// own, types keys with send-keys, resizes the window and reads the pane with capture-pane; a
// pseudo-terminal of the test's own runs it where the test can close the terminal under it; the
// CPU time a process has used. Tests only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "data/chart_files.h"
#include "platform/system/file_system.h"

namespace shiplog::app::testing {

inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

inline std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Charts that are not empty (a ZIP range 999 of zone 8, one rate of zone 8), so that the real
// program starts without its empty-chart notice, for the tests that are not about it. Nothing a
// test's package uses: its charges stay 0.00.
inline void GiveTheSiteCharts(const std::string& dir) {
  std::unique_ptr<sys::FileSystem> fs = sys::MakePosixFileSystem(dir);
  data::ChartFiles charts(*fs);
  if (data::LoadChartFiles(charts) != 0) return;
  charts.ZoneChart[0] = {999, 999, 8, 0, 0, 0};
  data::WriteZoneRecord(charts, 1);
  charts.RateRecord.Rate[69] = 10000;
  data::WriteRateRecord(charts, 8);
  data::CloseChartFiles(charts);
}

// tmux with shiplog in an 80 x 25 window. The program runs in `workDir` with the given TERM and
// LANG `locale` (LC_ALL and LC_CTYPE cleared, so that the test's own environment does not choose
// the character set; C.UTF-8 is on every Debian system, an empty one is the POSIX locale); its
// exit code and standard error go to files in `outDir`.
class Tmux {
 public:
  explicit Tmux(const std::string& dir) : Tmux(dir, dir, "xterm-256color") {}
  Tmux(const std::string& outDir, const std::string& workDir, const std::string& term,
       const std::string& locale = "C.UTF-8")
      : outDir_(outDir), socket_("shiplog-test-" + std::to_string(getpid())) {
    // The pane's command runs under /bin/sh whatever the user's login shell (a system account's
    // is nologin).
    std::ofstream(outDir + "/tmux.conf") << "set -g status off\nset -g escape-time 0\nset -g default-shell /bin/sh\n";
    const std::string program = std::string(SHIPLOG_BIN_DIR) + "/shiplog";
    // The command goes to tmux in double quotes through popen's shell: \$? keeps the exit code
    // for the pane's shell to expand.
    const std::string shell = "cd '" + workDir + "' && TERM=" + term + " LC_ALL= LC_CTYPE= LANG=" + locale +
                              " '" + program + "' 2>'" + outDir +
                              "/stderr'; echo \\$? > '" + outDir + "/exit_code'";
    Shell(Cmd() + " -f '" + outDir + "/tmux.conf' new-session -d -x 80 -y 25 \"" + shell + "\"");
  }
  ~Tmux() { Shell(Cmd() + " kill-server"); }

  void Keys(const std::string& keys) { Shell(Cmd() + " send-keys " + keys); }
  void Resize(int cols, int lines) {
    Shell(Cmd() + " resize-window -x " + std::to_string(cols) + " -y " + std::to_string(lines));
  }
  std::string Pane() { return Shell(Cmd() + " capture-pane -p"); }
  std::string Format(const std::string& format) {
    return Trimmed(Shell(Cmd() + " display -p '" + format + "'"));
  }
  std::string ProgramPid() {
    const std::string shell = Trimmed(Shell(Cmd() + " list-panes -F '#{pane_pid}'"));
    return Trimmed(Shell("pgrep -P " + shell + " -x shiplog"));
  }

  // Waits until the pane shows `text` (up to about 10 seconds).
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits until the terminal bell has rung in the window (up to about 10 seconds).
  bool WaitForBell() {
    for (int i = 0; i < 200; ++i) {
      if (Format("#{window_bell_flag}") == "1") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits until the program has ended; its exit code, or -1.
  int WaitForExit() {
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(outDir_ + "/exit_code");
      int code;
      if (in >> code) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

 private:
  std::string Cmd() const { return "tmux -L " + socket_; }
  std::string outDir_, socket_;
};

// CPU time (user and system, in clock ticks) the process `pid` has used so far; -1 when it is
// not there.
inline long CpuTicks(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t end = text.rfind(')');  // the command name may hold blanks
  if (end == std::string::npos) return -1;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

// build/bin/shiplog in `workDir` on a pseudo-terminal of the test's own (80 x 25, TERM
// xterm-256color). The terminal is not the program's controlling terminal, so closing it sends
// no SIGHUP: the program only sees its input end (EIO), as on a terminal that went away.
class PtyProgram {
 public:
  explicit PtyProgram(const std::string& workDir) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    const std::string program = std::string(SHIPLOG_BIN_DIR) + "/shiplog";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(slave, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      ::close(master_);
      if (::chdir(workDir.c_str()) != 0) ::_exit(126);
      ::setenv("TERM", "xterm-256color", 1);
      // The character set the program's frames need, whatever the test's own locale is.
      ::unsetenv("LC_ALL");
      ::unsetenv("LC_CTYPE");
      ::setenv("LANG", "C.UTF-8", 1);
      ::execl(program.c_str(), "shiplog", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(slave);
  }
  ~PtyProgram() {
    CloseTerminal();
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  std::string Pid() const { return std::to_string(pid_); }

  // Reads what the program writes until it has written `text` (up to about 10 seconds).
  bool WaitForOutput(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (output_.find(text) != std::string::npos) return true;
      struct pollfd pfd{master_, POLLIN, 0};
      if (::poll(&pfd, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<size_t>(n));
    }
    return output_.find(text) != std::string::npos;
  }
  const std::string& Output() const { return output_; }

  void CloseTerminal() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // Waits until the program has ended (up to about 10 seconds); its exit code, or -1.
  int WaitForExit() {
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string output_;
};

inline std::string Line(const std::string& pane, int row) {
  std::istringstream in(pane);
  std::string line;
  for (int i = 1; std::getline(in, line); ++i) {
    if (i == row) return line;
  }
  return {};
}

}  // namespace shiplog::app::testing
