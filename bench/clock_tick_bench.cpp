// The bare clock tick at speed step 20 (every call a tick, nothing
// registered in the schedule) against an empty loop of the same count.
// BM_TickRatio reports the ratio directly (counter "ratio": time of the
// ticks / time of the empty loop, both measured in each iteration).
#include <benchmark/benchmark.h>

#include <chrono>

#include "sim/clock.h"

namespace {

constexpr int64_t kCount = 1 << 20;

void BM_EmptyLoop(benchmark::State& state) {
  for (auto _ : state) {
    for (int64_t i = 0; i < kCount; ++i) benchmark::DoNotOptimize(i);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_EmptyLoop);

void BM_ClockTickStep20(benchmark::State& state) {
  velk::Clock clock;
  clock.set_speed(20);
  clock.forceRunning(true);
  for (auto _ : state) {
    for (int64_t i = 0; i < kCount; ++i) {
      clock.clock_tick();
      benchmark::DoNotOptimize(i);
    }
  }
  benchmark::DoNotOptimize(clock.elapsed_minutes);
  state.SetItemsProcessed(state.iterations() * kCount);  // ticks per second
}
BENCHMARK(BM_ClockTickStep20);

// The throttled path of timing mode V (step 15): a compare and a decrement.
void BM_ClockThrottledCall(benchmark::State& state) {
  velk::Clock clock;
  clock.set_speed(15);
  clock.setTimingMode(velk::TimingMode::Free);
  clock.forceRunning(true);
  for (auto _ : state) {
    for (int64_t i = 0; i < kCount; ++i) {
      clock.clock_tick();
      benchmark::DoNotOptimize(i);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ClockThrottledCall);

void BM_TickRatio(benchmark::State& state) {
  velk::Clock clock;
  clock.set_speed(20);
  clock.forceRunning(true);
  using Clk = std::chrono::steady_clock;
  double ticks = 0, empty = 0;
  for (auto _ : state) {
    auto t0 = Clk::now();
    for (int64_t i = 0; i < kCount; ++i) benchmark::DoNotOptimize(i);
    auto t1 = Clk::now();
    for (int64_t i = 0; i < kCount; ++i) {
      clock.clock_tick();
      benchmark::DoNotOptimize(i);
    }
    auto t2 = Clk::now();
    empty += std::chrono::duration<double>(t1 - t0).count();
    ticks += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = empty > 0 ? ticks / empty : 0;
  state.counters["ticks_per_s"] = ticks > 0 ? double(state.iterations()) * kCount / ticks : 0;
}
BENCHMARK(BM_TickRatio);

}  // namespace
