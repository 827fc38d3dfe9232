// Track beds, rails and installations, drawn from the connections of each
// form so that neighbouring forms meet exactly at the cell edges.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "layout/forms.h"
#include "vehicles/picture.h"

namespace mk {

using velk::kPixFixed;
using velk::pixLamp;
using velk::pixSpecial;

CellCanvas::CellCanvas(int z, int upCells)
    : c(96 * z, 16 * z * (upCells + 2)), zoom(z), left(32.0 * z), top(16.0 * z * upCells) {}

ArtItem CellCanvas::finish(int pass) const { return finishWhere(pass, nullptr); }

ArtItem CellCanvas::finishWhere(int pass, bool (*keep)(int, int)) const {
  ArtItem it;
  it.pass = pass;
  auto all = c.pixels();
  int cx0 = int(left), cx1 = int(left) + 32 * zoom, cy0 = int(top), cy1 = int(top) + 16 * zoom;
  if (keep) {
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x) {
        int col = x < cx0 ? -1 : x >= cx1 ? 1 : 0, row = y < cy0 ? -1 : y >= cy1 ? 1 : 0;
        if (!keep(col, row)) all[size_t(y) * c.width() + x] = velk::kPixTransparent;
      }
  }
  int x0 = c.width(), y0 = c.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (all[size_t(y) * c.width() + x] != velk::kPixTransparent)
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
  if (x1 < 0) return it;
  it.w = x1 - x0, it.h = y1 - y0;
  it.x = x0 - int(left);
  it.y = int(top) + 16 * zoom - y1;
  it.px.resize(size_t(it.w) * it.h);
  for (int y = 0; y < it.h; ++y)
    for (int x = 0; x < it.w; ++x) it.px[size_t(y) * it.w + x] = all[size_t(y + y0) * c.width() + x + x0];
  return it;
}

namespace {

const Pt kEdge[8] = {{0.5, 0}, {0.5, 1}, {0, 0.5}, {1, 0.5}, {1, 1}, {0, 0}, {0, 1}, {1, 0}};
const Pt kDir[8] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};

struct Path {
  std::vector<Pt> core;  // world points from A to B
  Pt a, ta, b, tb;       // ends and unit tangents (world)
  double length = 0;
  bool deadEnd = false;  // the track stops at b
};

Path connection(int ea, int eb) {
  Path p;
  p.a = kEdge[ea], p.b = kEdge[eb];
  p.ta = norm(kDir[ea] * -1), p.tb = norm(kDir[eb]);
  double chord = len(p.b - p.a);
  if (std::fabs(dot(p.ta, p.tb) - 1) < 1e-9 && std::fabs(dot(norm(p.b - p.a), p.ta) - 1) < 1e-9) {
    p.core = {p.a, p.b};
  } else {
    double k = chord * 0.39;
    p.core = bezier(p.a, p.a + p.ta * k, p.b - p.tb * k, p.b, 16);
  }
  for (size_t i = 0; i + 1 < p.core.size(); ++i) p.length += len(p.core[i + 1] - p.core[i]);
  return p;
}

Path deadEnd(int ea) {
  Path p;
  p.a = kEdge[ea];
  p.ta = norm(kDir[ea] * -1);
  Pt centre{0.5, 0.5};
  p.b = centre + p.ta * 0.02;
  p.tb = p.ta;
  p.core = {p.a, p.b};
  p.length = len(p.b - p.a);
  p.deadEnd = true;
  return p;
}

// The core with a straight run beyond both ends (cut off by the clip).
std::vector<Pt> extended(const Path& p, double e = 0.3) {
  std::vector<Pt> v;
  v.push_back(p.a - p.ta * e);
  v.insert(v.end(), p.core.begin(), p.core.end());
  if (!p.deadEnd) v.push_back(p.b + p.tb * e);
  return v;
}

Clip clipFor(const CellCanvas& cc, const Path& p, bool openEnd = false) {
  Clip c;
  c.on = true;
  c.a = cc.map(p.a), c.ta = cc.mapVec(p.ta);
  c.b = cc.map(p.b), c.tb = cc.mapVec(p.tb);
  if (openEnd) c.b = cc.map(p.b) + cc.mapVec(p.tb) * 0.2;  // a dead end keeps its short stub
  c.freeRect = !openEnd;
  c.fx0 = cc.left, c.fy0 = cc.top, c.fx1 = cc.left + 32 * cc.zoom, c.fy1 = cc.top + 16 * cc.zoom;
  return c;
}

