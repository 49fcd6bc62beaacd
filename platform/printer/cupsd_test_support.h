// Test support for the CUPS back end: a cupsd of the test's own, on a domain socket in a
// temporary directory (no network port), with the queues the test writes and two backends of its
// own, "capture" and "paperout". Tests only: it starts and stops only its own cupsd and touches
// nothing outside its temporary directory.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

#include "platform/system/temp_dir.h"

namespace shiplog::printer::testing {

// A cupsd of the test's own: its configuration, spool, logs and socket in a temporary
// directory, no network port; a backend "capture" that appends each job to the file its device
// URI names (as a real printer backend copies the job to the printer), and a backend
// "paperout" that says the printer is out of paper and stops the queue.
class Cupsd {
 public:
  static constexpr const char* kProgram = "/usr/sbin/cupsd";

  Cupsd() : tmp_(false, "shiplog-cups") {}
  ~Cupsd() { Stop(); }

  const std::string& Dir() const { return tmp_.path(); }
  std::string File(const std::string& name) const { return tmp_.File(name); }
  std::string Socket() const { return tmp_.File("cups.sock"); }

  // Writes the configuration with these queues (printers.conf text) and starts cupsd; false
  // and the reason when it does not answer on its socket within a few seconds.
  bool Start(const std::string& printers, std::string& why) {
    if (Dir().empty()) {
      why = "no temporary directory";
      return false;
    }
    // cupsd and its backends run partly as the lp user: they must reach the directory.
    ::chmod(Dir().c_str(), 0755);
    for (const char* d : {"spool", "tmp", "cache", "state", "log", "bin", "bin/backend"}) {
      std::filesystem::create_directories(File(d));
    }
    std::filesystem::create_directory_symlink("/usr/lib/cups/daemon", File("bin/daemon"));
    Write("bin/backend/capture",
          "#!/bin/sh\n"
          "[ $# -eq 0 ] && exit 0\n"
          "out=\"${DEVICE_URI#capture:}\"\n"
          "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n",
          0700);
    Write("bin/backend/paperout",
          "#!/bin/sh\n"
          "[ $# -eq 0 ] && exit 0\n"
          "echo 'STATE: +media-empty-error' >&2\n"
          "echo 'ERROR: out of paper' >&2\n"
          "exit 4\n",
          0700);
    Write("cupsd.conf",
          "Listen " + Socket() + "\n"
          "LogLevel debug\n"
          "Browsing No\n"
          "WebInterface No\n"
          "DefaultShared No\n"
          "ErrorPolicy stop-printer\n"
          "<Location />\n"
          "  Order allow,deny\n"
          "  Allow all\n"
          "</Location>\n",
          0644);
    Write("cups-files.conf",
          "ServerRoot " + Dir() + "\n"
          "ServerBin " + File("bin") + "\n"
          "RequestRoot " + File("spool") + "\n"
          "TempDir " + File("tmp") + "\n"
          "CacheDir " + File("cache") + "\n"
          "StateDir " + File("state") + "\n"
          "ErrorLog " + File("log/error_log") + "\n"
          "AccessLog " + File("log/access_log") + "\n"
          "PageLog " + File("log/page_log") + "\n"
          "Printcap " + File("printcap") + "\n",
          0644);
    Write("printers.conf", printers, 0600);

    pid_ = ::fork();
    if (pid_ < 0) {
      why = "fork failed";
      return false;
    }
    if (pid_ == 0) {
      // Should the test program die, its cupsd goes with it.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      std::string conf = File("cupsd.conf"), files = File("cups-files.conf");
      std::freopen(File("log/stdout").c_str(), "w", stdout);
      std::freopen(File("log/stdout").c_str(), "a", stderr);
      ::execl(kProgram, kProgram, "-f", "-c", conf.c_str(), "-s", files.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 200; ++i) {  // up to about 10 seconds
      if (Answers()) return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why = "cupsd ended at once:\n" + Log();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "cupsd did not answer on " + Socket() + ":\n" + Log();
    return false;
  }

  // Ends cupsd: SIGTERM, a few seconds' grace, then SIGKILL; always waited for.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::string Log() const { return ReadAll(File("log/error_log")) + ReadAll(File("log/stdout")); }

  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The contents of `name` once it holds `size` bytes (or what it holds after a few seconds).
  std::string WaitForFile(const std::string& name, size_t size) const {
    for (int i = 0; i < 100; ++i) {
      std::error_code ec;
      if (std::filesystem::exists(File(name), ec) && std::filesystem::file_size(File(name), ec) >= size) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ReadAll(File(name));
  }

 private:
  void Write(const std::string& name, const std::string& text, mode_t mode) {
    std::ofstream(File(name), std::ios::binary) << text;
    ::chmod(File(name).c_str(), mode);
  }

  bool Answers() const {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = Socket();
    if (path.size() >= sizeof addr.sun_path) {
      ::close(fd);
      return false;
    }
    std::copy(path.begin(), path.end(), addr.sun_path);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
  }

  sys::TempDir tmp_;
  pid_t pid_ = -1;
};

}  // namespace shiplog::printer::testing
