/*
 * Decodes an uncompressed BMP held in memory into a top-to-bottom array of 0xRRGGBB pixels, and
 * reads such a file from disk. decodeBitmap checks the header fields in order, writing an English
 * reason to error when one fails. It checks that the whole pixel array lies inside the bytes
 * before allocating, builds a 256-entry palette for 8-bit pictures and copies the rows. out is
 * written only after every check has passed.
 */
#include "display/background.h"

#include <fstream>
#include <iterator>

namespace velk {

namespace {

// Little-endian, as BMP stores its fields. Callers keep at + 3 within the buffer.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace

bool decodeBitmap(const std::vector<uint8_t>& b, BackgroundPicture& out, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return fail("not a bitmap file");
  const uint32_t dataOffset = u32(b, 10);
  const uint32_t headerSize = u32(b, 14);
  // A header of at least 40 bytes holds every field read below, and it must lie inside the file.
  if (headerSize < 40 || 14 + uint64_t(headerSize) > b.size()) return fail("unknown bitmap header");
  const int32_t width = int32_t(u32(b, 18));
  const int32_t rawHeight = int32_t(u32(b, 22));
  const uint16_t planes = u16(b, 26), bits = u16(b, 28);
  const uint32_t compression = u32(b, 30);
  if (planes != 1 || (bits != 8 && bits != 24 && bits != 32)) return fail("only 8, 24 and 32 bits per pixel are read");
  if (compression != 0 && !(compression == 3 && bits == 32)) return fail("compressed bitmaps are not read");
  const bool topDown = rawHeight < 0;
  // A negative height marks top-down row order. Computing in 64 bits lets the most negative 32-bit
  // height be negated.
  const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
  // The pixel cap of 2^28 limits the allocation to 1 GiB of 32-bit pixels.
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || int64_t(width) * height > (int64_t(1) << 28))
    return fail("picture size out of range");
  // Rows are padded to a multiple of four bytes. For example, a width of 3 at 24 bits gives (72 +
  // 31) / 32 * 4 = 12 bytes.
  const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
  // At most 131072 bytes per row times 32768 rows, which fits in 64 bits without overflow.
  if (uint64_t(dataOffset) + stride * uint64_t(height) > b.size()) return fail("the bitmap is truncated");
  std::vector<uint32_t> palette;
  if (bits == 8) {
    uint32_t colours = u32(b, 46);
    // A count of 0 in the colours-used field stands for the full 256.
    if (colours == 0 || colours > 256) colours = 256;
    const size_t at = 14 + headerSize;
    // The colour table must end before the pixel data begins.
    if (at + size_t(colours) * 4 > dataOffset) return fail("the colour table is damaged");
    for (uint32_t i = 0; i < colours; ++i) palette.push_back(u32(b, at + size_t(i) * 4) & 0xFFFFFFu);
    // Padding to 256 lets every byte value index an entry; the missing ones are black.
    palette.resize(256, 0);
  }
  std::vector<uint32_t> px;
  try {
    px.resize(size_t(width) * size_t(height));
  } catch (const std::bad_alloc&) {
    return fail("not enough memory");
  }
  for (int64_t y = 0; y < height; ++y) {
    // Bottom-up files store the last row first: with a height of 3, output row 0 comes from stored
    // row 2.
    const size_t row = dataOffset + size_t(topDown ? y : height - 1 - y) * stride;
    uint32_t* dst = &px[size_t(y) * size_t(width)];
    for (int32_t x = 0; x < width; ++x) {
      if (bits == 8) {
        dst[x] = palette[b[row + size_t(x)]];
      } else {
        const size_t p = row + size_t(x) * (bits / 8);
        // The bytes are blue, green, red. The fourth byte of a 32-bit pixel is not read.
        dst[x] = uint32_t(b[p + 2]) << 16 | uint32_t(b[p + 1]) << 8 | b[p];
      }
    }
  }
  out.width = width;
  out.height = int(height);
  out.pixels = std::move(px);
  return true;
}

bool loadBackgroundBitmap(const std::string& path, BackgroundPicture& out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot open the file";
    return false;
  }
  // The whole file is read at once. A short or empty file is rejected by the size check in
  // decodeBitmap.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return decodeBitmap(bytes, out, error);
}

}  // namespace velk