std::vector<Pt> mapAll(const CellCanvas& cc, const std::vector<Pt>& w, Pt shift = {}) {
  std::vector<Pt> out;
  for (auto& p : w) out.push_back(cc.map(p) + shift);
  return out;
}

// A band from offset d0 to d1 (world, to the left of travel) as a polygon.
std::vector<Pt> band(const CellCanvas& cc, const std::vector<Pt>& path, double d0, double d1) {
  auto l = offsetPath(path, d0), r = offsetPath(path, d1);
  std::vector<Pt> poly = mapAll(cc, l);
  for (auto it = r.rbegin(); it != r.rend(); ++it) poly.push_back(cc.map(*it));
  return poly;
}

// A point along the core at arc length s, with its tangent.
void along(const Path& p, double s, Pt& at, Pt& t) {
  for (size_t i = 0; i + 1 < p.core.size(); ++i) {
    double l = len(p.core[i + 1] - p.core[i]);
    if (s <= l || i + 2 == p.core.size()) {
      double f = l > 0 ? std::clamp(s / l, 0.0, 1.0) : 0;
      at = p.core[i] + (p.core[i + 1] - p.core[i]) * f;
      t = norm(p.core[i + 1] - p.core[i]);
      return;
    }
    s -= l;
  }
  at = p.a, t = p.ta;
}

struct Look {
  enum Bed { Ballast, Grass, Slab, Street, TramGrass, Asphalt, Road, Yard, Tunnel, Earth, Overgrown, Deck, Water } bed;
  double gauge;
  uint32_t sleeper;
  double sleeperLen, sleeperWidth, spacing;
  bool sleepers, rails, wire;
  double bedHalf;
};

Look lookFor(const KindInfo& k) {
  Look l{Look::Ballast, k.gauge, 0x5A4028, 0.07, 0.05, 0.125, true, true, k.wire, k.gauge + 0.16};
  const std::string& b = k.bed;
  if (b == "ballast-concrete") l.sleeper = 0xA8A8A0, l.sleeperWidth = 0.055;
  if (b == "ballast-narrow") l.sleeperLen = 0.05, l.bedHalf = k.gauge + 0.12;
  if (b == "ballast-tram") l.sleeper = 0x9C9C94, l.bedHalf = k.gauge + 0.12;
  if (b == "grass") l.bed = Look::Grass;
  if (b == "slab") l.bed = Look::Slab, l.sleepers = false;
  if (b == "street") l.bed = Look::Street, l.sleepers = false, l.bedHalf = 0.38;
  if (b == "tramgrass") l.bed = Look::TramGrass, l.sleepers = false;
  if (b == "asphalt") l.bed = Look::Asphalt, l.sleepers = false, l.bedHalf = 0.36;
  if (b == "road") l.bed = Look::Road, l.sleepers = false, l.rails = false, l.bedHalf = 0.3;
  if (b == "yard" || b == "yard-narrow") l.bed = Look::Yard, l.sleeper = 0x6A5038;
  if (b == "yard-narrow") l.sleeperLen = 0.05;
  if (b == "tunnel") l.bed = Look::Tunnel, l.sleeper = 0x8C8C84;
  if (b == "earth") l.bed = Look::Earth, l.sleeper = 0x4A3420;
  if (b == "overgrown") l.bed = Look::Overgrown, l.sleeper = 0x4E3A26;
  if (b == "deck") l.bed = Look::Deck, l.sleepers = false, l.bedHalf = 0.36;
  if (b == "water") l.bed = Look::Water, l.sleepers = false, l.rails = false, l.bedHalf = 0.4;
  return l;
}

