// The start-up warning about the port map: on the headless terminal (what the box says, how
// many problems it lists, nothing at all without problems) and in the real program under tmux
// (a PORTS.MAP with a bad line is named before the log book, and the program goes on).
#include "app/port_map_warning.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "app/session_test_support.h"
#include "app/tmux_test_support.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/terminal/headless.h"

namespace shiplog::app {
namespace {

// The program's context on the headless terminal, as main has it before RunShiplog.
struct Program {
  term::HeadlessTerminal Terminal;
  sys::MemoryFileSystem Files;
  std::unique_ptr<recman::RecordManager> Manager = recman::MakeUnloadedRecordManager();
  printer::TestPrinterPorts Printers;
  Shiplog S{Terminal, Files, *Manager, Printers, {}};

  // Shows the problems and returns once the box waits for a key the script does not give.
  void ShowAndWait(const std::vector<std::string>& problems) {
    EXPECT_TRUE(Terminal.PushScript(""));
    EXPECT_THROW(ShowPortMapProblems(S, problems), term::ScriptExhausted);
  }
  // The rows of the screen that hold a text, in order.
  std::vector<std::string> Lines(const std::vector<std::string>& texts) {
    std::vector<std::string> found;
    for (int row = 1; row <= 25; ++row) {
      for (const std::string& t : texts) {
        if (Terminal.RowText(row).find(t) != std::string::npos) found.push_back(t);
      }
    }
    return found;
  }
};

TEST(PortMapWarning, TheProblemsAreNamedInAWarningBox) {
  Program p;
  const std::vector<std::string> box = {
      "- WARNING -",
      "The printer port map PORTS.MAP has problems:",
      "line 3: unknown kind \"fax\" (spool, device, cups or pdf)",
      "line 5: device path \"lp0\" is not absolute",
      "Ports without a usable line print to print/PORT.prn.",
  };
  p.ShowAndWait({box[2], box[3]});
  EXPECT_EQ(p.Lines(box), box) << p.Terminal.ScreenText();
  EXPECT_FALSE(p.Terminal.SoundsPlayed().empty());  // a warning beeps
}

TEST(PortMapWarning, AKeyClosesTheBoxAndRestoresTheScreen) {
  Program p;
  ASSERT_TRUE(p.Terminal.PushScript("x"));
  ShowPortMapProblems(p.S, {"line 1: no \"=\" after the port name"});
  EXPECT_EQ(p.Terminal.PendingEvents(), 0u);
  EXPECT_EQ(p.Terminal.ScreenText().find("PORTS.MAP"), std::string::npos) << p.Terminal.ScreenText();
}

// Nothing is open yet while the box waits: a quit request (SIGTERM, SIGHUP, the terminal gone)
// ends the program there and then, through the one exception main catches.
TEST(PortMapWarning, AQuitRequestWhileTheBoxWaitsEndsTheProgram) {
  Program p;
  ASSERT_TRUE(p.Terminal.PushScript(""));
  p.Terminal.RequestQuit();
  try {
    ShowPortMapProblems(p.S, {"line 1: no \"=\" after the port name"});
    ADD_FAILURE() << "the box returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.ExitCode, 0);
  } catch (const term::ScriptExhausted&) {
    ADD_FAILURE() << "the box went on waiting";
  }
}

TEST(PortMapWarning, NoProblemsShowNothing) {
  Program p;
  ASSERT_TRUE(p.Terminal.PushScript("x"));
  ShowPortMapProblems(p.S, {});
  EXPECT_EQ(p.Terminal.PendingEvents(), 1u);
  EXPECT_TRUE(p.Terminal.SoundsPlayed().empty());
  EXPECT_EQ(p.Terminal.PresentCount(), 0);
}

TEST(PortMapWarning, EveryProblemIsNamedFiveToABox) {
  const struct {
    int Count;
    std::vector<std::string> Keys;  // the boxes shown, one key each
  } cases[] = {{5, {"x"}}, {6, {"x", "x"}}, {11, {"x", "x", "x"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Count);
    Program p;
    std::vector<std::string> problems;
    for (int i = 1; i <= c.Count; ++i) problems.push_back("line " + std::to_string(i) + ": x");
    // Each box in turn: its title, its five lines (fewer on the last), then a key for the next.
    const size_t pages = c.Keys.size();
    std::vector<std::string> named;
    for (size_t page = 0; page < pages; ++page) {
      std::string keys;
      for (size_t k = 0; k < page; ++k) keys += c.Keys[k];
      Program q;
      ASSERT_TRUE(q.Terminal.PushScript(keys));
      EXPECT_THROW(ShowPortMapProblems(q.S, problems), term::ScriptExhausted);
      const std::string screen = q.Terminal.ScreenText();
      const std::string title = pages == 1 ? "has problems:"
                                           : "has problems (page " + std::to_string(page + 1) + " of " +
                                                 std::to_string(pages) + "):";
      EXPECT_NE(screen.find(title), std::string::npos) << screen;
      for (int i = 1; i <= c.Count; ++i) {
        const std::string line = "line " + std::to_string(i) + ": x";
        const bool here = static_cast<size_t>(i - 1) / kPortMapProblemsShown == page;
        EXPECT_EQ(screen.find(line + " ") != std::string::npos, here) << line << "\n" << screen;
        if (here) named.push_back(line);
      }
      EXPECT_EQ(screen.find("more"), std::string::npos) << screen;
    }
    EXPECT_EQ(named, problems);
    // The last key closes the last box and the program goes on.
    std::string all;
    for (const std::string& k : c.Keys) all += k;
    ASSERT_TRUE(p.Terminal.PushScript(all));
    ShowPortMapProblems(p.S, problems);
    EXPECT_EQ(p.Terminal.PendingEvents(), 0u);
  }
}

TEST(PortMapWarning, ALongProblemIsCutToTheBox) {
  Program p;
  const std::string longText = "PORTS.MAP: " + std::string(80, 'x');
  p.ShowAndWait({longText});
  const std::string screen = p.Terminal.ScreenText();
  EXPECT_NE(screen.find(longText.substr(0, 66)), std::string::npos) << screen;
  EXPECT_EQ(screen.find(longText.substr(0, 67)), std::string::npos) << screen;
}

TEST(PortMapWarningSession, TheRealProgramNamesABadPortMapLineAndGoesOn) {
  using testing::Shell;
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  testing::WorkDir dir;
  std::ofstream(dir.File("ports.map"), std::ios::binary)
      << "# printers\nLPT1 = spool\nLPT2 = device dev/usb/lp0\n";
  testing::GiveTheSiteCharts(dir.path());
  testing::Tmux tmux(dir.path());
  ASSERT_TRUE(tmux.WaitFor("has problems:")) << tmux.Pane();
  std::string pane = tmux.Pane();
  EXPECT_NE(pane.find("The printer port map PORTS.MAP has problems:"), std::string::npos) << pane;
  EXPECT_NE(pane.find("line 3: device path \"dev/usb/lp0\" is not absolute"), std::string::npos)
      << pane;
  EXPECT_NE(pane.find("Ports without a usable line print to print/PORT.prn."), std::string::npos)
      << pane;
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitFor("Functions  Print  Charts  History  DataBases")) << tmux.Pane();
  EXPECT_EQ(tmux.Pane().find("has problems:"), std::string::npos) << tmux.Pane();
  tmux.Keys("Down");
  ASSERT_TRUE(tmux.WaitFor("ENTER A NEW ENTRY INTO THE CURRENT SHIPLOG LOG.")) << tmux.Pane();
  tmux.Keys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(PortMapWarningSession, TheRealProgramNamesEveryBadLineABoxAtATime) {
  using testing::Shell;
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  testing::WorkDir dir;
  std::ofstream(dir.File("PORTS.MAP"), std::ios::binary)
      << "LPT1 = fax\nLPT2 = fax\nLPT3 = fax\nLPT4 = fax\nLPT5 = fax\n"
      << "LPT6 = pdf /tmp page a4 extra\nLPT7 = pdf " << dir.File("no-such-folder") << "\n";
  testing::GiveTheSiteCharts(dir.path());
  testing::Tmux tmux(dir.path());
  ASSERT_TRUE(tmux.WaitFor("has problems (page 1 of 2):")) << tmux.Pane();
  EXPECT_NE(tmux.Pane().find("line 5: unknown kind"), std::string::npos) << tmux.Pane();
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitFor("has problems (page 2 of 2):")) << tmux.Pane();
  const std::string pane = tmux.Pane();
  EXPECT_NE(pane.find("line 6: \"extra\" after \"page a4\""), std::string::npos) << pane;
  EXPECT_NE(pane.find("line 7: LPT7 pdf folder"), std::string::npos) << pane;
  EXPECT_NE(pane.find("does not exist"), std::string::npos) << pane;
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitFor("Functions  Print  Charts  History  DataBases")) << tmux.Pane();
  tmux.Keys("Down");
  ASSERT_TRUE(tmux.WaitFor("ENTER A NEW ENTRY INTO THE CURRENT SHIPLOG LOG.")) << tmux.Pane();
  tmux.Keys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(PortMapWarningSession, AGoodPortMapRaisesNoWarning) {
  using testing::Shell;
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  testing::WorkDir dir;
  std::ofstream(dir.File("PORTS.MAP"), std::ios::binary) << "LPT1 = spool\nLPT3 = cups Labels\n";
  testing::GiveTheSiteCharts(dir.path());
  testing::Tmux tmux(dir.path());
  ASSERT_TRUE(tmux.WaitFor("Functions  Print  Charts  History  DataBases")) << tmux.Pane();
  EXPECT_EQ(tmux.Pane().find("PORTS.MAP"), std::string::npos) << tmux.Pane();
  tmux.Keys("Down");
  ASSERT_TRUE(tmux.WaitFor("ENTER A NEW ENTRY INTO THE CURRENT SHIPLOG LOG.")) << tmux.Pane();
  tmux.Keys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace shiplog::app
