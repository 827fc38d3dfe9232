// Train changers: a running train takes over the values of the first
// matching rule, the lead vehicle counted from the rear, the direction
// mask, the file section with its checks and the clipboard block.
#include <gtest/gtest.h>

#include <cstdio>

#include "changers_fixture.h"
#include "layout/file_io.h"
#include "layout/grid_file.h"
#include "layout/layout_file.h"

namespace velk {
namespace {

using test::kX0;
using test::kY;
using test::rule;
using test::rules;
using test::Track;

// Five cells in from kX0, so the train started by the fixture runs onto the changer after it has
// begun moving.
constexpr int kAt = kX0 + 5;

TEST_F(Track, AChangerTurnsLine3IntoLine4AndOnlyTheFirstRuleApplies) {
  build(30);
  const uint32_t l4 = s.line(u"L4"), l5 = s.line(u"L5");
  s.put(kAt, kY, straight(20));
  // Only cells of this track form may carry a changer. Create refuses other cells, as
  // CreateRefusesNamesAndCells shows with code 5.
  ASSERT_TRUE(isChangerCell(straight(20)));
  // The direction mask 0xFF accepts any direction bit, so the train's direction cannot stop the
  // change.
  ASSERT_EQ(changers.create(kAt, kY, 0, 0, 0xFF, u"W1"), 0);
  ASSERT_EQ(changers.setRules(
                kAt, kY, 0,
                rules({rule({line}, kRuleNewLine | kRuleMaxSpeed, {l4, 50000}), rule({line}, kRuleNewLine, {l5})})),
            0);
  Train* t = start();
  // Waits until the head cell is past the changer column, so the train has run over the changer.
  ASSERT_TRUE(until([&] { return t->cells[0].x > kAt; }));
  EXPECT_EQ(t->line, l4);
  // homeLine keeps the original line while line changes, which is why the rules can still name the
  // train's home line.
  EXPECT_EQ(t->homeLine, line);
  EXPECT_EQ(t->maxSpeed, 50000);
  EXPECT_EQ(s.trains.checkInvariants(), "");
  // Running as line 4 now, the changer's rules for line 3 no longer match.
  TrainAttrs v;
  v.line = l4;
  v.homeLine = line;
  EXPECT_EQ(changers.pass(kAt, kY, 0, 0x08, v), 2);
  EXPECT_EQ(changers.pass(kAt + 1, kY, 0, 0x08, v), 1);
}

TEST_F(Track, TheDirectionMaskLeavesTrainsOfTheOtherDirectionAlone) {
  build(30);
  const uint32_t l4 = s.line(u"L4");
  s.put(kAt, kY, straight(20));
  ASSERT_EQ(changers.create(kAt, kY, 0, 0, 0x01, u"W1"), 0);
  ASSERT_EQ(changers.setRules(kAt, kY, 0, rule({line}, kRuleNewLine, {l4})), 0);
  Train* t = start();
  ASSERT_TRUE(until([&] { return t->cells[0].x > kAt; }));
  EXPECT_EQ(t->line, 0u);
}

// A lead vehicle v < 0 counts from the rear while -v is below the count;
// v >= 0 applies while below the count; otherwise the lead stays.
TEST_F(Track, LeadVehicleFromTheRear) {
  struct Case {
    int32_t value;
    int32_t expected;
  };
  // The train has six vehicles. -2 gives 6 - 2 = 4. -6 is not below 6, so the lead stays 0. 3 is
  // below 6 and applies. 6 is not below 6, so the lead again stays 0.
  for (const Case c : {Case{-2, 4}, Case{-6, 0}, Case{3, 3}, Case{6, 0}}) {
    SCOPED_TRACE(c.value);
    // A new fixture for each case, so that no train or changer carries over. TestBody must be
    // overridden because ::testing::Test declares it pure virtual.
    struct Fresh : Track {
      void TestBody() override {}
    } f;
    f.build(40);
    f.s.put(kAt, kY, straight(20));
    ASSERT_EQ(f.changers.create(kAt, kY, 0, 0, 0xFF, u"W1"), 0);
    // A negative lead value travels as its two's-complement bit pattern in the unsigned rule word.
    ASSERT_EQ(f.changers.setRules(kAt, kY, 0, rule({f.line}, kRuleLeadVehicle, {static_cast<uint32_t>(c.value)})), 0);
    // Second argument 6 gives the train six vehicles, the count the cases above are measured
    // against.
    Train* t = f.start(1, 6);
    ASSERT_TRUE(f.until([&] { return t->cells[0].x > kAt; }));
    EXPECT_EQ(t->leadVehicle, c.expected);
  }
}

TEST_F(Track, ANumberTakenByAnotherTrainIsRefused) {
  build(30);
  s.put(kAt, kY, straight(20));
  ASSERT_EQ(changers.create(kAt, kY, 0, 0, 0xFF, u"W1"), 0);
  ASSERT_EQ(changers.setRules(kAt, kY, 0, rule({line}, kRuleNewNumber, {7})), 0);
  // Another train already holds number 7 on the same line, so the rule's new number clashes.
  s.train(line, 7, depot, 1);
  Train* t = start(1);
  ASSERT_TRUE(until([&] { return t->cells[0].x > kAt; }));
  EXPECT_EQ(t->number, 1);
  bool reported = false;
  // The refusal is reported to the dispatcher as a message of kind 29 with key 0. Any such message
  // in the list counts.
  for (const DispatcherMessage& m : s.trains.dispatcher.messages()) reported |= m.kind == 29 && m.key == 0;
  EXPECT_TRUE(reported);
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

TEST_F(Track, CreateRefusesNamesAndCells) {
  build(10);
  s.put(kAt, kY, straight(20));
  s.put(kAt + 1, kY, straight(20));
  // An empty name and a 17-unit name are both refused with 2.
  EXPECT_EQ(changers.create(kAt, kY, 0, 0, 0xFF, u""), 2);
  EXPECT_EQ(changers.create(kAt, kY, 0, 0, 0xFF, u"ABCDEFGHIJKLMNOPQ"), 2);
  // A colon in the name gives a different code, 3.
  EXPECT_EQ(changers.create(kAt, kY, 0, 0, 0xFF, u"A:B"), 3);
  // kAt - 1 holds no changer track form, so the cell is refused with 5.
  EXPECT_EQ(changers.create(kAt - 1, kY, 0, 0, 0xFF, u"W1"), 5);
  ASSERT_EQ(changers.create(kAt, kY, 0, 1, 0xFF, u"W1"), 0);
  // "w1" differs from "W1" only in case and is still refused with 12, so the name comparison
  // ignores case.
  EXPECT_EQ(changers.create(kAt + 1, kY, 0, 0, 0xFF, u"w1"), 12);
  // The same cell is replaced and keeps its rules.
  ASSERT_EQ(changers.setRules(kAt, kY, 0, rule({line}, kRuleNewLine, {line})), 0);
  // Creating again on an occupied cell replaces its settings, with mask 0x0F and form 0. It adds
  // no second changer and leaves the earlier rules in place.
  ASSERT_EQ(changers.create(kAt, kY, 0, 0, 0x0F, u"W1"), 0);
  EXPECT_EQ(changers.size(), 1u);
  EXPECT_FALSE(changers.at(kAt, kY, 0)->rules.empty());
  // setRules on a cell without a changer answers 2.
  EXPECT_EQ(changers.setRules(kAt + 1, kY, 0, {}), 2);
  EXPECT_EQ(changers.checkInvariants(), "");
  // Form 0 with the symbol shown gives display state 0. With showSymbol off, look reports 100
  // instead.
  EXPECT_EQ(changers.displayState(kAt, kY, 0), 0);
  changers.settings.showSymbol = false;
  CellLook look;
  ASSERT_TRUE(changers.look(kAt, kY, 0, straight(20), look));
  EXPECT_EQ(look.state, 100);
}

// Plausible values: what the text reader would refuse, a file may not bring.
TEST(ChangerRules, ValuesFromFilesAreRangeChecked) {
  // A dwell pair packs two 16-bit halves. 10 below 20 passes, and 30 above 20 is refused.
  EXPECT_TRUE(plausibleRuleValues(rule({1}, kRuleDwellPair, {10 | (20u << 16)})));
  EXPECT_FALSE(plausibleRuleValues(rule({1}, kRuleDwellPair, {30 | (20u << 16)})));
  // A max speed or new category of 0 and a new group of 4 are refused. So are the raw words {5,
  // 1}, which cannot form a complete rule. An empty list passes.
  EXPECT_FALSE(plausibleRuleValues(rule({1}, kRuleMaxSpeed, {0})));
  EXPECT_FALSE(plausibleRuleValues(rule({1}, kRuleNewCategory, {0})));
  EXPECT_FALSE(plausibleRuleValues(rule({1}, kRuleNewGroup, {4})));
  EXPECT_FALSE(plausibleRuleValues(RuleWords{5, 1}));
  EXPECT_TRUE(plausibleRuleValues({}));
}

// Writes the changer section to memory and reads it back, with a filled layout of two changers:
// one with a rule and form 1, one named "Z" with no rules.
struct ChangerFile : Track {
  std::vector<uint8_t> bytes() {
    WriteSlot w;
    EXPECT_EQ(w.openMemory(0), 0);
    EXPECT_EQ(changers.writeSection(w), 0);
    w.close();
    return w.take();
  }
  // The version defaults to the current one. The seed test below passes older versions.
  int read(const std::vector<uint8_t>& b, int version = kCurrentFileVersion) {
    ReadSlot r;
    EXPECT_EQ(r.openMemory(b.data(), b.size(), 0), 0);
    return changers.readSection(r, version);
  }
  void fill() {
    build(10);
    s.put(kAt, kY, straight(20));
    s.put(kAt + 2, kY, straight(20));
    ASSERT_EQ(changers.create(kAt, kY, 0, 1, 0x81, u"Wende"), 0);
    ASSERT_EQ(changers.setRules(kAt, kY, 0, rule({line}, kRuleNewLine | kRuleMaxSpeed, {line, 9000})), 0);
    ASSERT_EQ(changers.create(kAt + 2, kY, 0, 0, 0x10, u"Z"), 0);
  }
};

// Reading replaces the changers with the stored ones. Writing them again must reproduce every
// byte, so nothing is lost or reordered between write and read.
TEST_F(ChangerFile, RoundTripIsByteIdentical) {
  fill();
  const std::vector<TrainChanger> before = changers.changers();
  const std::vector<uint8_t> first = bytes();
  ASSERT_EQ(read(first), 0);
  EXPECT_EQ(changers.changers(), before);
  EXPECT_EQ(bytes(), first);
  EXPECT_EQ(changers.afterLoad(kCurrentFileVersion), 0);
  EXPECT_EQ(changers.size(), 2u);
  EXPECT_EQ(changers.checkInvariants(), "");
  EXPECT_NE(changers.dumpJson().find("\"Wende\""), std::string::npos);
}

TEST_F(ChangerFile, BadContentIsRefusedWith3) {
  fill();
  const std::vector<uint8_t> good = bytes();
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Offsets: tag 4, count 4; first record: position 5, mask 2, form 4,
  // length 4, name "Wende" (6 units), rules.
  for (const Case c : {Case{"count", 4, 10001}, Case{"form", 8 + 7, 2}, Case{"length", 8 + 11, 1501},
                       Case{"rule count", 8 + 27, 0x40}, Case{"max speed 0", 8 + 27 + 16, 0}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    for (int k = 0; k < 4; ++k) b[c.at + k] = static_cast<uint8_t>(c.value >> (8 * k));
    EXPECT_EQ(read(b), 3);
    // A refused section leaves no changers behind, not even the records read before the bad field.
    EXPECT_EQ(changers.size(), 0u);
  }
  std::vector<uint8_t> tag = good;
  // A wrong first byte of the section tag is also refused with 3.
  tag[0] = 'X';
  EXPECT_EQ(read(tag), 3);
  // A name without terminator within 17 units.
  std::vector<uint8_t> name = good;
  // Ten 'A' units from offset 8 + 15 overwrite "Wende", its terminator and the words that follow.
  for (size_t k = 0; k < 10; ++k) name[8 + 15 + 2 * k] = 'A', name[8 + 15 + 2 * k + 1] = 0;
  EXPECT_EQ(read(name), 3);
  // Cut short.
  EXPECT_NE(read(std::vector<uint8_t>(good.begin(), good.end() - 3)), 0);
  // The unchanged bytes still read, so the refusals above left the reader usable.
  EXPECT_EQ(read(good), 0);
}

TEST_F(Track, PastingTheBlockTwiceGivesDistinctNames) {
  build(20);
  test::RulesTexts rt;
  s.put(kAt, kY, straight(20));
  s.put(kAt + 8, kY, straight(20));
  s.put(kAt + 9, kY, straight(20));
  ASSERT_EQ(changers.create(kAt, kY, 0, 1, 0x81, u"W1"), 0);
  std::vector<std::u16string> block;
  std::u16string why;
  // The block is written for the one-cell range at kAt. The u"DWX" prefix gives its begin line
  // DWX_A and end line DWX_E.
  changers.writeCopyBlock(u"DWX", {kAt, kY, 0, kAt, kY, 0}, rt.context(s.trains.lines), block, why);
  ASSERT_EQ(block.size(), 4u);
  EXPECT_EQ(block[0], u"DWX_A");
  for (int dx : {8, 9}) {
    // Each paste reads the same lines shifted by dx cells. Both land on prepared changer cells.
    PasteLines in{block};
    EXPECT_EQ(changers.readCopyBlock(u"DWX", in, dx, 0, 0, rt.context(s.trains.lines)), CopyRead::Done);
  }
  ASSERT_EQ(changers.size(), 3u);
  const std::u16string a = changers.at(kAt + 8, kY, 0)->name, b = changers.at(kAt + 9, kY, 0)->name;
  EXPECT_NE(a, b);
  // Both copies clash with the name "W1", so each gets a generated name beginning _____COPY_L. The
  // two generated names still differ.
  EXPECT_EQ(a.substr(0, 11), u"_____COPY_L");
  // The form 1 of the original travels with the pasted changer.
  EXPECT_EQ(changers.at(kAt + 9, kY, 0)->form, 1u);
  EXPECT_EQ(changers.checkInvariants(), "");
  // A line that is no changer line damages the block; a changer that
  // cannot be created is refused and its cell stays as it was.
  std::vector<std::u16string> bad{u"DWX_A", u"zz", u"DWX_E"};
  PasteLines in{bad};
  EXPECT_EQ(changers.readCopyBlock(u"DWX", in, 0, 0, 0, rt.context(s.trains.lines)), CopyRead::Damaged);
  // Pasted one cell right, the changer would land on kAt + 1, which holds no changer track. The
  // refusal records one issue and leaves the grid word untouched.
  std::vector<std::u16string> off{u"DWX_A", block[1], u"", u"DWX_E"};
  std::vector<PasteIssue> issues;
  PasteLines in2{off, 0, nullptr, &issues};
  const uint16_t was = s.world.grid.get(kAt + 1, kY, 0);
  EXPECT_EQ(changers.readCopyBlock(u"DWX", in2, 1, 0, 0, rt.context(s.trains.lines)), CopyRead::Refused);
  EXPECT_EQ(s.world.grid.get(kAt + 1, kY, 0), was);
  EXPECT_EQ(issues.size(), 1u);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The fuzz seeds are sections the readers accept (version: 2 bytes from
// the oldest version on, section: 1 byte, then the bytes).
TEST(ChangerSeeds, EverySeedReads) {
  test::Sim s;
  for (int i = 0; i < 4; ++i) {
    // Sets grid words on a small patch of cells, so that records in the seed sections find the
    // cells they expect.
    s.world.grid.set(16384 + i, 16384, 0, static_cast<uint16_t>(200 + 2 * i));
    s.world.grid.set(16384 + i, 16385, 0, static_cast<uint16_t>(192 + 2 * i));
  }
  s.world.grid.set(16390, 16384, 0, 6144 + 201);
  s.world.grid.set(16390, 16385, 0, 6144 + 193);
  InstallationHooks hooks;
  TrainChangers changers(s.world, hooks);
  ReversingPoints points(s.world, hooks);
  for (const char* name : {"dwxp-current.bin", "dwxp-14350.bin", "rngp-current.bin", "rngp-14000.bin"}) {
    SCOPED_TRACE(name);
    FILE* f = std::fopen((std::string(VELK_SOURCE_DIR) + "/fuzz/corpus/changer/" + name).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> b(4096);
    // At most 4096 bytes are read, and the vector shrinks to what fread returned.
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
    ASSERT_GT(b.size(), 3u);
    const int version = kOldestFileVersion + (b[0] | b[1] << 8);
    ReadSlot r;
    // The reader gets the bytes after the three header bytes.
    ASSERT_EQ(r.openMemory(b.data() + 3, b.size() - 3, 0), 0);
    // An even selector byte feeds the changer reader, and an odd one feeds the reversing-point
    // reader.
    if (b[2] % 2 == 0) {
      ASSERT_EQ(changers.readSection(r, version), 0);
      EXPECT_GT(changers.size(), 0u);
      EXPECT_EQ(changers.checkInvariants(), "");
    } else {
      ASSERT_EQ(points.readSection(r, version), 0);
      EXPECT_GT(points.size(), 0u);
      EXPECT_EQ(points.checkInvariants(), "");
    }
  }
}

}  // namespace
}  // namespace velk
