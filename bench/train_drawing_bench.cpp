// Drawing trains: a whole redraw of a 2560 x 1440 zoom-1 track view over a
// field of loops with about 200 trains in view, against the same redraw
// with the trains left out (the baseline of the ratio, measured in the same
// iteration). The graphics and vehicles are the program's own, from the
// build's program directory.
//
// Counters: ratio (redraw with trains / without), trains_in_view, and the
// piece-list builds per redraw (the lists are kept per train and cell step,
// so a redraw without movement builds none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "base/format.h"
#include "base/process.h"
#include "display/views.h"
#include "frame/options/options.h"
#include "layout/world.h"
#include "sim/clock.h"
#include "trains/start_example.h"
#include "trains/train_drawing.h"
#include "trains/train_system.h"
#include "vehicles/graphics.h"
#include "vehicles/vehicle_library.h"

namespace {

constexpr int kW = 2560, kH = 1440;
constexpr int kX = 996, kY = 996;

class BenchTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

struct Scene {
  BenchTexts texts;
  velk::World world{texts};
  velk::TrainSystem trains{world};
  velk::Clock clock;
  velk::GraphicSetTable graphics;
  velk::VehicleLibrary library{velk::executableDirectory() + "/../bin/"};
  std::unique_ptr<velk::Display> display;
  std::unique_ptr<velk::TrainPainter> painter;
  int inView = 0;
  bool ok = false;

  Scene() {
    const std::string dir = velk::executableDirectory() + "/../bin/";
    std::vector<velk::GraphicsProblem> problems;
    ok = velk::loadMainGraphics(dir, 1, graphics, problems) == 0;
    world.general.flags |= velk::kFlagFixedSeed;
    // 49 loops of 16 x 8 cells with six trains each; ten simulated minutes
    // bring the trains out of their yards.
    if (velk::buildLoopField(trains, 49, 6, 16, 8, &library) != 0) std::abort();
    trains.attachClock(clock);
    clock.forceRunning(true);
    for (int i = 0; i < 60000; ++i) clock.clock_tick();
    display = std::make_unique<velk::Display>(world.grid, graphics);
    display->settings.colours.setAll(velk::Options().colours);
    painter = std::make_unique<velk::TrainPainter>(trains, library);
    painter->attach(display.get());
    display->openView(0, velk::ViewKind::Track, 1);
    velk::View& v = *display->view(0);
    v.originX = kX;
    v.originY = kY;
    display->ResizeViewBuffers(0, kW, kH, true);
    for (const auto& t : trains.trains()) {
      if (t->cells.empty() || !t->cells.front().covers()) continue;
      const velk::CellEntry& h = t->cells.front();
      inView += h.x >= v.originX && h.x < v.originX + v.cellsWide && h.y >= v.originY && h.y < v.originY + v.cellsHigh;
    }
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_RedrawWithTrainsRatio(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("graphic packs not found beside the build's bench folder");
    return;
  }
  using Clk = std::chrono::steady_clock;
  double with = 0, without = 0;
  const int buildsBefore = s.painter->builds();
  for (auto _ : state) {
    auto t0 = Clk::now();
    s.display->setTrainDrawing(s.painter.get());
    s.display->RedrawViewRect(0, 0, 0, kH - 1, kW - 1);
    benchmark::DoNotOptimize(s.display->view(0)->pixels.data());
    auto t1 = Clk::now();
    s.display->setTrainDrawing(nullptr);
    s.display->RedrawViewRect(0, 0, 0, kH - 1, kW - 1);
    benchmark::DoNotOptimize(s.display->view(0)->pixels.data());
    auto t2 = Clk::now();
    with += std::chrono::duration<double>(t1 - t0).count();
    without += std::chrono::duration<double>(t2 - t1).count();
  }
  s.display->setTrainDrawing(s.painter.get());
  state.counters["ratio"] = without > 0 ? with / without : 0;
  state.counters["ms_with_trains"] = 1000 * with / double(state.iterations());
  state.counters["trains_in_view"] = s.inView;
  state.counters["piece_builds_per_redraw"] = double(s.painter->builds() - buildsBefore) / double(state.iterations());
}
BENCHMARK(BM_RedrawWithTrainsRatio)->Unit(benchmark::kMillisecond);

}  // namespace
