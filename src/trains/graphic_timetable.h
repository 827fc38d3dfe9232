// The graphic timetable: the passages of the trains at their places (the
// stops where they halt, the time points and the log points they pass),
// recorded as they run with a bounded history, and the time-distance chart
// drawn from them: time across, places down, every train a line through
// its arrival and departure times. The places of a line, their order and
// the track distances between them are learned from the trains as they
// run. Places are known by name: cells with the same name (the places of
// one time point, the platforms of one station) are one place.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "trains/train_observer.h"

namespace velk {

class TrainSystem;

struct GraphPlace {
  enum Kind { kStop, kTimePoint, kLogPoint };
  int32_t x = 0, y = 0, level = 0;  // the first cell the place was seen at
  std::u16string name;
  Kind kind = kStop;
};

// One stay of a train at a place; times in seconds of the simulation's own
// count (day count × 86400 + second of the day). A train passing a log
// point has arrival = departure.
struct GraphPassage {
  uint32_t homeLine = 0, line = 0;
  int32_t number = 0;
  int place = 0;
  int64_t arrive = 0, depart = -1;  // -1: still there
};

// What the chart draws: the places top to bottom with their distance from
// the first (in cells), the time window, and per train its polyline.
struct GraphChart {
  std::vector<int> places;  // indexes into GraphicTimetable::places()
  std::vector<double> offsets;
  int64_t from = 0, to = 0;
  struct Point {
    int64_t t = 0;
    int row = 0;  // index into places
  };
  struct Run {
    uint32_t homeLine = 0, line = 0;
    int32_t number = 0;
    std::u16string label;                    // the train's line and number
    std::vector<std::vector<Point>> pieces;  // unbroken polylines
  };
  std::vector<Run> runs;
  // The time points' scheduled departures still to come, per row, in the
  // passages' count of seconds (drawn as ticks).
  std::vector<std::vector<int64_t>> ticks;
};

class GraphicTimetable : public TrainObserver {
 public:
  // Registers itself as an observer of the trains.
  explicit GraphicTimetable(TrainSystem& trains);
  ~GraphicTimetable() override;
  GraphicTimetable(const GraphicTimetable&) = delete;
  GraphicTimetable& operator=(const GraphicTimetable&) = delete;

  // Passages older than this (behind the newest time) are dropped.
  int64_t historySeconds = 48 * 3600;

  void cellEntered(const Train& t, const CellPos& from, const CellPos& to, unsigned dirBit) override;
  void trainEvent(const Train& t, const CellPos& at, int kind, int32_t second) override;

  const std::vector<GraphPlace>& places() const { return places_; }
  const std::vector<GraphPassage>& passages() const { return passages_; }
  // The simulation's time now, in the passages' count.
  int64_t now() const;
  // The lines that have passages, in the line table's order.
  std::vector<uint32_t> lines() const;
  // The places of a line in the order its trains pass them (starting at
  // the place its trains were first seen at); empty when none.
  std::vector<int> lineOrder(uint32_t line) const;
  // A place by its name (case and surrounding blanks ignored), -1 when
  // none.
  int placeNamed(std::u16string_view name) const;
  // The track distance in cells between two places as the trains ran it
  // (the shortest learned way), -1 when unknown.
  double distance(int a, int b) const;
  // The chart of the places between two times.
  GraphChart chart(const std::vector<int>& places, int64_t from, int64_t to) const;
  void clear();

 private:
  struct TrainState {
    int lastPlace = -1;
    double cells = 0;  // cells run since it left lastPlace
    int open = -1;     // index of its open passage
    int last = -1;     // index of its latest passage
  };
  int placeAt(int x, int y, int level, GraphPlace::Kind kind);
  void restartIfReloaded();
  // A train arrives at a place and/or leaves it.
  void record(const Train& t, int place, bool arrives, bool leaves);
  void trim();
  TrainSystem& trains_;
  std::vector<GraphPlace> places_;
  std::unordered_map<uint64_t, int> placeIndex_;
  std::vector<GraphPassage> passages_;
  std::unordered_map<uint64_t, TrainState> state_;
  // Per line, the learned steps between places: (from, to) -> distance in
  // cells and how often it was run.
  struct Step {
    double cells = 0;
    int count = 0;
  };
  std::map<uint32_t, std::map<std::pair<int, int>, Step>> steps_;
  std::map<uint32_t, int> firstPlace_;
  uint64_t lastTicks_ = 0;
};

// Layout of a chart on a picture: sizes in pixels.
struct GraphLayout {
  int width = 0, height = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // the plot area
  double xOf(const GraphChart& c, int64_t t) const;
  double yOf(const GraphChart& c, int row) const;
};
// `labelWidth`: the widest place name in pixels (the plot area starts to
// its right); `lineHeight`: the height of a line of lettering.
GraphLayout graphLayout(const GraphChart& c, double pixelsPerMinute = 8.0, int labelWidth = 0, int lineHeight = 14);
// The run whose line passes nearest to a point of the picture (a click),
// as its index into c.runs; -1 when none lies within `reach` pixels.
int graphRunAt(const GraphChart& c, const GraphLayout& l, double x, double y, double reach = 5.0);

// What a chart is drawn with: pixels and their bitmap font here, the
// window's painter with the desktop's fonts in the program.
class GraphPainter {
 public:
  virtual ~GraphPainter() = default;
  enum Align { kLeft, kCentre, kRight };
  enum TextKind { kLabel, kTitle };
  virtual void line(double x1, double y1, double x2, double y2, uint32_t colour, double width) = 0;
  // A text whose middle height is at y, left-aligned, centred or
  // right-aligned at x.
  virtual void text(double x, double y, const std::u16string& s, uint32_t colour, Align align, TextKind kind) = 0;
  virtual int textWidth(const std::u16string& s, TextKind kind) = 0;
  // Lines drawn after this stay within the rectangle (until unclipped).
  virtual void clip(int left, int top, int right, int bottom) = 0;
  virtual void unclip() = 0;
};
// The widest place name of a chart in the painter's lettering.
int graphLabelWidth(const GraphChart& c, const GraphicTimetable& g, GraphPainter& p);
// Draws the chart as laid out (white background assumed).
void drawGraph(const GraphChart& c, const GraphicTimetable& g, const std::u16string& title, const GraphLayout& l,
               GraphPainter& p);

// The chart as an SVG document (its lettering as text elements).
std::string graphSvg(const GraphChart& c, const GraphicTimetable& g, const std::u16string& title,
                     double pixelsPerMinute = 8.0);
// The chart drawn into pixels (0xAARRGGBB, rows from the top) with the
// bitmap font of graphic_timetable_font.h.
std::vector<uint32_t> graphPixels(const GraphChart& c, const GraphicTimetable& g, const std::u16string& title,
                                  int& width, int& height, double pixelsPerMinute = 8.0);

}  // namespace velk