void drawBed(CellCanvas& cc, const Look& l, const Path& p, const Clip& clip) {
  auto ext = extended(p);
  auto fill = [&](double d0, double d1, uint32_t col) { cc.c.fillPolygonClipped(band(cc, ext, d0, d1), col, clip); };
  double h = l.bedHalf;
  switch (l.bed) {
    case Look::Ballast:
      fill(h, -h, 0x7C766C);                          // shoulder, always shown
      fill(h - 0.035, -(h - 0.035), pixSpecial(18));  // stones with Schotter on
      break;
    case Look::Grass:
      fill(h, -h, 0x5E8C3A);
      fill(h - 0.05, -(h - 0.05), 0x6E7A4A);
      break;
    case Look::Slab:
      fill(h, -h, 0x9A9A94);
      fill(h - 0.04, -(h - 0.04), 0xBCBCB4);
      break;
    // Streets follow the track as a band between kerbs, so diagonals and
    // curves stay smooth instead of turning into steps of whole cells.
    case Look::Street:
      fill(h, -h, 0xA8A8A0);
      fill(h - 0.03, -(h - 0.03), 0x8E867A);
      fill(l.gauge + 0.05, -(l.gauge + 0.05), 0x9A9286);
      break;
    case Look::Asphalt:
      fill(h, -h, 0xA8A8A0);
      fill(h - 0.03, -(h - 0.03), 0x5E6064);
      break;
    case Look::TramGrass:
      fill(h, -h, 0x9A9A90);
      fill(h - 0.03, -(h - 0.03), 0x4E9A3A);
      break;
    case Look::Road:
      fill(h + 0.03, -(h + 0.03), 0xA8A8A0);  // kerbs
      fill(h, -h, 0x56585C);
      break;
    case Look::Yard: break;
    case Look::Tunnel:
      fill(h, -h, 0x3A3836);
      fill(h - 0.05, -(h - 0.05), 0x55524C);
      break;
    case Look::Earth:
      fill(h, -h, 0x7A5E3C);
      fill(h - 0.05, -(h - 0.05), 0x8C7050);
      break;
    case Look::Overgrown: fill(h, -h, pixSpecial(19)); break;
    case Look::Deck:
      fill(h, -h, 0x8A8A84);
      fill(h - 0.04, -(h - 0.04), 0xB0B0A8);
      break;
    case Look::Water:
      fill(h, -h, 0x8C7A5A);                        // banks
      fill(h - 0.07, -(h - 0.07), pixSpecial(16));  // water with FwH2O on
      break;
  }
}

void drawWholeCell(CellCanvas& cc, const Look& l) {
  double z = cc.zoom, x0 = cc.left, y0 = cc.top, x1 = x0 + 32 * z, y1 = y0 + 16 * z;
  if (l.bed == Look::Yard) {
    uint32_t base = 0x9C968A;
    cc.c.fillRect(x0, y0, x1, y1, base);
    // Setts in rows, offset every second row; they tile across cells.
    double sw = 4 * z, sh = 2 * z;
    for (int r = 0; r < 8; ++r)
      for (int k = -1; k < 9; ++k) {
        double sx = x0 + k * sw + (r % 2 ? sw / 2 : 0), sy = y0 + r * sh;
        double a = std::max(sx + 0.5, x0), b = std::min(sx + sw - 0.5, x1);
        if (b > a && z >= 2) cc.c.fillRect(a, sy + 0.5, b, sy + sh - 0.5, shade(base, 1.08));
      }
  }
}

void drawSleepers(CellCanvas& cc, const Look& l, const Path& p, const Clip& clip) {
  // Spaced on screen, so tracks running up the screen (where the ground is
  // foreshortened) do not turn into a solid band.
  double screenLength = 0;
  for (size_t i = 0; i + 1 < p.core.size(); ++i) screenLength += len(cc.mapVec(p.core[i + 1] - p.core[i]));
  int n = std::max(1, int(std::lround(screenLength / (4.6 * cc.zoom) * (0.125 / l.spacing))));
  for (int i = 0; i < n; ++i) {
    Pt at, t;
    along(p, (i + 0.5) * p.length / n, at, t);
    Pt nrm = perp(t), half = nrm * (l.gauge + l.sleeperLen), th = t * (l.sleeperWidth / 2);
    std::vector<Pt> q = {cc.map(at - half - th), cc.map(at + half - th), cc.map(at + half + th),
                         cc.map(at - half + th)};
    uint32_t col = l.sleeper;
    if (l.bed == Look::Overgrown && i % 3 == 1) continue;  // a few sleepers are gone
    cc.c.fillPolygonClipped(q, col, clip);
  }
}

void drawRails(CellCanvas& cc, const Look& l, const Path& p, const Clip& clip) {
  auto ext = extended(p);
  double z = cc.zoom;
  bool grooved = l.bed == Look::Street || l.bed == Look::Asphalt;
  for (double side : {l.gauge, -l.gauge}) {
    auto rail = mapAll(cc, offsetPath(ext, side));
    if (grooved) {
      cc.c.stroke(rail, 0.9 * z + 0.4, 0x34302C, clip);
      if (z >= 2) cc.c.stroke(rail, 0.5 * z, 0x9A9AA0, clip);
      continue;
    }
    // Lighter at zoom 1, where the rail is one pixel; on diagonals and
    // curves darker, so the rail stands out of the ballast's speckle.
    const bool straightAxis = p.core.size() == 2 && (std::fabs(p.core[0].x - p.core[1].x) < 1e-9 ||
                                                     std::fabs(p.core[0].y - p.core[1].y) < 1e-9);
    uint32_t steel = z == 1 ? (straightAxis ? 0x84848C : 0x34343A) : 0x4E4C50;
    cc.c.stroke(rail, 0.6 * z + 0.5, l.bed == Look::Overgrown ? 0x6E4A34 : steel, clip);
    if (z >= 2) cc.c.stroke(rail, 0.35 * z, 0xB4B6BC, clip);
  }
}

