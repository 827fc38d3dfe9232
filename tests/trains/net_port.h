// A model of the installations for the routing tests: counting switches
// that keep a looked-ahead answer, block signals driven by contacts, stops
// with departure signals, speed boards, depot exit conditions and reversing
// points, each answering the train movement's questions as the installation
// modules do.
#pragma once
#include <functional>
#include <map>
#include <vector>

#include "sim_fixture.h"

namespace velk::test {

inline uint64_t cellKey(int x, int y, int level = 0) { return gridKey(x, y, level); }

// The first track word (kind offset 0) whose exits satisfy `fits`.
inline uint16_t wordWhere(const std::function<bool(uint16_t)>& fits) {
  for (uint16_t v = 0; v < 512; ++v) {
    if (FormIndex(v) != 0 && fits(v)) return v;
  }
  return kCellEmpty;
}

inline uint16_t wordOfForm(int form) {
  return wordWhere([&](uint16_t v) { return FormIndex(v) == form; });
}

struct NetPort : InstallationPort {
  // Counting switches: weights per exit, the counter, the exit direction
  // bits and an answer kept for an arriving train (-1 none).
  struct Counting {
    int w[3] = {1, 1, 0};
    int c = 2;
    uint32_t bits[3] = {0, 0, 0};
    int kept = -1;
  };
  std::map<uint64_t, Counting> switches;
  struct Decision {
    int32_t number;
    int exit;
    bool lookAhead;
  };
  std::vector<Decision> decisions;
  int forgets = 0;

  int pick(const Counting& s) const {
    if (s.w[1] + s.w[2] < s.c) return 0;
    return s.w[2] < s.c ? 1 : 2;
  }
  uint32_t switchFacing(int x, int y, int level, int, unsigned, const TrainFilter& f, int32_t& limit) override {
    limit = 0;
    auto it = switches.find(cellKey(x, y, level));
    if (it == switches.end()) return 0;
    Counting& s = it->second;
    int e = s.kept >= 0 ? s.kept : pick(s);
    s.kept = -1;
    s.c = s.c == 1 ? s.w[0] + s.w[1] + s.w[2] : s.c - 1;
    decisions.push_back({f.number, e + 1, false});
    return s.bits[e];
  }
  uint32_t switchLookAhead(int x, int y, int level, int, unsigned, const TrainFilter& f, bool remember,
                           int32_t& limit) override {
    limit = 0;
    auto it = switches.find(cellKey(x, y, level));
    if (it == switches.end()) return 0;
    Counting& s = it->second;
    int e = s.kept >= 0 ? s.kept : pick(s);
    s.kept = remember ? e : -1;
    decisions.push_back({f.number, e + 1, true});
    return s.bits[e];
  }
  void forgetRoute(int x, int y, int level) override {
    ++forgets;
    auto it = switches.find(cellKey(x, y, level));
    if (it != switches.end()) it->second.kept = -1;
  }

  // Blocks: a main signal shows stop while the block behind it is occupied;
  // contacts passed along their direction add (+b+1) to or remove (-(b+1))
  // from block b.
  std::map<uint64_t, int> signalBlock;
  std::map<uint64_t, std::vector<int>> contactRefs;
  std::vector<int> occupied;
  int stopsShown = 0;
  struct ContactCall {
    uint64_t cell;
    unsigned code;
    int amount;
    TrainFilter filter;
  };
  std::vector<ContactCall> contacts;
  int contactAnswer = -1;  // >= 0: answer every contact with this
  int mainAspect(int x, int y, int level, unsigned, const TrainFilter&, int32_t& speed) override {
    speed = 0;
    auto it = signalBlock.find(cellKey(x, y, level));
    if (it == signalBlock.end()) {
      speed = aspectSpeed;
      return aspectAnswer;
    }
    if (occupied[static_cast<size_t>(it->second)] > 0) {
      ++stopsShown;
      return 0;
    }
    return 1;
  }
  int aspectAnswer = 11;
  int32_t aspectSpeed = 0;
  int contact(int x, int y, int level, unsigned code, int amount, const TrainFilter& f) override {
    contacts.push_back({cellKey(x, y, level), code, amount, f});
    if (contactAnswer >= 0) return contactAnswer;
    auto it = contactRefs.find(cellKey(x, y, level));
    if (it == contactRefs.end()) return 7;
    if (!(code & 0x10)) return 0;  // against the element
    for (int r : it->second) occupied[static_cast<size_t>(std::abs(r) - 1)] += r > 0 ? 1 : -1;
    return 0;
  }

