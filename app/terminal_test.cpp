// The real program in a real terminal: tmux runs build/bin/shiplog in an 80 x 25 pane, the test
// types keys with send-keys and reads the pane with capture-pane.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/entry_test_support.h"
#include "app/session_test_support.h"
#include "app/tmux_test_support.h"
#include "core/text.h"

namespace shiplog::app {
namespace {

using testing::Line;
using testing::ReadAll;
using testing::Shell;
using testing::GiveTheSiteCharts;
using testing::Tmux;


TEST(TerminalSession, MenusAndCleanExitInTmux) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  testing::WorkDir dir;
  GiveTheSiteCharts(dir.path());
  Tmux tmux(dir.path());
  ASSERT_TRUE(tmux.WaitFor("Functions  Print  Charts  History  DataBases")) << tmux.Pane();
  std::string pane = tmux.Pane();
  EXPECT_EQ(Line(pane, 1).rfind("  Functions  Print  Charts  History  DataBases", 0), 0u) << pane;
  EXPECT_NE(Line(pane, 25).find("ENTER, UPDATE OR REVIEW SHIPLOG ENTRIES."), std::string::npos)
      << pane;
  EXPECT_NE(Line(pane, 2).find("Reference #  :"), std::string::npos) << pane;

  tmux.Keys("Right Right Down");
  ASSERT_TRUE(tmux.WaitFor("UPDATE UPS RATE CHART.")) << tmux.Pane();
  pane = tmux.Pane();
  EXPECT_NE(Line(pane, 3).find(" Rate Chart"), std::string::npos) << pane;
  EXPECT_NE(Line(pane, 4).find(" US Zone Chart"), std::string::npos) << pane;

  // A bare Esc is told from the start of a key sequence by the pause after it.
  tmux.Keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.Keys("Left Left Down");
  ASSERT_TRUE(tmux.WaitFor("ENTER A NEW ENTRY INTO THE CURRENT SHIPLOG LOG.")) << tmux.Pane();
  tmux.Keys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_TRUE(dir.Has("shiplog.dat"));
  // A UTF-8 locale shows every glyph: no note about the locale.
  EXPECT_EQ(ReadAll(dir.File("stderr")), "");
}

// In the POSIX locale of a bare login (LANG empty) the frames are drawn with the terminal's
// line-drawing set rather than vanishing: tmux's capture shows those cells as their VT100 letters
// (l q k, x, t q u, m q j) or, depending on the tmux version, as box glyphs. At the end one line
// on stderr names the locale that would show them properly.
TEST(TerminalSession, APosixLocaleDrawsTheFramesWithTheLineDrawingSet) {
  if (Shell("command -v tmux").empty() || Shell("command -v pgrep").empty()) {
    GTEST_SKIP() << "tmux or pgrep is not installed";
  }
  testing::WorkDir dir;
  GiveTheSiteCharts(dir.path());
  Tmux tmux(dir.path(), dir.path(), "xterm-256color", "");
  ASSERT_TRUE(tmux.WaitFor("Functions  Print  Charts  History  DataBases")) << tmux.Pane();
  ASSERT_TRUE(tmux.WaitFor("ENTER, UPDATE OR REVIEW SHIPLOG ENTRIES.")) << tmux.Pane();
  const std::string pane = tmux.Pane();
  // One frame line as the capture may show it: the letters, or the single-line glyphs.
  const auto frame = [](const char* left, const char* fill, const char* right, const char* uLeft,
                        const char* uFill, const char* uRight, int inside) {
    std::string letters = left, glyphs = uLeft;
    for (int i = 0; i < inside; ++i) letters += fill, glyphs += uFill;
    return std::pair{letters + right, glyphs + uRight};
  };
  struct Case {
    int Row;
    std::pair<std::string, std::string> Text;
  };
  const Case cases[] = {
      {2, frame("l", "q", "k", "\u250c", "\u2500", "\u2510", 32)},
      {7, frame("t", "q", "u", "\u251c", "\u2500", "\u2524", 32)},
      {10, frame("m", "q", "j", "\u2514", "\u2500", "\u2518", 32)},
  };
  for (const Case& c : cases) {
    const std::string line = Line(pane, c.Row);
    const bool letters = line.find(c.Text.first) == 46;
    const bool glyphs = line.find(c.Text.second) == 46;
    EXPECT_TRUE(letters || glyphs) << "row " << c.Row << ":\n" << pane;
  }
  const std::string side = Line(pane, 3);
  EXPECT_TRUE(side.find("x  F1     - Search Records       x") == 46 ||
              side.find("\u2502  F1     - Search Records       \u2502") == 46)
      << pane;
  EXPECT_EQ(Line(pane, 20).find("UPS Shipping Charges Summary"), 3u) << pane;

  const std::string pid = tmux.ProgramPid();
  ASSERT_FALSE(pid.empty());
  Shell("kill -TERM " + pid);
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(ReadAll(dir.File("stderr")),
            "shiplog: the locale's character set (ANSI_X3.4-1968) cannot show the screen's box "
            "characters, so the frames were drawn with the terminal's line-drawing characters; run "
            "shiplog with LANG=C.UTF-8 to see them properly\n");
}

TEST(TerminalSession, OnePackageEnteredWithF8AndF10ShowsOnTheBrowse) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  testing::WorkDir dir;
  GiveTheSiteCharts(dir.path());
  Tmux tmux(dir.path());
  ASSERT_TRUE(tmux.WaitFor("Functions  Print  Charts  History  DataBases")) << tmux.Pane();

