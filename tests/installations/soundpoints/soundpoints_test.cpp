// Sound points: which cells and flags make one, trains passing them (the
// horn once, near or far or not at all, by direction, rules and options;
// the horn hold; bells on the simulation clock), the stop sounds, the file
// section, the clipboard block and undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../trains/sim_fixture.h"
#include "edit/area.h"
#include "edit/edit_log.h"
#include "installations/installations.h"
#include "installations/soundpoints/train_sounds.h"
#include "layout/forms.h"
#include "sound/sound_recorder.h"

namespace velk::test {
namespace {

// As a base class, Attach is built before SoundTrack's members, so the installations are attached
// before Sim s makes its world.
struct Attach {
  Attach() { attachInstallationsToEveryWorld(); }
};

constexpr int kY = 16384;
constexpr int kX0 = 16000;
// The direction bit for running towards higher x, to exclude it from a point's directions.
const unsigned kEast = directionBit(directionCodeOf(1, 0));  // a train running to the right

struct SoundTrack : Attach, ::testing::Test {
  Sim s;
  Installations& inst = *installationsOf(s.world);
  Sounds sounds;
  SoundRecorder recorder;
  TrainSounds trainSounds{sounds, inst.soundPoints, s.trains};
  // The grade returned by `visibility`: 1 near, 2 far and 0 not heard.
  int grade = 1;
  const Train* followed = nullptr;
  uint16_t depot = 0;
  uint32_t line = 0;
  uint16_t pointWord = 0;

