/*
 * Draws text with a table of 15-bit glyph masks, five rows of three bits. Characters without a
 * mask stay blank but still take their place.
 */
#include "font.h"

namespace mk {

static const uint16_t kDigits[10] = {
    0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF,
};

void drawLabel(std::vector<uint32_t>& img, int w, int h, int x, int y, const std::string& text, uint32_t argb, int s) {
  for (char ch : text) {
    uint16_t bits = 0;
    if (ch >= '0' && ch <= '9')
      bits = kDigits[ch - '0'];
    else if (ch == '-')
      bits = 0x01C0;
    else if (ch == '.')
      bits = 0x0002;
    else if (ch == 'v')
      bits = 0x5B6A;
    else if (ch == 'e')
      bits = 0x79E7;
    else if (ch == 'l')
      bits = 0x4927;
    else if (ch == 'k')
      bits = 0x5BAD;
    else if (ch >= 'A' && ch <= 'Z')
      bits = 0x7B6F ^ 0x0010;
    // Bit 14 is the top-left pixel and the bits run row by row, so row 1, column 2 tests bit 9.
    // Each set bit becomes an s × s block clipped to the image.
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 3; ++c)
        if (bits & (1 << (14 - (r * 3 + c))))
          for (int dy = 0; dy < s; ++dy)
            for (int dx = 0; dx < s; ++dx) {
              int px = x + c * s + dx, py = y + r * s + dy;
              if (px >= 0 && py >= 0 && px < w && py < h) img[size_t(py) * w + px] = argb;
            }
    // Each glyph advances by three columns and one blank column, all scaled by s.
    x += 4 * s;
  }
}

}  // namespace mk
