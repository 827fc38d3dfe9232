// The recording edit path: every change of cells by the user (building,
// block delete, paste, import) goes through EditLog::setCell, which records
// the cell's word before and after, writes the grid (or, under a train, the
// word the train will restore), redraws the cell and sets the layout's
// modified mark. Changes are grouped into steps; undo and redo replay the
// recorded words, the installation sections and the lines, depot tracks and
// trains a step made. Train movement writes the grid directly and is no
// edit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "trains/made_objects.h"

namespace velk {

class World;
class TrainSystem;

struct CellChange {
  int x = 0, y = 0, level = 0;
  uint16_t before = 0, after = 0;
};

// The objects of one file section before and after a step, in the
// section's own file form.
struct SectionChange {
  std::string tag;
  std::vector<uint8_t> before, after;
};

struct EditStep {
  std::vector<CellChange> cells;
  std::vector<SectionChange> sections;
  // The lines, depot tracks and trains the step made.
  MadeObjects made;
  bool empty() const { return cells.empty() && sections.empty() && made.empty(); }
};

class EditLog {
 public:
  // Undo keeps at least this many steps; older ones are dropped.
  static constexpr size_t kMaxSteps = 200;

  // `trains` may be null (a layout without trains).
  EditLog(World& world, TrainSystem* trains);

  World& world() { return world_; }
  const World& world() const { return world_; }
  TrainSystem* trains() const { return trains_; }

  // Redraws a changed cell (the drawing engine's RedrawCell); may be empty.
  std::function<void(int x, int y, int level)> redrawCell;
  // Called after every step, undo and redo (menus follow).
  std::function<void()> changed;

  // The cell's own word: the reservation mark removed, a train's saved
  // word under a train mark.
  uint16_t word(int x, int y, int level) const;
  // Writes a cell through the edit path: 0 done (also when nothing
  // changed), 1 out of memory, 2 position outside the grid, 3 a train
  // stands on the cell and the word cannot lie under it (empty).
  int setCell(int x, int y, int level, uint16_t word);

  // Groups the following changes into one undo step; steps nest, the
  // outermost end closes the step. A step without changes is not kept.
  void beginStep();
  void endStep();
  // Throws away the changes of the open step after taking away the objects
  // it made and restoring its old words and section objects (a failed
  // operation leaves the layout as it was).
  void rollbackStep();

  // Object edits (installations): records the objects of file section `tag`
  // as they are now, before the open step changes them; their state after
  // is taken when the step ends, and undo and redo put the section back.
  // Needs an open step; a tag recorded twice in a step keeps its first
  // state. False when no step is open or there is no such section.
  bool recordSection(const std::string& tag);
  // Lines, depot tracks and trains the open step made (a paste): undo
  // takes them away before the cells go back, redo makes them again after
  // the cells. False when no step is open.
  bool recordMade(MadeObjects made);

  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  size_t undoCount() const { return undo_.size(); }
  size_t redoCount() const { return redo_.size(); }
  // 0 done, 1 nothing to undo / redo, 2 a cell could not be written (the
  // step stays where it was, with the cells written so far put back), 3
  // the objects the step made cannot be taken away (a train the step did
  // not make uses one of its lines or depot tracks) or made again (an id,
  // name, number or cell they need is taken); nothing changed.
  int undo();
  int redo();
  // Forgets every step (a layout was opened or made new).
  void clearHistory();

 private:
  int write(int x, int y, int level, uint16_t word);
  int replay(EditStep& step, bool forward);
  std::vector<uint8_t> sectionBytes(const std::string& tag) const;
  int restoreSection(const std::string& tag, const std::vector<uint8_t>& bytes);
  void finishCells(bool cleared);

  World& world_;
  TrainSystem* trains_;
  std::deque<EditStep> undo_, redo_;
  EditStep open_;
  int depth_ = 0;
  bool clearedInStep_ = false;
};

// Opens a step for the lifetime of the guard.
class EditStepGuard {
 public:
  explicit EditStepGuard(EditLog& log) : log_(log) { log_.beginStep(); }
  ~EditStepGuard() { log_.endStep(); }
  EditStepGuard(const EditStepGuard&) = delete;
  EditStepGuard& operator=(const EditStepGuard&) = delete;

 private:
  EditLog& log_;
};

}  // namespace velk
