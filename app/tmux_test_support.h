// Test support for the terminal tests: tmux runs the real build/bin/shiplog in a window of its
// own, types keys with send-keys, resizes the window and reads the pane with capture-pane. Tests
// only.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

inline std::string Line(const std::string& pane, int row) {
  std::istringstream in(pane);
  std::string line;
  for (int i = 1; std::getline(in, line); ++i) {
    if (i == row) return line;
  }
  return {};
}

}  // namespace shiplog::app::testing
