#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

namespace mks {

namespace {

constexpr double kPi = 3.14159265358979323846;
using Buf = std::vector<float>;

double seconds(const Buf& b) { return static_cast<double>(b.size()) / kRate; }

// A fixed noise source so every build writes the same files.
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed) {}
  double next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (s & 0xFFFFFF) / double(0x800000) - 1.0;
  }
};

// Linear attack and release inside the length.
double ar(double t, double attack, double release, double total) {
  double g = 1.0;
  if (attack > 0 && t < attack) g = t / attack;
  if (release > 0 && t > total - release) g = std::min(g, std::max(0.0, (total - t) / release));
  return g;
}

// A tone with harmonics of falling weight (a reed or horn colour).
double reed(double phase, int harmonics, double tilt) {
  double v = 0, w = 1;
  for (int h = 1; h <= harmonics; ++h, w *= tilt) v += w * std::sin(2 * kPi * h * phase);
  return v;
}

// A struck bell at time `t` after the strike: inharmonic partials that fade.
double bell(double t, double f, double decay) {
  if (t < 0) return 0;
  static const double ratio[] = {1.0, 2.01, 2.76, 5.40, 8.93};
  static const double weight[] = {1.0, 0.6, 0.45, 0.25, 0.12};
  double v = 0;
  for (int i = 0; i < 5; ++i) v += weight[i] * std::sin(2 * kPi * f * ratio[i] * t) * std::exp(-t * (1 + i) / decay);
  return v * std::min(1.0, t * 2000);
}

// One-pole low pass, in place.
void lowPass(Buf& b, double cutoff) {
  const double a = 1 - std::exp(-2 * kPi * cutoff / kRate);
  double y = 0;
  for (float& s : b) {
    y += a * (s - y);
    s = static_cast<float>(y);
  }
}
void highPass(Buf& b, double cutoff) {
  Buf low = b;
  lowPass(low, cutoff);
  for (size_t i = 0; i < b.size(); ++i) b[i] -= low[i];
}

// Runs f(t, i) for every sample and stores its value.
void fill(Buf& b, const std::function<double(double)>& f) {
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>(f(static_cast<double>(i) / kRate));
}

void click(Buf& b) {
  Noise n(1);
  fill(b, [&](double t) { return (0.6 * std::sin(2 * kPi * 2200 * t) + 0.4 * n.next()) * std::exp(-t / 0.005); });
}

// Chimes: notes struck one after another.
void notes(Buf& b, std::vector<double> freqs, double gap, double decay) {
  fill(b, [&](double t) {
    double v = 0;
    for (size_t k = 0; k < freqs.size(); ++k) {
      const double tk = t - k * gap;
      if (tk >= 0)
        v += std::sin(2 * kPi * freqs[k] * tk) * std::exp(-tk / decay) +
             0.3 * std::sin(2 * kPi * 2 * freqs[k] * tk) * std::exp(-tk / (decay / 2));
    }
    return v * ar(t, 0.002, 0.05, seconds(b));
  });
}

void gong(Buf& b) {
  static const double f[] = {98, 161.5, 227, 289, 371, 463, 597};
  fill(b, [&](double t) {
    double v = 0;
    for (int i = 0; i < 7; ++i)
      v += std::sin(2 * kPi * f[i] * t + 0.3 * std::sin(2 * kPi * 0.7 * t)) * std::exp(-t * (0.6 + 0.35 * i)) /
           (1 + 0.3 * i);
    return v * std::min(1.0, t * 300) * ar(t, 0, 0.2, seconds(b));
  });
}

// Horns: sustained reed tones; a list of notes, each for a part of the length.
void horn(Buf& b, std::vector<std::vector<double>> parts, int harmonics, double tilt, double vibrato) {
  const double total = seconds(b), part = total / parts.size();
  double phase[8] = {0};
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const size_t p = std::min(parts.size() - 1, static_cast<size_t>(t / part));
    const double local = t - p * part;
    double v = 0;
    for (size_t k = 0; k < parts[p].size(); ++k) {
      phase[k] += parts[p][k] * (1 + vibrato * std::sin(2 * kPi * 5.5 * t)) / kRate;
      v += reed(phase[k], harmonics, tilt);
    }
    b[i] = static_cast<float>(v * ar(local, 0.03, 0.04, part) / parts[p].size());
  }
}

void steamWhistle(Buf& b) {
  horn(b, {{587, 740, 880}}, 3, 0.25, 0.002);
  Noise n(7);
  Buf breath(b.size());
  for (float& s : breath) s = static_cast<float>(n.next());
  // A breathy band around the whistle's pitches.
  for (int k = 0; k < 2; ++k) {
    highPass(breath, 500);
    lowPass(breath, 1200);
  }
  for (size_t i = 0; i < b.size(); ++i)
    b[i] += 0.6f * breath[i] * static_cast<float>(ar(double(i) / kRate, 0.05, 0.1, seconds(b)));
}