  // Stops: a dwell per cell, and the departure signal's answers in turn
  // (the last one repeats).
  std::map<uint64_t, int32_t> stops;
  std::vector<int> departures{11};
  int32_t departureSpeed = 0;
  size_t departuresAsked = 0;
  bool stop(int x, int y, int level, unsigned, const TrainFilter&, int32_t& dwell, int32_t& limit) override {
    limit = -1;
    auto it = stops.find(cellKey(x, y, level));
    dwell = it == stops.end() ? 0 : it->second;
    return it != stops.end();
  }
  int departure(int, int, int, unsigned, const TrainFilter&, int32_t& speed) override {
    speed = departureSpeed;
    int r = departures[std::min(departuresAsked, departures.size() - 1)];
    ++departuresAsked;
    return r;
  }

  std::map<uint64_t, int32_t> boards;
  int32_t speedLimit(int x, int y, int level, unsigned, const TrainFilter&) override {
    auto it = boards.find(cellKey(x, y, level));
    return it == boards.end() ? -1 : it->second;
  }

  int condition = 0;
  int conditionValue(const std::vector<uint32_t>&) override { return condition; }

  // Reversing points: the action word and values per cell.
  struct Point {
    uint32_t action;
    ReversingValues values;
    int uses = 1;  // trains it acts on; then it lets them pass
  };
  std::map<uint64_t, Point> points;
  uint32_t reversingPoint(int x, int y, int level, unsigned, const TrainFilter&, ReversingValues& v) override {
    auto it = points.find(cellKey(x, y, level));
    if (it == points.end() || it->second.uses <= 0) return 0;
    --it->second.uses;
    v = it->second.values;
    return it->second.action;
  }
};

constexpr int kY = 16384;
constexpr int kX0 = 16000;

inline uint16_t depotTrack(Sim& s, int x, int y, const char16_t* name, uint32_t options, uint32_t direction = 0) {
  EXPECT_EQ(s.trains.createDepotTrack(x, y, 0, 1, name), 0) << static_cast<char>(name[0]);
  uint16_t id = static_cast<uint16_t>(s.trains.depots.find(name, 1));
  DepotTrack* t = s.trains.depots.track(id, 1);
  t->options = options;
  if (direction) t->direction = direction;
  return id;
}

// Runs until `done` or the guard; the invariants are checked every tick.
inline bool runUntil(Sim& s, const std::function<bool()>& done, int guardTicks) {
  for (int i = 0; i < guardTicks; ++i) {
    if (done()) return true;
    s.ticks(1);
    std::string e = s.trains.checkInvariants();
    EXPECT_EQ(e, "") << "tick " << s.trains.ticks();
    if (!e.empty()) return false;
  }
  return done();
}

// A straight track from depot D at kX0 with one installation cell at +10
// and a depot E at its end (+40) taking the trains in.
struct Line {
  Sim s;
  NetPort port;
  uint32_t line = 0;
  uint16_t d = 0, e = 0;
  explicit Line(uint16_t at10 = kCellEmpty, int length = 40) {
    for (int x = kX0 + 1; x < kX0 + length; ++x) s.put(x, kY, Sim::form(3, kExitKeep));
    if (at10 != kCellEmpty) s.put(kX0 + 10, kY, at10);
    s.put(kX0, kY, Sim::form(3, kExitKeep, 11));
    s.put(kX0 + length, kY, Sim::form(3, kExitKeep, 11));
    d = depotTrack(s, kX0, kY, u"D", kTrackOnlyWithTarget);
    e = depotTrack(s, kX0 + length, kY, u"E", 0);
    line = s.line(u"L");
    s.trains.setInstallations(&port);
  }
  Train* start(int number, int vehicles = 2, int length = 64, int32_t speed = 100000) {
    Train* t = s.train(line, number, d, 1, vehicles, length, speed);
    EXPECT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
    return t;
  }
};

// A loop with three block signals; each signal counts its block in, and a
// contact seven cells behind it counts the block before it out.
struct BlockLoop {
  Sim s;
  NetPort port;
  std::vector<GridKey> cells;  // in travel order
  std::vector<int> blockOf;
  uint32_t line = 0;
  static constexpr int kW = 30, kH = 8;
  // With `shuttle` a vertical track crosses the loop's top and bottom rows
  // at +8 and a short train shuttles along it between two buffer stops.
  explicit BlockLoop(bool shuttle = false) {
    const int x0 = kX0, y0 = kY;
    for (int x = x0 + 1; x < x0 + kW - 1; ++x) cells.push_back({x, y0 + kH - 1, 0});
    cells.push_back({x0 + kW - 1, y0 + kH - 1, 0});
    for (int y = y0 + kH - 2; y > y0; --y) cells.push_back({x0 + kW - 1, y, 0});
    cells.push_back({x0 + kW - 1, y0, 0});
    for (int x = x0 + kW - 2; x > x0; --x) cells.push_back({x, y0, 0});
    cells.push_back({x0, y0, 0});
    for (int y = y0 + 1; y < y0 + kH - 1; ++y) cells.push_back({x0, y, 0});
    cells.push_back({x0, y0 + kH - 1, 0});
    // Direction code of travel through each cell, and the way out of it.
    auto dirAt = [&](size_t i) {
      const GridKey& a = cells[i];
      const GridKey& b = cells[(i + 1) % cells.size()];
      return directionCodeOf(b.x - a.x, b.y - a.y);
    };
    for (size_t i = 0; i < cells.size(); ++i) {
      int in = dirAt((i + cells.size() - 1) % cells.size()), out = dirAt(i);
      s.put(cells[i].x, cells[i].y, Sim::form(in, in == out ? kExitKeep : out));
    }
    const int signalsAt[3] = {2, 26, 50};
    blockOf.assign(cells.size(), 2);
    port.occupied = {1, 1, 0};
    for (int k = 0; k < 3; ++k) {
      for (int i = signalsAt[k]; i < (k < 2 ? signalsAt[k + 1] : static_cast<int>(cells.size())); ++i)
        blockOf[static_cast<size_t>(i)] = k;
      const GridKey& sc = cells[static_cast<size_t>(signalsAt[k])];
      const GridKey& cc = cells[static_cast<size_t>(signalsAt[k] + 7)];
      int d = dirAt(static_cast<size_t>(signalsAt[k])), dc = dirAt(static_cast<size_t>(signalsAt[k] + 7));
      uint16_t sw = static_cast<uint16_t>(448 + d), cw = static_cast<uint16_t>(392 + dc);
      EXPECT_EQ(Exit(sw, d).kind, 21);
      EXPECT_EQ(Exit(cw, dc).kind, 12);
      s.put(sc.x, sc.y, sw);
      s.put(cc.x, cc.y, cw);
      port.signalBlock[cellKey(sc.x, sc.y)] = k;
      port.contactRefs[cellKey(sc.x, sc.y)] = {k + 1};
      port.contactRefs[cellKey(cc.x, cc.y)] = {-((k + 2) % 3 + 1)};
    }
    // Depot tracks in block 0 (bottom, leaving right) and block 1 (top,
    // leaving left); trains only pass them.
    const GridKey& d0 = cells[12];
    const GridKey& d1 = cells[40];
    s.put(d0.x, d0.y, Sim::form(3, kExitKeep, 11));
    s.put(d1.x, d1.y, Sim::form(2, kExitKeep, 11));
    uint16_t a = depotTrack(s, d0.x, d0.y, u"B0", kTrackOnlyWithTarget);
    uint16_t b = depotTrack(s, d1.x, d1.y, u"B1", kTrackOnlyWithTarget, 4);
    line = s.line(u"L");
    s.trains.setInstallations(&port);
    if (shuttle) {
      const int x = x0 + 8;
      const uint16_t cross = wordOfForm(17);
      for (int y = y0 - 5; y < y0 + 13; ++y) s.put(x, y, Sim::form(1, kExitKeep));
      s.put(x, y0, cross);
      s.put(x, y0 + kH - 1, cross);
      s.put(x, y0 - 6, wordWhere([](uint16_t v) { return Exit(v, 0).kind == 14; }));
      s.put(x, y0 + 13, wordWhere([](uint16_t v) { return Exit(v, 1).kind == 14; }));
      s.put(x, y0 + 10, Sim::form(1, kExitKeep, 11));
      uint16_t sd = depotTrack(s, x, y0 + 10, u"S", kTrackOnlyWithTarget);
      Train* t = s.train(line, 3, sd, 1, 2, 32, 80000);
      EXPECT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
    }
    Train* slow = s.train(line, 1, a, 1, 3, 32, 50000);
    Train* fast = s.train(line, 2, b, 1, 3, 32, 150000);
    EXPECT_EQ(s.trains.putOnLayout(*slow, 0, 0, false), 0);
    EXPECT_EQ(s.trains.putOnLayout(*fast, 0, 0, false), 0);
  }
};

}  // namespace velk::test
