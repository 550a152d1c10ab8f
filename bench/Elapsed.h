// The wall-clock time since a moment, as the benchmarks time what they measure by hand.
#ifndef CONFIGFILEPLUGIN_BENCH_ELAPSED_H
#define CONFIGFILEPLUGIN_BENCH_ELAPSED_H

#include <chrono>

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

#endif
