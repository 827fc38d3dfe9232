// A new consist for a stored train: the new train is made before the old
// one goes, so a refusal keeps the old train untouched.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace velk {
namespace {

using test::Sim;

// Depot D track 1 holds train 3, with two vehicles of length 64, and train 1; old points at train
// 3.
struct Replace : ::testing::Test {
  Sim s;
  uint32_t line = 0;
  uint16_t depot = 0;
  Train* old = nullptr;
  void SetUp() override {
    line = s.line(u"L");
    s.put(16000, 16384, Sim::form(3, kExitKeep, 11));
    ASSERT_EQ(s.trains.createDepotTrack(16000, 16384, 0, 1, u"D"), 0);
    depot = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
    old = s.train(line, 3, depot, 1, 2, 64);
    s.train(line, 1, depot, 1);
  }
  // A copy of the old train, unlinked and without cells, whose consist has the given number of
  // default vehicles of the given length.
  std::unique_ptr<Train> fresh(int vehicles, int length = 64) {
    auto t = std::make_unique<Train>(*old);
    t->prev = t->next = nullptr;
    t->cells.clear();
    t->vehicles.assign(static_cast<size_t>(vehicles), VehicleEntry{});
    for (VehicleEntry& v : t->vehicles) v.length = length;
    return t;
  }
};

TEST_F(Replace, NewConsistTakesTheOldKeyAndPlace) {
  Train* created = nullptr;
  ASSERT_EQ(s.trains.replaceStoredTrain(*old, fresh(5), &created), 0);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(s.trains.trainCount(), 2);
  Train* t = s.trains.find(line, 3);
  ASSERT_EQ(t, created);
  EXPECT_EQ(t->vehicleCount(), 5);
  // The cells follow the new total length: 5 × 64 = 320.
  EXPECT_EQ(t->cellCount(), Train::cellsFor(5 * 64));
  EXPECT_TRUE(t->flags & kTrainStored);
  // Master-list order follows the numbers again.
  EXPECT_EQ(s.trains.trains()[0]->number, 1);
  EXPECT_EQ(s.trains.trains()[1]->number, 3);
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

TEST_F(Replace, RefusalsKeepTheOldTrain) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Train>()> make;
    int result;
  };
  // Each refusal has its own result: 3 for the consist size, 1 for a key in use, 4 for an unknown
  // track.
  const std::vector<Case> cases = {
      {"too long a consist", [&] { return fresh(201); }, 3},
      {"no vehicles", [&] { return fresh(0); }, 3},
      {"the key of another train",
       [&] {
         auto t = fresh(2);
         t->number = 1;
         return t;
       },
       1},
      {"a depot track that does not exist",
       [&] {
         auto t = fresh(2);
         t->homeTrack = 7;
         return t;
       },
       4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.trains.replaceStoredTrain(*old, c.make()), c.result) << c.what;
    // After every refusal the old train is still found under its key, with its two vehicles.
    ASSERT_EQ(s.trains.find(line, 3), old) << c.what;
    EXPECT_EQ(old->vehicleCount(), 2) << c.what;
    EXPECT_EQ(s.trains.trainCount(), 2) << c.what;
  }
  // A train on the layout is not rebuilt.
  ASSERT_EQ(s.trains.putOnLayout(*old, 0, 0, false), 0);
  // Once on the layout the train is refused with 5 and stays in place.
  EXPECT_EQ(s.trains.replaceStoredTrain(*old, fresh(3)), 5);
  EXPECT_EQ(s.trains.find(line, 3), old);
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

}  // namespace
}  // namespace velk
