// Coupling a train onto a parked one at either end, splitting trains by
// command and at reversing points, and the refusals that leave both trains
// as they were.
#include <gtest/gtest.h>

#include "net_port.h"

namespace velk {
namespace {

using test::cellKey;
using test::kX0;
using test::kY;
using test::Line;
using test::NetPort;
using test::runUntil;
using test::Sim;

// Setting each reference to group << 4 lets groups() read it back with >> 4: group 100 gives
// reference 1600, which reads back as 100, so each vehicle shows which train it came from.
void markVehicles(Train& t, uint32_t group) {
  for (VehicleEntry& v : t.vehicles) v.ref = group << 4;
}

std::vector<uint32_t> groups(const Train& t) {
  std::vector<uint32_t> out;
  for (const VehicleEntry& v : t.vehicles) out.push_back(v.ref >> 4);
  return out;
}

// The covered cells' x, head first.
std::vector<int> coveredX(const Train& t) {
  std::vector<int> out;
  for (const CellEntry& e : t.cells) {
    if (e.covers()) out.push_back(e.x);
  }
  return out;
}

// Counts dispatcher messages of one kind, so a test can check that a refusal was reported once.
int messagesOfKind(Sim& s, int kind) {
  int n = 0;
  for (const DispatcherMessage& m : s.trains.dispatcher.messages()) n += m.kind == kind;
  return n;
}

// Train 2 runs to +20 and is parked there (by a reversing point's park with
// a delay, or turned about first by the user); train 1 follows and runs
// onto it.
TEST(Coupling, AtTheRearAndAtTheHeadThenSplitAgain) {
  // The first train is parked once by a reversing point with a 30-second park delay and once by a
  // user reverse followed by park, so train 1 meets it at its rear or at its head.
  for (bool atHead : {false, true}) {
    SCOPED_TRACE(atHead ? "at the head" : "at the rear");
    Line f;
    Train* p = f.s.train(f.line, 2, f.d, 1, 2, 64);
    Train* a = f.s.train(f.line, 1, f.d, 1, 3, 32);
    markVehicles(*p, 100);
    markVehicles(*a, 200);
    p->vehicles[0].flags = 0x1;  // looks the same both ways
    ASSERT_EQ(f.s.trains.putOnLayout(*p, 0, 0, false), 0);
    ASSERT_TRUE(runUntil(
        f.s, [&] { return p->cells[0].x == kX0 + 20; }, 100 * 30));
    int32_t parkDelay = 0;
    if (atHead) {
      ASSERT_EQ(f.s.trains.reverseCommand(*p), 0);
      ASSERT_EQ(f.s.trains.park(*p), 0);
    } else {
      ReversingValues v;
      v.parkDelay = parkDelay = 30;
      // This reversing-point action with parkDelay 30 parks the train and sets its delay to 30.
      ASSERT_EQ(f.s.trains.reversingPointAction(*p, 0x81, v), 10);
      EXPECT_EQ(p->delay, 30);
    }
    EXPECT_EQ(p->in, Collection::None);
    EXPECT_TRUE(p->flags & kTrainParked);
    ASSERT_EQ(f.s.trains.putOnLayout(*a, 0, 0, false), 0);
    // The count drops to 1 once train 1 has run onto the parked train and coupled; the result
    // keeps number 1.
    ASSERT_TRUE(runUntil(
        f.s, [&] { return f.s.trains.trainCount() == 1; }, 100 * 30));
    Train* c = f.s.trains.find(f.line, 1);
    ASSERT_NE(c, nullptr);
    // The parked train runs in front; its vehicles face the way they did.
    EXPECT_EQ(groups(*c), (std::vector<uint32_t>{100, 100, 200, 200, 200}));
    EXPECT_EQ(c->vehicles[0].flags, 0x1u);
    EXPECT_EQ(c->vehicles[1].flags, 0u);
    // Two vehicles of 64 and three of 32 give 2 * 64 + 3 * 32 = 224.
    EXPECT_EQ(c->length, 224);
    EXPECT_EQ(c->cellCount(), 7);
    EXPECT_EQ(coveredX(*c), (std::vector<int>{kX0 + 20, kX0 + 19, kX0 + 18, kX0 + 17, kX0 + 16, kX0 + 15, kX0 + 14}));
    EXPECT_EQ(c->dx, 1);
    // Index 2 is the first vehicle of the train that ran on, behind the two parked vehicles.
    EXPECT_EQ(c->leadVehicle, 2);
    EXPECT_FALSE(c->flags & (kTrainParked | kTrainReversed));
    // With a park delay the coupled train waits in the buffer queue: it still stands at +20 after
    // 28 seconds and has left once 31 have passed.
    if (parkDelay) {
      EXPECT_EQ(c->in, Collection::BufferQueue);
      EXPECT_TRUE(c->flags & kTrainBufferWait);
      f.s.seconds(parkDelay - 2);
      EXPECT_EQ(c->cells[0].x, kX0 + 20);
      f.s.seconds(3);
    }
    EXPECT_EQ(c->in, Collection::Running);
    EXPECT_EQ(f.s.trains.checkInvariants(), "");

    // Split at the lead vehicle: the two consists part again; the rear
    // part takes the line's highest free number and turns about.
    Train *front = nullptr, *rear = nullptr;
    // Splitting at the lead vehicle parts the consists at index 2: two vehicles in front, three
    // behind.
    ASSERT_EQ(f.s.trains.splitCommand(*c, 0, 0, &front, &rear), 0);
    ASSERT_EQ(f.s.trains.trainCount(), 2);
    EXPECT_EQ(front->number, 1);
    EXPECT_EQ(rear->number, kMaxTrainNumber);
    EXPECT_EQ(groups(*front), (std::vector<uint32_t>{100, 100}));
    EXPECT_EQ(groups(*rear), (std::vector<uint32_t>{200, 200, 200}));
    EXPECT_EQ(front->dx, 1);
    EXPECT_EQ(rear->dx, -1);
    EXPECT_TRUE(rear->vehicles[0].flags & 0x8000);
    // The rear part's head stands three cells behind the front part's last covered cell.
    EXPECT_EQ(coveredX(*rear).front(), coveredX(*front).back() - 3);
    EXPECT_EQ(f.s.trains.checkInvariants(), "");
    // Both parts must finish: the front part gets stored, and the rear part reaches kX0 + 1 or
    // less.
    ASSERT_TRUE(runUntil(
        f.s, [&] { return (front->flags & kTrainStored) && rear->cells[0].x <= kX0 + 1; }, 100 * 60));
  }
}

TEST(Coupling, RefusalsLeaveBothTrainsAsTheyWere) {
  struct Case {
    const char* what;
    int vehiclesP, vehiclesA, length;
    std::function<void(Train& p, Train& a)> change;
    int code, event;
  } cases[] = {
      {"the classes differ", 2, 2, 64, [](Train&, Train& a) { a.vehicleClass = 5; }, 10, 25},
      {"more than 200 vehicles", 150, 60, 4, [](Train&, Train&) {}, 4, 19},
      {"no coupler at the front", 2, 2, 64, [](Train&, Train& a) { a.vehicles[0].flags = 0x2; }, 8, 25},
      {"no coupler at the parked train's rear", 2, 2, 64, [](Train& p, Train&) { p.vehicles[1].flags = 0x4; }, 9, 25},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Line f(kCellEmpty, 80);
    Train* p = f.s.train(f.line, 1, f.d, 1, k.vehiclesP, k.length);
    Train* a = f.s.train(f.line, 2, f.d, 1, k.vehiclesA, k.length);
    k.change(*p, *a);
    ASSERT_EQ(f.s.trains.putOnLayout(*p, 0, 0, false), 0);
    ASSERT_TRUE(runUntil(
        f.s, [&] { return p->cells[0].x == kX0 + 50; }, 100 * 60));
    ASSERT_EQ(f.s.trains.park(*p), 0);
    ASSERT_EQ(f.s.trains.putOnLayout(*a, 0, 0, false), 0);
    const std::vector<int> cellsP = coveredX(*p);
    // The parked train stays put while the other runs up for 40 seconds and is blocked one cell
    // short of its last covered cell, with one message of the case's event kind.
    f.s.seconds(40);
    EXPECT_EQ(f.s.trains.checkInvariants(), "");
    EXPECT_EQ(f.s.trains.trainCount(), 2);
    EXPECT_EQ(coveredX(*p), cellsP);
    EXPECT_EQ(a->cells[0].x, cellsP.back() - 1);
    EXPECT_TRUE(a->flags & kTrainBlocked);
    EXPECT_EQ(messagesOfKind(f.s, k.event), 1);
    // At the head, the case without a coupler at the parked train's rear gives 11 because the
    // trains do not touch there; the other cases give their own code again.
    EXPECT_EQ(f.s.trains.couple(*p, *a, false), k.code);
    // Not touching at the head; not parked.
    EXPECT_EQ(f.s.trains.couple(*p, *a, true), k.code == 9 ? 11 : k.code);
    ASSERT_EQ(f.s.trains.stop(*p), 0);
    // Once p is stopped it is no longer parked, and couple returns 5.
    EXPECT_EQ(f.s.trains.couple(*p, *a, false), 5);
  }
}

TEST(ReversingPoints, ReverseSplitAndGoOnActions) {
  const uint16_t point = Sim::form(3, kExitKeep, 19);
  ASSERT_NE(point, kCellEmpty);
  {
    SCOPED_TRACE("reverse and wait");
    Line f(point);
    uint32_t other = f.s.line(u"M");
    NetPort::Point pt{0x01, {}};
    // The point moves the train to line M and makes it wait 5 seconds after reversing.
    pt.values.line = other;
    pt.values.reverseWait = 5;
    f.port.points[cellKey(kX0 + 10, kY)] = pt;
    Train* t = f.start(1);
    ASSERT_TRUE(runUntil(
        f.s, [&] { return t->in == Collection::BufferQueue; }, 100 * 30));
    EXPECT_EQ(t->dx, -1);
    EXPECT_EQ(t->line, other);
    EXPECT_EQ(t->cells[0].x, kX0 + 6);
    // After 7 seconds, more than the 5-second wait, it runs again and its head has moved below +6.
    f.s.seconds(7);
    EXPECT_EQ(t->in, Collection::Running);
    EXPECT_LT(t->cells[0].x, kX0 + 6);
  }
  {
    SCOPED_TRACE("split off the last vehicle");
    Line f(point);
    NetPort::Point pt{0x41, {}};
    // splitIndex -1 splits off the last vehicle, and 0x40000000 | 10 gives the rear part number
    // 10, which find() uses below.
    pt.values.splitIndex = -1;
    pt.values.number = 0x40000000 | 10;
    pt.values.rearWait = 3;
    f.port.points[cellKey(kX0 + 10, kY)] = pt;
    Train* t = f.start(1, 3, 40);
    markVehicles(*t, 300);
    // Only the third vehicle is marked 301, so the split shows in the groups.
    t->vehicles[2].ref = 301 << 4;
    ASSERT_TRUE(runUntil(
        f.s, [&] { return f.s.trains.trainCount() == 2; }, 100 * 30));
    Train* front = f.s.trains.find(f.line, 1);
    Train* rear = f.s.trains.find(f.line, 10);
    ASSERT_TRUE(front && rear);
    EXPECT_EQ(groups(*front), (std::vector<uint32_t>{300, 300}));
    EXPECT_EQ(groups(*rear), (std::vector<uint32_t>{301}));
    // The rear part needed the cell behind the train and turned about.
    EXPECT_EQ(coveredX(*front), (std::vector<int>{kX0 + 9, kX0 + 8, kX0 + 7}));
    EXPECT_EQ(coveredX(*rear), (std::vector<int>{kX0 + 5, kX0 + 6}));
    EXPECT_EQ(rear->in, Collection::BufferQueue);
    EXPECT_EQ(front->in, Collection::Running);
    ASSERT_TRUE(runUntil(
        f.s, [&] { return (front->flags & kTrainStored) && rear->cells[0].x <= kX0 + 1; }, 100 * 60));
  }
  // A single-vehicle train meets a split point with splitIndex 1: with bit 0x20 in the action it
  // goes on past the point, and without it, it turns about.
  for (uint32_t action : {0x61u, 0x41u}) {
    SCOPED_TRACE(action);
    Line f(point);
    f.port.points[cellKey(kX0 + 10, kY)] = NetPort::Point{action, {}};
    f.port.points[cellKey(kX0 + 10, kY)].values.splitIndex = 1;
    Train* t = f.start(1, 1, 64);
    f.s.seconds(8);
    EXPECT_EQ(f.s.trains.checkInvariants(), "");
    if (action & 0x20) {
      EXPECT_GT(t->cells[0].x, kX0 + 10);  // a single vehicle goes on
    } else {
      EXPECT_LT(t->cells[0].x, kX0 + 9);  // it turned about instead
      EXPECT_EQ(t->dx, -1);
    }
  }
}

TEST(Commands, SplitRefusals) {
  Line f;
  Train* one = f.start(1, 1, 64);
  Train* two = f.start(2, 2, 64);
  EXPECT_EQ(f.s.trains.splitCommand(*two, 1), 2);  // still at the depot exit
  ASSERT_TRUE(runUntil(
      f.s, [&] { return two->cells[0].x > kX0 + 5 && one->cells[0].x > kX0 + 5; }, 100 * 60));
  EXPECT_EQ(f.s.trains.splitCommand(*one, 0), 4);
  // Indices 2 and -2 both fall outside a two-vehicle train and give 6.
  EXPECT_EQ(f.s.trains.splitCommand(*two, 2), 6);
  EXPECT_EQ(f.s.trains.splitCommand(*two, -2), 6);
  EXPECT_EQ(f.s.trains.splitCommand(*two, 0), 8);  // no lead vehicle
  // Bit 0x4 of flags2 makes the split refuse with 5; it is cleared again before the parked check.
  two->flags2 |= 0x4;
  EXPECT_EQ(f.s.trains.splitCommand(*two, 1), 5);
  two->flags2 &= ~0x4u;
  ASSERT_EQ(f.s.trains.park(*two), 0);
  EXPECT_EQ(f.s.trains.splitCommand(*two, 1), 2);
  // No refusal may change the number of trains or break an invariant.
  EXPECT_EQ(f.s.trains.trainCount(), 2);
  EXPECT_EQ(f.s.trains.checkInvariants(), "");
}

}  // namespace
}  // namespace velk
