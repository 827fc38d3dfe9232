/*
 * Looks up the 15-bit glyph of a digit, a point or a minus sign in fixed values; any other
 * character gets the blank glyph 0.
 */
#include "display/digit_font.h"

namespace velk {

uint16_t digitGlyph(char c) {
  static const uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  if (c == '.') return 0x0002;
  if (c == '-') return 0x01C0;
  return 0;
}

}  // namespace velk
