/*
 * Observes the train system to record when each train arrives at and leaves stops, time points and
 * log points, and draws those passages as a time–distance graph. Train events and cell entries
 * feed record, which keeps one open passage per train in state_ and appends to passages_. It also
 * learns, per line, which place follows which (steps_) and how many cells lie between them.
 * lineOrder and distance turn those steps into rows and row spacing, and chart cuts the passages
 * of a time window into polyline pieces per train. graphSvg writes a chart as SVG text; drawGraph
 * paints it through a GraphPainter, which graphPixels backs with a bitmap.
 */
#include "trains/graphic_timetable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <queue>

#include "base/format.h"
#include "base/strings.h"
#include "base/utf.h"
#include "trains/graphic_timetable_font.h"
#include "trains/train_system.h"

namespace velk {

namespace {

uint64_t trainKey(const Train& t) {
  // The home line goes in the high 32 bits and the number in the low 32, through uint32_t so a
  // negative number cannot spill into the line's bits; chart builds the same key inline.
  return (static_cast<uint64_t>(t.homeLine) << 32) | static_cast<uint32_t>(t.number);
}

// Arrival kinds open a passage and departure kinds close it; trainEvent ignores every other kind.
bool isArrival(int kind) { return kind == kEventHaltsAtStop || kind == kEventHeld || kind == kEventHaltsAtPlace; }
bool isDeparture(int kind) {
  return kind == kEventLeavesStop || kind == kEventReleasedScheduled || kind == kEventLeavesPlace ||
         kind == kEventLeavesMissedSlot;
}

}  // namespace

// The observer registration lasts for the object's life; the destructor removes it.
GraphicTimetable::GraphicTimetable(TrainSystem& trains) : trains_(trains) { trains_.addObserver(this); }
GraphicTimetable::~GraphicTimetable() { trains_.removeObserver(this); }

// Also forgets every place, so place indices handed out before are no longer valid.
void GraphicTimetable::clear() {
  places_.clear();
  placeIndex_.clear();
  passages_.clear();
  state_.clear();
  steps_.clear();
  firstPlace_.clear();
}

int64_t GraphicTimetable::now() const {
  const DispatcherMessage m = trains_.dispatcher.now ? trains_.dispatcher.now() : DispatcherMessage();
  // Absolute seconds from day 0: day 2 at 01:00:00 gives 2 * 86400 + 3600 = 176400. The result is
  // 0 when the dispatcher has no clock.
  return int64_t(m.dayCount) * 86400 + m.hour * 3600 + m.minute * 60 + m.second;
}

int GraphicTimetable::placeAt(int x, int y, int level, GraphPlace::Kind kind) {
  const uint64_t k = gridKey(x, y, level);
  // A cell seen once keeps the place index it got then.
  if (auto it = placeIndex_.find(k); it != placeIndex_.end()) return it->second;
  // By the name the installations give the cell; a stop without one by
  // its position.
  GraphPlace p{x, y, level, trains_.placeName(x, y, level), kind};
  // An unnamed stop at 12,7 becomes "Stop 12/7" and any other unnamed kind becomes "12/7"; the
  // level is not part of the name.
  if (p.name.empty()) p.name = format(kind == GraphPlace::kStop ? u"Stop %d/%d" : u"%d/%d", x, y);
  // Another cell of a place already known by this name belongs to it.
  for (size_t i = 0; i < places_.size(); ++i) {
    // Cells with the same name share one row. The place keeps its first cell's position and kind,
    // and the kind passed here is not used.
    if (places_[i].name == p.name) {
      placeIndex_[k] = static_cast<int>(i);
      return static_cast<int>(i);
    }
  }
  places_.push_back(std::move(p));
  placeIndex_[k] = static_cast<int>(places_.size()) - 1;
  return static_cast<int>(places_.size()) - 1;
}

void GraphicTimetable::restartIfReloaded() {
  // A layout read anew starts its movement count again: so does the record.
  if (trains_.movementTicks() < lastTicks_) clear();
  lastTicks_ = trains_.movementTicks();
}

void GraphicTimetable::cellEntered(const Train& t, const CellPos& from, const CellPos& to, unsigned) {
  auto it = state_.find(trainKey(t));
  // Cells are counted only after the train has left a place: 1.414 for a diagonal move (x and y
  // both change), 1 otherwise. record stores this sum as the step length.
  if (it != state_.end() && it->second.lastPlace >= 0)
    it->second.cells += (from.x != to.x && from.y != to.y) ? 1.414 : 1.0;
  // Passing a log point: a passage without a stay.
  if (trains_.logPointAt(to.x, to.y, to.level)) {
    restartIfReloaded();
    // Both flags are set, so a log point gets a passage whose arrival and departure share one
    // time.
    record(t, placeAt(to.x, to.y, to.level, GraphPlace::kLogPoint), true, true);
  }
}

void GraphicTimetable::trainEvent(const Train& t, const CellPos& at, int kind, int32_t) {
  if (!isArrival(kind) && !isDeparture(kind)) return;
  restartIfReloaded();
  // The kind only matters when this cell creates a new place.
  const bool stop = kind == kEventHaltsAtStop || kind == kEventLeavesStop;
  record(t, placeAt(at.x, at.y, at.level, stop ? GraphPlace::kStop : GraphPlace::kTimePoint), isArrival(kind),
         isDeparture(kind));
}

void GraphicTimetable::record(const Train& t, int place, bool arrives, bool leaves) {
  const int64_t time = now();
  TrainState& st = state_[trainKey(t)];
  // A line of 0 means the train runs on its home line.
  const uint32_t line = t.line ? t.line : t.homeLine;
  // The open passage is forgotten when its index is gone or it lies at another place, for example
  // a train that arrived at A and is next seen at B without leaving A.
  if (st.open >= 0 &&
      (static_cast<size_t>(st.open) >= passages_.size() || passages_[static_cast<size_t>(st.open)].place != place))
    st.open = -1;
  if (st.open < 0) {
    // Back at the place it has just left, a few cells on (the log point
    // at a station's entry and its stop, two places of one time point):
    // its stay there goes on.
    constexpr double kSamePlaceCells = 40;
    // Example: a train leaves a log point named like the station's stop (one place, through
    // placeAt) and halts at the stop 12 cells on, so its passage reopens and the departure is
    // cleared. After more than 40 cells it gets a new passage instead.
    if (arrives && st.lastPlace == place && st.last >= 0 && static_cast<size_t>(st.last) < passages_.size() &&
        passages_[static_cast<size_t>(st.last)].place == place && st.cells <= kSamePlaceCells) {
      st.open = st.last;
      passages_[static_cast<size_t>(st.open)].depart = -1;
    } else {
      // Arriving (or leaving a place it was not seen arriving at).
      if (st.lastPlace >= 0 && st.lastPlace != place) {
        // The step runs from the place last left to this one. Its cells are overwritten by the
        // latest run, and its count grows by one; lineOrder follows the most frequent step.
        Step& s = steps_[line][{st.lastPlace, place}];
        s.cells = st.cells;  // the latest run of it
        ++s.count;
      }
      // The first place a line is seen at stays the start of its row order.
      if (!firstPlace_.count(line)) firstPlace_[line] = place;
      // Departure -1 marks the passage open. A departure with no arrival seen gets arrival and
      // departure at the same time below.
      passages_.push_back({t.homeLine, line, t.number, place, time, -1});
      st.open = static_cast<int>(passages_.size()) - 1;
      st.last = st.open;
    }
  }
  if (leaves) {
    // Leaving closes the passage, makes this place the origin of the next step and restarts the
    // cell count.
    passages_[static_cast<size_t>(st.open)].depart = time;
    st.open = -1;
    st.lastPlace = place;
    st.cells = 0;
  }
  trim();
}

void GraphicTimetable::trim() {
  // Drops the passages that ended before the history began (a few at a
  // time, when they make up a quarter of the list).
  const int64_t limit = now() - historySeconds;
  // Counts only the leading closed passages that ended before the history window; the count stops
  // at the first open or recent one, so older passages behind it stay.
  size_t old = 0;
  while (old < passages_.size() && passages_[old].depart >= 0 && passages_[old].depart < limit) ++old;
  // Erasing waits until the old ones are a quarter of the list: with 100 passages, 24 old ones are
  // kept and 25 are erased.
  if (old == 0 || old * 4 < passages_.size()) return;
  passages_.erase(passages_.begin(), passages_.begin() + static_cast<std::ptrdiff_t>(old));
  // Indices are shifted down by the number removed; those that pointed into the removed part
  // become -1.
  for (auto& [key, st] : state_) {
    st.open = st.open >= static_cast<int>(old) ? st.open - static_cast<int>(old) : -1;
    st.last = st.last >= static_cast<int>(old) ? st.last - static_cast<int>(old) : -1;
  }
}

std::vector<uint32_t> GraphicTimetable::lines() const {
  std::vector<uint32_t> out;
  for (const Line& l : trains_.lines.lines()) {
    // Lines keep the order of trains_.lines; a line with no recorded step or place is left out.
    if (steps_.count(l.id) || firstPlace_.count(l.id)) out.push_back(l.id);
  }
  return out;
}

std::vector<int> GraphicTimetable::lineOrder(uint32_t line) const {
  std::vector<int> out;
  auto first = firstPlace_.find(line);
  if (first == firstPlace_.end()) return out;
  auto sit = steps_.find(line);
  int cur = first->second;
  std::vector<bool> seen(places_.size(), false);
  // Greedy walk: from A with A→B seen 5 times and A→C twice, it goes to B. On equal counts the
  // first one met is kept. seen stops loops, and the walk ends when no unseen successor has a
  // count above 0.
  while (cur >= 0 && !seen[static_cast<size_t>(cur)]) {
    seen[static_cast<size_t>(cur)] = true;
    out.push_back(cur);
    int next = -1, best = 0;
    if (sit != steps_.end()) {
      for (const auto& [ft, s] : sit->second) {
        if (ft.first == cur && !seen[static_cast<size_t>(ft.second)] && s.count > best) {
          best = s.count;
          next = ft.second;
        }
      }
    }
    cur = next;
  }
  return out;
}

int GraphicTimetable::placeNamed(std::u16string_view name) const {
  while (!name.empty() && name.front() == u' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  for (size_t i = 0; i < places_.size(); ++i) {
    const std::u16string& n = places_[i].name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < n.size() && same; ++k) {
      char16_t a = n[k], b = name[k];
      if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
      if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
      same = a == b;
    }
    if (same) return static_cast<int>(i);
  }
  return -1;
}

