// The real program in a real terminal whose size or type it cannot work with: tmux runs
// build/bin/shiplog, shrinks and grows the window under it, types keys with send-keys and reads
// the pane with capture-pane; and the program is started on terminal types that cannot show the
// screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/session_test_support.h"
#include "app/tmux_test_support.h"

namespace shiplog::app {
namespace {

using testing::Line;
using testing::ReadAll;
using testing::Shell;
using testing::GiveTheSiteCharts;
using testing::Tmux;


bool HaveTmux() { return !Shell("command -v tmux").empty() && !Shell("command -v pgrep").empty(); }

// F8 opens the entry form on the Reference # field. Keys typed while the window is too small
// (letters, Enter, Ctrl-C, a SIGINT) are refused with the bell; once the window is 80 x 25 again
// the field is as it was and takes what is typed then.
TEST(TerminalSize, KeysTypedWhileTheWindowIsTooSmallNeverReachTheForm) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux or pgrep is not installed";
  testing::WorkDir dir;
  GiveTheSiteCharts(dir.path());
  Tmux tmux(dir.path(), dir.path(), "xterm-256color");
  ASSERT_TRUE(tmux.WaitFor("Functions  Print  Charts  History  DataBases")) << tmux.Pane();
  tmux.Keys("F8");
  ASSERT_TRUE(tmux.WaitFor("Unique number to identify package.")) << tmux.Pane();
  const std::string pid = tmux.ProgramPid();
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(tmux.Format("#{window_bell_flag}"), "0");

  tmux.Resize(60, 20);
  ASSERT_TRUE(tmux.WaitFor("Please make it larger.")) << tmux.Pane();
  std::string pane = tmux.Pane();
  EXPECT_EQ(Line(pane, 1), "SHIPLOG needs a window of at least 80 x 25 characters; this") << pane;
  EXPECT_EQ(Line(pane, 2), "one is 60 x 20. Please make it larger.") << pane;
  tmux.Keys("XYZ Enter C-c");
  Shell("kill -INT " + pid);
  EXPECT_TRUE(tmux.WaitForBell()) << "no error tone for the keys typed";

  // Very small windows show what fits of a shorter message, and keys there are refused too.
  tmux.Resize(10, 3);
  ASSERT_TRUE(tmux.WaitFor("Needs 80 x")) << tmux.Pane();
  EXPECT_EQ(Line(tmux.Pane(), 2), "25.") << tmux.Pane();
  tmux.Keys("W");
  tmux.Resize(1, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.Keys("V");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("Unique number to identify package.")) << tmux.Pane();
  EXPECT_EQ(tmux.ProgramPid(), pid) << "the program ended while the window was small";
  tmux.Keys("Q1");
  ASSERT_TRUE(tmux.WaitFor("Reference #  : Q1")) << tmux.Pane();
  pane = tmux.Pane();
  EXPECT_EQ(Line(pane, 2).substr(0, 18), "Reference #  : Q1 ") << pane;
  EXPECT_EQ(Line(pane, 3).substr(0, 15), "Company/Acc #: ") << pane;
  EXPECT_EQ(Line(pane, 3).find_first_not_of(' ', 15), Line(pane, 3).find("\xe2\x95")) << pane;
  EXPECT_NE(pane.find("Unique number to identify package."), std::string::npos) << pane;
}

// A quit request (SIGTERM, SIGHUP) while the window is too small still ends the program through
// its orderly close: exit code 0, record files closed.
TEST(TerminalSize, QuitRequestWhileTheWindowIsTooSmallEndsInOrder) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux or pgrep is not installed";
  for (const char* signal : {"TERM", "HUP"}) {
    testing::WorkDir dir;
    GiveTheSiteCharts(dir.path());
    Tmux tmux(dir.path(), dir.path(), "xterm-256color");
    ASSERT_TRUE(tmux.WaitFor("Functions  Print  Charts  History  DataBases")) << tmux.Pane();
    tmux.Resize(50, 10);
    ASSERT_TRUE(tmux.WaitFor("SHIPLOG needs a window")) << tmux.Pane();
    const std::string pid = tmux.ProgramPid();
    ASSERT_FALSE(pid.empty()) << signal;
    Shell("kill -" + std::string(signal) + " " + pid);
    EXPECT_EQ(tmux.WaitForExit(), 0) << signal;
    EXPECT_TRUE(dir.Has("shiplog.dat")) << signal;
    EXPECT_FALSE(dir.Has("shiplog.dat-wal")) << signal;
    EXPECT_FALSE(dir.Has("UPSCust.Dat-wal")) << signal;
  }
}

// A terminal type that cannot place the cursor, or one with no terminfo entry, is refused before
// anything else happens: exit code 2, the reason names TERM and its value, and the working
// directory stays empty (the record files are made only once the terminal is open).
TEST(TerminalTypeRefused, DumbAndUnknownTerminalsEndBeforeAnyFileIsMade) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* Term;
    const char* Reason;
  };
  const Case cases[] = {
      {"dumb", "shiplog: the terminal type 'dumb' (TERM) cannot place the cursor"},
      {"nosuchterm", "shiplog: there is no terminfo entry for the terminal type 'nosuchterm' (TERM)"},
  };
  for (const Case& c : cases) {
    testing::WorkDir out;
    const std::string work = out.File("work");
    ASSERT_TRUE(std::filesystem::create_directory(work));
    Tmux tmux(out.path(), work, c.Term);
    EXPECT_EQ(tmux.WaitForExit(), 2) << c.Term;
    const std::string stderrText = ReadAll(out.File("stderr"));
    EXPECT_EQ(stderrText.rfind(c.Reason, 0), 0u) << c.Term << ": " << stderrText;
    EXPECT_EQ(stderrText.find('\x1b'), std::string::npos) << c.Term << ": " << stderrText;
    EXPECT_TRUE(std::filesystem::is_empty(work)) << c.Term;
  }
}

}  // namespace
}  // namespace shiplog::app
