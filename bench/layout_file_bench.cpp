// Layout storage speed, as ratios against baselines measured in the same
// run: loading and saving a layout of four million non-empty cells against
// reading the file into memory and against the bare decompression; single
// cell get and set against a plain array.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/format.h"
#include "layout/layout_file.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchTexts : public velk::TextSource {
 public:
  std::u16string text(uint32_t n) const override { return velk::format(u"?@F%u", n); }
};

// kSide 2048 gives 2048 × 2048 = 4,194,304 cells on level 0, the "four million"; kX0 = kY0 = 16384
// − 1024 = 15360, so the filled square spans 15360..17407 and is centred on 16384.
constexpr int kSide = 2048;
constexpr int kX0 = 16384 - kSide / 2, kY0 = 16384 - kSide / 2;

// Mixed track on level 0: straight runs, curves and switches in a pattern
// that repeats irregularly, plus sparse content on the lower levels.
void fillLayout(velk::World& w) {
  // The fixed seed gives the same layout, and so the same file, on every run.
  std::mt19937 rng(11);
  for (int y = 0; y < kSide; ++y) {
    // Each row starts with y % 4. About one cell in 16 switches to a new word below 180, so equal
    // words form runs between the switches.
    uint16_t word = static_cast<uint16_t>(y % 4);
    for (int x = 0; x < kSide; ++x) {
      if (rng() % 16 == 0) word = static_cast<uint16_t>(rng() % 180);
      w.grid.set(kX0 + x, kY0 + y, 0, word);
    }
  }
  // Levels −1 to −4 get 20,000 random writes each. A repeated position just overwrites, so each
  // level holds at most 20,000 set cells.
  for (int level = -1; level >= -4; --level) {
    for (int i = 0; i < 20000; ++i) {
      w.grid.set(kX0 + static_cast<int>(rng() % kSide), kY0 + static_cast<int>(rng() % kSide), level,
                 static_cast<uint16_t>(rng() % 2 ? velk::kCellSeeThrough : 0x0101));
    }
  }
}

// The members start in declaration order, not in the order of the initialiser list. texts must
// come before world, and slots, dirs and settings before io, because those constructors take them.
struct Fixture {
  Fixture() : world(texts), io(slots, dirs, settings) {
    fillLayout(world);
    // The process id keeps benchmark runs that share /tmp from writing the same file.
    path = "/tmp/velk-bench-" + std::to_string(::getpid()) + ".nt3";
    dirs.dirs[velk::kPathLayouts] = "/tmp";
    velk::writeLayout(world, io, path);
    std::ifstream f(path, std::ios::binary);
    // The written file is kept in memory. Its size feeds the file_MiB counter, and its bytes are
    // what BM_SaveLayout writes as its baseline.
    file.assign(std::istreambuf_iterator<char>(f), {});
    // Offset of the body handed to expandBytes: seven bytes past the first 0x1A byte of the file.
    bodyStart = static_cast<size_t>(std::find(file.begin(), file.end(), 0x1A) - file.begin()) + 7;
  }
  ~Fixture() { std::remove(path.c_str()); }
  BenchTexts texts;
  velk::World world;
  velk::PathDirs dirs;
  velk::FileSlots slots;
  velk::LayoutFileSettings settings;
  velk::LayoutIo io;
  std::string path;
  std::vector<uint8_t> file;
  size_t bodyStart = 0;
};

