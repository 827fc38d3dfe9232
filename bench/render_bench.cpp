// Drawing a view: a whole redraw of a full-HD zoom-1 track view of a dense
// layout against a memcpy of the same frame (the baseline of the ratio),
// and the cost of one RedrawCell (the cell and the cells that show parts of
// it). The graphics are the program's own packs from the build's program
// directory.
//
// Memory: a view holds its pixel buffer and nothing per cell of the layout;
// the counters report the bytes of six full-HD views and of the unpacked
// pictures the drawing keeps.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/process.h"
#include "display/views.h"
#include "frame/options/options.h"
#include "layout/grid.h"
#include "vehicles/graphics.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kX = 16000, kY = 16000;

// A layout with every cell of the view in use: tracks of several kinds
// with switches and signals, graphic symbols, landscape and diagonals.
void fillDense(velk::TrackGrid& g) {
  static const int kKinds[] = {0, 1024, 4096, 7168, 12288, 2048};
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 72; ++x) {
      int w;
      switch (y % 6) {
        case 0: w = kKinds[(x / 12) % 6] + (x % 12 == 5 ? 442 : 0); break;
        case 1: w = (x % 9 == 4) ? 48 : 0; break;
        case 2: w = 3; break;
        case 3: w = 12800 + 2 * (x % 24); break;
        case 4: w = 0xD900 + 2 * (x % 18); break;
        default: w = 1024 + (x % 3 == 0 ? 266 : 0); break;
      }
      g.set(kX + x, kY + y, 0, uint16_t(w));
    }
  }
}

struct Scene {
  velk::TrackGrid grid;
  velk::GraphicSetTable graphics;
  std::unique_ptr<velk::Display> display;
  bool ok = false;

  Scene() {
    const std::string dir = velk::executableDirectory() + "/../bin/";
    std::vector<velk::GraphicsProblem> problems;
    ok = velk::loadMainGraphics(dir, 1, graphics, problems) == 0;
    fillDense(grid);
    display = std::make_unique<velk::Display>(grid, graphics);
    display->settings.colours.setAll(velk::Options().colours);
    display->openView(0, velk::ViewKind::Track, 1);
    velk::View& v = *display->view(0);
    v.originX = kX;
    v.originY = kY;
    display->ResizeViewBuffers(0, kW, kH, true);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint32_t> a(size_t(kW) * kH, 0x123456), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size() * sizeof(uint32_t)));
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_FullRedrawZoom1(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("graphic packs not found beside the build's bench folder");
    return;
  }
  for (auto _ : state) {
    s.display->RedrawViewRect(0, 0, 0, kH - 1, kW - 1);
    benchmark::DoNotOptimize(s.display->view(0)->pixels.data());
  }
  const velk::View& v = *s.display->view(0);
  state.counters["cells"] = double(v.cellsWide + 1) * (v.cellsHigh + 1);
  state.counters["view_buffer_MiB"] = double(v.pixels.capacity() * 4) / (1 << 20);
  state.counters["six_views_MiB"] = 6.0 * double(v.pixels.capacity() * 4) / (1 << 20);
  state.counters["picture_cache_MiB"] = double(s.display->pictureCacheBytes()) / (1 << 20);
}
BENCHMARK(BM_FullRedrawZoom1)->Unit(benchmark::kMicrosecond);

void BM_RedrawCell(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("graphic packs not found beside the build's bench folder");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    s.display->RedrawCell(kX + 5 + (i % 50), kY + 5 + (i / 50) % 50, 0, velk::kRedrawAll);
    ++i;
  }
}
BENCHMARK(BM_RedrawCell)->Unit(benchmark::kMicrosecond);

}  // namespace
