// The building state, the word a digit builds, and putting a symbol into a
// cell with its refusals, questions, portal counterparts and undo.
#include "edit/building.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../trains/sim_fixture.h"
#include "edit/edit_log.h"

namespace velk::test {
namespace {

// Base cell for the fixture tests, chosen well inside the grid.
constexpr int kX = 16000, kY = 16384;

// ---- the building state ----

TEST(KindOffset, FiveHundredTwelvePerKindWithAGapAfterKindTwelve) {
  // Kinds 1 to 12 sit 512 apart from 0. From kind 13 on, the offsets are a further 1024 higher: 12
  // * 512 + 1024 = 7168. Kinds 0 and 24, outside 1..23, give 0.
  const std::pair<int, int> cases[] = {{1, 0},     {2, 512},    {12, 5632}, {13, 7168}, {14, 7680},
                                       {15, 8192}, {23, 12288}, {0, 0},     {24, 0}};
  for (auto [kind, offset] : cases) EXPECT_EQ(kindOffset(kind), offset) << "kind " << kind;
}

TEST(SymbolForDigit, TableOfCases) {
  struct Case {
    int set, page, digit, kind;
    bool turn;
    int levelOffset;
    uint16_t word;
    const char* what;
  };
  // From these rows: turn adds 1 in sets 3 and 4 and on switch pages. In set 2, each height step
  // adds 8 to the portal word (216 at 0, 232 at 2). A negative height h gives shaft 208 + (-h -
  // 1), but only for digit 1.
  const Case cases[] = {
      {4, 2, 3, 1, false, 0, 12840, "graphic symbol 12800 + 2 x (3 + 18 - 1)"},
      {4, 2, 3, 1, true, 0, 12841, "turned graphic symbol"},
      {4, 0, 0, 1, false, 0, kCellEmpty, "digit 0 of set 4 empties"},
      {4, 2, 6, 1, false, 0, 12846, "last drawn graphic pair"},
      {4, 2, 7, 1, false, 0, kCellEmpty, "past the drawn graphic pairs"},
      {4, 3, 1, 1, false, 0, kCellEmpty, "past the last graphic page"},
      {4, 100, 1, 1, false, 0, kCellEmpty, "no page beyond the graphic symbols"},
      {3, 0, 1, 5, false, 0, 0xD900, "landscape ignores the kind"},
      {3, 1, 9, 1, false, 0, 0xD900 + 2 * 17, "landscape page 1"},
      {3, 1, 9, 1, true, 0, 0xD900 + 2 * 17 + 1, "last landscape pair, turned"},
      {3, 550, 1, 1, false, 0, kCellEmpty, "no page beyond the landscape"},
      {0, 0, 0, 1, false, 0, kCellEmpty, "entry 0 empties"},
      {0, 0, 0, 5, true, 0, kCellEmpty, "the empty word never turns"},
      {0, 0, 1, 1, false, 0, 0, "straight track, kind 1"},
      {0, 0, 1, 2, false, 0, 512, "kind 2"},
      {0, 0, 2, 13, false, 0, 7168 + 1, "kind 13 skips 6144-7167"},
      {0, 0, 4, 23, false, 0, 12288 + 3, "kind 23"},
      {0, 0, 1, 1, true, 0, 0, "turn changes nothing on a page without it"},
      {0, 4, 9, 17, false, 0, 472 + 1024, "shared switch forms count 14 kinds lower"},
      {0, 4, 1, 17, false, 0, 72 + 9216, "other forms keep kind 17"},
      {0, 4, 9, 23, false, 0, 472 + 12288, "kind 23 is not shifted"},
      {0, 2, 1, 1, true, 0, 81, "turn reaches entry 10 on a switch page"},
      {0, 2, 6, 3, true, 0, 86 + 1024, "entry 15 with kind 3"},
      {0, 2, 7, 1, true, 0, 54, "digits 7-9 keep their entries"},
      {2, 2, 1, 1, false, 0, 216, "portal at height 0"},
      {2, 2, 1, 1, false, 2, 232, "portal at height 2"},
      {2, 2, 2, 1, false, 2, 233, "height keeps the orientation"},
      {2, 2, 1, 1, false, -1, 208, "a negative height builds the shaft"},
      {2, 2, 1, 1, false, -3, 210, "deepest shaft"},
      {2, 2, 2, 1, false, -2, 217, "shafts only for the first orientation"},
      {2, 2, 9, 2, false, 3, 208 + 512, "page entries that are shafts stay"},
      {0, 0, 10, 1, false, 0, kCellEmpty, "digit out of range"},
      {0, 0, -1, 1, false, 0, kCellEmpty, "negative digit"},
      {0, 8, 1, 1, false, 0, kCellEmpty, "page out of range"},
      {5, 0, 1, 1, false, 0, kCellEmpty, "set out of range"},
  };
  // Each case starts from a fresh state. Set and page are passed directly rather than through the
  // state.
  for (const Case& c : cases) {
    BuildingState s;
    s.kind = c.kind;
    s.turn = c.turn;
    s.levelOffset = c.levelOffset;
    EXPECT_EQ(SymbolForDigit(s, c.set, c.page, c.digit), c.word) << c.what;
  }
}

TEST(BuildingCommands, TrackKindsCycleAndSkip) {
  BuildingState s;
  s.kind = 23;
  // Kinds wrap 23 to 1 and back.
  nextTrackKind(s, 1);
  EXPECT_EQ(s.kind, 1);
  nextTrackKind(s, -1);
  EXPECT_EQ(s.kind, 23);
  // The ramp page allows even kinds only.
  s.set = 2;
  ASSERT_TRUE(choosePageByLetter(s, u'r'));
  // On the ramp page, odd kinds are skipped: 22 goes to 2 going up, and 2 goes back to 22.
  s.kind = 22;
  nextTrackKind(s, 1);
  EXPECT_EQ(s.kind, 2);
  nextTrackKind(s, -1);
  EXPECT_EQ(s.kind, 22);
  EXPECT_FALSE(s.turn);
  // On a switch page and in sets 3 and 4 the kind commands turn instead.
  s.set = 0;
  ASSERT_TRUE(choosePageByLetter(s, u'C'));
  // On a switch page, the kind command toggles turn and leaves the kind at 22. In set 4, the
  // backward command toggles it off again.
  nextTrackKind(s, 1);
  EXPECT_EQ(s.kind, 22);
  EXPECT_TRUE(s.turn);
  s.set = 4;
  nextTrackKind(s, -1);
  EXPECT_FALSE(s.turn);
}

TEST(BuildingCommands, SetsPagesAndLettersWrapAndStayPerSet) {
  BuildingState s;
  // Sets wrap across 0..4. Set 0 has eight pages, lettered A to H.
  nextBuildingSet(s, -1);
  EXPECT_EQ(s.set, 4);
  nextBuildingSet(s, 1);
  EXPECT_EQ(s.set, 0);
  nextBuildingPage(s, -1);
  EXPECT_EQ(s.currentPage(), 7);
  EXPECT_EQ(pageLetter(s), u'H');
  nextBuildingPage(s, 1);
  EXPECT_EQ(pageLetter(s), u'A');
  // Letters match without regard to case. An unknown letter leaves the page as it was.
  EXPECT_TRUE(choosePageByLetter(s, u'f'));
  EXPECT_EQ(s.currentPage(), 5);
  EXPECT_FALSE(choosePageByLetter(s, u'Z'));
  EXPECT_EQ(s.currentPage(), 5);
  s.set = 1;  // letters choose within the current set
  // In set 1, 'H' is page 1, so letters do not follow page order across sets.
  EXPECT_TRUE(choosePageByLetter(s, u'H'));
  EXPECT_EQ(s.currentPage(), 1);
  s.set = 0;
  EXPECT_EQ(s.currentPage(), 5) << "each set keeps its page";
  s.set = 4;
  // Set 4 has no letters, and its three pages make page 0 wrap back to 2.
  EXPECT_FALSE(choosePageByLetter(s, u'A'));
  EXPECT_EQ(pageLetter(s), 0);
  nextBuildingPage(s, -1);
  EXPECT_EQ(s.currentPage(), 2);  // the pages end with the drawn symbols
}

// The tables mirror the building sets of the catalogue the graphics are
// drawn from.
TEST(BuildingPages, MatchTheCatalogue) {
  // Only the table rows under the "## Building sets" heading are read; separator and header rows
  // are skipped. Each row loses its leading bar, is split on '|' and is trimmed. The columns are
  // set, page, letter, kinds in hex, flags, and a comma list of words where '-' means empty.
  std::ifstream in(std::string(VELK_SOURCE_DIR) + "/docs/catalogue.md");
  ASSERT_TRUE(in) << "docs/catalogue.md";
  std::string line;
  bool inSets = false;
  int rows = 0, symbolRows = 0;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inSets = line == "## Building sets";
    if (!inSets || line.rfind("| ", 0) != 0 || line.find("---") != std::string::npos ||
        line.find("set |") != std::string::npos)
      continue;
    std::vector<std::string> cols;
    std::stringstream ss(line.substr(1));
    for (std::string c; std::getline(ss, c, '|');) {
      while (!c.empty() && c.front() == ' ') c.erase(0, 1);
      while (!c.empty() && c.back() == ' ') c.pop_back();
      cols.push_back(c);
    }
    ASSERT_GE(cols.size(), 6u) << line;
    const int set = std::stoi(cols[0]), page = std::stoi(cols[1]);
    ASSERT_LT(page, buildingPageCount(set)) << line;
    // For sets 3 and 4, the e-th listed word must be what digit e builds from a default state.
    if (set >= 3) {
      // Landscape and graphic symbols: the catalogue lists the drawn pages;
      // each word it offers is the one the digit builds.
      std::stringstream ws(cols[5]);
      int e = 0;
      for (std::string w; std::getline(ws, w, ','); ++e)
        EXPECT_EQ(SymbolForDigit(BuildingState{}, set, page, e), w == "-" ? kCellEmpty : std::stoi(w))
            << line << " digit " << e;
      ++symbolRows;
      continue;
    }
    const BuildingPage& p = buildingPages(set)[static_cast<size_t>(page)];
    EXPECT_EQ(p.letter, static_cast<char16_t>(cols[2][0])) << line;
    EXPECT_EQ(p.kinds, std::stoul(cols[3], nullptr, 16)) << line;
    EXPECT_EQ(p.flags, std::stoi(cols[4])) << line;
    std::stringstream ws(cols[5]);
    size_t i = 0;
    for (std::string w; std::getline(ws, w, ',');)
      EXPECT_EQ(p.words.at(i++), w == "-" ? kCellEmpty : std::stoi(w)) << line << " entry " << i - 1;
    // A page of sets 0 to 2 must list exactly 16 words.
    EXPECT_EQ(i, 16u) << line;
    ++rows;
  }
  // The row totals must equal the page counts, so a page left out of the catalogue, or an extra
  // row, fails.
  EXPECT_EQ(rows, buildingPageCount(0) + buildingPageCount(1) + buildingPageCount(2));
  EXPECT_EQ(symbolRows, buildingPageCount(3) + buildingPageCount(4));
}

TEST(BuildingWords, InstallationsPortalsAndAdvance) {
  // Plain track and graphic symbols carry no installations. The signal keeps its installation in
  // kind 2, and the depot form has the depot bit among others.
  EXPECT_EQ(installationsOf(0), 0u);
  EXPECT_EQ(installationsOf(kCellEmpty), 0u);
  EXPECT_EQ(installationsOf(12840), 0u);
  EXPECT_EQ(installationsOf(48), unsigned(kInstSwitch));
  EXPECT_EQ(installationsOf(440 + 512), unsigned(kInstSignal));
  EXPECT_EQ(installationsOf(Sim::form(3, kExitKeep, 11)) & kInstDepot, unsigned(kInstDepot));
  // Counterparts keep the kind offset: 219 + 1024 maps to 0xBA + 1024. Shaft 209 shares 216's
  // counterpart, and non-portals give 0.
  EXPECT_EQ(portalCounterpart(216), 0xB9);
  EXPECT_EQ(portalCounterpart(219 + 1024), 0xBA + 1024);
  EXPECT_EQ(portalCounterpart(209), 0xB9);
  EXPECT_EQ(portalCounterpart(0), 0);
  EXPECT_EQ(portalCounterpart(12840), 0);
  EXPECT_EQ(advanceDirection(0), 3) << "W-E goes right";
  EXPECT_EQ(advanceDirection(1), 1) << "N-S goes down";
  EXPECT_EQ(advanceDirection(2), 4) << "SE-NW goes right-down";
  EXPECT_EQ(advanceDirection(3), 7) << "SW-NE goes up-right";
  // The empty word falls back to the W-E direction.
  EXPECT_EQ(advanceDirection(kCellEmpty), 3);
}

// ---- putting a symbol ----

struct PutFixture : ::testing::Test {
  Sim s;
  EditLog log{s.world, &s.trains};
  std::vector<std::pair<int, int>> asked, errors;
  int beeps = 0;
  bool answer = true;
  BuildOptions options;
  BuildHost host;
  PutFixture() {
    // The host callbacks record each question and error as a (message, text) pair and count the
    // beeps. answer decides every reply.
    host.ask = [this](int m, int t) {
      asked.emplace_back(m, t);
      return answer;
    };
    host.error = [this](int m, int t) { errors.emplace_back(m, t); };
    host.beep = [this] { ++beeps; };
  }
  // Every put goes through the fixture's log, trains, options and host, so the tests can check the
  // undo steps and the callbacks.
  int put(int x, int y, int level, uint16_t w) { return putSymbol(log, &s.trains, x, y, level, w, options, host); }
  uint16_t at(int x, int y, int level = 0) const { return s.world.grid.get(x, y, level); }
};

TEST_F(PutFixture, ABuildIsOneUndoStepAndTheSameWordIsNoStep) {
  EXPECT_EQ(put(kX, kY, 0, 0), kBuilt);
  EXPECT_EQ(at(kX, kY), 0);
  EXPECT_EQ(log.undoCount(), 1u);
  // Writing the word a cell already holds is reported as unchanged and adds no undo step.
  EXPECT_EQ(put(kX, kY, 0, 0), kBuildUnchanged);
  EXPECT_EQ(log.undoCount(), 1u);
  EXPECT_EQ(put(kX, kY, 0, kCellEmpty), kBuilt);
  EXPECT_EQ(at(kX, kY), kCellEmpty);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(at(kX, kY), 0);
  // A cell past the grid is refused before any question or error.
  EXPECT_EQ(put(kGridMax + 1, kY, 0, 0), kBuildOutside);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(PutFixture, ReservedCellsAndDepotsRefuseWithTheirMessages) {
  s.put(kX, kY, 0x0001 | kReservationMark);
  // A reserved cell refuses with an error and stays as it was.
  EXPECT_EQ(put(kX, kY, 0, 2), kBuildReserved);
  EXPECT_EQ(at(kX, kY), 0x0001 | kReservationMark);
  const uint16_t depotForm = Sim::form(3, kExitKeep, 11);
  s.put(kX + 5, kY, depotForm);
  ASSERT_EQ(s.trains.createDepotTrack(kX + 5, kY, 0, 1, u"D"), 0);
  EXPECT_EQ(put(kX + 5, kY, 0, 0), kBuildDepot);
  EXPECT_EQ(at(kX + 5, kY), depotForm);
  // A registered depot track refuses plain track but takes the depot form of another kind. The
  // errors arrive in order, reservation first, and only the accepted build is logged.
  EXPECT_EQ(put(kX + 5, kY, 0, static_cast<uint16_t>(depotForm + 512)), kBuilt) << "depot track may stay depot track";
  EXPECT_EQ(errors, (std::vector<std::pair<int, int>>{{502, 2100}, {501, 2107}}));
  EXPECT_EQ(log.undoCount(), 1u);
}

TEST_F(PutFixture, OverwriteQuestionsFollowTheOptionAndANoKeepsTheCell) {
  const uint16_t signal = 440;
  s.put(kX, kY, signal);
  answer = false;
  // Replacing a signal with plain track asks first. A no leaves the cell as it was and returns
  // kBuildDeclined.
  EXPECT_EQ(put(kX, kY, 0, 0), kBuildDeclined);
  EXPECT_EQ(at(kX, kY), signal);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{528, 2303}}));
  EXPECT_EQ(put(kX, kY, 0, signal + 512), kBuilt) << "a signal over a signal asks nothing";
  EXPECT_EQ(asked.size(), 1u);
  answer = true;
  EXPECT_EQ(put(kX, kY, 0, 0), kBuilt);
  EXPECT_EQ(asked.size(), 2u);
  // With the warning off nothing is asked.
  s.put(kX + 1, kY, 48);
  options.warnOverwrite = false;
  // With warnOverwrite off, even the switch is replaced without a question.
  EXPECT_EQ(put(kX + 1, kY, 0, 0), kBuilt);
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(PutFixture, TrainsRefuseWithABeepUnlessBuildingOverThemIsAllowed) {
  const uint16_t straight = Sim::form(3, kExitKeep);
  for (int x = kX + 1; x < kX + 30; ++x) s.put(x, kY, straight);
  s.put(kX, kY, Sim::form(3, kExitKeep, 11));
  ASSERT_EQ(s.trains.createDepotTrack(kX, kY, 0, 1, u"D"), 0);
  const uint16_t depot = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
  // The train leaves the depot at kX and runs for three seconds onto the straight row. The scan
  // keeps the last cell carrying a train mark.
  Train* t = s.train(s.line(u"L"), 1, depot, 1);
  ASSERT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
  s.seconds(3);
  int hx = -1;
  for (int x = kX + 1; x < kX + 30; ++x)
    if (isTrainMark(at(x, kY))) hx = x;
  ASSERT_GE(hx, 0);
  const uint16_t mark = at(hx, kY);
  EXPECT_EQ(put(hx, kY, 0, 512 + straight), kBuildTrain);
  EXPECT_EQ(beeps, 1);
  // Under a train mark, the log reports the track word, while the grid shows the mark.
  EXPECT_EQ(log.word(hx, kY, 0), straight);
  options.overTrains = true;
  EXPECT_EQ(put(hx, kY, 0, kCellEmpty), kBuildTrain) << "a train never stands on an empty cell";
  EXPECT_EQ(beeps, 2);
  // With overTrains, only a non-empty word is accepted. The grid still shows the mark while the
  // log holds the new word, and the train invariants must still hold.
  EXPECT_EQ(put(hx, kY, 0, static_cast<uint16_t>(512 + straight)), kBuilt);
  EXPECT_EQ(at(hx, kY), mark);
  EXPECT_EQ(log.word(hx, kY, 0), 512 + straight);
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

TEST_F(PutFixture, PortalsPutAndRemoveTheirCounterpartBelow) {
  // A level-0 portal writes its counterpart at level -1 in the same undo step, keeping the kind
  // offset of 512.
  EXPECT_EQ(put(kX, kY, 0, 218 + 512), kBuilt);
  EXPECT_EQ(at(kX, kY, -1), 0xBB + 512);
  EXPECT_EQ(log.undoCount(), 1u) << "portal and counterpart are one step";
  // Plain track over the portal removes the counterpart.
  EXPECT_EQ(put(kX, kY, 0, 0), kBuilt);
  EXPECT_EQ(at(kX, kY, -1), kCellEmpty);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(at(kX, kY, -1), 0xBB + 512);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(at(kX, kY, 0), kCellEmpty);
  EXPECT_EQ(at(kX, kY, -1), kCellEmpty);
  // A filled cell below gets no counterpart and is not removed later.
  s.world.grid.set(kX + 1, kY, -1, 0x0001);
  // When the cell below is already filled, it gets no counterpart, and later plain track does not
  // remove it.
  EXPECT_EQ(put(kX + 1, kY, 0, 216), kBuilt);
  EXPECT_EQ(at(kX + 1, kY, -1), 0x0001);
  EXPECT_EQ(put(kX + 1, kY, 0, 0), kBuilt);
  EXPECT_EQ(at(kX + 1, kY, -1), 0x0001);
  // A shaft at level -3 reaches -4; at -4 there is no level below.
  EXPECT_EQ(put(kX + 2, kY, -3, 209), kBuilt);
  EXPECT_EQ(at(kX + 2, kY, -4), 0xB9);
  // At level -4 the build succeeds without a counterpart, since no level lies below.
  EXPECT_EQ(put(kX + 3, kY, -4, 216), kBuilt);
  // Turning a portal: the old counterpart below is replaced by the new one.
  EXPECT_EQ(put(kX + 4, kY, 0, 216), kBuilt);
  // Turning the portal from 216 to 219 replaces the counterpart 0xB9 below with 0xBA.
  EXPECT_EQ(put(kX + 4, kY, 0, 219), kBuilt);
  EXPECT_EQ(at(kX + 4, kY, -1), 0xBA);
}

}  // namespace
}  // namespace velk::test
