// Running shiplog-files in-process for its tests: the exit code and what it wrote.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace shiplog::files
