// screen_pack: packs the screen image sources into the C++ file the screens library is built from.
//   screen_pack OUTPUT.cpp SOURCE.screen...
// Every source is checked; any fault is reported as file:line and nothing is written.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/screen_pack/screen_source.h"

int main(int argc, char** argv) {
  using namespace shiplog::screenpack;
  if (argc < 3) {
    std::fprintf(stderr, "usage: screen_pack OUTPUT.cpp SOURCE.screen...\n");
    return 2;
  }
  std::vector<ScreenSource> sources;
  std::vector<std::vector<uint8_t>> packed;
  for (int a = 2; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot be read\n", argv[a]);
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    ScreenSource source;
    PackResult result = ParseScreenSource(text.str(), source);
    std::vector<uint8_t> bytes;
    if (result.Status == kPackOk) result = PackScreenImage(source, bytes);
    if (result.Status != kPackOk) {
      std::fprintf(stderr, "%s:%d: %s\n", argv[a], result.Line, result.Message.c_str());
      return 1;
    }
    for (const ScreenSource& seen : sources) {
      if (seen.Name == source.Name) {
        std::fprintf(stderr, "%s: image name %s used twice\n", argv[a], source.Name.c_str());
        return 1;
      }
    }
    sources.push_back(source);
    packed.push_back(std::move(bytes));
  }
  std::string code = GenerateImageCode(sources, packed);
  // Written to a temporary name first so that a failed write never leaves half a file behind.
  std::string temp = std::string(argv[1]) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << code;
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot be written\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "%s: cannot be renamed to %s\n", temp.c_str(), argv[1]);
    return 1;
  }
  return 0;
}