  tmux.Keys("F8");
  ASSERT_TRUE(tmux.WaitFor("Unique number to identify package.")) << tmux.Pane();
  // Each field is typed and left with Enter; the empty zone chart has no ZIP 60601, so the
  // zone look-up warns (any key closes it) and the zone is typed.
  tmux.Keys("T100 Enter ACME Enter BOB Enter '1 MAIN ST' Enter CHICAGO Enter IL Enter 60601 Enter");
  ASSERT_TRUE(tmux.WaitFor("If this package is a residence")) << tmux.Pane();
  tmux.Keys("Y Enter");
  ASSERT_TRUE(tmux.WaitFor("Please enter the zone code manually.")) << tmux.Pane();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Ground zones are looked up automatically.")) << tmux.Pane();
  tmux.Keys("5 Enter 12 F10");
  ASSERT_TRUE(tmux.WaitFor("ENTER, UPDATE OR REVIEW SHIPLOG ENTRIES.")) << tmux.Pane();

  std::string pane = tmux.Pane();
  EXPECT_EQ(Line(pane, 2).substr(0, 19), "Reference #  : T100") << pane;
  EXPECT_EQ(Line(pane, 3).substr(0, 19), "Company      : ACME") << pane;
  EXPECT_EQ(Line(pane, 5).substr(0, 24), "Address      : 1 MAIN ST") << pane;
  EXPECT_EQ(Line(pane, 7).substr(0, 17), "State        : IL") << pane;
  EXPECT_EQ(Line(pane, 9).substr(0, 16), "Residential  : Y") << pane;
  EXPECT_EQ(Line(pane, 10).substr(0, 19), "Zone         :    5") << pane;
  EXPECT_EQ(Line(pane, 11).substr(0, 19), "Weight       :   12") << pane;

  // Leave the program, start it again: the package is read back from the log book.
  tmux.Keys("Down q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  std::remove((dir.path() + "/exit_code").c_str());
  Tmux again(dir.path());
  ASSERT_TRUE(again.WaitFor("Functions  Print  Charts  History  DataBases")) << again.Pane();
  ASSERT_TRUE(again.WaitFor("T100")) << again.Pane();
  EXPECT_EQ(Line(again.Pane(), 6).substr(0, 22), "City         : CHICAGO") << again.Pane();
}

TEST(TerminalSession, ANewEntryGivenAStoredNumberShowsThatEntryBeforeF10ReplacesIt) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  testing::WorkDir dir;
  testing::SeedLog(dir, {testing::MakeEntry("1003", "STORED CO", 4, 10)});
  GiveTheSiteCharts(dir.path());
  Tmux tmux(dir.path());
  ASSERT_TRUE(tmux.WaitFor("STORED CO")) << tmux.Pane();

