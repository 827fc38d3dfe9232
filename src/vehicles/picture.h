// Pixel values, the 8-bit graphics palette and packed pictures.
//
// A pixel value is 32 bits: plain colour 0xRRGGBB; class bits 28-30 mark a
// fixed colour (4), a lamp colour (5, lamp entry in bits 24-27) or a window
// light (6, group in bits 24-25); 0x80000000 is shadow, 0x80000001
// transparent and 0x80000100 + k special colour k.
#pragma once
#include <cstdint>
#include <vector>

#include "vehicles/bytes.h"

namespace velk {

constexpr uint32_t kPixShadow = 0x80000000u;
constexpr uint32_t kPixTransparent = 0x80000001u;
constexpr uint32_t kPixSpecial = 0x80000100u;  // + k, k = 0..22
constexpr uint32_t kPixFixed = 0x40000000u;    // | 0xRRGGBB
inline uint32_t pixSpecial(int k) { return kPixSpecial + static_cast<uint32_t>(k); }
inline uint32_t pixLamp(int lamp, uint32_t rgb) { return 0x50000000u | (uint32_t(lamp) << 24) | rgb; }
inline uint32_t pixWindow(int group, uint32_t rgb, bool cool = false) {
  return 0x60000000u | (cool ? 0x04000000u : 0u) | (uint32_t(group) << 24) | rgb;
}

// The RGB table of the 8-bit palette: 79 entries.
constexpr int kPaletteRgbCount = 79;
extern const uint32_t kPaletteRgb[kPaletteRgbCount];

// The pixel value of 8-bit palette index i.
uint32_t paletteValue(uint8_t index);

// The palette index whose plain colour (indices 0-63, 70-74) lies nearest
// to rgb; used when a picture must be stored with 8-bit indices.
uint8_t nearestPaletteIndex(uint32_t rgb);
// Maps a pixel value to an index: transparent 255, shadow 254, special
// colour 0 253, plain colours to the nearest entry, fixed colours to
// 128 + the nearest entry below 63.
uint8_t paletteIndexFor(uint32_t value);

// Unpacks a packed picture of `words` into exactly `count` pixel values.
// Returns false when the words end before `count` pixels were produced or a
// pattern header asks for more than four words.
bool unpackPicture(const uint32_t* words, size_t wordCount, size_t count, std::vector<uint32_t>& out);

// Packs pixel values into words that unpack to the same values: runs of
// transparent or special pixels become one header, other runs a one-word
// pattern header and the word.
std::vector<uint32_t> packPicture(const uint32_t* pixels, size_t count);

// A packed picture in a file: u32 word count, then the words.
bool readPackedPicture(ByteReader& r, size_t count, std::vector<uint32_t>& out);
void writePackedPicture(ByteWriter& w, const uint32_t* pixels, size_t count);

}  // namespace velk
