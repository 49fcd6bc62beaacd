// The benchmark families of shiplog-bench. A family registers itself with a static
// BenchRegistration in its own bench/*.cpp; the driver in bench_main.cpp runs them by name.
// Families print one line per measured pair and touch only the temporary files they make.
#pragma once

#include <string>
#include <vector>

namespace shiplog::bench {

// Options given before or after the family names: `--engine sqlite|postgres` (the record
// manager engine the families that take one measure) and `--conninfo STRING` (the PostgreSQL
// server; without it the families start a throw-away server of their own).
struct BenchOptions {
  std::string Engine = "sqlite";
  std::string Conninfo;
};
BenchOptions& Options();

struct BenchFamily {
  const char* Name;
  int (*Run)();  // 0 when every measurement ran
};

std::vector<BenchFamily>& BenchFamilies();

struct BenchRegistration {
  BenchRegistration(const char* name, int (*run)()) { BenchFamilies().push_back({name, run}); }
};

}  // namespace shiplog::bench
