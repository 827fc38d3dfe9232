// The picture export: a map of level 0 of the track grid (or of the marked
// area) as a PCX, BMP or PNG picture, one pixel per scale x scale block of
// cells, in the colour numbers of the map view or in black and white.
//
// Both formats sample one grid: pixel column i covers the cells from
// x1 + i * s, pixel row j those from y1 + j * s, each block clipped to the
// area. PCX stores the rows from the top, BMP the same rows from the bottom.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk {

class TrackGrid;
struct GeneralSettings;

// Mode bits (option P): 1 monochrome, 2 colour, 4 landscape drawn, 8
// occupied track marked. Valid modes are 1, 5, 2, 6, 10 and 14.
enum : int { kPictureMono = 1, kPictureColour = 2, kPictureLandscape = 4, kPictureOccupied = 8 };
bool validPictureMode(int mode);
// Valid scales (option Q): 1, 2, 4, 8, 16.
bool validPictureScale(int scale);

enum class PictureFormat { Pcx, Bmp, Png };
// "bmp" and "png" (any case) choose those writers; anything else, and a name
// without extension, PCX.
PictureFormat pictureFormatFor(const std::string& fileName);

struct PictureArea {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive
  bool empty() const { return x2 < x1 || y2 < y1; }
};
// The marked area when it is active, else the extent of the grid's cells;
// empty when the grid is empty.
PictureArea pictureArea(const TrackGrid& grid, const GeneralSettings& general);

// The colour numbers of the picture, rows from the top.
struct PicturePixels {
  int width = 0, height = 0;
  std::vector<uint8_t> colour;  // width * height colour numbers 0..184
};
PicturePixels samplePicture(const TrackGrid& grid, const PictureArea& area, int scale, int mode);

using Palette = std::array<uint32_t, 185>;  // 0xRRGGBB

// The encoded files.
std::string encodePcx(const PicturePixels& p, bool mono, const Palette& palette);
std::string encodeBmp(const PicturePixels& p, bool mono, const Palette& palette);

// Writes the picture of `area` into `path` (temporary file and rename).
// Returns the export result (export_file.h); 0 also for an empty area,
// which writes nothing (`written` tells).
int exportPicture(const TrackGrid& grid, const PictureArea& area, int scale, int mode, const Palette& palette,
                  const std::string& path, bool* written = nullptr);

}  // namespace velk
