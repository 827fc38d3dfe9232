/*
 * Tests reading animation definitions and running an AnimationList. The definition tests feed text
 * to read() and check problem codes and lines, the parsed fields, lookup by code and sub-variant,
 * the clamped covered rectangle, and the shipped data files. The list tests use FakeScene: it
 * keeps cells in a map, reports fixed visible areas and logs redraws, and Fixture wires it to a
 * definition set and records played sounds. Each list test defines symbols, places cells, calls
 * update, step or an edit hook, then inspects looks, instances, redraws and sounds.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "animation/animations.h"
#include "animation/definitions.h"
#include "animation/display_scene.h"
#include "layout/grid.h"

namespace velk {
namespace {

// --- definition files ---

struct BadCase {
  const char* name;
  std::string text;
  int addOnFile;
  // message is the expected problem code; line is the 1-based line where reading stops.
  int message, line;
};

TEST(AnimationDefinitions, FaultsStopTheFileWithTheirLineAndKeepWhatWasRead) {
  const std::string good = "; a lake\nxd=0,b=1,yd=0,h=1,st=1,sym=55566\n0,10,20,0\n";
  const BadCase cases[] = {
      {"garbage line", good + "hello\n", 0, 546, 4},
      {"zero minimums", good + "xd=0,b=1,yd=0,h=1,st=2,sym=55566\n0,0,5,0\n1,0,5,0\n", 0, 546, 4},
      {"no phases", good + "xd=0,b=1,yd=0,h=1,st=0,sym=55566\n", 0, 546, 4},
      {"too many phases", good + "xd=0,b=1,yd=0,h=1,st=101,sym=55566\n", 0, 546, 4},
      {"x offset below -1", good + "xd=-2,b=1,yd=0,h=1,st=1,sym=55566\n1,1,1,0\n", 0, 546, 4},
      {"x reaches too far", good + "xd=0,b=3,yd=0,h=1,st=1,sym=55566\n1,1,1,0\n", 0, 546, 4},
      {"no width", good + "xd=0,b=0,yd=0,h=1,st=1,sym=55566\n1,1,1,0\n", 0, 546, 4},
      {"rows reach too far", good + "xd=0,b=1,yd=1,h=6,st=1,sym=55566\n1,1,1,0\n", 0, 546, 4},
      {"code below 0xC000", good + "xd=0,b=1,yd=0,h=1,st=1,sym=12800\n1,1,1,0\n", 0, 546, 4},
      {"add-on number 90", "", 1, 546, 1},
      {"bad letter", good + "xd=0,b=1,yd=0,h=1,st=1,sym=55566E\n1,1,1,0\n", 0, 546, 4},
      {"picture 100", good + "xd=0,b=1,yd=0,h=1,st=2,sym=55566\n0,1,1,0\n100,1,1,0\n", 0, 547, 6},
      {"negative picture", good + "xd=0,b=1,yd=0,h=1,st=1,sym=55566\n-1,1,1,0\n", 0, 547, 5},
      {"maximum below minimum", good + "xd=0,b=1,yd=0,h=1,st=1,sym=55566\n0,5,4,0\n", 0, 547, 5},
      {"phase with three numbers", good + "xd=0,b=1,yd=0,h=1,st=1,sym=55566\n0,5,4\n", 0, 547, 5},
      {"file ends in the phases", good + "xd=0,b=1,yd=0,h=1,st=2,sym=55566\n0,5,5,0\n", 0, 547, 6},
      {"END in the phases", good + "xd=0,b=1,yd=0,h=1,st=2,sym=55566\n0,5,5,0\nEND\n", 0, 547, 6},
      {"huge number", good + "xd=0,b=1,yd=0,h=1,st=1,sym=55566\n0,99999999999,5,0\n", 0, 547, 5},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnimationDefinitions d;
    const std::string text = c.addOnFile ? std::string("xd=0,b=1,yd=0,h=1,st=1,sym=90\n1,1,1,0\n") : c.text;
    const AnimationFileProblem p = d.read(text, c.addOnFile);
    EXPECT_EQ(p.message, c.message);
    EXPECT_EQ(p.line, c.line);
    EXPECT_FALSE(p.reason.empty());
    EXPECT_EQ(d.size(), c.addOnFile ? 0u : 1u);  // the lake before the fault stays
  }
}

TEST(AnimationDefinitions, ReadsCommentsLettersAddOnNumbersAndStopsAtEnd) {
  AnimationDefinitions d;
  // The text starts with a UTF-8 byte-order mark and uses CRLF line ends; reading stops at END, so
  // the last line is never parsed.
  const std::string text =
      "\xEF\xBB\xBF; comment\r\n"
      "xd=-1,b=2,yd=-1,h=3,st=2,sym=5B\r\n"
      "  3, 0, 0, 12000\r\n"  // sound outside 1..9999: none
      "4,2,6,77\r\n"
      "END\r\n"
      "this is not read\n";
  const AnimationFileProblem p = d.read(text, 3);
  ASSERT_EQ(p.message, 0) << p.reason;
  ASSERT_EQ(d.size(), 1u);
  const AnimationDefinition& a = d.list()[0];
  // The letter B becomes variant 2. The expected code depends on the add-on file number passed to
  // read, not only on the digits after sym=.
  EXPECT_EQ(a.code, 0xD900 + 2 * 90 + 5);
  EXPECT_EQ(a.variant, 2);
  EXPECT_EQ(std::make_tuple(a.xOffset, a.width, a.yOffset, a.height), std::make_tuple(-1, 2, -1, 3));
  ASSERT_EQ(a.phases.size(), 2u);
  EXPECT_EQ(a.phases[0].sound, 0);
  EXPECT_EQ(a.phases[1].picture, 4);
  EXPECT_EQ(a.phases[1].sound, 77);

  // Reloading the add-ons drops what they defined; the program's own
  // definitions stay, also for its landscape words in the add-on range.
  ASSERT_EQ(d.read("xd=0,b=1,yd=0,h=1,st=1,sym=55566\n0,1,1,0\n", 0).message, 0);
  d.dropAddOns();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d.list()[0].code, 55566);
}

TEST(AnimationDefinitions, FirstMatchByCodeAndSubVariant) {
  AnimationDefinitions d;
  ASSERT_EQ(d.read("xd=0,b=1,yd=0,h=1,st=1,sym=50000B\n2,1,1,0\n"
                   "xd=0,b=1,yd=0,h=1,st=1,sym=50000\n7,1,1,0\n"
                   "xd=0,b=1,yd=0,h=1,st=1,sym=50000A\n9,1,1,0\n",
                   0)
                .message,
            0);
  // Sub-variant 2 matches only the B entry, which is also the first line.
  EXPECT_EQ(d.find(50000, 2)->phases[0].picture, 2);
  EXPECT_EQ(d.find(50000, 1)->phases[0].picture, 7);  // the letter-less one comes first
  EXPECT_EQ(d.find(50000, 0)->phases[0].picture, 2);  // a cell without sub-variants matches any
  // A code without any definition gives null.
  EXPECT_EQ(d.find(50001, 0), nullptr);
}

TEST(AnimationDefinitions, CoveredRectangleIsClampedAtTheGridEdge) {
  AnimationDefinition a;
  a.xOffset = -1, a.width = 3, a.yOffset = -1, a.height = 4;
  int x0, y0, x1, y1;
  ASSERT_TRUE(a.covered(100, 100, x0, y0, x1, y1));
  // The rectangle starts at x + xOffset and is width wide, and it ends at y - yOffset and is
  // height tall: 100 - 1 = 99 to 101 across, 101 - 3 = 98 to 101 down.
  EXPECT_EQ(std::make_tuple(x0, y0, x1, y1), std::make_tuple(99, 98, 101, 101));
  ASSERT_TRUE(a.covered(0, 32767, x0, y0, x1, y1));
  // At the grid corner x0 = -1 is clamped to 0 and y1 = 32768 to 32767. The far sides keep their
  // unclamped values 1 and 32765.
  EXPECT_EQ(std::make_tuple(x0, y0, x1, y1), std::make_tuple(0, 32765, 1, 32767));
}

TEST(AnimationDefinitions, MissingProgramFileIs545AndMissingAddOnIsQuiet) {
  AnimationDefinitions d;
  bool found = true;
  // A missing program file (add-on number 0) reports 545; a missing add-on reports nothing. Both
  // clear found.
  EXPECT_EQ(readAnimationFile("/nonexistent/velk.vkm", 0, d, &found).message, 545);
  EXPECT_FALSE(found);
  EXPECT_EQ(readAnimationFile("/nonexistent/pack.vkm", 4, d, &found).message, 0);
  EXPECT_FALSE(found);
}

// The shipped definitions: the clock tower chimes, the level-crossing
// light rings, the pond splashes and birds sing in the trees, with sounds
// the shipped sound list defines.
TEST(AnimationDefinitions, ShippedSymbolsHaveSoundsOfTheSoundList) {
  // The data folder of the source tree, given by VELK_SOURCE_DIR.
  const std::string dir = std::string(VELK_SOURCE_DIR) + "/data/";
  AnimationDefinitions d;
  ASSERT_EQ(readAnimationFile(dir + "velk.vkm", 0, d).message, 0);
  std::ifstream skf(dir + "velk.skf");
  std::set<int> defined;
  for (std::string line; std::getline(skf, line);) {
    // Only lines starting with "nr=" and carrying a positive number count as defined sounds.
    if (line.rfind("nr=", 0) == 0 && std::stoi(line.substr(3)) > 0) defined.insert(std::stoi(line.substr(3)));
  }
  ASSERT_FALSE(defined.empty());
  std::map<uint16_t, std::set<int>> sounds;
  for (const AnimationDefinition& def : d.list()) {
    for (const AnimationPhase& p : def.phases) {
      // Sound 0 means the phase plays nothing.
      if (p.sound == 0) continue;
      EXPECT_TRUE(defined.count(p.sound)) << def.code << " sound " << p.sound;
      sounds[def.code].insert(p.sound);
    }
  }
  // Each pair is a symbol code and a sound that symbol must use in at least one phase.
  const std::pair<uint16_t, int> expected[] = {{55594, 71}, {55595, 71}, {55592, 60}, {55593, 60},
                                               {55586, 70}, {55587, 70}, {55556, 72}, {55557, 72}};
  for (auto [code, sound] : expected) EXPECT_TRUE(sounds[code].count(sound)) << code << " without sound " << sound;
}

// --- the running list ---

class FakeScene : public AnimationScene {
 public:
  std::vector<VisibleArea> areas;
  // Cells missing from the map read as kCellEmpty; the key is (x, y, level).
  std::map<std::tuple<int, int, int>, uint16_t> cells;
  // Every redraw call is logged in order, duplicates included.
  std::vector<std::tuple<int, int, int>> redraws;
  bool parity = false;
  bool animatedTrains = true;

  void visibleAreas(std::vector<VisibleArea>& out) const override { out = areas; }
  uint16_t cell(int x, int y, int level) const override {
    auto it = cells.find({x, y, level});
    return it == cells.end() ? kCellEmpty : it->second;
  }
  // With parity on, the sub-variant is cellSubVariant with count 4. Otherwise it is 0, which
  // matches a definition with any letter.
  int subVariant(int x, int y, int, uint16_t) const override { return parity ? cellSubVariant(x, y, 4) : 0; }
  void redraw(int x, int y, int level) override { redraws.emplace_back(x, y, level); }
  bool trainAnimated(int, int, int) const override { return animatedTrains; }
  bool showsTime(uint16_t word) const override { return word == 0xC200; }
};

struct Fixture {
  FakeScene scene;
  AnimationDefinitions defs;
  AnimationList list{scene, defs, 12345};
  std::vector<std::tuple<int, int, int, int>> sounds;
  Fixture() {
    // The area fields are the level, then the x and y of one corner and the x and y of the other.
    // This one covers x 100..120 and y 100..110 on level 0.
    scene.areas = {{0, 100, 100, 120, 110}};
    list.playSound = [this](int s, int x, int y, int l) { sounds.emplace_back(s, x, y, l); };
  }
  void define(const std::string& text) { ASSERT_EQ(defs.read(text, 0).message, 0); }
};

TEST(AnimationList, OnePhaseKeepsItsPictureAndSoundsAtEveryPhaseEnd) {
  Fixture f;
  f.define("xd=0,b=1,yd=0,h=2,st=1,sym=50000\n3,4,4,21\n");
  f.scene.cells[{105, 105, 0}] = 50000;
  f.list.update();
  ASSERT_EQ(f.list.size(), 1u);
  std::vector<int> ends;
  // Forty steps of 5-step phases allow at least 7 phase ends, whatever counter the instance starts
  // with.
  for (int i = 0; i < 40; ++i) {
    const size_t before = f.sounds.size();
    f.list.step();
    CellLook look;
    ASSERT_TRUE(f.list.look(105, 105, 0, 50000, look));
    EXPECT_EQ(look.variant, 3);
    if (f.sounds.size() != before) ends.push_back(i);
  }
  // min = max = 4 lasts 5 steps; every end sounds, at the symbol's cell.
  ASSERT_GE(ends.size(), 7u);
  for (size_t i = 1; i < ends.size(); ++i) EXPECT_EQ(ends[i] - ends[i - 1], 5);
  EXPECT_EQ(f.sounds[0], std::make_tuple(21, 105, 105, 0));
  // Each end redraws the covered cells: the symbol's row and the one above.
  std::set<std::tuple<int, int, int>> redrawn(f.scene.redraws.begin(), f.scene.redraws.end());
  EXPECT_EQ(redrawn, (std::set<std::tuple<int, int, int>>{{105, 104, 0}, {105, 105, 0}}));
}

TEST(AnimationList, PhasesWithEqualDurationsLastOneStepLongerAndCycle) {
  Fixture f;
  // Each phase has equal minimum and maximum (2, 3, 0). The following check expects runs of 3, 4
  // and 1 steps, one more than each value.
  f.define("xd=0,b=1,yd=0,h=1,st=3,sym=50000\n0,2,2,0\n1,3,3,0\n2,0,0,0\n");
  f.scene.cells[{101, 101, 0}] = 50000;
  f.list.update();
  std::vector<int> pictures;
  for (int i = 0; i < 40; ++i) {
    f.list.step();
    CellLook look;
    f.list.look(101, 101, 0, 50000, look);
    pictures.push_back(look.variant);
  }
  // After the first phase end the run lengths are 3, 4 and 1 steps.
  size_t i = 1;
  while (i < pictures.size() && pictures[i] == pictures[0]) ++i;
  std::vector<std::pair<int, int>> runs;
  for (size_t j = i; j < pictures.size();) {
    size_t k = j;
    while (k < pictures.size() && pictures[k] == pictures[j]) ++k;
    // The last run is left out because the loop may cut it short.
    if (k < pictures.size()) runs.push_back({pictures[j], int(k - j)});
    j = k;
  }
  ASSERT_GE(runs.size(), 6u);
  for (auto [picture, length] : runs) EXPECT_EQ(length, picture == 0 ? 3 : picture == 1 ? 4 : 1) << picture;
}

TEST(AnimationList, ScrollingOutOfViewStopsTheAnimationAndItsSounds) {
  Fixture f;
  f.define("xd=0,b=1,yd=0,h=1,st=1,sym=50000\n0,1,1,5\n");
  f.scene.cells[{105, 105, 0}] = 50000;
  // There is no update call: stepping alone picks up the visible symbol and plays its sound.
  for (int i = 0; i < 10; ++i) f.list.step();
  EXPECT_FALSE(f.sounds.empty());
  f.sounds.clear();
  f.scene.redraws.clear();
  f.scene.areas = {{0, 200, 200, 220, 210}};  // the window scrolled away
  for (int i = 0; i < 10; ++i) f.list.step();
  EXPECT_EQ(f.list.size(), 0u);
  EXPECT_TRUE(f.sounds.empty());
  EXPECT_TRUE(f.scene.redraws.empty());
  // Another level of the same place is not the same view either.
  f.scene.areas = {{-1, 100, 100, 120, 110}};
  f.list.step();
  EXPECT_EQ(f.list.size(), 0u);
}

TEST(AnimationList, StartIsWeightedByMinimumsAndAlwaysReachesItsPhaseEnd) {
  Fixture f;
  // Phase 1 has no minimum and is never a starting phase.
  f.define("xd=0,b=1,yd=0,h=1,st=3,sym=50000\n0,10,10,0\n1,0,0,0\n2,30,30,0\n");
  for (int x = 100; x <= 120; ++x)
    for (int y = 100; y <= 110; ++y) f.scene.cells[{x, y, 0}] = 50000;
  f.list.update();
  ASSERT_EQ(f.list.size(), 21u * 11u);
  int phase2 = 0;
  for (const AnimationInstance* a : f.list.instances()) {
    EXPECT_NE(a->phase, 1);
    // A new instance starts with its phase's minimum as duration and a counter inside it, so its
    // first phase end comes within that many steps.
    EXPECT_EQ(a->duration, a->definition->phases[size_t(a->phase)].minimum);
    EXPECT_GE(a->counter, 0);
    EXPECT_LT(a->counter, a->duration);
    phase2 += a->phase == 2;
  }
  // About three quarters start in the long phase.
  EXPECT_GT(phase2, 231 * 6 / 10);
  EXPECT_LT(phase2, 231 * 9 / 10);
  // Within one cycle every instance changed phase at least once.
  for (int i = 0; i < 42; ++i) f.list.step();
  for (const AnimationInstance* a : f.list.instances()) EXPECT_GT(a->changes, 0u);
}

TEST(AnimationList, VariantLettersFollowTheCellParity) {
  Fixture f;
  f.scene.parity = true;
  // Letters A and D are sub-variants 1 and 4. With count 4, (100,100) gives 1 and (101,101) gives
  // 4. The other two cells give 2 and 3, which have no definition, so two instances are made.
  f.define("xd=0,b=1,yd=0,h=1,st=1,sym=50000A\n1,1,1,0\nxd=0,b=1,yd=0,h=1,st=1,sym=50000D\n4,1,1,0\n");
  for (auto [x, y] : {std::pair{100, 100}, {101, 100}, {100, 101}, {101, 101}}) f.scene.cells[{x, y, 0}] = 50000;
  f.list.update();
  ASSERT_EQ(f.list.size(), 2u);
  EXPECT_EQ(f.list.at(100, 100, 0)->definition->phases[0].picture, 1);
  EXPECT_EQ(f.list.at(101, 101, 0)->definition->phases[0].picture, 4);
  EXPECT_EQ(f.list.at(101, 100, 0), nullptr);
}

TEST(AnimationList, NoMemoryPostsOnceAndStopsTheUpdate) {
  Fixture f;
  f.define("xd=0,b=1,yd=0,h=1,st=1,sym=50000\n0,1,1,0\n");
  for (int x = 100; x <= 103; ++x) f.scene.cells[{x, 100, 0}] = 50000;
  std::vector<std::tuple<int, int, int>> events;
  f.list.outOfMemory = [&](int x, int y, int l) { events.emplace_back(x, y, l); };
  // With room for two instances and four cells, the third cell (102,100) triggers outOfMemory. The
  // second update posts nothing more.
  f.list.capacity = 2;
  f.list.update();
  f.list.update();
  EXPECT_EQ(f.list.size(), 2u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_tuple(102, 100, 0));
}

TEST(AnimationList, TrainCellsRedrawWhileOccupiedAndAnimated) {
  Fixture f;
  // 0xBF03 has no definition yet still gets an instance, with a null definition and a 6-step
  // duration that redraws the cell and the one above.
  f.scene.cells[{110, 105, 0}] = 0xBF03;
  f.list.cellsChanged({GridPos{110, 105, 0}, GridPos{500, 500, 0}});  // the second is out of view
  ASSERT_EQ(f.list.size(), 1u);
  const AnimationInstance* a = f.list.at(110, 105, 0);
  EXPECT_EQ(a->definition, nullptr);
  EXPECT_EQ(a->duration, 6);
  EXPECT_LE(a->counter, 5);
  for (int i = 0; i < 14; ++i) f.list.step();
  std::set<std::tuple<int, int, int>> redrawn(f.scene.redraws.begin(), f.scene.redraws.end());
  EXPECT_EQ(redrawn, (std::set<std::tuple<int, int, int>>{{110, 104, 0}, {110, 105, 0}}));
  EXPECT_EQ(f.scene.redraws.size(), 4u);  // two phase ends in 14 steps
  EXPECT_EQ(f.list.counter(110, 105, 0), 2);

  f.scene.cells.erase({110, 105, 0});  // the train moved on
  // After the cell empties, the instance is gone within 7 steps, which is one more than its
  // duration.
  for (int i = 0; i < 7; ++i) f.list.step();
  EXPECT_EQ(f.list.size(), 0u);
}

TEST(AnimationList, MinuteRedrawTakesVisibleTimeSymbolsWithTheirCells) {
  Fixture f;
  f.define("xd=-1,b=2,yd=0,h=1,st=1,sym=49664\n0,1,1,0\n");  // 0xC200
  f.scene.cells[{100, 100, 0}] = 0xC200;
  f.scene.cells[{105, 100, 0}] = 0xC201;  // shows no time
  f.scene.cells[{300, 100, 0}] = 0xC200;  // not visible
  // xd=-1,b=2 covers x 99..100, so both cells are redrawn. 0xC201 fails showsTime, and (300,100)
  // lies outside the visible area.
  f.list.minuteRedraw();
  std::set<std::tuple<int, int, int>> redrawn(f.scene.redraws.begin(), f.scene.redraws.end());
  EXPECT_EQ(redrawn, (std::set<std::tuple<int, int, int>>{{99, 100, 0}, {100, 100, 0}}));
}

TEST(AnimationList, ReplacedSymbolsAndReloadedDefinitionsMakeInstancesAnew) {
  Fixture f;
  f.define("xd=0,b=1,yd=0,h=1,st=1,sym=50000\n0,1,1,0\n");
  f.scene.cells[{100, 100, 0}] = 50000;
  f.list.update();
  ASSERT_EQ(f.list.size(), 1u);
  f.scene.cells[{100, 100, 0}] = 50001;
  // cellEdited rebuilds one cell without a full update. A code with no definition removes the
  // instance, and restoring the code brings it back.
  f.list.cellEdited(100, 100, 0);
  EXPECT_EQ(f.list.size(), 0u);
  f.scene.cells[{100, 100, 0}] = 50000;
  f.list.cellEdited(100, 100, 0);
  EXPECT_EQ(f.list.size(), 1u);
  // New definitions replace the old ones' instances at the next step.
  f.defs.clear();
  f.define("xd=0,b=1,yd=0,h=1,st=1,sym=50000\n8,1,1,0\n");
  f.list.step();
  CellLook look;
  ASSERT_TRUE(f.list.look(100, 100, 0, 50000, look));
  EXPECT_EQ(look.variant, 8);
  EXPECT_FALSE(f.list.look(100, 100, 0, 50002, look));  // another word there is not ours
}

TEST(AnimationList, CellSubVariantByParityAndCount) {
  // Each tuple is x, y, count and the expected sub-variant. With count 4 the value is 1 + x % 2 +
  // 2 * (y % 2). With count 2 it follows the parity of x + y. Count 1 always gives 1, and count 0
  // gives 0.
  const std::tuple<int, int, int, int> cases[] = {
      {0, 0, 4, 1}, {1, 0, 4, 2}, {0, 1, 4, 3}, {1, 1, 4, 4}, {1, 1, 2, 1}, {0, 1, 2, 2}, {1, 1, 1, 1}, {5, 5, 0, 0},
  };
  for (auto [x, y, count, want] : cases) EXPECT_EQ(cellSubVariant(x, y, count), want) << x << "," << y << "/" << count;
}

}  // namespace
}  // namespace velk
