/*
 * Stores a world's layout texts and info points and ties them into the world as one module. Texts
 * are kept as runs: consecutive cells on one row, four characters each, sharing one text colour
 * and one background colour. index_ maps each run's start (level, y, x) to its position in runs_,
 * so a cell is found through the nearest start to its left; info points hold one text per cell and
 * are indexed the same way. Mutators mark the world modified and call the optional redraw callback
 * for the cells they touch, and an erase from a vector rebuilds the index because later positions
 * shift. LayoutNotes registers both stores' sections and extents, sends area delete, copy and
 * paste to them, and records the info points that manually driven trains reach.
 */
#include "installations/texts/texts.h"

#include <algorithm>
#include <new>

#include "base/json_text.h"
#include "base/utf.h"
#include "layout/grid_file.h"
#include "trains/train.h"
#include "trains/train_system.h"

namespace velk {

namespace {

std::string where(int x, int y, int level) {
  return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(level);
}

bool blankCell(std::u16string_view four) {
  return std::all_of(four.begin(), four.end(), [](char16_t c) { return c == u' '; });
}

}  // namespace

// Pads or cuts to exactly four characters and stops at a NUL: "ab" gives "ab  " and "abcdef" gives
// "abcd".
std::u16string cellCharacters(std::u16string_view text) {
  std::u16string out(4, u' ');
  for (size_t i = 0; i < 4 && i < text.size() && text[i] != 0; ++i) out[i] = text[i];
  return out;
}

// ---- layout texts ----

void LayoutTexts::clear() {
  runs_.clear();
  index_.clear();
}

void LayoutTexts::rebuildIndex() {
  index_.clear();
  // Each run needs its own start cell; if two runs shared one key, only the later would be
  // indexed, and checkInvariants would report the size mismatch.
  for (size_t i = 0; i < runs_.size(); ++i) index_[Key{runs_[i].level, runs_[i].y, runs_[i].x}] = i;
}

int LayoutTexts::findRun(int x, int y, int level) const {
  // upper_bound followed by one step back gives the last start at or before (level, y, x), and the
  // row and span checks reject anything else. Example: a run at x = 5 with three cells covers 5 to
  // 7, so x = 7 finds it and x = 8 gives -1.
  auto it = index_.upper_bound(Key{level, y, x});
  if (it == index_.begin()) return -1;
  --it;
  const auto& [l, ry, rx] = it->first;
  if (l != level || ry != y) return -1;
  const TextRun& r = runs_[it->second];
  return x < rx + r.cells() ? static_cast<int>(it->second) : -1;
}

// Matches only a run whose first cell is exactly x; setCell uses it to find a run to join on the
// right.
int LayoutTexts::runStartingAt(int x, int y, int level) const {
  auto it = index_.find(Key{level, y, x});
  return it == index_.end() ? -1 : static_cast<int>(it->second);
}

const TextRun* LayoutTexts::runAt(int x, int y, int level, int* cell) const {
  const int i = findRun(x, y, level);
  if (i < 0) return nullptr;
  const TextRun& r = runs_[static_cast<size_t>(i)];
  if (cell) *cell = x - r.x;
  return &r;
}

// Returns 1 with a blank default cell both where no run covers the cell and where the run holds
// four spaces there; otherwise returns 0 with the cell's characters and its run's colours.
int LayoutTexts::get(int x, int y, int level, CellText& out) const {
  int cell = 0;
  const TextRun* r = runAt(x, y, level, &cell);
  if (!r || blankCell(std::u16string_view(r->chars).substr(static_cast<size_t>(cell) * 4, 4))) {
    out = CellText{std::u16string(4, u' '), kTextColourDefault, kTextColourDefault};
    return 1;
  }
  out.chars = r->chars.substr(static_cast<size_t>(cell) * 4, 4);
  out.textColour = r->textColour;
  out.backColour = r->backColour;
  return 0;
}

// Marks the world modified before redrawing, so the change is recorded even without a redraw
// callback.
void LayoutTexts::changed(int x, int y, int level, int cells) {
  world_.markModified();
  if (!redraw) return;
  for (int k = 0; k < cells; ++k) redraw(x + k, y, level);
}

// Erasing shifts every later run down by one, so the whole index is rebuilt instead of patched.
void LayoutTexts::eraseRun(size_t run) {
  runs_.erase(runs_.begin() + static_cast<long>(run));
  rebuildIndex();
}

// Takes one cell out of its run: the run shrinks, splits in two or goes.
void LayoutTexts::emptyCell(size_t run, int cell) {
  TextRun& r = runs_[run];
  const int n = r.cells();
  if (n == 1) {
    eraseRun(run);
  } else if (cell == 0) {
    index_.erase(Key{r.level, r.y, r.x});
    r.x += 1;
    r.chars.erase(0, 4);
    index_[Key{r.level, r.y, r.x}] = run;
  } else if (cell == n - 1) {
    r.chars.resize(r.chars.size() - 4);
  } else {
    // The right part is copied and the left part cut before push_back, since push_back can move
    // runs_ and leave r dangling. Example: a five-cell run at x = 3 emptied at cell 2 keeps cells
    // 3 to 4 and gains a new run at 6 to 7.
    TextRun right = r;
    right.x = r.x + cell + 1;
    right.chars = r.chars.substr(static_cast<size_t>(cell + 1) * 4);
    r.chars.resize(static_cast<size_t>(cell) * 4);
    runs_.push_back(std::move(right));
    index_[Key{runs_.back().level, runs_.back().y, runs_.back().x}] = runs_.size() - 1;
  }
}

// Returns 1 when a cell without text was filled, and 0 when a covered cell was overwritten or a
// cell was emptied.
int LayoutTexts::setCell(int x, int y, int level, std::u16string_view four, uint32_t tc, uint32_t bc) {
  const int in = findRun(x, y, level);
  if (blankCell(four)) {
    if (in >= 0) emptyCell(static_cast<size_t>(in), x - runs_[static_cast<size_t>(in)].x);
    return 0;
  }
  if (in >= 0) {
    TextRun& r = runs_[static_cast<size_t>(in)];
    // Colours belong to runs, not cells, so writing one cell recolours its whole run.
    r.chars.replace(static_cast<size_t>(x - r.x) * 4, 4, four);
    r.textColour = tc;
    r.backColour = bc;
    return 0;
  }
  // The right neighbour must start exactly at x + 1, because a run covering x + 1 that started
  // earlier would also cover x, which was found uncovered.
  const int left = x > 0 ? findRun(x - 1, y, level) : -1;
  const int right = x < kGridMax ? runStartingAt(x + 1, y, level) : -1;
  if (left >= 0) {
    TextRun& l = runs_[static_cast<size_t>(left)];
    l.chars += four;
    l.textColour = tc;
    l.backColour = bc;
    // Filling the gap between two runs merges them into the left run, and the new colours replace
    // the right run's colours.
    if (right >= 0) {
      l.chars += runs_[static_cast<size_t>(right)].chars;
      // Erased last, because eraseRun rebuilds the index and can shift the left run's position, so
      // l is not used afterwards.
      eraseRun(static_cast<size_t>(right));
    }
    return 1;
  }
  if (right >= 0) {
    TextRun& r = runs_[static_cast<size_t>(right)];
    // The run grows to the left, so its key moves from x + 1 to x.
    index_.erase(Key{r.level, r.y, r.x});
    r.x = x;
    r.chars.insert(0, four);
    r.textColour = tc;
    r.backColour = bc;
    index_[Key{r.level, r.y, r.x}] = static_cast<size_t>(right);
    return 1;
  }
  runs_.push_back(TextRun{x, y, level, tc, bc, std::u16string(four)});
  index_[Key{level, y, x}] = runs_.size() - 1;
  return 1;
}

int LayoutTexts::set(int x, int y, int level, std::u16string_view chars, uint32_t tc, uint32_t bc) {
  // Returns 3 outside the grid and 11 when memory runs out; otherwise returns setCell's result.
  if (!inGridRange(x, y, level)) return 3;
  const std::u16string four = cellCharacters(chars);
  if (blankCell(four) && findRun(x, y, level) < 0) return 0;  // nothing there to empty
  int r = 0;
  try {
    r = setCell(x, y, level, four, tc, bc);
  } catch (const std::bad_alloc&) {
    // setCell may have stopped between changing runs_ and changing index_, so the index is rebuilt
    // to match runs_ again.
    rebuildIndex();
    return 11;
  }
  // A recoloured run shows its new colours on every cell.
  const TextRun* run = runAt(x, y, level);
  // An emptied cell is no longer covered by any run, so only that cell is redrawn.
  if (run)
    changed(run->x, run->y, run->level, run->cells());
  else
    changed(x, y, level, 1);
  return r;
}

// Reads cell by cell to the right and stops at the first cell that get reports blank, at the last
// grid column, or at kCommandTextMax characters. cells counts the cells read, the colours come
// from the first cell only, and trailing spaces are dropped from the result.
std::u16string LayoutTexts::readFrom(int x, int y, int level, int& cells, uint32_t& tc, uint32_t& bc) const {
  std::u16string out;
  cells = 0;
  tc = bc = kTextColourDefault;
  CellText c;
  for (int cx = x; cx <= kGridMax && out.size() < kCommandTextMax; ++cx) {
    if (get(cx, y, level, c) != 0) break;
    if (cx == x) {
      tc = c.textColour;
      bc = c.backColour;
    }
    // The last cell is cut when the limit falls inside it.
    out += c.chars.substr(0, std::min<size_t>(4, kCommandTextMax - out.size()));
    ++cells;
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

// After writing the new text, blanks the old cells it no longer reaches. Example: an old text over
// 3 cells replaced by 5 characters fills cells 0 and 1, so cell 2 is set to four spaces.
int LayoutTexts::writeFrom(int x, int y, int level, std::u16string_view text, int oldCells, uint32_t tc, uint32_t bc) {
  text = text.substr(0, kCommandTextMax);
  const int result = writeText(x, y, level, text, tc, bc);
  // The blanking pass is skipped when memory runs out but still runs after the 364 edge result.
  if (result == 11) return 11;
  for (int k = static_cast<int>((text.size() + 3) / 4); k < oldCells && x + k <= kGridMax; ++k) {
    if (set(x + k, y, level, u"    ", tc, bc) == 11) return 11;
  }
  return result;
}

int LayoutTexts::writeText(int x, int y, int level, std::u16string_view text, uint32_t tc, uint32_t bc) {
  // Counts cells rounded up: 9 characters take 3 cells, and cellCharacters pads the last one.
  const int cells = static_cast<int>((text.size() + 3) / 4);
  int result = 0;
  for (int k = 0; k < cells; ++k) {
    if (x + k > kGridMax) {
      // Cells past the last grid column are dropped; the cells before it are already written.
      result = 364;
      break;
    }
    // Four blanks inside the text empty their cell (the text goes on in a
    // run of its own behind it).
    if (set(x + k, y, level, text.substr(static_cast<size_t>(k) * 4, 4), tc, bc) == 11) return 11;
  }
  return result;
}

// Empties, from right to left, each covered cell of every run on the box's rows and levels. The
// run is looked up again for each cell because emptyCell can shorten, split or erase it.
int LayoutTexts::removeArea(const CopyBox& box) {
  const int x1 = std::min(box.x1, box.x2), x2 = std::max(box.x1, box.x2);
  bool any = false;
  for (size_t i = 0; i < runs_.size();) {
    const TextRun& r = runs_[i];
    const int from = std::max(x1, r.x), to = std::min(x2, r.x + r.cells() - 1);
    if (from > to || !box.contains(from, r.y, r.level)) {
      ++i;
      continue;
    }
    any = true;
    // Copied because emptyCell can erase r or move runs_, which would leave r dangling.
    const int y = r.y, level = r.level;
    for (int cx = to; cx >= from; --cx) {
      const int run = findRun(cx, y, level);
      if (run >= 0) emptyCell(static_cast<size_t>(run), cx - runs_[static_cast<size_t>(run)].x);
      if (redraw) redraw(cx, y, level);
    }
    i = 0;  // the list changed: look again from the start
  }
  if (any) world_.markModified();
  // Always returns 0.
  return 0;
}

bool LayoutTexts::extent(GridExtent& out) const {
  out = GridExtent{};
  for (const TextRun& r : runs_) {
    out.include(r.x, r.y, r.level);
    // Both ends of each run count, so a run widens the extent up to its last cell.
    out.include(r.x + r.cells() - 1, r.y, r.level);
  }
  return !runs_.empty();
}

// Colour words are written as decimal integers, and the cell characters go through jsonString.
std::string LayoutTexts::dumpJson() const {
  std::string out = "[";
  for (size_t i = 0; i < runs_.size(); ++i) {
    const TextRun& r = runs_[i];
    if (i) out += ", ";
    out += "{\"position\": [" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.level) +
           "], \"text\": " + jsonString(r.chars) + ", \"colours\": [" + std::to_string(r.textColour) + ", " +
           std::to_string(r.backColour) + "]}";
  }
  return out + "]";
}

// Returns an empty string when every check passes and the first problem found otherwise. If
// another run starts inside this one, looking up its last cell does not come back to this run.
std::string LayoutTexts::checkInvariants() const {
  if (index_.size() != runs_.size()) return "text index holds " + std::to_string(index_.size()) + " runs";
  for (size_t i = 0; i < runs_.size(); ++i) {
    const TextRun& r = runs_[i];
    if (r.chars.empty() || r.chars.size() % 4) return "text run at " + where(r.x, r.y, r.level) + ": bad length";
    if (!inGridRange(r.x, r.y, r.level) || r.x + r.cells() - 1 > kGridMax)
      return "text run at " + where(r.x, r.y, r.level) + ": outside the grid";
    if (findRun(r.x, r.y, r.level) != static_cast<int>(i) ||
        findRun(r.x + r.cells() - 1, r.y, r.level) != static_cast<int>(i))
      return "text run at " + where(r.x, r.y, r.level) + ": overlaps another";
  }
  return {};
}

// ---- info points ----

void InfoPoints::clear() {
  points_.clear();
  index_.clear();
}

void InfoPoints::rebuildIndex() {
  index_.clear();
  for (size_t i = 0; i < points_.size(); ++i) index_[Key{points_[i].level, points_[i].y, points_[i].x}] = i;
}

const InfoPoint* InfoPoints::at(int x, int y, int level) const {
  auto it = index_.find(Key{level, y, x});
  return it == index_.end() ? nullptr : &points_[it->second];
}

int InfoPoints::set(int x, int y, int level, std::u16string_view text) {
  if (!inGridRange(x, y, level)) return 3;
  // Over-long text is cut to kInfoTextMax; an empty text still creates or keeps a point.
  text = text.substr(0, kInfoTextMax);
  try {
    auto it = index_.find(Key{level, y, x});
    if (it != index_.end()) {
      points_[it->second].text = std::u16string(text);
    } else {
      points_.push_back(InfoPoint{x, y, level, std::u16string(text)});
      index_[Key{level, y, x}] = points_.size() - 1;
    }
  } catch (const std::bad_alloc&) {
    // The same index rebuild as in LayoutTexts::set, in case the insert stopped halfway.
    rebuildIndex();
    return 11;
  }
  world_.markModified();
  if (redraw) redraw(x, y, level);
  return 0;
}

int InfoPoints::remove(int x, int y, int level) {
  auto it = index_.find(Key{level, y, x});
  // Returns 1 when the cell has no point; nothing is marked or redrawn in that case.
  if (it == index_.end()) return 1;
  points_.erase(points_.begin() + static_cast<long>(it->second));
  rebuildIndex();
  world_.markModified();
  if (redraw) redraw(x, y, level);
  return 0;
}

int InfoPoints::removeArea(const CopyBox& box) {
  std::vector<InfoPoint> gone;
  // Collects the removed points so their cells can be redrawn after the index is rebuilt.
  std::erase_if(points_, [&](const InfoPoint& p) {
    if (!box.contains(p.x, p.y, p.level)) return false;
    gone.push_back(p);
    return true;
  });
  if (gone.empty()) return 0;
  rebuildIndex();
  world_.markModified();
  if (redraw)
    for (const InfoPoint& p : gone) redraw(p.x, p.y, p.level);
  return 0;
}

bool InfoPoints::extent(GridExtent& out) const {
  out = GridExtent{};
  for (const InfoPoint& p : points_) out.include(p.x, p.y, p.level);
  return !points_.empty();
}

// Returns the first point after (x, y, level) in reading order, and wraps to the first point
// overall when none follows. A point on the given cell is skipped unless it is the only one.
// Example: levels 0 and -1 compare as 0 and 1, so level 0 comes first.
const InfoPoint* InfoPoints::next(int x, int y, int level) const {
  if (index_.empty()) return nullptr;
  // Reading order: the top level first (0, -1, ...), rows, then columns.
  auto order = [](const InfoPoint& p) { return std::tuple<int, int, int>(-p.level, p.y, p.x); };
  const std::tuple<int, int, int> from(-level, y, x);
  const InfoPoint* best = nullptr;
  const InfoPoint* first = nullptr;
  for (const InfoPoint& p : points_) {
    if (!first || order(p) < order(*first)) first = &p;
    if (order(p) > from && (!best || order(p) < order(*best))) best = &p;
  }
  return best ? best : first;
}

std::string InfoPoints::dumpJson() const {
  std::string out = "[";
  for (size_t i = 0; i < points_.size(); ++i) {
    const InfoPoint& p = points_[i];
    if (i) out += ", ";
    out += "{\"position\": [" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.level) +
           "], \"text\": " + jsonString(p.text) + "}";
  }
  return out + "]";
}

std::string InfoPoints::checkInvariants() const {
  if (index_.size() != points_.size()) return "info point index holds " + std::to_string(index_.size()) + " points";
  for (const InfoPoint& p : points_) {
    // at() returns only the point the index names, so a second point on the same cell has a
    // different address and fails this check.
    if (at(p.x, p.y, p.level) != &p) return "info point at " + where(p.x, p.y, p.level) + ": twice on its cell";
    if (!inGridRange(p.x, p.y, p.level)) return "info point at " + where(p.x, p.y, p.level) + ": outside the grid";
    if (p.text.size() > kInfoTextMax) return "info point at " + where(p.x, p.y, p.level) + ": text too long";
  }
  return {};
}

// ---- the module ----

LayoutNotes::LayoutNotes(World& w) : world(w), texts(w), info(w) {
  world.registerSection(texts.section());
  world.registerSection(info.section());
  world.objectExtents.push_back([this](GridExtent& e) { return texts.extent(e); });
  world.objectExtents.push_back([this](GridExtent& e) { return info.extent(e); });
  // The trains are attached before this module and go before it.
  if (TrainSystem* t = trainsOf(world)) t->addObserver(this);
}

LayoutNotes::~LayoutNotes() {
  world.withdrawSection("ZKTN");
  world.withdrawSection("INFO");
}

std::string LayoutNotes::dumpJson() const {
  return "{\"texts\": " + texts.dumpJson() + ", \"info_points\": " + info.dumpJson() + "}";
}

std::string LayoutNotes::checkInvariants() const {
  // The text store's first problem wins; info points are checked only when the texts pass.
  std::string e = texts.checkInvariants();
  return e.empty() ? info.checkInvariants() : e;
}

void LayoutNotes::deleteAreaObjects(const int* b) {
  // b holds the box's six coordinates in CopyBox's field order.
  const CopyBox box{b[0], b[1], b[2], b[3], b[4], b[5]};
  info.removeArea(box);
  texts.removeArea(box);
}

int LayoutNotes::writeAreaBlock(std::u16string_view tag, const int* b, std::vector<std::u16string>& out,
                                std::u16string&) const {
  const CopyBox box{b[0], b[1], b[2], b[3], b[4], b[5]};
  // Any other tag gives -1 and writes nothing.
  if (tag == u"STRING")
    texts.writeCopyBlock(box, out);
  else if (tag == u"INFO")
    info.writeCopyBlock(box, out);
  else
    return -1;
  return 0;
}

int LayoutNotes::readAreaBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel) {
  int r = -1;
  if (tag == u"STRING")
    r = texts.readCopyBlock(in, dx, dy, dlevel);
  else if (tag == u"INFO")
    r = info.readCopyBlock(in, dx, dy, dlevel);
  else
    return -1;
  return r == 2 ? 100 : r;  // a malformed line: the block is damaged
}