double GraphicTimetable::distance(int a, int b) const {
  // Dijkstra over the directed steps of every line. Each step costs its latest cell count but at
  // least 1, so a zero-cell step still separates places; the result is -1 when b cannot be reached
  // from a.
  if (a == b) return 0;
  // Shortest way over the steps the trains of any line ran.
  std::vector<double> d(places_.size(), std::numeric_limits<double>::infinity());
  using Item = std::pair<double, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
  d[static_cast<size_t>(a)] = 0;
  q.push({0, a});
  while (!q.empty()) {
    auto [dist, v] = q.top();
    q.pop();
    // Skips queue entries made stale by a shorter distance found later.
    if (dist > d[static_cast<size_t>(v)]) continue;
    if (v == b) return dist;
    for (const auto& [line, steps] : steps_) {
      for (const auto& [ft, s] : steps) {
        if (ft.first != v) continue;
        const double nd = dist + std::max(s.cells, 1.0);
        if (nd < d[static_cast<size_t>(ft.second)]) {
          d[static_cast<size_t>(ft.second)] = nd;
          q.push({nd, ft.second});
        }
      }
    }
  }
  return -1;
}

GraphChart GraphicTimetable::chart(const std::vector<int>& rows, int64_t from, int64_t to) const {
  GraphChart c;
  c.places = rows;
  c.from = from;
  // The window always spans at least one minute.
  c.to = std::max(to, from + 60);
  // Rows spaced by the track distance between neighbours; an unknown
  // distance (a way no train ran) counts as the mean of the known ones.
  std::vector<double> gaps;
  double known = 0;
  int knownCount = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    // Tried forward first, then backward; a gap that stays unknown or is 0 is replaced by the
    // fallback below.
    double d = distance(rows[i - 1], rows[i]);
    if (d < 0) d = distance(rows[i], rows[i - 1]);
    gaps.push_back(d);
    if (d > 0) {
      known += d;
      ++knownCount;
    }
  }
  // Gaps 20, unknown and 40 give a fallback of 30 and offsets 0, 20, 50, 90. With no known gap
  // every row is 10 apart.
  const double fallback = knownCount ? known / knownCount : 10.0;
  c.offsets.push_back(0);
  for (double g : gaps) c.offsets.push_back(c.offsets.back() + (g > 0 ? g : fallback));
  // Maps a place index to its row, or -1 for places not shown.
  std::vector<int> rowOf(places_.size(), -1);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] >= 0 && static_cast<size_t>(rows[i]) < places_.size())
      rowOf[static_cast<size_t>(rows[i])] = static_cast<int>(i);
  }
  const int64_t current = now();
  // Each train's passages in time order; consecutive ones on neighbouring
  // rows are joined by its run between them.
  std::map<uint64_t, std::vector<const GraphPassage*>> byTrain;
  for (const GraphPassage& p : passages_) {
    const int64_t end = p.depart >= 0 ? p.depart : current;
    // An open passage lasts until now. Passages are kept when their place is shown and they
    // overlap the window widened by 3 hours on each side, so runs entering from outside still join
    // their neighbours.
    if (rowOf[static_cast<size_t>(p.place)] < 0 || end < c.from - 3 * 3600 || p.arrive > c.to + 3 * 3600) continue;
    byTrain[(static_cast<uint64_t>(p.homeLine) << 32) | static_cast<uint32_t>(p.number)].push_back(&p);
  }
  for (auto& [key, list] : byTrain) {
    GraphChart::Run run;
    // The run takes its line from its latest passage, and the label uses that line's name and the
    // train's number.
    run.homeLine = list.front()->homeLine;
    run.line = list.back()->line;
    run.number = list.front()->number;
    std::u16string name;
    trains_.lines.name(run.line, name);
    run.label = name + u" " + format(u"%d", run.number);
    std::vector<GraphChart::Point> piece;
    for (size_t i = 0; i < list.size(); ++i) {
      const GraphPassage& p = *list[i];
      const int row = rowOf[static_cast<size_t>(p.place)];
      const int64_t end = p.depart >= 0 ? p.depart : current;
      if (!piece.empty()) {
        const int prev = piece.back().row;
        // Neighbouring rows only: a train that went elsewhere in between
        // (or round the end of a loop) starts a new piece.
        if (std::abs(prev - row) != 1 || p.arrive - piece.back().t > 6 * 3600) {
          run.pieces.push_back(piece);
          piece.clear();
        }
      }
      // Each passage adds two points on its row, arrival and departure (or now), drawing a flat
      // stay; the join to the next passage is the sloped run.
      piece.push_back({p.arrive, row});
      piece.push_back({end, row});
    }
    if (!piece.empty()) run.pieces.push_back(piece);
    // Keep the pieces that reach into the window.
    std::erase_if(run.pieces, [&](const std::vector<GraphChart::Point>& pc) {
      return pc.back().t < c.from || pc.front().t > c.to;
    });
    if (!run.pieces.empty()) c.runs.push_back(std::move(run));
  }
  // Slots still to come at time points, as ticks.
  c.ticks.resize(rows.size());
  if (c.to > current) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const GraphPlace& pl = places_[static_cast<size_t>(rows[i])];
      // Slots ahead are asked for only up to the window's end, at most 8 days; each offset from
      // now is stored as an absolute time.
      for (int32_t s : trains_.slotsAhead(pl.x, pl.y, pl.level,
                                          static_cast<int32_t>(std::min<int64_t>(c.to - current, 8 * 86400)))) {
        if (current + s >= c.from) c.ticks[i].push_back(current + s);
      }
    }
  }
  return c;
}

