// Fuzz target: any bytes given to the CSV reader come back as rows, row errors or the end, and
// every row it reads writes out and reads back as the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tools/files/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace shiplog::files;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  CsvReader reader(in);
  CsvRow row;
  for (int rows = 0; rows < 100000; ++rows) {
    CsvReader::Result r = reader.Next(row);
    if (r == CsvReader::kEnd) break;
    if (r != CsvReader::kRow) continue;
    std::ostringstream out;
    WriteCsvRow(out, row);
    std::istringstream back(out.str());
    CsvReader again(back);
    CsvRow copy;
    if (again.Next(copy) != CsvReader::kRow || copy != row) std::abort();
  }
  return 0;
}
