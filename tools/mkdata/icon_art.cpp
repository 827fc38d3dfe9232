#include "icon_art.h"

#include "base/png_writer.h"
#include "raster.h"

bool writeProgramIcon(const std::string& path) {
  constexpr int kSize = 256;
  mk::Canvas c(kSize, kSize);
  const double m = kSize / 2.0;
  // A green disc with a darker rim.
  c.fillCircle({m, m}, 124, 0x2E6B3A);
  c.fillCircle({m, m}, 116, 0x4C9A5A);
  // Two rails running towards the viewer, with sleepers.
  for (int i = 0; i < 6; ++i) {
    const double y = 150 + i * 16, half = 30 + i * 11;
    c.fillRect(m - half - 8, y, m + half + 8, y + 6, 0x6B4A2E);
  }
  c.fillPolygon({{m - 34, 148}, {m - 28, 148}, {m - 92, 236}, {m - 104, 236}}, 0xD0D0D4);
  c.fillPolygon({{m + 28, 148}, {m + 34, 148}, {m + 104, 236}, {m + 92, 236}}, 0xD0D0D4);
  // The locomotive's front: body, roof, windows, lamps, buffer beam.
  c.fillRect(m - 58, 58, m + 58, 170, 0xB3261E);
  c.fillEllipse({m, 60}, 58, 18, 0x8C1D17);
  c.fillRect(m - 46, 76, m - 6, 110, 0xCFE4F0);
  c.fillRect(m + 6, 76, m + 46, 110, 0xCFE4F0);
  c.fillRect(m - 58, 150, m + 58, 170, 0x2A2A2E);
  c.fillCircle({m - 36, 132}, 9, 0xFFF3B0);
  c.fillCircle({m + 36, 132}, 9, 0xFFF3B0);
  c.fillCircle({m, 124}, 7, 0xFFF3B0);
  c.fillRect(m - 70, 160, m - 52, 172, 0x3A3A40);
  c.fillRect(m + 52, 160, m + 70, 172, 0x3A3A40);
  const std::vector<uint32_t> px = c.rgba();
  return velk::writePng(path, kSize, kSize, px.data(), true);
}
