#include "trains/train_drawing.h"

#include <algorithm>
#include <cstdlib>

#include "display/canvas.h"
#include "display/views.h"
#include "layout/forms.h"
#include "trains/train_system.h"
#include "vehicles/picture.h"
#include "vehicles/vehicle_library.h"
#include "vehicles/vehicle_pictures.h"

namespace velk {

namespace {

// Placeholder colours of vehicles the library does not have.
constexpr uint32_t kStripeGreen = 0x00FF00u, kStripeLight = 0xF0F0F0u, kStripeBlue = 0x0000FFu, kStripeRed = 0xFF0000u;
// Rows of a placeholder's side view and columns of its top view (zoom 1),
// and the rows of its end part.
constexpr int kStripeSize = 8, kStripeEnd = 4;
// A vehicle takes at least this many pixels of track.
constexpr int kShortestVehicle = 8;

// The direction bit of a step between two cells; 0 when they are not
// neighbours.
uint16_t stepBit(int dx, int dy) {
  if (dx < -1 || dx > 1 || dy < -1 || dy > 1) return 0;
  const int c = directionCodeOf(dx, dy);
  return c < 0 ? 0 : uint16_t(directionBit(c));
}

bool isVertical(uint16_t d) { return d == kDirN || d == kDirS; }

// Where pixels of a piece go: straight into the canvas, or (for pictures of
// zoom 1 shown enlarged) into a zoom-1 picture of the cell that is composed
// enlarged afterwards. Rows count up from the bottom of the occupied cell;
// the upper layer shows the rows 16 * zoom and above, in the cell above.
struct Sink {
  Canvas* canvas = nullptr;
  uint32_t* raw = nullptr;  // 32 x 16, rows from the top
  int zoom = 1;             // of the coordinates given to put
  VehicleLayer layer = VehicleLayer::Whole;

