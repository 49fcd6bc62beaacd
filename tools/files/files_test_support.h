// Running shiplog-files in-process for its tests: the exit code and what it wrote, and a
// fixture with a scratch directory to run it on.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/temp_dir.h"
#include "tools/files/files_tool.h"

namespace shiplog::files {

struct RunResult {
  int code;
  std::string out;
  std::string err;
};

// Runs the tool with `args`, `input` on its standard input.
inline RunResult RunFilesTool(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = RunShiplogFiles(args, in, out, err);
  return {code, out.str(), err.str()};
}

// As RunFilesTool, the first "@" of each argument standing for the directory `dir`.
inline RunResult RunFilesToolIn(const std::string& dir, std::vector<std::string> args,
                                const std::string& input = "") {
  for (std::string& a : args) {
    const size_t at = a.find('@');
    if (at != std::string::npos) a.replace(at, 1, dir);
  }
  return RunFilesTool(args, input);
}

// A test of the tool on a scratch directory of its own.
class ScratchDirToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
  }

  // Runs the tool with `args`; every "@" in an argument stands for the scratch directory.
  RunResult Run(std::vector<std::string> args, const std::string& input = "") {
    return RunFilesToolIn(dir_, std::move(args), input);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // The file `name` of the directory, replaced by `bytes`.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
  }

  // The bytes of the directory's file `name`; empty when it cannot be read.
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs `command` (a test's own, never outside input) by the shell in the scratch directory;
  // `out` gets what it writes. Its exit code, -1 when it did not end normally.
  int Shell(const std::string& command, std::string& out) {
    out.clear();
    const std::string line = "cd '" + dir_ + "' && " + command;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "popen failed for " << command;
      return -1;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  sys::TempDir tmp_;
  std::string dir_;
};

}  // namespace shiplog::files
