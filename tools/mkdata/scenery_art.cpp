// Graphic symbols, landscape and marks.
#include <cmath>
#include <functional>
#include <map>

#include "art.h"
#include "vehicles/picture.h"

namespace mk {

using velk::kPixFixed;
using velk::pixLamp;
using velk::pixSpecial;
using velk::pixWindow;

namespace {

// Footprint inside one cell, in cell units 0..1; the larger y is the front edge the wall stands
// on.
struct Box {
  double x0, y0, x1, y1;  // footprint in world cell units (y down)
};

// A house-like block: front wall, side shading, roof seen from the front.
void block(CellCanvas& cc, Box b, double wallH, uint32_t wall, uint32_t roof, bool gable, int windows, int lightGroup,
           double roofH = 0) {
  // a is the rear-left corner and c the front-right corner in canvas pixels; heights are
  // zoom-scaled and drawn upward by subtracting from y.
  double z = cc.zoom;
  Pt a = cc.map({b.x0, b.y0}), c = cc.map({b.x1, b.y1});
  double h = wallH * z;
  // Shadow on the ground to the right.
  cc.c.fillPolygon({{c.x, c.y}, {c.x + 3 * z, c.y - 1 * z}, {c.x + 3 * z, a.y - 1 * z}, {c.x, a.y}}, velk::kPixShadow);
  // Front wall.
  cc.c.fillRect(a.x, c.y - h, c.x, c.y, wall);
  // A darker band 0.6 units high along the foot of the wall.
  cc.c.fillRect(a.x, c.y - 0.6 * z, c.x, c.y, shade(wall, 0.7));
  // Roof: the footprint raised by the wall height.
  double rh = roofH * z;
  if (gable) {
    // The ridge sits at half the footprint depth, raised by the wall plus roofH. The first quad is
    // the front slope from the wall top, the darker second one joins the ridge to the raised rear
    // edge, and a line marks the ridge.
    double mid = (a.y + c.y) / 2 - h - rh;
    cc.c.fillPolygon({{a.x, c.y - h}, {c.x, c.y - h}, {c.x, mid}, {a.x, mid}}, roof);
    cc.c.fillPolygon({{a.x, mid}, {c.x, mid}, {c.x, a.y - h}, {a.x, a.y - h}}, shade(roof, 0.78));
    cc.c.line({a.x, mid}, {c.x, mid}, 0.4 * z + 0.3, shade(roof, 0.55));
  } else {
    // Flat roof: the footprint raised by h, with a darker eave band 0.7 units deep along its
    // front.
    cc.c.fillRect(a.x, a.y - h, c.x, c.y - h, roof);
    cc.c.fillRect(a.x, c.y - h - 0.7 * z, c.x, c.y - h, shade(roof, 0.7));
  }
  // Windows (they light up at night: window-light class).
  if (windows > 0) {
    // Windows use the odd slots of 2n + 1 equal slots; with windows = 3, the width splits into 7
    // and slots 1, 3 and 5 are used. The lower row sits 0.7 of the wall height up.
    double ww = (c.x - a.x) / (windows * 2 + 1);
    for (int i = 0; i < windows; ++i) {
      double wx = a.x + ww * (2 * i + 1);
      double wy = c.y - h * 0.7;
      // At least one pixel tall; pixWindow gets lightGroup % 3, and the colours alternate per
      // window.
      cc.c.fillRect(wx, wy, wx + ww, wy + std::max(1.0, h * 0.3),
                    pixWindow(lightGroup % 3, i % 2 ? 0x5A7890 : 0x4A6880));
      // A second row only on walls taller than 10 units, passing the next group value.
      if (h > 10 * z)
        cc.c.fillRect(wx, wy - h * 0.35, wx + ww, wy - h * 0.35 + std::max(1.0, h * 0.22),
                      pixWindow((lightGroup + 1) % 3, 0x4A6880));
    }
  }
}

// `sway` moves the crown sideways (zoom-1 pixels at its top), for the
// frames of a tree in the wind.
void tree(CellCanvas& cc, Pt at, double r, uint32_t leaf, bool conifer, double sway = 0) {
  double z = cc.zoom;
  Pt p = cc.map(at);
  // The shadow ellipse is offset 2 units right of the foot; the trunk leans by 0.3 of the sway.
  cc.c.fillEllipse(p + Pt{2 * z, 0}, r * z, r * 0.45 * z, velk::kPixShadow);
  cc.c.line(p, p + Pt{sway * 0.3 * z, -r * 0.9 * z}, 0.8 * z + 0.3, 0x5A3E22);
  if (conifer) {
    for (int i = 0; i < 3; ++i) {
      // Three tiers, each higher, narrower (half-width shrinks by 0.28 r per tier) and lighter
      // (shade 0.85, 0.95, 1.05); tip and lean grow per tier, so upper tiers bend further.
      double top = -(r * 0.8 + r * 0.55 * (i + 1)) * z, w = r * (1.1 - 0.28 * i) * z;
      double base = -(r * 0.5 + r * 0.5 * i) * z;
      const double lean = sway * z * (0.3 + 0.35 * i), tip = sway * z * (0.6 + 0.4 * i);
      cc.c.fillPolygon({p + Pt{tip, top}, p + Pt{w + lean, base}, p + Pt{-w + lean, base}},
                       shade(leaf, 0.85 + 0.1 * i));
    }
  } else {
    // The crown centre is 1.5 r above the foot and moved by the full sway, with a lighter blob
    // up-left and a darker one down-right.
    Pt c = p + Pt{sway * z, -r * 1.5 * z};
    cc.c.fillCircle(c, r * z, leaf);
    cc.c.fillCircle(c + Pt{-r * 0.35 * z, -r * 0.3 * z}, r * 0.55 * z, shade(leaf, 1.18));
    cc.c.fillCircle(c + Pt{r * 0.4 * z, r * 0.35 * z}, r * 0.45 * z, shade(leaf, 0.8));
  }
}

void fillCell(CellCanvas& cc, uint32_t v) {
  // The whole cell: 32 by 16 units from its top-left corner.
  cc.c.fillRect(cc.left, cc.top, cc.left + 32 * cc.zoom, cc.top + 16 * cc.zoom, v);
}

void speckle(CellCanvas& cc, uint32_t colour, int count, unsigned seed, double size = 1) {
  double z = cc.zoom;
  unsigned s = seed;
  for (int i = 0; i < count; ++i) {
    // A linear congruential step, taken twice per dot for x and y in 0..0.999 cell units; the same
    // seed always gives the same dots. Each dot is size units wide and half that plus 0.5 pixels
    // high.
    s = s * 1103515245u + 12345u;
    double x = (s >> 8) % 1000 / 1000.0;
    s = s * 1103515245u + 12345u;
    double y = (s >> 8) % 1000 / 1000.0;
    Pt p = cc.map({x, y});
    cc.c.fillRect(p.x, p.y, p.x + size * z, p.y + size * z * 0.5 + 0.5, colour);
  }
}

using Drawer = std::function<void(CellCanvas&, bool)>;

const std::map<std::string, Drawer>& drawers() {
  // Built once on first use. Most drawers use the bool to swap the axes of their footprint or
  // line.
  static const std::map<std::string, Drawer> d = {
      {"platform",
       [](CellCanvas& cc, bool t) {
         Box b = t ? Box{0.3, 0, 0.7, 1} : Box{0, 0.3, 1, 0.7};
         block(cc, b, 2, 0xB4AC9C, 0xC8C2B4, false, 0, 0);
         Pt a = cc.map({b.x0, b.y0}), c = cc.map({b.x1, b.y1});
         // A fixed-colour strip along the rear of the raised top, which lies 2 units up since the
         // wall height is 2.
         cc.c.fillRect(a.x, a.y - 2 * cc.zoom, c.x, a.y - 1.4 * cc.zoom, kPixFixed | 0xF0F0E8);  // edge line
       }},
      {"platform-roof",
       [](CellCanvas& cc, bool t) {
         Box b = t ? Box{0.3, 0, 0.7, 1} : Box{0, 0.3, 1, 0.7};
         block(cc, b, 2, 0xB4AC9C, 0xC8C2B4, false, 0, 0);
         double z = cc.zoom;
         // The post rises 10 units from the footprint centre; the canopy is a band 9 to 12 units
         // above the middle line, spanning the footprint.
         Pt a = cc.map({(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2});
         cc.c.line(a, a + Pt{0, -10 * z}, 0.8 * z, 0x505058);
         Pt l = cc.map({b.x0, (b.y0 + b.y1) / 2}), r = cc.map({b.x1, (b.y0 + b.y1) / 2});
         cc.c.fillPolygon({l + Pt{0, -9 * z}, r + Pt{0, -9 * z}, r + Pt{0, -12 * z}, l + Pt{0, -12 * z}}, 0x7A3A2A);
       }},
      {"station-small",
       [](CellCanvas& cc, bool t) {
         block(cc, t ? Box{0.25, 0.05, 0.75, 0.95} : Box{0.05, 0.2, 0.95, 0.8}, 9, 0xD8C8A4, 0xA04030, true, 3, 0, 3);
       }},
      {"station-large",
       [](CellCanvas& cc, bool t) {
         block(cc, t ? Box{0.15, 0, 0.85, 1} : Box{0, 0.1, 1, 0.9}, 16, 0xC8B48C, 0x6A6C78, true, 4, 1, 4);
         // The clock face sits 14 units above the front middle, with a short dark mark upward from
         // its centre.
         Pt c = cc.map({0.5, 0.9}) + Pt{0, -14.0 * cc.zoom};
         cc.c.fillCircle(c, 2.0 * cc.zoom, kPixFixed | 0xF8F8F0);
         cc.c.line(c, c + Pt{0, -1.4 * cc.zoom}, 0.3 * cc.zoom + 0.2, 0x202020);
       }},
      {"signalbox",
       [](CellCanvas& cc, bool t) {
         block(cc, t ? Box{0.3, 0.2, 0.7, 0.8} : Box{0.2, 0.3, 0.8, 0.7}, 11, 0xA04A34, 0x4A4A52, true, 2, 2, 3);
       }},
      {"bench",
       [](CellCanvas& cc, bool t) {
         double z = cc.zoom;
         Pt a = cc.map(t ? Pt{0.5, 0.3} : Pt{0.35, 0.5}), b = cc.map(t ? Pt{0.5, 0.7} : Pt{0.65, 0.5});
         cc.c.line(a + Pt{0, -2 * z}, b + Pt{0, -2 * z}, 1.2 * z, 0x8A5A30);
         cc.c.line(a + Pt{0, -4 * z}, b + Pt{0, -4 * z}, 0.8 * z, 0x8A5A30);
         for (Pt p : {a, b}) cc.c.line(p, p + Pt{0, -2 * z}, 0.5 * z + 0.3, 0x303030);
       }},
      {"lamp",
       [](CellCanvas& cc, bool) {
         double z = cc.zoom;
         Pt a = cc.map({0.5, 0.6});
         cc.c.line(a, a + Pt{0, -14 * z}, 0.6 * z + 0.3, 0x3A3A40);
         cc.c.fillCircle(a + Pt{0, -14.5 * z}, 1.4 * z, pixLamp(0, 0xE0E0C8));
       }},
      {"clock",
       [](CellCanvas& cc, bool) {
         double z = cc.zoom;
         Pt a = cc.map({0.5, 0.6});
         cc.c.line(a, a + Pt{0, -12 * z}, 0.6 * z + 0.3, 0x3A3A40);
         Pt c = a + Pt{0, -14 * z};
         cc.c.fillCircle(c, 2.6 * z, 0x202020);
         cc.c.fillCircle(c, 2.1 * z, kPixFixed | 0xF8F8F0);
         // The hands are drawn by the program from the simulation time.
       }},
      {"goods-shed",
       [](CellCanvas& cc, bool t) {
         block(cc, t ? Box{0.2, 0, 0.8, 1} : Box{0, 0.15, 1, 0.85}, 8, 0x8C6A46, 0x5A5A60, true, 0, 0, 3);
         // The door sits on the front edge, at y = 1 for the turned box and 0.85 otherwise,
         // matching each box's y1.
         Pt a = cc.map({0.4, t ? 1.0 : 0.85}), b = cc.map({0.6, t ? 1.0 : 0.85});
         cc.c.fillRect(a.x, a.y - 6 * cc.zoom, b.x, a.y, 0x4A3420);
       }},
      {"engine-shed",
       [](CellCanvas& cc, bool t) {
         block(cc, t ? Box{0.1, 0, 0.9, 1} : Box{0, 0.05, 1, 0.95}, 12, 0x9C4A32, 0x3E4048, true, 0, 0, 4);
         // Likewise a dark opening, 10 units tall.
         Pt a = cc.map({0.3, t ? 1.0 : 0.95}), b = cc.map({0.7, t ? 1.0 : 0.95});
         cc.c.fillRect(a.x, a.y - 10 * cc.zoom, b.x, a.y, 0x1E1C1A);
       }},
      {"water-tower",
       [](CellCanvas& cc, bool) {
         double z = cc.zoom;
         Pt a = cc.map({0.5, 0.6});
         // A shaft 12 units high, a tank from 12 to 20 units, and a one-unit dark rim on top.
         cc.c.fillRect(a.x - 3 * z, a.y - 12 * z, a.x + 3 * z, a.y, 0xA04A34);
         cc.c.fillRect(a.x - 6 * z, a.y - 20 * z, a.x + 6 * z, a.y - 12 * z, 0x4A5A6A);
         cc.c.fillRect(a.x - 6 * z, a.y - 21 * z, a.x + 6 * z, a.y - 20 * z, 0x2A2A2E);
       }},
      {"bridge-rail",
       [](CellCanvas& cc, bool t) {
         double z = cc.zoom;
         // Two side girders at 0.18 and 0.82, each with chords 5 units apart and five posts at
         // quarter steps.
         for (double s : {0.18, 0.82}) {
           Pt a = cc.map(t ? Pt{s, 0} : Pt{0, s}), b = cc.map(t ? Pt{s, 1} : Pt{1, s});
           cc.c.line(a + Pt{0, -5 * z}, b + Pt{0, -5 * z}, 0.9 * z, 0x4A5058);
           cc.c.line(a, b, 0.9 * z, 0x4A5058);
           int n = 4;
           for (int i = 0; i <= n; ++i) {
             Pt p = a + (b - a) * (double(i) / n);
             cc.c.line(p, p + Pt{0, -5 * z}, 0.6 * z + 0.2, 0x4A5058);
           }
         }
       }},
      {"bridge-road",
       [](CellCanvas& cc, bool t) {
         Box b = t ? Box{0.2, 0, 0.8, 1} : Box{0, 0.2, 1, 0.8};
         block(cc, b, 1.5, 0x8A8A84, 0x5E6064, false, 0, 0);
       }},
      {"fence",
       [](CellCanvas& cc, bool t) {
         double z = cc.zoom;
         Pt a = cc.map(t ? Pt{0.5, 0} : Pt{0, 0.5}), b = cc.map(t ? Pt{0.5, 1} : Pt{1, 0.5});
         // A rail 3 units up, with five posts at quarter steps.
         cc.c.line(a + Pt{0, -3 * z}, b + Pt{0, -3 * z}, 0.5 * z + 0.2, 0x6A5034);
         for (int i = 0; i <= 4; ++i) {
           Pt p = a + (b - a) * (i / 4.0);
           cc.c.line(p, p + Pt{0, -4 * z}, 0.6 * z + 0.2, 0x5A4028);
         }
       }},
      {"hedge",
       [](CellCanvas& cc, bool t) {
         for (int i = 0; i < 6; ++i) {
           // Six bushes in two alternating greens, evenly spaced along the middle line.
           Pt p = cc.map(t ? Pt{0.5, (i + 0.5) / 6} : Pt{(i + 0.5) / 6, 0.5});
           cc.c.fillCircle(p + Pt{0, -2.0 * cc.zoom}, 3.0 * cc.zoom, i % 2 ? 0x2E7A2A : 0x3F9636);
         }
       }},
      {"wall",
       [](CellCanvas& cc, bool t) {
         block(cc, t ? Box{0.44, 0, 0.56, 1} : Box{0, 0.44, 1, 0.56}, 4, 0x9A9084, 0xB8AE9E, false, 0, 0);
       }},
      {"footbridge",
       [](CellCanvas& cc, bool t) {
         double z = cc.zoom;
         // Runs opposite to the other symbols: turned takes the x axis. The deck is 16 units up, a
         // handrail 19 up, with posts at both ends.
         Pt a = cc.map(t ? Pt{0, 0.5} : Pt{0.5, 0}), b = cc.map(t ? Pt{1, 0.5} : Pt{0.5, 1});
         cc.c.line(a + Pt{0, -16 * z}, b + Pt{0, -16 * z}, 3 * z, 0x6A7078);
         cc.c.line(a + Pt{0, -19 * z}, b + Pt{0, -19 * z}, 0.6 * z, 0x3A4048);
         for (Pt p : {a, b}) cc.c.line(p, p + Pt{0, -16 * z}, 1.2 * z, 0x5A6068);
       }},
      {"barrier",
       [](CellCanvas& cc, bool t) {
         double z = cc.zoom;
         Pt a = cc.map(t ? Pt{0.15, 0.15} : Pt{0.1, 0.2});
         cc.c.fillRect(a.x - 1.2 * z, a.y - 4 * z, a.x + 1.2 * z, a.y, 0x404048);
         // The boom end ignores turned; only the post moves.
         Pt e = a + Pt{24 * z, -3 * z};
         cc.c.line(a + Pt{0, -3 * z}, e, 1.2 * z, 0xF0F0F0);
         for (int i = 0; i < 4; ++i) {
           // Red bands cover 0.125-0.25, 0.375-0.5, 0.625-0.75 and 0.875-1 of the boom; the rest
           // stays white.
           Pt p = a + Pt{0, -3 * z} + (e - (a + Pt{0, -3 * z})) * (0.125 + i * 0.25);
           Pt q = a + Pt{0, -3 * z} + (e - (a + Pt{0, -3 * z})) * (0.25 + i * 0.25);
           cc.c.line(p, q, 1.2 * z, 0xD02020);
         }
       }},
      {"house",
       [](CellCanvas& cc, bool t) {
         block(cc, t ? Box{0.25, 0.1, 0.75, 0.9} : Box{0.1, 0.2, 0.9, 0.8}, 8, 0xE0D0B0, 0xA8402C, true, 2, 0, 4);
       }},
      {"flats",
       [](CellCanvas& cc, bool t) {
         block(cc, t ? Box{0.2, 0, 0.8, 1} : Box{0, 0.15, 1, 0.85}, 26, 0xC8C0B0, 0x6A6C70, false, 4, 1);
       }},
      {"factory",
       [](CellCanvas& cc, bool t) {
         block(cc, t ? Box{0.1, 0, 0.9, 1} : Box{0, 0.1, 1, 0.9}, 11, 0x9C6A4E, 0x5A5C62, false, 3, 2);
         double z = cc.zoom;
         Pt c = cc.map({0.8, 0.3});
         // A chimney stack 3 units wide, from 8 to 26 units above (0.8, 0.3).
         cc.c.fillRect(c.x - 1.5 * z, c.y - 26 * z, c.x + 1.5 * z, c.y - 8 * z, 0x8A4A34);
       }},
      {"church",
       [](CellCanvas& cc, bool t) {
         block(cc, t ? Box{0.3, 0.1, 0.7, 0.9} : Box{0.15, 0.3, 0.85, 0.7}, 10, 0xD8D0C0, 0x5A6070, true, 2, 0, 4);
         double z = cc.zoom;
         Pt c = cc.map({0.25, 0.6});
         // A tower 6 units wide and 24 high, with a triangular spire reaching 10 units higher.
         cc.c.fillRect(c.x - 3 * z, c.y - 24 * z, c.x + 3 * z, c.y, 0xD0C8B8);
         cc.c.fillPolygon({c + Pt{-3.5 * z, -24 * z}, c + Pt{3.5 * z, -24 * z}, c + Pt{0, -34 * z}}, 0x3E6E5A);
       }},
      {"shop",
       [](CellCanvas& cc, bool t) {
         block(cc, t ? Box{0.25, 0.1, 0.75, 0.9} : Box{0.1, 0.25, 0.9, 0.75}, 9, 0xE8E0C8, 0x3C5A8C, false, 2, 2);
         Pt a = cc.map({0.15, 0.75}), b = cc.map({0.85, 0.75});
         // A sign band 1 unit high, 5 units above the front line.
         cc.c.fillRect(a.x, a.y - 6 * cc.zoom, b.x, a.y - 5 * cc.zoom, 0xD04A2A);
       }},
      {"parking",
       [](CellCanvas& cc, bool) {
         fillCell(cc, 0x5E6064);
         double z = cc.zoom;
         // Bay lines at x = 1/4, 2/4 and 3/4 from y 0.1 to 0.5, and one car in the second bay.
         for (int i = 1; i < 4; ++i) {
           Pt a = cc.map({i / 4.0, 0.1}), b = cc.map({i / 4.0, 0.5});
           cc.c.line(a, b, 0.4 * z + 0.2, 0xE8E8E0);
         }
         Pt car = cc.map({0.38, 0.3});
         cc.c.fillRect(car.x - 3 * z, car.y - 3 * z, car.x + 3 * z, car.y + 1 * z, 0xB03030);
       }},
      // Landscape (water, pond and the trees have frames: see framed()).
      {"grass",
       [](CellCanvas& cc, bool t) {
         // Filled with a special value, which takes the pixels over instead of blending.
         fillCell(cc, pixSpecial(19));
         (void)t;
       }},
      {"meadow",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, 0x5AAE46);
         // Each of the three dot colours gets its own seed per orientation, so the variants
         // differ.
         speckle(cc, 0xF4E060, 10, t ? 7 : 3), speckle(cc, 0xF0F0F0, 8, t ? 11 : 5),
             speckle(cc, 0xC84A8C, 5, t ? 13 : 9);
       }},
      {"bush",
       [](CellCanvas& cc, bool t) {
         tree(cc, {0.3, 0.6}, 2.5, 0x3F9636, false), tree(cc, {0.7, t ? 0.4 : 0.7}, 2.2, 0x4E9A3A, false);
       }},
      {"field-ploughed",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, 0x7A5A3A);
         for (int i = 0; i < 8; ++i) {
           // Eight furrows parallel to the turned axis.
           Pt a = cc.map(t ? Pt{(i + 0.5) / 8, 0} : Pt{0, (i + 0.5) / 8}),
              b = cc.map(t ? Pt{(i + 0.5) / 8, 1} : Pt{1, (i + 0.5) / 8});
           cc.c.line(a, b, 0.5 * cc.zoom + 0.2, 0x5E4428);
         }
       }},
      {"field-wheat",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, 0xD8C864);
         for (int i = 0; i < 8; ++i) {
           Pt a = cc.map(t ? Pt{(i + 0.5) / 8, 0} : Pt{0, (i + 0.5) / 8}),
              b = cc.map(t ? Pt{(i + 0.5) / 8, 1} : Pt{1, (i + 0.5) / 8});
           cc.c.line(a, b, 0.5 * cc.zoom + 0.2, 0xC0AE50);
         }
       }},
      {"bank",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, 0x2A6E9C);
         std::vector<Pt> shore;
         // A wavy shore through nine points at y = 0.45 + 0.06 sin(1.7 i), closed along the top
         // edge, so land covers the top part.
         for (int i = 0; i <= 8; ++i) shore.push_back(cc.map({i / 8.0, 0.45 + 0.06 * std::sin(i * 1.7)}));
         shore.push_back(cc.map({1, 0})), shore.push_back(cc.map({0, 0}));
         if (t)
           for (auto& p : shore) p.y = 2 * cc.map({0, 0.5}).y - p.y;
         cc.c.fillPolygon(shore, 0x5AAE46);
       }},
      {"rocks",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, 0x8E8E80);
         for (int i = 0; i < 4; ++i) {
           // Turned puts the four rocks on a diagonal at y 0.7, 0.6, 0.5, 0.4, otherwise
           // alternating 0.4 and 0.5; each gets a lighter cap up-left.
           Pt p = cc.map({0.2 + 0.2 * i, t ? 0.7 - 0.1 * i : 0.4 + 0.1 * (i % 2)});
           cc.c.fillEllipse(p, 4 * cc.zoom, 2.4 * cc.zoom, 0x6E6E64);
           cc.c.fillEllipse(p + Pt{-1.0 * cc.zoom, -0.8 * cc.zoom}, 2.4 * cc.zoom, 1.2 * cc.zoom, 0xA8A8A0);
         }
       }},
      {"sand",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, 0xE0D0A8);
         speckle(cc, 0xC8B48C, 14, t ? 31 : 29);
       }},
      {"street",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, 0x6E6E6A);
         Pt a = cc.map(t ? Pt{0.5, 0} : Pt{0, 0.5}), b = cc.map(t ? Pt{0.5, 1} : Pt{1, 0.5});
         cc.c.line(a, b, 0.4 * cc.zoom + 0.2, 0xD8D8D0);
       }},
      {"path",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, pixSpecial(19));
         Pt a = cc.map(t ? Pt{0.5, 0} : Pt{0, 0.5}), b = cc.map(t ? Pt{0.5, 1} : Pt{1, 0.5});
         // A path 4 units wide over the special ground fill.
         cc.c.line(a, b, 4 * cc.zoom, 0xB4A07A);
       }},
      {"cottage",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, pixSpecial(19));
         block(cc, t ? Box{0.3, 0.15, 0.7, 0.85} : Box{0.2, 0.3, 0.8, 0.75}, 6, 0xF0E8D0, 0x8C3A28, true, 2, 0, 3);
       }},
      {"farmhouse",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, pixSpecial(19));
         block(cc, t ? Box{0.2, 0.05, 0.8, 0.95} : Box{0.05, 0.2, 0.95, 0.8}, 7, 0xD8C8A0, 0x6A4A30, true, 3, 1, 4);
       }},
      {"forest",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, 0x1E5C1E);
         // The second tree is a conifer only in the unturned variant.
         tree(cc, {0.25, 0.35}, 4, 0x245A30, true), tree(cc, {0.7, 0.3}, 4.5, 0x2E7A2A, !t);
         tree(cc, {0.45, 0.8}, 5, 0x1E5C2E, true), tree(cc, {0.85, 0.85}, 4, 0x3C8C30, false);
       }},
      {"orchard",
       [](CellCanvas& cc, bool t) {
         fillCell(cc, 0x5AAE46);
         for (int i = 0; i < 3; ++i) tree(cc, {0.2 + 0.3 * i, t ? 0.35 : 0.6}, 2.6, 0x3F9636, false);
         // Red fruit dots scattered over the cell.
         speckle(cc, 0xD03020, 6, t ? 41 : 37);
       }},
      // Marks.
      {"see-through",
       [](CellCanvas& cc, bool) {
         double z = cc.zoom;
         for (int i = 0; i < 8; ++i) {
           // Eight dashes 2 units wide every 4 units span the 32-unit width, along both top and
           // bottom edges, each 0.6 units plus 0.4 pixels thick.
           double x = cc.left + i * 4 * z;
           cc.c.fillRect(x, cc.top, x + 2 * z, cc.top + 0.6 * z + 0.4, kPixFixed | 0x8090A0);
           cc.c.fillRect(x, cc.top + 16 * z - 0.6 * z - 0.4, x + 2 * z, cc.top + 16 * z, kPixFixed | 0x8090A0);
         }
       }},
      {"info-mark",
       [](CellCanvas& cc, bool) {
         double z = cc.zoom;
         Pt c = cc.map({0.5, 0.5});
         // A blue disc with a long white bar and a short white block above it; the + 0.3 adds a
         // fraction of a pixel to each bar's width.
         cc.c.fillCircle(c, 3.2 * z, kPixFixed | 0x1E50B4);
         cc.c.fillRect(c.x - 0.5 * z, c.y - 1 * z, c.x + 0.5 * z + 0.3, c.y + 2.2 * z, kPixFixed | 0xFFFFFF);
         cc.c.fillRect(c.x - 0.5 * z, c.y - 2.4 * z, c.x + 0.5 * z + 0.3, c.y - 1.6 * z, kPixFixed | 0xFFFFFF);
       }},
      {"log-mark",
       [](CellCanvas& cc, bool) {
         double z = cc.zoom;
         Pt c = cc.map({0.5, 0.5});
         // A 6-unit square with three white bars 0.6 units high at 1.6-unit steps.
         cc.c.fillRect(c.x - 3 * z, c.y - 3 * z, c.x + 3 * z, c.y + 3 * z, kPixFixed | 0x1E8C3C);
         for (int i = 0; i < 3; ++i)
           cc.c.fillRect(c.x - 2 * z, c.y - 1.8 * z + i * 1.6 * z, c.x + 2 * z, c.y - 1.2 * z + i * 1.6 * z,
                         kPixFixed | 0xFFFFFF);
       }},
      {"log-mark-2",
       [](CellCanvas& cc, bool) {
         double z = cc.zoom;
         Pt c = cc.map({0.5, 0.5});
         // The same layout in another colour.
         cc.c.fillRect(c.x - 3 * z, c.y - 3 * z, c.x + 3 * z, c.y + 3 * z, kPixFixed | 0xC86E1E);
         for (int i = 0; i < 3; ++i)
           cc.c.fillRect(c.x - 2 * z, c.y - 1.8 * z + i * 1.6 * z, c.x + 2 * z, c.y - 1.2 * z + i * 1.6 * z,
                         kPixFixed | 0xFFFFFF);
       }},
  };
  return d;
}

