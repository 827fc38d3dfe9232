// Pixel values as the drawing composes them: the colour table with its
// partner rule, the special colours and textures, the cell random
// generator, the light transform and darkening.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace velk {

constexpr int kColourTableSize = 185;

// Marker of a canvas pixel nothing has painted yet.
constexpr uint32_t kPixUnpainted = 0x80010000u;
// Result of a special colour that is switched off: the pixel stays as it is.
constexpr uint32_t kPixNone = 0x80000001u;

// The 185 colours every drawing uses (0xRRGGBB). Some pairs must stay
// distinguishable (text and its face, the two colours of a field ...): a
// colour stored equal to its partner is stored inverted instead.
class ColourTable {
 public:
  ColourTable() { values_.fill(0); }
  // An out-of-range number reads as colour 0.
  uint32_t operator[](int n) const { return n >= 0 && n < kColourTableSize ? values_[n] : values_[0]; }
  // 0 stored, 1 bad number, 2 stored inverted (it equalled its partner).
  int store(int n, uint32_t rgb);
  // Sets every colour without the partner rule (loading the options).
  void setAll(const std::array<uint32_t, kColourTableSize>& values);
  const std::array<uint32_t, kColourTableSize>& values() const { return values_; }

 private:
  std::array<uint32_t, kColourTableSize> values_;
};

// The cell pseudo-random generator: state = state x 73 + 1 with 32-bit
// wrap. Kept apart from the simulation's generator, so drawing never
// changes a run.
class CellRandom {
 public:
  // s <= 0 sets the state to -s; positive seeds are taken as they are.
  void seed(int64_t s) {
    state_ = uint32_t(s <= 0 ? -s : s) & 0x7FFFFFFFu;
    ahead_ = nullptr;
    aheadCount_ = aheadPos_ = 0;
  }
  // Seeds and takes the first `count` states that follow from `ahead`,
  // which must hold exactly what the generator would compute (see
  // CellRandomSequences); past them it computes on.
  void seed(int64_t s, const uint32_t* ahead, uint32_t count) {
    seed(s);
    ahead_ = ahead;
    aheadCount_ = ahead ? count : 0;
  }
  // A value 0..n-1 for n > 0 (0 otherwise). 32-bit wrapping arithmetic; a
  // negative result takes -(old x 73) - 1 instead.
  int next(int n) {
    if (n <= 0) return 0;
    step();
    return int(state_ % uint32_t(n));
  }
  // The same draw for a fixed n, without a division.
  template <uint32_t N>
  [[gnu::always_inline]] int next() {
    static_assert(N > 0);
    step();
    // state_ % N by a multiplication, exact for every state below 2^31:
    // with k = 32 + floor(log2 N) and m = floor(2^k / N) + 1 (below 2^33),
    // state x m / 2^k lies above state / N by less than 1 / N.
    constexpr int kShift = 32 + std::bit_width(N) - 1;
    constexpr uint64_t kMagic = (uint64_t(1) << kShift) / N + 1;
    const uint32_t q = uint32_t((uint64_t(state_) * kMagic) >> kShift);
    return int(state_ - q * N);
  }
  uint32_t state() const { return state_; }

 private:
  void step() {
    if (aheadPos_ < aheadCount_) {
      state_ = ahead_[aheadPos_++];
      return;
    }
    state_ = following(state_);
  }
  uint32_t state_ = 0;
  const uint32_t* ahead_ = nullptr;
  uint32_t aheadCount_ = 0, aheadPos_ = 0;

 public:
  // The state that follows s.
  static uint32_t following(uint32_t s) {
    const uint32_t times73 = s * 73u;
    uint32_t t = times73 + 1u;
    if (t & 0x80000000u) t = ~times73;
    return t & 0x7FFFFFFFu;  // never negative, also at the one wrap to INT_MIN
  }
};

