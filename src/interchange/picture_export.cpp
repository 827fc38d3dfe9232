/*
 * Turns the track grid into a picture file: pictureArea picks the cells (the active mark, else the
 * grid's extent), samplePicture reduces each scale x scale block to one colour number, and
 * encodePcx, encodeBmp or the PNG writer stores those numbers. exportPicture runs these steps,
 * chooses the writer from the file name and reports through `written` whether a file was made. The
 * two hand-written encoders read their rows through rowBytes, which also packs black-and-white
 * rows into bits.
 */
#include "interchange/picture_export.h"

#include <algorithm>
#include <cctype>

#include "base/png_writer.h"
#include "interchange/export_file.h"
#include "layout/forms.h"
#include "layout/general.h"
#include "layout/grid.h"

namespace velk {

namespace {

// Colour numbers of the map view; in black and white only kColourEmpty turns white, every other
// number black.
constexpr int kColourEmpty = 133, kColourLandscape = 92, kColourSymbol = 96, kColourTrack = 99;
constexpr int kColourOccupied = 98, kColourFree = 97;
constexpr uint16_t kFirstGraphic = 0xC003;

bool seeThrough(uint16_t w) { return w == kCellSeeThrough || w == kCellSeeThroughDrawn; }

// Little-endian, as PCX and BMP headers store their numbers.
void put16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// One row of pixels as stored: 8-bit colour numbers, or bits (most
// significant first, 1 = white) with the bits past the right edge white.
std::vector<uint8_t> rowBytes(const PicturePixels& p, int row, bool mono, size_t length, uint8_t fill) {
  std::vector<uint8_t> out(length, fill);
  const uint8_t* src = p.colour.data() + size_t(row) * size_t(p.width);
  if (!mono) {
    std::copy(src, src + p.width, out.begin());
    return out;
  }
  // Example: width 10 uses 2 bytes; bits 10 to 15 are set, so the padding is white, while bytes
  // past those 2 keep `fill`.
  const size_t used = (size_t(p.width) + 7) / 8;
  std::fill(out.begin(), out.begin() + used, uint8_t(0));
  for (int x = 0; x < p.width; ++x)
    if (src[x] == kColourEmpty) out[size_t(x) / 8] |= uint8_t(0x80u >> (x % 8));
  for (size_t x = size_t(p.width); x < used * 8; ++x) out[x / 8] |= uint8_t(0x80u >> (x % 8));
  return out;
}

}  // namespace

// 1 or 2 picks black and white or colour; 4 may join either, 8 only colour, so 9 and 13 are
// refused.
bool validPictureMode(int mode) { return mode == 1 || mode == 5 || mode == 2 || mode == 6 || mode == 10 || mode == 14; }
bool validPictureScale(int scale) { return scale == 1 || scale == 2 || scale == 4 || scale == 8 || scale == 16; }

PictureFormat pictureFormatFor(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  // A dot before the last slash belongs to a folder: "maps.v/plan" has no extension and gets PCX.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return PictureFormat::Pcx;
  std::string ext = fileName.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "bmp") return PictureFormat::Bmp;
  if (ext == "png") return PictureFormat::Png;
  return PictureFormat::Pcx;
}

PictureArea pictureArea(const TrackGrid& grid, const GeneralSettings& g) {
  PictureArea a;
  // The corners may come in any order and may lie off the grid; they are sorted and clipped, and a
  // mark left empty falls back to the extent.
  if (g.flags & kFlagMarkActive) {
    a.x1 = std::max(0, std::min<int>(g.markFirst.x, g.markSecond.x));
    a.x2 = std::min(kGridMax, std::max<int>(g.markFirst.x, g.markSecond.x));
    a.y1 = std::max(0, std::min<int>(g.markFirst.y, g.markSecond.y));
    a.y2 = std::min(kGridMax, std::max<int>(g.markFirst.y, g.markSecond.y));
    if (!a.empty()) return a;
  }
  a = PictureArea();
  if (grid.emptyGrid()) return a;
  const GridExtent& e = grid.extent();
  if (e.empty()) return a;
  a.x1 = std::max(0, e.minX);
  a.y1 = std::max(0, e.minY);
  a.x2 = std::min(kGridMax, e.maxX);
  a.y2 = std::min(kGridMax, e.maxY);
  return a;
}