// --- animation frames ---
// Drawings with frames: frame 0 is the still picture (what a cell shows
// without animation), frames 1.. the further pictures an animation
// definition (velk.vkm) cycles through.
struct Framed {
  // drawSymbol accepts frames 0 to frames - 1, and symbolFrames reports this count.
  int frames;
  // Called with the canvas, the turned flag and the frame index.
  std::function<void(CellCanvas&, bool, int)> draw;
};

void smokePuff(CellCanvas& cc, Pt at, double r, double alpha) {
  // Both discs use alpha; where alpha is under one half and nothing lies beneath, pixels() leaves
  // the puff transparent.
  cc.c.fillCircle(at, r * cc.zoom, 0xB8B8B4, alpha);
  cc.c.fillCircle(at + Pt{-0.3 * r * cc.zoom, -0.3 * r * cc.zoom}, r * 0.6 * cc.zoom, 0xD8D8D4, alpha);
}

const std::map<std::string, Framed>& framed() {
  static const std::map<std::string, Framed> f = {
      // Light glinting on the water: the highlights move between frames.
      {"water",
       {4,
        [](CellCanvas& cc, bool t, int k) {
          fillCell(cc, 0x2A6E9C);
          // The seed moves by 101 per frame, so each frame places the highlights elsewhere; pale
          // extra glints appear only on frames 1 to 3.
          speckle(cc, 0x64A8D8, 8, (t ? 21u : 17u) + 101u * unsigned(k), 2);
          if (k) speckle(cc, 0x9CC8E8, 3, 7u * unsigned(k) + (t ? 5u : 3u), 1);
        }}},
      // A ring spreading on the pond, the reeds bending.
      {"pond",
       {4,
        [](CellCanvas& cc, bool t, int k) {
          fillCell(cc, pixSpecial(19));
          double z = cc.zoom;
          Pt c = cc.map({0.5, 0.5});
          cc.c.fillEllipse(c, 12 * z, 5 * z, 0x2A6E9C);
          if (k) {
            Pt rc = cc.map({t ? 0.6 : 0.42, 0.5});
            // The ring grows per frame (rx 3.7, 5.9, 8.1) and fades (alpha 0.7, 0.5, 0.3); a water
            // ellipse 0.9 units smaller inside hollows it into a ring.
            const double rx = 1.5 + 2.2 * k, ry = 0.7 + 0.9 * k;
            cc.c.fillEllipse(rc, rx * z, ry * z, 0x7AB4DC, 0.9 - 0.2 * k);
            cc.c.fillEllipse(rc, (rx - 0.9) * z, std::max(0.3, ry - 0.5) * z, 0x2A6E9C);
          }
          // The reeds lean right on frame 1, left on frame 3, and stand upright on frames 0 and 2.
          const double bend = k == 1 ? 0.6 : k == 3 ? -0.4 : 0;
          for (int i = 0; i < 5; ++i) {
            Pt p = cc.map({0.22 + 0.05 * i, t ? 0.3 : 0.72});
            cc.c.line(p, p + Pt{(0.5 + bend) * z, -4.0 * z}, 0.4 * z + 0.2, 0x4C5C24);
          }
        }}},
      // Trees in the wind.
      {"tree",
       {4,
        [](CellCanvas& cc, bool t, int k) {
          // Frames 0 and 2 match the still picture; k & 3 keeps the index inside the table.
          static const double sway[] = {0, 0.7, 0, -0.5};
          tree(cc, {0.5, 0.65}, 5.5, t ? 0x3C8C30 : 0x2E7A2A, false, sway[k & 3]);
        }}},
      {"conifer",
       {4,
        [](CellCanvas& cc, bool t, int k) {
          static const double sway[] = {0, 0.6, 0, -0.4};
          tree(cc, {0.5, 0.7}, 4.5, t ? 0x1E5C2E : 0x245A30, true, sway[k & 3]);
        }}},
      // A cottage with a smoking chimney: the puffs rise and fade.
      {"chimney-cottage",
       {4,
        [](CellCanvas& cc, bool t, int k) {
          fillCell(cc, pixSpecial(19));
          block(cc, t ? Box{0.3, 0.15, 0.7, 0.85} : Box{0.2, 0.3, 0.8, 0.75}, 6, 0xE8DCC0, 0x7A3A28, true, 2, 1, 3);
          double z = cc.zoom;
          Pt ch = cc.map(t ? Pt{0.6, 0.4} : Pt{0.68, 0.45});
          cc.c.fillRect(ch.x - 1.2 * z, ch.y - 15 * z, ch.x + 1.2 * z, ch.y - 7 * z, 0x8A4A34);
          cc.c.fillRect(ch.x - 1.6 * z, ch.y - 15.6 * z, ch.x + 1.6 * z, ch.y - 14.6 * z, 0x5A3020);
          for (int i = 0; i < 3; ++i) {
            // Puffs sit 4.5 units apart and grow and fade with i; frames lift, drift and enlarge
            // them. Examples: i = 0 on frame 0 gives height 3, radius 1.6 and alpha 0.95, and i =
            // 2 on frame 3 gives 16.5, 2.96 and 0.51.
            const double h = 3 + 4.5 * i + 1.5 * k;  // above the chimney top
            smokePuff(cc, ch + Pt{(0.8 * i + 0.3 * k) * z, -(15.6 + h) * z}, 1.6 + 0.5 * i + 0.12 * k, 0.95 - 0.22 * i);
          }
        }}},
      // A windmill: the sails turn a quarter round over the four frames.
      {"windmill",
       {4,
        [](CellCanvas& cc, bool t, int k) {
          fillCell(cc, pixSpecial(19));
          double z = cc.zoom;
          Pt b = cc.map({0.5, 0.7});
          // Shadow, tapered tower with a darker right half, cap triangle and door.
          cc.c.fillEllipse(b + Pt{3 * z, 0}, 7 * z, 2.5 * z, velk::kPixShadow);
          cc.c.fillPolygon({b + Pt{-5 * z, 0}, b + Pt{5 * z, 0}, b + Pt{3 * z, -18 * z}, b + Pt{-3 * z, -18 * z}},
                           0xE8E0D0);
          cc.c.fillPolygon({b + Pt{1 * z, 0}, b + Pt{5 * z, 0}, b + Pt{3 * z, -18 * z}, b + Pt{1 * z, -18 * z}},
                           0xC8C0B0);
          cc.c.fillPolygon({b + Pt{-4 * z, -18 * z}, b + Pt{4 * z, -18 * z}, b + Pt{0, -23 * z}}, 0x6A3A28);
          cc.c.fillRect(b.x - 1 * z, b.y - 5 * z, b.x + 1 * z, b.y, 0x4A3020);
          // The hub sits left of centre in the turned variant and right of it otherwise.
          Pt hub = b + Pt{(t ? -1.5 : 1.5) * z, -17 * z};
          const double pi = 3.14159265358979;
          for (int s = 0; s < 4; ++s) {
            // The angle is s*90 + k*22.5 degrees; four sails repeat every 90 degrees, so frames 0
            // to 3 (0, 22.5, 45, 67.5) loop seamlessly. The vertical part is scaled by 0.9.
            const double a = (s * 90.0 + k * 22.5) * pi / 180.0;
            Pt d{std::cos(a), std::sin(a) * 0.9};
            Pt n{-d.y, d.x};
            const double len = 12 * z, w = 2.2 * z;
            Pt e = hub + d * len;
            cc.c.line(hub, e, 0.6 * z + 0.2, 0x4A3020);
            // Each sail is a quad from 30% of the arm to its tip, offset w along the arm's normal.
            Pt q0 = hub + d * (len * 0.3), q1 = e;
            cc.c.fillPolygon({q0, q1, q1 + n * w, q0 + n * w}, 0xF4F0E4);
          }
          cc.c.fillCircle(hub, 1.0 * z, 0x303030);
        }}},
      // The warning lights of a level crossing: dark, left lit, right lit.
      {"crossing-light",
       {3,
        [](CellCanvas& cc, bool t, int k) {
          double z = cc.zoom;
          Pt a = cc.map(t ? Pt{0.3, 0.3} : Pt{0.5, 0.7});
          cc.c.fillEllipse(a + Pt{1.5 * z, 0}, 2.5 * z, 1 * z, velk::kPixShadow);
          cc.c.line(a, a + Pt{0, -16 * z}, 0.9 * z + 0.2, 0x505058);
          Pt x = a + Pt{0, -15 * z};
          for (int s : {-1, 1}) {
            // A white board along each diagonal, with a narrower red line on top.
            cc.c.line(x + Pt{-4 * z, -2.0 * z * s}, x + Pt{4 * z, 2.0 * z * s}, 1.6 * z, 0xF0F0F0);
            cc.c.line(x + Pt{-4 * z, -2.0 * z * s}, x + Pt{4 * z, 2.0 * z * s}, 0.5 * z, 0xD02020);
          }
          cc.c.fillRect(x.x - 4.5 * z, x.y + 2.5 * z, x.x + 4.5 * z, x.y + 5.5 * z, 0x202024);
          // s = 0 is the left lamp; frame 1 lights it, frame 2 the right one, and frame 0 neither.
          // The 0.45-alpha glow is blended without setting the tag, so it keeps the class below,
          // while the fully covered core takes the fixed class.
          for (int s = 0; s < 2; ++s) {
            Pt l = x + Pt{(s ? 2.6 : -2.6) * z, 4 * z};
            const bool lit = k == s + 1;
            if (lit) cc.c.fillCircle(l, 2.2 * z, velk::kPixFixed | 0xFF6040, 0.45);
            cc.c.fillCircle(l, 1.2 * z, lit ? (velk::kPixFixed | 0xFF3020) : 0x5A1010);
          }
        }}},
      // A clock tower: the hands follow the simulated time (drawn by the
      // program), the bell below the roof swings.
      {"clock-tower",
       {4,
        [](CellCanvas& cc, bool t, int k) {
          fillCell(cc, pixSpecial(19));
          double z = cc.zoom;
          Pt b = cc.map({0.5, 0.65});
          cc.c.fillRect(b.x + 4 * z, b.y - 2 * z, b.x + 8 * z, b.y, velk::kPixShadow);
          cc.c.fillRect(b.x - 4 * z, b.y - 30 * z, b.x + 4 * z, b.y, t ? 0xC8B8A0 : 0xB8A890);
          cc.c.fillRect(b.x + 1.5 * z, b.y - 30 * z, b.x + 4 * z, b.y, t ? 0xA89880 : 0x988870);
          cc.c.fillRect(b.x - 1.5 * z, b.y - 6 * z, b.x + 1.5 * z, b.y, 0x4A3020);
          // The open belfry and its bell.
          cc.c.fillRect(b.x - 3 * z, b.y - 36 * z, b.x + 3 * z, b.y - 30 * z, 0x303034);
          // The bell swings 1 unit right on frame 1 and left on frame 3.
          static const double swing[] = {0, 1.0, 0, -1.0};
          Pt bell = b + Pt{swing[k & 3] * z, -33.5 * z};
          cc.c.fillPolygon({bell + Pt{-1.6 * z, 1.6 * z}, bell + Pt{1.6 * z, 1.6 * z}, bell + Pt{0.8 * z, -1.4 * z},
                            bell + Pt{-0.8 * z, -1.4 * z}},
                           0xC89A38);
          cc.c.fillPolygon({b + Pt{-5 * z, -36 * z}, b + Pt{5 * z, -36 * z}, b + Pt{0, -44 * z}}, 0x3E6E5A);
          Pt face = b + Pt{0, -24 * z};
          cc.c.fillCircle(face, 3.2 * z, 0x202020);
          cc.c.fillCircle(face, 2.7 * z, velk::kPixFixed | 0xF8F8F0);
        }}},
      // A house whose lights go on and off room by room.
      {"lit-house",
       {4,
        [](CellCanvas& cc, bool t, int k) {
          fillCell(cc, pixSpecial(19));
          Box bx = t ? Box{0.25, 0.1, 0.75, 0.9} : Box{0.1, 0.2, 0.9, 0.8};
          block(cc, bx, 12, 0xE4D8BC, 0x8C3A28, true, 0, 0, 4);
          double z = cc.zoom;
          Pt a = cc.map({bx.x0, bx.y0}), c = cc.map({bx.x1, bx.y1});
          // Three windows in the odd slots of seven, in rows 4.5 and 9.5 units up; block gets no
          // windows, so only these show.
          const double ww = (c.x - a.x) / 7;
          static const unsigned lit[] = {0x0, 0x5, 0x6, 0x3};  // which of the lower and upper windows
          for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 3; ++i) {
              const double wx = a.x + ww * (2 * i + 1), wy = c.y - (row ? 9.5 : 4.5) * z;
              // Window i is lit when bit i of lit[k] is set, and then only in row i & 1. Frame 2
              // (0x6) lights window 1 upper and window 2 lower; frame 0 is all dark.
              const bool on = (lit[k & 3] >> i) & 1 ? row == (i & 1) : false;
              cc.c.fillRect(wx, wy - 2.5 * z, wx + ww, wy, on ? (velk::kPixFixed | 0xFFD870) : 0x4A6880);
            }
        }}},
  };
  return f;
}

}  // namespace