// The first states of the cell generator for each seed, computed once:
// every cell with the same seed (x XOR y) draws the same sequence, and
// textured cells draw one state per pixel, each from the one before, which
// is slow to compute one after the other while composing.
class CellRandomSequences {
 public:
  static constexpr uint32_t kLength = 256;     // states kept per seed
  static constexpr uint32_t kMaxSeeds = 1024;  // at most 1 MiB
  static constexpr uint32_t kSeedRange = 32768;
  // The states that follow seeding with -seed, or nullptr when the seed is
  // out of range or the table is full. Blocks once handed out stay where
  // they are.
  const uint32_t* states(uint32_t seed) {
    if (seed >= kSeedRange) return nullptr;
    if (index_.empty()) index_.assign(kSeedRange, kNone);
    uint32_t& at = index_[seed];
    if (at == kNone) {
      if (used_ == kMaxSeeds) return nullptr;
      if (used_ % kSeedsPerChunk == 0)
        chunks_.push_back(std::make_unique<uint32_t[]>(size_t(kSeedsPerChunk) * kLength));
      at = used_++;
      uint32_t* out = block(at);
      uint32_t s = seed & 0x7FFFFFFFu;
      for (uint32_t i = 0; i < kLength; ++i) out[i] = s = CellRandom::following(s);
    }
    return block(at);
  }

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  static constexpr uint32_t kSeedsPerChunk = 32;
  uint32_t* block(uint32_t n) { return &chunks_[n / kSeedsPerChunk][size_t(n % kSeedsPerChunk) * kLength]; }
  std::vector<uint32_t> index_;  // seed -> block number
  std::vector<std::unique_ptr<uint32_t[]>> chunks_;
  uint32_t used_ = 0;
};

// Lamp colours of lit lamp pixels (class 5), by entry 0..4.
extern const uint32_t kLampTable[5];

// Which options switch special colours on.
struct SpecialSwitches {
  bool ballast = true;      // Schotter: 17, 18
  bool water = true;        // FwH2O: 16
  bool bus = true;          // FwBus: 12-15
  bool objectTexts = true;  // Txte: 22
};

// Texture tables of the special colours 18 (ballast, resolved palette
// colours), 19 (grass) and 20 (mixed vegetation).
extern const std::array<uint32_t, 45> kTextureBallast;
extern const uint32_t kTextureGrass[26];
extern const uint32_t kTextureGreen[29];

// Resolves special colour k (0..22) at a level into a plain pixel value,
// or kPixNone when it is switched off or k is out of range. Textures draw
// from `rnd`.
[[gnu::always_inline]] inline uint32_t specialColour(int k, int level, const ColourTable& c, const SpecialSwitches& on,
                                                     CellRandom& rnd) {
  switch (k) {
    case 0: return c[level == 0 ? 131 : 177];
    case 1:
    case 2:
    case 3: return c[82 + k - 1];
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: return c[74 + k - 4];
    case 11: return c[81];
    case 12:
    case 13:
    case 14:
    case 15: return on.bus ? c[86 + k - 12] : kPixNone;
    case 16: return on.water ? c[85] : kPixNone;
    case 17: return on.ballast ? c[110 + rnd.next<15>()] : kPixNone;
    case 18: return on.ballast ? kTextureBallast[rnd.next<45>()] : kPixNone;
    case 19: return kTextureGrass[rnd.next<26>()];
    case 20: return kTextureGreen[rnd.next<29>()];
    case 21: return 0xA80000u + uint32_t(121 + rnd.next<31>()) * 0x100u;
    case 22: return on.objectTexts ? c[105] : kPixNone;
    default: return kPixNone;
  }
}

// The light state: the day-and-night flag word (1 night, 2 dawn, 4 dusk,
// 8 lamps lit, 0x10/0x20/0x40 window lights of groups 0/1/2) with the
// progress and length in minutes of the current twilight.
struct LightState {
  uint32_t flags = 0;
  int progress = 0;
  int length = 0;
  bool operator==(const LightState&) const = default;
};

// The light transform of one pixel value; bit 31 (darkened) is carried over.
uint32_t lightTransform(uint32_t v, const LightState& s);

// A pixel with bit 31 set shown darkened: red - 70, green - 50, blue - 35,
// floored at 0. Returns the 0xRRGGBB to show for any pixel value.
inline uint32_t finalColour(uint32_t v) {
  // Without branches, so whole rows of a canvas go through vector code.
  const uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
  const uint32_t dark = (r > 70 ? r - 70 : 0) << 16 | (g > 50 ? g - 50 : 0) << 8 | (b > 35 ? b - 35 : 0);
  return (v & 0x80000000u) ? dark : (v & 0xFFFFFFu);
}

}  // namespace velk