void drawRoadMarks(CellCanvas& cc, const Path& p, const Clip& clip) {
  auto ext = extended(p);
  double z = cc.zoom;
  for (double side : {0.26, -0.26}) cc.c.stroke(mapAll(cc, offsetPath(ext, side)), 0.35 * z + 0.3, 0xE8E8E0, clip);
  // Bus lane colour in the middle of each lane (special colours 12 and 13).
  cc.c.fillPolygonClipped(band(cc, ext, 0.2, 0.1), pixSpecial(12), clip);
  cc.c.fillPolygonClipped(band(cc, ext, -0.1, -0.2), pixSpecial(13), clip);
  // Centre line dashes.
  int n = std::max(1, int(std::lround(p.length / 0.25)));
  for (int i = 0; i < n; ++i) {
    Pt a, t, b, t2;
    along(p, (i + 0.25) * p.length / n, a, t);
    along(p, (i + 0.75) * p.length / n, b, t2);
    cc.c.stroke({cc.map(a), cc.map(b)}, 0.35 * z + 0.3, 0xF0F0E8, clip);
  }
}

void drawWire(CellCanvas& cc, const Path& p, const Clip& clipIn) {
  double up = 11 * cc.zoom - 0.5;  // on a pixel row
  Clip clip = clipIn;
  clip.a.y -= up, clip.b.y -= up;
  clip.freeRect = false;  // the wire hangs above other cells
  auto wire = mapAll(cc, extended(p), {0, -up});
  cc.c.stroke(wire, 0.3 * cc.zoom + 0.35, 0x2A2A2E, clip);
}

std::vector<Path> pathsOf(const FormInfo& f) {
  std::vector<Path> ps;
  for (auto& c : f.connections) ps.push_back(connection(c.first, c.second));
  for (int e : f.ends) ps.push_back(deadEnd(e));
  return ps;
}

}  // namespace

void CellCanvas::finishBed(ArtPicture& out) const {
  // Always both items, so every zoom has the same item list.
  auto add = [&](ArtItem it) { out.push_back(std::move(it)); };
  // The cells above and in the row below draw this cell's pass 2 after
  // their own ground; the cells beside it and above-left / above-right its
  // pass 3.
  add(finishWhere(2, [](int col, int row) { return row > 0 || (row < 0 && col == 0); }));
  add(finishWhere(3, [](int col, int row) { return row == 0 || (row < 0 && col != 0); }));
}

ArtPicture drawTrackBed(const FormInfo& f, const KindInfo& k, int zoom) {
  Look l = lookFor(k);
  CellCanvas cc(zoom);
  auto paths = pathsOf(f);
  std::vector<Clip> clips;
  for (size_t i = 0; i < paths.size(); ++i) clips.push_back(clipFor(cc, paths[i], i >= f.connections.size()));
  drawWholeCell(cc, l);
  for (size_t i = 0; i < paths.size(); ++i) drawBed(cc, l, paths[i], clips[i]);
  if (l.bed == Look::Road)
    for (size_t i = 0; i < paths.size(); ++i) drawRoadMarks(cc, paths[i], clips[i]);
  if (l.sleepers)
    for (size_t i = 0; i < paths.size(); ++i) drawSleepers(cc, l, paths[i], clips[i]);
  if (l.bed == Look::Slab || l.bed == Look::Deck)
    for (size_t i = 0; i < paths.size(); ++i) {
      // Rail fastenings on the slab.
      int n = std::max(1, int(std::lround(paths[i].length / 0.125)));
      for (int j = 0; j < n; ++j) {
        Pt at, t;
        along(paths[i], (j + 0.5) * paths[i].length / n, at, t);
        for (double s : {l.gauge, -l.gauge}) cc.c.fillCircle(cc.map(at + perp(t) * s), 0.45 * zoom + 0.2, 0x505050);
      }
    }
  if (l.rails)
    for (size_t i = 0; i < paths.size(); ++i) drawRails(cc, l, paths[i], clips[i]);
  ArtPicture pic;
  cc.finishBed(pic);
  if (l.wire && !f.connections.empty()) {
    CellCanvas wc(zoom);
    for (size_t i = 0; i < f.connections.size(); ++i) drawWire(wc, paths[i], clips[i]);
    // A mast with its arm on plain straight track.
    if (f.connections.size() == 1 && f.kinds.empty() && paths[0].core.size() == 2) {
      Pt mid, t;
      along(paths[0], paths[0].length / 2, mid, t);
      Pt side = perp(t);
      if (side.y > 1e-9 || (std::fabs(side.y) < 1e-9 && side.x > 0)) side = side * -1;
      Pt foot = wc.map(mid + side * (l.bedHalf + 0.06));
      double up = 11 * zoom - 0.5, z = zoom;
      Pt wire = wc.map(mid) + Pt{0, -up};
      Pt top{foot.x, wire.y - 2 * z};
      wc.c.line(foot, top, 0.7 * z + 0.3, 0x5A5E66);
      wc.c.line(top + Pt{0, 0.5 * z}, wire, 0.5 * z, 0x5A5E66);
    }
    ArtItem w = wc.finish(2);
    pic.push_back(std::move(w));
  }
  return pic;
}

