// The synthesised sounds: no constant offset, the electronic crossing bell
// free of folded harmonics and as loud as the struck ones, and a brake
// sound that dies away instead of ending in a burst of hiss.
#include "synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> make(const std::string& name, int ms) {
  std::vector<float> b(size_t(ms) * mks::kRate / 1000);
  EXPECT_TRUE(mks::synthesise(name, b)) << name;
  return b;
}

double mean(const std::vector<float>& b, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, b.size());
  double s = 0;
  for (size_t i = from; i < to; ++i) s += b[i];
  return to > from ? s / double(to - from) : 0;
}

double rms(const std::vector<float>& b, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, b.size());
  double s = 0;
  for (size_t i = from; i < to; ++i) s += double(b[i]) * b[i];
  return to > from ? std::sqrt(s / double(to - from)) : 0;
}

// Power at one frequency over a Hann-windowed stretch (Goertzel).
double power(const std::vector<float>& b, size_t from, size_t to, double f) {
  const double w = 2 * kPi * f / mks::kRate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = from; i < to; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * kPi * double(i - from) / double(to - from - 1));
    const double s0 = b[i] * hann + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

TEST(Sounds, NoSoundHasAConstantOffset) {
  // Every sound of the shipped list, at its length.
  std::ifstream skf(std::string(VELK_SOURCE_DIR) + "/data/velk.skf");
  int checked = 0;
  for (std::string line; std::getline(skf, line);) {
    if (line.rfind("nr=", 0) != 0) continue;
    const size_t comma = line.find(','), quote = line.find('"');
    if (quote == std::string::npos) continue;
    const int ms = std::stoi(line.substr(comma + 1));
    const std::string name = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
    const std::vector<float> b = make(name, ms);
    EXPECT_LT(std::fabs(mean(b)), 0.002) << name;
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

TEST(Sounds, TheElectronicCrossingBellIsCleanAndNoLouderThanTheOthers) {
  const std::vector<float> bell3 = make("lc_bell3", 1000);
  const double others = (rms(make("lc_bell1", 1000)) + rms(make("lc_bell2", 1000))) / 2;
  EXPECT_LT(std::fabs(20 * std::log10(rms(bell3) / others)), 3.0);
  // The first beep: its 880 Hz tone against 7090 Hz, where the 17th
  // harmonic of a hard square wave folds back to.
  const size_t from = size_t(0.01 * mks::kRate), to = size_t(0.13 * mks::kRate);
  EXPECT_LT(power(bell3, from, to, 7090) / power(bell3, from, to, 880), 1e-4);
}

TEST(Sounds, TheBrakesDieAway) {
  const std::vector<float> b = make("arrive_brakes", 2000);
  const size_t window = size_t(0.05 * mks::kRate);
  // In the second half no stretch of 50 ms is more than twice as loud as
  // the one before it, and the end is near silence.
  for (size_t at = b.size() / 2; at + window <= b.size(); at += window)
    EXPECT_LT(rms(b, at, at + window), 2 * rms(b, at - window, at) + 1e-3) << at;
  EXPECT_LT(rms(b, b.size() - 2 * window, b.size()), 0.1 * rms(b));
}

}  // namespace
