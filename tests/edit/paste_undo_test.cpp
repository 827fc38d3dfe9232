// A paste that makes lines, depot tracks and trains is one undo step with
// its cells: undo takes the objects away, redo makes them again, and the
// steps before the paste stay undoable.
#include <gtest/gtest.h>

#include <functional>

#include "../trains/sim_fixture.h"
#include "base/utf.h"
#include "edit/area.h"
#include "edit/edit_log.h"
#include "trains/start_example.h"

namespace velk::test {
namespace {

// The start example's loop, with room around it.
const CopyBox kLoop{kGridCentre - 21, kGridCentre - 7, 0, kGridCentre + 20, kGridCentre + 6, 0};
// Where the loop is pasted: below the example.
constexpr int kToX = kGridCentre - 21, kToY = kGridCentre + 30;

// The start example's loop as an area copy: line "S1", depot "Yard" and
// two trains waiting at the depot exit.
std::u16string loopCopy() {
  Sim a;
  EXPECT_EQ(buildStartExample(a.trains), 0);
  return copyAreaText(a.world, &a.trains, kLoop);
}

bool pastedAreaEmpty(const World& w) {
  for (int y = kToY; y <= kToY + kLoop.y2 - kLoop.y1; ++y)
    for (int x = kToX; x <= kToX + kLoop.x2 - kLoop.x1; ++x)
      if (w.grid.get(x, y, 0) != kCellEmpty) return false;
  return true;
}

// A depot track "name":number on a fresh depot cell.
uint16_t depotTrack(Sim& s, int x, int y, const char16_t* name, int number) {
  s.put(x, y, Sim::form(3, kExitKeep, 11));
  EXPECT_EQ(s.trains.createDepotTrack(x, y, 0, number, name), 0);
  return static_cast<uint16_t>(s.trains.depots.find(name, number));
}

// The saved layout after undo equals the one before the paste, after redo
// the one after it: the same line ids and order, depot ids, names and
// tracks, train keys, values, flags and order. The target already has a
// line, a train and depots that sort before and after the pasted one; in
// the second case the pasted track joins a depot of its name.
TEST(PasteUndo, UndoAndRedoSaveAsBeforeAndAfterThePaste) {
  const std::u16string text = loopCopy();
  struct Case {
    const char* name;
    const char16_t* existingDepot;  // a depot the target has besides "Ash" and "Zed"
    int depotsMade;
  };
  const Case cases[] = {{"new depot", nullptr, 1}, {"track of an existing depot", u"Yard", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim b;
    const uint16_t ash = depotTrack(b, 100, 100, u"Ash", 1);
    depotTrack(b, 100, 110, u"Zed", 1);
    if (c.existingDepot) depotTrack(b, 100, 120, c.existingDepot, 2);
    b.train(b.line(u"B1"), 7, ash, 1);
    EditLog log(b.world, &b.trains);
    ASSERT_EQ(log.setCell(300, 300, 0, 0x0001), 0);  // an edit before the paste

    const int depots = b.trains.depots.count(), tracks = b.trains.depots.trackCount();
    const std::vector<uint8_t> before = b.save();
    const PasteReport r = pasteAreaText(log, &b.trains, text, kToX, kToY, 0);
    ASSERT_EQ(r.code, kPasteOk) << u8(r.detail);
    ASSERT_EQ(b.trains.lines.count(), 2);
    ASSERT_EQ(b.trains.depots.count(), depots + c.depotsMade);
    ASSERT_EQ(b.trains.depots.trackCount(), tracks + 1);
    ASSERT_EQ(b.trains.trainCount(), 3);
    EXPECT_EQ(log.undoCount(), 2u) << "the paste keeps the history";
    const std::vector<uint8_t> after = b.save();

    ASSERT_EQ(log.undo(), 0);
    EXPECT_EQ(b.trains.trainCount(), 1);
    EXPECT_TRUE(pastedAreaEmpty(b.world));
    EXPECT_EQ(b.save(), before);
    ASSERT_EQ(log.redo(), 0);
    EXPECT_EQ(b.save(), after);
    EXPECT_EQ(b.trains.checkInvariants(), "");

    // Both steps back and forth again.
    ASSERT_EQ(log.undo(), 0);
    ASSERT_EQ(log.undo(), 0);
    EXPECT_EQ(b.world.grid.get(300, 300, 0), kCellEmpty);
    EXPECT_FALSE(log.canUndo());
    ASSERT_EQ(log.redo(), 0);
    ASSERT_EQ(log.redo(), 0);
    EXPECT_EQ(b.save(), after);
  }
}

// On a layout whose trains have run, a pasted train is put on the layout
// and runs off its depot over the pasted loop. Undo takes it away where it
// stands, giving its cells their words back, with the pasted lines, depot
// and cells; the other trains run on. Redo makes it again, stored in the
// pasted depot as the paste made it.
TEST(PasteUndo, APastedTrainThatRanOnIsTakenAwayWhereItStands) {
  const std::u16string text = loopCopy();
  Sim b;
  ASSERT_EQ(buildLoopField(b.trains, 1, 2, 40, 12), 0);
  b.seconds(30);
  EditLog log(b.world, &b.trains);
  ASSERT_EQ(pasteAreaText(log, &b.trains, text, kToX, kToY, 0).code, kPasteOk);
  const uint32_t s1 = static_cast<uint32_t>(b.trains.lines.find(u"S1"));
  ASSERT_GT(s1, 0u);
  ASSERT_EQ(b.trains.trainCount(), 4);
  Train* pasted = b.trains.find(s1, 1);
  ASSERT_NE(pasted, nullptr);
  ASSERT_EQ(b.trains.putOnLayout(*pasted, 0, 0, false), 0);
  b.seconds(60);
  int covered = 0;
  for (const CellEntry& e : pasted->cells) {
    if (!e.covers()) continue;
    ++covered;
    EXPECT_EQ(b.world.grid.get(e.x, e.y, e.level), pasted->trainCode);
  }
  ASSERT_GT(covered, 1) << "the pasted train left its depot";
  std::vector<CellEntry> stood;
  for (const CellEntry& e : pasted->cells)
    if (e.covers()) stood.push_back(e);

  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(b.trains.trainCount(), 2);
  EXPECT_EQ(b.trains.lines.find(u"S1"), 0);
  EXPECT_EQ(b.trains.depots.find(u"Yard", 0), 0);
  EXPECT_TRUE(pastedAreaEmpty(b.world));
  for (const CellEntry& e : stood) EXPECT_FALSE(isTrainMark(b.world.grid.get(e.x, e.y, e.level)));
  EXPECT_EQ(b.trains.checkInvariants(), "");
  for (const auto& t : b.trains.trains()) EXPECT_FALSE(t->flags & kTrainStored) << "the example's trains run on";
  b.seconds(30);
  EXPECT_EQ(b.trains.checkInvariants(), "");

  ASSERT_EQ(log.redo(), 0);
  ASSERT_EQ(b.trains.trainCount(), 4);
  pasted = b.trains.find(s1, 1);
  ASSERT_NE(pasted, nullptr);
  EXPECT_TRUE(pasted->flags & kTrainStored);
  uint16_t depot = 0;
  int track = 0;
  ASSERT_TRUE(b.trains.depots.at(pasted->cells.front().x, pasted->cells.front().y, 0, depot, track));
  EXPECT_EQ(b.trains.depots.byId(depot)->name, u"Yard");
  EXPECT_EQ(b.trains.checkInvariants(), "");
  b.seconds(30);
  EXPECT_EQ(b.trains.checkInvariants(), "");
}

// Undo is refused while a train the paste did not make runs as a pasted
// line; it changes nothing, and goes through once the train runs as its
// own line again.
TEST(PasteUndo, UndoIsRefusedWholeWhileAnotherTrainUsesAPastedLine) {
  const std::u16string text = loopCopy();
  Sim b;
  const uint16_t ash = depotTrack(b, 100, 100, u"Ash", 1);
  Train* own = b.train(b.line(u"B1"), 7, ash, 1);
  EditLog log(b.world, &b.trains);
  int changes = 0;
  log.changed = [&] { ++changes; };
  const std::vector<uint8_t> before = b.save();
  ASSERT_EQ(pasteAreaText(log, &b.trains, text, kToX, kToY, 0).code, kPasteOk);
  EXPECT_EQ(changes, 1);

  Train values = *own;
  values.line = static_cast<uint32_t>(b.trains.lines.find(u"S1"));
  ASSERT_EQ(b.trains.applyTrainValues(*own, values), 0);
  const std::vector<uint8_t> used = b.save();
  EXPECT_EQ(log.undo(), 3);
  EXPECT_EQ(b.save(), used);
  EXPECT_EQ(log.undoCount(), 1u);
  EXPECT_EQ(changes, 1) << "the menus stay as they are";
  values.line = 0;
  ASSERT_EQ(b.trains.applyTrainValues(*own, values), 0);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(b.save(), before);
  EXPECT_EQ(changes, 2);
}

// Redo is refused while a name and number the pasted objects need are
// taken again (made outside the edits, as the line and depot dialogs do);
// it changes nothing, and makes the objects with their own ids once the
// way is clear.
TEST(PasteUndo, RedoIsRefusedWholeWhileANameOrNumberIsTaken) {
  const std::u16string text = loopCopy();
  struct Case {
    const char* name;
    std::function<void(Sim&)> take, free;
  };
  const Case cases[] = {
      {"a line of the pasted name", [](Sim& b) { b.line(u"S1"); },
       [](Sim& b) { ASSERT_EQ(b.trains.deleteLine(static_cast<uint32_t>(b.trains.lines.find(u"S1"))), 0); }},
      {"a depot of the pasted name with its track", [](Sim& b) { depotTrack(b, 100, 130, u"Yard", 1); },
       [](Sim& b) {
         ASSERT_EQ(b.trains.deleteDepotTrack(static_cast<uint16_t>(b.trains.depots.find(u"Yard", 1)), 1), 0);
         b.world.grid.clear(100, 130, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim b;
    depotTrack(b, 100, 100, u"Ash", 1);
    EditLog log(b.world, &b.trains);
    ASSERT_EQ(pasteAreaText(log, &b.trains, text, kToX, kToY, 0).code, kPasteOk);
    const std::vector<uint8_t> after = b.save();
    ASSERT_EQ(log.undo(), 0);
    c.take(b);
    const std::vector<uint8_t> taken = b.save();
    EXPECT_EQ(log.redo(), 3);
    EXPECT_EQ(b.save(), taken);
    EXPECT_TRUE(log.canRedo());
    c.free(b);
    ASSERT_EQ(log.redo(), 0);
    EXPECT_EQ(b.save(), after);
    EXPECT_EQ(b.trains.checkInvariants(), "");
  }
}

}  // namespace
}  // namespace velk::test