namespace {

// The main direction of a form (the first connection) and the side where
// its installation stands (to the upper left of the track on screen).
void installationFrame(const FormInfo& f, Pt& centre, Pt& t, Pt& side) {
  Path p = f.connections.empty() ? deadEnd(f.ends.empty() ? 2 : f.ends[0])
                                 : connection(f.connections[0].first, f.connections[0].second);
  along(p, p.length / 2, centre, t);
  side = perp(t);
  // Put the sign on the far side (upwards on screen, or left for vertical tracks).
  if (side.y > 1e-9 || (std::fabs(side.y) < 1e-9 && side.x > 0)) side = side * -1;
}

// The direction code of the trains an installation acts on: the incoming
// direction whose exit carries the installation's kind. A pair of forms
// whose exits carry the same kind both ways faces by the form's parity
// (the even form the first direction). -1 when nothing tells.
int facingCode(const FormInfo& f) {
  static const int kMain[] = {21, 22, 23, 24, 10, 6, 8, 16, 18, 15, 19, 20, 13, 12, 14};
  for (int k : kMain) {
    if (!f.has(k)) continue;
    int first = -1, second = -1;
    for (int d = 0; d < 8; ++d)
      if (velk::Exit(uint16_t(f.form), d).kind == k) (first < 0 ? first : second) = d;
    if (first < 0) return -1;
    if (second < 0) return first;
    return (f.form & 1) ? second : first;
  }
  return -1;
}

void signBoard(CellCanvas& cc, Pt foot, double height, uint32_t face, uint32_t mark, int shape, bool back = false) {
  double z = cc.zoom;
  // Seen from behind: a plain grey back of the board.
  if (back) face = 0x8C8C90, mark = 0x8C8C90;
  Pt base = cc.map(foot);
  cc.c.line(base, base + Pt{0, -height * z}, 0.5 * z + 0.5, 0x3C3C40);
  Pt top = base + Pt{0, -height * z};
  double r = 2.2 * z;
  if (shape == 0) {
    cc.c.fillRect(top.x - r, top.y - r, top.x + r, top.y + r, 0x202020);
    cc.c.fillRect(top.x - r + 0.5 * z, top.y - r + 0.5 * z, top.x + r - 0.5 * z, top.y + r - 0.5 * z, face);
  } else if (shape == 1) {
    cc.c.fillCircle(top, r, 0x202020);
    cc.c.fillCircle(top, r - 0.5 * z, face);
  } else {
    cc.c.fillPolygon({top + Pt{0, -r * 1.2}, top + Pt{r * 1.1, r * 0.8}, top + Pt{-r * 1.1, r * 0.8}}, 0x202020);
    cc.c.fillPolygon({top + Pt{0, -r * 0.8}, top + Pt{r * 0.7, r * 0.55}, top + Pt{-r * 0.7, r * 0.55}}, face);
  }
  if (z >= 2) cc.c.fillCircle(top, r * 0.35, mark);
}

// A signal for trains travelling along `travel` (cell units, y down). Seen
// from behind (trains moving down the screen) its head shows a blank back
// plate; seen from the side the lamps sit on the face toward the trains.
void signal(CellCanvas& cc, Pt foot, int variant, int aspect /*0 go 1 caution 2 stop 3 none*/, bool distant,
            Pt travel = {0, -1}) {
  double z = cc.zoom;
  Pt base = cc.map(foot);
  const bool back = travel.y > 0.3;
  const double faceShift = -travel.x * 0.9 * z;  // toward the oncoming trains
  // Fixed colours for the aspect lamps: the same by day and by night.
  uint32_t lit[3] = {kPixFixed | 0x28D040, kPixFixed | 0xF0C020, kPixFixed | 0xE82010};
  if (variant == 1) {
    // Semaphore: mast with an arm.
    cc.c.line(base, base + Pt{0, -18 * z}, 0.6 * z + 0.5, 0x505058);
    Pt pivot = base + Pt{0, -16 * z};
    double ang = aspect == 2 ? 0 : -0.75;
    Pt arm{std::cos(ang) * 6 * z, std::sin(ang) * 6 * z};
    cc.c.line(pivot, pivot + arm, 1.4 * z, distant ? 0xE8B41E : 0xD02818);
    cc.c.line(pivot + arm * 0.55, pivot + arm * 0.75, 1.4 * z, 0xF0F0F0);
    cc.c.fillCircle(pivot, 0.8 * z + 0.3, lit[aspect > 2 ? 0 : aspect]);
    return;
  }
  if (variant == 2) {
    // Dwarf signal at ground level.
    Pt head = base + Pt{0, -2.5 * z};
    cc.c.fillRect(head.x - 2 * z, head.y - 2 * z, head.x + 2 * z, head.y + 2 * z, 0x1C1C1C);
    if (back)
      cc.c.fillRect(head.x - 1.4 * z, head.y - 1.4 * z, head.x + 1.4 * z, head.y + 1.4 * z, 0x6A6A70);
    else
      cc.c.fillCircle(head + Pt{faceShift, 0}, 1.1 * z, aspect == 2 ? lit[2] : lit[0]);
    return;
  }
  double h = variant == 3 ? 20 : 15;
  cc.c.line(base, base + Pt{0, -h * z}, 0.7 * z + 0.5, 0x46464E);
  if (variant == 3) cc.c.line(base + Pt{-6 * z, -h * z}, base + Pt{4 * z, -h * z}, 1.0 * z, 0x46464E);
  Pt head = base + Pt{0, -(h + 1) * z};
  double w = 2.4 * z, hh = (distant ? 3.2 : 4.4) * z;
  cc.c.fillRect(head.x - w, head.y - hh, head.x + w, head.y + hh, 0x18181A);
  if (back) {
    // The back of the head: a grey plate, no lamps.
    cc.c.fillRect(head.x - w * 0.6, head.y - hh * 0.8, head.x + w * 0.6, head.y + hh * 0.8, 0x6A6A70);
    return;
  }
  if (std::fabs(travel.x) > 0.3) {
    // Seen from the side: a hood on the face toward the trains.
    const double hx = head.x + (travel.x > 0 ? -w : w);
    cc.c.line(Pt{hx, head.y - hh}, Pt{hx, head.y + hh}, 0.8 * z + 0.3, 0x404044);
  }
  head = head + Pt{faceShift * 0.5, 0};
  if (distant) {
    cc.c.fillCircle(head + Pt{0, 0}, 1.3 * z, aspect == 0 ? lit[0] : lit[1]);
  } else {
    cc.c.fillCircle(head + Pt{0, -2 * z}, 1.2 * z, aspect == 2 ? kPixFixed | 0x501010 : lit[aspect == 1 ? 1 : 0]);
    cc.c.fillCircle(head + Pt{0, 2 * z}, 1.2 * z, aspect == 2 ? lit[2] : kPixFixed | 0x301010);
  }
}

}  // namespace

