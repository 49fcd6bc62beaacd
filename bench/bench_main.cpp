// shiplog-bench: `shiplog-bench` runs every family, `shiplog-bench NAME...` the ones named;
// `--engine postgres` and `--conninfo STRING` anywhere on the line (bench_registry.h); --help
// and --version as every binary answers them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_registry.h"
#include "core/program_info.h"

namespace shiplog::bench {

std::vector<BenchFamily>& BenchFamilies() {
  static std::vector<BenchFamily> families;
  return families;
}

BenchOptions& Options() {
  static BenchOptions options;
  return options;
}

}  // namespace shiplog::bench

namespace {

// The families' names, each once: a family may be registered from more than one file (render:
// the pages and the labels).
std::vector<const char*> FamilyNames() {
  std::vector<const char*> names;
  for (const auto& family : shiplog::bench::BenchFamilies()) {
    if (std::none_of(names.begin(), names.end(), [&](const char* n) { return std::strcmp(n, family.Name) == 0; })) {
      names.push_back(family.Name);
    }
  }
  return names;
}

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: shiplog-bench [FAMILY...] [--engine sqlite|postgres] [--conninfo STRING]\n"
               "Runs the named benchmark families (all when none is named); each prints its\n"
               "figures and the ratio to its baseline. Families:");
  for (const char* name : FamilyNames()) std::fprintf(to, " %s", name);
  std::fprintf(to,
               "\n  --engine E       the record manager engine of the recman family\n"
               "  --conninfo S     the PostgreSQL server (default: a throw-away one)\n"
               "  -h, --help       this text\n"
               "  --version        the program's version\n");
}

}  // namespace

int main(int argc, char** argv) {
  using shiplog::bench::BenchFamilies;
  using shiplog::bench::Options;
  std::vector<const char*> names;
  for (int i = 1; i < argc; ++i) {
    switch (shiplog::StandardOptionOf(argv[i])) {
      case shiplog::StandardOption::kHelp:
        PrintUsage(stdout);
        return 0;
      case shiplog::StandardOption::kVersion:
        std::fputs(shiplog::VersionText("shiplog-bench").c_str(), stdout);
        return 0;
      case shiplog::StandardOption::kNone:
        break;
    }
  }
  for (int i = 1; i < argc; ++i) {
    bool engine = std::strcmp(argv[i], "--engine") == 0;
    if (engine || std::strcmp(argv[i], "--conninfo") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "shiplog-bench: %s needs a value\n", argv[i]);
        return 2;
      }
      (engine ? Options().Engine : Options().Conninfo) = argv[++i];
      continue;
    }
    if (shiplog::LooksLikeOption(argv[i])) {
      std::fprintf(stderr, "shiplog-bench: unknown option %s\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    }
    names.push_back(argv[i]);
  }
  if (Options().Engine != "sqlite" && Options().Engine != "postgres") {
    std::fprintf(stderr, "shiplog-bench: --engine is sqlite or postgres\n");
    return 2;
  }
  int failures = 0;
  if (names.empty()) {
    for (const auto& family : BenchFamilies()) failures += family.Run() != 0;
    return failures == 0 ? 0 : 1;
  }
  for (const char* name : names) {
    bool found = false;
    for (const auto& family : BenchFamilies()) {
      if (std::strcmp(family.Name, name) == 0) {
        found = true;
        failures += family.Run() != 0;
      }
    }
    if (!found) {
      std::fprintf(stderr, "shiplog-bench: no benchmark family '%s'; known:", name);
      for (const char* known : FamilyNames()) std::fprintf(stderr, " %s", known);
      std::fprintf(stderr, "\n");
      return 2;
    }
  }
  return failures == 0 ? 0 : 1;
}