PicturePixels samplePicture(const TrackGrid& grid, const PictureArea& area, int scale, int mode) {
  PicturePixels p;
  if (area.empty() || scale < 1) return p;
  const bool landscape = mode & kPictureLandscape, occupiedMarked = mode & kPictureOccupied;
  // Example: x1 = 0, x2 = 9, scale 4 gives width 3, with blocks over columns 0-3, 4-7 and 8-9, the
  // last one clipped.
  p.width = (area.x2 - area.x1) / scale + 1;
  p.height = (area.y2 - area.y1) / scale + 1;
  p.colour.assign(size_t(p.width) * size_t(p.height), uint8_t(kColourEmpty));
  for (int j = 0; j < p.height; ++j) {
    const int y0 = area.y1 + j * scale, y1 = std::min(area.y2, y0 + scale - 1);
    for (int i = 0; i < p.width; ++i) {
      const int x0 = area.x1 + i * scale, x1 = std::min(area.x2, x0 + scale - 1);
      // The highest rank in the block decides, as in the map view: track
      // (and reserved track) 99, other symbols of the library 96, graphic
      // symbols 92 when landscape is drawn, else the background.
      int best = 0;
      bool occupied = false;
      for (int y = y0; y <= y1; ++y) {
        int x = x0;
        while (x <= x1) {
          const int cx = x;
          uint16_t w = grid.nextInRow(x, y, 0);  // skips missing blocks
          if (cx > x1) break;
          // A see-through word is replaced by the word one level lower, down to kLevelLowest, so
          // what lies beneath decides.
          for (int l = 0; seeThrough(w) && l > kLevelLowest;) w = grid.get(cx, y, --l);
          int rank = 0;
          if (isTrainMark(w)) {
            rank = 3;
            occupied = true;
          } else if (w <= kTrackMax) {
            // Track (with or without the reservation mark, whose colour
            // 100 counts as 99) or a symbol of the library.
            rank = isTrackForm(uint16_t(w & ~kReservationMark)) ? 3 : 2;
          } else if (landscape && w >= kFirstGraphic) {
            rank = 1;
          }
          best = std::max(best, rank);
        }
      }
      static const int kColour[4] = {kColourEmpty, kColourLandscape, kColourSymbol, kColourTrack};
      int c = kColour[best];
      // With the occupied option, a track block turns occupied if any train mark lay in it, else
      // free.
      if (c == kColourTrack && occupiedMarked) c = occupied ? kColourOccupied : kColourFree;
      p.colour[size_t(j) * size_t(p.width) + size_t(i)] = static_cast<uint8_t>(c);
    }
  }
  return p;
}

std::string encodePcx(const PicturePixels& p, bool mono, const Palette& palette) {
  std::string s;
  size_t bytesPerLine = mono ? (size_t(p.width) + 7) / 8 : size_t(p.width);
  bytesPerLine += bytesPerLine % 2;  // PCX readers expect rows of even length
  // PCX header: maker 10, version 5, run-length encoding 1, bits per pixel, the window 0,0 to
  // width-1,height-1, then two fields given the width and height.
  s.push_back(10);
  s.push_back(5);
  s.push_back(1);
  s.push_back(mono ? 1 : 8);
  put16(s, 0);
  put16(s, 0);
  put16(s, unsigned(p.width - 1));
  put16(s, unsigned(p.height - 1));
  put16(s, unsigned(p.width));
  put16(s, unsigned(p.height));
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) s.push_back(i == 1 ? char(0xFF) : char(0));
  s.push_back(0);  // reserved
  s.push_back(1);  // planes
  put16(s, unsigned(bytesPerLine));
  put16(s, mono ? 0 : 1);
  // Zero padding up to the fixed 128-byte header.
  s.resize(128, 0);
  for (int row = 0; row < p.height; ++row) {
    // Padding bytes are white in mono and colour 0 otherwise.
    const std::vector<uint8_t> b = rowBytes(p, row, mono, bytesPerLine, mono ? 0xFF : 0);
    for (size_t i = 0; i < b.size();) {
      size_t n = 1;
      while (i + n < b.size() && n < 63 && b[i + n] == b[i]) ++n;
      if (n > 1 || b[i] >= 0xC0) s.push_back(static_cast<char>(0xC0 + n));
      s.push_back(static_cast<char>(b[i]));
      i += n;
    }
  }
  if (!mono) {
    // Marker 12, then 256 RGB triples; entries from 185 up lie past the palette and are black.
    s.push_back(12);
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = i < 185 ? palette[size_t(i)] : 0;
      s.push_back(static_cast<char>((c >> 16) & 0xFF));
      s.push_back(static_cast<char>((c >> 8) & 0xFF));
      s.push_back(static_cast<char>(c & 0xFF));
    }
  }
  return s;
}