int symbolFrames(const std::string& drawing) {
  auto it = framed().find(drawing);
  // Still drawings and unknown names both report one frame.
  return it == framed().end() ? 1 : it->second.frames;
}

namespace {}  // namespace

ArtPicture drawSymbol(const std::string& drawing, bool turned, int zoom, int frame) {
  // A framed entry wins over a still one of the same name.
  auto fr = framed().find(drawing);
  auto it = drawers().find(drawing);
  // An empty picture is returned for unknown names, a nonzero frame of a still drawing, or a frame
  // out of range.
  if (fr == framed().end() && (it == drawers().end() || frame != 0)) return {};
  if (fr != framed().end() && (frame < 0 || frame >= fr->second.frames)) return {};
  CellCanvas cc(zoom, 3);
  if (fr != framed().end())
    fr->second.draw(cc, turned, frame);
  else
    it->second(cc, turned);
  ArtPicture pic;
  // Ground fills lie under everything else of the cell; standing things
  // (which may reach into the cells above) are drawn in pass 2.
  static const char* kGround[] = {"grass", "meadow", "field-ploughed", "field-wheat", "water",      "bank",
                                  "rocks", "sand",   "street",         "parking",     "see-through"};
  // Every drawing starts in pass 2; names listed in kGround, including the framed water, switch to
  // pass 3.
  int pass = 2;
  for (const char* g : kGround)
    if (drawing == g) pass = 3;
  ArtItem item = cc.finish(pass);
  // The picture holds this single item.
  pic.push_back(std::move(item));
  return pic;
}

}  // namespace mk
