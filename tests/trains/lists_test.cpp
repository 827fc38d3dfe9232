/*
 * Tests for halt and wait queues, stop and continue commands, timetable calls and departures, the
 * line and depot tables, and dispatcher messages. The Rows fixture lays out parallel horizontal
 * tracks two rows apart, each with a depot cell, a stop and one stored train. StopPort and
 * RedSignal answer the simulation's stop and departure questions. Most tests step the Sim one tick
 * at a time, count a whole second each time clock.hundredths comes back to 0, and call
 * checkInvariants after the steps. The later tests drive LineTable, Depots and Dispatcher directly
 * with no layout.
 */
#include <gtest/gtest.h>

#include "sim/time_word.h"
#include "sim_fixture.h"

namespace velk {
namespace {

using test::Sim;

// Row r lies at y = kY + 2r, so rows run at 16384, 16386, 16388 and so on, with an empty row
// between each pair.
constexpr int kY = 16384;
constexpr int kX0 = 16000;

// Stops that answer a dwell per track row.
struct StopPort : InstallationPort {
  std::map<int, int32_t> dwellByRow;
  // Only rows present in the map halt a train. Other rows answer false with dwell 0. The limit is
  // always -1, and the other arguments are ignored.
  bool stop(int, int y, int, unsigned, const TrainFilter&, int32_t& dwell, int32_t& limit) override {
    auto it = dwellByRow.find(y);
    dwell = it == dwellByRow.end() ? 0 : it->second;
    limit = -1;
    return it != dwellByRow.end();
  }
};

// Parallel horizontal tracks, each with a depot track at kX0 and a stop at
// kX0 + 10.
struct Rows {
  Sim s;
  uint32_t line = 0;
  std::vector<Train*> trains;
  explicit Rows(int rows, int length = 60) {
    uint16_t stopWord = Sim::form(3, kExitKeep, 6);
    EXPECT_NE(stopWord, kCellEmpty);
    line = s.line(u"L");
    for (int r = 0; r < rows; ++r) {
      int y = kY + 2 * r;
      // Plain track runs from kX0+1 to kX0+length-1. The stop word then replaces the plain cell at
      // kX0+10, and the depot cell is laid at kX0.
      for (int x = kX0 + 1; x < kX0 + length; ++x) s.put(x, y, Sim::form(3, kExitKeep));
      s.put(kX0 + 10, y, stopWord);
      s.put(kX0, y, Sim::form(3, kExitKeep, 11));
      // Depot names are "D" plus a letter per row: DA, DB, DC for three rows.
      std::u16string name = u"D" + std::u16string(1, static_cast<char16_t>(u'A' + r));
      EXPECT_EQ(s.trains.createDepotTrack(kX0, y, 0, 1, name), 0);
      uint16_t d = static_cast<uint16_t>(s.trains.depots.find(name, 1));
      // Setting kTrackOnlyWithTarget on every home track makes the trains run out from
      // putOnLayout, not from the depot on their own.
      s.trains.depots.track(d, 1)->options = kTrackOnlyWithTarget;
      trains.push_back(s.train(line, r + 1, d, 1));
    }
  }
};

TEST(Queues, HaltQueueServesEachTrainInTheSecondAfterItsDwell) {
  Rows f(3);
  StopPort port;
  port.dwellByRow = {{kY, 5}, {kY + 2, 5}, {kY + 4, 3}};
  f.s.trains.setInstallations(&port);
  for (Train* t : f.trains) ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
  std::map<Train*, int> queued, served;
  int second = 0;
  // queued records the first second a train is seen halted, and served records the first later
  // second it is no longer halted. The expected differences are the dwell plus one (5 → 6, 3 → 4),
  // so each train is served in the second after its dwell ends.
  for (int i = 0; i < 3000; ++i) {
    f.s.ticks(1);
    if (f.s.clock.hundredths == 0) ++second;
    for (Train* t : f.trains) {
      if ((t->flags & kTrainHalted) && !queued.count(t)) queued[t] = second;
      if (queued.count(t) && !(t->flags & kTrainHalted) && !served.count(t)) served[t] = second;
    }
    ASSERT_EQ(f.s.trains.checkInvariants(), "");
  }
  ASSERT_EQ(served.size(), 3u);
  EXPECT_EQ(served[f.trains[0]] - queued[f.trains[0]], 6);
  EXPECT_EQ(served[f.trains[1]] - queued[f.trains[1]], 6);
  EXPECT_EQ(served[f.trains[2]] - queued[f.trains[2]], 4);
}

TEST(Queues, ATrainTakenFromTheMiddleHandsItsDelayOn) {
  Rows f(3);
  StopPort port;
  port.dwellByRow = {{kY, 7}, {kY + 2, 7}, {kY + 4, 7}};
  f.s.trains.setInstallations(&port);
  for (Train* t : f.trains) ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
  std::map<Train*, int> queued, served;
  int second = 0;
  bool stopped = false;
  for (int i = 0; i < 3000; ++i) {
    f.s.ticks(1);
    if (f.s.clock.hundredths == 0) ++second;
    for (Train* t : f.trains) {
      if ((t->flags & kTrainHalted) && !queued.count(t)) queued[t] = second;
      // A stopped train is not counted as served, which is why train 1 never appears in served.
      if (queued.count(t) && !(t->flags & (kTrainHalted | kTrainStopped)) && !served.count(t)) served[t] = second;
    }
    // Once all three wait, the second one is stopped by the user.
    if (!stopped && queued.size() == 3) {
      ASSERT_EQ(f.s.trains.stop(*f.trains[1]), 0);
      stopped = true;
    }
    ASSERT_EQ(f.s.trains.checkInvariants(), "");
  }
  // Trains 0 and 2 still come out at 7 + 1 seconds after the middle train left the queue, so
  // removing train 1 did not shorten or lengthen their waits.
  EXPECT_EQ(served[f.trains[0]] - queued[f.trains[0]], 8);
  EXPECT_EQ(served[f.trains[2]] - queued[f.trains[2]], 8);
  EXPECT_FALSE(served.count(f.trains[1]));
  EXPECT_EQ(f.trains[1]->in, Collection::None);
}

TEST(Commands, StopAndContinueAtADepotExitKeepTheTrainInOneCollection) {
  Rows f(1);
  Train* a = f.trains[0];
  Train* b = f.s.train(f.line, 9, a->homeDepot, 1);
  ASSERT_EQ(f.s.trains.putOnLayout(*a, 0, 0, false), 0);
  ASSERT_EQ(f.s.trains.putOnLayout(*b, 0, 0, false), 0);
  f.s.ticks(30);  // a has taken the exit cell, b waits behind it
  ASSERT_EQ(b->flags & kTrainAtExit, kTrainAtExit);
  ASSERT_EQ(f.s.trains.stop(*b), 0);
  // Stopping a train that is already stopped returns 1 and changes nothing.
  EXPECT_EQ(f.s.trains.stop(*b), 1);
  EXPECT_EQ(b->in, Collection::None);
  ASSERT_EQ(f.s.trains.checkInvariants(), "");
  ASSERT_EQ(f.s.trains.continueTrain(*b), 0);
  // Continuing puts the train waiting at the exit back in Bucket, and the 3000 ticks after that
  // check that it leaves the exit and runs on past kX0+3.
  EXPECT_EQ(b->in, Collection::Bucket);
  for (int i = 0; i < 3000; ++i) {
    f.s.ticks(1);
    ASSERT_EQ(f.s.trains.checkInvariants(), "") << i;
  }
  EXPECT_FALSE(b->flags & kTrainAtExit);
  EXPECT_GT(b->cells[0].x, kX0 + 3);
}

TEST(Timetable, CallsFireOnTheirDaysAtTheirMinuteAndTheFirstEntryWins) {
  for (int day : {3, 6}) {
    Rows f(1, 2000);
    Train* t = f.trains[0];
    // A second depot for the second call entry.
    f.s.put(kX0 + 1500, kY, Sim::form(3, kExitKeep, 11));
    ASSERT_EQ(f.s.trains.createDepotTrack(kX0 + 1500, kY, 0, 1, u"Other"), 0);
    uint16_t other = static_cast<uint16_t>(f.s.trains.depots.find(u"Other", 1));
    // Both entries fall at 7:30, but calls[0] names depot 0 and calls[1] names Other. The target
    // coming out as the home depot shows that the first entry won.
    t->calls[0] = {makeTime(0x1F, 7, 30), 0, 0};
    t->calls[1] = {makeTime(0x1F, 7, 30), other, 1};
    ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
    // The clock starts at 7:29:30. After 20 s (7:29:50) no call has fired. After 40 s (7:30:10) a
    // call has fired on day 3, and on day 6 none does.
    f.s.clock.setClock(day, 7, 29, 30, false);
    f.s.seconds(20);
    ASSERT_FALSE(t->flags & kTrainTarget);
    f.s.seconds(20);
    if (day == 3) {
      EXPECT_TRUE(t->flags & kTrainTarget);
      EXPECT_EQ(t->targetDepot, t->homeDepot);
    } else {
      EXPECT_FALSE(t->flags & kTrainTarget);
    }
  }
}

TEST(Timetable, ADepartureTakesTheTrainOutAndItsDepotTakesItBack) {
  Rows f(1, 40);
  Train* t = f.trains[0];
  // A loop would bring it round; here the track ends, so the train reverses
  // at a buffer stop and comes back to its depot.
  f.s.put(kX0 + 39, kY, Sim::form(3, kExitNone, 14));
  // Clearing the options removes the kTrackOnlyWithTarget set by Rows, so the timetable departure
  // can take the train out.
  f.s.trains.depots.track(t->homeDepot, 1)->options = 0;
  t->departures[0] = {makeTime(kEveryDay, 0, 2), 0, 0};
  f.s.seconds(150);
  EXPECT_TRUE(t->flags & kTrainAtExit || t->in == Collection::Running);
  f.s.seconds(200);
  EXPECT_TRUE(t->flags & kTrainStored);  // back in after the turn
  EXPECT_EQ(f.s.trains.checkInvariants(), "");
}

TEST(Lines, TableRules) {
  LineTable lines;
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(lines.create(u"S1", 0, &a), 0);
  ASSERT_EQ(lines.create(u"S2", 0, &b), 0);
  ASSERT_EQ(lines.create(u"S0", 0, &c), 0);
  struct Case {
    const char16_t* name;
    int result;
  } cases[] = {
      {u"s1", 2},           {u"  S1", 2},   {u"", 3}, {u"   ", 3}, {u"A;B", 4}, {u"A,B", 4}, {u"ABCDEFGHIJKLM", 5},
      {u"ABCDEFGHIJKL", 0}, {u"A\u2019", 4}};
  for (const Case& k : cases) EXPECT_EQ(lines.create(k.name, 0), k.result) << std::string(k.name, k.name + 3);
  EXPECT_EQ(lines.find(u" s2"), static_cast<int32_t>(b));
  // find ignores case and leading spaces as create does, and gives -2 for a name with a refused
  // character.
  EXPECT_EQ(lines.find(u"A;"), -2);
  // Moving the first line up puts it at the end.
  ASSERT_EQ(lines.renameMove(a, u"", -1), 0);
  EXPECT_EQ(lines.idAt(lines.count() - 1), a);
  EXPECT_EQ(lines.compare(b, a), 1);
  std::u16string name;
  // Index 0 gives "*" with result 2, and an unknown index gives "?" with result 1.
  EXPECT_EQ(lines.name(0, name), 2);
  EXPECT_EQ(name, u"*");
  EXPECT_EQ(lines.name(999, name), 1);
  EXPECT_EQ(name, u"?");
}

TEST(Lines, IdsWrapToTheFirstFreeAndTheTableIsFullAt4000) {
  LineTable lines;
  // Each name is N plus three letters counting in base 26, lowest digit first: i = 0 gives NAAA
  // and i = 27 gives NBBA. This makes 4000 distinct names.
  for (int i = 0; i < 4000; ++i)
    ASSERT_EQ(lines.create(u"N" + std::u16string(1, u'A' + i % 26) + std::u16string(1, u'A' + (i / 26) % 26) +
                               std::u16string(1, u'A' + i / 676),
                           0),
              0)
        << i;
  EXPECT_EQ(lines.create(u"Extra", 0), 1);
  // Ids 4001..4005 are given next; when they are used too, the counter
  // wraps to the first free id.
  for (uint32_t id : {7u, 8u, 9u, 10u, 11u}) ASSERT_EQ(lines.remove(id), 0);
  uint32_t id = 0;
  // With ids 7..11 free, the next ids still run on from the counter, 4001..4005. Once the table is
  // full again and 100 is freed, the counter wraps and gives the lowest free id, 7.
  for (uint32_t want = 4001; want <= 4005; ++want) {
    ASSERT_EQ(lines.create(u"X" + std::u16string(1, static_cast<char16_t>(u'0' + want % 10)), 0, &id), 0);
    EXPECT_EQ(id, want);
  }
  ASSERT_EQ(lines.remove(100), 0);
  ASSERT_EQ(lines.create(u"Wrapped", 0, &id), 0);
  EXPECT_EQ(id, 7u);
}

TEST(Lines, DeletingALineInUseIsRefused) {
  Rows f(1);
  Train* t = f.trains[0];
  uint32_t other = f.s.line(u"L2");
  // Result 2 means the line is some train's home line. Result 3 means a train runs as that line.
  // Result 0 means deleted, and result 1 means the line is already gone.
  EXPECT_EQ(f.s.trains.deleteLine(f.line), 2);
  // A stored train that runs as another line keeps that line alive.
  t->line = other;
  EXPECT_EQ(f.s.trains.deleteLine(other), 3);
  t->line = 0;
  EXPECT_EQ(f.s.trains.deleteLine(other), 0);
  f.s.trains.deleteTrain(*t);
  EXPECT_EQ(f.s.trains.deleteLine(f.line), 0);
  EXPECT_EQ(f.s.trains.deleteLine(f.line), 1);
}

TEST(Lines, TheTrainListFollowsTheLineOrder) {
  Sim s;
  s.put(kX0, kY, Sim::form(3, kExitKeep, 11));
  ASSERT_EQ(s.trains.createDepotTrack(kX0, kY, 0, 1, u"D"), 0);
  uint16_t d = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
  uint32_t a = s.line(u"A"), b = s.line(u"B");
  s.train(b, 1, d, 1);
  s.train(a, 5, d, 1);
  s.train(a, 2, d, 1);
  auto order = [&] {
    std::vector<int> n;
    for (const auto& t : s.trains.trains()) n.push_back(t->number);
    return n;
  };
  // Trains are listed by line order and then by number: line A (2, 5) comes before B (1) until A
  // is moved to the end.
  EXPECT_EQ(order(), (std::vector<int>{2, 5, 1}));
  ASSERT_EQ(s.trains.renameMoveLine(a, u"", -1), 0);  // A to the end
  EXPECT_EQ(order(), (std::vector<int>{1, 2, 5}));
  // Same number in another line is fine; the same key is refused.
  auto dup = std::make_unique<Train>();
  dup->homeLine = a;
  dup->number = 2;
  dup->homeDepot = d;
  dup->homeTrack = 1;
  dup->vehicles.push_back({40310u << 4, 0, 0, 60});
  EXPECT_EQ(s.trains.createTrain(std::move(dup)), 1);
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

TEST(Depots, TracksSortAndShortNamesStayUnique) {
  Depots d;
  EXPECT_EQ(d.createTrack(1, 1, 0, 3, u"Central", 8), 0);
  EXPECT_EQ(d.createTrack(2, 1, 0, 1, u"Central", 8), 0);
  EXPECT_EQ(d.createTrack(3, 1, 0, 2, u"Central", 8), 0);
  uint16_t id = static_cast<uint16_t>(d.find(u"central", 0));
  ASSERT_GT(id, 0);
  std::vector<int> numbers;
  for (const DepotTrack& t : d.byId(id)->tracks) numbers.push_back(t.number);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
  // The short name is the first four characters, Cent. Centre would give Cent too, so it takes
  // Cen0, and find with 1 looks the depot up by that short name.
  EXPECT_EQ(d.byId(id)->shortName, u"Cent");
  EXPECT_EQ(d.createTrack(4, 1, 0, 1, u"Centre", 8), 0);
  EXPECT_EQ(d.byId(static_cast<uint16_t>(d.find(u"Centre", 0)))->shortName, u"Cen0");
  EXPECT_EQ(d.find(u"Cen0", 1), d.find(u"Centre", 0));
  // The codes: 4 when the cell already has a track, 9 for track number 100, and 6 for a ';' in the
  // name.
  EXPECT_EQ(d.createTrack(1, 1, 0, 5, u"Other", 8), 4);  // the cell has a track
  EXPECT_EQ(d.createTrack(9, 1, 0, 100, u"Other", 8), 9);
  EXPECT_EQ(d.createTrack(9, 1, 0, 1, u"Bad:Name", 8), 0);  // the name ends at ':'
  EXPECT_EQ(d.createTrack(10, 1, 0, 1, u"A;", 8), 6);
  std::u16string name;
  EXPECT_EQ(d.name(id, 2, name), 0);
  EXPECT_EQ(name, u"Central: 2");
  uint16_t at;
  int track;
  // at() maps a cell back to its depot and track: cell (3, 1, 0) was made track 2.
  ASSERT_TRUE(d.at(3, 1, 0, at, track));
  EXPECT_EQ(track, 2);
}

TEST(Depots, DeletingAUsedTrackIsRefused) {
  Rows f(1);
  Train* t = f.trains[0];
  uint16_t d = t->homeDepot;
  // The codes rise with the kind of use found: 2 while the train is stored on the track or waiting
  // at its exit, 3 while it is some train's home track, and 4 while a departure names it. When
  // nothing uses the track, 0 deletes it, and with its last track gone the depot goes too.
  EXPECT_EQ(f.s.trains.deleteDepotTrack(d, 1), 2);  // stored there
  ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
  EXPECT_EQ(f.s.trains.deleteDepotTrack(d, 1), 2);  // waits at its exit
  f.s.seconds(20);
  EXPECT_EQ(f.s.trains.deleteDepotTrack(d, 1), 3);  // its home track
  t->homeDepot = 0;
  t->homeTrack = 0;
  t->departures[2] = {makeTime(kEveryDay, 5, 0), d, 1};
  EXPECT_EQ(f.s.trains.deleteDepotTrack(d, 1), 4);
  t->departures[2] = {};
  EXPECT_EQ(f.s.trains.deleteDepotTrack(d, 1), 0);
  EXPECT_EQ(f.s.trains.depots.count(), 0);
}

TEST(Dispatcher, KindsPlacesAndTheFullList) {
  Dispatcher d;
  int stops = 0;
  d.stopSimulation = [&] { ++stops; };
  // The arguments start with kind, x and y. Result 0 means posted, 2 means a message of the same
  // kind at the same place is already listed, and 1 means the kind is switched off.
  EXPECT_EQ(d.post(7, 5, 5, 0, 1, 1, 1, 0), 0);
  EXPECT_EQ(d.post(7, 5, 5, 0, 2, 1, 1, 0), 2);  // same kind and place
  EXPECT_EQ(d.post(1, 5, 5, 0, 2, 1, 1, 0), 1);  // off by default
  EXPECT_EQ(d.post(14, 5, 5, 0, 2, 1, 1, 0), 1);
  d.settings[14] = 1;
  EXPECT_EQ(d.post(14, 5, 5, 0, 2, 1, 1, 0), 0);
  EXPECT_EQ(d.post(14, 5, 5, 0, 2, 1, 1, 0), 0);  // kind 14 repeats
  // Coordinates are clamped into range: x = -3 is stored as 0 and y = 40000 as 32767.
  EXPECT_EQ(d.post(6, -3, 40000, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(d.messages().back().x, 0);
  EXPECT_EQ(d.messages().back().y, 32767);
  d.options = kStopWhenFull;
  // With kStopWhenFull, reaching kMaxMessages calls stopSimulation once. A post after that returns
  // 3.
  for (int i = 0; d.messages().size() < kMaxMessages; ++i) ASSERT_EQ(d.post(6, i, 1, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(d.post(6, 0, 2, 0, 0, 0, 0, 0), 3);
  EXPECT_TRUE(d.unread());
  d.clear();
  EXPECT_TRUE(d.messages().empty());
  // Settings in their options-file form.
  EXPECT_EQ(Dispatcher().settingsText(), u"jjBBBBBjjBBBjjjBBBBBBBBBBjjBB");
  EXPECT_TRUE(d.setOptionsText(u"XV"));
  EXPECT_EQ(d.options, kStopMarkedKinds | kStopWhenFull);
  EXPECT_FALSE(d.setOptionsText(u"Q0"));
  d.settings[7] = 2;
  int before = stops;
  // With setting 2 for kind 7, posting that kind also calls stopSimulation.
  d.post(7, 9, 9, 0, 0, 0, 0, 0);
  EXPECT_EQ(stops, before + 1);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

using test::Sim;

TEST(Queues, AHaltedTrainKeepsItsRemainingDwellThroughASave) {
  Rows f(1);
  StopPort port;
  port.dwellByRow = {{kY, 50}};
  f.s.trains.setInstallations(&port);
  Train* t = f.trains[0];
  ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
  int guard = 0;
  while (!(t->flags & kTrainHalted) && ++guard < 100000) f.s.ticks(1);
  ASSERT_TRUE(t->flags & kTrainHalted);
  while (f.s.clock.hundredths != 0) f.s.ticks(1);
  f.s.seconds(13);
  std::vector<uint8_t> bytes = f.s.save();
  Sim b;
  b.trains.setInstallations(&port);
  ASSERT_EQ(b.load(bytes), 0);
  Train* u = b.trains.trains().front().get();
  ASSERT_EQ(u->in, Collection::HaltQueue);
  // 50 s of dwell: one second passed up to the whole second, 13 after it.
  EXPECT_EQ(u->delay, 36);
  int seconds = 0;
  while (u->flags & kTrainHalted) {
    b.seconds(1);
    ++seconds;
  }
  EXPECT_EQ(seconds, 37);
}

TEST(Movement, AWaitLimitReportsEvent17Once) {
  Rows f(1);
  Train* a = f.trains[0];
  Train* b = f.s.train(f.line, 9, a->homeDepot, 1);
  b->waitLimit = 5;
  // Train a is stopped on the single track ahead of b, so b can never pass it and keeps waiting
  // beyond its wait limit of 5.
  ASSERT_EQ(f.s.trains.putOnLayout(*a, 0, 0, false), 0);
  f.s.seconds(20);
  ASSERT_EQ(f.s.trains.stop(*a), 0);
  ASSERT_EQ(f.s.trains.putOnLayout(*b, 0, 0, false), 0);
  f.s.seconds(60);
  int seventeens = 0;
  for (const DispatcherMessage& m : f.s.trains.dispatcher.messages()) {
    if (m.kind == 17) {
      ++seventeens;
      EXPECT_EQ(m.key, 5);
      EXPECT_EQ(m.number, 9);
    }
  }
  // Exactly one event 17 is reported for b, even though waitCount keeps counting past the limit.
  EXPECT_EQ(seventeens, 1);
  EXPECT_GT(b->waitCount, 5);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(Movement, ClosingUpBehindAHaltedTrainSharesItsStop) {
  Rows f(1);
  StopPort port;
  port.dwellByRow = {{kY, 30}};
  f.s.trains.setInstallations(&port);
  Train* a = f.trains[0];
  Train* b = f.s.train(f.line, 9, a->homeDepot, 1);
  ASSERT_EQ(f.s.trains.putOnLayout(*a, 0, 0, false), 0);
  ASSERT_EQ(f.s.trains.putOnLayout(*b, 0, 0, false), 0);
  int guard = 0;
  while (!(b->flags & kTrainHalted) && ++guard < 20000) {
    f.s.ticks(1);
    ASSERT_EQ(f.s.trains.checkInvariants(), "");
  }
  ASSERT_TRUE(b->flags & kTrainHalted);
  // b halts by closing up behind a while a is still halted at the stop. The following 120 s show
  // that b then passes the stop without halting a second time and drops kTrainCloseUp.
  EXPECT_TRUE(b->flags & kTrainCloseUp);
  EXPECT_TRUE(a->flags & kTrainHalted);
  // b halts once: after its shared dwell it passes the stop without a
  // second halt.
  int halts = 0;
  bool wasHalted = true;
  for (int i = 0; i < 100 * 120; ++i) {
    f.s.ticks(1);
    bool h = b->flags & kTrainHalted;
    if (h && !wasHalted) ++halts;
    wasHalted = h;
  }
  EXPECT_EQ(halts, 0);
  EXPECT_FALSE(b->flags & kTrainCloseUp);
  EXPECT_GT(b->cells[0].x, kX0 + 20);
}

struct RedSignal : StopPort {
  int refusals = 0, asked = 0;
  // Answers 5 to the first `refusals` questions and 11 to every one after, with speed 0 each time.
  int departure(int, int, int, unsigned, const TrainFilter&, int32_t& speed) override {
    speed = 0;
    return ++asked <= refusals ? 5 : 11;
  }
};

TEST(Queues, ARedDepartureSignalIsAskedEveryTenSeconds) {
  Rows f(1);
  RedSignal port;
  port.dwellByRow = {{kY, 5}};
  port.refusals = 8;
  f.s.trains.setInstallations(&port);
  Train* t = f.trains[0];
  t->waitLimit = 60;
  ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
  std::vector<int> askedAt;
  int second = 0, lastAsked = 0;
  for (int i = 0; i < 100 * 200 && port.asked <= port.refusals; ++i) {
    f.s.ticks(1);
    if (f.s.clock.hundredths == 0) ++second;
    if (port.asked != lastAsked) {
      askedAt.push_back(second);
      lastAsked = port.asked;
    }
  }
  // 8 refusals plus the one that lets the train go make 9 questions, each 10 s after the last. The
  // seventh question comes 6 × 10 = 60 s after the first, which equals the train's waitLimit of
  // 60.
  ASSERT_EQ(askedAt.size(), 9u);
  for (size_t i = 1; i < askedAt.size(); ++i) EXPECT_EQ(askedAt[i] - askedAt[i - 1], 10) << i;
  int seventeens = 0;
  for (const DispatcherMessage& m : f.s.trains.dispatcher.messages()) seventeens += m.kind == 17;
  EXPECT_EQ(seventeens, 1);  // at the seventh question
  f.s.seconds(2);
  EXPECT_EQ(t->in, Collection::Running);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(Commands, AStoppedHaltedTrainContinuesWithWhatWasLeftOfItsDwell) {
  Rows f(1);
  StopPort port;
  port.dwellByRow = {{kY, 20}};
  f.s.trains.setInstallations(&port);
  Train* t = f.trains[0];
  ASSERT_EQ(f.s.trains.putOnLayout(*t, 0, 0, false), 0);
  int guard = 0;
  while (!(t->flags & kTrainHalted) && ++guard < 100000) f.s.ticks(1);
  while (f.s.clock.hundredths != 0) f.s.ticks(1);
  f.s.seconds(5);
  ASSERT_EQ(f.s.trains.stop(*t), 0);
  EXPECT_EQ(t->in, Collection::None);
  // 20 s of dwell less the second up to the whole second and the 5 s after it leaves 14.
  EXPECT_EQ(t->delay, 14);
  f.s.seconds(100);  // stopped: the dwell does not run out
  // Saved and loaded while stopped, it still knows its remaining dwell.
  Sim b;
  b.trains.setInstallations(&port);
  ASSERT_EQ(b.load(f.s.save()), 0);
  Train* u = b.trains.trains().front().get();
  EXPECT_EQ(u->delay, 14);
  ASSERT_EQ(b.trains.continueTrain(*u), 0);
  EXPECT_EQ(u->in, Collection::HaltQueue);
  EXPECT_EQ(b.trains.checkInvariants(), "");
  int seconds = 0;
  while ((u->flags & kTrainHalted) && seconds < 100) {
    b.seconds(1);
    ++seconds;
  }
  // The dwell left after the load is 14, and the train is released one second after it runs out,
  // in 15 seconds.
  EXPECT_EQ(seconds, 15);
  EXPECT_EQ(u->in, Collection::Running);
  // Taken off the layout into its home depot.
  ASSERT_EQ(b.trains.storeInHomeDepot(*u), 0);
  EXPECT_EQ(u->in, Collection::Depot);
  EXPECT_EQ(b.trains.checkInvariants(), "");
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(Dispatcher, AreaOperationsAndTexts) {
  Dispatcher d;
  std::vector<int> logged;
  d.log = [&](const DispatcherMessage& m) { logged.push_back(m.kind); };
  d.post(6, 3, 10, 0, 0, 0, 0, 0);
  d.post(6, 50, 10, 0, 0, 0, 0, 0);
  // This kind 17 message carries 3725 seconds, which its text shows as 1:02:05 (3600 + 120 + 5).
  d.post(17, 51, 10, 3725, 4, 1, 1, 0);
  EXPECT_EQ(logged, (std::vector<int>{6, 6, 17}));
  // Moving a box by (-5, 0) that holds the message at x = 3 deletes it.
  d.moveArea(0, 0, 0, 10, 20, 0, -5, 0, 0);
  ASSERT_EQ(d.messages().size(), 2u);
  // The box 40..50 takes only the message at x = 50 and moves it by (100, 1) to (150, 11). The
  // kind 17 message at 51 stays where it is.
  d.moveArea(40, 0, 0, 50, 20, 0, 100, 1, 0);
  EXPECT_EQ(d.messages()[0].x, 150);
  EXPECT_EQ(d.messages()[0].y, 11);
  test::MapTexts texts{{4517, u"Waited too long"}, {4510, u"Depot outside the plan "}};
  EXPECT_EQ(d.text(d.messages()[1], texts), u"Waited too long 1:02:05 ");
  DispatcherMessage m;
  m.kind = 10;
  // A kind 10 message gets text 4510 followed by the depot name that the callback supplies.
  EXPECT_EQ(d.text(m, texts, [](int, int, int) { return std::u16string(u"Yard: 1"); }),
            u"Depot outside the plan Yard: 1");
  d.deleteArea(140, 0, 0, 160, 20, 0);
  ASSERT_EQ(d.messages().size(), 1u);
  EXPECT_EQ(d.messages()[0].kind, 17);
}

}  // namespace
}  // namespace velk
