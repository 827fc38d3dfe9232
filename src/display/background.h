// Reading the background picture of a layout: Windows bitmap files
// (uncompressed, 8-bit with a colour table, 24-bit or 32-bit).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "display/views.h"

namespace velk {

// Reads a bitmap file into `out` (width, height, pixels 0xRRGGBB from the
// top); placement and the on switch are left alone. Returns false with a
// short reason for anything else than the kinds above, or a damaged file.
bool loadBackgroundBitmap(const std::string& path, BackgroundPicture& out, std::string* error = nullptr);
// The same from bytes in memory.
bool decodeBitmap(const std::vector<uint8_t>& bytes, BackgroundPicture& out, std::string* error = nullptr);

}  // namespace velk
