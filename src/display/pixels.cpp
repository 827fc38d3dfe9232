/*
 * Defines the colour tables for textures and lamps, fills the ballast texture from palette indices
 * during static initialisation, stores colours so that certain paired entries never hold the same
 * value, and recolours packed pixels for the light state. lightTransform reads a class from bits
 * 28-30 and keeps bit 31. It then either leaves the pixel as it is, puts in a lamp or fixed
 * colour, or moves each channel between its own value and a grey.
 */
#include "display/pixels.h"

#include "vehicles/picture.h"

namespace velk {

namespace {

// Texture of ballast: indices into the 8-bit graphics palette.
constexpr uint8_t kBallastIndices[] = {5, 60, 5,  20, 5,  5,  60, 5,  5, 7,  5, 5,  60, 5, 28,
                                       5, 5,  60, 5,  58, 60, 5,  60, 5, 17, 5, 5,  60, 5, 60,
                                       5, 5,  60, 5,  60, 5,  5,  46, 5, 60, 5, 38, 60, 5, 5};
}  // namespace

// Textures of grass and of mixed vegetation.
const uint32_t kTextureGrass[26] = {0x148014, 0x00A800, 0x148014, 0x007000, 0x148014, 0x007000, 0x148014,
                                    0x3C8464, 0x148014, 0x007000, 0x148014, 0x0C940C, 0x007000, 0x148014,
                                    0x007000, 0x148014, 0x649864, 0x148014, 0x007000, 0x0C940C, 0x3C8464,
                                    0x148014, 0x787800, 0x148014, 0xA88600, 0x148014};
const uint32_t kTextureGreen[29] = {0x00A800, 0x329828, 0xB21400, 0x14C000, 0xA88214, 0x1E9E1E, 0x645454, 0x40B936,
                                    0x0A940A, 0x1E5C00, 0xB4B414, 0x8C9464, 0x1EB414, 0x788C78, 0x3C803C, 0x6C761E,
                                    0x145214, 0x464646, 0x6E965A, 0x829682, 0x14B414, 0x8A8080, 0x946E28, 0x504040,
                                    0x0AB20A, 0xBEBEAA, 0x0A5C00, 0x8CA08C, 0x007000};

const std::array<uint32_t, 45> kTextureBallast = [] {
  std::array<uint32_t, 45> a{};
  // Only the low 24 bits of each palette value are kept; the 45 indices fill the 45 entries one to
  // one.
  for (size_t i = 0; i < a.size(); ++i) a[i] = paletteValue(kBallastIndices[i]) & 0xFFFFFFu;
  return a;
}();

// Indexed by bits 24-27 of a class-5 pixel; any entry of 5 or more gives black.
const uint32_t kLampTable[5] = {0xFCFCA8, 0xFC3014, 0xDFF1FF, 0xD6AA14, 0xD0C014};

// Returns 1 for an index out of range and leaves the table as it is. Returns 2 when the colour
// equals a paired entry and is stored inverted, else 0. Example: with entry 9 at 0x00FF00, storing
// 0x00FF00 at 8 keeps 0xFF00FF.
int ColourTable::store(int n, uint32_t rgb) {
  if (n < 0 || n >= kColourTableSize) return 1;
  rgb &= 0xFFFFFFu;
  auto equals = [&](int p) { return values_[p] == rgb; };
  bool clash = false;
  switch (n) {
    case 8: clash = equals(9); break;
    case 9: clash = equals(8); break;
    case 10: clash = equals(11); break;
    case 11: clash = equals(10); break;
    case 12: clash = equals(13); break;
    case 13: clash = equals(12); break;
    case 16:
    case 17:
    case 47: clash = equals(18); break;
    case 18: clash = equals(16) || equals(17); break;
    case 32: clash = equals(33) || equals(34); break;
    case 33:
    case 34:
    case 40:
    case 41: clash = equals(32); break;
    case 37: clash = equals(38); break;
    case 38: clash = equals(37); break;
    case 46: clash = equals(0); break;
    case 125: clash = equals(126); break;
    case 126: clash = equals(125); break;
    default: break;
  }
  values_[n] = clash ? rgb ^ 0xFFFFFFu : rgb;
  return clash ? 2 : 0;
}

void ColourTable::setAll(const std::array<uint32_t, kColourTableSize>& values) {
  for (int i = 0; i < kColourTableSize; ++i) values_[i] = values[i] & 0xFFFFFFu;
}

uint32_t lightTransform(uint32_t v, const LightState& s) {
  const uint32_t cls = (v >> 28) & 7;
  // Zero flags means no light change, and class 4 is never recoloured.
  if (s.flags == 0 || cls == 4) return v;
  const uint32_t dark = v & 0x80000000u;
  if (cls == 5 && (s.flags & 8)) {
    const uint32_t entry = (v >> 24) & 0xF;
    return dark | (entry < 5 ? kLampTable[entry] : 0u);
  }
  if (cls == 6) {
    const uint32_t group = (v >> 24) & 3;
    // Groups 0-2 test flags 0x10, 0x20 and 0x40; bits 26-27 choose between the two fixed colours.
    if (group < 3 && (s.flags & (0x10u << group))) return dark | ((v & 0x0C000000u) ? 0xA0AC9Cu : 0xB09000u);
  }
  int ch[3] = {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
  // Sum divided by 8, so the grey lies below the channels' mean.
  const int grey = (ch[0] + ch[1] + ch[2]) / 8;
  // A damaged file may give a twilight of length 0.
  const int64_t length = s.length > 0 ? s.length : 1;
  const int64_t progress = s.progress;
  // Example with c = 200, grey = 50, progress 1 and length 4: flag 2 gives 50 + 150 / 4 = 87, and
  // flag 4 gives 200 - 37 = 163.
  for (int& c : ch) {
    int64_t r = c;
    if (s.flags & 1)
      r = grey;
    else if (s.flags & 2)
      r = grey + (int64_t(c) - grey) * progress / length;
    else if (s.flags & 4)
      r = c - (int64_t(c) - grey) * progress / length;
    // Clamped because progress outside 0..length can push the result out of 0-255.
    c = int(r < 0 ? 0 : r > 255 ? 255 : r);
  }
  return dark | uint32_t(ch[0]) << 16 | uint32_t(ch[1]) << 8 | uint32_t(ch[2]);
}

}  // namespace velk
