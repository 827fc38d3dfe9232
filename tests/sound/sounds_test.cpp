// Sound requests: slot and number resolution, the near and far files, the
// options, the event loop hand-over and the recorder's lines.
#include "sound/sounds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sound/sound_recorder.h"

namespace velk {
namespace {

// A player that keeps what is posted until the test runs the event loop.
struct LoopRecorder : SoundRecorder {
  // Holds each delivery closure until runLoop is called, so a test can check that play() does
  // nothing within its own call.
  std::vector<std::function<void()>> posted;
  void post(std::function<void()> deliver) override { posted.push_back(std::move(deliver)); }
  // The list is moved out and cleared before any closure runs, so anything posted during delivery
  // waits for the next runLoop.
  void runLoop() {
    auto p = std::move(posted);
    posted.clear();
    for (auto& f : p) f();
  }
};

// SetUp reads sounds 1, 12 and 13 and assigns ACL, THN and TBL to them. The cases below show THN
// as slot 5 and TBL as slot 6, and sound 13's far file is empty.
struct SoundsTest : ::testing::Test {
  Sounds sounds;
  LoopRecorder player;
  void SetUp() override {
    std::vector<SoundListProblem> problems;
    sounds.list.read(
        "nr=1,40ms,\"click\"\nnr=12,900ms,\"horn1\",\"horn1_far\"\nnr=13,500ms,\"bell\",\"\"\n"
        "nr=0,0ms,\nACL,1\nTHN,12\nTBL,13\nEND\n",
        nullptr, problems);
    ASSERT_TRUE(problems.empty());
    sounds.folder = u"/snd/";
    sounds.setPlayer(&player);
  }
  // play() only posts, so the loop has to run before the recorder's lines exist.
  std::vector<std::string> playNow(int number, unsigned bits) {
    player.lines.clear();
    sounds.play(number, bits);
    player.runLoop();
    return player.lines;
  }
};

// The far bit picks the far file, and a sound with an empty far file plays nothing. An empty slot,
// a missing slot, an unknown number, 0 and 10000 also produce no line.
TEST_F(SoundsTest, ResolvesSlotsNumbersAndFiles) {
  struct Case {
    int number;
    unsigned bits;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {5, kSoundIsSlot | kSoundFar, {"play slot=5 nr=12 file=horn1_far far"}},
      {5, kSoundIsSlot, {"play slot=5 nr=12 file=horn1"}},
      {12, 0, {"play nr=12 file=horn1"}},
      {13, kSoundFar, {}},  // no far file
      {6, kSoundIsSlot, {"play slot=6 nr=13 file=bell"}},
      {7, kSoundIsSlot, {}},   // the slot has no sound
      {13, kSoundIsSlot, {}},  // no slot 13
      {-1, kSoundIsSlot, {}},
      {99, 0, {}},  // not in the list
      {0, 0, {}},
      {10000, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(playNow(c.number, c.bits), c.lines) << c.number << " bits " << c.bits;
  SoundCue cue;
  ASSERT_TRUE(sounds.resolve(1, 0, cue));
  EXPECT_EQ(cue.path, u"/snd/click.wav");
}

// Two requests share one posted delivery but become two cues, each with its own id.
TEST_F(SoundsTest, RequestsWaitForTheEventLoopAndOverlap) {
  sounds.play(5, kSoundIsSlot);
  sounds.play(12, kSoundFar);
  EXPECT_TRUE(player.lines.empty());  // nothing plays inside the caller
  ASSERT_EQ(player.posted.size(), 1u);
  player.runLoop();
  ASSERT_EQ(player.cues.size(), 2u);
  EXPECT_NE(player.cues[0].id, player.cues[1].id);  // two sounds at once, each its own
}

TEST_F(SoundsTest, RequestsAreDroppedWhileInputWaits) {
  player.input = true;
  EXPECT_TRUE(playNow(5, kSoundIsSlot).empty());
  player.input = false;
  EXPECT_EQ(playNow(5, kSoundIsSlot).size(), 1u);  // the dropped one does not come back
}

// 1 + 248 + 1 + 9 characters of "click.wav" give 259, which resolves. One more 'd' makes 260,
// which fails.
TEST_F(SoundsTest, APathOf260CharactersPlaysNothing) {
  SoundCue cue;
  sounds.folder = u"/" + std::u16string(248, u'd') + u"/";  // with "click.wav": 259 characters
  EXPECT_TRUE(sounds.resolve(1, 0, cue));
  EXPECT_EQ(cue.path.size(), 259u);
  sounds.folder.insert(1, u"d");
  EXPECT_FALSE(sounds.resolve(1, 0, cue));
}

// An event sound plays only while on is set and groups holds the slot's group. In these cases the
// user-action slot needs kSoundUserAction, the horn slot needs kSoundTrainsFollowed, and slot 40
// never plays.
TEST_F(SoundsTest, EventSlotsFollowTheOptions) {
  struct Case {
    bool on;
    unsigned groups;
    int slot;
    bool plays;
  };
  const std::vector<Case> cases = {
      {true, kSoundUserAction, kSlotUserAction, true}, {false, kSoundUserAction, kSlotUserAction, false},
      {true, kSoundEvents, kSlotUserAction, false},    {true, kSoundTrainsFollowed, kSlotHorn, true},
      {true, kSoundUserAction, kSlotHorn, false},      {true, kSoundUserAction, 40, false},
  };
  for (const Case& c : cases) {
    sounds.on = c.on;
    sounds.groups = c.groups;
    player.lines.clear();
    sounds.playEvent(c.slot);
    player.runLoop();
    EXPECT_EQ(!player.lines.empty(), c.plays) << c.slot << " groups " << c.groups;
  }
}

// Each group is one position in a six-character string, holding a letter when set or '-' when not.
// "HTZABS" sets all six bits, 0x3F, and empty text gives the default. Each string listed survives
// a round trip. trainSoundsFor(true) means a followed train.
TEST(SoundOptions, LettersAndBits) {
  EXPECT_EQ(soundGroupsFromText(u"H----S"), kSoundGroupsDefault);
  EXPECT_EQ(soundGroupsFromText(u"HTZABS"), 0x3Fu);
  EXPECT_EQ(soundGroupsFromText(u"--V---"), unsigned(kSoundTrainsFollowed));
  EXPECT_EQ(soundGroupsFromText(u""), kSoundGroupsDefault);  // missing key
  for (const char16_t* t : {u"H----S", u"HTZABS", u"--V---", u"------", u"-T-A-S"})
    EXPECT_EQ(soundGroupsText(soundGroupsFromText(t)), t);
  Sounds s;
  s.groups = kSoundTrainsFollowed;
  EXPECT_TRUE(s.trainSoundsFor(true));
  EXPECT_FALSE(s.trainSoundsFor(false));
  s.groups = kSoundTrainsAll;
  EXPECT_TRUE(s.trainSoundsFor(false));
  s.on = false;
  EXPECT_FALSE(s.trainSoundsFor(true));
}

}  // namespace
}  // namespace velk