  void SetUp() override {
    std::vector<SoundListProblem> problems;
    // Horn entry 12 lasts 900 ms and bell entry 20 lasts 3000 ms; the tag lines map the train horn
    // and bell to those numbers.
    sounds.list.read(
        "nr=12,900ms,\"horn\",\"horn_far\"\nnr=20,3000ms,\"bell\",\"bell_far\"\n"
        "nr=40,2000ms,\"whistle\"\nnr=50,700ms,\"brakes\"\nnr=0,0ms,\n"
        "THN,12\nTBL,20\nEND\n",
        nullptr, problems);
    ASSERT_TRUE(problems.empty());
    sounds.setPlayer(&recorder);
    sounds.groups = kSoundTrainsAll;
    trainSounds.visibility = [this](int, int, int) { return grade; };
    trainSounds.followed = [this] { return followed; };
    trainSounds.attach(s.clock);
    // The form word is checked once so that the tests build on a real sound-point cell.
    pointWord = Sim::form(3, kExitKeep, 13);
    ASSERT_TRUE(isSoundPointCell(pointWord));
  }
  // Track kX0+1 .. kX0+length-1 from the depot at kX0, sound-point cells at
  // the given places.
  void build(int length, std::vector<int> points) {
    for (int x = kX0 + 1; x < kX0 + length; ++x) s.put(x, kY, Sim::form(3, kExitKeep, 0));
    for (int at : points) s.put(kX0 + at, kY, pointWord);
    // The depot cell sits at kX0, with the track leading away to higher x.
    s.put(kX0, kY, Sim::form(3, kExitKeep, 11));
    ASSERT_EQ(s.trains.createDepotTrack(kX0, kY, 0, 1, u"D"), 0);
    depot = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
    s.trains.depots.track(depot, 1)->options = 0;
    line = s.line(u"L3");
  }
  // Directions default to all eight bits, and the return value is create's code, 0 on success.
  int point(int at, uint32_t flags, uint32_t directions = 0xFF, RuleWords rules = {}) {
    SoundPoint p;
    p.x = kX0 + at;
    p.y = kY;
    p.flags = flags;
    p.directions = directions;
    p.rules = std::move(rules);
    return inst.soundPoints.create(p);
  }
  // Each train of line L3 gets its number and leaves from track 1 of the depot.
  Train* start(int number = 1) {
    Train* t = s.train(line, number, depot, 1, 1);
    EXPECT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
    return t;
  }
  // Runs one tick at a time until done() holds or the guard runs out. The result is false on
  // timeout, so an ASSERT fails instead of the test hanging.
  template <class F>
  bool until(F done, int guard = 40000) {
    while (!done() && --guard > 0) s.ticks(1);
    return guard > 0;
  }
  // A train has passed once its head cell is more than one cell beyond the point.
  bool passes(const Train* t, int at) {
    return until([&] { return t->cells[0].x > kX0 + at + 1; });
  }
};

// Sound-point words are 128..135, with the 0x4000 bit ignored, 7168 and 512 higher counted too,
// and 12800 higher not counted.
TEST(SoundPointCells, CodesFormsAndFlags) {
  struct Word {
    uint16_t word;
    bool point;
  };
  for (Word w : std::vector<Word>{{128, true},
                                  {135, true},
                                  {127, false},
                                  {136, false},
                                  {128 | 0x4000, true},
                                  {7168 + 130, true},
                                  {12800 + 128, false},
                                  {30984, false},
                                  {512 + 133, true}})
    EXPECT_EQ(isSoundPointCell(w.word), w.point) << w.word;
  // The 7168 range allows forms up to 5, the base range up to 13.
  EXPECT_EQ(soundPointFormMax(7168 + 128), 5u);
  EXPECT_EQ(soundPointFormMax(128), 13u);
  struct Flags {
    uint32_t flags;
    bool valid;
  };
  // 0x02 needs 0x01 (0x03 passes, 0x02 fails), 0x04 and 0x0C and 0x14 show that those flags are
  // each valid alone but not paired, 0x80 and 0x100 each pass with 0x01 but not together, 0x20
  // never passes, and 0x00 fails.
  for (Flags f : std::vector<Flags>{{0x01, true},
                                    {0x03, true},
                                    {0x04, true},
                                    {0x08, true},
                                    {0x10, true},
                                    {0x05, true},
                                    {0x81, true},
                                    {0x101, true},
                                    {0x00, false},
                                    {0x02, false},
                                    {0x0C, false},
                                    {0x14, false},
                                    {0x181, false},
                                    {0x21, false},
                                    {0x80, false}})
    EXPECT_EQ(validSoundPointFlags(f.flags), f.valid) << f.flags;
}

TEST_F(SoundTrack, AHornPointSoundsOnceNearFarOrNotAtAll) {
  build(30, {10});
  ASSERT_EQ(point(10, kSoundPointHorn), 0);
  struct Case {
    int grade;
    std::vector<std::string> lines;
  };
  int number = 1;
  for (const Case& c :
       std::vector<Case>{{1, {"play nr=12 file=horn"}}, {2, {"play nr=12 file=horn_far far"}}, {0, {}}}) {
    grade = c.grade;
    recorder.lines.clear();
    Train* t = start(number++);
    ASSERT_TRUE(passes(t, 10));
    ASSERT_TRUE(until([&] { return t->cells[0].x >= kX0 + 25; }));
    EXPECT_EQ(recorder.lines, c.lines) << "grade " << c.grade;
    // Each train is removed so that the next one starts from the same depot.
    s.trains.deleteTrain(*t);
  }
}

TEST_F(SoundTrack, APointForTheOtherDirectionOrOtherTrainsStaysSilent) {
  build(40, {10, 20});
  // Every direction except kEast, so the eastbound train is silent here.
  ASSERT_EQ(point(10, kSoundPointHorn, 0xFF & ~kEast), 0);
  // Only trains of line L3 number 7 (the rule) sound at the second point.
  ASSERT_EQ(point(20, kSoundPointHorn | kSoundPointNotMatching, 0xFF, {1, line, 0}), 0);
  Train* t = start();
  ASSERT_TRUE(passes(t, 20));
  // This train passes both points, and neither plays.
  EXPECT_TRUE(recorder.lines.empty());
}

TEST_F(SoundTrack, WithOptionVOnlyTheFollowedTrainSounds) {
  build(30, {10});
  ASSERT_EQ(point(10, kSoundPointHorn), 0);
  // With this group only the train returned by `followed` may sound.
  sounds.groups = kSoundTrainsFollowed;
  Train* t = start();
  ASSERT_TRUE(passes(t, 10));
  EXPECT_TRUE(recorder.lines.empty());
  s.trains.deleteTrain(*t);
  t = start(2);
  followed = t;
  ASSERT_TRUE(passes(t, 10));
  EXPECT_EQ(recorder.lines.size(), 1u);
}

// Horn hold keeps the train at the point for the horn's length, 900 ms, which is 90 movement
// ticks. It applies even with sounds switched off.
TEST_F(SoundTrack, TheHornHoldsTheTrainForItsLengthEvenWhenSilent) {
  build(30, {10});
  ASSERT_EQ(point(10, kSoundPointHorn | kSoundPointHornHold), 0);
  sounds.on = false;  // the hold belongs to the run, not to what is heard
  Train* t = start();
  ASSERT_TRUE(until([&] { return t->cells[0].x == kX0 + 10; }));
  const uint64_t entered = s.trains.movementTicks();
  EXPECT_EQ(t->hornUntil, entered + 90);
  ASSERT_TRUE(until([&] { return t->cells[0].x > kX0 + 10; }));
  // The head does not leave the point before the 90 ticks are over.
  EXPECT_GE(s.trains.movementTicks(), entered + 90);
  EXPECT_TRUE(recorder.lines.empty());
}

// A bell runs for its 3000 ms (300 ticks) on the movement clock and then ends by itself; bellEnd
// -1 means no bell.
TEST_F(SoundTrack, BellsRunOnTheSimulationClock) {
  build(60, {5, 10, 40});
  ASSERT_EQ(point(5, kSoundPointBell), 0);
  Train* t = start();
  ASSERT_TRUE(until([&] { return t->cells[0].x == kX0 + 5; }));
  const int64_t end = static_cast<int64_t>(s.trains.movementTicks()) + 300;
  EXPECT_EQ(t->bellEnd, end);
  EXPECT_EQ(recorder.lines, std::vector<std::string>{"play nr=20 file=bell"});
  ASSERT_TRUE(until([&] { return static_cast<int64_t>(s.trains.movementTicks()) >= end + 10; }));
  EXPECT_EQ(t->bellEnd, -1);  // over after its length, rung once
  EXPECT_EQ(recorder.lines.size(), 1u);
  s.trains.deleteTrain(*t);

  // An endless bell rings again after each length until a stop point.
  ASSERT_EQ(point(10, kSoundPointBellEndless), 0);
  ASSERT_EQ(point(40, kSoundPointBellStop), 0);
  recorder.lines.clear();
  t = start(2);
  ASSERT_TRUE(until([&] { return t->cells[0].x == kX0 + 10; }));
  // An endless bell keeps bellEnd at kBellEndless instead of a tick value, until a stop point
  // clears it.
  EXPECT_EQ(t->bellEnd, Train::kBellEndless);
  ASSERT_TRUE(until([&] { return t->cells[0].x == kX0 + 40; }));
  EXPECT_EQ(t->bellEnd, -1);
  const size_t rung = recorder.lines.size();
  EXPECT_GE(rung, 2u);
  s.seconds(10);
  // After the stop point no more rings come, even 10 s later.
  EXPECT_EQ(recorder.lines.size(), rung);
}

// Points survive a save and load unchanged, and a copied block pasted at an offset keeps flags and
// rules.
TEST_F(SoundTrack, FileSectionAndClipboardBlockKeepThePoints) {
  build(30, {10, 12});
  ASSERT_EQ(point(10, kSoundPointHorn | kSoundPointHornHold | kSoundPointBellEndless, kEast), 0);
  ASSERT_EQ(point(12, kSoundPointBellStop | kSoundPointOnlyMatching, 0xFF, {1, line, 0}), 0);
  const std::vector<SoundPoint> before = inst.soundPoints.points();
  const std::vector<uint8_t> bytes = s.save();
  inst.soundPoints.clear();
  ASSERT_EQ(s.load(bytes), 0);
  EXPECT_EQ(inst.soundPoints.points(), before);

  // Copied and pasted three rows down onto sound-point cells.
  const CopyBox box{kX0 + 9, kY, 0, kX0 + 13, kY, 0};
  std::vector<std::u16string> lines;
  const RuleTextContext rules = inst.ruleText();
  std::u16string why;
  inst.soundPoints.writeCopyBlock(u"SOUNDP", box, rules, lines, why);
  ASSERT_EQ(lines.size(), 5u);  // tag, a point, a point and its rules, end
  // The first point line starts with the position in hex: kX0 + 10 = 16010 = 0x3e8a, kY = 16384 =
  // 0x4000, then level 0 and form 13.
  EXPECT_EQ(lines[1].substr(0, 15), u"3e8a,4000,0,13,");
  // Pasting needs sound-point cells at the target, so they are put there first.
  for (int at : {10, 12}) s.put(kX0 + at, kY + 3, pointWord);
  PasteLines in{lines, 0};
  // The offsets 0, 3, 0 move the points three rows down.
  EXPECT_EQ(inst.soundPoints.readCopyBlock(u"SOUNDP", in, 0, 3, 0, rules), CopyRead::Done);
  ASSERT_NE(inst.soundPoints.at(kX0 + 12, kY + 3, 0), nullptr);
  EXPECT_EQ(inst.soundPoints.at(kX0 + 12, kY + 3, 0)->rules, before[1].rules);
  EXPECT_EQ(inst.checkInvariants(), "");
}

// A section whose tag no longer matches makes load fail.
TEST_F(SoundTrack, ADamagedSectionIsRefused) {
  build(30, {10});
  ASSERT_EQ(point(10, kSoundPointHorn), 0);
  std::vector<uint8_t> bytes = s.save();
  // The section's flags word: after the tag, the count and the position.
  const uint8_t tag[4] = {'S', 'N', 'D', 'P'};
  auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
  ASSERT_NE(at, bytes.end());
  std::vector<uint8_t> badTag = bytes;
  // Only the first tag byte is changed, and everything else stays the same.
  badTag[static_cast<size_t>(at - bytes.begin())] = 'X';
  EXPECT_NE(s.load(badTag), 0);
}

TEST_F(SoundTrack, UndoBringsBackDeletedPoints) {
  build(30, {10});
  ASSERT_EQ(point(10, kSoundPointHorn), 0);
  EditLog log(s.world, &s.trains);
  // Deleting the area removes the point at kX0 + 10 along with the track.
  ASSERT_EQ(deleteArea(log, &s.trains, CopyBox{kX0 + 8, kY, 0, kX0 + 12, kY, 0}), 0);
  EXPECT_EQ(inst.soundPoints.size(), 0u);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_NE(inst.soundPoints.at(kX0 + 10, kY, 0), nullptr);
}

// The cases fit a near box at x 100..139, y 100..119 and a far margin of half the width and height
// beyond it (x 80..159, y 90..129). The second view only counts for level -1.
TEST(Audibility, InNearOrOutside) {
  const std::vector<AudibleArea> views{{100, 100, 40, 20, 0}, {500, 500, 10, 10, -1}};
  struct Case {
    int x, y, level, grade;
  };
  for (Case c : std::vector<Case>{{100, 100, 0, 1},
                                  {139, 119, 0, 1},
                                  {140, 119, 0, 2},
                                  {80, 90, 0, 2},
                                  {79, 100, 0, 0},
                                  {159, 129, 0, 2},
                                  {160, 100, 0, 0},
                                  {505, 505, 0, 0},
                                  {505, 505, -1, 1},
                                  {496, 500, -1, 2}})
    EXPECT_EQ(audibility(views, c.x, c.y, c.level), c.grade) << c.x << "," << c.y << "," << c.level;
}

}  // namespace
}  // namespace velk::test

