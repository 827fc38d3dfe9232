// Writes pictures as PNG files through libpng: 8 bits per channel, RGB or
// RGBA. Used by the picture commands of velk-cli and by velk-mkdata.
#pragma once
#include <cstdint>
#include <string>

namespace velk {

// pixels: width x height values 0xAARRGGBB, rows from the top. With
// `alpha` false the alpha byte is ignored and an RGB file is written.
// The file is written under a temporary name and renamed at the end, so a
// failure never leaves a partial file (nor replaces an existing one).
// Returns true on success; `error` receives a short reason otherwise.
bool writePng(const std::string& path, int width, int height, const uint32_t* pixels, bool alpha,
              std::string* error = nullptr);

}  // namespace velk
