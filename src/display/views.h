// The views of a layout and how cells are drawn into them: six view slots
// (track view, overview, map view), their pixel buffers, the composition of
// a track cell from the graphic set table in its passes, overview squares,
// map pixels, the light transform, and the redraw entry points every module
// calls when what a cell shows has changed.
//
// Everything here runs on the thread that owns the layout. A window (or a
// headless caller) presents a view by reading `pixels` when the view is
// `ready` and `dirty`, and clearing `dirty`.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/canvas.h"
#include "display/pixels.h"
#include "display/sources.h"

namespace velk {

class TrackGrid;
class GraphicSetTable;
struct ItemList;
struct ItemPicture;
struct GraphicVariant;

constexpr int kViewSlots = 6;
// Pseudo views of DrawSymbolToDevice: zoom 1, 2, 4, 8.
constexpr int kPseudoViewFirst = 6;

enum class ViewKind : int { Track = 1, Overview = 2, Map = 3 };

// RedrawCell view masks.
enum : unsigned { kRedrawTrack = 1, kRedrawOverview = 2, kRedrawMap = 8, kRedrawAll = 11 };
// RedrawAllViews flags.
enum : unsigned { kRedrawMainWindow = 1, kRedrawEveryView = 2, kRedrawTrackViews = 4, kRedrawOverviews = 8 };

// True for the zooms a kind allows: track 1, 2, 4, 6, 8; overview 1, 2, 4,
// 8; map 1, 2, 4, ..., 64.
bool validZoom(ViewKind kind, int zoom);

struct View {
  bool open = false;
  ViewKind kind = ViewKind::Track;
  int zoom = 1;
  int level = 0;          // 0 .. -4
  bool landscape = true;  // drawn-only graphics shown
  bool scrollBars = true;
  int originX = 16384, originY = 16384;  // top-left cell
  int offsetX = 0, offsetY = 0;          // sub-cell scroll in unzoomed pixels
  int cursorX = -1, cursorY = -1;
  // Device pixels per window pixel: the screen's ratio, and the one the
  // buffer is drawn at. A track view whose zoom times the screen's ratio is
  // a zoom the graphic packs have is drawn with that zoom (sharp on a
  // high-density screen); otherwise the buffer has window pixels and the
  // window enlarges it.
  double deviceRatio = 1.0;
  int ratio = 1;
  int windowWidth = 0, windowHeight = 0;  // buffer size in window pixels
  int width = 0, height = 0;              // buffer size in device pixels
  int cellsWide = 0, cellsHigh = 0;
  // Composed pixels, 0xFFRRGGBB, rows from the top (wraps as an RGB32 image).
  std::vector<uint32_t> pixels;
  bool dirty = false;
  bool ready = false;
  // The zoom the buffer is drawn with: cells <-> device pixels. Window
  // pixels (mouse positions, the overlays) go with `zoom`.
  int drawZoom() const { return kind == ViewKind::Track ? zoom * ratio : zoom; }
};

// The grid lines of the layout's display settings.
struct GridLines {
  bool on = false;
  int originX = 0, originY = 0;
  int majorX = 0, minorX = 0, majorY = 0, minorY = 0;  // spacings in cells; < 1 = none
};

// The selection outline (the marked block of the edit windows).
struct SelectionOutline {
  bool on = false;
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive cell range
  int levelHigh = 0, levelLow = 0;
};

// The background picture, laid over a rectangle of cells.
struct BackgroundPicture {
  bool on = false;
  int width = 0, height = 0;         // picture pixels
  std::vector<uint32_t> pixels;      // 0xRRGGBB, rows from the top
  int cellX = 0, cellY = 0;          // first column and row
  int cellsWide = 0, cellsHigh = 0;  // size in cells
};

// Everything that decides how cells look besides the grid: colours and
// options, the layout's display settings, the time of day.
struct DrawSettings {
  ColourTable colours;
  SpecialSwitches special;
  bool infoMarks = true;  // option I "Mark"
  bool logMarks = true;   // option Log_P "M"
  bool shading = false;   // day/night shading on
  bool greyBelowGround = false;
  LightState light;                         // the day-and-night state of the clock
  int hours = 0, minutes = 0, seconds = 0;  // simulation time, for clock faces
  GridLines grid;
  SelectionOutline selection;
  BackgroundPicture background;
  bool trainInHand = false;  // a train is taken in hand (overview colour 57)
};

class Display {
 public:
  Display(const TrackGrid& grid, const GraphicSetTable& graphics);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  DrawSettings settings;

