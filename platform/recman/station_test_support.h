// Test helper for several stations on one data directory: another station is a forked child
// process that runs a body of the test's, with a pair of pipes to step it along. The child
// makes its own engine (an engine made before the fork would share its locks with the parent)
// and ends with _exit, never returning into the test framework. Tests only.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

namespace shiplog::recman::testing {

// The child's end of the pipes.
class StationChannel {
 public:
  StationChannel(int in, int out) : in_(in), out_(out) {}
  // Tells the parent `c` (a step reached).
  void Tell(char c) {
    if (::write(out_, &c, 1) != 1) _exit(90);
  }
  // Tells the parent a number.
  void TellNumber(int64_t n) {
    if (::write(out_, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(90);
  }
  // Waits for the parent's next word; _exit when the parent is gone.
  char Await() {
    char c = 0;
    if (::read(in_, &c, 1) != 1) _exit(91);
    return c;
  }

 private:
  int in_, out_;
};

class OtherStation {
 public:
  // Forks a child running `body`; the child's exit code is what body returns (or 92 when it
  // throws).
  explicit OtherStation(const std::function<int(StationChannel&)>& body) {
    int toChild[2], toParent[2];
    if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(toParent[0]);
      StationChannel channel(toChild[0], toParent[1]);
      int code = 92;
      try {
        code = body(channel);
      } catch (...) {
      }
      _exit(code);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    in_ = toParent[0];
    out_ = toChild[1];
  }
  ~OtherStation() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
  }
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;

  bool Started() const { return pid_ > 0; }
  // The child's next word; 0 when it ended without one.
  char Hear() {
    char c = 0;
    return ::read(in_, &c, 1) == 1 ? c : 0;
  }
  // The child's next number; false when it ended without one.
  bool HearNumber(int64_t& n) {
    return ::read(in_, &n, sizeof n) == static_cast<ssize_t>(sizeof n);
  }
  void Say(char c) {
    if (::write(out_, &c, 1) != 1) {
    }
  }
  // Waits for the child's end: its exit code, or -signal when a signal ended it.
  int Wait() {
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1000;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  // Kills the child as a power cut or `kill -9` would, and reaps it.
  int Kill() {
    ::kill(pid_, SIGKILL);
    return Wait();
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int in_ = -1, out_ = -1;
};

}  // namespace shiplog::recman::testing
