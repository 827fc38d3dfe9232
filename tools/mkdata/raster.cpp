/*
 * Rasterises anti-aliased shapes into a Canvas that keeps premultiplied float colour planes, a
 * float coverage plane and a per-pixel tag. Every drawing call works out a fractional coverage per
 * pixel and passes it to cover. cover either blends a plain colour with the "over" rule or, for
 * values with bit 31 set, replaces the pixel outright once it is at least half covered. pixels()
 * and rgba() read the planes back and divide out the coverage. The free helpers mix, shade, bezier
 * and offsetPath build colours and paths for callers.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace mk {

double len(Pt a) { return std::sqrt(a.x * a.x + a.y * a.y); }
// Falls back to the zero vector for a zero-length input, so a degenerate direction yields no NaN.
Pt norm(Pt a) {
  double l = len(a);
  return l > 0 ? a * (1 / l) : Pt{};
}

// Five parallel planes of w*h zeros, so a new canvas is fully uncovered; every plane uses index
// y*w + x.
Canvas::Canvas(int w, int h)
    : w_(w), h_(h), r_(size_t(w) * h), g_(size_t(w) * h), b_(size_t(w) * h), a_(size_t(w) * h), tag_(size_t(w) * h) {}

void Canvas::cover(int x, int y, double a, Paint c) {
  // Off-canvas pixels and non-positive coverage are ignored, and coverage above 1 is capped.
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
  a = std::min(1.0, a);
  size_t i = size_t(y) * w_ + x;
  uint32_t v = c.value;
  // Values with bit 31 set are never blended. Below one-half coverage they leave the pixel
  // untouched. Otherwise they take the tag, set coverage to 1 and zero the colour, so a later
  // full-coverage plain colour replaces them cleanly.
  if (v & 0x80000000u) {
    // Special colours and shadow replace the pixel where mostly covered.
    if (a >= 0.5) tag_[i] = v, a_[i] = 1, r_[i] = g_[i] = b_[i] = 0;
    return;
  }
  // Example: channel 0xFF at a = 0.25 on an empty pixel gives r = 63.75 and a_ = 0.25; rgba()
  // divides back to 255, while pixels() drops it as under one half.
  double cr = (v >> 16) & 0xFF, cg = (v >> 8) & 0xFF, cb = v & 0xFF;
  // Premultiplied "over".
  r_[i] = float(cr * a + r_[i] * (1 - a));
  g_[i] = float(cg * a + g_[i] * (1 - a));
  b_[i] = float(cb * a + b_[i] * (1 - a));
  a_[i] = float(a + a_[i] * (1 - a));
  // Bits 24..30 carry the class. A mostly-covering plain colour (class 0) clears an older tag,
  // while thin coverage keeps the tag of what lies below.
  uint32_t cls = v & 0x7F000000u;
  if (a >= 0.5) tag_[i] = cls ? cls : 0;
}

void Canvas::setPixel(int x, int y, Paint c) { cover(x, y, 1, c); }

void Canvas::fillRectHard(int x0, int y0, int x1, int y1, Paint c) {
  for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) cover(x, y, 1, c);
}

// Each pixel gets the area its square shares with the rectangle, times alpha; for x0 = 1.25 and x1
// = 3.5, columns 1, 2 and 3 get 0.75, 1 and 0.5.
void Canvas::fillRect(double x0, double y0, double x1, double y1, Paint c, double alpha) {
  int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
  int ix1 = std::min(w_, int(std::ceil(x1))), iy1 = std::min(h_, int(std::ceil(y1)));
  for (int y = iy0; y < iy1; ++y) {
    double cy = std::min(y + 1.0, y1) - std::max(double(y), y0);
    for (int x = ix0; x < ix1; ++x) {
      double cx = std::min(x + 1.0, x1) - std::max(double(x), x0);
      cover(x, y, cx * cy * alpha, c);
    }
  }
}

// A default Clip has on = false, so it never cuts.
void Canvas::fillPolygon(const std::vector<Pt>& pts, Paint c, double alpha) { fillPolygonClipped(pts, c, {}, alpha); }

void Canvas::fillPolygonClipped(const std::vector<Pt>& pts, Paint c, const Clip& clip, double alpha) {
  if (pts.size() < 3) return;
  double miny = 1e9, maxy = -1e9, minx = 1e9, maxx = -1e9;
  for (auto& p : pts)
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y), minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
  int iy0 = std::max(0, int(std::floor(miny))), iy1 = std::min(h_, int(std::ceil(maxy)));
  int ix0 = std::max(0, int(std::floor(minx))), ix1 = std::min(w_, int(std::ceil(maxx)));
  if (ix0 >= ix1) return;
  std::vector<double> row(size_t(ix1 - ix0) + 1);
  std::vector<double> xs;
  // Each row is sampled on four sub-scanlines; a span adds its horizontal overlap divided by four
  // to row, so a fully inside pixel sums to 1.
  const int kSub = 4;
  for (int y = iy0; y < iy1; ++y) {
    std::fill(row.begin(), row.end(), 0.0);
    bool any = false;
    for (int sy = 0; sy < kSub; ++sy) {
      double yy = y + (sy + 0.5) / kSub;
      xs.clear();
      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Pt &a = pts[i], &b = pts[j];
        // The half-open straddle test skips horizontal edges, which would divide by zero, and
        // counts a vertex lying on yy only once.
        if ((a.y > yy) != (b.y > yy)) xs.push_back(a.x + (yy - a.y) * (b.x - a.x) / (b.y - a.y));
      }
      // Sorted crossings pair into inside spans (even-odd rule), so self-overlapping parts leave
      // holes.
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        // Example: a span from 2.25 to 4.5 adds 0.75/4, 1/4 and 0.5/4 to columns 2, 3 and 4.
        double x0 = std::max(xs[k], double(ix0)), x1 = std::min(xs[k + 1], double(ix1));
        if (x1 <= x0) continue;
        any = true;
        int a = int(std::floor(x0)), b = int(std::floor(x1));
        if (a == b) {
          row[a - ix0] += (x1 - x0) / kSub;
          continue;
        }
        row[a - ix0] += (a + 1 - x0) / kSub;
        for (int x = a + 1; x < b; ++x) row[x - ix0] += 1.0 / kSub;
        // A span ending exactly at ix1 has floor(x1) == ix1, beyond the drawn columns, so nothing
        // is added there.
        if (b < ix1) row[b - ix0] += (x1 - b) / kSub;
      }
    }
    if (!any) continue;
    for (int x = ix0; x < ix1; ++x) {
      double cov = row[x - ix0];
      if (cov <= 0) continue;
      Pt p{x + 0.5, y + 0.5};
      // The clip is tested at the pixel centre, so a pixel is kept or dropped whole.
      if (clip.cuts(p)) continue;
      cover(x, y, std::min(1.0, cov) * alpha, c);
    }
  }
}

void Canvas::fillEllipse(Pt c, double rx, double ry, Paint p, double alpha) {
  int ix0 = std::max(0, int(std::floor(c.x - rx))), iy0 = std::max(0, int(std::floor(c.y - ry)));
  int ix1 = std::min(w_, int(std::ceil(c.x + rx))), iy1 = std::min(h_, int(std::ceil(c.y + ry)));
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      // 4x4 supersampling: coverage is the share of the 16 sub-pixel centres inside the normalised
      // ellipse; 12 inside gives 0.75 times alpha.
      int n = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          double dx = (x + (sx + 0.5) / 4 - c.x) / rx, dy = (y + (sy + 0.5) / 4 - c.y) / ry;
          n += dx * dx + dy * dy <= 1;
        }
      if (n) cover(x, y, n / 16.0 * alpha, p);
    }
}

void Canvas::fillCircle(Pt c, double r, Paint p, double alpha) { fillEllipse(c, r, r, p, alpha); }

void Canvas::stroke(const std::vector<Pt>& path, double width, Paint c, const Clip& clip, double alpha) {
  if (path.size() < 2) return;
  // Pixels are either painted or transparent in the end, so a line is at
  // least one pixel wide (a thinner one would vanish between two rows).
  width = std::max(width, 1.0);
  double hw = width / 2;
  double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
  for (auto& p : path)
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x), miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  // The box pads the path by half the width plus one pixel, the reach of the coverage ramp.
  int bx0 = std::max(0, int(std::floor(minx - hw - 1))), by0 = std::max(0, int(std::floor(miny - hw - 1)));
  int bx1 = std::min(w_, int(std::ceil(maxx + hw + 1))), by1 = std::min(h_, int(std::ceil(maxy + hw + 1)));
  if (bx0 >= bx1 || by0 >= by1) return;
  int bw = bx1 - bx0;
  // Coverage is first gathered per pixel as the maximum over segments, so pixels where segments
  // meet at a joint are not blended twice.
  std::vector<float> cov(size_t(bw) * (by1 - by0), 0.f);
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    Pt a = path[i], d = path[i + 1] - a;
    double l2 = dot(d, d);
    int x0 = std::max(bx0, int(std::floor(std::min(a.x, a.x + d.x) - hw - 1)));
    int x1 = std::min(bx1, int(std::ceil(std::max(a.x, a.x + d.x) + hw + 1)));
    int y0 = std::max(by0, int(std::floor(std::min(a.y, a.y + d.y) - hw - 1)));
    int y1 = std::min(by1, int(std::ceil(std::max(a.y, a.y + d.y) + hw + 1)));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        Pt p{x + 0.5, y + 0.5};
        // The pixel centre is projected onto the segment and clamped to its ends, which rounds the
        // path ends; a zero-length segment measures from its start.
        double t = l2 > 0 ? std::clamp(dot(p - a, d) / l2, 0.0, 1.0) : 0;
        double dist = len(p - (a + d * t));
        // Coverage falls linearly from 1 at distance hw - 0.5 to 0 at hw + 0.5; with width 2 (hw =
        // 1), a distance of 0.3 gives 1 and a distance of 1.2 gives 0.3.
        double cv = hw >= 0.5 ? std::clamp(hw + 0.5 - dist, 0.0, 1.0) : std::clamp(1 - dist, 0.0, 1.0) * width;
        float& slot = cov[size_t(y - by0) * bw + (x - bx0)];
        slot = std::max(slot, float(cv));
      }
  }
  for (int y = by0; y < by1; ++y)
    for (int x = bx0; x < bx1; ++x) {
      float cv = cov[size_t(y - by0) * bw + (x - bx0)];
      if (cv <= 0) continue;
      Pt p{x + 0.5, y + 0.5};
      if (clip.cuts(p)) continue;
      cover(x, y, cv * alpha, c);
    }
}

std::vector<uint32_t> Canvas::pixels() const {
  // Every pixel starts transparent, and pixels under one-half coverage stay so.
  std::vector<uint32_t> out(size_t(w_) * h_, 0x80000001u);
  for (size_t i = 0; i < out.size(); ++i) {
    if (a_[i] < 0.5f) continue;
    if (tag_[i] & 0x80000000u) {
      out[i] = tag_[i];
      continue;
    }
    // Dividing by coverage undoes the premultiplication; the tag then adds the class bits above
    // the colour.
    auto ch = [&](float v) { return uint32_t(std::clamp(int(std::lround(v / a_[i])), 0, 255)); };
    uint32_t rgb = (ch(r_[i]) << 16) | (ch(g_[i]) << 8) | ch(b_[i]);
    out[i] = rgb | tag_[i];
  }
  return out;
}

std::vector<uint32_t> Canvas::rgba() const {
  std::vector<uint32_t> out(size_t(w_) * h_, 0);
  for (size_t i = 0; i < out.size(); ++i) {
    if (a_[i] <= 0) continue;
    auto ch = [&](float v) { return uint32_t(std::clamp(int(std::lround(v / a_[i])), 0, 255)); };
    // Partial coverage becomes an alpha byte instead of a cut-off; a pixel taken by a special
    // value has zeroed colour and shows here as opaque black.
    uint32_t a = uint32_t(std::clamp(int(a_[i] * 255 + 0.5f), 0, 255));
    out[i] = (a << 24) | (ch(r_[i]) << 16) | (ch(g_[i]) << 8) | ch(b_[i]);
  }
  return out;
}

bool Canvas::anyCovered() const {
  // Uses the same one-half threshold as pixels().
  for (float a : a_)
    if (a >= 0.5f) return true;
  return false;
}

bool Canvas::bounds(int& x0, int& y0, int& x1, int& y1) const {
  x0 = w_, y0 = h_, x1 = -1, y1 = -1;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x)
      if (a_[size_t(y) * w_ + x] >= 0.5f)
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  // With nothing covered, x1 stays -1, the result is false, and x0 and y0 are left at width and
  // height.
  if (x1 < 0) return false;
  ++x1, ++y1;
  return true;
}

// Per-channel linear blend that keeps a's top byte; with t = 0.25 between 0x000000 and 0xFFFFFF,
// each channel is 63.75, which rounds to 0x40.
uint32_t mix(uint32_t a, uint32_t b, double t) {
  auto c = [&](int s) {
    double v = ((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t;
    return uint32_t(std::clamp(int(std::lround(v)), 0, 255)) << s;
  };
  return (a & 0xFF000000u) | c(16) | c(8) | c(0);
}

uint32_t shade(uint32_t rgb, double f) {
  auto c = [&](int s) {
    double v = ((rgb >> s) & 0xFF);
    // f <= 1 scales toward black, while f > 1 moves the fraction f - 1 toward 255: a channel of
    // 0x80 becomes 0x40 at f = 0.5 and 191.5, rounded to 0xC0, at f = 1.5.
    v = f <= 1 ? v * f : v + (255 - v) * (f - 1);
    return uint32_t(std::clamp(int(std::lround(v)), 0, 255)) << s;
  };
  return (rgb & 0xFF000000u) | c(16) | c(8) | c(0);
}

std::vector<Pt> bezier(Pt p0, Pt p1, Pt p2, Pt p3, int n) {
  std::vector<Pt> out;
  for (int i = 0; i <= n; ++i) {
    // t steps from 0 to 1 in n steps, so the first and last points are exactly p0 and p3.
    double t = double(i) / n, u = 1 - t;
    out.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
  }
  return out;
}

std::vector<Pt> offsetPath(const std::vector<Pt>& path, double d) {
  std::vector<Pt> out;
  for (size_t i = 0; i < path.size(); ++i) {
    // The ends use one-sided differences and inner points central ones; this reads path[1], so the
    // path needs two points. A zero tangent leaves the point unmoved.
    Pt t = i == 0 ? path[1] - path[0] : i + 1 == path.size() ? path[i] - path[i - 1] : path[i + 1] - path[i - 1];
    Pt n = perp(norm(t));
    out.push_back(path[i] + n * d);
  }
  return out;
}

}  // namespace mk