std::string encodeBmp(const PicturePixels& p, bool mono, const Palette& palette) {
  const uint32_t entries = mono ? 2 : 256;
  const size_t used = mono ? (size_t(p.width) + 7) / 8 : size_t(p.width);
  // Rows are padded to 4 bytes: 10 mono pixels use 2 bytes and take 4, while 10 colour pixels take
  // 12. Pixels start after 54 header bytes and 4 bytes per palette entry.
  const size_t rowSize = (used + 3) / 4 * 4;
  const uint32_t offset = 54 + 4 * entries;
  const uint32_t imageSize = static_cast<uint32_t>(rowSize * size_t(p.height));
  std::string s = "BM";
  put32(s, offset + imageSize);
  put32(s, 0);
  put32(s, offset);
  put32(s, 40);
  put32(s, uint32_t(p.width));
  put32(s, uint32_t(p.height));
  put16(s, 1);
  put16(s, mono ? 1 : 8);
  put32(s, 0);  // no compression
  put32(s, imageSize);
  put32(s, 0);
  put32(s, 0);
  put32(s, entries);
  put32(s, 0);
  for (uint32_t i = 0; i < entries; ++i) {
    // Entries are stored blue, green, red, 0; in mono entry 0 is black and entry 1 white, matching
    // the bits of rowBytes.
    const uint32_t c = mono ? (i ? 0xFFFFFFu : 0u) : (i < 185 ? palette[i] : 0u);
    s.push_back(static_cast<char>(c & 0xFF));
    s.push_back(static_cast<char>((c >> 8) & 0xFF));
    s.push_back(static_cast<char>((c >> 16) & 0xFF));
    s.push_back(0);
  }
  for (int row = p.height - 1; row >= 0; --row) {
    std::vector<uint8_t> b = rowBytes(p, row, mono, used, 0);
    b.resize(rowSize, 0);
    s.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  return s;
}

int exportPicture(const TrackGrid& grid, const PictureArea& area, int scale, int mode, const Palette& palette,
                  const std::string& path, bool* written) {
  // Cleared first, so every path that writes nothing or fails leaves false.
  if (written) *written = false;
  if (area.empty()) return kExportOk;
  const bool mono = mode & kPictureMono;
  const PicturePixels p = samplePicture(grid, area, scale, mode);
  int r = kExportOk;
  switch (pictureFormatFor(path)) {
    case PictureFormat::Pcx: r = writeExportFile(path, encodePcx(p, mono, palette)); break;
    case PictureFormat::Bmp: r = writeExportFile(path, encodeBmp(p, mono, palette)); break;
    case PictureFormat::Png: {
      std::vector<uint32_t> rgb(p.colour.size());
      for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = mono ? (p.colour[i] == kColourEmpty ? 0xFFFFFFu : 0u) : palette[p.colour[i]];
      std::string error;
      // The writer's error text is dropped; any failure becomes kExportWriteFailed.
      r = writePng(path, p.width, p.height, rgb.data(), false, &error) ? kExportOk : kExportWriteFailed;
      break;
    }
  }
  if (written) *written = r == kExportOk;
  return r;
}

}  // namespace velk
