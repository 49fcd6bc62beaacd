// The benchmark families of shiplog-bench. A family registers itself with a static
// BenchRegistration in its own bench/*.cpp; the driver in bench_main.cpp runs them by name.
// Families print one line per measured pair and touch only the temporary files they make.
#pragma once

#include <vector>

namespace shiplog::bench {

struct BenchFamily {
  const char* Name;
  int (*Run)();  // 0 when every measurement ran
};

std::vector<BenchFamily>& BenchFamilies();

struct BenchRegistration {
  BenchRegistration(const char* name, int (*run)()) { BenchFamilies().push_back({name, run}); }
};

}  // namespace shiplog::bench
