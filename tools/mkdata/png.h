// A small PNG writer (8-bit RGBA, zlib from the system).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mk {

// pixels: 0xAARRGGBB, rows from the top.
bool writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace mk
