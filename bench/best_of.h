// The best of several rounds of a benchmark that measures the program against a baseline, and
// the line that reports it. Benchmarks only.
#pragma once

#include <algorithm>
#include <cstdio>

namespace shiplog::bench {

// Runs `round(ours, baseline)` `rounds` times, keeping the lowest figure of each (a round fills
// both, in nanoseconds per operation, or returns false after saying what failed), then prints
// "NAME ours N baseline N ratio R". 0 when every round ran, else 1.
template <class Round>
int BestOfRounds(const char* name, int rounds, Round round) {
  double ours = 1e300, baseline = 1e300;
  for (int i = 0; i < rounds; ++i) {
    double o = 0, b = 0;
    if (!round(o, b)) return 1;
    ours = std::min(ours, o);
    baseline = std::min(baseline, b);
  }
  std::printf("%s ours %.0f baseline %.0f ratio %.2f\n", name, ours, baseline, ours / baseline);
  std::fflush(stdout);
  return 0;
}

}  // namespace shiplog::bench