// The fixture is a function-local static, built on the first call. Each benchmark calls this
// before its timed loop, so filling and writing the layout is never measured, and the file is
// removed at program exit.
Fixture& fixture() {
  static Fixture f;
  return f;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Reads in 64 KiB chunks until fread returns 0. This is the plain-read baseline for loading.
std::vector<uint8_t> readWhole(const std::string& path) {
  std::vector<uint8_t> data;
  FILE* f = std::fopen(path.c_str(), "rb");
  uint8_t buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

void BM_LoadLayout(benchmark::State& state) {
  Fixture& fx = fixture();
  BenchTexts texts;
  // The world w is reused by every iteration, so from the second load on, readLayout replaces
  // contents it loaded before.
  velk::World w(texts);
  double load = 0, read = 0, expand = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    velk::LoadReport report;
    int r = velk::readLayout(w, fx.io, fx.path, report);
    auto t1 = Clock::now();
    std::vector<uint8_t> data = readWhole(fx.path);
    auto t2 = Clock::now();
    std::vector<uint8_t> plain;
    velk::expandBytes(data.data() + fx.bodyStart, data.size() - fx.bodyStart, plain);
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(plain.data());
    load += seconds(t1 - t0);
    read += seconds(t2 - t1);
    expand += seconds(t3 - t2);
  }
  state.counters["file_MiB"] = static_cast<double>(fx.file.size()) / (1 << 20);
  // ratio_vs_decompress divides by read plus expand, the least any loader must do. For example, a
  // load of 300 ms against a read of 20 ms and an expansion of 80 ms gives 15 and 3.
  state.counters["ratio_vs_file_read"] = load / read;
  state.counters["ratio_vs_decompress"] = load / (read + expand);
}
// Three fixed iterations, since each load or save handles about four million cells.
BENCHMARK(BM_LoadLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveLayout(benchmark::State& state) {
  Fixture& fx = fixture();
  std::string out = fx.path + ".out";
  std::string copy = fx.path + ".copy";
  double save = 0, write = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    int r = velk::writeLayout(fx.world, fx.io, out);
    auto t1 = Clock::now();
    // Baseline: writing the same bytes as they are.
    FILE* f = std::fopen(copy.c_str(), "wb");
    std::fwrite(fx.file.data(), 1, fx.file.size(), f);
    // The flush moves the stdio buffer into the file so that the following fsync covers every
    // byte.
    std::fflush(f);
    ::fsync(fileno(f));
    std::fclose(f);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(r);
    save += seconds(t1 - t0);
    write += seconds(t2 - t1);
  }
  // Both outputs are removed only after the loop, so each iteration overwrites the previous one's
  // files.
  std::remove(out.c_str());
  std::remove(copy.c_str());
  state.counters["ratio_vs_file_write"] = save / write;
}
BENCHMARK(BM_SaveLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

// Random positions inside the filled area.
std::vector<std::pair<int, int>> positions() {
  // Seed 5 gives 1,048,576 pairs, each coordinate in 0..2047. kX0 and kY0 are added at use.
  std::mt19937 rng(5);
  std::vector<std::pair<int, int>> p(1 << 20);
  for (auto& q : p) q = {static_cast<int>(rng() % kSide), static_cast<int>(rng() % kSide)};
  return p;
}

void BM_GetCell(benchmark::State& state) {
  Fixture& fx = fixture();
  auto pos = positions();
  // A flat array with the same 2048 × 2048 cells, filled with 1 and indexed y × kSide + x.
  std::vector<uint16_t> plain(static_cast<size_t>(kSide) * kSide, 1);
  double grid = 0, array = 0;
  for (auto _ : state) {
    uint32_t sum = 0;
    auto t0 = Clock::now();
    // Both loops add into one sum that goes to DoNotOptimize, so neither loop can be dropped.
    for (auto [x, y] : pos) sum += fx.world.grid.get(kX0 + x, kY0 + y, 0);
    auto t1 = Clock::now();
    for (auto [x, y] : pos) sum += plain[static_cast<size_t>(y) * kSide + x];
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(sum);
    grid += seconds(t1 - t0);
    array += seconds(t2 - t1);
  }
  state.counters["ratio_vs_array"] = grid / array;
}
BENCHMARK(BM_GetCell)->Unit(benchmark::kMillisecond);

void BM_SetCell(benchmark::State& state) {
  Fixture& fx = fixture();
  auto pos = positions();
  std::vector<uint16_t> plain(static_cast<size_t>(kSide) * kSide, 1);
  double grid = 0, array = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // Writes x & 7 (0..7) into the fixture's shared world, so any benchmark run after this one
    // sees the changed level 0.
    for (auto [x, y] : pos) fx.world.grid.set(kX0 + x, kY0 + y, 0, static_cast<uint16_t>(x & 7));
    auto t1 = Clock::now();
    for (auto [x, y] : pos) plain[static_cast<size_t>(y) * kSide + x] = static_cast<uint16_t>(x & 7);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(plain.data());
    grid += seconds(t1 - t0);
    array += seconds(t2 - t1);
  }
  state.counters["ratio_vs_array"] = grid / array;
}
BENCHMARK(BM_SetCell)->Unit(benchmark::kMillisecond);

}  // namespace
