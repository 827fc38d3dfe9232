// The stuck-train check: deadlocks (trains waiting for each other in a
// cycle) and long waits, reported once as dispatcher messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace velk {
namespace {

using test::Sim;

constexpr int kY = 16384;
constexpr int kX0 = 16000;

int messagesOf(const TrainSystem& s, int kind) {
  int n = 0;
  for (const DispatcherMessage& m : s.dispatcher.messages()) n += m.kind == kind;
  return n;
}

// A straight single track with a depot at each end, the trains of both
// driving towards each other; no signals.
struct SingleTrack {
  Sim s;
  uint32_t line = s.line(u"L1");
  Train* a = nullptr;
  Train* b = nullptr;
  SingleTrack() {
    for (int x = kX0 + 1; x < kX0 + 39; ++x) s.put(x, kY, Sim::form(3, kExitKeep));
    s.put(kX0, kY, Sim::form(3, kExitKeep, 11));
    s.put(kX0 + 39, kY, Sim::form(2, kExitKeep, 11));
    EXPECT_EQ(s.trains.createDepotTrack(kX0, kY, 0, 1, u"W"), 0);
    EXPECT_EQ(s.trains.createDepotTrack(kX0 + 39, kY, 0, 1, u"E"), 0);
    const uint16_t w = static_cast<uint16_t>(s.trains.depots.find(u"W", 1));
    const uint16_t e = static_cast<uint16_t>(s.trains.depots.find(u"E", 1));
    s.trains.depots.track(w, 1)->options = kTrackOnlyWithTarget;
    s.trains.depots.track(e, 1)->options = kTrackOnlyWithTarget;
    s.trains.depots.track(e, 1)->direction = 4;  // leading left
    s.trains.recordStuck = true;
    a = s.train(line, 1, w, 1);
    b = s.train(line, 2, e, 1);
    EXPECT_EQ(s.trains.putOnLayout(*a, 0, 0, false), 0);
    EXPECT_EQ(s.trains.putOnLayout(*b, 0, 0, false), 0);
  }
};

TEST(StuckTrains, TwoTrainsHeadOnOnASingleTrackAreADeadlockReportedOnce) {
  SingleTrack f;
  uint64_t formed = 0, found = 0;
  f.s.trains.onStuck = [&](const TrainSystem::StuckFinding& x) {
    if (x.cycle && !found) found = f.s.trains.ticks();
  };
  for (int i = 0; i < 100 * 120 && !found; ++i) {
    f.s.ticks(1);
    if (!formed && (f.a->flags & kTrainBlocked) && (f.b->flags & kTrainBlocked)) formed = f.s.trains.ticks();
  }
  ASSERT_NE(formed, 0u) << "the trains never met";
  ASSERT_NE(found, 0u) << "the deadlock was not found";
  // Within one simulated second of both trains standing.
  EXPECT_LE(found - formed, 100u);
  ASSERT_EQ(f.s.trains.stuckFindings.size(), 1u);
  const TrainSystem::StuckFinding& d = f.s.trains.stuckFindings[0];
  EXPECT_TRUE(d.cycle);
  ASSERT_EQ(d.trains.size(), 2u);
  // Each train with the cell where it waits: its head, next to the other's.
  std::vector<int> numbers;
  for (const StuckPart& p : d.trains) {
    numbers.push_back(p.number);
    const Train* t = p.number == 1 ? f.a : f.b;
    EXPECT_EQ(p.x, t->cells[0].x);
    EXPECT_EQ(p.y, kY);
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
  EXPECT_EQ(std::abs(f.a->cells[0].x - f.b->cells[0].x), 1);
  // The dispatcher holds one deadlock message at the first train's head.
  ASSERT_EQ(messagesOf(f.s.trains, kEventDeadlock), 1);
  const DispatcherMessage& m =
      *std::find_if(f.s.trains.dispatcher.messages().begin(), f.s.trains.dispatcher.messages().end(),
                    [](const DispatcherMessage& x) { return x.kind == kEventDeadlock; });
  EXPECT_EQ(m.x, d.trains[0].x);
  EXPECT_EQ(m.number, d.trains[0].number);
  EXPECT_EQ(m.parts, d.trains);
  // While it stands it is not reported again, and the trains in it are not
  // reported as long waits either.
  f.s.trains.dispatcher.longWaitSeconds = 60;
  f.s.seconds(300);
  EXPECT_EQ(f.s.trains.stuckFindings.size(), 1u);
  EXPECT_EQ(messagesOf(f.s.trains, kEventLongWait), 0);
}

TEST(StuckTrains, ThreeTrainsFillingARingWaitForEachOtherInACycleOfThree) {
  // A clockwise ring of 6 x 5 cells (18 cells) with a depot on three of
  // its sides; three trains of 6 cells fill it, and each head comes to
  // stand at the tail of the train ahead.
  Sim s;
  const int x0 = kX0, y0 = kY, w = 6, h = 5;
  for (int x = x0 + 1; x < x0 + w - 1; ++x) {
    s.put(x, y0, Sim::form(3, kExitKeep));
    s.put(x, y0 + h - 1, Sim::form(2, kExitKeep));
  }
  for (int y = y0 + 1; y < y0 + h - 1; ++y) {
    s.put(x0, y, Sim::form(0, kExitKeep));
    s.put(x0 + w - 1, y, Sim::form(1, kExitKeep));
  }
  s.put(x0, y0, Sim::form(0, 3));
  s.put(x0 + w - 1, y0, Sim::form(3, 1));
  s.put(x0 + w - 1, y0 + h - 1, Sim::form(1, 2));
  s.put(x0, y0 + h - 1, Sim::form(2, 0));
  struct Yard {
    int x, y, in;
    uint32_t bit;
  };
  const Yard yards[3] = {{x0 + 2, y0, 3, 8}, {x0 + w - 1, y0 + 2, 1, 2}, {x0 + 2, y0 + h - 1, 2, 4}};
  const uint32_t line = s.line(u"R");
  std::vector<Train*> ts;
  for (int i = 0; i < 3; ++i) {
    const Yard& y = yards[i];
    s.put(y.x, y.y, Sim::form(y.in, kExitKeep, 11));
    const std::u16string name(1, static_cast<char16_t>(u'A' + i));
    ASSERT_EQ(s.trains.createDepotTrack(y.x, y.y, 0, 1, name), 0);
    const uint16_t d = static_cast<uint16_t>(s.trains.depots.find(name, 1));
    s.trains.depots.track(d, 1)->options = kTrackOnlyWithTarget;
    s.trains.depots.track(d, 1)->direction = y.bit;
    ts.push_back(s.train(line, i + 1, d, 1, 2, 96, 40000));
  }
  s.trains.recordStuck = true;
  for (Train* t : ts) ASSERT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
  s.seconds(120);
  ASSERT_EQ(s.trains.checkInvariants(), "");
  for (Train* t : ts) EXPECT_EQ(t->in, Collection::Bucket) << t->number;
  ASSERT_EQ(s.trains.stuckFindings.size(), 1u);
  const TrainSystem::StuckFinding& d = s.trains.stuckFindings[0];
  EXPECT_TRUE(d.cycle);
  std::vector<int> numbers;
  for (const StuckPart& p : d.trains) numbers.push_back(p.number);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(messagesOf(s.trains, kEventDeadlock), 1);
  // Each train waits for the one whose tail is in its way.
  std::vector<Train*> targets;
  for (Train* t : ts) {
    s.trains.waitTargets(*t, targets);
    ASSERT_EQ(targets.size(), 1u) << t->number;
    EXPECT_NE(targets[0], t);
  }
}

// A main signal that shows stop for ever.
struct RedSignal : InstallationPort {
  int mainAspect(int, int, int, unsigned, const TrainFilter&, int32_t& speed) override {
    speed = 0;
    return 0;
  }
};

TEST(StuckTrains, ATrainBeforeASignalThatNeverOpensWaitsLongOnceAndNoCycle) {
  Sim s;
  RedSignal port;
  s.trains.setInstallations(&port);
  const uint16_t signal = Sim::form(3, kExitKeep, 21);
  ASSERT_NE(signal, kCellEmpty);
  for (int x = kX0 + 1; x < kX0 + 30; ++x) s.put(x, kY, Sim::form(3, kExitKeep));
  s.put(kX0 + 20, kY, signal);
  s.put(kX0, kY, Sim::form(3, kExitKeep, 11));
  ASSERT_EQ(s.trains.createDepotTrack(kX0, kY, 0, 1, u"D"), 0);
  const uint16_t d = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
  s.trains.depots.track(d, 1)->options = kTrackOnlyWithTarget;
  const uint32_t line = s.line(u"L1");
  Train* t = s.train(line, 7, d, 1);
  s.trains.recordStuck = true;
  s.trains.dispatcher.longWaitSeconds = 120;
  ASSERT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
  s.seconds(60);
  ASSERT_EQ(t->in, Collection::Bucket);
  EXPECT_EQ(t->blockKind, kBlockSignal);
  EXPECT_EQ(t->blockCell.x, kX0 + 20);
  EXPECT_TRUE(s.trains.stuckFindings.empty()) << "reported before its time";
  s.seconds(600);
  ASSERT_EQ(s.trains.stuckFindings.size(), 1u);
  const TrainSystem::StuckFinding& f = s.trains.stuckFindings[0];
  EXPECT_FALSE(f.cycle);
  ASSERT_EQ(f.trains.size(), 1u);  // it waits for no train
  EXPECT_EQ(f.trains[0].number, 7);
  EXPECT_EQ(f.trains[0].x, kX0 + 19);
  EXPECT_GE(f.second, 120);
  EXPECT_LE(f.second, 60 + 122);
  ASSERT_EQ(messagesOf(s.trains, kEventLongWait), 1);
  EXPECT_EQ(messagesOf(s.trains, kEventDeadlock), 0);
  const DispatcherMessage& m = s.trains.dispatcher.messages().back();
  EXPECT_EQ(m.detail, kBlockSignal);
  EXPECT_GE(m.key, 120);
  // Its text says how long and before what.
  test::MapTexts texts{{4531, u"Train waiting for a long time:"}, {4534, u"before a main signal at stop"}};
  const std::u16string text = s.trains.dispatcher.text(m, texts);
  EXPECT_NE(text.find(u"Train waiting for a long time: 0:02:"), std::u16string::npos)
      << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(u"before a main signal at stop"), std::u16string::npos);
  // Off: a new wait is not reported.
  s.trains.dispatcher.longWaitSeconds = 0;
  s.trains.dispatcher.clear();
  s.seconds(600);
  EXPECT_EQ(s.trains.stuckFindings.size(), 1u);
  s.trains.setInstallations(nullptr);
}

TEST(StuckTrains, SettingsOfTheNewKindsKeepTheirOwnOptionsText) {
  Dispatcher d;
  EXPECT_EQ(d.stuckSettingsText(), u"BB");
  EXPECT_EQ(d.settingsText().size(), 29u);  // the file's kinds stay as they are
  EXPECT_TRUE(d.setStuckSettingsText(u"Cj"));
  EXPECT_EQ(d.settings[kEventDeadlock], 2);
  EXPECT_EQ(d.settings[kEventLongWait], 0);
  EXPECT_FALSE(d.setStuckSettingsText(u"B"));
  EXPECT_FALSE(d.setStuckSettingsText(u"Bx"));
  EXPECT_EQ(d.stuckSettingsText(), u"Cj");
  // DispNn leaves them alone.
  EXPECT_TRUE(d.setSettingsText(u"jjBBBBBjjBBBjjjBBBBBBBBBBjjBB"));
  EXPECT_EQ(d.settings[kEventDeadlock], 2);
  // A kind switched off records nothing.
  DispatcherMessage m;
  m.kind = kEventLongWait;
  EXPECT_EQ(d.post(m), 1);
  m.kind = kEventDeadlock;
  EXPECT_EQ(d.post(m), 0);
}

}  // namespace
}  // namespace velk