ArtPicture drawInstallation(const FormInfo& f, int variant, int zoom) {
  if (f.kinds.empty() && !(f.form >= 208 && f.form <= 255)) return {};
  CellCanvas cc(zoom, 2);
  Pt centre, t, side;
  installationFrame(f, centre, t, side);
  // An installation that acts in one direction stands on the right of the
  // trains it acts on, facing them: the two forms of a pair differ.
  const int facing = facingCode(f);
  Pt travel{0, -1};
  bool back = false;
  if (facing >= 0) {
    travel = norm(kDir[facing]);
    side = Pt{-travel.y, travel.x};
    back = travel.y > 0.3;
  }
  Pt foot = centre + side * 0.36;
  int pass = 2;
  int v = f.form;
  if (f.has(2) || f.has(5)) {
    // A point motor beside the switch, at its toe (the edge point its legs
    // share), so switches that branch the other way look different.
    int uses[8] = {};
    for (auto& c : f.connections) ++uses[c.first & 7], ++uses[c.second & 7];
    Pt at = centre;
    for (int e = 0; e < 8; ++e)
      if (uses[e] >= 2) at = centre + (kEdge[e] - centre) * 0.55;
    Pt m = cc.map(at + side * 0.3);
    double z = zoom;
    cc.c.fillRect(m.x - 2 * z, m.y - 1.2 * z, m.x + 2 * z, m.y + 1.2 * z, 0x30343A);
    cc.c.fillRect(m.x - 1.4 * z, m.y - 0.8 * z, m.x + 1.4 * z, m.y + 0.2 * z, 0xE0C020);
  } else if (f.has(6)) {
    signBoard(cc, foot, 9, 0xF0E040, 0x1E8040, 1, back);  // stop: a round board
  } else if (f.has(8)) {
    signBoard(cc, foot, 9, 0xF8F8F8, 0x202020, 1, back);  // time point: a clock face
    if (zoom >= 2 && !back) {
      Pt top = cc.map(foot) + Pt{0, -9.0 * zoom};
      cc.c.line(top, top + Pt{0, -1.6 * zoom}, 0.4 * zoom, 0x202020);
      cc.c.line(top, top + Pt{1.2 * zoom, 0}, 0.4 * zoom, 0x202020);
    }
  } else if (f.has(15)) {
    signBoard(cc, foot, 8, 0xF8F8F0, 0xD02020, 2, back);  // speed limit: a triangle
  } else if (f.has(19)) {
    signBoard(cc, foot, 8, 0x2850B0, 0xF8F8F8, 0, back);  // reversing point
  } else if (f.has(20)) {
    signBoard(cc, foot, 8, 0x9050B0, 0xF8F8F8, 0, back);  // train changer
  } else if (f.has(13)) {
    signBoard(cc, foot, 7, 0xF8F8F8, 0x202020, 0, back);  // sound point: whistle board
  } else if (f.has(11)) {
    // Depot entry: a gate frame across the track.
    Pt a = cc.map(centre + perp(t) * 0.3), b = cc.map(centre - perp(t) * 0.3);
    double z = zoom;
    for (Pt p : {a, b}) cc.c.line(p, p + Pt{0, -10 * z}, 0.9 * z + 0.3, 0x6A4A2A);
    cc.c.line(a + Pt{0, -10 * z}, b + Pt{0, -10 * z}, 1.1 * z + 0.3, 0x8A2A20);
  } else if (f.has(14)) {
    // Buffer stop at the end of the track.
    Pt d = f.ends.empty() ? centre : Pt{0.5, 0.5};
    Pt tt = f.ends.empty() ? t : norm(kDir[f.ends[0]] * -1);
    Pt n = perp(tt);
    double z = zoom;
    // A dark block behind the beam, on the side away from the track.
    Pt back = d + tt * 0.08;
    cc.c.line(cc.map(back + n * 0.12), cc.map(back - n * 0.12), 2.6 * z, 0x3A2A1E);
    Pt a = cc.map(d + n * 0.16), b = cc.map(d - n * 0.16);
    cc.c.line(a, b, 2.2 * z, 0x5A3A24);
    cc.c.line(a + Pt{0, -2 * z}, b + Pt{0, -2 * z}, 1.6 * z, 0xC82820);
    if (z >= 2) cc.c.line((a + b) * 0.5 + Pt{-z, -2 * z}, (a + b) * 0.5 + Pt{z, -2 * z}, 1.6 * z, 0xF0F0F0);
  } else if (v >= 208 && v <= 255) {
    // Tunnel portal (or shaft): a stone arch over the track, dark inside.
    double z = zoom;
    // The arch stands at the end of the cell the tunnel lies beyond.
    Pt c = cc.map(facing >= 0 ? centre + travel * 0.22 : centre);
    double w = 11 * z, h = 12 * z;
    std::vector<Pt> arch, mouth;
    for (int i = 0; i <= 16; ++i) {
      double a = M_PI * i / 16;
      arch.push_back(c + Pt{-std::cos(a) * w, -std::sin(a) * h});
      mouth.push_back(c + Pt{-std::cos(a) * w * 0.7, -std::sin(a) * h * 0.75});
    }
    cc.c.fillPolygon(arch, 0x8A8074);
    cc.c.fillPolygon(mouth, 0x161412);
    if (v >= 208 && v <= 215) {
      // Shafts and portals that lead several levels down: one mark per level.
      const int depth = v - 207;
      for (int i = 0; i < depth; ++i) {
        const double mx = c.x + (i - (depth - 1) / 2.0) * 2.2 * z;
        cc.c.fillRect(mx - 0.6 * z, c.y - h - 2.2 * z, mx + 0.6 * z, c.y - h - 0.8 * z, 0xF0F0E8);
      }
    }
  } else if (f.has(16) || f.has(17) || f.has(18)) {
    // Ramp: side walls along the track, rising toward the end the trains
    // it acts on travel to.
    double z = zoom;
    auto p = connection(f.connections[0].first, f.connections[0].second);
    for (double s : {0.3, -0.3}) {
      auto wall = offsetPath(p.core, s);
      const int n = 8;
      for (int i = 0; i < n; ++i) {
        Pt a = wall.front() + (wall.back() - wall.front()) * (double(i) / n);
        Pt b = wall.front() + (wall.back() - wall.front()) * (double(i + 1) / n);
        double rise = facing >= 0 ? (dot(b - centre, travel) + 0.5) : 0.5;  // 0 .. 1 along the travel
        cc.c.line(cc.map(a), cc.map(b), (0.6 + 1.6 * std::clamp(rise, 0.0, 1.0)) * z, 0x8A8074);
      }
    }
  } else {
    // Signals and contacts.
    int group = (v >> 3) & 63;
    if (group == 49) {
      Pt m = cc.map(centre + side * 0.28);
      cc.c.fillCircle(m, 1.0 * zoom + 0.3, kPixFixed | 0x2060D0);
    } else if (group >= 50 && group <= 58) {
      int aspect = 0;
      bool distant = false;
      switch (group) {
        case 50: aspect = 0; break;
        case 51: aspect = 1; break;
        case 52: aspect = 2; break;
        case 53: aspect = 0, distant = true; break;
        case 54: aspect = 1, distant = true; break;
        case 55: aspect = 0; break;
        case 56: aspect = 2; break;
        case 57: aspect = 0; break;
        case 58: aspect = 2; break;
      }
      if (group >= 57) {
        // Level-crossing signal: a white cross and a lamp.
        Pt b = cc.map(foot);
        double z = zoom;
        cc.c.line(b, b + Pt{0, -11 * z}, 0.6 * z + 0.4, 0x404048);
        Pt x = b + Pt{0, -11 * z};
        cc.c.line(x + Pt{-3 * z, -2 * z}, x + Pt{3 * z, 2 * z}, 1.0 * z, 0xF0F0F0);
        cc.c.line(x + Pt{-3 * z, 2 * z}, x + Pt{3 * z, -2 * z}, 1.0 * z, 0xF0F0F0);
        cc.c.fillCircle(x + Pt{0, 4 * z}, 1.2 * z, group == 58 ? (kPixFixed | 0xE82010) : (kPixFixed | 0x402020));
      } else {
        signal(cc, foot, variant, aspect, distant, travel);
      }
    } else if (f.has(10) || f.has(12) || f.has(21) || f.has(22) || f.has(23) || f.has(24)) {
      signal(cc, foot, variant, 0, false, travel);
    } else {
      return {};
    }
  }
  ArtPicture pic;
  ArtItem it = cc.finish(pass);
  pic.push_back(std::move(it));
  return pic;
}

ArtPicture drawOverlay(int k, int zoom) {
  CellCanvas cc(zoom, 2);
  // A lamp glow by the side of the track, placed by direction k.
  static const Pt kAt[8] = {{0.3, 0.5}, {0.7, 0.5}, {0.5, 0.3}, {0.5, 0.7},
                            {0.3, 0.3}, {0.7, 0.7}, {0.3, 0.7}, {0.7, 0.3}};
  Pt c = cc.map(kAt[k & 7]) + Pt{0, -8.0 * zoom};
  cc.c.fillCircle(c, 1.6 * zoom, pixLamp(0, 0xE8E8B0));
  cc.c.fillCircle(c, 0.8 * zoom + 0.2, kPixFixed | 0xFFFFF0);
  ArtPicture pic;
  ArtItem it = cc.finish(5);
  pic.push_back(std::move(it));
  return pic;
}

}  // namespace mk
