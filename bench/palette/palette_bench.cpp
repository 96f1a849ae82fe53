// Merging 2000 distinct colours into the animation palette and reducing it
// to 256, beside a memset of one frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/common/baselines.h"
#include "celbuild/celbuild.h"
#include "celbuild/ecpack.h"

namespace {

// An odd multiplier kept to 18 bits gives different values for different i below 262144, so the
// merge finds no duplicates.
std::vector<uint8_t> distinct_colours(int n) {
  std::vector<uint8_t> b;
  for (int i = 0; i < n; i++) {
    unsigned v = unsigned(i) * 2654435761u % 262144u;
    b.push_back(uint8_t(v & 63));
    b.push_back(uint8_t((v >> 6) & 63));
    b.push_back(uint8_t(v >> 12));
  }
  return b;
}

void BM_Merge2000AndReduce(benchmark::State& state) {
  std::vector<uint8_t> colours = distinct_colours(2000);
  std::FILE* err = std::freopen("/dev/null", "w", stderr);  // the reduction's notice
  for (auto _ : state) {
    tmap = 256;
    table.ct = static_cast<uint8_t*>(alloc(768));
    std::memcpy(table.ct, zvcmap, 768);
    // compress_colors leaves 256 here; without the reset the next round would merge into the
    // reduced palette.
    table.nshades = 0;
    MAP m{2000, colours.data()};
    // Adding ignores the index 0 and grows the block by 256 entries at a time, to 2048 for 2000
    // colours.
    newcolor(0, &m, 1);
    compress_colors();
    benchmark::DoNotOptimize(table.ct);
    alloc_free(table.ct);
    table.ct = nullptr;
  }
  (void)err;
}
BENCHMARK(BM_Merge2000AndReduce)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Memset64000);

}  // namespace

BENCHMARK_MAIN();
