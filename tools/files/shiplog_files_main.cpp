// shiplog-files: the record file utility's program entry.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/files/files_tool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    int rc = shiplog::files::RunShiplogFiles(args, std::cin, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout && rc == shiplog::files::kExitOk) {
      std::cerr << "shiplog-files: cannot write the output\n";
      return shiplog::files::kExitFile;
    }
    return rc;
  } catch (const std::exception& e) {
    // Only memory exhaustion can get here; say so instead of aborting.
    std::cerr << "shiplog-files: " << e.what() << "\n";
    return shiplog::files::kExitFile;
  }
}
