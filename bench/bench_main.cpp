// shiplog-bench: `shiplog-bench` runs every family, `shiplog-bench NAME...` the ones named.
#include <cstdio>
#include <cstring>

#include "bench/bench_registry.h"

namespace shiplog::bench {

std::vector<BenchFamily>& BenchFamilies() {
  static std::vector<BenchFamily> families;
  return families;
}

}  // namespace shiplog::bench

int main(int argc, char** argv) {
  using shiplog::bench::BenchFamilies;
  int failures = 0;
  if (argc < 2) {
    for (const auto& family : BenchFamilies()) failures += family.Run() != 0;
    return failures == 0 ? 0 : 1;
  }
  for (int i = 1; i < argc; ++i) {
    bool found = false;
    for (const auto& family : BenchFamilies()) {
      if (std::strcmp(family.Name, argv[i]) == 0) {
        found = true;
        failures += family.Run() != 0;
      }
    }
    if (!found) {
      std::fprintf(stderr, "shiplog-bench: no benchmark family '%s'; known:", argv[i]);
      for (const auto& family : BenchFamilies()) std::fprintf(stderr, " %s", family.Name);
      std::fprintf(stderr, "\n");
      return 2;
    }
  }
  return failures == 0 ? 0 : 1;
}
