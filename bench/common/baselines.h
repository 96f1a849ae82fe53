// The yardsticks each benchmark is read against: one memcpy and one memset
// of a whole 64000-byte picture, timed in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline void BM_Memcpy64000(benchmark::State& state) {
  std::vector<uint8_t> a(64000, 1), b(64000);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), 64000);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.counters["copies_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

inline void BM_Memset64000(benchmark::State& state) {
  std::vector<uint8_t> frame(64000);
  int v = 0;
  for (auto _ : state) {
    std::memset(frame.data(), ++v, frame.size());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