#include "installations/railway_example.h"

namespace velk::test {
namespace {

// Trains of the example railway at its stops: the brakes as one halts, the
// whistle as it is about to leave, and its running sound only when it
// starts, the whistle's two seconds later (the wait is part of the dwell).
TEST(StopSounds, ArrivalDepartureAndStart) {
  // With the installations attached and a fixed seed, the example railway runs the same way every
  // time.
  attachInstallationsToEveryWorld();
  MapTexts texts{{11040, u"velk"}, {801, u"3.8"}};
  World world{texts};
  TrainSystem& trains = *trainsOf(world);
  Installations& inst = *installationsOf(world);
  world.general.flags |= kFlagFixedSeed;
  ASSERT_EQ(buildRailwayExample(trains, inst), 0);
  Clock clock;
  trains.attachClock(clock);
  clock.forceRunning(true);
  Sounds sounds;
  std::vector<SoundListProblem> problems;
  sounds.list.read(
      "nr=30,1000ms,\"run\"\nnr=40,2000ms,\"whistle\"\nnr=50,700ms,\"brakes\"\nnr=0,0ms,\n"
      "TST,30\nTPS,40\nTAR,50\nEND\n",
      nullptr, problems);
  ASSERT_TRUE(problems.empty());
  // Records the movement tick of each cue, so ticks[i] belongs to lines[i].
  struct Timed : SoundRecorder {
    TrainSystem* trains = nullptr;
    std::vector<uint64_t> ticks;
    void play(const SoundCue& cue) override {
      SoundRecorder::play(cue);
      ticks.push_back(trains->movementTicks());
    }
  } recorder;
  recorder.trains = &trains;
  sounds.setPlayer(&recorder);
  sounds.groups = kSoundTrainsAll;
  TrainSounds trainSounds(sounds, inst.soundPoints, trains);
  trainSounds.attach(clock);
  // 30000 clock ticks give the trains time for many stops.
  for (int i = 0; i < 300 * 100; ++i) clock.clock_tick();
  int arrivals = 0, departures = 0;
  for (size_t i = 0; i < recorder.lines.size(); ++i) {
    const std::string& l = recorder.lines[i];
    arrivals += l == "play nr=50 file=brakes";
    if (l != "play nr=40 file=whistle") continue;
    ++departures;
    // The next running sound comes after the whistle's two seconds.
    size_t j = i + 1;
    while (j < recorder.lines.size() && recorder.lines[j] != "play nr=30 file=run") ++j;
    if (j < recorder.lines.size()) {
      // 200 movement ticks are the whistle's 2000 ms, at the same 10 ms per tick as the 900 ms
      // horn holding 90 ticks.
      EXPECT_GE(recorder.ticks[j] - recorder.ticks[i], 200u) << i;
    }
  }
  EXPECT_GT(arrivals, 0);
  EXPECT_GT(departures, 0);
}

}  // namespace
}  // namespace velk::test

