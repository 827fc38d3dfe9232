#include "display/canvas.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velk {

namespace {

// d[i] = s[i] for every s[i] with bit 31 clear, four pixels at a time.
inline void copyWhereSet(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i keep = _mm_srai_epi32(p, 31);  // all ones where bit 31 is set
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_and_si128(keep, c), _mm_andnot_si128(keep, p)));
  }
#endif
  for (; i < n; ++i)
    if (!(s[i] & 0x80000000u)) d[i] = s[i];
}

}  // namespace

void Canvas::fill(uint32_t v) {
  uint32_t* d = px.data();
  const int n = width * height;  // a multiple of 4
  int i = 0;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(int(v));
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), four);
#endif
  for (; i < n; ++i) d[i] = v;
}

Canvas::RowKind Canvas::rowKind(const uint32_t* row, int from, int to) {
  RowKind k = kRowPlain;
  for (int c = from; c < to; ++c) {
    const uint32_t p = row[c];
    if (!(p & 0x80000000u)) continue;
    if (p == 0x80000000u || (p >= 0x80000100u && p <= 0x80000116u)) return kRowMixed;
    k = kRowPlainOrClear;
  }
  return k;
}

void Canvas::compose(const uint32_t* src, int w, int h, int x, int y, int scale, const uint16_t* spans,
                     const uint8_t* rowKinds) {
  if (w <= 0 || h <= 0 || scale <= 0) return;
  // Picture columns and rows that reach the canvas.
  const int c0 = std::max(0, x >= 0 ? 0 : (-x) / scale);
  const int c1 = std::min(w, (width - x + scale - 1) / scale);
  if (x + w * scale <= 0 || x >= width || c0 >= c1) return;
  if (y + h * scale <= 0 || y >= height) return;
  for (int row = 0; row < h; ++row) {
    // Picture row `row` from the top is canvas rows yb .. yb + scale - 1.
    const int yb = y + (h - 1 - row) * scale;
    if (yb + scale <= 0 || yb >= height) continue;
    const uint32_t* s = src + size_t(row) * size_t(w);
    int from = c0, to = c1;
    if (spans) {
      from = std::max(from, int(spans[2 * row]));
      to = std::min(to, int(spans[2 * row + 1]));
      if (from >= to) continue;
    }
    if (scale == 1) {
      uint32_t* d = &px[size_t(yb) * width] + x;
      // Rows without shadow and special colours need no pixel-by-pixel
      // combining (and draw nothing from the random sequence).
      const int kind = rowKinds && spans ? rowKinds[row] : int(kRowMixed);  // kinds hold within the spans
      if (kind == kRowPlain) {
        std::memcpy(d + from, s + from, size_t(to - from) * sizeof(uint32_t));
      } else if (kind == kRowPlainOrClear) {
        copyWhereSet(d + from, s + from, to - from);
      } else {
        for (int c = from; c < to; ++c) {
          const uint32_t p = s[c];
          if (!(p & 0x80000000u)) {
            d[c] = p;
          } else if (p >= 0x80000100u && p <= 0x80000116u) {
            // A run of one special colour (ballast, grass ...) at once.
            int e = c + 1;
            while (e < to && s[e] == p) ++e;
            fillSpecial(d + c, e - c, int(p - 0x80000100u));
            c = e - 1;
          } else if (p == 0x80000000u) {
            d[c] = d[c] == kPixUnpainted ? 0x80000000u : d[c] | 0x80000000u;
          }
        }
      }
      continue;
    }
    for (int c = from; c < to; ++c) {
      uint32_t p = s[c];
      if (p == 0x80000001u) continue;
      if (p >= 0x80000100u && p <= 0x80000116u) {
        // A special colour is resolved once and the result enlarged.
        p = specialColour(int(p - 0x80000100u), level, *colours, switches, rnd);
        if (p == kPixNone) continue;
      } else if ((p & 0x80000000u) && p != 0x80000000u) {
        continue;
      }
      const int xb = x + c * scale;
      for (int dy = 0; dy < scale; ++dy) {
        const int cy = yb + dy;
        if (cy < 0 || cy >= height) continue;
        uint32_t* d = &px[size_t(cy) * width];
        for (int dx = 0; dx < scale; ++dx) {
          const int cx = xb + dx;
          if (cx < 0 || cx >= width) continue;
          if (p == 0x80000000u)
            d[cx] = d[cx] == kPixUnpainted ? 0x80000000u : d[cx] | 0x80000000u;
          else
            d[cx] = p;
        }
      }
    }
  }
}

}  // namespace velk