namespace velk {
int cliSimulate(const std::vector<std::string>& args);
namespace {

TEST(StuckTrains, SimulateListsTheDeadlockAndStopsAtItWithExitCode3) {
  SingleTrack f;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(writeLayoutMemory(f.s.world, bytes), 0);
  const std::string file = ::testing::TempDir() + "velk-stuck-" + std::to_string(::getpid()) + ".nt3";
  {
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
  }
  // Listed, and the run goes on to its end.
  testing::internal::CaptureStdout();
  EXPECT_EQ(cliSimulate({file, "--seconds", "300", "--stuck"}), 0);
  std::string json = testing::internal::GetCapturedStdout();
  EXPECT_EQ(json.rfind("{\"seconds\":300,", 0), 0u) << json;
  const size_t at = json.find("\"stuck\":[{\"second\":");
  ASSERT_NE(at, std::string::npos) << json;
  EXPECT_NE(json.find("\"kind\":\"cycle\",\"trains\":[", at), std::string::npos) << json;
  EXPECT_NE(json.find("\"L1/1\""), std::string::npos);
  EXPECT_NE(json.find("\"L1/2\""), std::string::npos);
  EXPECT_NE(json.find("\"cells\":[[", at), std::string::npos);
  // Stopped at the deadlock: exit code 3, well before the end.
  testing::internal::CaptureStdout();
  EXPECT_EQ(cliSimulate({file, "--seconds", "300", "--stuck", "--stop-when-stuck"}), 3);
  json = testing::internal::GetCapturedStdout();
  EXPECT_EQ(json.find("{\"seconds\":300,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"kind\":\"cycle\""), std::string::npos) << json;
  // Without a deadlock the flag changes nothing (and no list without --stuck).
  testing::internal::CaptureStdout();
  EXPECT_EQ(cliSimulate({file, "--seconds", "5", "--stop-when-stuck"}), 0);
  json = testing::internal::GetCapturedStdout();
  EXPECT_EQ(json.find("stuck"), std::string::npos) << json;
  std::remove(file.c_str());
}

}  // namespace
}  // namespace velk