// ---- drawing ----

double GraphLayout::xOf(const GraphChart& c, int64_t t) const {
  // With a window of 0..3600 and the plot from 140 to 740, t = 1800 maps to 440; an empty window
  // divides by 1.
  return left + double(t - c.from) * (right - left) / double(std::max<int64_t>(c.to - c.from, 1));
}

double GraphLayout::yOf(const GraphChart& c, int row) const {
  const double total = c.offsets.empty() ? 0 : c.offsets.back();
  // Each row sits at its offset's share of the plot height; when every offset is 0, all rows sit
  // on top.
  if (total <= 0) return top;
  return top + c.offsets[static_cast<size_t>(row)] * (bottom - top) / total;
}

GraphLayout graphLayout(const GraphChart& c, double pixelsPerMinute, int labelWidth, int lineHeight) {
  GraphLayout l;
  // Room for the place names to the left, the title and the times above.
  l.left = std::max(140, labelWidth + 16);
  l.top = std::max(56, 2 * lineHeight + 28);
  const double minutes = double(c.to - c.from) / 60.0;
  // Two hours at 4 pixels a minute make a 480-pixel plot; it is never narrower than 240.
  l.right = l.left + std::max(240, static_cast<int>(minutes * pixelsPerMinute));
  // Each row gets 70 pixels, or three line heights when that is more, and the total stays within
  // 120..900.
  l.bottom = l.top + std::max(120, std::min(900, static_cast<int>(c.places.size()) * std::max(70, 3 * lineHeight)));
  l.width = l.right + 40;
  l.height = l.bottom + 40;
  return l;
}

