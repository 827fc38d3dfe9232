/*
 * Converts between 8-bit palette indices and 32-bit pixel values, and packs pictures into words
 * with run headers. paletteValue and paletteIndexFor map the two directions, and
 * nearestPaletteIndex picks plain colours by a weighted RGB distance. packPicture and
 * unpackPicture are inverses over one header format. readPackedPicture and writePackedPicture put
 * a word count in front for files.
 */
#include "vehicles/picture.h"

#include <climits>

namespace velk {

// Our palette: greys, then greens, earth, stone, brick, blues, the window
// colours at 29-32, paint colours for vehicles and lamp colours at 75-78.
const uint32_t kPaletteRgb[kPaletteRgbCount] = {
    0x000000, 0x1C1C1C, 0x383838, 0x545454, 0x707070,            // 0-4 greys
    0x8A8278, 0xA8A8A8, 0xC4C4C4, 0xE0E0E0, 0xFCFCFC,            // 5 ballast, 6-9 greys
    0x1E5C1E, 0x2E7A2A, 0x3F9636, 0x5AAE46, 0x7CC45C,            // 10-14 greens
    0x9CD67A, 0x4A3A22, 0x6B5233, 0x8C6E46, 0xAE8C5E,            // 15 light green, 16-19 earth/wood
    0x9A9084, 0xB8AE9E, 0xD2C8B4, 0x7A2A1E, 0x9C3A28,            // 20-22 stone, 23-24 brick
    0xBE5038, 0x1E3C78, 0x2C5AA8, 0xB4AEA4, 0xF4E08C,            // 25 brick, 26-27 blues, 28 light stone, 29-32 windows
    0xE8C870, 0x9CB4C8, 0x6E8CA8, 0x2A6E9C, 0x3C8CC0,            // 33-34 water
    0x64A8D8, 0xB41E1E, 0xD83C2C, 0x9C8C74, 0xF4D448,            // 35 water, 36-37 reds, 38 sandstone, 39 yellow
    0x1E6E3C, 0x2E8C50, 0x5A2E7A, 0x7C4A9C, 0xD86E1E,            // 40-41 dark greens, 42-43 purples, 44 orange
    0xF08C3C, 0x6E6E64, 0x8E8E80, 0x3A3026, 0x54463A,            // 45 orange, 46-47 rock, 48-49 dark earth
    0xC8B48C, 0xE0D0A8, 0x4C5C24, 0x6C7C34, 0x8C9C4C,            // 50-51 sand, 52-54 olive fields
    0xB4BC6C, 0xD8C864, 0xE8D880, 0x5C5650, 0x746C64,            // 55 field, 56-57 wheat, 58 dark stone, 59
    0x6E675E, 0x32281E, 0xF0F0E8, 0x282C34,                      // 60 ballast dark, 61 sleeper, 62 white, 63 tyre
    0xFF0000, 0x00C000, 0xFFD000, 0xFFFFFF, 0x000000, 0x303030,  // 64-69 fixed: signal lamps etc.
    0x147814, 0x0C940C, 0x3C8464, 0x787800, 0xA88600,            // 70-74 vegetation tints
    0xFCFCA8, 0xE8E8B0, 0xFC3014, 0xD02810,                      // 75-76 lamp 0, 77-78 lamp 1
};

uint32_t paletteValue(uint8_t i) {
  // Plain entries 0-63 and 70-74 are bare RGB. Entries 64-69 get the fixed class, and 75-78 become
  // lamp 0 or lamp 1 values.
  if (i <= 63 || (i >= 70 && i <= 74)) return kPaletteRgb[i];
  if (i >= 64 && i <= 69) return kPixFixed | kPaletteRgb[i];
  if (i == 75 || i == 76) return pixLamp(0, kPaletteRgb[i]);
  if (i == 77 || i == 78) return pixLamp(1, kPaletteRgb[i]);
  // Each group of five indices holds window entries 0-3 taken from palette 29-32, and the fifth
  // index of a group gives 0. Example: index 87 is k = 7, so group 1, entry 2, giving pixWindow(1,
  // kPaletteRgb[31]).
  auto window = [](int k, bool cool) -> uint32_t {
    int group = k / 5, entry = k % 5;
    if (entry > 3) return 0;
    return pixWindow(group, kPaletteRgb[29 + entry], cool);
  };
  if (i >= 80 && i <= 94) return i == 94 ? 0 : window(i - 80, false);
  if (i >= 100 && i <= 114) return i == 114 ? 0 : window(i - 100, true);
  if (i == 126 || i == 127) return pixSpecial(0);
  // These are fixed-class copies of palette entries 0-62.
  if (i >= 128 && i <= 190) return kPixFixed | kPaletteRgb[i - 128];
  switch (i) {
    case 249: return kPixFixed | 0xFFFFFF;  // highlight text
    case 250: return kPixFixed | 0x316AC5;  // highlight
    case 251: return kPixFixed | 0x000000;  // menu text
    case 252: return kPixFixed | 0xF0F0F0;  // menu
    case 253: return pixSpecial(0);
    case 254: return kPixShadow;
    case 255: return kPixTransparent;
    // Any index not listed yields 0, the same value as black at index 0.
    default: return 0;
  }
}

static int colourDistance(uint32_t a, uint32_t b) {
  int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
  int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
  int db = int(a & 0xFF) - int(b & 0xFF);
  // Squared channel differences are weighted 3, 4, 2 for red, green, blue. No square root is taken
  // because only the order of distances matters.
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

uint8_t nearestPaletteIndex(uint32_t rgb) {
  int best = INT_MAX, bi = 0;
  for (int i = 0; i < kPaletteRgbCount; ++i) {
    // Only plain entries compete: 64-69 are skipped and the scan stops after 74. On a tie the
    // lower index is kept.
    if (i > 63 && i < 70) continue;
    if (i > 74) break;
    int d = colourDistance(rgb & 0xFFFFFF, kPaletteRgb[i]);
    if (d < best) best = d, bi = i;
  }
  return static_cast<uint8_t>(bi);
}

uint8_t paletteIndexFor(uint32_t v) {
  // An exact palette value keeps its index (and its class).
  for (int i = 0; i < 256; ++i)
    if (paletteValue(uint8_t(i)) == v && (v != 0 || i == 0)) return uint8_t(i);
  if (v == kPixTransparent) return 255;
  if (v == kPixShadow) return 254;
  if (v == pixSpecial(0)) return 253;
  // Other top-bit values, such as special colours other than 0, have no index and become
  // transparent.
  if (v & 0x80000000u) return 255;
  // Fixed-class values map to 128 plus the nearest of entries 0-62, matching paletteValue's
  // 128-190 range. Lamp, window and plain values fall through to the nearest plain entry on their
  // low 24 bits.
  if ((v >> 28) == 4) {
    int best = INT_MAX, bi = 0;
    for (int i = 0; i <= 62; ++i) {
      int d = colourDistance(v & 0xFFFFFF, kPaletteRgb[i]);
      if (d < best) best = d, bi = i;
    }
    return static_cast<uint8_t>(128 + bi);
  }
  return nearestPaletteIndex(v);
}

bool unpackPicture(const uint32_t* words, size_t wordCount, size_t count, std::vector<uint32_t>& out) {
  out.clear();
  out.reserve(count);
  size_t i = 0;
  while (out.size() < count) {
    if (i >= wordCount) return false;
    uint32_t w = words[i++];
    if ((w >> 24) != 0xC0) {
      out.push_back(w);
      continue;
    }
    // The low byte + 2 gives the repeat count (2-257). Bit 16 marks a transparent run and bit 18 a
    // run of special colour k from bits 8-15. Otherwise bits 8-15 + 1 words follow as a pattern
    // repeated that many times. Example: 0xC0010003 gives five transparent pixels. Output stops at
    // count, so a last run may be cut short.
    size_t repeat = (w & 0xFF) + 2;
    if (w & 0x10000) {
      for (size_t k = 0; k < repeat && out.size() < count; ++k) out.push_back(kPixTransparent);
    } else if (w & 0x40000) {
      uint32_t v = kPixSpecial + ((w >> 8) & 0xFF);
      for (size_t k = 0; k < repeat && out.size() < count; ++k) out.push_back(v);
    } else {
      size_t n = ((w >> 8) & 0xFF) + 1;
      // A pattern longer than four words, or one running past the end of the words, counts as
      // damage.
      if (n > 4 || i + n > wordCount) return false;
      for (size_t k = 0; k < repeat && out.size() < count; ++k)
        for (size_t j = 0; j < n && out.size() < count; ++j) out.push_back(words[i + j]);
      i += n;
    }
  }
  return true;
}

std::vector<uint32_t> packPicture(const uint32_t* px, size_t count) {
  std::vector<uint32_t> w;
  size_t i = 0;
  while (i < count) {
    uint32_t v = px[i];
    // A value whose top byte is 0xC0 would read back as a header, so it is stored as transparent
    // instead.
    if ((v >> 24) == 0xC0) v = kPixTransparent;  // cannot be stored as a literal
    size_t run = 1;
    while (i + run < count && run < 257 && px[i + run] == v) ++run;
    if (run >= 2) {
      uint32_t n = static_cast<uint32_t>(run - 2);
      if (v == kPixTransparent) {
        w.push_back(0xC0010000u | n);
      } else if (v >= kPixSpecial && v <= kPixSpecial + 0xFF) {
        w.push_back(0xC0040000u | ((v - kPixSpecial) << 8) | n);
      } else {
        w.push_back(0xC0000000u | n);
        w.push_back(v);
      }
      i += run;
    } else {
      w.push_back(v);
      ++i;
    }
  }
  return w;
}

bool readPackedPicture(ByteReader& r, size_t count, std::vector<uint32_t>& out) {
  uint32_t n;
  // The count is checked against the bytes left before allocating, so the unchecked reads below
  // cannot run out.
  if (!r.u32(n) || n > r.remaining() / 4) return false;
  std::vector<uint32_t> words(n);
  for (auto& w : words) r.u32(w);
  return unpackPicture(words.data(), words.size(), count, out);
}

void writePackedPicture(ByteWriter& w, const uint32_t* pixels, size_t count) {
  auto words = packPicture(pixels, count);
  w.u32(static_cast<uint32_t>(words.size()));
  for (uint32_t x : words) w.u32(x);
}

}  // namespace velk