// Strikes of a bell at a fixed interval.
void strikes(Buf& b, double f, double every, double decay) {
  fill(b, [&](double t) {
    double v = 0;
    for (double s = 0; s <= t; s += every) v += bell(t - s, f, decay);
    return v * ar(t, 0, 0.03, seconds(b));
  });
}

void runElectric(Buf& b) {
  Noise n(3);
  Buf rumble(b.size());
  for (float& s : rumble) s = static_cast<float>(n.next());
  lowPass(rumble, 300);
  lowPass(rumble, 300);
  fill(b, [&](double t) {
    const double whine = 620 + 40 * t;
    return 0.25 * reed(100 * t, 4, 0.5) + 0.35 * std::sin(2 * kPi * whine * t) +
           0.3 * std::sin(2 * kPi * whine * 1.5 * t);
  });
  for (size_t i = 0; i < b.size(); ++i)
    b[i] = static_cast<float>((b[i] + 4 * rumble[i]) * ar(double(i) / kRate, 0.15, 0.15, seconds(b)));
}

void runDiesel(Buf& b) {
  Noise n(4);
  Buf noise(b.size());
  for (float& s : noise) s = static_cast<float>(n.next());
  lowPass(noise, 400);
  lowPass(noise, 400);
  fill(b, [&](double t) {
    // Firing pulses at 36 per second with a rough harmonic body.
    const double beat = std::fmod(t * 36, 1.0);
    return std::exp(-beat * 6) * reed(72 * t, 8, 0.7);
  });
  for (int k = 0; k < 3; ++k) lowPass(b, 700);  // a low, muffled engine
  for (size_t i = 0; i < b.size(); ++i)
    b[i] = static_cast<float>((b[i] + 3 * noise[i]) * ar(double(i) / kRate, 0.1, 0.1, seconds(b)));
}

void runSteam(Buf& b) {
  Noise n(5);
  fill(b, [&](double t) {
    const double beat = std::fmod(t * 4, 1.0) / 4;  // four chuffs a second
    return n.next() * std::exp(-beat / 0.045) * (beat < 0.005 ? beat / 0.005 : 1);
  });
  highPass(b, 400);
  lowPass(b, 4000);
}

void departWhistle(Buf& b) {
  // A guard's pea whistle: two trilled blasts.
  const double total = seconds(b);
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = double(i) / kRate;
    const double blast = t < total * 0.3   ? ar(t, 0.02, 0.03, total * 0.3)
                         : t > total * 0.4 ? ar(t - total * 0.4, 0.02, 0.08, total * 0.6)
                                           : 0;
    phase += (2900 + 250 * std::sin(2 * kPi * 32 * t)) / kRate;
    b[i] = static_cast<float>(blast * (0.8 * std::sin(2 * kPi * phase) + 0.15 * std::sin(4 * kPi * phase)));
  }
}

void departChime(Buf& b) {
  // Door warning: three short beeps.
  fill(b, [&](double t) {
    const double beat = std::fmod(t, 0.3);
    const bool on = t < 0.9 && beat < 0.18;
    return on ? std::sin(2 * kPi * 1250 * t) * ar(beat, 0.005, 0.01, 0.18) : 0.0;
  });
}

void brakes(Buf& b) {
  Noise n(6);
  const double total = seconds(b);
  Buf hiss(b.size());
  for (float& s : hiss) s = static_cast<float>(n.next());
  highPass(hiss, 2000);
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = double(i) / kRate;
    const double squealEnd = total * 0.65;
    double v = 0;
    if (t < squealEnd) {
      phase += (2400 + 300 * t / squealEnd + 40 * std::sin(2 * kPi * 9 * t)) / kRate;
      v += 0.6 * std::sin(2 * kPi * phase) * ar(t, 0.15, 0.1, squealEnd);
    }
    // The air hiss rises softly while the squeal fades and dies away
    // slowly: a brake that eases off, not a burst at the end.
    const double hissStart = total * 0.55;
    if (t > hissStart) {
      const double u = t - hissStart;
      v += 0.45 * hiss[i] * std::exp(-u / (total * 0.25)) * ar(u, 0.15, total * 0.2, total - hissStart);
    }
    b[i] = static_cast<float>(v);
  }
}

void airRelease(Buf& b) {
  Noise n(8);
  fill(b, [&](double t) { return n.next() * ar(t, 0.01, seconds(b) * 0.7, seconds(b)); });
  highPass(b, 1500);
}

void beeper(Buf& b) {
  // An electronic crossing bell: beeps of a square-like tone made of its odd
  // harmonics below the Nyquist frequency only (a hard square wave would
  // fold its upper harmonics back into the audible band).
  constexpr double f = 880;
  fill(b, [&](double t) {
    const double beat = std::fmod(t, 0.25);
    if (beat >= 0.14) return 0.0;
    double v = 0;
    for (int h = 1; h * f < kRate / 2.0 * 0.9; h += 2) v += std::sin(2 * kPi * h * f * t) / h;
    return v * ar(beat, 0.005, 0.01, 0.14);
  });
}