// Takes the distance from the point to each segment (its projection clamped to the segment's ends)
// and keeps the closest within reach; later runs win ties, and -1 means none is close enough.
int graphRunAt(const GraphChart& c, const GraphLayout& l, double x, double y, double reach) {
  int best = -1;
  double bestD = reach;
  for (size_t r = 0; r < c.runs.size(); ++r) {
    for (const auto& piece : c.runs[r].pieces) {
      for (size_t i = 1; i < piece.size(); ++i) {
        const double x1 = l.xOf(c, piece[i - 1].t), y1 = l.yOf(c, piece[i - 1].row);
        const double x2 = l.xOf(c, piece[i].t), y2 = l.yOf(c, piece[i].row);
        const double dx = x2 - x1, dy = y2 - y1, len = dx * dx + dy * dy;
        double u = len > 0 ? ((x - x1) * dx + (y - y1) * dy) / len : 0;
        u = std::clamp(u, 0.0, 1.0);
        const double d = std::hypot(x - (x1 + u * dx), y - (y1 + u * dy));
        if (d <= bestD) {
          bestD = d;
          best = static_cast<int>(r);
        }
      }
    }
  }
  return best;
}

namespace {

// Colours of the trains' lines, by the train's number.
constexpr uint32_t kPalette[] = {0xFF1F5FBF, 0xFFC0392B, 0xFF1E8449, 0xFF8E44AD, 0xFFD35400,
                                 0xFF117A65, 0xFF7D6608, 0xFF2E4053, 0xFFB03A2E, 0xFF2874A6};

uint32_t colourOf(const GraphChart::Run& r) {
  return kPalette[static_cast<size_t>(r.number + static_cast<int32_t>(r.line)) % std::size(kPalette)];
}

std::string rgb(uint32_t c) {
  char buf[16];
  // Only the low 24 bits are written; the top byte is dropped.
  std::snprintf(buf, sizeof buf, "#%06x", c & 0xFFFFFF);
  return buf;
}

std::string xmlText(const std::u16string& s) {
  std::string out;
  // Escaping works on the UTF-8 bytes; bytes of multi-byte characters never equal these ASCII
  // characters, so they pass through.
  for (char c : u8(s)) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

std::string clockText(int64_t t) {
  // Wraps into one day, negative times too: -60 becomes 86340, "23:59", and 90000 becomes 3600,
  // "01:00".
  const int64_t s = ((t % 86400) + 86400) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(s / 3600), static_cast<int>((s / 60) % 60));
  return buf;
}

// The grid step in seconds for the time axis: about every 80 pixels.
int64_t gridStep(const GraphChart& c, const GraphLayout& l) {
  // Two hours over 480 pixels is 15 seconds a pixel; 1800 is the first step reaching 80 pixels
  // (120). If none does, the step is 12 hours.
  const double perPixel = double(c.to - c.from) / std::max(1, l.right - l.left);
  for (int64_t s : {60, 300, 600, 900, 1800, 3600, 7200, 21600}) {
    if (s / perPixel >= 80) return s;
  }
  return 43200;
}

// Where the trains' labels stand: beside the first run of a piece between
// two places in view whose spot no label placed before covers, so trains
// that run close together do not print their labels over each other; the
// first such run's spot when every one is covered.
class LabelSpots {
 public:
  // height_ is the vertical distance below which two label spots clash.
  explicit LabelSpots(double height) : height_(height) {}
  bool place(const GraphChart& c, const GraphLayout& l, const std::vector<GraphChart::Point>& piece, double width,
             double& x, double& y) {
    bool found = false;
    for (size_t i = 1; i < piece.size(); ++i) {
      // Only sloped segments lying wholly inside the window are candidates.
      if (piece[i].row == piece[i - 1].row || piece[i - 1].t < c.from || piece[i].t > c.to) continue;
      const double cx = (l.xOf(c, piece[i - 1].t) + l.xOf(c, piece[i].t)) / 2;
      const double cy = (l.yOf(c, piece[i - 1].row) + l.yOf(c, piece[i].row)) / 2;
      // The first candidate is the fallback when every candidate is covered.
      if (!found) x = cx, y = cy, found = true;
      if (free(cx, cy, width)) {
        x = cx, y = cy;
        break;
      }
    }
    // The chosen spot is recorded even when covered, so later labels avoid it; a piece with no
    // candidate records nothing and returns false.
    if (found) placed_.push_back({x, y, width});
    return found;
  }