void LayoutNotes::cellEntered(const Train& t, const CellPos&, const CellPos& to, unsigned) {
  // Acts only for trains with either manual flag set, and only while showInfoToTrains is on.
  if (!showInfoToTrains || !(t.flags & (kTrainManual | kTrainManualSwitches))) return;
  const InfoPoint* p = info.at(to.x, to.y, to.level);
  if (!p) return;
  // A line of 0 falls back to the train's home line.
  InfoReached r{t.line ? t.line : t.homeLine, t.number, p->x, p->y, p->level, p->text};
  reached.push_back(r);
  // Keeps only the latest 100 reports, dropping the oldest first.
  if (reached.size() > 100) reached.pop_front();
  if (infoReached) infoReached(r);
}

// Returns the first module of type LayoutNotes, or nullptr when none is attached.
LayoutNotes* notesOf(World& world) {
  for (auto& m : world.modules)
    if (auto* n = dynamic_cast<LayoutNotes*>(m.get())) return n;
  return nullptr;
}

const LayoutNotes* notesOf(const World& world) {
  for (const auto& m : world.modules)
    if (const auto* n = dynamic_cast<const LayoutNotes*>(m.get())) return n;
  return nullptr;
}

void attachNotesToEveryWorld() {
  // The static flag means the maker is added only once, however often this is called.
  static bool done = false;
  if (done) return;
  done = true;
  // The trains module is attached first, which matches the order the constructor relies on.
  attachTrainsToEveryWorld();
  World::addModuleMaker([](World& w) -> std::unique_ptr<WorldModule> { return std::make_unique<LayoutNotes>(w); });
}

}  // namespace velk
