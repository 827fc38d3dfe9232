// The edit windows' view model: up to six views of the layout with their
// cursor and its history, moves by line, page and pixel, the zoom chain
// across map, overview and track view, levels, the one selection of all
// views, the position marks, the cell under a pixel, and the prefix keys.
// The windows themselves come from a ViewHost; the pixels from Display.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/views.h"
#include "frame/platform/view_host.h"
#include "layout/general.h"
#include "layout/grid.h"

namespace velk {

constexpr int kHistoryEntries = 1024;
constexpr int kViewKindZoomIn = 13, kViewKindZoomOut = 14;

// What a slot keeps while its window is closed (options Fenster1..6).
struct ViewSlotSettings {
  WindowRect rect;
  ViewKind kind = ViewKind::Track;
  int zoom = 1;
  bool scrollBars = true;
  bool landscape = true;
};

// The selection (the marked block): corners as entered, normalised, shown.
struct Selection {
  GridPos first{16384, 16384, 0}, second{16384, 16384, 0};
  GridPos min{16384, 16384, 0}, max{16384, 16384, 0};
  bool visible = false;
  int levelMode = 0;  // 0 the active view's level, 1 all levels, other its own levels
};

// The selection visibility requests.
enum : int { kSelHide = 0, kSelShow = 1, kSelToggle = 2, kSelQuery = 3 };

// The rectangles of `count` (1-6) windows tiled into `area`: 1 fills it,
// 2 side by side, 3 three columns (c, W - 2c - 1, c with c = W / 3), 4 a
// 2 x 2 grid, 5 two halves above three columns, 6 three columns in two rows.
std::vector<WindowRect> tileWindows(int count, const WindowRect& area);

// The first cell whose symbol is `word`, in the searches' order (levels 0
// down to -4, rows top to bottom, cells left to right), strictly after
// `after` or from the beginning; only on `level` when one is given.
std::optional<GridPos> findSymbolInGrid(const TrackGrid& grid, uint16_t word, const std::optional<GridPos>& after,
                                        std::optional<int> level);

class EditViews {
 public:
  EditViews(Display& display, ViewHost& host, GeneralSettings& general);

  std::array<ViewSlotSettings, kViewSlots> saved;

  // Opens a view in the first free slot: mode 0 with the slot's saved kind
  // and zoom, 1 a track view at zoom 1, 2 at zoom 2. The saved rectangle is
  // used only when at least 100 pixels of it lie inside `desktop`. Returns 0
  // opened, 1 no window, 2 six views open, 3 no buffers.
  int openView(int mode, const WindowRect& desktop);
  void closeView(int slot);
  int count() const;
  bool isOpen(int slot) const { return display_.view(slot) != nullptr; }
  int active() const { return active_; }
  int previousActive() const { return previous_; }
  void activate(int slot);
  // The status window became the current window: no view is active; the
  // last active one is remembered.
  void deactivate();
  // The window's client area changed: new buffers, the cursor placed again.
  void resized(int slot);

  // Cursor moves. SetViewCursor recentres a cursor in the outer eighth.
  bool setViewCursor(int slot, int x, int y, int level);
  bool moveViewCursor(int slot, int x, int y);
  void stepViewCursor(int slot, int dx, int dy);
  void pageMove(int slot, int dx, int dy);
  // Pixel scroll of a track view (1/32 and 1/16 cell units); returns the
  // whole cells moved.
  void scrollViewSmooth(int slot, int dx, int dy);

  // Following a train: the follow view (-1 none) keeps the train's head
  // cell under its cursor. A click in it, or a key other than the driving
  // keys, pauses the following; Esc resumes it. Closing it calls
  // followViewClosed (the train is released).
  int followSlot() const { return followSlot_; }
  bool followPaused() const { return followPaused_; }
  void startFollowing(int slot);
  void stopFollowing();
  void pauseFollowing(bool paused) { followPaused_ = paused && followSlot_ >= 0; }
  // Moves the follow view's cursor to (x, y, level) without recording it:
  // smooth, a train inside a track view is scrolled towards by one cell,
  // else the cursor jumps (the view recentred when needed).
  void followTo(int x, int y, int level, bool smooth);
  std::function<void()> followViewClosed;
  // Mouse building: while set, a left button down (and a move with it
  // held) in a view moves the cursor there and calls this to build.
  std::function<void(int slot)> mouseBuild;

  // 0 changed, 1 bad view, 2 no change, 3 bad request, 4 zoom not allowed,
  // 5 at the limit, 6 buffers failed. kind 13 zooms in, 14 out.
  int changeViewZoom(int slot, int kind, int zoom);
  // Level up / down; true when at the limit.
  bool levelUp(int slot);
  bool levelDown(int slot);
  void setLandscape(int slot, bool shown);
  void setScrollBars(int slot, bool shown);

