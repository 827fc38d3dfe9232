// Routing and signalling seen from the trains: switches decided on arrival
// and looked ahead by the path check, reservations through crossings and
// switches, block signals fed by contacts, limits from boards and signals,
// departure signals at stops, and the depot exit condition and contacts.
#include <gtest/gtest.h>

#include <set>

#include "net_port.h"

namespace velk {
namespace {

using test::BlockLoop;
using test::cellKey;
using test::depotTrack;
using test::kX0;
using test::kY;
using test::Line;
using test::NetPort;
using test::runUntil;
using test::Sim;
using test::wordOfForm;
using test::wordWhere;

// A track from depot D (kX0) to the right through a crossing at +6 and a
// facing switch at +9: exit 1 runs on to depot A at +25, exit 2 turns down
// to the right towards depot B.
struct SwitchYard {
  Sim s;
  NetPort port;
  uint32_t line = 0;
  uint16_t d = 0, a = 0, b = 0;
  const int sx = kX0 + 9;
  SwitchYard() {
    const uint16_t h = Sim::form(3, kExitKeep), diag = Sim::form(4, kExitKeep);
    const uint16_t cross = wordOfForm(17);
    const uint16_t facing = wordWhere([](uint16_t v) {
      ExitInfo in = Exit(v, 3), branch = Exit(v, 5);
      return in.kind == 4 && in.exit == kExitKeep && branch.kind == 2 && branch.exit == 2;
    });
    EXPECT_NE(facing, kCellEmpty);
    for (int x = kX0 + 1; x < kX0 + 25; ++x) s.put(x, kY, h);
    s.put(kX0 + 6, kY, cross);
    s.put(sx, kY, facing);
    for (int i = 1; i < 11; ++i) s.put(sx + i, kY + i, diag);
    s.put(kX0, kY, Sim::form(3, kExitKeep, 11));
    s.put(kX0 + 25, kY, Sim::form(3, kExitKeep, 11));
    s.put(sx + 11, kY + 11, Sim::form(4, kExitKeep, 11));
    d = depotTrack(s, kX0, kY, u"D", kTrackOnlyWithTarget);
    a = depotTrack(s, kX0 + 25, kY, u"A", 0);
    b = depotTrack(s, sx + 11, kY + 11, u"B", 0);
    line = s.line(u"L");
    NetPort::Counting c;
    c.w[0] = 2;
    c.w[1] = 1;
    c.w[2] = 0;
    c.c = 3;
    c.bits[0] = directionBit(3);
    c.bits[1] = directionBit(4);
    port.switches[cellKey(sx, kY)] = c;
    s.trains.setInstallations(&port);
  }
  // 1 stored in A, 2 in B, 0 elsewhere.
  int whereStored(const Train& t) const {
    if (!(t.flags & kTrainStored)) return 0;
    if (t.cells[0].x == kX0 + 25) return 1;
    return t.cells[0].x == sx + 11 ? 2 : 0;
  }
};

TEST(Routing, ACountingSwitchSendsTrainsToItsExitsInTurnAsLookedAhead) {
  SwitchYard f;
  std::vector<int> exits;
  for (int k = 1; k <= 6; ++k) {
    Train* t = f.s.train(f.line, k, f.d, 1, 2, 64);
    ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
    ASSERT_TRUE(runUntil(
        f.s, [&] { return (t->flags & kTrainStored) != 0; }, 100 * 120))
        << k;
    exits.push_back(f.whereStored(*t));
  }
  EXPECT_EQ(exits, (std::vector<int>{1, 1, 2, 1, 1, 2}));
  // The path check at the crossing looked through the switch once per
  // train, and the decision on arrival was the answer it had kept.
  for (int k = 1; k <= 6; ++k) {
    std::vector<NetPort::Decision> mine;
    for (const auto& d : f.port.decisions) {
      if (d.number == k) mine.push_back(d);
    }
    ASSERT_EQ(mine.size(), 2u) << k;
    EXPECT_TRUE(mine[0].lookAhead);
    EXPECT_FALSE(mine[1].lookAhead);
    EXPECT_EQ(mine[0].exit, mine[1].exit) << k;
  }
  // Every reservation was used up, none given up.
  EXPECT_EQ(f.port.forgets, 0);
  EXPECT_EQ(f.port.switches.begin()->second.kept, -1);
}

TEST(Routing, AReservationGivenUpAtASwitchForgetsTheRouteKeptThere) {
  SwitchYard f;
  Train* t = f.s.train(f.line, 1, f.d, 1, 2, 64);
  ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
  ASSERT_TRUE(runUntil(
      f.s, [&] { return (t->flags & kTrainReserving) != 0; }, 100 * 60));
  bool throughSwitch = false;
  for (const GridKey& k : t->reservation) throughSwitch |= k.x == f.sx && k.y == kY;
  ASSERT_TRUE(throughSwitch);
  EXPECT_EQ(f.port.switches.begin()->second.kept, 0);
  EXPECT_EQ(f.s.trains.releaseReservationsThrough(kX0 + 40, kY, 0), 0);
  EXPECT_EQ(f.s.trains.releaseReservationsThrough(f.sx, kY, 0), 1);
  EXPECT_FALSE(t->flags & kTrainReserving);
  EXPECT_TRUE(t->reservation.empty());
  EXPECT_EQ(f.port.forgets, 1);
  EXPECT_EQ(f.port.switches.begin()->second.kept, -1);
  for (int x = kX0 + 1; x <= f.sx + 3; ++x) EXPECT_EQ(f.s.world.grid.get(x, kY, 0) & kReservationMark, 0) << x;
  EXPECT_EQ(f.s.trains.releaseReservationsThrough(f.sx, kY, 0), 0);
  // The switch decides anew when the train arrives.
  ASSERT_TRUE(runUntil(
      f.s, [&] { return (t->flags & kTrainStored) != 0; }, 100 * 120));
  EXPECT_EQ(f.whereStored(*t), 1);
}

// Taking control with switch decisions gives up the way reserved through
// the switch (the user sets it now); plain control keeps it.
TEST(Routing, ControlWithSwitchDecisionsGivesUpTheReservation) {
  for (bool decisions : {false, true}) {
    SwitchYard f;
    Train* t = f.s.train(f.line, 1, f.d, 1, 2, 64);
    ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
    ASSERT_TRUE(runUntil(
        f.s, [&] { return (t->flags & kTrainReserving) != 0; }, 100 * 60));
    f.s.trains.takeControl(*t, decisions);
    EXPECT_EQ((t->flags & kTrainManualSwitches) != 0, decisions);
    EXPECT_EQ((t->flags & kTrainReserving) != 0, !decisions) << decisions;
    EXPECT_EQ(t->reservation.empty(), decisions) << decisions;
    if (decisions) {
      for (int x = kX0 + 1; x <= f.sx + 3; ++x) EXPECT_EQ(f.s.world.grid.get(x, kY, 0) & kReservationMark, 0) << x;
      EXPECT_EQ(f.port.switches.begin()->second.kept, -1);
    }
    EXPECT_EQ(f.s.trains.checkInvariants(), "");
  }
}

TEST(Routing, ASwitchWithoutAnExitNowKeepsTheTrainBeforeTheCrossing) {
  SwitchYard f;
  NetPort::Counting& c = f.port.switches.begin()->second;
  c.bits[0] = c.bits[1] = 0x8000;  // no exit can be chosen
  Train* t = f.s.train(f.line, 1, f.d, 1, 2, 64);
  ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
  f.s.seconds(30);
  EXPECT_EQ(f.s.trains.checkInvariants(), "");
  EXPECT_EQ(t->cells[0].x, kX0 + 5);  // before the crossing, which stays free
  EXPECT_TRUE(t->flags & kTrainBlocked);
  EXPECT_FALSE(t->flags & kTrainReserving);
  // Each failed look-ahead forgot what it kept.
  EXPECT_GT(f.port.forgets, 0);
  EXPECT_EQ(c.kept, -1);
  c.bits[0] = directionBit(3);
  c.bits[1] = directionBit(4);
  ASSERT_TRUE(runUntil(
      f.s, [&] { return (t->flags & kTrainStored) != 0; }, 100 * 120));
}

TEST(Routing, AUserPauseAtASwitchLeavesTheTrainWhereItIs) {
  SwitchYard f;
  NetPort::Counting& c = f.port.switches.begin()->second;
  c.bits[0] = c.bits[1] = 0x10000;
  Train* t = f.s.train(f.line, 1, f.d, 1, 2, 64);
  t->flags2 |= 0x8;  // no path checks: the train asks the switch itself
  ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
  f.s.seconds(20);
  EXPECT_EQ(f.s.trains.checkInvariants(), "");
  EXPECT_EQ(t->cells[0].x, f.sx - 1);
  EXPECT_EQ(t->in, Collection::Running);  // not standing blocked
  EXPECT_TRUE(f.s.trains.dispatcher.messages().empty());
  c.bits[0] = directionBit(3);
  c.bits[1] = directionBit(4);
  ASSERT_TRUE(runUntil(
      f.s, [&] { return (t->flags & kTrainStored) != 0; }, 100 * 60));
  EXPECT_NE(f.whereStored(*t), 0);
}

// Two diagonal tracks cross in one cell; three trains from each side pass
// it one at a time.
TEST(Routing, TrainsReservingADiagonalCrossingNeverOverlap) {
  Sim s;
  NetPort port;
  s.trains.setInstallations(&port);
  const uint16_t down = Sim::form(4, kExitKeep), left = Sim::form(6, kExitKeep), cross = wordOfForm(18);
  ASSERT_NE(cross, kCellEmpty);
  for (int i = 1; i < 22; ++i) {
    s.put(kX0 + i, kY + i, down);
    s.put(kX0 + 20 - i, kY + i, left);
  }
  s.put(kX0 + 10, kY + 10, cross);
  s.put(kX0, kY, Sim::form(4, kExitKeep, 11));
  s.put(kX0 + 20, kY, Sim::form(6, kExitKeep, 11));
  s.put(kX0 + 22, kY + 22, Sim::form(4, kExitKeep, 11));
  s.put(kX0 - 2, kY + 22, Sim::form(6, kExitKeep, 11));
  uint16_t a = depotTrack(s, kX0, kY, u"A", kTrackOnlyWithTarget);
  uint16_t b = depotTrack(s, kX0 + 20, kY, u"B", kTrackOnlyWithTarget);
  depotTrack(s, kX0 + 22, kY + 22, u"EA", 0);
  depotTrack(s, kX0 - 2, kY + 22, u"EB", 0);
  uint32_t line = s.line(u"L");
  std::vector<Train*> trains;
  for (int k = 0; k < 6; ++k) {
    trains.push_back(s.train(line, k + 1, k % 2 ? b : a, 1, 3, 64));
    ASSERT_EQ(s.trains.putOnLayout(*trains.back(), 0, 0, false), 0);
  }
  int reserving = 0, waited = 0;
  auto allStored = [&] {
    for (Train* t : trains) {
      if (!(t->flags & kTrainStored)) return false;
    }
    return true;
  };
  for (int i = 0; i < 100 * 600 && !allStored(); ++i) {
    s.ticks(1);
    ASSERT_EQ(s.trains.checkInvariants(), "") << i;
    std::set<uint64_t> reservedCells;
    for (Train* t : trains) {
      if (t->flags & kTrainReserving) ++reserving;
      for (const GridKey& k : t->reservation) {
        EXPECT_TRUE(reservedCells.insert(cellKey(k.x, k.y, k.level)).second);
        EXPECT_EQ(s.trains.trainAt(k.x, k.y, k.level), nullptr);
      }
      if ((t->flags & kTrainBlocked) && t->cells[0].y == kY + 9) ++waited;
    }
  }
  EXPECT_TRUE(allStored());
  EXPECT_GT(reserving, 0);
  EXPECT_GT(waited, 0);
  for (Train* t : trains) EXPECT_EQ(t->cells[0].y, kY + 22) << t->number;
}

TEST(Signals, BlockSignalsKeepTwoTrainsABlockApart) {
  BlockLoop f;
  std::map<uint64_t, int> index;
  for (size_t i = 0; i < f.cells.size(); ++i) index[cellKey(f.cells[i].x, f.cells[i].y)] = static_cast<int>(i);
  for (int tick = 0; tick < 100 * 60 * 20; ++tick) {
    f.s.ticks(1);
    if (tick % 10) continue;
    ASSERT_EQ(f.s.trains.checkInvariants(), "") << tick;
    int holder[3] = {0, 0, 0};
    for (const auto& t : f.s.trains.trains()) {
      for (const CellEntry& e : t->cells) {
        if (!e.covers()) continue;
        int b = f.blockOf[static_cast<size_t>(index.at(cellKey(e.x, e.y)))];
        ASSERT_TRUE(holder[b] == 0 || holder[b] == t->number) << "block " << b << " at tick " << tick;
        holder[b] = t->number;
      }
    }
    for (int c : f.port.occupied) ASSERT_LE(c, 1);
  }
  // The fast train caught up and waited at red, and both went round.
  EXPECT_GT(f.port.stopsShown, 0);
  int laps[3] = {0, 0, 0};
  for (const auto& c : f.port.contacts) {
    if (!(c.code & 6)) continue;  // the depot exits
    bool signal = f.port.signalBlock.count(c.cell) != 0;
    // Signals report as signal elements, contacts as contacts, both passed
    // along their direction.
    EXPECT_EQ(c.code, signal ? 0x12u : 0x14u);
    EXPECT_EQ(c.amount, 1);
    if (signal && f.port.signalBlock.at(c.cell) == 0) ++laps[c.filter.number];
  }
  EXPECT_GE(laps[1], 3);
  EXPECT_GE(laps[2], 3);
}

TEST(Signals, BoardsAndSignalsLimitTheSpeed) {
  const uint16_t board = Sim::form(3, kExitKeep, 15), mainSignal = 448 + 3;
  ASSERT_EQ(Exit(mainSignal, 3).kind, 21);
  struct Case {
    const char* what;
    uint16_t word;
    int aspect;
    int32_t value;
    int32_t speedAfter;  // 0: the train stands before the cell
  } cases[] = {
      {"a 40 km/h board", board, 11, 40000, 40000},
      {"a main signal passing with a speed to keep", mainSignal, 2, 30000, 30000},
      {"a signal cell without its element", mainSignal, 11, 0, 100000},
      {"a main signal showing stop", mainSignal, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Line f(c.word);
    f.port.boards[cellKey(kX0 + 10, kY)] = c.value;
    f.port.aspectAnswer = c.aspect;
    f.port.aspectSpeed = c.value;
    Train* t = f.start(1);
    int32_t maxSeen = 0;
    for (int i = 0; i < 100 * 30; ++i) {
      f.s.ticks(1);
      if (t->cells[0].x > kX0 + 12 && !(t->flags & kTrainStored)) maxSeen = std::max(maxSeen, t->speed);
    }
    EXPECT_EQ(f.s.trains.checkInvariants(), "");
    if (c.speedAfter == 0) {
      EXPECT_EQ(t->cells[0].x, kX0 + 9);
      EXPECT_TRUE(t->flags & kTrainBlocked);
    } else {
      EXPECT_EQ(maxSeen, c.speedAfter);
    }
  }
}

TEST(Signals, DepartureSignalAnswersAtAStop) {
  const uint16_t stopWord = Sim::form(3, kExitKeep, 6);
  struct Case {
    std::vector<int> answers;
    int32_t speed;
    size_t asked;
    int32_t limitSignal, limitSignal2;
  } cases[] = {
      {{5, 5, 0}, 0, 3, 0, 0},       // red twice, then go
      {{5, 2}, 20000, 2, 20000, 0},  // go with a limit
      {{3}, 30000, 1, 0, 30000},     // go with a speed to keep
      {{12}, 0, 1, 0, 0},            // a contact: go
      {{11}, 0, 1, 0, 0},            // no signal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.front());
    Line f(stopWord);
    f.port.stops[cellKey(kX0 + 10, kY)] = 5;
    f.port.departures = c.answers;
    f.port.departureSpeed = c.speed;
    Train* t = f.start(1);
    ASSERT_TRUE(runUntil(
        f.s, [&] { return (t->flags & kTrainHalted) != 0; }, 100 * 30));
    ASSERT_TRUE(runUntil(
        f.s, [&] { return t->cells[0].x > kX0 + 11; }, 100 * 60));
    EXPECT_EQ(f.port.departuresAsked, c.asked);
    EXPECT_EQ(t->limitSignal, c.limitSignal);
    EXPECT_EQ(t->limitSignal2, c.limitSignal2);
    EXPECT_FALSE(t->flags & kTrainHalted);
  }
}

TEST(Depots, TheExitConditionHoldsATrainAndItsContactsCount) {
  Line f;
  f.s.trains.depots.track(f.d, 1)->condition = {1};
  f.port.condition = 2;
  Train* t = f.start(1, 3, 32);
  f.s.seconds(10);
  EXPECT_TRUE(t->flags & kTrainAtExit);
  EXPECT_TRUE(f.port.contacts.empty());
  f.port.condition = 3;
  ASSERT_TRUE(runUntil(
      f.s, [&] { return (t->flags & kTrainStored) != 0; }, 100 * 60));
  ASSERT_EQ(f.port.contacts.size(), 2u);
  const auto& out = f.port.contacts[0];
  EXPECT_EQ(out.code, 0x30u);
  EXPECT_EQ(out.cell, cellKey(kX0, kY));
  EXPECT_EQ(out.filter.targetDepot, f.d);
  EXPECT_EQ(out.filter.targetTrack, 1);
  EXPECT_EQ(out.amount, 3);
  const auto& in = f.port.contacts[1];
  EXPECT_EQ(in.code, 0x10u);
  EXPECT_EQ(in.filter.targetDepot, f.e);
  EXPECT_EQ(in.cell, cellKey(kX0 + 40, kY));

  // A condition that cannot be evaluated lets the train go without the
  // contact; a track without a condition triggers it.
  for (int value : {0, -1}) {
    Line g;
    if (value == 0) g.s.trains.depots.track(g.d, 1)->condition = {1};
    g.port.condition = 0;
    Train* u = g.start(1);
    ASSERT_TRUE(runUntil(
        g.s, [&] { return u->cells[0].x > kX0 + 5; }, 100 * 30));
    EXPECT_EQ(g.port.contacts.size(), value == 0 ? 0u : 1u);
  }
}

TEST(Signals, ContactsFireOncePerTrainOrOncePerVehicleGroup) {
  // A contact along the way (code 0x04 + 0x10) and one against it (0x04 +
  // 0x08).
  for (uint16_t word : {uint16_t(392 + 3), uint16_t(392 + 2)}) {
    for (int answer : {0, 256}) {
      SCOPED_TRACE(testing::Message() << word << " " << answer);
      Line f(word);
      f.port.contactAnswer = answer;
      Train* t = f.start(1, 4, 32);
      ASSERT_TRUE(runUntil(
          f.s, [&] { return t->cells[0].x > kX0 + 20; }, 100 * 60));
      std::vector<NetPort::ContactCall> calls;
      for (const auto& c : f.port.contacts) {
        if (c.code & 6) calls.push_back(c);  // not the depot's exit contact
      }
      EXPECT_EQ(calls.size(), answer ? 4u : 1u);
      for (const auto& c : calls) {
        EXPECT_EQ(c.code, word == 392 + 3 ? 0x14u : 0x0Cu);
        EXPECT_EQ(c.amount, 1);
        EXPECT_EQ(c.cell, cellKey(kX0 + 10, kY));
      }
      for (const CellEntry& e : t->cells) EXPECT_EQ(e.flags & 0x80, 0);
    }
  }
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

using test::cellKey;
using test::depotTrack;
using test::kX0;
using test::kY;
using test::NetPort;
using test::runUntil;
using test::Sim;
using test::wordOfForm;
using test::wordWhere;

// A track one level below the surface with a crossing at +8 and the foot of
// a ramp at +10; the ramp's upper piece continues on the surface to a depot.
TEST(Routing, ARampUpIsWalkedAndPassedOnTheLevelAbove) {
  Sim s;
  NetPort port;
  s.trains.setInstallations(&port);
  const uint16_t h = Sim::form(3, kExitKeep);
  const uint16_t foot = wordWhere([](uint16_t v) { return Exit(v, 3).kind == 18 && Exit(v, 3).exit == kExitKeep; });
  const uint16_t upper = wordWhere([](uint16_t v) { return Exit(v, 3).kind == 17 && Exit(v, 3).exit == kExitKeep; });
  ASSERT_NE(foot, kCellEmpty);
  ASSERT_NE(upper, kCellEmpty);
  for (int x = kX0 + 1; x < kX0 + 10; ++x) s.world.grid.set(x, kY, -1, h);
  s.world.grid.set(kX0 + 8, kY, -1, wordOfForm(17));
  s.world.grid.set(kX0 + 10, kY, -1, foot);
  s.world.grid.set(kX0 + 10, kY, 0, upper);
  for (int x = kX0 + 11; x < kX0 + 30; ++x) s.put(x, kY, h);
  s.world.grid.set(kX0, kY, -1, Sim::form(3, kExitKeep, 11));
  s.put(kX0 + 30, kY, Sim::form(3, kExitKeep, 11));
  ASSERT_EQ(s.trains.createDepotTrack(kX0, kY, -1, 1, u"Low"), 0);
  uint16_t low = static_cast<uint16_t>(s.trains.depots.find(u"Low", 1));
  s.trains.depots.track(low, 1)->options = kTrackOnlyWithTarget;
  depotTrack(s, kX0 + 30, kY, u"Top", 0);
  Train* t = s.train(s.line(u"L"), 1, low, 1, 2, 64);
  ASSERT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
  std::vector<GridKey> reserved;
  ASSERT_TRUE(runUntil(
      s,
      [&] {
        if (reserved.empty() && (t->flags & kTrainReserving)) reserved = t->reservation;
        return (t->flags & kTrainStored) != 0;
      },
      100 * 60));
  EXPECT_EQ(t->cells[0].x, kX0 + 30);
  EXPECT_EQ(t->cells[0].level, 0);
  // The reservation from the crossing went up the ramp.
  ASSERT_FALSE(reserved.empty());
  bool upperReserved = false, footReserved = false;
  for (const GridKey& k : reserved) {
    upperReserved |= k.x == kX0 + 10 && k.level == 0;
    footReserved |= k.x == kX0 + 10 && k.level == -1;
  }
  EXPECT_TRUE(upperReserved);
  EXPECT_FALSE(footReserved);
  for (const DispatcherMessage& m : s.trains.dispatcher.messages()) EXPECT_NE(m.kind, 6);
}

TEST(Routing, ATrainSentToADepotWhileReservingLooksForItsWayAnew) {
  // The yard of the switch tests, built again here in short: a crossing at
  // +6 and a counting switch at +9.
  Sim s;
  NetPort port;
  const uint16_t h = Sim::form(3, kExitKeep);
  const uint16_t facing = wordWhere([](uint16_t v) {
    ExitInfo in = Exit(v, 3), branch = Exit(v, 5);
    return in.kind == 4 && in.exit == kExitKeep && branch.kind == 2 && branch.exit == 2;
  });
  for (int x = kX0 + 1; x < kX0 + 25; ++x) s.put(x, kY, h);
  s.put(kX0 + 6, kY, wordOfForm(17));
  s.put(kX0 + 9, kY, facing);
  s.put(kX0, kY, Sim::form(3, kExitKeep, 11));
  s.put(kX0 + 25, kY, Sim::form(3, kExitKeep, 11));
  uint16_t d = depotTrack(s, kX0, kY, u"D", kTrackOnlyWithTarget);
  uint16_t a = depotTrack(s, kX0 + 25, kY, u"A", kTrackOnlyWithTarget);
  NetPort::Counting c;
  c.w[0] = 1;
  c.w[1] = 0;
  c.c = 1;
  c.bits[0] = directionBit(3);
  c.bits[1] = directionBit(4);
  port.switches[cellKey(kX0 + 9, kY)] = c;
  s.trains.setInstallations(&port);
  uint32_t line = s.line(u"L");
  Train* t = s.train(line, 1, d, 1, 2, 64);
  t->homeDepot = a;
  ASSERT_EQ(s.trains.putOnLayout(*t, d, 1, false), 0);
  ASSERT_TRUE(runUntil(
      s, [&] { return (t->flags & kTrainReserving) != 0; }, 100 * 60));
  const size_t before = port.decisions.size();
  s.trains.sendToDepot(*t, 0);
  EXPECT_TRUE(t->flags & kTrainTarget);
  EXPECT_EQ(port.forgets, 1);               // the old reservation was given up
  EXPECT_TRUE(t->flags & kTrainReserving);  // and a new one made at once
  ASSERT_EQ(port.decisions.size(), before + 1);
  EXPECT_TRUE(port.decisions.back().lookAhead);
  EXPECT_EQ(s.trains.checkInvariants(), "");
  ASSERT_TRUE(runUntil(
      s, [&] { return (t->flags & kTrainStored) != 0; }, 100 * 60));
  EXPECT_EQ(t->cells[0].x, kX0 + 25);
}

}  // namespace
}  // namespace velk