 private:
  struct Spot {
    double x, y, width;
  };
  bool free(double x, double y, double width) const {
    for (const Spot& s : placed_)
      if (std::abs(s.y - y) < height_ && x < s.x + s.width && s.x < x + width) return false;
    return true;
  }
  double height_;
  std::vector<Spot> placed_;
};

}  // namespace

std::string graphSvg(const GraphChart& c, const GraphicTimetable& g, const std::u16string& title,
                     double pixelsPerMinute) {
  // Names in a 12 pixel sans-serif take about 7 pixels a character.
  size_t longest = 0;
  // The label width is estimated as 7 pixels per character of the longest shown name.
  for (int place : c.places) longest = std::max(longest, g.places()[static_cast<size_t>(place)].name.size());
  const GraphLayout l = graphLayout(c, pixelsPerMinute, static_cast<int>(longest) * 7);
  auto num = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return std::string(buf);
  };
  std::string o = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  o += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(l.width) + "\" height=\"" +
       std::to_string(l.height) + "\" viewBox=\"0 0 " + std::to_string(l.width) + " " + std::to_string(l.height) +
       "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  o += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  o += "<text x=\"" + std::to_string(l.left) + "\" y=\"22\" font-size=\"15\" font-weight=\"bold\">" + xmlText(title) +
       "</text>\n";
  // The time grid with its labels.
  const int64_t step = gridStep(c, l);
  // The first grid line sits at from rounded up to a multiple of step: from 3700 with a step of
  // 1800 gives 5400.
  for (int64_t t = (c.from + step - 1) / step * step; t <= c.to; t += step) {
    const std::string x = num(l.xOf(c, t));
    o += "<line x1=\"" + x + "\" y1=\"" + std::to_string(l.top) + "\" x2=\"" + x + "\" y2=\"" +
         std::to_string(l.bottom) + "\" stroke=\"#d8d8d8\"/>\n";
    o += "<text x=\"" + x + "\" y=\"" + std::to_string(l.top - 8) + "\" text-anchor=\"middle\">" + clockText(t) +
         "</text>\n";
  }
  // The places with their rows.
  for (size_t i = 0; i < c.places.size(); ++i) {
    const std::string y = num(l.yOf(c, static_cast<int>(i)));
    o += "<line x1=\"" + std::to_string(l.left) + "\" y1=\"" + y + "\" x2=\"" + std::to_string(l.right) + "\" y2=\"" +
         y + "\" stroke=\"#a0a0a0\"/>\n";
    o += "<text x=\"" + std::to_string(l.left - 8) + "\" y=\"" + y + "\" dy=\"4\" text-anchor=\"end\">" +
         xmlText(g.places()[static_cast<size_t>(c.places[i])].name) + "</text>\n";
    for (int64_t t : c.ticks[i]) {
      const std::string x = num(l.xOf(c, t));
      o += "<line x1=\"" + x + "\" y1=\"" + num(l.yOf(c, static_cast<int>(i)) - 6) + "\" x2=\"" + x + "\" y2=\"" +
           num(l.yOf(c, static_cast<int>(i)) + 6) + "\" stroke=\"#606060\" stroke-width=\"2\"/>\n";
    }
  }
  o += "<rect x=\"" + std::to_string(l.left) + "\" y=\"" + std::to_string(l.top) + "\" width=\"" +
       std::to_string(l.right - l.left) + "\" height=\"" + std::to_string(l.bottom - l.top) +
       "\" fill=\"none\" stroke=\"#606060\"/>\n";
  // The trains, clipped to the plot area, each labelled where it enters.
  o += "<defs><clipPath id=\"plot\"><rect x=\"" + std::to_string(l.left) + "\" y=\"" + std::to_string(l.top - 20) +
       "\" width=\"" + std::to_string(l.right - l.left) + "\" height=\"" + std::to_string(l.bottom - l.top + 40) +
       "\"/></clipPath></defs>\n<g clip-path=\"url(#plot)\">\n";
  // Labels closer than 13 pixels vertically count as overlapping.
  LabelSpots spots(13);
  for (const GraphChart::Run& r : c.runs) {
    const std::string colour = rgb(colourOf(r));
    o += "<g stroke=\"" + colour + "\" fill=\"" + colour + "\"><title>" + xmlText(r.label) + "</title>\n";
    for (const auto& piece : r.pieces) {
      std::string pts;
      for (const GraphChart::Point& p : piece) pts += num(l.xOf(c, p.t)) + "," + num(l.yOf(c, p.row)) + " ";
      o += "<polyline points=\"" + pts + "\" fill=\"none\" stroke-width=\"2\"/>\n";
      // The label beside a run between two places in view.
      double x = 0, y = 0;
      // The label width is estimated as 4 pixels plus 7 per character, and the text starts 4
      // pixels right of the spot.
      if (spots.place(c, l, piece, 4 + 7.0 * double(r.label.size()), x, y))
        o += "<text x=\"" + num(x + 4) + "\" y=\"" + num(y) + "\" stroke=\"none\" font-size=\"11\">" +
             xmlText(r.label) + "</text>\n";
    }
    o += "</g>\n";
  }
  o += "</g>\n";
  // The clock: where the present is.
  const int64_t now = g.now();
  // The clock line is drawn only when now lies within the window.
  if (now >= c.from && now <= c.to) {
    const std::string x = num(l.xOf(c, now));
    o += "<line x1=\"" + x + "\" y1=\"" + std::to_string(l.top) + "\" x2=\"" + x + "\" y2=\"" +
         std::to_string(l.bottom) + "\" stroke=\"#e02020\" stroke-dasharray=\"4 3\"/>\n";
  }
  o += "</svg>\n";
  return o;
}

