// Unpacking a packed picture (what the drawing does for every graphic item
// it composes) against copying the same number of pixels: the ratio of the
// two times is the cost of the packing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "vehicles/picture.h"

namespace {

// A zoom-4 cell of track: transparent margins, a textured bed, rails.
std::vector<uint32_t> trackCell() {
  std::vector<uint32_t> px(128 * 64, velk::kPixTransparent);
  for (int y = 20; y < 44; ++y)
    for (int x = 0; x < 128; ++x) {
      uint32_t v = velk::pixSpecial(18);
      if (x % 16 < 4) v = 0x5A4028;
      if (y == 26 || y == 27 || y == 36 || y == 37) v = 0x4E4C50 + uint32_t(x % 3);
      px[size_t(y) * 128 + x] = v;
    }
  return px;
}

void BM_Unpack(benchmark::State& state) {
  auto px = trackCell();
  auto words = velk::packPicture(px.data(), px.size());
  std::vector<uint32_t> out;
  for (auto _ : state) {
    velk::unpackPicture(words.data(), words.size(), px.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}
BENCHMARK(BM_Unpack);

void BM_CopyBaseline(benchmark::State& state) {
  auto px = trackCell();
  std::vector<uint32_t> out(px.size());
  for (auto _ : state) {
    std::memcpy(out.data(), px.data(), px.size() * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}
BENCHMARK(BM_CopyBaseline);

}  // namespace
