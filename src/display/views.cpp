/*
 * Composes the pixels of the open views from the track grid: track views cell by cell through a
 * canvas, overview views as one 16/zoom-pixel square per cell, and map views as one pixel per
 * block of zoom x zoom cells. A track cell is composed per level, from the level shown there up to
 * the view's level. Each level loads the cell and its neighbours (one column either side, one row
 * above, six rows below) through a per-request cache. It then draws their graphic passes in a
 * fixed order, adds marks, grid lines and the selection, and copies the canvas through the light
 * transform into the view's buffer. RedrawCell and RedrawViewRect each open a request with
 * beginRequest before composing, and pictures are unpacked on first use into a bounded cache.
 */
#include "display/views.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "display/digit_font.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "vehicles/graphics.h"
#include "vehicles/picture.h"

namespace velk {

namespace {

// Layers of a cell's graphics.
enum : unsigned { kBase = 1, kOverlay = 2, kObject = 4, kAll = 7 };

// Symbol words whose graphics drawMarks draws: the info mark, the log mark (kMarkLog) and the
// second log mark (kMarkLog2).
constexpr uint16_t kInfoMark = 0xC003, kLogMark = 0xC004, kLogMark2 = 0xC005;
// From this word up the words are drawn-only: loadCell leaves them blank outside landscape views
// and picks their sub-variant by the parity of the cell.
constexpr uint16_t kFirstDrawnOnly = 14600;

// Both see-through words: shownLevel looks through them to the level below, and they never get
// fallback digits.
bool seeThrough(uint16_t w) { return w == kCellSeeThrough || w == kCellSeeThroughDrawn; }
// Empty cells and see-through cells: composeLevel fills neither with the background above the
// lowest composed level, so the level below stays visible.
bool emptyWord(uint16_t w) { return w == kCellEmpty || seeThrough(w); }

// Division rounding towards minus infinity for b > 0: floorDiv(-1, 32) = -((1 + 31) / 32) = -1 and
// floorDiv(-33, 32) = -2, where plain division would give 0 and -1.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// The matching remainder, always 0..b-1 for b > 0: floorMod(-1, 32) = -1 - (-1 x 32) = 31.
int floorMod(int a, int b) { return a - floorDiv(a, b) * b; }

// The view buffers hold 0xAARRGGBB with full alpha; this drops bit 31 and any other high bits of a
// pixel value.
uint32_t opaque(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

// dst[i] = the opaque colour shown for pixel value src[i] in plain day
// light (darkened where bit 31 is set), four pixels at a time.
void shownColours(uint32_t* dst, const uint32_t* src, int n) {
  // Both paths give the same result per pixel, so the SSE2 block only changes speed.
  int i = 0;
#if defined(__SSE2__)
  // Darkening subtracts 70, 50, 35 from red, green, blue, floored at 0:
  // a saturating byte subtraction where bit 31 is set.
  const __m128i darken = _mm_set1_epi32(0x00463223);
  // rgb keeps the three colour bytes after the subtraction, alpha then sets the top byte.
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), alpha = _mm_set1_epi32(int(0xFF000000u));
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // The arithmetic shift fills a lane with ones exactly where bit 31 is set; masked with darken
    // it subtracts 0x46, 0x32, 0x23 (70, 50, 35) there and 0 elsewhere.
    const __m128i sub = _mm_and_si128(_mm_srai_epi32(v, 31), darken);
    // The saturating byte subtraction floors each colour byte at 0, matching finalColour; the mask
    // then drops bit 31 before alpha is set.
    const __m128i out = _mm_or_si128(_mm_and_si128(_mm_subs_epu8(v, sub), rgb), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
#endif
  // The last n % 4 pixels, or every pixel without SSE2, go through finalColour one by one.
  for (; i < n; ++i) dst[i] = 0xFF000000u | finalColour(src[i]);
}

// The sub-variant (1-4) of a drawn-only word by the parity of its cell.
int parityList(int x, int y, int count) {
  // n is 1 for an even column and row, 2 for an odd column, 3 for an odd row, 4 for both odd.
  const int n = 1 + (x & 1) + 2 * (y & 1);
  // With fewer variants than n the parity folds back: for count 2, cell (0, 1) gives n = 3 and k =
  // 2, cell (1, 1) gives n = 4 and k = 1.
  int k = n <= count ? n : 5 - n;
  // The clamp keeps k within 1..count: count 1 with n = 3 gives k = 2, clamped to 1; a count of 0
  // still returns 1.
  return std::clamp(k, 1, std::max(count, 1));
}

// The edge points a track word connects: bit d for the side a train
// moving in direction d leaves by.
unsigned trackSides(uint16_t word) {
  // One byte per word, filled lazily; 0xFF marks a word not yet computed, so a word connecting all
  // eight sides is computed again on every call.
  static std::vector<uint8_t> cache;
  if (cache.empty()) {
    cache.assign(512 * 25, 0xFF);
  }
  // The top bit is masked off, and keys beyond the 12800 entries report no sides.
  const size_t key = size_t(word) & 0x7FFF;
  if (key >= cache.size()) return 0;
  if (cache[key] != 0xFF) return cache[key];
  // Opposite direction code of each code.
  static const int kOpposite[8] = {1, 0, 3, 2, 5, 4, 7, 6};
  unsigned sides = 0;
  // For each entry direction with a defined exit, the side the train enters by (opposite d) and
  // the side it leaves by (the exit, or d itself for kExitKeep) are both set.
  for (int d = 0; d < 8; ++d) {
    const ExitInfo e = Exit(word, d);
    if (e.exit > 8) continue;
    sides |= 1u << kOpposite[d];
    sides |= 1u << (e.exit == kExitKeep ? d : e.exit);
  }
  cache[key] = uint8_t(sides);
  return sides;
}

// A line of canvas pixels from (x0, y0) to (x1, y1).
template <class Plot>
void line(int x0, int y0, int x1, int y1, Plot plot) {
  // Integer line drawing calling plot once per pixel, both ends included; (0, 0) to (3, 1) plots
  // (0, 0), (1, 0), (2, 1), (3, 1).
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // err is dx + dy with dy negative; e2 compared with dy and dx decides whether x, y or both step.
  int err = dx + dy;
  for (;;) {
    plot(x0, y0);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

}  // namespace

// Track views allow zoom 6 besides the powers of two up to 8; map views allow every power of two
// 1..64, tested by zoom & (zoom - 1) == 0.
bool validZoom(ViewKind kind, int zoom) {
  switch (kind) {
    case ViewKind::Track: return zoom == 1 || zoom == 2 || zoom == 4 || zoom == 6 || zoom == 8;
    case ViewKind::Overview: return zoom == 1 || zoom == 2 || zoom == 4 || zoom == 8;
    case ViewKind::Map: return zoom >= 1 && zoom <= 64 && (zoom & (zoom - 1)) == 0;
  }
  // Reached only for a kind value outside the enumeration.
  return false;
}

// What one cell of the neighbourhood brings to the composition.
struct Display::CellGfx {
  int x = 0, y = 0;
  uint16_t word = kCellEmpty;  // symbol word (a train's cell: the word under it)
  bool occupied = false;
  bool present = false;   // has anything to draw
  bool fallback = false;  // a symbol without graphics: its number
  // The first sub-list of each layer's graphic variant; null when the layer has no graphic.
  const ItemList* base = nullptr;
  const ItemList* overlay = nullptr;
  const ItemList* object = nullptr;
  // Bit p: the layer has items (or extras) drawn in pass p.
  uint8_t basePasses = 0, overlayPasses = 0, objectPasses = 0;
  uint8_t passes = 0;  // all three layers
  // Per pass, the zoom-1 pixels (left, bottom, right, top; right and top
  // exclusive, y upwards from the cell's bottom) that the cell's graphics
  // drawn in that pass may cover, so that a neighbour whose graphics cannot
  // reach the cell being composed is passed over at once.
  int16_t box[8][4] = {};
  // The owning module's state of the cell, from lookOf; for drawn-only words its variant picks the
  // graphic.
  CellLook look;
};

namespace {

// Bit p set when the list has an item of pass p (passes outside 0..7 are ignored), with smoke
// always in pass 2 and a clock face in pass clock[7] when that is 1..5, else 4.
uint8_t passesOf(const ItemList* l) {
  if (!l) return 0;
  uint8_t m = 0;
  for (const GraphicItem& it : l->items)
    if (it.pass >= 0 && it.pass < 8) m |= uint8_t(1u << it.pass);
  if (l->flags & kGfxSmoke) m |= 1u << 2;
  if (l->flags & kGfxClock) {
    const int p = l->extras.clock[7];
    m |= uint8_t(1u << (p >= 1 && p <= 5 ? p : 4));
  }
  return m;
}

}  // namespace

// The cells one redraw request looks at, each loaded once: a rectangle of
// the grid covering the cells drawn and all their neighbours. What a cell
// brings is kept only within one request, as the grid may change between
// requests. Also the neighbourhood of the cell being composed: columns
// x-1 .. x+1, rows y-1 .. y+6.
struct Display::Neighbourhood {
  // A cached cell is reused only when stamp, level and landscape all match, since one request
  // composes several levels of the same cells.
  struct Entry {
    CellGfx gfx;
    uint32_t stamp = 0;  // the request it was loaded in
    int level = 0;
    bool landscape = false;
  };
  // Row-major, w x h entries for the rectangle starting at (x0, y0); it only grows, and entries
  // past w x h are left unused.
  std::vector<Entry> cache;
  int x0 = 0, y0 = 0, w = 0, h = 0;
  uint32_t stamp = 0;
  // Indexed [dx + 1][dy + 1] for dx -1..1 and dy -1..6; each points into cache or into own.
  const CellGfx* cells[3][8] = {};
  CellGfx own[3][8];  // cells outside the rectangle
  const CellGfx& at(int dx, int dy) const { return *cells[dx + 1][dy + 1]; }
};

// Raising the stamp invalidates every cached entry at once without touching them.
void Display::beginRequest(int x0, int y0, int x1, int y1) {
  Neighbourhood& n = *hood_;
  if (++n.stamp == 0) {
    // After 2^32 requests the stamps start again; forget every old one.
    for (auto& e : n.cache) e.stamp = 0;
    n.stamp = 1;
  }
  // Computed in 64 bits so that a rectangle spanning the whole grid cannot overflow.
  const int64_t w = int64_t(x1) - x0 + 1, h = int64_t(y1) - y0 + 1;
  // An empty or oversized rectangle turns the cache off: w = 0 makes cellAt load every cell into
  // the caller's scratch.
  if (w <= 0 || h <= 0 || w * h > kCellCacheLimit) {
    n.w = n.h = 0;
    return;
  }
  n.x0 = x0;
  n.y0 = y0;
  n.w = int(w);
  n.h = int(h);
  // Entries left over from earlier requests carry older stamps, so cellAt reloads them.
  if (n.cache.size() < size_t(w * h)) n.cache.resize(size_t(w * h));
}

[[gnu::always_inline]] inline const Display::CellGfx& Display::cellAt(int x, int y, int level, bool landscape,
                                                                      CellGfx& scratch) {
  Neighbourhood& n = *hood_;
  // Cells left of or above the rectangle wrap to large unsigned values, so one comparison per axis
  // covers both sides.
  const unsigned cx = unsigned(x - n.x0), cy = unsigned(y - n.y0);
  if (cx >= unsigned(n.w) || cy >= unsigned(n.h)) {
    // Outside the rectangle nothing is cached: the cell is loaded into scratch on every call, and
    // the returned reference lives only as long as scratch.
    loadCell(scratch, x, y, level, landscape);
    return scratch;
  }
  Neighbourhood::Entry& e = n.cache[size_t(cy) * size_t(n.w) + cx];
  if (e.stamp != n.stamp || e.level != level || e.landscape != landscape) {
    loadCell(e.gfx, x, y, level, landscape);
    e.stamp = n.stamp;
    e.level = level;
    e.landscape = landscape;
  }
  return e.gfx;
}

Display::Display(const TrackGrid& grid, const GraphicSetTable& graphics)
    : grid_(grid), graphics_(graphics), canvas_(std::make_unique<Canvas>()), hood_(std::make_unique<Neighbourhood>()) {}

Display::~Display() = default;

// Modules are asked in the order they were added; lookOf stops at the first one that owns the
// cell.
void Display::addCellObjects(const CellObjects* objects) {
  if (objects) objects_.push_back(objects);
}

// Returns 1 for a bad slot or zoom, else 0; the view starts with no buffer until ResizeViewBuffers
// is called.
int Display::openView(int slot, ViewKind kind, int zoom) {
  if (slot < 0 || slot >= kViewSlots || !validZoom(kind, zoom)) return 1;
  View& v = views_[slot];
  v = View();
  v.open = true;
  v.kind = kind;
  v.zoom = zoom;
  // Asks for the graphics of the zoom first, so the packs can be loaded before anything is drawn.
  if (kind == ViewKind::Track && zoom > 1 && needGraphics) needGraphics(zoom);
  return 0;
}

void Display::closeView(int slot) {
  if (slot >= 0 && slot < kViewSlots) views_[slot] = View();
}

// When buffers exist they are resized for the new kind and zoom; if that fails, the old kind and
// zoom are put back and 1 returned, with the old buffer still in place.
int Display::setViewKind(int slot, ViewKind kind, int zoom) {
  View* v = view(slot);
  if (!v || !validZoom(kind, zoom)) return 1;
  const ViewKind oldKind = v->kind;
  const int oldZoom = v->zoom;
  if (kind == ViewKind::Track && zoom > 1 && needGraphics) needGraphics(zoom);
  v->kind = kind;
  v->zoom = zoom;
  if (v->width > 0 && ResizeViewBuffers(slot, v->windowWidth, v->windowHeight, true) != 0) {
    v->kind = oldKind;
    v->zoom = oldZoom;
    return 1;
  }
  return 0;
}

void Display::setDeviceRatio(int slot, double ratio) {
  // Ratios outside (0, 64), NaN included, count as 1.
  if (View* v = view(slot)) v->deviceRatio = ratio > 0 && ratio < 64 ? ratio : 1.0;
}

// The factor by which a track view's buffer exceeds its window; overview and map views always draw
// at 1.
int Display::drawingRatio(const View& v) {
  if (v.kind != ViewKind::Track) return 1;
  // The largest whole ratio up to the screen's whose zoom the packs have
  // (a fractional rest is left to the window).
  const int most = std::min(8, int(std::floor(v.deviceRatio + 1e-6)));
  for (int r = most; r >= 2; --r) {
    const int z = v.zoom * r;
    // Only drawing zooms 2 and 4 qualify, so at zoom 4 ratio 2 (z = 8) the loop falls back to 1.
    if (z != 2 && z != 4) continue;
    if (needGraphics) needGraphics(z);
    if (graphics_.largestZoom() >= z) return r;
  }
  return 1;
}

// Returns 1 on a bad slot, window size, a buffer over 32768 pixels on a side, or a failed
// allocation; then the view keeps its old buffer and sizes.
int Display::ResizeViewBuffers(int slot, int windowWidth, int windowHeight, bool redraw) {
  View* v = view(slot);
  if (!v || windowWidth < 1 || windowHeight < 1) return 1;
  const int ratio = drawingRatio(*v);
  const int64_t width = int64_t(windowWidth) * ratio, height = int64_t(windowHeight) * ratio;
  if (width > 32768 || height > 32768) return 1;
  if (v->pixels.empty() || v->width != width || v->height != height) {
    // The new buffer is allocated before the old one is given up, so a failed allocation changes
    // nothing.
    std::vector<uint32_t> fresh;
    try {
      fresh.assign(size_t(width) * size_t(height), opaque(0));
    } catch (const std::bad_alloc&) {
      return 1;
    }
    v->pixels.swap(fresh);
  }
  v->ratio = ratio;
  v->windowWidth = windowWidth;
  v->windowHeight = windowHeight;
  v->width = int(width);
  v->height = int(height);
  const int z = v->drawZoom();
  switch (v->kind) {
    case ViewKind::Track:
      // Cells are 32 x 16 pixels times the zoom, rounded up: width 100 at zoom 1 gives (100 + 31)
      // / 32 = 4 cells.
      v->cellsWide = int((width / z + 31) / 32);
      v->cellsHigh = int((height / z + 15) / 16);
      break;
    case ViewKind::Overview:
      // Each overview square is 16 / z pixels: width 100 at zoom 2 gives (200 + 15) / 16 = 13
      // cells.
      v->cellsWide = int((width * z + 15) / 16);
      v->cellsHigh = int((height * z + 15) / 16);
      break;
    case ViewKind::Map:
      // Each map pixel covers z cells in each direction.
      v->cellsWide = int(width * z);
      v->cellsHigh = int(height * z);
      break;
  }
  // RedrawCell skips a view that is not ready; RedrawViewRect sets it again once the whole buffer
  // is drawn.
  v->ready = false;
  if (redraw) redrawWhole(slot);
  return 0;
}

void Display::redrawWhole(int slot) {
  View* v = view(slot);
  if (!v || v->pixels.empty()) return;
  // RedrawViewRect takes left, top, bottom, right in that order.
  RedrawViewRect(slot, 0, 0, v->height - 1, v->width - 1);
  if (invalidateView) invalidateView(slot);
}

// ---------------------------------------------------------------------------
// Levels and visibility

int Display::shownLevel(int x, int y, int viewLevel) const {
  // A single symbol drawn by DrawSymbolToDevice is always shown at the view level.
  if (symbolLook_) return viewLevel;
  // Walks down while the cell is see-through; the lowest level is shown even when see-through.
  for (int l = viewLevel; l > kLevelLowest; --l) {
    if (!seeThrough(grid_.getInRange(x, y, l))) return l;
  }
  return kLevelLowest;
}

CellLook Display::lookOf(int x, int y, int level, uint16_t word) const {
  CellLook look;
  if (symbolLook_) {
    // In symbol mode only the symbol's own cell gets the given look; its neighbours keep the
    // default look with state -1.
    if (x == 0 && y == 0) look = *symbolLook_;
    return look;
  }
  for (const CellObjects* o : objects_) {
    if (o->look(x, y, level, word, look)) break;
  }
  return look;
}

unsigned Display::marksOf(int x, int y, int level) const {
  unsigned m = 0;
  // With both marks off the modules are not asked at all.
  if (symbolLook_ || (!settings.infoMarks && !settings.logMarks)) return 0;
  for (const CellObjects* o : objects_) m |= o->marks(x, y, level);
  // A module may report marks of either kind, so the ones switched off are masked out afterwards.
  if (!settings.infoMarks) m &= ~unsigned(kMarkInfo);
  if (!settings.logMarks) m &= ~unsigned(kMarkLog | kMarkLog2);
  return m;
}

// ---------------------------------------------------------------------------
// Pictures

const Display::Unpacked* Display::unpacked(const ItemPicture& pic) {
  auto it = pictures_.find(&pic);
  // A picture replaced in the table (same address, other data) is unpacked again.
  if (it != pictures_.end() && it->second.source == pic.packed.data() && it->second.words == pic.packed.size())
    return it->second.pixels.empty() ? nullptr : &it->second;
  std::vector<uint32_t> px;
  if (!pic.unpack(px)) px.clear();  // damaged: drawn as nothing
  // The cache is bounded: past the limit it starts afresh. Pointers handed
  // out before are used at once, never kept.
  const size_t bytes = px.size() * (sizeof(uint32_t) + 1);
  // Clearing also forgets the reach, so reach() scans the graphic sets again.
  if (pictureBytes_ + bytes > kPictureCacheLimit) clearPictureCache();
  Unpacked& slot = pictures_[&pic];
  // Takes back the old size of an entry being replaced; zero for a new one.
  pictureBytes_ -= slot.pixels.size() * (sizeof(uint32_t) + 1);
  slot.width = pic.width;
  slot.height = pic.height;
  slot.source = pic.packed.data();
  slot.words = pic.packed.size();
  slot.pixels = std::move(px);
  slot.spans.clear();
  slot.kinds.clear();
  if (!slot.pixels.empty()) {
    // Rows are mostly transparent at their ends; composing skips those.
    slot.spans.resize(size_t(pic.height) * 2);
    for (int r = 0; r < pic.height; ++r) {
      const uint32_t* row = &slot.pixels[size_t(r) * size_t(pic.width)];
      // A fully transparent row ends with a = b = width, an empty span.
      int a = 0, b = pic.width;
      while (a < b && row[a] == kPixTransparent) ++a;
      while (b > a && row[b - 1] == kPixTransparent) --b;
      // Spans are stored as 16 bits, so drawItemPicture uses them only for pictures up to 65535
      // wide.
      slot.spans[size_t(2 * r)] = uint16_t(std::min(a, 65535));
      slot.spans[size_t(2 * r + 1)] = uint16_t(std::min(b, 65535));
    }
    // What each row holds within its span, so that rows without shadow and
    // special colours are copied rather than combined pixel by pixel.
    slot.kinds.resize(size_t(pic.height));
    for (int r = 0; r < pic.height; ++r)
      slot.kinds[size_t(r)] = Canvas::rowKind(&slot.pixels[size_t(r) * size_t(pic.width)], slot.spans[size_t(2 * r)],
                                              slot.spans[size_t(2 * r + 1)]);
  }
  pictureBytes_ += slot.pixels.size() * (sizeof(uint32_t) + 1);
  return slot.pixels.empty() ? nullptr : &slot;
}

void Display::clearPictureCache() {
  pictures_.clear();
  pictureBytes_ = 0;
  reach_.known = false;
}

// How far, in cells, any loaded graphic extends beyond its own cell, computed once until the
// picture cache is cleared.
const Display::Reach& Display::reach() {
  if (reach_.known) return reach_;
  // Vehicles standing on a cell reach one cell up.
  Reach r;
  r.up = 1;
  // Whole cells needed to cover `over` pixels, rounded up: cellsBeyond(24, 16) = 2, and 0 when
  // nothing sticks out.
  auto cellsBeyond = [](int over, int size) { return over > 0 ? (over + size - 1) / size : 0; };
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const GraphicSet* set = graphics_.at(slot);
    if (!set) continue;
    for (const GraphicVariant& var : set->variants)
      for (const ItemList& list : var.sub) {
        // Starts at the cell's own height so a list that stays inside adds no upward reach.
        int top = 16;  // zoom-1 pixels above the cell's bottom
        for (const GraphicItem& item : list.items)
          for (int zi = 0; zi < 3; ++zi) {
            const ItemPicture& p = item.zoom[size_t(zi)];
            if (!p.present()) continue;
            const int z = 1 << zi;
            // Each zoom's picture scaled to zoom-1 pixels, rounded outward; y counts upward from
            // the cell's bottom, x from its left.
            const int x0 = floorDiv(p.x, z), x1 = floorDiv(p.x + p.width + z - 1, z);
            const int y0 = floorDiv(p.y, z), y1 = floorDiv(p.y + p.height + z - 1, z);
            top = std::max(top, y1);
            r.down = std::max(r.down, cellsBeyond(-y0, 16));
            r.left = std::max(r.left, cellsBeyond(-x0, 32));
            r.right = std::max(r.right, cellsBeyond(x1 - 32, 32));
          }
        if (list.flags & (kGfxSmoke | kGfxSteam))
          top = std::max(top, list.extras.smokeY + list.extras.smokeWidth / 2 + 4);
        if (list.flags & kGfxClock)
          top = std::max(top, list.extras.clock[1] +
                                  std::max({list.extras.clock[3], list.extras.clock[4], list.extras.clock[5]}) + 1);
        r.up = std::max(r.up, cellsBeyond(top - 16, 16));
      }
  }
  // Capped to the neighbourhood composeLevel looks at: six rows, one column each side, and one row
  // the other way.
  r.up = std::min(r.up, 6);
  r.down = std::min(r.down, 1);
  r.left = std::min(r.left, 1);
  r.right = std::min(r.right, 1);
  r.known = true;
  reach_ = r;
  return reach_;
}

size_t Display::pictureCacheBytes() const { return pictureBytes_; }

// ---------------------------------------------------------------------------
// Composition of a track cell

void Display::loadCell(CellGfx& c, int x, int y, int level, bool landscape) const {
  // Reset first so every field a return below skips stays at its default; a cell outside the grid
  // loads as empty and not present.
  c = CellGfx();
  c.x = x;
  c.y = y;
  uint16_t raw, word;
  if (symbolLook_) {
    raw = kCellEmpty;
    if (x == 0 && y == 0)
      raw = symbolWord_;
    else if (x == 0 && y == -1)
      raw = symbolAbove_;
    // In symbol mode the reservation mark is removed from track words here, as the grid's symbol
    // lookup does for grid cells.
    word = raw <= kTrackMax ? uint16_t(raw & ~kReservationMark) : raw;
  } else {
    if (x < 0 || y < 0 || x > kGridMax || y > kGridMax) return;
    raw = grid_.get(x, y, level);
    word = grid_.symbol(x, y, level);
  }
  // Occupancy comes from the raw word while c.word is the symbol under the train.
  c.occupied = isTrainMark(raw);
  c.word = word;
  if (word == kCellEmpty) return;
  // Drawn-only words are drawn only in landscape views; elsewhere the cell is blank.
  if (word >= kFirstDrawnOnly && !landscape) return;
  c.look = lookOf(x, y, level, word);
  auto first = [](const GraphicVariant* v) { return v && !v->sub.empty() ? &v->sub[0] : nullptr; };
  // Track forms take the base graphic by word, the object graphic by word and the look's variant,
  // and an overlay only when a module set one; digits replace them only when both base and object
  // are missing.
  if (isTrackForm(word)) {
    c.base = first(graphics_.base(word));
    c.object = first(graphics_.object(word, c.look.variant));
    if (c.look.overlay) c.overlay = first(graphics_.overlay(c.look.overlay));
    c.fallback = !c.base && !c.object;
  } else if (word < kFirstDrawnOnly) {
    // Other words below kFirstDrawnOnly use variant 0 of their symbol graphic.
    c.object = first(graphics_.symbol(word, 0));
    c.fallback = !c.object;
  } else {
    // Only drawn-only words from 0xC000 up are looked up; for those the look's variant is passed
    // as the symbol variant and the sub-list is picked by cell parity.
    const GraphicVariant* v = word >= 0xC000 ? graphics_.symbol(word, c.look.variant) : nullptr;
    if (v && !v->sub.empty()) c.object = &v->sub[size_t(parityList(x, y, int(v->sub.size())) - 1)];
    // Words no table defines, and drawn-only words without graphics, show
    // their number; the see-through words have nothing to show.
    c.fallback = !c.object && !seeThrough(word);
  }
  c.basePasses = passesOf(c.base);
  c.overlayPasses = passesOf(c.overlay);
  // Fallback digits are drawn in pass 2 on the object layer, so that pass is set even without
  // graphics.
  c.objectPasses = uint8_t(passesOf(c.object) | (c.fallback ? 1u << 2 : 0u));
  c.passes = uint8_t(c.basePasses | c.overlayPasses | c.objectPasses);
  c.present = c.passes != 0;
  // Boxes start inverted so the min and max below grow them from the first item.
  for (auto& b : c.box) b[0] = b[1] = 32767, b[2] = b[3] = -32768;
  auto everywhere = [&](int pass) {
    int16_t* b = c.box[pass];
    b[0] = b[1] = -32768;
    b[2] = b[3] = 32767;
  };
  auto clamp16 = [](int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); };
  for (const ItemList* l : {c.base, c.overlay, c.object}) {
    if (!l) continue;
    for (const GraphicItem& item : l->items) {
      if (item.pass < 0 || item.pass >= 8) continue;
      int16_t* b = c.box[item.pass];
      for (int zi = 0; zi < 3; ++zi) {
        const ItemPicture& p = item.zoom[size_t(zi)];
        if (!p.present()) continue;
        const int z = 1 << zi;
        // Left and bottom round down and right and top round up with one pixel to spare: a zoom-2
        // picture at x = -3, width 10, covers -2 to 5.
        b[0] = std::min(b[0], clamp16(floorDiv(p.x, z)));
        b[1] = std::min(b[1], clamp16(floorDiv(p.y, z)));
        b[2] = std::max(b[2], clamp16((int64_t(p.x) + p.width + z - 1) / z + 1));
        b[3] = std::max(b[3], clamp16((int64_t(p.y) + p.height + z - 1) / z + 1));
      }
    }
    // Smoke and clock faces are not bounded here: they are always drawn.
    if (l->flags & kGfxSmoke) everywhere(2);
    if (l->flags & kGfxClock) {
      const int p = l->extras.clock[7];
      everywhere(p >= 1 && p <= 5 ? p : 4);
    }
  }
  if (c.fallback) everywhere(2);
}

void Display::drawItemPicture(const ItemPicture& pic, int sourceZoom, int dx, int dy) {
  Canvas& cv = *canvas_;
  // Scale between picture and canvas: a zoom-2 picture on a zoom-4 canvas is enlarged twice.
  const int scale = cv.zoom / sourceZoom;
  const int x = pic.x * scale + dx * 32 * cv.zoom;
  // Canvas y counts upward, so a neighbour one row below (dy = 1) is moved 16 x zoom pixels down.
  const int y = pic.y * scale - dy * 16 * cv.zoom;
  // Pictures wholly off the canvas are skipped before they are unpacked.
  if (x >= cv.width || y >= cv.height || x + pic.width * scale <= 0 || y + pic.height * scale <= 0) return;
  const Unpacked* u = unpacked(pic);
  if (!u) return;
  // Wider pictures cannot use the 16-bit spans and are composed without spans and row kinds.
  if (pic.width <= 65535)
    cv.compose(u->pixels.data(), pic.width, pic.height, x, y, scale, u->spans.data(), u->kinds.data());
  else
    cv.compose(u->pixels.data(), pic.width, pic.height, x, y, scale);
}

void Display::drawList(const CellGfx& c, const ItemList* list, int dx, int dy, int pass) {
  if (!list) return;
  const int z = canvas_->zoom;
  for (const GraphicItem& item : list->items) {
    if (item.pass != pass) continue;
    // The picture of the canvas zoom, else the next lower zoom enlarged.
    for (int zi = zoomIndex(z); zi >= 0; --zi) {
      const ItemPicture& pic = item.zoom[size_t(zi)];
      if (!pic.present()) continue;
      drawItemPicture(pic, 1 << zi, dx, dy);
      break;
    }
  }
  // Smoke moves with the animation counter from the cell's look.
  if (pass == 2 && (list->flags & kGfxSmoke)) drawSmoke(*list, dx, dy, c.look.animation);
  if (list->flags & kGfxClock) {
    // The clock's pass follows the same rule as passesOf and loadCell.
    int clockPass = list->extras.clock[7];
    if (clockPass < 1 || clockPass > 5) clockPass = 4;
    if (clockPass == pass) drawClock(*list, dx, dy);
  }
}

// Most cells have nothing in most passes: that is decided here, inline.
[[gnu::always_inline]] inline void Display::drawPass(const CellGfx& c, int dx, int dy, int pass, unsigned layers) {
  if (!((c.passes >> pass) & 1)) return;
  const int16_t* b = c.box[pass];
  // Seen from the cell being composed, C's graphics lie 32 zoom-1 pixels
  // further right per column and 16 lower per row.
  if (b[0] + 32 * dx >= 32 || b[2] + 32 * dx <= 0 || b[1] - 16 * dy >= 16 || b[3] - 16 * dy <= 0) return;
  drawLayers(c, dx, dy, pass, layers);
}

void Display::drawLayers(const CellGfx& c, int dx, int dy, int pass, unsigned layers) {
  const unsigned bit = 1u << pass;
  if ((layers & kBase) && (c.basePasses & bit)) drawList(c, c.base, dx, dy, pass);
  if ((layers & kOverlay) && (c.overlayPasses & bit)) drawList(c, c.overlay, dx, dy, pass);
  if ((layers & kObject) && (c.objectPasses & bit)) {
    drawList(c, c.object, dx, dy, pass);
    // The digits belong only to the cell itself, never to a neighbour drawn into it.
    if (c.fallback && pass == 2 && dx == 0 && dy == 0) drawFallback(c);
  }
}

void Display::drawFallback(const CellGfx& c) {
  Canvas& cv = *canvas_;
  const int z = cv.zoom;
  std::string text;
  const uint16_t w = c.word;
  // Signal forms 400..455 show their installation state (0 when none) inside a frame; library
  // symbols show page.index; every other word its number.
  const bool signal = isTrackForm(w) && trackForm(w) >= 400 && trackForm(w) <= 455;
  if (!isTrackForm(w) && w < kFirstDrawnOnly) {
    text = std::to_string(librarySymbolPage(w)) + "." + std::to_string(librarySymbolIndex(w));
  } else if (signal) {
    text = std::to_string(c.look.state >= 0 ? c.look.state : 0);
  } else {
    text = std::to_string(w);
  }
  const uint32_t ink = 0x000000u, frame = 0xC00000u;
  if (signal) {
    // The frame runs round the canvas edge, one pixel wide at every zoom.
    for (int i = 0; i < cv.width; ++i) cv.at(i, 0) = frame, cv.at(i, cv.height - 1) = frame;
    for (int j = 0; j < cv.height; ++j) cv.at(0, j) = frame, cv.at(cv.width - 1, j) = frame;
  }
  // Centred, font pixels of zoom x zoom canvas pixels.
  const int tw = digitTextWidth(text) * z;
  int x = std::max(0, (cv.width - tw) / 2);
  // Canvas rows count upward, so the glyph's rows go down from here: height 16 at zoom 1 gives top
  // 9 and rows 9 to 5.
  const int top = (cv.height + 5 * z) / 2 - 1;  // canvas row of the glyphs' top
  for (char ch : text) {
    const uint16_t g = digitGlyph(ch);
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < 3; ++col) {
        // A glyph is 3 x 5 bits read row by row from bit 14 (top-left) down to bit 0
        // (bottom-right).
        if (!(g & (1u << (14 - (r * 3 + col))))) continue;
        for (int sy = 0; sy < z; ++sy)
          for (int sx = 0; sx < z; ++sx) {
            const int px = x + col * z + sx, py = top - r * z - sy;
            if (px >= 0 && px < cv.width && py >= 0 && py < cv.height) cv.at(px, py) = ink;
          }
      }
    // Each character advances four font pixels: three for the glyph and one gap.
    x += 4 * z;
  }
}

void Display::drawSmoke(const ItemList& list, int dx, int dy, int animation) {
  Canvas& cv = *canvas_;
  const GraphicExtras& e = list.extras;
  // Widths outside 0..64 are clamped; a width of 0 draws nothing.
  const int n = std::clamp(e.smokeWidth, 0, 64);
  if (n == 0) return;
  // A generator of its own, seeded with the cell's animation counter, so
  // smoke moves with the animation and never touches any other sequence.
  CellRandom rnd;
  // Seeding with -|animation| sets the state to |animation|, so equal counters give identical
  // smoke.
  rnd.seed(-int64_t(animation < 0 ? -int64_t(animation) : animation));
  const bool steam = (list.flags & kGfxSteam) != 0;
  const int z = cv.zoom;
  // Two puffs per column; the random rise grows with k, so the plume widens and climbs to the
  // right.
  for (int k = 0; k < 2 * n; ++k) {
    const int col = e.smokeX + k / 2;
    const int rowUp = e.smokeY + rnd.next(k / 4 + 3) + k / 8;
    // Steam is light grey 180..255, smoke any grey 10..245.
    const int grey = steam ? 180 + rnd.next(76) : 10 + rnd.next(236);
    const uint32_t v = uint32_t(grey) * 0x010101u;
    for (int sy = 0; sy < z; ++sy)
      for (int sx = 0; sx < z; ++sx) {
        const int px = (col + dx * 32) * z + sx, py = (rowUp - dy * 16) * z + sy;
        if (px >= 0 && px < cv.width && py >= 0 && py < cv.height) cv.at(px, py) = v;
      }
  }
}

void Display::drawClock(const ItemList& list, int dx, int dy) {
  Canvas& cv = *canvas_;
  const auto& k = list.extras.clock;
  const int z = cv.zoom;
  // clock[0] and clock[1] are the centre in zoom-1 pixels from the cell, clock[3..5] the hand
  // lengths, bit 0 of clock[6] the 24-hour dial.
  const int cx = (k[0] + dx * 32) * z, cy = (k[1] - dy * 16) * z;
  const bool dial24 = (k[6] & 1) != 0;
  const int h = settings.hours, m = settings.minutes, s = settings.seconds;
  // 24-hour dial: 2.5 positions per hour plus one per 24 minutes, so 18:36 gives 45 + 1 = 46;
  // 12-hour: 17 at 3:30.
  const int hourPos = dial24 ? (h * 5 / 2 + m / 24) % 60 : (h % 12) * 5 + m / 12;
  struct Hand {
    int pos, length;
    uint32_t colour;
  } hands[3] = {{hourPos, k[3], 0x101010u}, {m % 60, k[4], 0x101010u}, {s % 60, k[5], 0xC00000u}};
  for (const Hand& hand : hands) {
    if (hand.length <= 0) continue;
    // Position 0 points up; 60 steps round the circle.
    const double a = hand.pos * (2.0 * 3.14159265358979323846 / 60.0);
    const int len = hand.length * z;
    // Sine gives x and cosine y, with y upward on the canvas, so position 15 points right.
    const int ex = cx + int(std::lround(std::sin(a) * len));
    const int ey = cy + int(std::lround(std::cos(a) * len));
    line(cx, cy, ex, ey, [&](int px, int py) {
      if (px >= 0 && px < cv.width && py >= 0 && py < cv.height) cv.at(px, py) = hand.colour;
    });
  }
}

void Display::layBackground(int x, int y) {
  const BackgroundPicture& b = settings.background;
  // Nothing is laid when the picture is off, in symbol mode, or its pixel data is smaller than
  // width x height.
  if (!b.on || symbolLook_ || b.width <= 0 || b.height <= 0 || b.pixels.size() < size_t(b.width) * size_t(b.height))
    return;
  // Sizes of 0 from a damaged file count as one cell.
  const int64_t cw = std::max(1, b.cellsWide), ch = std::max(1, b.cellsHigh);
  // The picture covers cw x ch cells starting at (cellX, cellY); cells outside keep the plain
  // background.
  const int64_t col = int64_t(x) - b.cellX, row = int64_t(y) - b.cellY;
  if (col < 0 || row < 0 || col >= cw || row >= ch) return;
  Canvas& cv = *canvas_;
  const int64_t z = cv.zoom;
  for (int j = 0; j < cv.height; ++j) {
    // Canvas pixels map to picture pixels by proportion, row j counted from the cell's top: at
    // zoom 1, 640 pixels over 20 cells, column 3 starts at picture x 96.
    const int64_t py = (row * 16 * z + j) * b.height / (ch * 16 * z);
    const uint32_t* src = &b.pixels[size_t(py) * size_t(b.width)];
    for (int i = 0; i < cv.width; ++i) {
      const int64_t px = (col * 32 * z + i) * b.width / (cw * 32 * z);
      // Masking drops bit 31 and the top byte, so background pixels are never shown darkened.
      cv.at(i, cv.height - 1 - j) = src[px] & 0xFFFFFFu;
    }
  }
}

// Composes one level of the cell onto the canvas, on top of what lower levels left there.
void Display::composeLevel(const View& v, int x, int y, int level, bool landscape, bool lowest) {
  (void)v;
  Neighbourhood& n = *hood_;
  // Loaded before drawing so every drawPass below sees the same neighbourhood; cells outside the
  // request rectangle land in own.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 6; ++dy)
      n.cells[dx + 1][dy + 1] = &cellAt(x + dx, y + dy, level, landscape, n.own[dx + 1][dy + 1]);
  Canvas& cv = *canvas_;
  cv.level = level;
  // The same cell gets the same textures every time it is drawn.
  cv.rnd.seed(-int64_t(y ^ x), sequences_.states(uint32_t(y ^ x)), CellRandomSequences::kLength);
  const CellGfx& self = n.at(0, 0);
  const CellGfx& above = n.at(0, -1);
  const CellGfx& below = n.at(0, 1);
  // Background colour 131 on level 0 and 177 on other levels, as special colour 0.
  const uint32_t background = settings.colours[level == 0 ? 131 : 177];
  const uint16_t w = self.word;
  if (!isTrackForm(w)) {
    // Empty and see-through cells above the lowest level leave the lower level's picture visible.
    if (lowest || !emptyWord(w)) cv.fill(background);
    layBackground(x, y);
    drawPass(below, 0, 1, 1, kAll);
    drawPass(below, 0, 1, 4, kAll);
    drawPass(above, 0, -1, 3, kAll);
  } else {
    // Track cells always cover what lower levels drew.
    cv.fill(background);
    layBackground(x, y);
    drawPass(below, 0, 1, 1, kAll);
    drawPass(above, 0, -1, 3, kAll);
    drawPass(self, 0, 0, 3, kBase);
    drawPass(self, 0, 0, 2, kBase);
    drawPass(below, 0, 1, 1, kOverlay);
  }
  const uint32_t flags = self.object ? self.object->flags : 0;
  // Object flags can pull a neighbour's pass ahead of the cell's own object passes.
  if (flags & kGfxAboveFirst) drawPass(above, 0, -1, 3, kAll);
  if (flags & kGfxBelowFirst) drawPass(below, 0, 1, 1, kAll);
  drawPass(self, 0, 0, 4, kObject);
  drawPass(self, 0, 0, 3, kOverlay | kObject);
  drawPass(above, 0, -1, 2, kBase | kObject);
  drawPass(n.at(1, -1), 1, -1, 2, kAll);
  drawPass(n.at(-1, -1), -1, -1, 2, kAll);
  drawPass(n.at(1, 0), 1, 0, 3, kAll);
  drawPass(n.at(-1, 0), -1, 0, 3, kAll);
  drawPass(self, 0, 0, 2, kObject);
  // Vehicles cover the cell's pass-2 objects, which are then drawn again so that what stands on
  // the cell shows in front.
  if (self.occupied && trains_) {
    trains_->drawVehicles(cv, x, y, level, 0, 0, VehicleLayer::Whole);
    // What stands on the cell in front of the vehicles.
    drawPass(self, 0, 0, 2, kObject);
  }
  drawPass(n.at(1, 0), 1, 0, 2, kAll);
  drawPass(n.at(-1, 0), -1, 0, 2, kAll);
  drawPass(n.at(1, 1), 1, 1, 3, kAll);
  drawPass(n.at(-1, 1), -1, 1, 3, kAll);
  drawPass(below, 0, 1, 3, kOverlay | kObject);
  // Only the upper part of vehicles on the cell below reaches up into this one.
  if (below.occupied && trains_) trains_->drawVehicles(cv, x, y + 1, level, 0, 1, VehicleLayer::UpperPart);
  drawPass(below, 0, 1, 4, kAll);
  drawPass(above, 0, -1, 5, kAll);
  drawPass(n.at(1, -1), 1, -1, 5, kAll);
  drawPass(n.at(-1, -1), -1, -1, 5, kAll);
  drawPass(self, 0, 0, 5, kAll);
  drawPass(n.at(1, 0), 1, 0, 5, kAll);
  drawPass(n.at(-1, 0), -1, 0, 5, kAll);
  drawPass(below, 0, 1, 2, kAll);
  drawPass(n.at(1, 1), 1, 1, 2, kAll);
  drawPass(n.at(-1, 1), -1, 1, 2, kAll);
  // Rows two to six below reach up only through passes 3 and 2; drawPass drops those whose boxes
  // stay out of this cell.
  for (int k = 2; k <= 6; ++k) {
    drawPass(n.at(1, k), 1, k, 3, kAll);
    drawPass(n.at(-1, k), -1, k, 3, kAll);
    drawPass(n.at(0, k), 0, k, 3, kAll);
    drawPass(n.at(0, k), 0, k, 2, kAll);
    drawPass(n.at(1, k), 1, k, 2, kAll);
    drawPass(n.at(-1, k), -1, k, 2, kAll);
  }
}

void Display::drawMarks(unsigned marks) {
  if (!marks) return;
  // Marks use variant 0 of their symbol graphic; missing graphics draw nothing.
  auto draw = [&](uint16_t word, int shift) {
    const GraphicVariant* v = graphics_.symbol(word, 0);
    if (!v || v->sub.empty()) return;
    Canvas& cv = *canvas_;
    for (const GraphicItem& item : v->sub[0].items) {
      for (int zi = zoomIndex(cv.zoom); zi >= 0; --zi) {
        const ItemPicture& pic = item.zoom[size_t(zi)];
        if (!pic.present()) continue;
        // Scale from the picture's zoom up to the canvas zoom, e.g. zoom 4 with a zoom-1 picture
        // gives 4.
        const int scale = cv.zoom >> zi;
        const Unpacked* u = unpacked(pic);
        if (u)
          cv.compose(u->pixels.data(), pic.width, pic.height, pic.x * scale + shift * cv.zoom, pic.y * scale, scale);
        break;
      }
    }
  };
  const bool info = marks & kMarkInfo;
  const bool log = marks & (kMarkLog | kMarkLog2);
  // kMarkLog takes precedence; only kMarkLog2 alone gives the second log mark.
  const uint16_t logWord = (marks & kMarkLog) ? kLogMark : kLogMark2;
  if (info && log) {
    // Both marks sit side by side, moved 8 zoom-1 pixels left and right.
    draw(logWord, -8);
    draw(kInfoMark, 8);
  } else if (info) {
    draw(kInfoMark, 0);
  } else if (log) {
    draw(logWord, 0);
  }
}

// Grid lines and the selection outline of one cell into a cell-sized
// target. (0, 0) is the cell's top-left pixel; `at` gives the pixel.
template <class At>
static void gridAndSelection(const DrawSettings& s, const ColourTable& colours, int x, int y, int shownLevel, int w,
                             int h, At at) {
  const GridLines& g = s.grid;
  if (g.on) {
    const uint32_t major = colours[51], minor = colours[52];
    // A dotted vertical line on the cell's left edge, every 2 pixels for a major line and every 4
    // for a minor one drawn only where no major line is: majorX 10 with originX 3 marks columns 3,
    // 13 and -7.
    if (g.majorX >= 1 && floorMod(x - g.originX, g.majorX) == 0) {
      for (int j = 0; j < h; j += 2) at(0, j) = major;
    } else if (g.minorX >= 1 && floorMod(x - g.originX, g.minorX) == 0) {
      for (int j = 0; j < h; j += 4) at(0, j) = minor;
    }
    if (g.majorY >= 1 && floorMod(y - g.originY, g.majorY) == 0) {
      for (int i = 0; i < w; i += 2) at(i, 0) = major;
    } else if (g.minorY >= 1 && floorMod(y - g.originY, g.minorY) == 0) {
      for (int i = 0; i < w; i += 4) at(i, 0) = minor;
    }
  }
  const SelectionOutline& sel = s.selection;
  // The outline shows only on shown levels from levelLow to levelHigh and needs x2 >= x1 and y2 >=
  // y1.
  if (sel.on && shownLevel <= sel.levelHigh && shownLevel >= sel.levelLow && sel.x2 >= sel.x1 && sel.y2 >= sel.y1) {
    const uint32_t c = colours[53];
    // Outline edges lie on the left edges of columns x1 and x2 + 1 and the top edges of rows y1
    // and y2 + 1, dotted every 8 pixels.
    const bool edgeColumn = x == sel.x1 || x == sel.x2 + 1;
    const bool edgeRow = y == sel.y1 || y == sel.y2 + 1;
    if (edgeColumn && y >= sel.y1 && y <= sel.y2)
      for (int j = 0; j < h; j += 8) at(0, j) = c;
    if (edgeRow && x >= sel.x1 && x <= sel.x2)
      for (int i = 0; i < w; i += 8) at(i, 0) = c;
    // At column x2 + 1 the range tests above fail, so this sets the corner pixel there that closes
    // the outline.
    if (x == sel.x2 + 1 && edgeRow) at(0, 0) = c;
  }
}

LightState Display::lightFor(const View& v, int shown) const {
  LightState s;
  // Below ground: lamps and all three groups of window lights (0x78), with night added (0x79) when
  // greyed.
  if (v.level < 0) {
    s.flags = settings.greyBelowGround ? 0x79 : 0x78;
    return s;
  }
  // With shading off the flags stay 0, which copyCanvas treats as no transform.
  if (settings.shading) s = settings.light;
  // A cell shown from a lower level than the view's gets lamps and group-0 window lights.
  if (shown < v.level) s.flags |= 0x18;
  return s;
}

void Display::composeTrackCell(const View& v, int x, int y, int shown, unsigned marks) {
  Canvas& cv = *canvas_;
  // The canvas is at most zoom 4; copyCanvas enlarges it for zooms 6 and 8.
  cv.reset(std::min(v.drawZoom(), 4));
  cv.colours = &settings.colours;
  cv.switches = settings.special;
  // Levels go bottom up onto one canvas; only the lowest one is forced to fill its background.
  for (int l = shown; l <= v.level; ++l) composeLevel(v, x, y, l, v.landscape, l == shown);
  drawMarks(marks);
  if (symbolLook_) return;
  gridAndSelection(settings, settings.colours, x, y, shown, cv.width, cv.height,
                   [&](int i, int j) -> uint32_t& { return cv.at(i, cv.height - 1 - j); });
}

void Display::copyCanvas(View& v, int x, int y, const LightState& light) {
  Canvas& cv = *canvas_;
  const int z = v.drawZoom();
  const int cellW = 32 * z, cellH = 16 * z;
  // The cell's top-left in buffer pixels; the offsets are in zoom-1 pixels, multiplied by the zoom
  // like the cell steps.
  const int left = ((x - v.originX) * 32 + v.offsetX) * z;
  const int top = ((y - v.originY) * 16 + v.offsetY) * z;
  // Clipped to the buffer, so cells partly off the view copy only their visible part.
  const int i0 = std::max(0, -left), i1 = std::min(cellW, v.width - left);
  const int j0 = std::max(0, -top), j1 = std::min(cellH, v.height - top);
  if (i0 >= i1 || j0 >= j1) return;
  if (z <= 4) {
    // Light transform and darkening straight into the buffer, for the
    // pixels that will be shown.
    if (light.flags == 0) {
      for (int j = j0; j < j1; ++j) {
        // Canvas row 0 is the bottom row, so buffer row j reads canvas row height - 1 - j.
        const uint32_t* src = &cv.px[size_t(cv.height - 1 - j) * size_t(cv.width)];
        uint32_t* dst = &v.pixels[size_t(top + j) * size_t(v.width) + size_t(left)];
        shownColours(dst + i0, src + i0, i1 - i0);
      }
    } else {
      // One transform per run of equal pixels.
      uint32_t lastIn = cv.px[size_t(cv.height - 1 - j0) * size_t(cv.width) + size_t(i0)];
      uint32_t lastOut = 0xFF000000u | finalColour(lightTransform(lastIn, light));
      for (int j = j0; j < j1; ++j) {
        const uint32_t* src = &cv.px[size_t(cv.height - 1 - j) * size_t(cv.width)];
        uint32_t* dst = &v.pixels[size_t(top + j) * size_t(v.width) + size_t(left)];
        for (int i = i0; i < i1; ++i) {
          if (src[i] != lastIn) {
            lastIn = src[i];
            lastOut = 0xFF000000u | finalColour(lightTransform(lastIn, light));
          }
          dst[i] = lastOut;
        }
      }
    }
    v.dirty = true;
    return;
  }
  // Zoom 6 and 8 enlarge the zoom-4 canvas: transform it whole first.
  uint32_t* p = cv.px.data();
  uint32_t* const end = p + size_t(cv.height) * size_t(cv.width);
  if (light.flags == 0) {
    shownColours(p, p, int(end - p));
  } else {
    uint32_t lastIn = *p, lastOut = 0xFF000000u | finalColour(lightTransform(*p, light));
    for (; p != end; ++p) {
      if (*p != lastIn) {
        lastIn = *p;
        lastOut = 0xFF000000u | finalColour(lightTransform(lastIn, light));
      }
      *p = lastOut;
    }
  }
  for (int j = j0; j < j1; ++j) {
    uint32_t* dst = &v.pixels[size_t(top + j) * size_t(v.width) + size_t(left)];
    // Nearest canvas row: with a 64-row canvas and a 96-row cell, j = 95 reads row 63 from the
    // top, canvas row 0.
    const int srcRow = cv.height - 1 - j * cv.height / cellH;
    const uint32_t* src = &cv.px[size_t(srcRow) * size_t(cv.width)];
    for (int i = i0; i < i1; ++i) dst[i] = src[i * cv.width / cellW];
  }
  v.dirty = true;
}

void Display::drawTrackCell(View& v, int x, int y) {
  // While suspended, cells show only the plain background, without light.
  if (suspended_) {
    Canvas& cv = *canvas_;
    cv.reset(std::min(v.drawZoom(), 4));
    cv.fill(settings.colours[v.level == 0 ? 131 : 177]);
    copyCanvas(v, x, y, LightState());
    return;
  }
  const int shown = shownLevel(x, y, v.level);
  composeTrackCell(v, x, y, shown, marksOf(x, y, shown));
  copyCanvas(v, x, y, lightFor(v, shown));
}

// ---------------------------------------------------------------------------
// Overview squares and map pixels

int Display::overviewColourNumber(uint16_t raw, int level, bool landscape, bool currentTrain) const {
  // Train cells: 57 for the train taken in hand (when that is shown), else 49.
  if (isTrainMark(raw)) return currentTrain && settings.trainInHand ? 57 : 49;
  const int empty = level == 0 ? 132 : 178;
  if (raw <= kTrackMax) {
    const bool reserved = raw & kReservationMark;
    const uint16_t w = raw & ~kReservationMark;
    // Track classes by word: below 4096 or not a track form 0, 4096..6143 1, 6144..8191 2, from
    // 8192 3.
    const int cls = (w < 4096 || !isTrackForm(w)) ? 0 : w < 6144 ? 1 : w < 8192 ? 2 : 3;
    static const int kPlain[4] = {48, 66, 67, 68}, kReserved[4] = {56, 69, 70, 71};
    // Landscape views colour every class except 1 by the landscape table: 96 for non-track, 95
    // from 12288, 90 for 6144..8191, else 92.
    if (landscape && cls != 1) {
      const uint16_t s = raw & ~kReservationMark;
      if (!isTrackForm(s)) return 96;
      if (s >= 12288) return 95;
      if (s >= 6144 && s < 8192) return 90;
      return 92;
    }
    return reserved ? kReserved[cls] : kPlain[cls];
  }
  // Above the track range only landscape symbols from kInfoMark up are coloured; everything else
  // is empty.
  if (landscape && raw >= kInfoMark) return 96;
  return empty;
}

void Display::drawOverviewCell(View& v, int x, int y) {
  const int z = v.zoom;
  // The square's side: 16 at zoom 1, 8 at 2, 4 at 4, 2 at 8.
  const int size = 16 / z;
  // Offsets are in zoom-1 pixels, so the square's corner is divided down together with the cell
  // position.
  const int left = floorDiv((x - v.originX) * 16 + v.offsetX, z);
  const int top = floorDiv((y - v.originY) * 16 + v.offsetY, z);
  if (left >= v.width || top >= v.height || left + size <= 0 || top + size <= 0) return;
  const int shown = shownLevel(x, y, v.level);
  const uint16_t raw = suspended_ ? kCellEmpty : grid_.getInRange(x, y, shown);
  // The train module is asked only for train cells.
  const bool current = trains_ && isTrainMark(raw) && trains_->currentTrainCell(x, y, shown);
  const int number = overviewColourNumber(raw, shown, v.landscape, current);
  const uint32_t empty = opaque(settings.colours[shown == 0 ? 132 : 178]);
  const uint32_t colour = opaque(settings.colours[number]);
  uint32_t square[16 * 16];
  unsigned sides = 0;
  if (raw <= kTrackMax && isTrackForm(uint16_t(raw & ~kReservationMark)))
    sides = trackSides(uint16_t(raw & ~kReservationMark));
  // Squares of 2 pixels have no room for lines and are filled solid.
  if (sides && size > 2) {
    std::fill(square, square + size * size, empty);
    // Lines from the centre to the edge points the track connects.
    static const int kSide[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
    const int c = (size - 1) / 2;
    for (int d = 0; d < 8; ++d) {
      if (!(sides & (1u << d))) continue;
      // Each side's end point on the square's edge: with size 8 and c = 3, kSide (1, -1) ends at
      // (7, 0).
      const int ex = kSide[d][0] < 0 ? 0 : kSide[d][0] > 0 ? size - 1 : c;
      const int ey = kSide[d][1] < 0 ? 0 : kSide[d][1] > 0 ? size - 1 : c;
      line(c, c, ex, ey, [&](int px, int py) { square[py * size + px] = colour; });
    }
  } else {
    std::fill(square, square + size * size, colour);
  }
  gridAndSelection(settings, settings.colours, x, y, shown, size, size,
                   [&](int i, int j) -> uint32_t& { return square[j * size + i]; });
  // Lines drawn above carry plain colours; make them opaque.
  for (int i = 0; i < size * size; ++i) square[i] = opaque(square[i]);
  for (int j = 0; j < size; ++j) {
    const int py = top + j;
    if (py < 0 || py >= v.height) continue;
    for (int i = 0; i < size; ++i) {
      const int px = left + i;
      if (px >= 0 && px < v.width) v.pixels[size_t(py) * size_t(v.width) + size_t(px)] = square[j * size + i];
    }
  }
  v.dirty = true;
}

// The colour of a map pixel: the highest-ranking content among the block of zoom x zoom cells,
// clipped to the grid.
uint32_t Display::mapBlockColour(int x0, int y0, int level, int zoom, bool landscape) const {
  int best = 0;
  const int x1 = std::min(kGridMax, x0 + zoom - 1), y1 = std::min(kGridMax, y0 + zoom - 1);
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  // Stops as soon as a reserved track (rank 4, the highest) is found.
  for (int y = y0; y <= y1 && best < 4; ++y) {
    int x = x0;
    while (x <= x1 && best < 4) {
      const int cx = x;
      uint16_t w = grid_.nextInRow(x, y, level);  // skips missing blocks
      if (cx > x1) break;
      // A see-through word is replaced by the word of the level shown through it.
      if (seeThrough(w)) w = grid_.getInRange(cx, y, shownLevel(cx, y, level));
      // Ranks: 4 reserved track, 3 track or train, 2 other symbol in the track range, 1 landscape
      // symbol, 0 nothing.
      int rank = 0;
      if (isTrainMark(w))
        rank = 3;
      else if (w <= kTrackMax)
        rank = !isTrackForm(uint16_t(w & ~kReservationMark)) ? 2 : (w & kReservationMark) ? 4 : 3;
      else if (landscape && w >= kInfoMark)
        rank = 1;
      best = std::max(best, rank);
    }
  }
  static const int kColour[5] = {0, 92, 96, 99, 100};
  // Blocks with nothing get the map's empty colour, 133 on level 0 and 179 elsewhere.
  const int number = best ? kColour[best] : (level == 0 ? 133 : 179);
  return settings.colours[number];
}

void Display::drawMapPixel(View& v, int px, int py) {
  if (px < 0 || py < 0 || px >= v.width || py >= v.height) return;
  const int z = v.zoom;
  // The pixel covers cells from (cx, cy) on, z in each direction.
  const int cx = v.originX + px * z, cy = v.originY + py * z;
  uint32_t c =
      suspended_ ? settings.colours[v.level == 0 ? 133 : 179] : mapBlockColour(cx, cy, v.level, z, v.landscape);
  const GridLines& g = settings.grid;
  if (g.on) {
    // A line lies in this pixel when one of its columns (rows) is on it.
    auto hits = [&](int first, int origin, int spacing) {
      // Lines closer than four pixels would fill the map, so they are left out.
      if (spacing < 4 * z) return false;
      // The block first..first + z - 1 holds a line cell when a line falls on its first cell or on
      // one of the z - 1 after it: z 4, spacing 10, origin 0, first 8 gives 8 > 6, the line at
      // cell 10.
      return floorMod(first - origin, spacing) == 0 || floorMod(first - origin, spacing) > spacing - z;
    };
    if (hits(cx, g.originX, g.majorX) || hits(cy, g.originY, g.majorY))
      c = settings.colours[51];
    else if (hits(cx, g.originX, g.minorX) || hits(cy, g.originY, g.minorY))
      c = settings.colours[52];
  }
  if (v.cursorX >= 0 && v.cursorY >= 0) {
    const int kx = floorDiv(v.cursorX - v.originX, z), ky = floorDiv(v.cursorY - v.originY, z);
    // The cursor is a cross reaching five pixels each way.
    if ((py == ky && std::abs(px - kx) <= 5) || (px == kx && std::abs(py - ky) <= 5)) c = settings.colours[107];
  }
  v.pixels[size_t(py) * size_t(v.width) + size_t(px)] = opaque(c);
  v.dirty = true;
}

// ---------------------------------------------------------------------------
// Redraw entry points

void Display::RedrawCell(int x, int y, int level, unsigned mask) {
  // Only cells within the grid and on levels kLevelLowest..0 are redrawn.
  if (x < 0 || y < 0 || x > kGridMax || y > kGridMax || level > 0 || level < kLevelLowest) return;
  {
    // The cells redrawn and their neighbours.
    const Reach& r = reach();
    // The cells redrawn below plus their neighbourhoods: one column each side, one row above, six
    // rows below.
    beginRequest(x - r.left - 1, y - r.up - 1, x + r.right + 1, y + r.down + 6);
  }
  for (int slot = 0; slot < kViewSlots; ++slot) {
    View& v = views_[slot];
    // Views set to a level below the changed one do not show it.
    if (!v.open || !v.ready || v.pixels.empty() || v.level < level) continue;
    switch (v.kind) {
      case ViewKind::Track: {
        if (!(mask & kRedrawTrack) || suspended_) break;
        // The cell and every cell its graphics may reach into: at most one
        // cell left, right and down and six cells up, as far as any loaded
        // graphic reaches.
        const Reach& r = reach();
        for (int cy = y - r.up; cy <= y + r.down; ++cy) {
          // Cells one before the view's origin still show partly when the view is offset.
          if (cy < v.originY - 1 || cy > v.originY + v.cellsHigh - 1 || cy < 0 || cy > kGridMax) continue;
          if ((((cy - v.originY) * 16 + v.offsetY) * v.drawZoom()) >= v.height) continue;
          for (int cx = x - r.left; cx <= x + r.right; ++cx) {
            if (cx < v.originX - 1 || cx > v.originX + v.cellsWide - 1 || cx < 0 || cx > kGridMax) continue;
            // Cells where a higher level is shown are not changed by this level.
            if (shownLevel(cx, cy, v.level) > level) continue;  // hidden there by a higher cell
            drawTrackCell(v, cx, cy);
          }
        }
        break;
      }
      case ViewKind::Overview:
        if (!(mask & kRedrawOverview) || suspended_) break;
        if (x < v.originX - 1 || x > v.originX + v.cellsWide - 1 || y < v.originY - 1 ||
            y > v.originY + v.cellsHigh - 1)
          break;
        // Overview and map cells are redrawn only when the grid reports the changed level visible
        // there.
        if (grid_.levelVisible(v.level, x, y, level) == kNotVisible) break;
        drawOverviewCell(v, x, y);
        break;
      case ViewKind::Map:
        if (!(mask & kRedrawMap) || suspended_) break;
        if (grid_.levelVisible(v.level, x, y, level) == kNotVisible) break;
        drawMapPixel(v, floorDiv(x - v.originX, v.zoom), floorDiv(y - v.originY, v.zoom));
        break;
    }
  }
}

// Returns 1 for a bad slot or rectangle or one starting outside the buffer, 2 for a closed view or
// one without a buffer, 0 after redrawing.
int Display::RedrawViewRect(int slot, int left, int top, int bottom, int right) {
  View* vp = view(slot);
  if (slot < 0 || slot >= kViewSlots || left < 0 || top < 0 || right < left || bottom < top) return 1;
  if (!vp || vp->pixels.empty()) return 2;
  View& v = *vp;
  if (left >= v.width || top >= v.height) return 1;
  // The rectangle is clipped to the buffer; left and top must already lie inside it.
  right = std::min(right, v.width - 1);
  bottom = std::min(bottom, v.height - 1);
  v.ready = false;
  const int z = v.drawZoom();
  // Cell ranges are limited to the view (one cell before its origin included) and to the grid.
  auto clampCells = [](int& a, int& b, int origin, int cells) {
    a = std::max({a, origin - 1, 0});
    b = std::min({b, origin + cells - 1, kGridMax});
  };
  switch (v.kind) {
    case ViewKind::Track: {
      // Pixel columns to cells after taking off the offset, rounding down so partly shown cells
      // are included.
      int x0 = v.originX + floorDiv(left - v.offsetX * z, 32 * z),
          x1 = v.originX + floorDiv(right - v.offsetX * z, 32 * z);
      int y0 = v.originY + floorDiv(top - v.offsetY * z, 16 * z),
          y1 = v.originY + floorDiv(bottom - v.offsetY * z, 16 * z);
      clampCells(x0, x1, v.originX, v.cellsWide);
      clampCells(y0, y1, v.originY, v.cellsHigh);
      // In bands of rows, each band one request: every cell is loaded once
      // for all the cells whose neighbourhood it belongs to.
      constexpr int kBand = 32;
      for (int b0 = y0; b0 <= y1; b0 += kBand) {
        const int b1 = std::min(y1, b0 + kBand - 1);
        // The request covers the band and its neighbourhoods; when too large for the cache limit,
        // beginRequest turns caching off and cells are loaded each time.
        beginRequest(x0 - 1, b0 - 1, x1 + 1, b1 + 6);
        for (int y = b0; y <= b1; ++y)
          for (int x = x0; x <= x1; ++x) drawTrackCell(v, x, y);
      }
      break;
    }
    case ViewKind::Overview: {
      int x0 = v.originX + floorDiv(left * z - v.offsetX, 16), x1 = v.originX + floorDiv(right * z - v.offsetX, 16);
      int y0 = v.originY + floorDiv(top * z - v.offsetY, 16), y1 = v.originY + floorDiv(bottom * z - v.offsetY, 16);
      clampCells(x0, x1, v.originX, v.cellsWide);
      clampCells(y0, y1, v.originY, v.cellsHigh);
      // Pixels no square covers (beyond the grid) show the empty colour.
      const uint32_t empty = opaque(settings.colours[v.level == 0 ? 132 : 178]);
      for (int py = top; py <= bottom; ++py)
        std::fill(&v.pixels[size_t(py) * size_t(v.width) + size_t(left)],
                  &v.pixels[size_t(py) * size_t(v.width) + size_t(right)] + 1, empty);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) drawOverviewCell(v, x, y);
      break;
    }
    case ViewKind::Map:
      for (int py = top; py <= bottom; ++py)
        for (int px = left; px <= right; ++px) drawMapPixel(v, px, py);
      break;
  }
  // From here RedrawCell updates this view.
  v.ready = true;
  v.dirty = true;
  return 0;
}

void Display::RedrawAllViews(unsigned flags) {
  // The main window is invalidated only when asked for and a callback is set.
  if ((flags & kRedrawMainWindow) && invalidateMainWindow) invalidateMainWindow();
  for (int slot = 0; slot < kViewSlots; ++slot) {
    const View& v = views_[slot];
    if (!v.open || v.pixels.empty()) continue;
    const bool chosen = (flags & kRedrawEveryView) || ((flags & kRedrawTrackViews) && v.kind == ViewKind::Track) ||
                        ((flags & kRedrawOverviews) && v.kind == ViewKind::Overview);
    // Views without a buffer are skipped even when chosen.
    if (chosen) redrawWhole(slot);
  }
}

int Display::DrawSymbolToDevice(int pseudoView, uint16_t word, int state, uint16_t above, std::vector<uint32_t>& out,
                                int& width, int& height) {
  static const int kZoom[4] = {1, 2, 4, 8};
  // Pseudo views kPseudoViewFirst..kPseudoViewFirst + 3 draw at zoom 1, 2, 4 and 8, into a buffer
  // of one cell, 32 x 16 times the zoom.
  if (pseudoView < kPseudoViewFirst || pseudoView > kPseudoViewFirst + 3) return 1;
  View v;
  v.open = true;
  v.zoom = kZoom[pseudoView - kPseudoViewFirst];
  v.originX = v.originY = 0;
  v.width = 32 * v.zoom;
  v.height = 16 * v.zoom;
  v.pixels.assign(size_t(v.width) * size_t(v.height), opaque(0));
  CellLook look;
  look.state = state;
  // Signal forms show their state's aspect: three states per variant.
  const int type = isTrackForm(word) ? trackForm(word) : -1;
  // Three states per variant: state 7 shows variant 2.
  if (state > 0 && type >= 400 && type <= 471) look.variant = state / 3;
  // An empty request caches nothing, so no symbol cell is mixed with cells cached from the grid.
  beginRequest(0, 0, -1, -1);  // the words come from the symbol, none from a cache
  // Symbol mode: loadCell gives the word at (0, 0), the word above at (0, -1) and empty elsewhere;
  // no marks, grid, selection or background are drawn.
  symbolLook_ = &look;
  symbolWord_ = word;
  symbolAbove_ = above;
  const bool wasSuspended = suspended_;
  // Drawing happens even while the display is suspended; the flag is restored afterwards.
  suspended_ = false;
  composeTrackCell(v, 0, 0, 0, 0);
  copyCanvas(v, 0, 0, LightState());
  suspended_ = wasSuspended;
  // symbolLook_ points at this function's local look, so it is cleared before returning.
  symbolLook_ = nullptr;
  // The caller receives the whole buffer, in the view's opaque pixel format.
  out.swap(v.pixels);
  width = v.width;
  height = v.height;
  return 0;
}

}  // namespace velk