  void put(int col, int rowUp, uint32_t p) {
    if (p == kPixTransparent || col < 0 || col >= 32 * zoom) return;
    const int r = layer == VehicleLayer::Whole ? rowUp : rowUp - 16 * zoom;
    if (r < 0 || r >= 16 * zoom) return;
    if (raw)
      raw[size_t(15 - r) * 32 + size_t(col)] = p;
    else
      canvas->combine(canvas->at(col, r), p);
  }
};

// The side view of a piece (horizontal and diagonal pieces).
const VehiclePicture* sidePicture(const PictureSlots& slots, uint16_t orientation, bool standing) {
  const bool east = orientation & kEastish;
  const bool turned = orientation & kPieceTurned;
  int slot;
  if (!turned)
    slot = east ? (standing ? 12 : 0) : (standing ? 14 : 1);
  else
    slot = east ? (standing ? 15 : 9) : (standing ? 13 : 8);
  const VehiclePicture* p = &slots.slot[size_t(slot)];
  if (p->empty() && standing) return sidePicture(slots, orientation, false);
  return p->empty() ? nullptr : p;
}

// Bottom row of a side view at canvas column c: the middle of the cell for
// straight track, the 1 : 2 slope for diagonal track.
int sideBase(uint16_t dir, int c, int z, bool dialogRow) {
  if (dir == kDirNE || dir == kDirSW) return c / 2;
  if (dir == kDirSE || dir == kDirNW) return 16 * z - 1 - c / 2;
  return (dialogRow ? 2 : 8) * z;
}

// Canvas column of the pixel `d` (from the vehicle's leading end) of a side
// piece, in pixels of zoom z.
int sideColumn(const VehiclePiece& pc, int d, int z) {
  const int t = pc.position * z + d - pc.first * z;  // from the cell's leading edge
  return (pc.orientation & kEastish) ? 32 * z - 1 - t : t;
}

// A side piece at zoom z from picture `pic` (null: the placeholder, z 1).
void drawSide(Sink& s, const VehiclePiece& pc, const VehiclePicture* pic, int z, bool dialogRow) {
  const uint16_t dir = pc.orientation & 0xFF;
  const int len = pic ? pic->width : std::max<int>(pc.length, kShortestVehicle);
  const int H = pic ? pic->height : kStripeSize;
  int f = pc.first * z, l = pc.last * z + z - 1;
  l = std::min(l, len - 1);
  if (f > l) return;  // the piece lies outside the picture
  const bool east = pc.orientation & kEastish;
  for (int d = f; d <= l; ++d) {
    // The picture is read left to right: an east-ish vehicle's leading end
    // is its right end.
    const int k = east ? len - 1 - d : d;
    if (k < 0 || k >= len) continue;
    const int c = sideColumn(pc, d, z);
    if (c < 0 || c >= 32 * z) continue;
    const int base = sideBase(dir, c, z, dialogRow);
    for (int r = 0; r < H; ++r) {
      const uint32_t p =
          pic ? pic->pixels[size_t(r) * size_t(pic->width) + size_t(k)] : ((d & 1) ? kStripeLight : kStripeGreen);
      s.put(c, base + (H - 1 - r), p);
    }
  }
}

// A vertical piece: the top view, one row per two pixels of length, centred
// on the cell's middle column, and below the vehicle's lower end its end
// view. `v` null draws the placeholder (z 1).
void drawVerticalPiece(Sink& s, const VehiclePiece& pc, const VehicleVariant* v, int z) {
  const bool north = (pc.orientation & 0xFF) == kDirN;
  const bool turned = pc.orientation & kPieceTurned;
  const VehiclePicture* top = nullptr;
  const VehiclePicture* end = nullptr;
  if (v) {
    const PictureSlots& slots = v->at(z);
    top = &slots.slot[size_t(north ? (turned ? 10 : 2) : (turned ? 11 : 4))];
    const bool turnedEnds = turned && !(v->flags & 0x20);
    end = &slots.slot[size_t(north ? (turnedEnds ? 6 : 3) : (turnedEnds ? 7 : 5))];
    if (top->empty()) return;
  }
  const int W = top ? top->width : kStripeSize;
  const int rows = top ? top->height : std::max<int>(pc.length, kShortestVehicle) / 2;
  const int col0 = 16 * z - W / 2;
  const int len = pc.length * z;
  const int f = pc.first * z, l = std::min(pc.last * z + z - 1, len - 1);
  // Canvas row of the pixel d: its distance from the cell's leading edge in
  // rows, from the top (north) or the bottom (south).
  auto rowOf = [&](int d) {
    const int t = (pc.position * z + d - f) / 2;
    return north ? 16 * z - 1 - t : t;
  };
  int lastPic = -1, lastRow = -1;
  for (int d = f; d <= l; ++d) {
    int pr = d / 2;
    if (!north) pr = rows - 1 - pr;
    const int cr = rowOf(d);
    if (pr == lastPic && cr == lastRow) continue;
    lastPic = pr, lastRow = cr;
    if (pr < 0 || pr >= rows) continue;
    for (int j = 0; j < W; ++j) {
      const uint32_t p = top ? top->pixels[size_t(pr) * size_t(W) + size_t(j)] : ((j & 1) ? kStripeBlue : kStripeLight);
      s.put(col0 + j, cr, p);
    }
  }
  // The end view goes below the end that is lowest on screen: the rear when
  // heading north, the front when heading south.
  const bool lowEndHere = north ? pc.last * z + z - 1 >= len - 1 : pc.first == 0;
  if (!lowEndHere) return;
  const int below = rowOf(north ? l : f) - 1;
  const int D = end && !end->empty() ? end->height : (top ? 0 : kStripeEnd);
  const int EW = end && !end->empty() ? end->width : W;
  const int ecol = 16 * z - EW / 2;
  for (int e = 0; e < D; ++e) {
    for (int j = 0; j < EW; ++j) {
      const uint32_t p = top ? end->pixels[size_t(e) * size_t(EW) + size_t(j)] : ((j & 1) ? kStripeRed : kStripeLight);
      s.put(ecol + j, below - e, p);
    }
  }
}

// Smoke of the vehicle's sources that lie in this piece: random greys above
// the source, from the drawing's own generator.
void drawSmoke(Sink& s, const VehiclePiece& pc, const VehicleVariant& v, int z, CellRandom& rnd) {
  const uint16_t dir = pc.orientation & 0xFF;
  const bool turned = pc.orientation & kPieceTurned;
  for (const SmokeSource& src : v.smoke) {
    if (src.start < 0 || src.count <= 0) continue;
    for (int j = 0; j < src.count; ++j) {
      const int d = turned ? pc.length - 1 - (src.start + j) : src.start + j;
      if (d < pc.first || d > pc.last) continue;
      int c, base;  // zoom-1 column and the smoke's bottom row
      if (isVertical(dir)) {
        c = 16;
        const int t = (pc.position + d - pc.first) / 2;
        base = (dir == kDirN ? 15 - t : t) + 2;
      } else {
        c = sideColumn(pc, d, 1);
        if (c < 0 || c > 31) break;
        // The rows from the top of the cell: 2 - height, moved with the
        // track along a diagonal.
        base = 15 - (2 - src.height) + (sideBase(dir, c, 1, false) - 8);
      }
      // Near the source's first pixel the smoke rises up to 3 rows higher.
      const int lift = std::max(0, 3 - j);
      if (z == 1) {
        for (int k = 0; k < 2; ++k) {
          const int g = 10 + rnd.next(236);
          s.put(c, base + lift + rnd.next(3), 0x010101u * uint32_t(g));
        }
      } else {
        const int spread = z == 2 ? 7 : 13;
        const int cols = z == 2 ? 2 : 4;
        for (int cc = 0; cc < cols; ++cc) {
          for (int k = 0; k < 4; ++k) {
            const int g = 10 + rnd.next(236);
            s.put(c * z + cc, (base + lift) * z + rnd.next(spread), 0x010101u * uint32_t(g));
          }
        }
        if (z == 4) {
          // A fixed puff at the chimney's top.
          const uint32_t g = 0x010101u * uint32_t(10 + rnd.next(236));
          for (int k = 0; k < 4; ++k) s.put(c * z + 1 + (k & 1), (base + lift) * z + (k >> 1), g);
        }
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Piece lists

std::vector<CellPieces> buildTrainPieces(const Train& t) {
  std::vector<CellPieces> out(t.cells.size());
  const size_t n = t.cells.size();
  if (n == 0 || t.vehicles.empty()) return out;
  // The direction out of each cell (towards the head) and into it.
  auto exitBit = [&](size_t i) -> uint16_t {
    if (i == 0) return stepBit(t.dx, t.dy);
    const CellEntry& a = t.cells[i];
    const CellEntry& b = t.cells[i - 1];
    return stepBit(b.x - a.x, b.y - a.y);
  };
  auto entryBit = [&](size_t i) -> uint16_t {
    if (i + 1 >= n) return 0;
    const CellEntry& a = t.cells[i + 1];
    const CellEntry& b = t.cells[i];
    return stepBit(b.x - a.x, b.y - a.y);
  };
  size_t vi = 0;
  int used = 0;  // pixels of vehicle vi already placed
  for (size_t i = 0; i < n && vi < t.vehicles.size(); ++i) {
    uint16_t out1 = exitBit(i), in1 = entryBit(i);
    if (!out1) out1 = in1;
    if (!in1) in1 = out1;
    if (!out1) out1 = in1 = kDirE;  // a train on one cell with no direction
    // The cell's 32 pixels from its leading edge: the half towards the exit
    // goes the exit's way, the other half the entry's way.
    const int split = out1 == in1 ? 32 : 16;
    const struct {
      int from, to;
      uint16_t dir;
    } parts[2] = {{0, split, out1}, {split, 32, in1}};
    for (const auto& part : parts) {
      int p = part.from;
      while (p < part.to && vi < t.vehicles.size()) {
        const VehicleEntry& v = t.vehicles[vi];
        const int len = std::max<int>(v.length, kShortestVehicle);
        const int take = std::min(part.to - p, len - used);
        VehiclePiece pc;
        const bool generic = (v.ref & kVehGeneric) || (v.flags & 0x1000);
        pc.vehicle = generic ? kVehGeneric | uint32_t(len) : v.ref;
        pc.first = int16_t(used);
        pc.last = int16_t(used + take - 1);
        pc.position = int16_t(p);
        pc.length = int16_t(len);
        pc.orientation = uint16_t(part.dir | ((v.flags & 0x8000) ? kPieceTurned : 0));
        out[i].add(pc);
        p += take;
        used += take;
        if (used >= len) {
          ++vi;
          used = 0;
        }
      }
    }
  }
  return out;
}

bool trainStanding(const Train& t, const CellPieces& head) {
  if (!(t.flags & (kTrainHalted | kTrainHeld | kTrainDeparting | kTrainBlocked))) return false;
  if (head.count == 0) return false;
  const uint16_t d = head.piece[0].orientation & 0xFF;
  return (t.flags & kTrainReverseOnDeparture) ? (d & kWestish) != 0 : (d & kEastish) != 0;
}

// ---------------------------------------------------------------------------
// Drawing a cell

void drawCellPieces(Canvas& canvas, const CellPieces& pieces, VehicleLayer layer, const PieceDrawing& how) {
  if (pieces.count == 0) return;
  const int Z = canvas.zoom;
  std::array<uint32_t, 32 * 16> raw;

  auto variantOf = [&](const VehiclePiece& pc) -> const VehicleVariant* {
    if ((pc.vehicle & kVehGeneric) || !how.variants || !*how.variants) return nullptr;
    return (*how.variants)(pc.vehicle);
  };
  auto drawPiece = [&](const VehiclePiece& pc) {
    const VehicleVariant* v = variantOf(pc);
    const uint16_t dir = pc.orientation & 0xFF;
    // The pictures of the zoom drawn, or those of zoom 1 enlarged.
    int z = Z;
    const VehiclePicture* side = nullptr;
    if (v && !isVertical(dir)) {
      side = sidePicture(v->at(Z), pc.orientation, how.standing);
      if (!side && Z > 1) {
        z = 1;
        side = sidePicture(v->at(1), pc.orientation, how.standing);
      }
      if (!side) v = nullptr;
    } else if (v) {
      const int slot = dir == kDirN ? 2 : 4;
      if (v->at(Z).slot[size_t(slot)].empty()) z = 1;
      if (v->at(z).slot[size_t(slot)].empty()) v = nullptr;
    }
    if (!v) z = 1;  // placeholders are drawn at zoom 1
    Sink s;
    s.layer = layer;
    s.zoom = z;
    if (z != Z) {
      raw.fill(kPixTransparent);
      s.raw = raw.data();
    } else {
      s.canvas = &canvas;
    }
    if (isVertical(dir))
      drawVerticalPiece(s, pc, v, z);
    else
      drawSide(s, pc, side, z, how.dialogRow);
    if (s.raw) canvas.compose(raw.data(), 32, 16, 0, 0, Z);
  };

  const int n = pieces.count;
  auto dirOf = [&](int i) { return uint16_t(pieces.piece[size_t(i)].orientation & 0xFF); };
  auto each = [&](bool reverse, auto pred) {
    for (int k = 0; k < n; ++k) {
      const int i = reverse ? n - 1 - k : k;
      if (pred(dirOf(i))) drawPiece(pieces.piece[size_t(i)]);
    }
  };
  auto is = [](uint16_t a, uint16_t b = 0) { return [a, b](uint16_t d) { return d == a || (b && d == b); }; };

  if (layer == VehicleLayer::Whole) {
    const bool verticalFirst = dirOf(0) == kDirN || dirOf(n - 1) == kDirS;
    auto verticals = [&] {
      each(false, is(kDirN));
      each(true, is(kDirS));
    };
    if (verticalFirst) verticals();
    each(false, is(kDirW, kDirE));
    each(false, is(kDirSE, kDirNW));
    each(false, is(kDirSW, kDirNE));
    if (!verticalFirst) verticals();
  } else {
    each(false, is(kDirNW));
    each(false, is(kDirNE));
    each(false, is(kDirW, kDirE));
    each(false, is(kDirN));
    each(true, is(kDirS));
    each(true, is(kDirSE));
    each(true, is(kDirSW));
  }

  if (!how.smokeOn) return;
  CellRandom rnd;
  rnd.seed(how.smokeSeed);
  Sink s;
  s.canvas = &canvas;
  s.zoom = Z;
  s.layer = layer;
  for (int i = 0; i < n; ++i) {
    const VehiclePiece& pc = pieces.piece[size_t(i)];
    if (const VehicleVariant* v = variantOf(pc)) drawSmoke(s, pc, *v, Z, rnd);
  }
}

// ---------------------------------------------------------------------------
// Trains outside the layout

int DrawTrainToDevice(std::vector<uint32_t>& picture, int width, int height, int x, int y, int zoom,
                      const std::vector<VehicleEntry>& vehicles, const VariantLookup& variants, uint32_t background) {
  if (zoom != 1 && zoom != 2 && zoom != 4) zoom = 1;
  if (width <= 0 || height <= 0 || picture.size() < size_t(width) * size_t(height)) return 0;
  // The train heads west along a straight row of absent cells: each cell is
  // composed on a cleared canvas and copied out.
  Train t;
  t.vehicles = vehicles;
  t.dx = -1, t.dy = 0;
  int length = 0;
  for (const VehicleEntry& v : vehicles) length += std::max<int>(v.length, kShortestVehicle);
  const int cells = std::max(1, (length + 31) / 32);
  t.cells.resize(size_t(cells));
  for (int i = 0; i < cells; ++i) t.cells[size_t(i)] = CellEntry{i, 0, 0, 0, 0};
  const std::vector<CellPieces> pieces = buildTrainPieces(t);
  ColourTable colours;
  PieceDrawing how;
  how.variants = &variants;
  how.smokeOn = false;
  how.dialogRow = true;
  Canvas cv;
  cv.colours = &colours;
  for (int i = 0; i < cells; ++i) {
    cv.reset(zoom);
    cv.fill(background & 0xFFFFFFu);
    drawCellPieces(cv, pieces[size_t(i)], VehicleLayer::Whole, how);
    const int ox = x + i * 32 * zoom;
    for (int r = 0; r < cv.height; ++r) {
      const int py = y + cv.height - 1 - r;
      if (py < 0 || py >= height) continue;
      for (int c = 0; c < cv.width; ++c) {
        const int px = ox + c;
        if (px < 0 || px >= width) continue;
        uint32_t v = cv.at(c, r);
        // A shadow darkens what lies below it.
        if (v & 0x80000000u) v = ((v & 0xFEFEFEu) >> 1);
        picture[size_t(py) * size_t(width) + size_t(px)] = 0xFF000000u | (v & 0xFFFFFFu);
      }
    }
  }
  return length * zoom;
}

// ---------------------------------------------------------------------------
// The painter of the track views

TrainPainter::TrainPainter(TrainSystem& trains, VehicleLibrary& library) : trains_(trains), library_(library) {
  lookup_ = [this](uint32_t vehicle) { return variant(vehicle, zoom_); };
}

TrainPainter::~TrainPainter() { attach(nullptr); }

void TrainPainter::attach(Display* display) {
  if (display_) display_->setTrainDrawing(nullptr);
  display_ = display;
  if (display_) {
    display_->setTrainDrawing(this);
    trains_.onTrainRedraw = [this](const Train& t) { redrawTrain(t); };
  } else {
    trains_.onTrainRedraw = nullptr;
  }
}

const VehicleVariant* TrainPainter::variant(uint32_t vehicle, int zoom) const {
  const VehicleVariant* v = library_.findVariant(vehicle);
  if (!v && !(vehicle & kVehGeneric)) {
    // A group no layout load has read yet is read once, when first drawn.
    uint8_t& tried = zoomTried_[vehicle & ~0xFu];
    if (!(tried & 4)) {
      tried |= 4;
      library_.loadVehicle(vehicle & ~0xFu);
      v = library_.findVariant(vehicle);
    }
  }
  if (!v || zoom == 1 || v->at(zoom).loaded()) return v;
  // The larger pictures of a group are read once, when first drawn.
  const uint32_t group = vehicle & ~0xFu;
  uint8_t& tried = zoomTried_[group];
  const uint8_t bit = zoom == 2 ? 1 : 2;
  if (!(tried & bit)) {
    tried |= bit;
    loadVehiclePictures(library_, group, zoom);
    v = library_.findVariant(vehicle);
  }
  return v;
}

namespace {

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  return h;
}

// What the piece lists of a train depend on, cheaply: a change of any of
// these (a cell step, a reversal, a new consist) builds them anew.
uint64_t pieceKey(const Train& t) {
  uint64_t h = mix(0, t.cells.size());
  if (!t.cells.empty()) {
    const CellEntry& a = t.cells.front();
    const CellEntry& b = t.cells.back();
    h = mix(h, gridKey(a.x, a.y, a.level));
    h = mix(h, gridKey(b.x, b.y, b.level));
  }
  h = mix(h, uint64_t(uint32_t(t.dx + 2) | uint32_t(t.dy + 2) << 4));
  h = mix(h, t.vehicles.size());
  h = mix(h, uint64_t(uint32_t(t.length)));
  h = mix(h, uint64_t(t.homeLine) << 32 | uint32_t(t.number));
  if (!t.vehicles.empty()) {
    h = mix(h, uint64_t(t.vehicles.front().ref) << 32 | t.vehicles.front().flags);
    h = mix(h, uint64_t(t.vehicles.back().ref) << 32 | t.vehicles.back().flags);
  }
  return h;
}

}  // namespace

const CellPieces* TrainPainter::piecesAt(int x, int y, int level, const Train** train) const {
  int entry = -1;
  const Train* t = trains_.trainAt(x, y, level, &entry);
  if (train) *train = t;
  if (!t || entry < 0) return nullptr;
  Cached& c = cache_[t];
  const uint64_t key = pieceKey(*t);
  if (c.key != key || c.cells.size() != t->cells.size()) {
    c.key = key;
    c.cells = buildTrainPieces(*t);
    ++builds_;
  }
  return size_t(entry) < c.cells.size() ? &c.cells[size_t(entry)] : nullptr;
}

void TrainPainter::drawVehicles(Canvas& canvas, int x, int y, int level, int, int, VehicleLayer layer) const {
  const Train* t = nullptr;
  const CellPieces* pieces = piecesAt(x, y, level, &t);
  if (!pieces || !t) return;
  const Cached& c = cache_[t];
  PieceDrawing how;
  how.variants = &lookup_;
  how.standing = trainStanding(*t, c.cells.front());
  how.smokeOn = smokeOn;
  how.smokeSeed = animationCounter ? animationCounter(x, y, level) : 0;
  zoom_ = canvas.zoom;
  drawCellPieces(canvas, *pieces, layer, how);
}

bool piecesSmoke(const CellPieces& pieces, const VariantLookup& variants) {
  for (int i = 0; i < pieces.count; ++i) {
    const VehiclePiece& pc = pieces.piece[size_t(i)];
    if ((pc.vehicle & kVehGeneric) || !variants) continue;
    const VehicleVariant* v = variants(pc.vehicle);
    if (!v) continue;
    for (const SmokeSource& src : v->smoke) {
      if (src.start < 0 || src.count <= 0) continue;
      // The source's pixels, counted from the vehicle's leading end as the
      // piece's range is (turned vehicles count from the other end).
      const bool turned = pc.orientation & kPieceTurned;
      const int a = turned ? pc.length - src.start - src.count : src.start;
      const int b = a + src.count - 1;
      if (b >= pc.first && a <= pc.last) return true;
    }
  }
  return false;
}

bool TrainPainter::animatedAt(int x, int y, int level) const {
  if (!smokeOn) return false;
  const CellPieces* pieces = piecesAt(x, y, level);
  return pieces && piecesSmoke(*pieces, [this](uint32_t vehicle) { return library_.findVariant(vehicle); });
}

bool TrainPainter::currentTrainCell(int x, int y, int level) const {
  const Train* t = trains_.trainAt(x, y, level);
  return t && (t->flags & kTrainManual);
}

void TrainPainter::redrawTrain(const Train& t) {
  if (!display_) return;
  // The cells the train shows on now and those it showed on at its last
  // redraw (the cell it left behind).
  std::vector<GridKey> cells;
  bool covers = false;
  for (const CellEntry& e : t.cells) {
    cells.push_back({e.x, e.y, e.level});
    covers = covers || e.covers();
  }
  std::vector<GridKey>& before = lastCells_[&t];
  cells.insert(cells.end(), before.begin(), before.end());
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  for (const GridKey& k : cells) display_->RedrawCell(k.x, k.y, k.level, kRedrawTrack | kRedrawOverview);
  // Tall vehicles and smoke reach into the cells above.
  for (const GridKey& k : cells) {
    const GridKey up{k.x, k.y - 1, k.level};
    if (!std::binary_search(cells.begin(), cells.end(), up)) display_->RedrawCell(up.x, up.y, up.level, kRedrawTrack);
  }
  if (covers) {
    before.clear();
    for (const CellEntry& e : t.cells) before.push_back({e.x, e.y, e.level});
  } else {
    // Off the layout (or about to be deleted): forget it.
    lastCells_.erase(&t);
    cache_.erase(&t);
  }
}

}  // namespace velk