  tmux.Keys("F8");
  ASSERT_TRUE(tmux.WaitFor("Unique number to identify package.")) << tmux.Pane();
  ASSERT_EQ(tmux.Pane().find("STORED CO"), std::string::npos) << tmux.Pane();  // a blank form
  // The number of the stored entry: the form turns into its update and shows it.
  tmux.Keys("1003 Enter");
  ASSERT_TRUE(tmux.WaitFor("STORED CO")) << tmux.Pane();
  std::string pane = tmux.Pane();
  EXPECT_EQ(Line(pane, 2).substr(0, 19), "Reference #  : 1003") << pane;
  EXPECT_EQ(Line(pane, 4).substr(0, 18), "Attention    : ANN") << pane;
  EXPECT_EQ(Line(pane, 11).substr(0, 19), "Weight       :   10") << pane;
  EXPECT_NE(Line(pane, 25).find("Unique number to identify package."), std::string::npos) << pane;

  // F9 to the weight, 12, F10: the entry shown is what is stored.
  tmux.Keys("Enter F9 BSpace BSpace 12 F10");
  ASSERT_TRUE(tmux.WaitFor("ENTER, UPDATE OR REVIEW SHIPLOG ENTRIES.")) << tmux.Pane();
  pane = tmux.Pane();
  EXPECT_EQ(Line(pane, 3).substr(0, 24), "Company      : STORED CO") << pane;
  EXPECT_EQ(Line(pane, 11).substr(0, 19), "Weight       :   12") << pane;
  tmux.Keys("Down q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  auto log = testing::ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(FieldText(log[0].Company), PadRight("STORED CO", 30));
  EXPECT_EQ(int{log[0].Weight}, 12);
}

// A handheld scanner at the desk: F1, then the label's code and its line end (CR LF, then LF
// alone) as one send-keys of raw bytes, which tmux writes to the program's terminal together,
// far faster than anyone types. The program's decoder takes every character, and the line end
// is one Enter.
TEST(TerminalSession, AScanSentInOneBurstAfterF1ShowsThatEntry) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  testing::WorkDir dir;
  testing::SeedLog(dir, {testing::MakeEntry("1001", "FIRST CO"), testing::MakeEntry("AB 12 C", "SCANNED CO"),
                         testing::MakeEntry("ZZ9", "LAST CO")});
  GiveTheSiteCharts(dir.path());
  Tmux tmux(dir.path());
  ASSERT_TRUE(tmux.WaitFor("FIRST CO")) << tmux.Pane();
  tmux.Keys("F1");
  ASSERT_TRUE(tmux.WaitFor("SEARCH SHIPLOG")) << tmux.Pane();
  // "AB 12 C" CR LF, byte by byte.
  tmux.Keys("-H 41 42 20 31 32 20 43 0d 0a");
  ASSERT_TRUE(tmux.WaitFor("SCANNED CO")) << tmux.Pane();
  std::string pane = tmux.Pane();
  EXPECT_EQ(Line(pane, 2).substr(0, 22), "Reference #  : AB 12 C") << pane;
  EXPECT_EQ(pane.find("SEARCH SHIPLOG"), std::string::npos) << pane;  // the dialog is closed
  // A scanner set to end its codes with LF alone: "ZZ9" LF.
  tmux.Keys("F1");
  ASSERT_TRUE(tmux.WaitFor("SEARCH SHIPLOG")) << tmux.Pane();
  tmux.Keys("-H 5a 5a 39 0a");
  ASSERT_TRUE(tmux.WaitFor("LAST CO")) << tmux.Pane();
  EXPECT_EQ(Line(tmux.Pane(), 2).substr(0, 18), "Reference #  : ZZ9") << tmux.Pane();
  tmux.Keys("Down q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Closing the terminal window (SIGHUP) or a SIGTERM ends the program through its orderly closing
// steps: the exit code is 0 and the record files are closed, so no write-ahead log is left over.
TEST(TerminalSession, SignalsEndThroughTheOrderlyClose) {
  if (Shell("command -v tmux").empty() || Shell("command -v pgrep").empty()) {
    GTEST_SKIP() << "tmux or pgrep is not installed";
  }
  for (const char* signal : {"TERM", "HUP"}) {
    testing::WorkDir dir;
    GiveTheSiteCharts(dir.path());
    Tmux tmux(dir.path());
    ASSERT_TRUE(tmux.WaitFor("Functions  Print  Charts  History  DataBases")) << tmux.Pane();
    std::string pid = tmux.ProgramPid();
    ASSERT_FALSE(pid.empty()) << signal;
    Shell("kill -" + std::string(signal) + " " + pid);
    EXPECT_EQ(tmux.WaitForExit(), 0) << signal;
    EXPECT_TRUE(dir.Has("shiplog.dat")) << signal;
    EXPECT_FALSE(dir.Has("shiplog.dat-wal")) << signal;
    EXPECT_FALSE(dir.Has("UPSCust.Dat-wal")) << signal;
  }
}

// The start-up warning about a bad PORTS.MAP line waits for a key before anything is open. It
// waits without using the processor, and a SIGTERM or SIGHUP then ends the program at once.
TEST(TerminalSession, SignalsEndTheProgramDuringTheStartUpWarning) {
  if (Shell("command -v tmux").empty() || Shell("command -v pgrep").empty()) {
    GTEST_SKIP() << "tmux or pgrep is not installed";
  }
  for (const char* signal : {"TERM", "HUP"}) {
    testing::WorkDir dir;
    std::ofstream(dir.File("PORTS.MAP"), std::ios::binary) << "LPT1 = fax\n";
    Tmux tmux(dir.path());
    ASSERT_TRUE(tmux.WaitFor("has problems:")) << tmux.Pane();
    const std::string pid = tmux.ProgramPid();
    ASSERT_FALSE(pid.empty()) << signal;
    const long before = testing::CpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long used = testing::CpuTicks(pid) - before;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << signal << ": the waiting box used CPU";
    Shell("kill -" + std::string(signal) + " " + pid);
    EXPECT_EQ(tmux.WaitForExit(), 0) << signal;
    EXPECT_FALSE(dir.Has("shiplog.dat")) << signal;  // ended before the log book was opened
  }
}

// A terminal that goes away without a hang-up signal (its input ends with EIO) ends the program
// through its orderly closing steps, whether it waits in the start-up warning or in the main
// menu, instead of polling the dead terminal for ever.
TEST(TerminalSession, ATerminalThatGoesAwayEndsTheProgram) {
  const struct {
    const char* Name;
    const char* PortMap;
    const char* Shown;
  } cases[] = {
      {"start-up warning", "LPT1 = fax\n", "problems:"},
      {"main menu", nullptr, "Reference #  :"},
  };
  for (const auto& c : cases) {
    testing::WorkDir dir;
    if (c.PortMap != nullptr) std::ofstream(dir.File("PORTS.MAP"), std::ios::binary) << c.PortMap;
    GiveTheSiteCharts(dir.path());
    testing::PtyProgram program(dir.path());
    ASSERT_TRUE(program.Started()) << c.Name;
    ASSERT_TRUE(program.WaitForOutput(c.Shown)) << c.Name << "\n" << program.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    program.CloseTerminal();
    EXPECT_EQ(program.WaitForExit(), 0) << c.Name;
    EXPECT_FALSE(dir.Has("shiplog.dat-wal")) << c.Name;  // the record files were closed
  }
}

}  // namespace
}  // namespace shiplog::app