  // Installation modules register what they own; the train module draws
  // occupied cells. Registered objects must outlive the display.
  void addCellObjects(const CellObjects* objects);
  void setTrainDrawing(const TrainDrawing* trains) { trains_ = trains; }

  // Called when a view's window should show its buffer again.
  std::function<void(int view)> invalidateView;
  // Called before a track view at `zoom` is drawn, so that the graphic
  // packs of that zoom can be read when first needed.
  std::function<void(int zoom)> needGraphics;
  // RedrawAllViews bit 1: the main window.
  std::function<void()> invalidateMainWindow;

  // --- slots ---
  // Opens a slot with a kind and zoom (no buffers yet). Returns 0, or 1 for a
  // bad slot or zoom.
  int openView(int slot, ViewKind kind, int zoom);
  void closeView(int slot);
  View* view(int slot) { return slot >= 0 && slot < kViewSlots && views_[slot].open ? &views_[slot] : nullptr; }
  const View* view(int slot) const {
    return slot >= 0 && slot < kViewSlots && views_[slot].open ? &views_[slot] : nullptr;
  }
  // Changes kind and zoom and rebuilds the buffers (the window's size
  // stays). Returns 0 or 1.
  int setViewKind(int slot, ViewKind kind, int zoom);

  // (Re)builds a view's buffer for width x height window pixels (client
  // area + 1), times the drawing ratio in device pixels. Returns 0, or 1
  // when the size is bad or memory runs out; the old buffer and size are
  // kept then. On success the view is not ready until it is redrawn, which
  // happens at once when `redraw` is set.
  int ResizeViewBuffers(int slot, int width, int height, bool redraw);
  // The screen's device pixels per window pixel for a view; the buffer
  // follows at the next ResizeViewBuffers.
  void setDeviceRatio(int slot, double ratio);

  // --- redrawing ---
  // Redraws cell (x, y, level) in every open view of the kinds in viewMask
  // (1 track views, 2 overviews, 8 map views) that shows it, together with
  // the cells of track views that show parts of its graphics.
  void RedrawCell(int x, int y, int level, unsigned viewMask);
  // Redraws every cell touching the pixel rectangle (inclusive bounds).
  // Returns 0, 1 for bad arguments, 2 for a view without buffer.
  int RedrawViewRect(int slot, int left, int top, int bottom, int right);
  // Bit 1 the main window, 2 every view, 4 every track view, 8 every overview.
  void RedrawAllViews(unsigned flags);
  // While drawing is suspended (a layout being loaded or cleared), whole
  // redraws fill every cell with the background and single cells are skipped.
  void suspendDrawing(bool on) { suspended_ = on; }
  bool drawingSuspended() const { return suspended_; }

  // Composes a symbol word with its state without looking at the grid (for
  // dialogs and lists). pseudoView 6..9 = zoom 1, 2, 4, 8; `above` is the word
  // above for two-cell symbols (0xC000 for none). The result is a cell-sized
  // picture, 0xFFRRGGBB rows from the top. Returns 0, or 1 for a bad view.
  int DrawSymbolToDevice(int pseudoView, uint16_t word, int state, uint16_t above, std::vector<uint32_t>& out,
                         int& width, int& height);

  // The colour (0xRRGGBB) of a map pixel covering `zoom` x `zoom` cells from
  // (x, y), seen from `level`: reserved track 100, track 99, graphic symbols
  // 96, landscape 92 (when shown), otherwise the background 133 / 179.
  // The same for a single pixel and a whole redraw; the picture export uses
  // it too.
  uint32_t mapBlockColour(int x, int y, int level, int zoom, bool landscape) const;
  // The colour number class of an overview square for a cell word.
  int overviewColourNumber(uint16_t rawWord, int level, bool landscape, bool currentTrain) const;