  bool canGoBack() const;
  bool canGoForward() const;
  bool historyBack();
  bool historyForward();

  // Selection: 0 set, 1 unchanged, 2 out of range.
  int setSelection(GridPos first, GridPos second, bool show);
  bool selectionVisibility(int request);
  const Selection& selection() const { return selection_; }
  // The selection a layout was saved with (its corners and active flag in
  // the general settings); corners off the grid give a hidden selection.
  void restoreSelection(const GeneralSettings& g);
  void setSelectionLevelMode(int mode) { selection_.levelMode = mode; }
  // The normalised corners and the level range the selection applies to.
  void getSelection(GridPos& min, GridPos& max) const;

  // Position marks 0-199 (kept with the layout): 0, or 1 for a bad number
  // or a name of 65 characters or more.
  int setMark(int number, const GridPos& pos, uint32_t value, const std::u16string& name);
  const NamedPosition* mark(int number) const;

  // Status field 23: "%5d %5d %+2d[%1d]", or "----- ----- [0]".
  std::u16string cursorText() const;

  // The cell under a pixel of a view (floor division, so the partly shown
  // column at the edge counts).
  bool cellAt(int slot, int px, int py, int& x, int& y) const;

  // Keys of a view that no hot key took: the block prefix (560) and go-to
  // prefix (561) wait for their next key. Returns true when used.
  void startBlockPrefix() { prefix_ = 560; }
  void startGotoPrefix() { prefix_ = 561; }
  int prefix() const { return prefix_; }
  bool prefixKey(int slot, char16_t key);

  // Mouse: a click moves the cursor to the cell under the pointer; a drag
  // with the left button pans (option MausRD) or moves a grabbed selection
  // edge; the wheel moves the cursor (with Ctrl sideways).
  void mouseDown(int slot, int px, int py);
  void mouseMove(int slot, int px, int py, bool leftHeld, bool panWithLeft);
  void mouseUp(int slot, int px, int py);
  void wheel(int slot, int steps, bool ctrl);
  // Edge scrolling: a right button pressed within 16 pixels of the left or
  // right edge or 12 of the top or bottom edge scrolls the view that way
  // (directions 1 left, 2 right, 4 up, 8 down) until it is released.
  int edgeDirections(int slot, int px, int py) const;
  // Starts edge scrolling when the pointer is near an edge (the cursor goes
  // to the cell under it); false elsewhere.
  bool startEdgeScroll(int slot, int px, int py);
  void endEdgeScroll();
  bool edgeScrolling() const { return edgeSlot_ >= 0; }
  // One step of edge scrolling: the cursor one cell in each direction.
  void edgeScrollStep();
  // The selection edge under a pointer: 0 none, 2 left, 3 right, 4 top, 5 bottom.
  int selectionEdgeAt(int slot, int px, int py) const;

  // Called whenever the cursor text (field 23) may have changed.
  std::function<void()> cursorChanged;
  // Clipboard steps of the block prefix ("V" paste, "C" copy); not set: nothing.
  std::function<void(int slot)> pasteAtCursor, copySelection;
  // The go-to prefix's "F": the text search; not set: nothing.
  std::function<void()> openTextSearch;

  // Layout change: views show the layout's saved origin again.
  void placeAll();
  // Before saving: the active view's origin and cursor go into the layout.
  void capture(GeneralSettings& g) const;
  // The active view's size in cells (0 x 0 with no view).
  void activeSizeInCells(int& w, int& h) const;
  // Tiles the open views, in slot order, into `area`.
  void arrange(const WindowRect& area);

 private:
  void placeCursor(int slot);
  struct SlotState {
    std::deque<GridPos> history;  // oldest first
    size_t historyPos = 0;        // entries before the current position
    int cursorX = 16384, cursorY = 16384;
    int grab = 0;
    int downX = -1, downY = -1;  // left-button-down pixel
  };
  View* view(int slot) { return display_.view(slot); }
  const View* view(int slot) const { return display_.view(slot); }
  void record(int slot);
  void redraw(int slot);
  void redrawAll();
  void showSelection();
  void updateScrollBars(int slot);
  void clampOrigin(View& v) const;
  void notifyCursor();

  Display& display_;
  ViewHost& host_;
  GeneralSettings& general_;
  std::array<SlotState, kViewSlots> slots_{};
  int active_ = -1, previous_ = -1;
  Selection selection_;
  int prefix_ = 0;
  bool recording_ = true;
  int followSlot_ = -1;
  int edgeSlot_ = -1, edgeDirs_ = 0;
  bool followPaused_ = false;
};

}  // namespace velk
