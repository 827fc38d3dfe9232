// Train movement at speed step 20: 1,000 running trains on a layout of
// about 200,000 track cells (500 loops of 150 x 50 cells, two trains each).
//
// BM_TrainTickRatio measures, in each iteration, a block of clock ticks
// with every train step registered and a bare loop over the same running
// trains that touches each record (a countdown decrement) the same number
// of times, and reports:
//   ratio               tick time per running train / bare-loop time per train
//   sim_seconds_per_s   simulated seconds per real second (100 ticks each)
//   bytes_per_train     heap bytes of a train record (cells, vehicles included)
//   bytes_per_cell      bytes of one covered-cell entry
// The hash of the final state is printed as a label so that runs can be
// compared for equal work.
//
// BM_StuckCheckCost runs the same field alternately with the stuck-train
// check off and on (blocks of 100 simulated seconds each) and reports
//   stuck_overhead      tick time with the check / without it - 1
//   waiting_trains      trains standing in a bucket at the end of a block (mean)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/format.h"
#include "layout/world.h"
#include "sim/clock.h"
#include "trains/start_example.h"
#include "trains/train_system.h"

namespace {

class BenchTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

struct Field {
  BenchTexts texts;
  velk::World world{texts};
  velk::TrainSystem trains{world};
  velk::Clock clock;
  // `loops` loops of w x h cells with `perLoop` trains each (by default
  // 1,000 trains on 500 long loops).
  explicit Field(int loops = 500, int perLoop = 2, int w = 150, int h = 50) {
    world.general.flags |= velk::kFlagFixedSeed;
    if (velk::buildLoopField(trains, loops, perLoop, w, h) != 0) std::abort();
    // Without their yard calls all 1,000 trains keep running.
    for (const auto& t : trains.trains()) {
      t->calls = {};
      t->departures = {};
    }
    trains.attachClock(clock);
    clock.set_speed(20);
    clock.forceRunning(true);
    // Until every train has left its yard and runs.
    for (int i = 0; i < 100 * 120; ++i) clock.clock_tick();
  }
  std::vector<velk::Train*> running() const {
    std::vector<velk::Train*> out;
    for (const auto& t : trains.trains()) {
      if (t->in == velk::Collection::Running) out.push_back(t.get());
    }
    return out;
  }
};

constexpr int kTicks = 1000;

void BM_TrainTicks(benchmark::State& state) {
  static Field f;
  for (auto _ : state) {
    for (int i = 0; i < kTicks; ++i) f.clock.clock_tick();
  }
  state.SetItemsProcessed(state.iterations() * kTicks);
  state.counters["running"] = static_cast<double>(f.trains.runningCount());
}
BENCHMARK(BM_TrainTicks)->Unit(benchmark::kMillisecond);

void BM_TrainTickRatio(benchmark::State& state) {
  static Field f;
  using Clk = std::chrono::steady_clock;
  double tickTime = 0, bareTime = 0, trainTicks = 0;
  for (auto _ : state) {
    size_t running = f.trains.runningCount();
    auto t0 = Clk::now();
    for (int i = 0; i < kTicks; ++i) f.clock.clock_tick();
    auto t1 = Clk::now();
    std::vector<velk::Train*> list = f.running();
    auto t2 = Clk::now();
    for (int i = 0; i < kTicks; ++i) {
      for (velk::Train* t : list) {
        t->countdown -= t->countdownStep;
        benchmark::DoNotOptimize(t->countdown);
      }
    }
    auto t3 = Clk::now();
    for (velk::Train* t : list) t->countdown += kTicks * t->countdownStep;
    tickTime += std::chrono::duration<double>(t1 - t0).count();
    bareTime += std::chrono::duration<double>(t3 - t2).count() * static_cast<double>(running) /
                static_cast<double>(std::max<size_t>(list.size(), 1));
    trainTicks += static_cast<double>(running) * kTicks;
  }
  state.counters["ratio"] = tickTime / bareTime;
  state.counters["sim_seconds_per_s"] = static_cast<double>(state.iterations()) * kTicks / 100.0 / tickTime;
  state.counters["ns_per_train_tick"] = tickTime * 1e9 / trainTicks;
  size_t cells = 0;
  for (const auto& t : f.trains.trains()) cells += t->cells.size();
  state.counters["bytes_per_train"] = static_cast<double>(f.trains.recordBytes()) / f.trains.trainCount();
  state.counters["bytes_per_cell"] = static_cast<double>(sizeof(velk::CellEntry));
  state.counters["cells_per_train"] = static_cast<double>(cells) / f.trains.trainCount();
  char label[40];
  std::snprintf(label, sizeof label, "hash %016llx", static_cast<unsigned long long>(f.trains.stateHash()));
  state.SetLabel(label);
}
BENCHMARK(BM_TrainTickRatio)->Unit(benchmark::kMillisecond);

void BM_StuckCheckCost(benchmark::State& state) {
  // Argument 0: the 1,000 trains of the other benchmarks; 1: 1,002 trains
  // six to a short loop (30 x 10 cells), where many stand behind each other.
  static Field sparse;
  static Field dense(167, 6, 30, 10);
  Field& f = state.range(0) == 0 ? sparse : dense;
  // This thread's processor time: the machine's other work does not count.
  auto cpu = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
  };
  constexpr int kBlock = 100 * 100;  // 100 simulated seconds
  double on = 0, off = 0, waiting = 0, checks = 0;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      f.trains.checkStuck = pass == 1;
      const double t0 = cpu();
      for (int i = 0; i < kBlock; ++i) f.clock.clock_tick();
      const double t1 = cpu();
      (pass == 1 ? on : off) += t1 - t0;
      if (pass == 1) {
        for (const auto& t : f.trains.trains()) waiting += t->in == velk::Collection::Bucket;
        ++checks;
      }
    }
  }
  f.trains.checkStuck = true;
  state.counters["stuck_overhead"] = on / off - 1.0;
  state.counters["waiting_trains"] = checks ? waiting / checks : 0;
}
BENCHMARK(BM_StuckCheckCost)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
