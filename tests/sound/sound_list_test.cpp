// The sound list reader: every problem with its text and line, what is kept
// around a problem, and the train sounds from the vehicle ranges.
#include "sound/sound_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace velk {
namespace {

// A list with three sounds, all slots it names and the given tail.
std::string listWith(const std::string& sounds, const std::string& slots, const std::string& trains) {
  return "; test list\n" + sounds + "nr=0,0ms,\n" + slots + "END\n" + trains;
}
const std::string kSounds = "nr=1,40ms,\"click\"\nnr=10,1200ms,\"horn\",\"horn_far\"\nnr=20,3000ms,\"bell\"\n";

struct Read {
  SoundList list;
  std::vector<SoundListProblem> problems;
  explicit Read(const std::string& text, std::set<std::u16string> missing = {}) {
    list.read(
        text, [&](const std::u16string& n) { return !missing.count(n); }, problems);
  }
  std::vector<std::pair<int, int>> found() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& p : problems) out.push_back({p.text, p.line});
    return out;
  }
};

TEST(SoundList, ReadsTheThreeBlocks) {
  Read r(listWith(kSounds, "ACL,1\nTHN,10\nTBL,20\nLC1,0\n", "THN,20\n40310-a\nTBL,10\n40320-0,40322-3\n"));
  ASSERT_TRUE(r.problems.empty());
  ASSERT_EQ(r.list.sounds().size(), 3u);
  const Sound* horn = r.list.find(10);
  ASSERT_TRUE(horn);
  EXPECT_EQ(horn->length, 1200);
  EXPECT_EQ(horn->nearFile, u"horn");
  EXPECT_EQ(horn->farFile, u"horn_far");
  EXPECT_EQ(r.list.length(20), 3000);
  EXPECT_EQ(r.list.length(5), 0);
  EXPECT_EQ(r.list.slot(kSlotUserAction), 1);
  EXPECT_EQ(r.list.slot(kSlotHorn), 10);
  EXPECT_EQ(r.list.slot(kSlotCrossing1), -1);  // 0 means none
  EXPECT_EQ(r.list.slot(13), -1);
  EXPECT_EQ(r.list.slot(-1), -1);
}

// Each message of the reader, with the line it names and whether reading
// goes on after it (the last sound line shows what is still read).
struct ProblemCase {
  const char* name;
  std::string text;
  std::vector<std::pair<int, int>> problems;
  bool laterSoundKept;
};

TEST(SoundList, ReportsEachProblemWithItsLine) {
  const std::string end = "nr=0,0ms,\nEND\n";
  const std::vector<ProblemCase> cases = {
      {"unreadable sound line", "nr=1,40,\"a\"\nnr=2,5ms,\"b\"\n" + end, {{3921, 1}}, true},
      {"number 0 with a length", "nr=0,5ms,\"a\"\nnr=2,5ms,\"b\"\n" + end, {{3922, 1}}, true},
      {"number above 9999", "nr=10000,5ms,\"a\"\nnr=2,5ms,\"b\"\n" + end, {{3922, 1}}, true},
      {"number twice", "nr=2,5ms,\"a\"\nnr=2,6ms,\"b\"\n" + end, {{3923, 2}}, true},
      {"length 0", "nr=1,0ms,\"a\"\nnr=2,5ms,\"b\"\n" + end, {{3924, 1}}, true},
      {"no file name", "nr=1,5ms,\nnr=2,5ms,\"b\"\n" + end, {{3925, 1}}, true},
      {"name of 101 characters",
       "nr=1,5ms,\"" + std::string(101, 'x') + "\"\nnr=2,5ms,\"b\"\n" + end,
       {{3925, 1}},
       true},
      {"name with a folder", "nr=1,5ms,\"../a\"\nnr=2,5ms,\"b\"\n" + end, {{3925, 1}}, true},
      {"unclosed quote", "nr=1,5ms,\"a\nnr=2,5ms,\"b\"\n" + end, {{3925, 1}}, true},
      {"file missing", "nr=1,5ms,\"gone\"\nnr=2,5ms,\"b\"\n" + end, {{3926, 1}}, true},
      {"far file missing", "nr=1,5ms,\"a\",\"gone\"\nnr=2,5ms,\"b\"\n" + end, {{3926, 1}}, true},
      {"unknown slot code", "nr=2,5ms,\"b\"\nnr=0,0ms,\nXYZ,2\nACL,2\nEND\n", {{3927, 3}}, true},
      {"slot of an undefined sound", "nr=2,5ms,\"b\"\nnr=0,0ms,\nACL,7\nEND\n", {{3928, 3}}, true},
      {"bad range: variant 16", "nr=2,5ms,\"b\"\n" + end + "THN,2\n100-16\n", {{3929, 5}}, true},
      {"bad range: types descending", "nr=2,5ms,\"b\"\n" + end + "THN,2\n200-a,100-a\n", {{3929, 5}}, true},
      {"bad range: type 0", "nr=2,5ms,\"b\"\n" + end + "THN,2\n0-a\n", {{3929, 5}}, true},
      {"bad range: missing at the end", "nr=2,5ms,\"b\"\n" + end + "THN,2\n", {{3929, 5}}, true},
      {"overlap", "nr=2,5ms,\"b\"\n" + end + "THN,2\n100-a,200-a\nTHN,2\n150-3\n", {{3930, 7}}, true},
      {"assignment of an undefined sound ends reading",
       "nr=2,5ms,\"b\"\n" + end + "THN,9\n100-a\nXX\n",
       {{3928, 4}},
       true},
  };
  for (const ProblemCase& c : cases) {
    Read r(c.text, {u"gone"});
    EXPECT_EQ(r.found(), c.problems) << c.name;
    EXPECT_EQ(r.list.find(2) != nullptr, c.laterSoundKept) << c.name;
  }
}