namespace velk::test {
namespace {

// Dispatcher messages: the first since the list was read rings slot 1,
// later ones slot 2; reading the list starts over.
TEST(EventSounds, DispatcherMessagesRingTheirSlots) {
  // Entries 2, 3 and 4 are mapped to the three dispatcher slots by the DP lines.
  attachInstallationsToEveryWorld();
  MapTexts texts{{11040, u"velk"}, {801, u"3.8"}};
  World world{texts};
  TrainSystem& trains = *trainsOf(world);
  Installations& inst = *installationsOf(world);
  Sounds sounds;
  std::vector<SoundListProblem> problems;
  sounds.list.read(
      "nr=2,600ms,\"chime1\"\nnr=3,700ms,\"chime2\"\nnr=4,900ms,\"chime3\"\nnr=0,0ms,\nDP1,2\nDP2,3\nDP3,4\nEND\n",
      nullptr, problems);
  ASSERT_TRUE(problems.empty());
  SoundRecorder recorder;
  sounds.setPlayer(&recorder);
  sounds.groups = kSoundEvents;
  Clock clock;
  trains.attachClock(clock);
  TrainSounds trainSounds(sounds, inst.soundPoints, trains);
  trainSounds.attach(clock);
  trains.dispatcher.resetSettings();
  ASSERT_EQ(trains.dispatcher.post(3, 100, 100, 0, 1, 0, 0, 0), 0);
  ASSERT_EQ(trains.dispatcher.post(3, 101, 100, 0, 1, 0, 0, 0), 0);
  trains.dispatcher.markRead();
  ASSERT_EQ(trains.dispatcher.post(3, 102, 100, 0, 1, 0, 0, 0), 0);
  // Two posts ring slots 1 and 2, and after markRead the next post rings slot 1 again.
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"play slot=1 nr=2 file=chime1", "play slot=2 nr=3 file=chime2",
                                                      "play slot=1 nr=2 file=chime1"}));
  // The message is still posted, but this sound group plays nothing for it.
  sounds.groups = kSoundUserAction;  // messages without their sound
  ASSERT_EQ(trains.dispatcher.post(3, 103, 100, 0, 1, 0, 0, 0), 0);
  EXPECT_EQ(recorder.lines.size(), 3u);
  // The message that fills the list rings slot 3; those the full list
  // refuses ring nothing.
  sounds.groups = kSoundEvents;
  // Messages 100..103 plus those posted here make kMaxMessages - 1, so the next post fills the
  // list.
  for (int k = 4; k < kMaxMessages - 1; ++k) ASSERT_EQ(trains.dispatcher.post(3, 100 + k, 100, 0, 1, 0, 0, 0), 0);
  recorder.lines.clear();
  ASSERT_EQ(trains.dispatcher.post(3, 200, 200, 0, 1, 0, 0, 0), 0);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"play slot=3 nr=4 file=chime3"}));
  ASSERT_EQ(trains.dispatcher.messages().size(), static_cast<size_t>(kMaxMessages));
  // A full list refuses with 3 and rings nothing, whatever the first argument.
  EXPECT_EQ(trains.dispatcher.post(3, 201, 200, 0, 1, 0, 0, 0), 3);
  EXPECT_EQ(trains.dispatcher.post(4, 201, 200, 0, 1, 0, 0, 0), 3);
  EXPECT_EQ(recorder.lines.size(), 1u);
}

}  // namespace
}  // namespace velk::test