// ---- drawing ----

int graphLabelWidth(const GraphChart& c, const GraphicTimetable& g, GraphPainter& p) {
  int w = 0;
  // Measured in the painter's label font, so the layout matches the real lettering.
  for (int place : c.places)
    w = std::max(w, p.textWidth(g.places()[static_cast<size_t>(place)].name, GraphPainter::kLabel));
  return w;
}

void drawGraph(const GraphChart& c, const GraphicTimetable& g, const std::u16string& title, const GraphLayout& l,
               GraphPainter& p) {
  // Recovers the line height from top = 2 * lineHeight + 28 in graphLayout; when the 56-pixel
  // minimum set the top, this gives 14.
  const int lineHeight = (l.top - 28) / 2;
  p.text(l.left, lineHeight / 2 + 8, title, 0xFF000000, GraphPainter::kLeft, GraphPainter::kTitle);
  // The time grid with its labels.
  const int64_t step = gridStep(c, l);
  for (int64_t t = (c.from + step - 1) / step * step; t <= c.to; t += step) {
    const double x = l.xOf(c, t);
    p.line(x, l.top, x, l.bottom, 0xFFD8D8D8, 1);
    p.text(x, l.top - 6 - lineHeight / 2, u16(clockText(t)), 0xFF000000, GraphPainter::kCentre, GraphPainter::kLabel);
  }
  // The places with their rows and the departures still to come.
  for (size_t i = 0; i < c.places.size(); ++i) {
    const double y = l.yOf(c, static_cast<int>(i));
    p.line(l.left, y, l.right, y, 0xFFA0A0A0, 1);
    p.text(l.left - 8, y, g.places()[static_cast<size_t>(c.places[i])].name, 0xFF000000, GraphPainter::kRight,
           GraphPainter::kLabel);
    for (int64_t t : c.ticks[i]) p.line(l.xOf(c, t), y - 6, l.xOf(c, t), y + 6, 0xFF606060, 2);
  }
  p.line(l.left, l.top, l.right, l.top, 0xFF606060, 1);
  p.line(l.left, l.bottom, l.right, l.bottom, 0xFF606060, 1);
  p.line(l.left, l.top, l.left, l.bottom, 0xFF606060, 1);
  p.line(l.right, l.top, l.right, l.bottom, 0xFF606060, 1);
  // The trains, each labelled beside its first run between two places in
  // view.
  p.clip(l.left, 0, l.right, l.height);
  // Two widths of an "M": about a line of lettering.
  LabelSpots spots(2.0 * p.textWidth(u"M", GraphPainter::kLabel));
  for (const GraphChart::Run& run : c.runs) {
    const uint32_t colour = colourOf(run);
    for (const auto& piece : run.pieces) {
      for (size_t i = 1; i < piece.size(); ++i)
        p.line(l.xOf(c, piece[i - 1].t), l.yOf(c, piece[i - 1].row), l.xOf(c, piece[i].t), l.yOf(c, piece[i].row),
               colour, 2);
      double x = 0, y = 0;
      // The label starts 5 pixels right of the spot, in the run's colour.
      if (spots.place(c, l, piece, 5 + p.textWidth(run.label, GraphPainter::kLabel), x, y))
        p.text(x + 5, y, run.label, colour, GraphPainter::kLeft, GraphPainter::kLabel);
    }
  }
  // The clip covered the plot's width at full height, so labels above the top row could still
  // show; it is lifted before the clock line.
  p.unclip();
  // The clock: where the present is, dashed.
  const int64_t now = g.now();
  if (now >= c.from && now <= c.to) {
    const double x = l.xOf(c, now);
    // Dashes 4 pixels long every 7 pixels, the last one cut at the bottom.
    for (int y = l.top; y < l.bottom; y += 7) p.line(x, y, x, std::min(y + 4, l.bottom), 0xFFE02020, 1);
  }
}

