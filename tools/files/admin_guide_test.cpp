// The admin's guide (docs/admin.md) holds only commands that work: every ```sh block runs, in
// order, in one scratch site with the real programs on the PATH, and must end with status 0;
// the command of every ```crontab line runs too. The blocks marked "sh postgres" run against
// the suite's own PostgreSQL server.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/recman/postgres_test_support.h"
#include "platform/system/temp_dir.h"

namespace shiplog::files {
namespace {

namespace fs = std::filesystem;

struct Block {
  std::string Kind;  // "sh", "sh postgres" or "crontab"
  std::string Text;
  int Line = 0;      // where it starts in the guide
};

std::vector<Block> GuideBlocks(const std::string& path) {
  std::ifstream in(path);
  std::vector<Block> blocks;
  std::string line;
  bool inside = false;
  int n = 0;
  Block current;
  while (std::getline(in, line)) {
    ++n;
    if (!inside && line.rfind("```", 0) == 0 && line.size() > 3) {
      current = Block{line.substr(3), "", n + 1};
      inside = true;
    } else if (inside && line == "```") {
      blocks.push_back(current);
      inside = false;
    } else if (inside) {
      current.Text += line + "\n";
    }
  }
  return blocks;
}

// The command of a crontab line: what follows its five time fields, with "\%" as "%".
std::string CrontabCommand(const std::string& line) {
  std::istringstream fields(line);
  std::string field;
  for (int i = 0; i < 5 && fields >> field; ++i) {
  }
  std::string command;
  std::getline(fields, command);
  std::string out;
  for (size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '\\' && i + 1 < command.size() && command[i + 1] == '%') continue;
    out += command[i];
  }
  return out;
}

// Runs `script` with bash in `dir` under `env`; its status, and its output in `output`.
int RunScript(const std::string& dir, const std::string& env, const std::string& script, std::string& output) {
  sys::TempDir caught(false, "shiplog-guide-out");
  const std::string file = caught.File("script.sh"), out = caught.File("out");
  std::ofstream(file) << "set -euo pipefail\n" << script;
  const std::string command = "cd '" + dir + "' && " + env + " bash '" + file + "' >'" + out + "' 2>&1 </dev/null";
  const int raw = std::system(command.c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  output = text.str();
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(AdminGuide, EveryCommandInItWorks) {
  const std::vector<Block> blocks = GuideBlocks(std::string(SHIPLOG_SOURCE_DIR) + "/docs/admin.md");
  ASSERT_GE(blocks.size(), 8u) << "docs/admin.md has lost its commands";
  sys::TempDir root(false, "shiplog-guide");
  const std::string site = root.File("shipdata"), backups = root.File("backups");
  fs::create_directories(site);
  const std::string bin = SHIPLOG_BIN_DIR;
  // A site with a day's packages, a customer and a history, and the carrier's CSV to import.
  const std::string tool = "'" + bin + "/shiplog-files'";
  WriteFile(root.File("log.csv"), "ReferenceNo,Company,Weight\r\n1001,ACME,5\r\n1002,BAKER,7\r\n");
  WriteFile(root.File("cust.csv"), "AccountNo,Company\r\nACME,ACME WIDGETS\r\n");
  WriteFile(root.File("hist.csv"), "ReferenceNo,Company,Weight\r\n901,OLD CO,3\r\n");
  WriteFile(root.File("zones.csv"), "ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\r\n606-606,5,35,205,105\r\n");
  WriteFile(root.File("rates.csv"), "Weight,5\r\n10,4.10\r\n");
  std::string output;
  ASSERT_EQ(RunScript(root.path(), "",
                      tool + " load shipdata/shiplog.dat log.csv && " + tool + " load shipdata/UPSCust.Dat cust.csv && " +
                          tool + " load shipdata/UPSHist.Dat hist.csv",
                      output),
            0)
      << output;

  recman::testing::TestSchema schema;
  const std::string env = "PATH='" + bin + "':\"$PATH\" SITE='" + site + "' BACKUPS='" + backups + "' CONNINFO='" +
                          schema.conninfo() + "'";
  int ran = 0;
  for (const Block& b : blocks) {
    SCOPED_TRACE("docs/admin.md line " + std::to_string(b.Line) + "\n" + b.Text);
    if (b.Kind == "sh postgres" && schema.conninfo().empty()) {
      std::fprintf(stderr, "docs/admin.md line %d: no PostgreSQL server (%s), block not run\n", b.Line,
                   schema.why().c_str());
      continue;
    }
    if (b.Kind == "sh" || b.Kind == "sh postgres") {
      EXPECT_EQ(RunScript(root.path(), env, b.Text, output), 0) << output;
      ++ran;
    } else if (b.Kind == "crontab") {
      std::istringstream lines(b.Text);
      for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        EXPECT_EQ(RunScript(root.path(), env, CrontabCommand(line) + "\n", output), 0) << output;
        ++ran;
      }
    } else {
      ADD_FAILURE() << "a block of kind \"" << b.Kind << "\" the test does not know how to run";
    }
  }
  EXPECT_GE(ran, 8);
  // What the guide promised: the nightly backup and the rebuilt site are there and sound.
  EXPECT_TRUE(fs::exists(backups + "/night/BACKUP.MAN"));
  EXPECT_TRUE(fs::exists(root.File("rebuilt/shiplog.dat")));
  EXPECT_TRUE(fs::exists(site + "/BACKUP.CFG"));
}

}  // namespace
}  // namespace shiplog::files
