// A scratch directory, made fresh and removed with everything in it when the object goes: for
// tests and benchmarks only, never for the program's own files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace shiplog::sys {

class TempDir {
 public:
  // Under /dev/shm when `inMemory` and it exists (work that writes a lot and does not test
  // durability need not wait on the disk), else in the system's temporary directory. path() is
  // empty when no directory could be made.
  explicit TempDir(bool inMemory = false, std::string_view prefix = "shiplog") {
    std::string base = inMemory && std::filesystem::is_directory("/dev/shm")
                           ? "/dev/shm"
                           : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/" + std::string(prefix) + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (const char* made = mkdtemp(buf.data())) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace shiplog::sys
