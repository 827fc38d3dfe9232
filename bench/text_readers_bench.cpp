// Reading the two big text files of the program, as ratios against reading
// the same file into memory in the same run: a full primary language file
// (40,000 texts of 248 characters, about 10 MB) and an options file of
// 100,000 keys. Both readers must stay linear in the size of the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/utf.h"
#include "frame/options/ini_file.h"
#include "frame/options/options.h"
#include "frame/texts/texts.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The process id plus a name keeps concurrent runs apart.
std::string tempPath(const char* name) { return "/tmp/velk-bench-" + std::to_string(::getpid()) + "-" + name; }

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Reads in 64 KiB chunks until fread returns 0. This is the plain-read baseline both benchmarks
// divide by.
std::string readFile(const std::string& path) {
  std::string data;
  FILE* f = std::fopen(path.c_str(), "rb");
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  std::fclose(f);
  return data;
}

// Built once through files() before the first timed loop; both files are deleted at program exit.
struct Files {
  Files() {
    // Language file: numbers 800.. in steps, each text 248 characters.
    std::string lng;
    // Each line holds 3–5 digits, a tab, 248 characters and CRLF, about 256 bytes. 40,000 lines
    // make about 10.2 MB, under the 11,534,336 reserved, so the string never reallocates.
    lng.reserve(11u << 20);
    std::string text(248, 'x');
    for (int i = 0; i < 40000; ++i) {
      // Only k = 0, 31, …, 217 are set (8 positions), from i and k, so consecutive texts differ.
      for (int k = 0; k < 248; k += 31) text[k] = static_cast<char>('a' + (i + k) % 26);
      // Text numbers run from 800 to 40,799.
      lng += std::to_string(800 + i) + "\t" + text + "\r\n";
    }
    languagePath = tempPath("texts.lng");
    writeFile(languagePath, lng);
    languageBytes = lng.size();
    // Options file: the section of the current version and 100,000 keys.
    std::string ini = "[VELK_386]\r\n";
    // Values reach "value 699993" for i = 99,999, well inside int.
    for (int i = 0; i < 100000; ++i) ini += "Key" + std::to_string(i) + "=value " + std::to_string(i * 7) + "\r\n";
    optionsPath = tempPath("options.ini");
    writeFile(optionsPath, ini);
    optionsBytes = ini.size();
  }
  ~Files() {
    std::remove(languagePath.c_str());
    std::remove(optionsPath.c_str());
  }
  std::string languagePath, optionsPath;
  size_t languageBytes = 0, optionsBytes = 0;
};

Files& files() {
  static Files f;
  return f;
}

void BM_LanguageFile(benchmark::State& state) {
  Files& f = files();
  double load = 0, read = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // texts is destroyed at the end of the iteration, after t2, so its teardown falls in neither
    // timed span.
    velk::Texts texts;
    int r = texts.loadLanguageFile(velk::utf8ToUtf16(f.languagePath), velk::LanguageKind::Primary, u"");
    auto t1 = Clock::now();
    std::string bytes = readFile(f.languagePath);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(bytes.data());
    load += seconds(t1 - t0);
    read += seconds(t2 - t1);
  }
  state.counters["file_MB"] = static_cast<double>(f.languageBytes) / 1e6;
  // Mean seconds per load, next to the ratio.
  state.counters["load_s"] = load / static_cast<double>(state.iterations());
  state.counters["ratio_vs_file_read"] = load / read;
}
BENCHMARK(BM_LanguageFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OptionsFile(benchmark::State& state) {
  Files& f = files();
  double load = 0, read = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    velk::IniFile ini;
    int r = velk::IniFile::load(velk::utf8ToUtf16(f.optionsPath), ini);
    velk::Options options;
    // Both result codes go into r, so DoNotOptimize keeps the file load and the options read.
    r += options.read(ini);
    auto t1 = Clock::now();
    std::string bytes = readFile(f.optionsPath);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(bytes.data());
    load += seconds(t1 - t0);
    read += seconds(t2 - t1);
  }
  // Matches the 100,000 keys written in Files.
  state.counters["keys"] = 100000;
  state.counters["load_s"] = load / static_cast<double>(state.iterations());
  state.counters["ratio_vs_file_read"] = load / read;
}
BENCHMARK(BM_OptionsFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
