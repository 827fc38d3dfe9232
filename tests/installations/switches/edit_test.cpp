/*
 * Checks the editing side of the switch table: creating elements, the per-type setters, and
 * changes to legs, index and number. It also covers moving and removing in boxes, display forms,
 * upkeep when lines, depots or installations are removed or renumbered, invariant checks and the
 * JSON dump. Each edit returns 0 when accepted and a non-zero code when refused, and the code's
 * meaning differs by call; the tests pin each one down. checkInvariants returns an empty string
 * when the records agree with the grid and their own settings.
 */
#include <gtest/gtest.h>

#include "switch_fixture.h"

namespace velk::test {
namespace {

constexpr uint16_t kTwoWay = 48;
constexpr uint16_t kThreeWay = 72;
constexpr uint16_t kCrossing = 16;

TEST(SwitchEdit, CreateResultCodes) {
  SwitchFixture f;
  f.world.grid.set(1, 1, 0, kTwoWay);
  f.world.grid.set(3, 1, 0, kCrossing);
  const SwitchLegs legs = defaultSwitchLegs(kTwoWay);
  // Number 0 and any number above kMaxSwitchNumber are refused with 3.
  EXPECT_EQ(f.sw.create(1, 1, 0, 0, legs, 0, kSwitchManual, 0), 3);
  EXPECT_EQ(f.sw.create(1, 1, 0, 0, legs, kMaxSwitchNumber + 1, kSwitchManual, 0), 3);
  EXPECT_EQ(f.sw.create(1, 1, 0, 0, legs, 5, 13, 0), 1) << "a type not in the table";
  EXPECT_EQ(f.sw.create(2, 1, 0, 0, legs, 5, kSwitchManual, 0), 1) << "no switch symbol there";
  EXPECT_EQ(f.sw.create(1, 1, 0, 0, {4, 8, 3, 0}, 5, kSwitchManual, 0), 1) << "a leg of two directions";
  EXPECT_EQ(f.sw.create(1, 1, 0, 7, legs, 5, kSwitchCounting, 0), 0);
  EXPECT_EQ(f.sw.find(1, 1, 0, 0)->form, 2) << "forms are held in the cell's range";
  // Number 5 already belongs to the cell at 1,1, so the crossing cell is refused with 2.
  EXPECT_EQ(f.sw.create(3, 1, 0, 0, defaultSwitchLegs(kCrossing), 5, kSwitchManual, 1), 2) << "5 is used at 1,1";
  // Creating again at the same index replaces the element.
  EXPECT_EQ(f.sw.create(1, 1, 0, 0, legs, 5, kSwitchRandom, 0), 0);
  EXPECT_EQ(f.sw.size(), 1u);
  EXPECT_EQ(f.sw.find(1, 1, 0, 0)->type, kSwitchRandom);
  // Sub-elements of one cell share its number.
  EXPECT_EQ(f.sw.create(3, 1, 0, 0, {1, 16, 2, 32}, 6, kSwitchManual, 1), 0);
  // A second sub-element with a different number is refused with 2; with the shared 6 it is
  // accepted.
  EXPECT_EQ(f.sw.create(3, 1, 0, 0, {2, 32, 1, 16}, 7, kSwitchManual, 2), 2);
  EXPECT_EQ(f.sw.create(3, 1, 0, 0, {2, 32, 1, 16}, 6, kSwitchManual, 2), 0);
  // Successful edits mark the world file as modified.
  EXPECT_TRUE(f.world.file.modified);
  EXPECT_EQ(f.sw.checkInvariants(), "");
}

TEST(SwitchEdit, SetDataResultCodes) {
  SwitchFixture f;
  ASSERT_EQ(f.place(1, 1, kThreeWay, kSwitchCounting, 1), 0);
  ASSERT_EQ(f.place(3, 1, kThreeWay, kSwitchManual, 2), 0);
  EXPECT_EQ(f.sw.setCounting(9, 9, 0, 0, {1, 1, 0}, {}, {}, 0), 1);
  EXPECT_EQ(f.sw.setCounting(3, 1, 0, 0, {1, 1, 0}, {}, {}, 0), 2);
  EXPECT_EQ(f.sw.setCounting(1, 1, 0, 0, {4, 0, 0}, {}, {}, 0), 3) << "one weight";
  EXPECT_EQ(f.sw.setCounting(1, 1, 0, 0, {100, 1, 0}, {}, {}, 0), 3);
  EXPECT_EQ(f.sw.setCounting(1, 1, 0, 0, {2, 1, 0}, {}, {}, 3), 3) << "passed = sum";
  EXPECT_EQ(f.sw.setCounting(1, 1, 0, 0, {2, 1, 0}, {0x7F061E00, 0, 0}, {4, 0, 0}, 0), 3) << "reset above the sum";
  EXPECT_EQ(f.sw.setCounting(1, 1, 0, 0, {2, 1, 0}, {}, {}, 1), 0);
  EXPECT_EQ(f.sw.find(1, 1, 0, 0)->counter, 2);
  EXPECT_EQ(f.sw.setRandom(3, 1, 0, 0, {1, 1, 0}), 2);
  EXPECT_EQ(f.sw.setCategory(3, 1, 0, 0, {}), 2);
  EXPECT_EQ(f.sw.setSignalState(3, 1, 0, 0, {}, 0), 2);
  EXPECT_EQ(f.sw.setRuleLists(3, 1, 0, 0, {}, {}), 3);
  ASSERT_EQ(f.sw.setType(3, 1, 0, 0, kSwitchSignalState), 0);
  EXPECT_EQ(f.sw.setSignalState(3, 1, 0, 0, {std::vector<uint32_t>(101, 5), {}, {}}, 0), 3);
  EXPECT_EQ(f.sw.setSignalState(3, 1, 0, 0, {std::vector<uint32_t>(100, 5), {}, {}}, 0), 0);
  ASSERT_EQ(f.sw.setType(3, 1, 0, 0, kSwitchRules1), 0);
  EXPECT_EQ(f.sw.setRuleLists(3, 1, 0, 0, {RuleWords{40, 1}, {}, {}}, {}), 3) << "malformed rule words";
  EXPECT_EQ(f.sw.setRuleLists(3, 1, 0, 0, {}, {std::vector<uint32_t>{1}, {}, {}}), 3) << "half a pair";
}

TEST(SwitchEdit, LegsIndexRenumberAndNumbers) {
  SwitchFixture f;
  f.world.grid.set(1, 1, 0, kCrossing);
  ASSERT_EQ(f.sw.create(1, 1, 0, 0, {1, 16, 2, 32}, 3, kSwitchManual, 1), 0);
  ASSERT_EQ(f.sw.create(1, 1, 0, 0, {2, 32, 1, 16}, 3, kSwitchManual, 2), 0);
  ASSERT_EQ(f.place(3, 1, kTwoWay, kSwitchManual, 1), 0);
  // Crossing sub-elements 1 and 2 share number 3 and the two-way switch holds 1, so the lowest
  // unused number is 2.
  EXPECT_EQ(f.sw.nextFreeNumber(), 2);
  // setLegsAndIndex moves sub-element 1 to a new index. Index 2 is taken and is refused with 2.
  // Index 4 is free, and its zero third leg leaves exit 3 empty.
  EXPECT_EQ(f.sw.setLegsAndIndex(1, 1, 0, 1, 2, {1, 16, 2, 32}), 2);
  EXPECT_EQ(f.sw.setLegsAndIndex(1, 1, 0, 1, 4, {1, 16, 2, 0}), 0);
  EXPECT_EQ(f.sw.find(1, 1, 0, 4)->exits[2], 0u);
  // renumberCell refuses a cell without elements with 1, number 0 with 2, and a number used at 3,1
  // with 3. Number 9 then goes to both sub-elements of the cell.
  EXPECT_EQ(f.sw.renumberCell(5, 5, 0, 9), 1);
  EXPECT_EQ(f.sw.renumberCell(1, 1, 0, 0), 2);
  EXPECT_EQ(f.sw.renumberCell(1, 1, 0, 1), 3);
  EXPECT_EQ(f.sw.renumberCell(1, 1, 0, 9), 0);
  EXPECT_EQ(f.sw.find(1, 1, 0, 2)->number, 9);
  EXPECT_EQ(f.sw.find(1, 1, 0, 4)->number, 9);
  EXPECT_EQ(f.sw.elements().back()->number, 9) << "the list stays ordered";
  EXPECT_EQ(f.sw.checkInvariants(), "");
}

TEST(SwitchEdit, AreasAndDisplay) {
  SwitchFixture f;
  ASSERT_EQ(f.place(1, 1, kTwoWay, kSwitchManual, 1), 0);
  ASSERT_EQ(f.place(300, 1, kTwoWay, kSwitchManual, 2), 0);
  // The form set here is what displayState returns and what look reports as its variant. A cell
  // without an element has no look.
  f.sw.setForm(300, 1, 0, 1);
  EXPECT_EQ(f.sw.displayState(300, 1, 0), 1);
  CellLook look;
  EXPECT_TRUE(f.sw.look(300, 1, 0, kTwoWay, look));
  EXPECT_EQ(look.variant, 1);
  EXPECT_FALSE(f.sw.look(2, 1, 0, kTwoWay, look));
  // Moving changes the position chain (x & 0xFF) of the element.
  f.world.grid.set(44, 1, 0, kTwoWay);
  // Shifts the element at 300,1 by -256 in x, to 44, where the grid already holds the two-way
  // symbol.
  f.sw.moveInBox({290, 0, 0, 310, 5, 0}, -256, 0, 0);
  EXPECT_EQ(f.sw.find(300, 1, 0, -1), nullptr);
  ASSERT_NE(f.sw.find(44, 1, 0, 0), nullptr);
  // Only the element at 1,1 lies in this box, so the moved one remains.
  f.sw.removeInBox({0, 0, 0, 10, 10, 0});
  EXPECT_EQ(f.sw.size(), 1u);
  EXPECT_EQ(f.sw.checkInvariants(), "");
}

TEST(SwitchEdit, MaintenanceAndUsage) {
  SwitchFixture f;
  ASSERT_EQ(f.place(1, 1, kThreeWay, kSwitchRules1, 1), 0);
  ASSERT_EQ(f.place(3, 1, kThreeWay, kSwitchRules2, 2), 0);
  ASSERT_EQ(f.place(5, 1, kTwoWay, kSwitchSignalState, 3), 0);
  ASSERT_EQ(f.sw.setRuleLists(1, 1, 0, 0, {RuleWords{1, 5, 0}, RuleWords{2, 5, 6, 0}, {}},
                              {std::vector<uint32_t>{3, 1, 4, 0}, {}, {3, 2}}),
            0);
  ASSERT_EQ(f.sw.setRuleLists(3, 1, 0, 0, {RuleWords{1, 6, 0}, {}, {}}, {}), 0);
  ASSERT_EQ(f.sw.setSignalState(5, 1, 0, 0, {std::vector<uint32_t>{7, 0x1000002, 8}, {}, {}}, 0), 0);
  EXPECT_EQ(f.sw.countUsingLine(5), 1);
  EXPECT_EQ(f.sw.countUsingLine(6), 2);
  CopyBox all{0, 0, 0, 100, 100, 0};
  // nextUsingLine walks the elements in the box in number order, starting after the one given. A
  // null pointer starts the walk, and a null result ends it.
  const SwitchElement* first = f.sw.nextUsingLine(6, all, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->number, 1);
  EXPECT_EQ(f.sw.nextUsingLine(6, all, first)->number, 2);
  EXPECT_EQ(f.sw.nextUsingLine(6, all, f.sw.nextUsingLine(6, all, first)), nullptr);
  f.sw.removeLine(5);
  EXPECT_EQ(f.sw.countUsingLine(5), 0);
  EXPECT_TRUE(f.sw.find(1, 1, 0, 0)->rules[0].empty()) << "a rule without line keys goes";
  // removeDepot(3, 2) takes the pair depot 3, track 2 out of the lists, so exit 3's list empties
  // while exit 1's pairs stay. renumberDepot then changes track 1 of depot 3 to 9, and
  // removeDepot(4, 0) drops the pair with track 0.
  f.sw.removeDepot(3, 2);
  EXPECT_TRUE(f.sw.find(1, 1, 0, 0)->depotTargets[2].empty());
  EXPECT_EQ(f.sw.find(1, 1, 0, 0)->depotTargets[0], (std::vector<uint32_t>{3, 1, 4, 0}));
  f.sw.renumberDepot(3, 1, 9);
  EXPECT_EQ(f.sw.find(1, 1, 0, 0)->depotTargets[0], (std::vector<uint32_t>{3, 9, 4, 0}));
  f.sw.removeDepot(4, 0);
  EXPECT_EQ(f.sw.find(1, 1, 0, 0)->depotTargets[0], (std::vector<uint32_t>{3, 9}));
  // Installation counting and renumbering act only on installation tokens: 8 is counted and
  // becomes 12, while 7 and the operator 0x1000002 keep their values.
  EXPECT_EQ(f.sw.countUsingInstallation(8), 1);
  EXPECT_EQ(f.sw.countUsingInstallation(0x1000002), 0) << "operators are no installations";
  f.sw.renumberInstallation(8, 12);
  EXPECT_EQ(f.sw.find(5, 1, 0, 0)->expressions[0], (std::vector<uint32_t>{7, 0x1000002, 12}));
  // Both tallies cover the same three elements, by type and by cell kind, and each sums to 3.
  const auto types = f.sw.countPerType();
  EXPECT_EQ(types[2], 2);
  EXPECT_EQ(types[6], 1);
  const auto kinds = f.sw.countPerCellKind();
  EXPECT_EQ(kinds[0], 1);
  EXPECT_EQ(kinds[1], 2);
}

TEST(SwitchEdit, InvariantsCatchBrokenRecords) {
  SwitchFixture f;
  ASSERT_EQ(f.place(1, 1, kTwoWay, kSwitchCounting, 1), 0);
  ASSERT_EQ(f.sw.setCounting(1, 1, 0, 0, {1, 1, 0}, {}, {}, 0), 0);
  EXPECT_EQ(f.sw.checkInvariants(), "");
  // checkInvariants names the field at fault: a counter of 0 with weights {1, 1, 0} reports
  // counter, and a cleared grid cell reports no switch.
  f.sw.find(1, 1, 0, 0)->counter = 0;
  EXPECT_NE(f.sw.checkInvariants().find("counter"), std::string::npos);
  f.sw.find(1, 1, 0, 0)->counter = 1;
  f.world.grid.clear(1, 1, 0);
  EXPECT_NE(f.sw.checkInvariants().find("no switch"), std::string::npos);
}

TEST(SwitchEdit, DumpNamesTypeData) {
  // The dump holds the counting data; counter 3 is the weight sum with nothing passed, and an
  // empty table dumps as an empty array.
  SwitchFixture f;
  ASSERT_EQ(f.place(1, 1, kTwoWay, kSwitchCounting, 4), 0);
  ASSERT_EQ(f.sw.setCounting(1, 1, 0, 0, {2, 1, 0}, {}, {}, 0), 0);
  const std::string j = f.sw.dumpJson();
  EXPECT_NE(j.find("\"number\": 4"), std::string::npos);
  EXPECT_NE(j.find("\"weights\": [2,1,0]"), std::string::npos);
  EXPECT_NE(j.find("\"counter\": 3"), std::string::npos);
  SwitchFixture empty;
  EXPECT_EQ(empty.sw.dumpJson(), "[]");
}

}  // namespace
}  // namespace velk::test
