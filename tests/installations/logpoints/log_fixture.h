// Helpers of the log tests: a temporary folder, a file size limit that
// stands in for a full disk, the columns of a line, and a World with
// trains, installations and log points that reads the program's texts.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/utf.h"
#include "frame/texts/texts.h"
#include "installations/installations.h"
#include "installations/logpoints/log_points.h"
#include "sim/clock.h"
#include "trains/train_system.h"

namespace velk::test {

namespace fs = std::filesystem;

inline std::vector<std::u16string> columns(const std::u16string& line, char16_t sep) {
  std::vector<std::u16string> out(1);
  for (char16_t c : line) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a UTF-8 log file without their line breaks.
inline std::vector<std::u16string> readLines(const fs::path& p) {
  std::vector<std::u16string> out;
  const std::string all = readFile(p);
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find("\r\n", at);
    if (end == std::string::npos) end = all.size();
    out.push_back(u16(all.substr(at, end - at)));
    at = end + 2;
  }
  return out;
}

// Limits the size of files this process writes while it lives.
struct FileSizeLimit {
  rlimit old{};
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit r = old;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/velk_logXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string folder() const { return path.string() + "/"; }
};

// Worlds made after this carry trains, installations and log points.
struct EveryWorldLogs {
  EveryWorldLogs() { attachInstallationsToEveryWorld(); }
};

struct LogWorld : EveryWorldLogs {
  Texts texts;
  bool textsLoaded = texts.loadLanguageFile(u"velk.lng", LanguageKind::Primary, u16(VELK_SOURCE_DIR "/data/")) == 0;
  World world{texts};
  TrainSystem& trains = *trainsOf(world);
  Installations& inst = *installationsOf(world);
  LogPoints& log = *logPointsOf(world);
  Clock clock;
  std::vector<std::pair<int, int>> failures;  // message and text numbers
  LogWorld() {
    world.general.flags |= kFlagFixedSeed;
    log.clock = &clock;
    log.onFailure = [this](int n, int text, const std::u16string&) { failures.emplace_back(n, text); };
    log.wallClock = [] { return std::time_t(1700000000); };
  }
  void attachClock() {
    trains.attachClock(clock);
    clock.forceRunning(true);
  }
  void seconds(int n) {
    for (int i = 0; i < n * 100; ++i) clock.clock_tick();
  }
};

}  // namespace velk::test
