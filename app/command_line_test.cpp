// The command lines of the five programs: the data directory option of shiplog, --help and
// --version answered on standard output by every binary without a file made, an unknown option
// refused with the usage on standard error and exit 2; the manual pages and the Makefile's
// run target with data directories given in every form.
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/temp_dir.h"

namespace shiplog::app {
namespace {

TEST(CommandLine, TheDataDirectoryAndTheStandardOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* env;
    StandardOption standard;
    std::string dataDir;
    std::vector<std::string> switches;
    std::string error;
  };
  const Case cases[] = {
      {{}, nullptr, StandardOption::kNone, "", {}, ""},
      {{"/BT"}, nullptr, StandardOption::kNone, "", {"/BT"}, ""},
      {{"-d", "sites/a", "/BT"}, nullptr, StandardOption::kNone, "sites/a", {"/BT"}, ""},
      {{"--data", "/srv/ship"}, nullptr, StandardOption::kNone, "/srv/ship", {}, ""},
      {{"--data=/srv/ship"}, nullptr, StandardOption::kNone, "/srv/ship", {}, ""},
      // The environment names the directory unless the command line does.
      {{}, "/var/ship", StandardOption::kNone, "/var/ship", {}, ""},
      {{"-d", "here"}, "/var/ship", StandardOption::kNone, "here", {}, ""},
      // --help and --version win wherever they stand.
      {{"-d", "x", "--help"}, nullptr, StandardOption::kHelp, "x", {}, ""},
      {{"-h"}, nullptr, StandardOption::kHelp, "", {}, ""},
      {{"--version", "--bogus"}, nullptr, StandardOption::kVersion, "", {}, ""},
      // Usage errors.
      {{"-d"}, nullptr, StandardOption::kNone, "", {}, "-d needs a directory"},
      {{"--data", ""}, nullptr, StandardOption::kNone, "", {}, "--data needs a directory"},
      {{"--bogus"}, nullptr, StandardOption::kNone, "", {}, "unknown option --bogus"},
      {{"/BT", "-x"}, nullptr, StandardOption::kNone, "", {"/BT"}, "unknown option -x"},
  };
  for (const Case& c : cases) {
    const CommandLine got = ParseCommandLine(c.args, c.env);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(got.Standard, c.standard) << shown;
    EXPECT_EQ(got.Error, c.error) << shown;
    if (c.error.empty()) {
      EXPECT_EQ(got.DataDir, c.dataDir) << shown;
      EXPECT_EQ(got.Switches, c.switches) << shown;
    }
  }
}

// A command run by the shell in `dir`: its exit status, standard output and standard error.
struct Ran {
  int Status = -1;
  std::string Out, Err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Ran RunIn(const std::string& dir, const std::string& command) {
  // The output is caught outside `dir`, whose files the tests count, in a folder of its own.
  sys::TempDir caught(false, "shiplog-cli-out");
  const std::string out = caught.File("stdout"), err = caught.File("stderr");
  const std::string line = "cd '" + dir + "' && " + command + " >'" + out + "' 2>'" + err + "' </dev/null";
  Ran r;
  const int raw = std::system(line.c_str());
  r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.Out = ReadFile(out);
  r.Err = ReadFile(err);
  return r;
}

bool Empty(const std::string& dir) { return std::filesystem::is_empty(dir); }

TEST(CommandLine, EveryProgramAnswersHelpAndVersionAndCreatesNothing) {
  const std::string bin = SHIPLOG_BIN_DIR;
  for (const char* program : {"shiplog", "shiplog-files", "shiplog-bench", "shiplog-keys", "shiplog-picture"}) {
    SCOPED_TRACE(program);
    if (!std::filesystem::exists(bin + "/" + program)) {
      ADD_FAILURE() << program << " is not built";
      continue;
    }
    sys::TempDir top(false, "shiplog-cli");
    const std::string dir = top.File("work");
    std::filesystem::create_directory(dir);
    const std::string exe = "'" + bin + "/" + program + "'";

    Ran help = RunIn(dir, exe + " --help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("usage: " + std::string(program)), std::string::npos) << help.Out;
    EXPECT_EQ(help.Err, "");
    Ran version = RunIn(dir, exe + " --version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, std::string(program) + " " + std::string(kShiplogVersion) + "\n");
    Ran bad = RunIn(dir, exe + " --no-such-option");
    EXPECT_EQ(bad.Status, 2);
    EXPECT_EQ(bad.Out, "");
    EXPECT_NE(bad.Err.find("--no-such-option"), std::string::npos) << bad.Err;
    EXPECT_NE(bad.Err.find("usage: " + std::string(program)), std::string::npos) << bad.Err;
    EXPECT_TRUE(Empty(dir)) << "a file was made in the working directory";
  }
}

TEST(CommandLine, TheDataDirectoryOptionIsMadeAndEntered) {
  sys::TempDir top(false, "shiplog-cli");
  const std::string work = top.File("work");
  std::filesystem::create_directory(work);
  const std::string exe = "'" + std::string(SHIPLOG_BIN_DIR) + "/shiplog'";
  // A terminal the program refuses ends it before any file is made, but after the directory
  // was entered: the directory is there and empty, and the current one untouched.
  Ran r = RunIn(work, "TERM=dumb " + exe + " -d sites/a");
  EXPECT_EQ(r.Status, 2);
  EXPECT_TRUE(std::filesystem::is_directory(work + "/sites/a"));
  EXPECT_TRUE(Empty(work + "/sites/a"));
  r = RunIn(work, "TERM=dumb SHIPLOG_DATA='" + work + "/env' " + exe);
  EXPECT_TRUE(std::filesystem::is_directory(work + "/env"));
  // A directory that cannot be made is named.
  std::ofstream(work + "/file") << "x";
  r = RunIn(work, exe + " --data file/sub");
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("data directory file/sub"), std::string::npos) << r.Err;
}

// The manual page as plain text, and groff's warnings about it.
std::string ManText(const std::string& page, std::string& warnings) {
  sys::TempDir tmp(false, "shiplog-man");
  const std::string source = std::string(SHIPLOG_SOURCE_DIR) + "/docs/man/" + page;
  std::system(("groff -man -ww -z '" + source + "' 2>'" + tmp.File("warnings") + "'").c_str());
  warnings = ReadFile(tmp.File("warnings"));
  std::system(("MANWIDTH=200 man -l -P cat '" + source + "' >'" + tmp.File("text") + "' 2>/dev/null").c_str());
  return ReadFile(tmp.File("text"));
}

// Every word of `usage` that starts with "-" or "/".
std::vector<std::string> OptionsOf(const std::string& usage) {
  std::vector<std::string> options;
  std::istringstream words(usage);
  for (std::string w; words >> w;) {
    while (!w.empty() && (w.back() == ',' || w.back() == ']' || w.back() == ')' || w.back() == '|')) w.pop_back();
    while (!w.empty() && (w.front() == '[' || w.front() == '(')) w.erase(0, 1);
    if (const size_t eq = w.find('='); eq != std::string::npos) w.resize(eq);
    if (const size_t bracket = w.find('['); bracket != std::string::npos) w.resize(bracket);
    if (w.size() >= 2 && (w[0] == '-' || (w[0] == '/' && w.size() <= 3)) && w != "--" && w != "-") {
      options.push_back(w);
    }
  }
  return options;
}

TEST(ManualPages, ReadWithoutWarningsAndNameEveryOptionOfTheUsage) {
  if (std::system("command -v groff >/dev/null && command -v man >/dev/null") != 0) {
    GTEST_SKIP() << "groff or man is not installed";
  }
  for (const char* program : {"shiplog", "shiplog-files"}) {
    SCOPED_TRACE(program);
    std::string warnings;
    const std::string text = ManText(std::string(program) + ".1", warnings);
    EXPECT_EQ(warnings, "");
    ASSERT_NE(text.find("NAME"), std::string::npos) << text;
    for (const char* section : {"SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "EXIT STATUS", "SEE ALSO"}) {
      EXPECT_NE(text.find(section), std::string::npos) << section;
    }
    sys::TempDir top(false, "shiplog-cli");
    const Ran help = RunIn(top.path(), "'" + std::string(SHIPLOG_BIN_DIR) + "/" + program + "' --help");
    const std::vector<std::string> options = OptionsOf(help.Out);
    EXPECT_GE(options.size(), 3u) << help.Out;
    for (const std::string& option : options) {
      EXPECT_NE(text.find(option), std::string::npos) << option << " is in --help but not in the page";
    }
  }
  // Every variable the program reads is in its page.
  std::string warnings;
  const std::string text = ManText("shiplog.1", warnings);
  for (const char* variable : {"SHIPLOG_DATA", "SHIPLOG_NO_MOUSE", "SHIPLOG_RENDER_THREADS", "CUPS_SERVER", "PGPASSFILE"}) {
    EXPECT_NE(text.find(variable), std::string::npos) << variable;
  }
}

TEST(Makefile, RunFindsTheProgramForEveryDataDirectory) {
  if (std::system("command -v make >/dev/null") != 0) GTEST_SKIP() << "make is not installed";
  sys::TempDir top(false, "shiplog-make");
  const std::string source = SHIPLOG_SOURCE_DIR, build = std::filesystem::path(SHIPLOG_BIN_DIR).parent_path();
  // Absolute, relative to the source tree, and nested relative: each is made and the program
  // runs from it (asked only for its version, so that the test needs no terminal).
  const std::string absolute = top.File("abs/site");
  const std::string relative = std::filesystem::relative(top.File("rel"), source).string();
  const std::string nested = std::filesystem::relative(top.File("nested/sites/a"), source).string();
  for (const std::string& dataDir : {absolute, relative, nested}) {
    SCOPED_TRACE(dataDir);
    const Ran r = RunIn(top.path(), "make -s -C '" + source + "' run BUILD='" + build + "' DATADIR='" + dataDir +
                                        "' ARGS=--version");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("shiplog " + std::string(kShiplogVersion)), std::string::npos) << r.Out << r.Err;
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(source) / dataDir));
  }
}

}  // namespace
}  // namespace shiplog::app
