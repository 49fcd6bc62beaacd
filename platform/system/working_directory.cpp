// Entering the data directory.
#include "platform/system/working_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace shiplog::sys {

bool EnterWorkingDirectory(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // For a directory that already exists create_directories returns false without an error, so the
  // error code decides here, not the return value.
  if (ec) {
    error = ec.message();
    return false;
  }
  if (chdir(dir.c_str()) != 0) {
    // errno is read before another call can change it.
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace shiplog::sys