TEST(SoundList, AProblemLeavesTheRestOfTheListReadable) {
  // A wrong slot keeps no sound, and reading goes on with the next slot.
  Read r(listWith(kSounds, "ACL,7\nTHN,10\n", "TBL,20\n100-a\n"));
  EXPECT_EQ(r.found(), (std::vector<std::pair<int, int>>{{3928, 6}}));
  EXPECT_EQ(r.list.slot(kSlotUserAction), -1);
  EXPECT_EQ(r.list.slot(kSlotHorn), 10);
  EXPECT_EQ(r.list.ranges(kTrainBell).size(), 1u);
}

TEST(SoundList, AnAssignmentOfAnUnknownKindIsSkippedWithItsRange) {
  Read r(listWith(kSounds, "", "ACL,1\n100-a\nTHN,10\n100-a\n"));
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.list.ranges(kTrainHorn).size(), 1u);
}

TEST(SoundList, TrainSoundsComeFromTheFirstVehicleInARangeElseTheSlot) {
  Read r(listWith(kSounds, "THN,10\nTBL,20\n", "THN,1\n40310-a\nTBL,1\n40320-1,40320-2\nTAR,20\n500-a,600-a\n"));
  ASSERT_TRUE(r.problems.empty());
  auto ref = [](uint32_t type, uint32_t variant) { return type << 4 | variant; };
  // A coach first, then a diesel: the diesel's horn; its bell is the default.
  TrainSoundSet s = r.list.trainSounds({ref(20001, 0), ref(40310, 3), ref(40320, 1)});
  EXPECT_EQ(s[kTrainHorn], 1);
  EXPECT_EQ(s[kTrainBell], 1);  // the first vehicle in a bell range from the front
  EXPECT_EQ(s[kTrainRunning], -1);
  s = r.list.trainSounds({ref(40320, 3)});  // variant outside the range
  EXPECT_EQ(s[kTrainHorn], 10);
  EXPECT_EQ(s[kTrainBell], 20);
  s = r.list.trainSounds({ref(550, 9) | 0x80000000u});  // an add-on vehicle is matched by its number
  EXPECT_EQ(s[kTrainArrival], 20);
  EXPECT_EQ(r.list.trainSounds({})[kTrainHorn], 10);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The list shipped with the program reads without a problem (its wave files
// are made at build time; `velk-cli sounds check` looks at them too), fills
// every slot and gives trains of our vehicle library their own sounds.
TEST(ShippedSoundList, ReadsCleanlyAndFillsEverySlot) {
  std::FILE* f = std::fopen(VELK_SOURCE_DIR "/data/velk.skf", "rb");
  ASSERT_TRUE(f);
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  SoundList list;
  std::vector<SoundListProblem> problems;
  list.read(text, nullptr, problems);
  EXPECT_TRUE(problems.empty());
  for (int slot = 0; slot < kSoundSlots; ++slot) EXPECT_NE(list.slot(slot), -1) << soundSlotCode(slot);
  for (const Sound& s : list.sounds()) EXPECT_FALSE(s.farFile.empty()) << s.number;
  // A diesel locomotive and a tram differ from the defaults.
  const TrainSoundSet diesel = list.trainSounds({40310u << 4});
  const TrainSoundSet tram = list.trainSounds({50010u << 4 | 1});
  const TrainSoundSet coach = list.trainSounds({20001u << 4});
  EXPECT_NE(diesel[kTrainHorn], coach[kTrainHorn]);
  EXPECT_NE(tram[kTrainBell], coach[kTrainBell]);
  EXPECT_EQ(coach[kTrainHorn], list.slot(kSlotHorn));
}

}  // namespace
}  // namespace velk
