// Fuzz target: a record file holding any bytes is refused with a status or read within its
// records; the engine never crashes on it and never writes to it on open.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/recman/record_manager.h"
#include "platform/system/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace shiplog;
  static sys::TempDir dir(true, "shiplog-fuzz");
  const std::string path = dir.File("shiplog.dat");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  bool refused = true;
  {
    auto manager = recman::MakeSqliteRecordManager(dir.path());
    uint8_t block[recman::kPositionBlockSize];
    std::fill(std::begin(block), std::end(block), ' ');
    std::string name = "SHIPLOG.DAT ", owner(9, ' ');
    uint16_t length = 9;
    if (manager->Call(recman::kOpOpen, block, owner.data(), length, name.data(),
                      static_cast<uint8_t>(name.size()), 0) == recman::kOk) {
      refused = false;
      std::vector<uint8_t> record(4096);
      for (int16_t key = 0; key < 3; ++key) {
        std::string keyBuffer(255, ' ');
        uint16_t n = static_cast<uint16_t>(record.size());
        int16_t status = manager->Call(recman::kOpGetFirst, block, record.data(), n, keyBuffer.data(),
                                       static_cast<uint8_t>(keyBuffer.size()), key);
        for (int steps = 0; status == recman::kOk && steps < 50; ++steps) {
          n = static_cast<uint16_t>(record.size());
          status = manager->Call(recman::kOpGetNext, block, record.data(), n, keyBuffer.data(),
                                 static_cast<uint8_t>(keyBuffer.size()), key);
        }
      }
      uint16_t n = 0;
      manager->Call(recman::kOpClose, block, nullptr, n, nullptr, 0, 0);
    }
  }
  // A file the engine refused to open is left exactly as it was.
  if (refused) {
    std::ifstream in(path, std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (after != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
  }
  std::vector<std::string> problems;
  recman::CheckRecordFile(dir.path(), "shiplog.dat", problems);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
  return 0;
}