  // Forget what was learnt from the graphic set table (unpacked pictures,
  // how far graphics reach beyond their cells); call it after the table
  // changed.
  void clearPictureCache();

  // Bytes held for unpacked pictures (shared by all views, bounded).
  size_t pictureCacheBytes() const;

 private:
  struct CellGfx;
  struct Neighbourhood;
  struct Unpacked;

  // Track views.
  void drawTrackCell(View& v, int x, int y);
  void composeTrackCell(const View& v, int x, int y, int shownLevel, unsigned marks);
  void composeLevel(const View& v, int x, int y, int level, bool landscape, bool lowest);
  void loadCell(CellGfx& c, int x, int y, int level, bool landscape) const;
  void drawPass(const CellGfx& c, int dx, int dy, int pass, unsigned layers);
  void drawLayers(const CellGfx& c, int dx, int dy, int pass, unsigned layers);
  // Starts a redraw request that looks at the cells x0..x1, y0..y1 (and
  // loads any other cell it needs each time it needs it).
  void beginRequest(int x0, int y0, int x1, int y1);
  const CellGfx& cellAt(int x, int y, int level, bool landscape, CellGfx& scratch);
  void drawList(const CellGfx& c, const ItemList* list, int dx, int dy, int pass);
  void drawItemPicture(const ItemPicture& pic, int sourceZoom, int dx, int dy);
  void drawFallback(const CellGfx& c);
  void drawSmoke(const ItemList& list, int dx, int dy, int animation);
  void drawClock(const ItemList& list, int dx, int dy);
  void drawMarks(unsigned marks);
  void layBackground(int x, int y);
  void copyCanvas(View& v, int x, int y, const LightState& light);
  LightState lightFor(const View& v, int shownLevel) const;

  // Overviews and maps.
  void drawOverviewCell(View& v, int x, int y);
  void drawMapPixel(View& v, int px, int py);

  // The ratio a view's buffer is drawn at (see View::ratio).
  int drawingRatio(const View& v);
  int shownLevel(int x, int y, int viewLevel) const;
  CellLook lookOf(int x, int y, int level, uint16_t word) const;
  unsigned marksOf(int x, int y, int level) const;
  const Unpacked* unpacked(const ItemPicture& pic);
  void redrawWhole(int slot);

  const TrackGrid& grid_;
  const GraphicSetTable& graphics_;
  std::array<View, kViewSlots> views_;
  std::vector<const CellObjects*> objects_;
  const TrainDrawing* trains_ = nullptr;
  bool suspended_ = false;
  std::unique_ptr<Canvas> canvas_;
  std::unique_ptr<Neighbourhood> hood_;
  CellRandomSequences sequences_;
  // Unpacked pictures by item picture, at most kPictureCacheLimit bytes.
  struct Unpacked {
    int width = 0, height = 0;
    const uint32_t* source = nullptr;
    size_t words = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint16_t> spans;  // per row: first and one past the last non-transparent column
    std::vector<uint8_t> kinds;   // per row: Canvas::RowKind within the span
  };
  static constexpr size_t kPictureCacheLimit = size_t(64) << 20;
  // Most cells one request keeps loaded (whole redraws go in bands of rows).
  static constexpr int64_t kCellCacheLimit = int64_t(1) << 16;
  std::unordered_map<const ItemPicture*, Unpacked> pictures_;
  size_t pictureBytes_ = 0;
  // How many cells the graphics of the table reach beyond their own cell.
  struct Reach {
    bool known = false;
    int up = 0, down = 0, left = 0, right = 0;
  };
  Reach reach_;
  const Reach& reach();
  // Set while composing a pseudo view: the words come from here, not from
  // the grid, and there is no background picture, grid or mark.
  const CellLook* symbolLook_ = nullptr;
  uint16_t symbolWord_ = 0xC000, symbolAbove_ = 0xC000;
};

}  // namespace velk
