// A small software rasteriser for the program's art: anti-aliased strokes,
// polygons, circles and rectangles into a float RGBA canvas, with optional
// pixel tags (special colours, lamp and window classes) that survive into
// the final 32-bit pixel values.
#pragma once
#include <cstdint>
#include <vector>

namespace mk {

struct Pt {
  double x = 0, y = 0;
};
inline Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
inline Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
inline Pt operator*(Pt a, double k) { return {a.x * k, a.y * k}; }
double len(Pt a);
Pt norm(Pt a);
inline double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
inline Pt perp(Pt a) { return {-a.y, a.x}; }

// Colour with a pixel class: plain 0xRRGGBB, or a full pixel value for
// fixed (0x4...), lamp (0x5...) and window (0x6...) colours, or a special
// colour / shadow value (bit 31) that replaces the pixel when covered.
struct Paint {
  uint32_t value;
  Paint(uint32_t v = 0) : value(v) {}
};

// Where a stroke may draw: half-planes through the path ends (butt caps),
// so two cells that share an edge point and a direction split the pixels
// there exactly.
struct Clip {
  bool on = false;
  Pt a, ta, b, tb;  // keep dot(p - a, ta) >= 0 and dot(p - b, tb) < 0
  // Inside this rectangle (the own cell) nothing is cut: a cell that
  // covers its ground draws the whole track on it.
  bool freeRect = false;
  double fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;
  bool cuts(Pt p) const {
    if (!on) return false;
    if (freeRect && p.x >= fx0 && p.x < fx1 && p.y >= fy0 && p.y < fy1) return false;
    return dot(p - a, ta) < 0 || dot(p - b, tb) >= 0;
  }
};

class Canvas {
 public:
  Canvas(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }

  void fillRect(double x0, double y0, double x1, double y1, Paint c, double alpha = 1);
  void fillPolygon(const std::vector<Pt>& pts, Paint c, double alpha = 1);
  void fillPolygonClipped(const std::vector<Pt>& pts, Paint c, const Clip& clip, double alpha = 1);
  void fillCircle(Pt c, double r, Paint p, double alpha = 1);
  void fillEllipse(Pt c, double rx, double ry, Paint p, double alpha = 1);
  void stroke(const std::vector<Pt>& path, double width, Paint c, const Clip& clip = {}, double alpha = 1);
  void line(Pt a, Pt b, double width, Paint c, double alpha = 1) { stroke({a, b}, width, c, {}, alpha); }
  void setPixel(int x, int y, Paint c);
  // Covers with a value only where coverage is at least one half (hard edge).
  void fillRectHard(int x0, int y0, int x1, int y1, Paint c);

  // The final pixel values (rows from the top): uncovered pixels are
  // transparent (0x80000001); coverage below one half is transparent.
  std::vector<uint32_t> pixels() const;
  // Straight RGBA for previews (0xAARRGGBB).
  std::vector<uint32_t> rgba() const;
  bool anyCovered() const;
  // Bounding box of covered pixels (x0, y0 inclusive, x1, y1 exclusive).
  bool bounds(int& x0, int& y0, int& x1, int& y1) const;

 private:
  void cover(int x, int y, double a, Paint c);
  int w_, h_;
  std::vector<float> r_, g_, b_, a_;
  std::vector<uint32_t> tag_;  // 0 = none; else the pixel class/value
};

uint32_t mix(uint32_t a, uint32_t b, double t);
uint32_t shade(uint32_t rgb, double f);  // f < 1 darker, > 1 lighter

// Cubic Bezier flattened into n + 1 points.
std::vector<Pt> bezier(Pt p0, Pt p1, Pt p2, Pt p3, int n);
// A path offset sideways by d (positive = to the left of travel).
std::vector<Pt> offsetPath(const std::vector<Pt>& path, double d);

}  // namespace mk
