// A 3 x 5 pixel digit font for the labels of the preview sheets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mk {

// Draws text (digits, '-', '.', ' ', and A-Z drawn as boxes) into an RGBA
// image at (x, y) with the given scale.
void drawLabel(std::vector<uint32_t>& img, int imgW, int imgH, int x, int y, const std::string& text, uint32_t argb,
               int scale = 1);

}  // namespace mk
