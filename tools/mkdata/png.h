// PNG output of the preview sheets, through the program's PNG writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mk {

// pixels: 0xAARRGGBB, rows from the top.
bool writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace mk
