/*
 * Manages the edit windows shown in a fixed number of slots over one Display. Each window's kind,
 * zoom, landscape switch, scroll bars and rectangle are remembered per slot in saved, and the view
 * origin is kept in the layout's general settings. Cursor and origin move through keys, paging,
 * the mouse wheel, dragging, edge scrolling and train following. Each slot keeps a bounded
 * back/forward history of cursor positions, recorded only while recording_ is set; internal
 * re-placements switch it off. The selection corners, named positions and mark flag are kept in
 * step with the display's outline and the layout's settings, and the host supplies windows, sizes
 * and scroll bars.
 */
#include "display/edit_views.h"

#include <algorithm>
#include <cstdint>

#include "base/format.h"

namespace velk {

namespace {

// The zoom chain from the coarsest map to the finest track view.
struct Step {
  ViewKind kind;
  int zoom;
};
// Ordered from the coarsest map to the finest track view, so zooming in is the next index and
// zooming out the previous one. Map 1 is followed by overview 8, and overview 1 by track 1.
constexpr Step kChain[] = {
    {ViewKind::Map, 64},     {ViewKind::Map, 32},     {ViewKind::Map, 16},     {ViewKind::Map, 8},
    {ViewKind::Map, 4},      {ViewKind::Map, 2},      {ViewKind::Map, 1},      {ViewKind::Overview, 8},
    {ViewKind::Overview, 4}, {ViewKind::Overview, 2}, {ViewKind::Overview, 1}, {ViewKind::Track, 1},
    {ViewKind::Track, 2},    {ViewKind::Track, 4},    {ViewKind::Track, 6},    {ViewKind::Track, 8},
};
constexpr int kChainLength = int(sizeof(kChain) / sizeof(kChain[0]));

// Gives -1 when the kind and zoom pair is not in the chain.
int chainIndex(ViewKind kind, int zoom) {
  for (int i = 0; i < kChainLength; ++i)
    if (kChain[i].kind == kind && kChain[i].zoom == zoom) return i;
  return -1;
}

bool inGrid(int v) { return v >= 0 && v < kGridSize; }
bool validLevel(int level) { return level >= -4 && level <= 0; }

// Rounds towards minus infinity for a positive b: floorDiv(-1, 32) is -((1 + 31) / 32) = -1,
// whereas -1 / 32 would be 0. Pixels just left of or above the origin therefore map to the cell
// before it.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

EditViews::EditViews(Display& display, ViewHost& host, GeneralSettings& general)
    : display_(display), host_(host), general_(general) {}

int EditViews::count() const {
  int n = 0;
  for (int s = 0; s < kViewSlots; ++s) n += isOpen(s);
  return n;
}

// Takes the first free slot and returns 2 when there is none. A failing display or host gives 1
// and a failing buffer gives 3, each after undoing what was already made. Mode 0 restores the
// slot's saved kind and zoom; other modes open a track view at zoom 2 for mode 2, otherwise zoom
// 1. An invalid saved pair falls back to track zoom 1.
int EditViews::openView(int mode, const WindowRect& desktop) {
  int slot = -1;
  for (int s = 0; s < kViewSlots && slot < 0; ++s)
    if (!isOpen(s)) slot = s;
  if (slot < 0) return 2;
  ViewSlotSettings& st = saved[static_cast<size_t>(slot)];
  ViewKind kind = mode == 0 ? st.kind : ViewKind::Track;
  int zoom = mode == 0 ? st.zoom : mode == 2 ? 2 : 1;
  if (!validZoom(kind, zoom)) kind = ViewKind::Track, zoom = 1;
  // The saved rectangle only when enough of it lies on the desktop.
  WindowRect rect = st.rect;
  // A saved rectangle is dropped when it reaches less than 100 pixels into the desktop from any
  // side, for example when its left edge lies within 100 pixels of the desktop's right edge.
  if (rect.empty() || rect.left > desktop.right - 100 || rect.top > desktop.bottom - 100 ||
      rect.right < desktop.left + 100 || rect.bottom < desktop.top + 100)
    rect = WindowRect{};
  if (display_.openView(slot, kind, zoom) != 0) return 1;
  View& v = *view(slot);
  v.landscape = st.landscape;
  v.scrollBars = st.scrollBars;
  v.originX = static_cast<int>(std::min<uint32_t>(general_.viewOriginX, kGridSize - 1));
  v.originY = static_cast<int>(std::min<uint32_t>(general_.viewOriginY, kGridSize - 1));
  if (!host_.createView(slot, rect)) {
    display_.closeView(slot);
    return 1;
  }
  int w = 0, h = 0;
  host_.clientSize(slot, w, h);
  display_.setDeviceRatio(slot, host_.devicePixelRatio(slot));
  // The buffer is one pixel wider and higher than the client area and at least 2 x 2, even for a
  // zero-sized client.
  if (display_.ResizeViewBuffers(slot, std::max(1, w) + 1, std::max(1, h) + 1, false) != 0) {
    host_.destroyView(slot);
    display_.closeView(slot);
    return 3;
  }
  SlotState& ss = slots_[static_cast<size_t>(slot)];
  // A new slot starts with an empty history and no pressed button.
  ss = SlotState{};
  host_.setScrollBars(slot, v.scrollBars, ss.cursorX, ss.cursorY);
  // Recording is off so that the first placement of the cursor does not become a history entry.
  recording_ = false;
  placeCursor(slot);
  recording_ = true;
  activate(slot);
  return 0;
}

// The slot's settings and the origin are saved before the window goes, so the next view opened in
// this slot comes back the same. Every reference to the slot as active, previous, edge-scrolling
// or followed is then cleared.
void EditViews::closeView(int slot) {
  View* v = view(slot);
  if (!v) return;
  ViewSlotSettings& st = saved[static_cast<size_t>(slot)];
  st.kind = v->kind;
  st.zoom = v->zoom;
  st.landscape = v->landscape;
  st.scrollBars = v->scrollBars;
  st.rect = host_.normalRect(slot);
  general_.viewOriginX = static_cast<uint32_t>(v->originX);
  general_.viewOriginY = static_cast<uint32_t>(v->originY);
  host_.destroyView(slot);
  display_.closeView(slot);
  slots_[static_cast<size_t>(slot)] = SlotState{};
  if (active_ == slot) active_ = -1;
  if (previous_ == slot) previous_ = -1;
  if (edgeSlot_ == slot) endEdgeScroll();
  if (followSlot_ == slot) {
    stopFollowing();
    if (followViewClosed) followViewClosed();
  }
  notifyCursor();
}

void EditViews::startFollowing(int slot) {
  // A closed slot turns following off instead of following nothing.
  followSlot_ = isOpen(slot) ? slot : -1;
  followPaused_ = false;
}

void EditViews::stopFollowing() {
  followSlot_ = -1;
  followPaused_ = false;
}

// Outside the view, on another level, without smooth movement or in a view other than a track
// view, the cursor jumps there and is recentred. Otherwise it moves cell by cell and the view
// scrolls one cell towards it: a view 20 cells wide at origin 100 has its middle at 110, so a
// train at 115 gives dx = 1 and a scroll of 32 units. Following never records history.
void EditViews::followTo(int x, int y, int level, bool smooth) {
  View* v = view(followSlot_);
  if (!v || !inGrid(x) || !inGrid(y) || !validLevel(level)) return;
  const bool inside = level == v->level && x >= v->originX && x < v->originX + v->cellsWide && y >= v->originY &&
                      y < v->originY + v->cellsHigh;
  recording_ = false;
  if (!inside || !smooth || v->kind != ViewKind::Track) {
    if (v->cursorX != x || v->cursorY != y || v->level != level) setViewCursor(followSlot_, x, y, level);
  } else {
    moveViewCursor(followSlot_, x, y);
    // One cell at a time towards the train's cell in the middle.
    auto sign = [](int d) { return (d > 0) - (d < 0); };
    const int dx = sign(x - (v->originX + v->cellsWide / 2)), dy = sign(y - (v->originY + v->cellsHigh / 2));
    if (dx || dy) scrollViewSmooth(followSlot_, dx * 32, dy * 16);
  }
  recording_ = true;
}

void EditViews::activate(int slot) {
  if (!isOpen(slot) || active_ == slot) return;
  // The slot left behind is remembered in previous_, so getSelection still has a level while no
  // view is active.
  if (active_ >= 0) previous_ = active_;
  active_ = slot;
  // In level mode 0 the selection's level follows the active view, so the outline is refreshed
  // when that view changes.
  if (selection_.visible && selection_.levelMode == 0) showSelection();
  notifyCursor();
}

void EditViews::deactivate() {
  if (active_ < 0) return;
  previous_ = active_;
  active_ = -1;
  if (selection_.visible && selection_.levelMode == 0) showSelection();
  notifyCursor();
}

void EditViews::resized(int slot) {
  View* v = view(slot);
  if (!v) return;
  int w = 0, h = 0;
  host_.clientSize(slot, w, h);
  display_.setDeviceRatio(slot, host_.devicePixelRatio(slot));
  // When the buffers cannot be resized the view keeps its old size and origin. Otherwise the
  // origin is clamped to the new size and the cursor re-placed, with recording off.
  if (display_.ResizeViewBuffers(slot, std::max(1, w) + 1, std::max(1, h) + 1, false) != 0) return;
  clampOrigin(*v);
  v->offsetX = v->offsetY = 0;
  recording_ = false;
  setViewCursor(slot, v->cursorX, v->cursorY, v->level);
  recording_ = true;
}

void EditViews::clampOrigin(View& v) const {
  // A view larger than the grid is pinned to origin 0.
  v.originX = std::clamp(v.originX, 0, std::max(0, kGridSize - v.cellsWide));
  v.originY = std::clamp(v.originY, 0, std::max(0, kGridSize - v.cellsHigh));
}

// Stores the position being left, because callers record before they change the cursor. Entries
// ahead of historyPos are dropped first: with [A, B, C] and historyPos 1, the list becomes [A, X].
// The oldest entry falls out past kHistoryEntries.
void EditViews::record(int slot) {
  if (!recording_) return;
  const View* v = view(slot);
  if (!v || v->cursorX < 0) return;
  SlotState& ss = slots_[static_cast<size_t>(slot)];
  // A new move drops the positions ahead of the current one.
  ss.history.resize(ss.historyPos);
  ss.history.push_back(GridPos{v->cursorX, v->cursorY, v->level});
  if (ss.history.size() > kHistoryEntries) ss.history.pop_front();
  ss.historyPos = ss.history.size();
}

void EditViews::redraw(int slot) {
  View* v = view(slot);
  if (!v || v->width <= 0) return;
  // Redraws the whole buffer of the view and then hands it to the host to show.
  display_.RedrawViewRect(slot, 0, 0, v->height - 1, v->width - 1);
  host_.present(slot);
}

void EditViews::redrawAll() {
  for (int s = 0; s < kViewSlots; ++s) redraw(s);
}

void EditViews::notifyCursor() {
  if (cursorChanged) cursorChanged();
}

void EditViews::updateScrollBars(int slot) {
  const View* v = view(slot);
  if (v) host_.setScrollBars(slot, v->scrollBars, v->cursorX, v->cursorY);
}

// Returns false for a closed slot or a position off the grid or its levels, and records history
// only when something changes. The view recentres when the cursor comes within cells / 8 + 1 of an
// edge: with 40 cells at origin 100, x = 105 is below 106, so the origin becomes 105 - 20 = 85,
// while x = 133 stays below 134 and does not move the view. Sub-cell offsets are reset.
bool EditViews::setViewCursor(int slot, int x, int y, int level) {
  View* v = view(slot);
  if (!v || !inGrid(x) || !inGrid(y) || !validLevel(level)) return false;
  if (v->cursorX != x || v->cursorY != y || v->level != level) record(slot);
  // A cursor in the outer eighth of the view is centred.
  auto centre = [](int c, int& origin, int cells) {
    if (c < origin + cells / 8 + 1 || c >= origin + cells - cells / 8 - 1)
      origin = std::clamp(c - cells / 2, 0, std::max(0, kGridSize - cells));
  };
  centre(x, v->originX, v->cellsWide);
  centre(y, v->originY, v->cellsHigh);
  v->offsetX = v->offsetY = 0;
  v->cursorX = x;
  v->cursorY = y;
  v->level = level;
  updateScrollBars(slot);
  if (slot == active_) notifyCursor();
  if (selection_.visible && selection_.levelMode == 0 && slot == active_) showSelection();
  redraw(slot);
  return true;
}

// Moves the cursor without scrolling, so only the old and new cells are redrawn. An old x below 0
// means there was no cursor to erase.
bool EditViews::moveViewCursor(int slot, int x, int y) {
  View* v = view(slot);
  if (!v || !inGrid(x) || !inGrid(y) || (v->cursorX == x && v->cursorY == y)) return false;
  record(slot);
  const int oldX = v->cursorX, oldY = v->cursorY;
  v->cursorX = x;
  v->cursorY = y;
  // The cursor frame leaves one cell and enters another.
  if (oldX >= 0) display_.RedrawCell(oldX, oldY, v->level, kRedrawAll);
  display_.RedrawCell(x, y, v->level, kRedrawAll);
  host_.present(slot);
  updateScrollBars(slot);
  if (slot == active_) notifyCursor();
  return true;
}

void EditViews::stepViewCursor(int slot, int dx, int dy) {
  View* v = view(slot);
  if (!v) return;
  // The step is clamped to the grid, and a clamped step that changes nothing returns early without
  // recording.
  const int x = std::clamp(v->cursorX + dx, 0, kGridSize - 1), y = std::clamp(v->cursorY + dy, 0, kGridSize - 1);
  if (x == v->cursorX && y == v->cursorY) return;
  // Near the edge (a tenth of the view) the view scrolls by the same cell.
  bool scroll = false;
  // The margin is a tenth of the view, at least 1: with 25 cells it is 2, so stepping right onto x
  // >= origin + 23 moves the origin by one cell.
  auto near = [&](int c, int d, int origin, int cells) {
    const int margin = std::max(1, cells / 10);
    return (d < 0 && c < origin + margin) || (d > 0 && c >= origin + cells - margin);
  };
  if (dx && near(x, dx, v->originX, v->cellsWide)) {
    v->originX = std::clamp(v->originX + dx, 0, std::max(0, kGridSize - v->cellsWide));
    scroll = true;
  }
  if (dy && near(y, dy, v->originY, v->cellsHigh)) {
    v->originY = std::clamp(v->originY + dy, 0, std::max(0, kGridSize - v->cellsHigh));
    scroll = true;
  }
  // Without scrolling, the cheaper two-cell redraw of moveViewCursor is enough.
  if (!scroll) {
    moveViewCursor(slot, x, y);
    return;
  }
  record(slot);
  v->cursorX = x;
  v->cursorY = y;
  updateScrollBars(slot);
  if (slot == active_) notifyCursor();
  redraw(slot);
}

void EditViews::pageMove(int slot, int dx, int dy) {
  View* v = view(slot);
  if (!v) return;
  // Overviews page by half the view less one cell and other kinds by the view less one cell, so a
  // 30-cell track view pages 29 and one column stays in sight.
  auto page = [&](int cells) {
    return v->kind == ViewKind::Overview ? std::max(1, (cells - 1) / 2) : std::max(1, cells - 1);
  };
  record(slot);
  const int px = dx * page(v->cellsWide), py = dy * page(v->cellsHigh);
  v->cursorX = std::clamp(v->cursorX + px, 0, kGridSize - 1);
  v->cursorY = std::clamp(v->cursorY + py, 0, kGridSize - 1);
  // Origin and cursor move by the same amount, but only the origin is clamped afterwards, so near
  // the grid edge the cursor moves further within the view.
  v->originX += px;
  v->originY += py;
  clampOrigin(*v);
  updateScrollBars(slot);
  if (slot == active_) notifyCursor();
  redraw(slot);
}

void EditViews::scrollViewSmooth(int slot, int dx, int dy) {
  View* v = view(slot);
  if (!v || v->kind != ViewKind::Track) return;
  // The view's left edge in 1/32 cell (top edge in 1/16 cell).
  auto move = [](int& origin, int& offset, int d, int unit, int cells) {
    int64_t p = int64_t(origin) * unit - offset + d;
    p = std::clamp<int64_t>(p, 0, int64_t(std::max(0, kGridSize - cells)) * unit);
    origin = static_cast<int>((p + unit - 1) / unit);
    offset = static_cast<int>(int64_t(origin) * unit - p);
  };
  move(v->originX, v->offsetX, dx, 32, v->cellsWide);
  move(v->originY, v->offsetY, dy, 16, v->cellsHigh);
  redraw(slot);
}

// Returns 1 for a closed slot, 5 past either end of the chain, 3 for a kind outside 1 to 3, 4 for
// an invalid zoom, 2 when nothing changes and 6 when the display refuses. It returns 0 on success.
int EditViews::changeViewZoom(int slot, int kind, int zoom) {
  View* v = view(slot);
  if (!v) return 1;
  const int from = chainIndex(v->kind, v->zoom);
  int to;
  if (kind == kViewKindZoomIn || kind == kViewKindZoomOut) {
    to = from + (kind == kViewKindZoomIn ? 1 : -1);
    if (to < 0 || to >= kChainLength) return 5;
  } else {
    if (kind < 1 || kind > 3) return 3;
    if (!validZoom(static_cast<ViewKind>(kind), zoom)) return 4;
    to = chainIndex(static_cast<ViewKind>(kind), zoom);
    if (to == from) return 2;
  }
  const int oldW = v->cellsWide, oldH = v->cellsHigh;
  const int oldX = v->originX, oldY = v->originY;
  if (display_.setViewKind(slot, kChain[to].kind, kChain[to].zoom) != 0) return 6;
  v = view(slot);
  // The cursor keeps its relative place in the view.
  auto keep = [](int cursor, int origin, int newCells, int oldCells) {
    return static_cast<int>(cursor + int64_t(origin - cursor) * newCells / std::max(1, oldCells - 1));
  };
  v->originX = keep(v->cursorX, oldX, v->cellsWide, oldW);
  v->originY = keep(v->cursorY, oldY, v->cellsHigh, oldH);
  // Sub-cell offsets are dropped only when moving to a coarser step in the chain.
  if (to < from) v->offsetX = v->offsetY = 0;
  clampOrigin(*v);
  saved[static_cast<size_t>(slot)].kind = v->kind;
  saved[static_cast<size_t>(slot)].zoom = v->zoom;
  recording_ = false;
  // Re-placing the cursor recentres it if the new size puts it near an edge; it is not recorded.
  setViewCursor(slot, v->cursorX, v->cursorY, v->level);
  recording_ = true;
  redraw(slot);
  return 0;
}

bool EditViews::levelUp(int slot) {
  View* v = view(slot);
  // Returns true when nothing was done, because the slot is closed or already at level 0, and
  // false after moving up one level. levelDown likewise stops at -4.
  if (!v || v->level >= 0) return true;
  record(slot);
  ++v->level;
  if (slot == active_) notifyCursor();
  // The selection is refreshed because in level mode 0 its level follows the view.
  if (selection_.visible) showSelection();
  redraw(slot);
  return false;
}

bool EditViews::levelDown(int slot) {
  View* v = view(slot);
  if (!v || v->level <= -4) return true;
  record(slot);
  --v->level;
  if (slot == active_) notifyCursor();
  if (selection_.visible) showSelection();
  redraw(slot);
  return false;
}

void EditViews::setLandscape(int slot, bool shown) {
  View* v = view(slot);
  if (!v || v->landscape == shown) return;
  v->landscape = shown;
  saved[static_cast<size_t>(slot)].landscape = shown;
  redraw(slot);
}

void EditViews::setScrollBars(int slot, bool shown) {
  View* v = view(slot);
  if (!v) return;
  v->scrollBars = shown;
  saved[static_cast<size_t>(slot)].scrollBars = shown;
  updateScrollBars(slot);
  // Showing or hiding scroll bars changes the client size, so the buffers are resized.
  resized(slot);
}

bool EditViews::canGoBack() const { return active_ >= 0 && slots_[static_cast<size_t>(active_)].historyPos > 0; }

bool EditViews::canGoForward() const {
  if (active_ < 0) return false;
  const SlotState& ss = slots_[static_cast<size_t>(active_)];
  return ss.historyPos < ss.history.size();
}

bool EditViews::historyBack() {
  if (!canGoBack()) return false;
  const int slot = active_;
  View& v = *view(slot);
  SlotState& ss = slots_[static_cast<size_t>(slot)];
  // Swaps the stored entry with the current position so forward can return. With [A, B],
  // historyPos 2 and the cursor at C, going back goes to B and leaves [A, C] with historyPos 1;
  // forward then goes to C and stores B again.
  const GridPos target = ss.history[ss.historyPos - 1];
  ss.history[ss.historyPos - 1] = GridPos{v.cursorX, v.cursorY, v.level};
  --ss.historyPos;
  recording_ = false;
  // A neighbouring cell on the same level is one line move, not a jump.
  const int dx = target.x - v.cursorX, dy = target.y - v.cursorY;
  // A neighbouring cell on the same level is reached by a step, which scrolls only at the edge
  // margin instead of recentring.
  if (target.level == v.level && std::abs(dx) <= 1 && std::abs(dy) <= 1)
    stepViewCursor(slot, dx, dy);
  else
    setViewCursor(slot, target.x, target.y, target.level);
  recording_ = true;
  return true;
}

bool EditViews::historyForward() {
  if (!canGoForward()) return false;
  const int slot = active_;
  View& v = *view(slot);
  SlotState& ss = slots_[static_cast<size_t>(slot)];
  // Mirrors historyBack: the entry at historyPos is taken and the current position put in its
  // place.
  const GridPos target = ss.history[ss.historyPos];
  ss.history[ss.historyPos] = GridPos{v.cursorX, v.cursorY, v.level};
  ++ss.historyPos;
  recording_ = false;
  const int dx = target.x - v.cursorX, dy = target.y - v.cursorY;
  if (target.level == v.level && std::abs(dx) <= 1 && std::abs(dy) <= 1)
    stepViewCursor(slot, dx, dy);
  else
    setViewCursor(slot, target.x, target.y, target.level);
  recording_ = true;
  return true;
}

// Returns 2 when a corner is off the grid or its levels, and 1 when both corners are unchanged and
// nothing new is to be shown. Otherwise it returns 0 after storing the corners, their min and max,
// and the layout's mark positions. show only ever makes the selection visible and never hides it.
int EditViews::setSelection(GridPos first, GridPos second, bool show) {
  for (const GridPos& p : {first, second})
    if (!inGrid(p.x) || !inGrid(p.y) || !validLevel(p.level)) return 2;
  if (first == selection_.first && second == selection_.second && (!show || selection_.visible)) return 1;
  selection_.first = first;
  selection_.second = second;
  selection_.min =
      GridPos{std::min(first.x, second.x), std::min(first.y, second.y), std::min(first.level, second.level)};
  selection_.max =
      GridPos{std::max(first.x, second.x), std::max(first.y, second.y), std::max(first.level, second.level)};
  general_.markFirst = first;
  general_.markSecond = second;
  if (show) selection_.visible = true;
  showSelection();
  return 0;
}

void EditViews::restoreSelection(const GeneralSettings& g) {
  const bool active = g.flags & kFlagMarkActive;
  bool valid = true;
  for (const GridPos& p : {g.markFirst, g.markSecond})
    if (!inGrid(p.x) || !inGrid(p.y) || !validLevel(p.level)) valid = false;
  // Invalid saved corners keep the current corners but leave the selection hidden.
  if (valid) {
    selection_.first = g.markFirst;
    selection_.second = g.markSecond;
    selection_.min = GridPos{std::min(g.markFirst.x, g.markSecond.x), std::min(g.markFirst.y, g.markSecond.y),
                             std::min(g.markFirst.level, g.markSecond.level)};
    selection_.max = GridPos{std::max(g.markFirst.x, g.markSecond.x), std::max(g.markFirst.y, g.markSecond.y),
                             std::max(g.markFirst.level, g.markSecond.level)};
  }
  selection_.visible = active && valid;
  showSelection();
}

void EditViews::getSelection(GridPos& min, GridPos& max) const {
  min = selection_.min;
  max = selection_.max;
  // Level mode 0 takes its level from the active view or, with none active, the one active last;
  // mode 1 spans every level from -4 to 0. Other modes keep the corners' own levels.
  if (selection_.levelMode == 0) {
    const int slot = active_ >= 0 ? active_ : previous_;
    const View* v = view(slot);
    min.level = max.level = v ? v->level : 0;
  } else if (selection_.levelMode == 1) {
    min.level = -4;
    max.level = 0;
  }
}

void EditViews::showSelection() {
  SelectionOutline& s = display_.settings.selection;
  GridPos min, max;
  getSelection(min, max);
  s.on = selection_.visible;
  s.x1 = min.x;
  s.y1 = min.y;
  s.x2 = max.x;
  s.y2 = max.y;
  s.levelLow = min.level;
  s.levelHigh = max.level;
  if (selection_.visible)
    general_.flags |= kFlagMarkActive;
  else
    general_.flags &= ~uint32_t(kFlagMarkActive);
  // Every open view is redrawn, as the outline may lie in any of them.
  redrawAll();
}

bool EditViews::selectionVisibility(int request) {
  switch (request) {
    case kSelHide:
      selection_.visible = false;
      showSelection();
      break;
    case kSelShow:
      selection_.visible = true;
      showSelection();
      break;
    case kSelToggle:
      selection_.visible = !selection_.visible;
      showSelection();
      break;
    // An unknown request changes nothing and only reports the visibility.
    default: break;
  }
  return selection_.visible;
}

int EditViews::setMark(int number, const GridPos& pos, uint32_t value, const std::u16string& name) {
  // Names are limited to 64 characters; a bad number or a longer name gives 1 and changes nothing.
  if (number < 0 || number >= kNamedPositions || name.size() >= 65) return 1;
  NamedPosition& m = general_.positions[static_cast<size_t>(number)];
  m.pos = pos;
  m.time = value;
  m.name = name;
  return 0;
}

const NamedPosition* EditViews::mark(int number) const {
  if (number < 0 || number >= kNamedPositions) return nullptr;
  return &general_.positions[static_cast<size_t>(number)];
}

std::u16string EditViews::cursorText() const {
  const View* v = view(active_);
  if (!v) return u"----- ----- [0]";
  // Slots are shown one-based: cursor 120, 45 at level -2 in slot 0 gives "  120    45 -2[1]".
  return format(u"%5d %5d %+2d[%1d]", v->cursorX, v->cursorY, v->level, active_ + 1);
}

// Maps a buffer pixel to a cell. A track view divides by the zoom and takes 32 x 16 units per cell
// after the offset; an overview multiplies by the zoom with 16 units per cell; a map makes each
// pixel zoom cells. For a track view at zoom 2 with offset 8, px 100 gives 50 - 8 = 42, which is
// cell originX + 1. x and y are written even when false is returned for a cell off the grid.
bool EditViews::cellAt(int slot, int px, int py, int& x, int& y) const {
  const View* v = view(slot);
  if (!v) return false;
  const int z = v->zoom;
  switch (v->kind) {
    case ViewKind::Track:
      x = floorDiv(px / z - v->offsetX, 32) + v->originX;
      y = floorDiv(py / z - v->offsetY, 16) + v->originY;
      break;
    case ViewKind::Overview:
      x = floorDiv(z * px - v->offsetX, 16) + v->originX;
      y = floorDiv(z * py - v->offsetY, 16) + v->originY;
      break;
    case ViewKind::Map:
      x = z * px + v->originX;
      y = z * py + v->originY;
      break;
  }
  return inGrid(x) && inGrid(y);
}

bool EditViews::prefixKey(int slot, char16_t key) {
  // The pending prefix is used up whatever key follows, and a key without a prefix is not handled
  // here. Lower-case letters are folded to upper case.
  const int prefix = prefix_;
  prefix_ = 0;
  View* v = view(slot);
  if (!prefix || !v) return false;
  if (key >= u'a' && key <= u'z') key = static_cast<char16_t>(key - 32);
  const GridPos cursor{v->cursorX, v->cursorY, v->level};
  if (prefix == 560) {
    // The mark's value is stored as a time of day: a mark set by key gets 0.
    if (key >= u'0' && key <= u'9')
      setMark(key - u'0', cursor, 0, u"");
    else if (key == u'B')
      setSelection(cursor, selection_.second, true);
    else if (key == u'K')
      setSelection(selection_.first, cursor, true);
    else if (key == u'H')
      selectionVisibility(kSelToggle);
    else if (key == u'V' && pasteAtCursor)
      pasteAtCursor(slot);
    else if (key == u'C' && copySelection && selection_.visible)
      copySelection(slot);
    else
      return false;
    return true;
  }
  // With any other prefix, a digit jumps to that named position, F opens the text search, and B or
  // K jump to the selection's lower or upper corner on the view's current level.
  if (key >= u'0' && key <= u'9') {
    const NamedPosition& m = general_.positions[static_cast<size_t>(key - u'0')];
    return setViewCursor(slot, m.pos.x, m.pos.y, m.pos.level);
  }
  if (key == u'F' && openTextSearch) {
    openTextSearch();
    return true;
  }
  if (key == u'B') return setViewCursor(slot, selection_.min.x, selection_.min.y, v->level);
  if (key == u'K') return setViewCursor(slot, selection_.max.x, selection_.max.y, v->level);
  return false;
}

// Returns 2, 3, 4 or 5 when the pointer is within 3 pixels of the left, right, top or bottom edge
// of the outline, checked in that order, and 0 otherwise. Edges are computed in buffer pixels: at
// zoom 2 with offset 0, a selection starting one cell right of the origin has its left edge at 64.
int EditViews::selectionEdgeAt(int slot, int px, int py) const {
  const View* v = view(slot);
  if (!v || !selection_.visible || v->kind != ViewKind::Track) return 0;
  GridPos min, max;
  getSelection(min, max);
  if (v->level < min.level || v->level > max.level) return 0;
  const int z = v->zoom;
  const int left = ((min.x - v->originX) * 32 + v->offsetX) * z,
            right = ((max.x + 1 - v->originX) * 32 + v->offsetX) * z;
  const int top = ((min.y - v->originY) * 16 + v->offsetY) * z,
            bottom = ((max.y + 1 - v->originY) * 16 + v->offsetY) * z;
  const bool inY = py > top - 3 && py<bottom + 3, inX = px> left - 3 && px < right + 3;
  if (inY && std::abs(px - left) < 3) return 2;
  if (inY && std::abs(px - right) < 3) return 3;
  if (inX && std::abs(py - top) < 3) return 4;
  if (inX && std::abs(py - bottom) < 3) return 5;
  return 0;
}

void EditViews::mouseDown(int slot, int px, int py) {
  if (!isOpen(slot)) return;
  // A click in the followed view pauses following. An edge is looked for only when there is no
  // mouse-building callback, so building and resizing the selection never mix.
  if (slot == followSlot_) followPaused_ = true;
  activate(slot);
  SlotState& ss = slots_[static_cast<size_t>(slot)];
  ss.downX = px;
  ss.downY = py;
  ss.grab = mouseBuild ? 0 : selectionEdgeAt(slot, px, py);
  int x, y;
  if (!cellAt(slot, px, py, x, y)) return;
  moveViewCursor(slot, x, y);
  if (mouseBuild) mouseBuild(slot);
}

void EditViews::mouseMove(int slot, int px, int py, bool leftHeld, bool panWithLeft) {
  View* v = view(slot);
  if (!v || !leftHeld) return;
  SlotState& ss = slots_[static_cast<size_t>(slot)];
  // downX of -1, as set by mouseUp, means no button was pressed in this slot.
  if (ss.downX < 0) return;
  int x, y;
  if (mouseBuild) {
    // Building with the mouse: every cell the pointer enters is built.
    if (cellAt(slot, px, py, x, y) && (x != v->cursorX || y != v->cursorY)) {
      moveViewCursor(slot, x, y);
      mouseBuild(slot);
    }
    return;
  }
  if (ss.grab) {
    if (!cellAt(slot, px, py, x, y)) return;
    moveViewCursor(slot, x, y);
    GridPos a = selection_.first, b = selection_.second;
    // The grabbed edge follows the cursor; the other corner stays.
    GridPos& lowX = a.x <= b.x ? a : b;
    GridPos& highX = a.x <= b.x ? b : a;
    if (ss.grab == 2) lowX.x = x;
    if (ss.grab == 3) highX.x = x;
    GridPos& lowY = a.y <= b.y ? a : b;
    GridPos& highY = a.y <= b.y ? b : a;
    if (ss.grab == 4) lowY.y = y;
    if (ss.grab == 5) highY.y = y;
    setSelection(a, b, true);
    return;
  }
  if (!panWithLeft) return;
  if (v->kind == ViewKind::Track) {
    // Steps of at most one cell, multiples of 4 pixels.
    const int z = v->zoom;
    // A drag is cut to one cell and rounded towards zero to a multiple of 4. At zoom 1 a 10-pixel
    // drag scrolls 8 and the remaining 2 carry into the next move, because only the step taken is
    // subtracted from the down point.
    auto step = [](int d, int cell) {
      d = std::clamp(d, -cell, cell);
      return d / 4 * 4;
    };
    const int sx = step(ss.downX - px, 32 * z), sy = step(ss.downY - py, 16 * z);
    if (!sx && !sy) return;
    scrollViewSmooth(slot, sx / z, sy / z);
    ss.downX -= sx;
    ss.downY -= sy;
    return;
  }
  // Overviews and maps move by whole cells: the cell under the down point
  // comes under the pointer.
  int x0, y0;
  // Both points must lie on cells of the grid. After the move the down point is reset to the
  // pointer, so the next movement is measured from there.
  if (!cellAt(slot, ss.downX, ss.downY, x0, y0) || !cellAt(slot, px, py, x, y)) return;
  if (x == x0 && y == y0) return;
  v->originX += x0 - x;
  v->originY += y0 - y;
  clampOrigin(*v);
  ss.downX = px;
  ss.downY = py;
  redraw(slot);
}

// Returns bit 1 for the left edge, 2 for the right, 4 for the top and 8 for the bottom, using
// bands of 16 pixels across and 12 down. Two bits are set at a corner.
int EditViews::edgeDirections(int slot, int px, int py) const {
  const View* v = view(slot);
  if (!v || v->windowWidth < 2 || v->windowHeight < 2) return 0;
  // The buffer is one pixel larger than the window's client area.
  const int w = v->windowWidth - 1, h = v->windowHeight - 1;
  int dirs = 0;
  if (px < 16)
    dirs |= 1;
  else if (px >= w - 16)
    dirs |= 2;
  if (py < 12)
    dirs |= 4;
  else if (py >= h - 12)
    dirs |= 8;
  return dirs;
}

// Remembers the slot and directions, so each later edgeScrollStep moves the cursor one cell that
// way until endEdgeScroll.
bool EditViews::startEdgeScroll(int slot, int px, int py) {
  const int dirs = edgeDirections(slot, px, py);
  if (!dirs) return false;
  activate(slot);
  if (slot == followSlot_) followPaused_ = true;
  int x, y;
  if (cellAt(slot, px, py, x, y)) moveViewCursor(slot, x, y);
  edgeSlot_ = slot;
  edgeDirs_ = dirs;
  return true;
}

void EditViews::endEdgeScroll() {
  edgeSlot_ = -1;
  edgeDirs_ = 0;
}

void EditViews::edgeScrollStep() {
  // Edge scrolling stops by itself once its slot has closed.
  if (edgeSlot_ < 0 || !isOpen(edgeSlot_)) return endEdgeScroll();
  const int dx = (edgeDirs_ & 1) ? -1 : (edgeDirs_ & 2) ? 1 : 0;
  const int dy = (edgeDirs_ & 4) ? -1 : (edgeDirs_ & 8) ? 1 : 0;
  stepViewCursor(edgeSlot_, dx, dy);
}

void EditViews::mouseUp(int slot, int, int) {
  // The range is checked here directly because this method does not go through view().
  if (slot < 0 || slot >= kViewSlots) return;
  SlotState& ss = slots_[static_cast<size_t>(slot)];
  ss.downX = ss.downY = -1;
  ss.grab = 0;
}

void EditViews::wheel(int slot, int steps, bool ctrl) {
  if (slot != active_ || !isOpen(slot)) return;
  // Each wheel step is one cursor step, so a fast wheel moves several cells and scrolls once the
  // edge margin is reached.
  for (int i = 0; i < std::abs(steps); ++i) {
    const int d = steps > 0 ? -1 : 1;  // forward: up (with Ctrl: right)
    if (ctrl)
      stepViewCursor(slot, -d, 0);
    else
      stepViewCursor(slot, 0, d);
  }
}

// The layout's saved cursor when the view shows it, else the middle of what
// the view shows.
void EditViews::placeCursor(int slot) {
  // A saved cursor outside the view or off the levels is ignored, and the cursor goes to the
  // middle of the view at level 0.
  const View& v = *view(slot);
  const GridPos& c = general_.viewCursor;
  if (c.x >= v.originX && c.x < v.originX + v.cellsWide && c.y >= v.originY && c.y < v.originY + v.cellsHigh &&
      c.level <= 0 && c.level >= kLevelLowest) {
    setViewCursor(slot, c.x, c.y, c.level);
    return;
  }
  setViewCursor(slot, std::clamp(v.originX + v.cellsWide / 2, 0, kGridSize - 1),
                std::clamp(v.originY + v.cellsHigh / 2, 0, kGridSize - 1), 0);
}

void EditViews::capture(GeneralSettings& g) const {
  // Without an active view the settings are left as they were.
  const View* v = active_ >= 0 ? view(active_) : nullptr;
  if (!v) return;
  g.viewOriginX = static_cast<uint32_t>(v->originX);
  g.viewOriginY = static_cast<uint32_t>(v->originY);
  g.viewCursor = GridPos{v->cursorX, v->cursorY, v->level};
}

void EditViews::activeSizeInCells(int& w, int& h) const {
  const View* v = active_ >= 0 ? view(active_) : nullptr;
  w = v ? v->cellsWide : 0;
  h = v ? v->cellsHigh : 0;
}

// Puts every open view at the layout's saved origin and cursor with recording off, then clears
// each history, so no position before the placement can be gone back to.
void EditViews::placeAll() {
  for (int s = 0; s < kViewSlots; ++s) {
    View* v = view(s);
    if (!v) continue;
    v->originX = static_cast<int>(std::min<uint32_t>(general_.viewOriginX, kGridSize - 1));
    v->originY = static_cast<int>(std::min<uint32_t>(general_.viewOriginY, kGridSize - 1));
    clampOrigin(*v);
    recording_ = false;
    placeCursor(s);
    recording_ = true;
    slots_[static_cast<size_t>(s)].history.clear();
    slots_[static_cast<size_t>(s)].historyPos = 0;
  }
}

// Gives nothing for a count outside 1 to 6 or an empty area. The layouts are: 1 fills the area, 2
// are halves side by side, 3 are columns, 4 are quarters, 5 are two on top with three below, and 6
// are three over three. With width 1000 the columns are 333, 333 and 334 wide, so they always add
// up to the full width.
std::vector<WindowRect> tileWindows(int count, const WindowRect& area) {
  std::vector<WindowRect> out;
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (count < 1 || count > 6 || w <= 0 || h <= 0) return out;
  auto rect = [&](int x, int y, int rw, int rh) {
    out.push_back(WindowRect{area.left + x, area.top + y, area.left + x + rw, area.top + y + rh});
  };
  const int c = w / 3, middle = w - 2 * c - 1, half = w / 2, row = h / 2;
  auto threeColumns = [&](int y, int rh) {
    rect(0, y, c, rh);
    rect(c, y, middle, rh);
    rect(c + middle, y, w - c - middle, rh);
  };
  switch (count) {
    case 1: rect(0, 0, w, h); break;
    case 2: rect(0, 0, half, h), rect(half, 0, w - half, h); break;
    case 3: threeColumns(0, h); break;
    case 4:
      rect(0, 0, half, row), rect(half, 0, w - half, row), rect(0, row, half, h - row),
          rect(half, row, w - half, h - row);
      break;
    case 5: rect(0, 0, half, row), rect(half, 0, w - half, row), threeColumns(row, h - row); break;
    default: threeColumns(0, row), threeColumns(row, h - row); break;
  }
  return out;
}

void EditViews::arrange(const WindowRect& area) {
  std::vector<int> open;
  for (int s = 0; s < kViewSlots; ++s)
    if (isOpen(s)) open.push_back(s);
  // Open slots take the rectangles in slot order, and each is resized to its new client area.
  const std::vector<WindowRect> rects = tileWindows(static_cast<int>(open.size()), area);
  for (size_t i = 0; i < rects.size(); ++i) {
    host_.setRect(open[i], rects[i]);
    resized(open[i]);
  }
}

// Finds the first cell after `after` in a single order: level 0 first, then lower levels, and rows
// then columns within a level. Without `after` the start key is -1, so every cell qualifies.
// Blocks come in file order, not in key order, so the smallest key found so far is kept. level,
// when given, limits the search to one level.
std::optional<GridPos> findSymbolInGrid(const TrackGrid& grid, uint16_t word, const std::optional<GridPos>& after,
                                        std::optional<int> level) {
  // Levels 0 first, then rows and columns; one key orders the whole grid.
  auto order = [](int x, int y, int l) {
    // The fields do not overlap as long as x and y stay below 32768: (5, 2, -1) gives (1 << 30) +
    // (2 << 15) + 5.
    return (static_cast<int64_t>(-l) << 30) | (static_cast<int64_t>(y) << 15) | static_cast<int64_t>(x);
  };
  const int64_t from = after ? order(after->x, after->y, after->level) : -1;
  int64_t best = INT64_MAX;
  std::optional<GridPos> hit;
  grid.forEachBlockInFileOrder([&](const TrackGrid::BlockRef& b) {
    if (level && b.level != *level) return;
    // The block's first cell already lies after the best hit: nothing better here.
    if (order(b.x0, b.y0, b.level) >= best) return;
    // A block covers 32 x 32 cells, with i & 31 the column and i >> 5 the row.
    for (int i = 0; i < 1024; ++i) {
      const int x = b.x0 + (i & 31), y = b.y0 + (i >> 5);
      const int64_t key = order(x, y, b.level);
      if (key <= from || key >= best) continue;
      if (b.cells[i] == kCellEmpty || grid.symbol(x, y, b.level) != word) continue;
      best = key;
      hit = GridPos{x, y, b.level};
    }
  });
  return hit;
}

}  // namespace velk