void splash(Buf& b) {
  Noise n(9);
  Buf body(b.size());
  for (float& s : body) s = static_cast<float>(n.next());
  lowPass(body, 1200);
  Noise drops(10);
  std::vector<std::pair<double, double>> d;  // time, pitch of droplets
  for (int k = 0; k < 14; ++k)
    d.push_back({0.1 + 0.6 * (drops.next() * 0.5 + 0.5), 1200 + 1500 * (drops.next() * 0.5 + 0.5)});
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = double(i) / kRate;
    double v = 3 * body[i] * std::exp(-t / 0.15) * std::min(1.0, t * 200);
    for (auto [at, f] : d)
      if (t >= at) v += 0.3 * std::sin(2 * kPi * f * (t - at) * (1 + 2 * (t - at))) * std::exp(-(t - at) / 0.02);
    b[i] = static_cast<float>(v);
  }
}

void bird(Buf& b) {
  // Chirps: quick upward sweeps in two phrases.
  const double starts[] = {0.0, 0.12, 0.24, 0.6, 0.7, 0.8, 0.9};
  fill(b, [&](double t) {
    double v = 0;
    for (double s : starts) {
      const double u = t - s;
      if (u >= 0 && u < 0.08) {
        const double f = 3200 + 14000 * u;  // sweep up to about 4.3 kHz
        v += std::sin(2 * kPi * (3200 * u + 7000 * u * u)) * std::sin(kPi * u / 0.08) * (f > 0 ? 1 : 0);
      }
    }
    return v;
  });
}

}  // namespace

void normalise(Buf& b, float peak) {
  float m = 0;
  for (float s : b) m = std::max(m, std::fabs(s));
  if (m <= 0) return;
  for (float& s : b) s *= peak / m;
}

void makeFar(Buf& b) {
  lowPass(b, 900);
  lowPass(b, 900);
  normalise(b, 0.25f);
}

// Takes away any constant offset (the speaker's cone would sit off its rest):
// a gentle high pass far below what the sounds hold.
void removeOffset(Buf& b) { highPass(b, 20); }

// The level of a sound of steady loudness is set by its RMS, so that it
// sounds as loud as its decaying neighbours (peaks would make it louder).
void toRms(Buf& b, double rms) {
  double sum = 0;
  for (float s : b) sum += double(s) * s;
  if (sum <= 0) return;
  const float k = static_cast<float>(rms / std::sqrt(sum / b.size()));
  for (float& s : b) s *= k;
}

bool synthesise(const std::string& name, Buf& b) {
  static const std::map<std::string, std::function<void(Buf&)>> recipes = {
      {"click", click},
      {"chime1", [](Buf& b) { notes(b, {1047}, 0, 0.25); }},
      {"chime2",
       [](Buf& b) {
         notes(b, {784, 659}, 0.25, 0.2);
       }},
      {"chime3",
       [](Buf& b) {
         notes(b, {523, 659, 784}, 0.2, 0.2);
       }},
      {"gong", gong},
      {"horn_twotone",
       [](Buf& b) {
         horn(b, {{370}, {294}}, 10, 0.75, 0.0);
       }},
      {"horn_single", [](Buf& b) { horn(b, {{311}}, 10, 0.75, 0.0); }},
      {"horn_diesel",
       [](Buf& b) {
         horn(b, {{311, 370, 466}}, 8, 0.7, 0.003);
       }},
      {"whistle_steam", steamWhistle},
      {"tram_gong", [](Buf& b) { strikes(b, 1100, 0.3, 0.25); }},
      {"horn_bus",
       [](Buf& b) {
         horn(b, {{400, 500}}, 12, 0.85, 0.0);
       }},
      {"horn_ship", [](Buf& b) { horn(b, {{110}}, 14, 0.8, 0.001); }},
      {"bell_loco", [](Buf& b) { strikes(b, 700, 0.75, 0.5); }},
      {"bell_tram", [](Buf& b) { strikes(b, 1500, 0.15, 0.08); }},
      {"run_electric", runElectric},
      {"run_diesel", runDiesel},
      {"run_steam", runSteam},
      {"depart_whistle", departWhistle},
      {"depart_chime", departChime},
      {"arrive_brakes", brakes},
      {"arrive_air", airRelease},
      {"lc_bell1", [](Buf& b) { strikes(b, 1000, 0.5, 0.2); }},
      {"lc_bell2", [](Buf& b) { strikes(b, 900, 1.0 / 12, 0.05); }},
      {"lc_bell3", beeper},
      {"splash", splash},
      {"clock_chime",
       [](Buf& b) {
         notes(b, {659, 523, 587, 392}, 0.45, 0.4);
       }},
      {"bird", bird},
  };
  auto it = recipes.find(name);
  if (it == recipes.end()) return false;
  it->second(b);
  removeOffset(b);
  normalise(b, 0.8f);
  // The electronic bell beeps at full level for half its length: as loud
  // as the struck crossing bells beside it.
  if (name == "lc_bell3") toRms(b, 0.15);
  return true;
}

}  // namespace mks