// ---- pixels ----

namespace {

// Pixels with the bitmap font: labels at their size, the title twice it.
class RasterPainter : public GraphPainter {
 public:
  // The bitmap starts white, and the clip starts as the whole image.
  RasterPainter(int w, int h) : w_(w), h_(h), px(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFFFFFF) {
    unclip();
  }
  void line(double x1, double y1, double x2, double y2, uint32_t colour, double width) override {
    // Thickness is rounded and at least 1. n steps keep consecutive points at most a pixel apart;
    // the clip is tested on each centre point, while put guards the image edges.
    const int thick = std::max(1, static_cast<int>(std::lround(width)));
    const int n = static_cast<int>(std::max(std::abs(x2 - x1), std::abs(y2 - y1))) + 1;
    for (int i = 0; i <= n; ++i) {
      const int xi = static_cast<int>(std::lround(x1 + (x2 - x1) * i / n));
      const int yi = static_cast<int>(std::lround(y1 + (y2 - y1) * i / n));
      if (xi < clipL_ || xi > clipR_ || yi < clipT_ || yi > clipB_) continue;
      for (int a = 0; a < thick; ++a)
        for (int b = 0; b < thick; ++b) put(xi + a - thick / 2, yi + b - thick / 2, colour);
    }
  }
  void text(double x, double y, const std::u16string& s, uint32_t colour, Align align, TextKind kind) override {
    // The title is drawn at twice the label size.
    const int scale = kind == kTitle ? 2 : 1;
    const int w = graphTextWidth(s, scale);
    int left = static_cast<int>(std::lround(x));
    if (align == kCentre)
      left -= w / 2;
    else if (align == kRight)
      left -= w;
    // Starts half the ascent above y, so the lettering sits around y.
    const int top = static_cast<int>(std::lround(y)) - kGraphFontAscent * scale / 2;
    int cx = left;
    for (char16_t ch : s) {
      for (int r = 0; r < kGraphFontHeight; ++r) {
        const uint8_t bits = graphGlyphRow(ch, r);
        for (int k = 0; k < kGraphFontWidth; ++k) {
          // The glyph row's highest used bit is the leftmost column.
          if (!(bits & (1u << (kGraphFontWidth - 1 - k)))) continue;
          for (int a = 0; a < scale; ++a)
            for (int b = 0; b < scale; ++b) put(cx + k * scale + a, top + r * scale + b, colour);
        }
      }
      cx += kGraphFontAdvance * scale;
    }
  }
  int textWidth(const std::u16string& s, TextKind kind) override { return graphTextWidth(s, kind == kTitle ? 2 : 1); }
  void clip(int left, int top, int right, int bottom) override {
    clipL_ = left;
    clipT_ = top;
    clipR_ = right;
    clipB_ = bottom;
  }
  // Unclipping resets the clip to the full image.
  void unclip() override { clip(0, 0, w_ - 1, h_ - 1); }

  // Left public so graphPixels can move the pixels out.
  int w_, h_;
  std::vector<uint32_t> px;

 private:
  // Writes outside the image are ignored.
  void put(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_)
      px[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)] = c;
  }
  int clipL_ = 0, clipT_ = 0, clipR_ = 0, clipB_ = 0;
};

}  // namespace

std::vector<uint32_t> graphPixels(const GraphChart& c, const GraphicTimetable& g, const std::u16string& title,
                                  int& width, int& height, double pixelsPerMinute) {
  // The 1×1 painter only measures the names for the layout.
  RasterPainter measure(1, 1);
  // The line height is the font height plus 3 pixels of spacing.
  const GraphLayout l = graphLayout(c, pixelsPerMinute, graphLabelWidth(c, g, measure), kGraphFontHeight + 3);
  width = l.width;
  height = l.height;
  RasterPainter r(l.width, l.height);
  drawGraph(c, g, title, l, r);
  // Row-major, width × height pixels in the colour form the painter received.
  return std::move(r.px);
}

}  // namespace velk
