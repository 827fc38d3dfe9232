#include "edit/edit_log.h"

#include "layout/file_io.h"
#include "layout/grid.h"
#include "layout/layout_file.h"
#include "layout/world.h"
#include "trains/train_system.h"

namespace velk {

EditLog::EditLog(World& world, TrainSystem* trains) : world_(world), trains_(trains) {}

uint16_t EditLog::word(int x, int y, int level) const {
  if (!inGridRange(x, y, level)) return kCellEmpty;
  const uint16_t raw = world_.grid.get(x, y, level);
  if (isTrainMark(raw)) return trains_ ? trains_->symbolUnderTrain(x, y, level) : kCellEmpty;
  return world_.grid.symbol(x, y, level);
}

// Stores a word without recording it. Under a train the train keeps the new
// word and restores it when it leaves; the train mark stays. A reserved
// track cell keeps its reservation when it gets track again.
int EditLog::write(int x, int y, int level, uint16_t w) {
  TrackGrid& g = world_.grid;
  const uint16_t raw = g.get(x, y, level);
  if (isTrainMark(raw) && trains_ && trains_->trainAt(x, y, level)) {
    // The cell still shows the train, which keeps the new word and restores
    // it when it leaves. A train cannot stand on an empty cell.
    if (w == kCellEmpty || !trains_->setSymbolUnderTrain(x, y, level, w)) return 3;
  } else if (w == kCellEmpty) {
    g.clear(x, y, level);
    clearedInStep_ = true;
  } else {
    uint16_t stored = w;
    if (raw <= kTrackMax && (raw & kReservationMark) && w < kReservationMark) stored |= kReservationMark;
    if (g.set(x, y, level, stored) == 0) return 1;
    g.extendExtent(x, y, level);
  }
  if (redrawCell) redrawCell(x, y, level);
  return 0;
}

int EditLog::setCell(int x, int y, int level, uint16_t w) {
  if (!inGridRange(x, y, level)) return 2;
  const uint16_t before = word(x, y, level);
  if (before == w) return 0;
  const bool single = depth_ == 0;
  if (single) beginStep();
  const int r = write(x, y, level, w);
  if (r == 0) {
    open_.cells.push_back(CellChange{x, y, level, before, w});
    world_.markModified();
  }
  if (single) endStep();
  return r;
}

void EditLog::beginStep() {
  if (depth_++ == 0) {
    open_ = EditStep();
    clearedInStep_ = false;
  }
}

void EditLog::finishCells(bool cleared) {
  if (cleared) world_.grid.recomputeExtent();
}

std::vector<uint8_t> EditLog::sectionBytes(const std::string& tag) const {
  LayoutSection* sec = world_.section(tag);
  if (!sec || !sec->write) return {};
  WriteSlot w;
  if (w.openMemory(0) != 0) return {};
  sec->write(w, world_);
  if (w.close() != 0) return {};
  return w.take();
}

// Puts a section's objects back from their recorded bytes, then resolves
// its references as after a load.
int EditLog::restoreSection(const std::string& tag, const std::vector<uint8_t>& bytes) {
  LayoutSection* sec = world_.section(tag);
  if (!sec || !sec->read) return 2;
  if (sec->clear) sec->clear(world_);
  ReadSlot r;
  if (r.openMemory(bytes.data(), bytes.size(), 0) != 0) return 2;
  int e = sec->read(r, kCurrentFileVersion, world_);
  r.close();
  if (e == 0 && sec->afterLoad) e = sec->afterLoad(world_, kCurrentFileVersion);
  world_.grid.setChanged();
  return e ? 2 : 0;
}

bool EditLog::recordSection(const std::string& tag) {
  if (depth_ == 0 || !world_.section(tag)) return false;
  for (const SectionChange& c : open_.sections) {
    if (c.tag == tag) return true;
  }
  open_.sections.push_back(SectionChange{tag, sectionBytes(tag), {}});
  return true;
}

bool EditLog::recordMade(MadeObjects made) {
  if (depth_ == 0) return false;
  open_.made.append(std::move(made));
  return true;
}

void EditLog::endStep() {
  if (depth_ == 0 || --depth_ > 0) return;
  finishCells(clearedInStep_);
  // Sections whose objects did not change are not kept.
  for (size_t i = open_.sections.size(); i-- > 0;) {
    SectionChange& c = open_.sections[i];
    c.after = sectionBytes(c.tag);
    if (c.after == c.before) open_.sections.erase(open_.sections.begin() + static_cast<long>(i));
  }
  if (open_.empty()) return;
  undo_.push_back(std::move(open_));
  open_ = EditStep();
  while (undo_.size() > kMaxSteps) undo_.pop_front();
  redo_.clear();
  if (changed) changed();
}

void EditLog::rollbackStep() {
  // Nothing outside the step can use what it made yet.
  if (trains_ && !open_.made.empty()) open_.made.takeAway(*trains_);
  open_.made = MadeObjects();
  for (auto it = open_.cells.rbegin(); it != open_.cells.rend(); ++it) write(it->x, it->y, it->level, it->before);
  open_.cells.clear();
  for (auto it = open_.sections.rbegin(); it != open_.sections.rend(); ++it) {
    if (sectionBytes(it->tag) != it->before) restoreSection(it->tag, it->before);
  }
  open_.sections.clear();
}

// Undo takes the objects the step made away before the cells go back (a
// train may stand on a cell the step wrote); redo writes the cells first
// (a depot track needs its depot symbol), then makes the objects. The
// installation sections come last either way: they check the cells they
// stand on and name the lines and depots.
int EditLog::replay(EditStep& step, bool forward) {
  const bool objects = trains_ && !step.made.empty();
  if (!forward && objects && step.made.takeAway(*trains_) != MadeObjects::kDone) return 3;
  clearedInStep_ = false;
  size_t done = 0;
  int result = 0;
  if (forward) {
    for (const CellChange& c : step.cells) {
      if (write(c.x, c.y, c.level, c.after) != 0) {
        result = 2;
        break;
      }
      ++done;
    }
    if (result != 0)  // put back what was written
      for (size_t i = done; i-- > 0;)
        write(step.cells[i].x, step.cells[i].y, step.cells[i].level, step.cells[i].before);
  } else {
    for (size_t i = step.cells.size(); i-- > 0;) {
      const CellChange& c = step.cells[i];
      if (write(c.x, c.y, c.level, c.before) != 0) {
        result = 2;
        break;
      }
      ++done;
    }
    if (result != 0)
      for (size_t i = step.cells.size() - done; i < step.cells.size(); ++i)
        write(step.cells[i].x, step.cells[i].y, step.cells[i].level, step.cells[i].after);
  }
  finishCells(clearedInStep_);
  clearedInStep_ = false;
  if (objects && result == 0 && forward && step.made.makeAgain(*trains_) != MadeObjects::kDone) {
    // Nothing changes: the cells go back as well.
    for (size_t i = step.cells.size(); i-- > 0;)
      write(step.cells[i].x, step.cells[i].y, step.cells[i].level, step.cells[i].before);
    finishCells(clearedInStep_);
    clearedInStep_ = false;
    return 3;
  }
  // An undo whose cells could not all go back makes the objects again.
  if (objects && result != 0 && !forward) step.made.makeAgain(*trains_);
  if (result == 0) {
    for (const SectionChange& c : step.sections) restoreSection(c.tag, forward ? c.after : c.before);
  }
  world_.markModified();
  return result;
}

int EditLog::undo() {
  if (undo_.empty() || depth_ > 0) return 1;
  const int r = replay(undo_.back(), false);
  if (r != 0) return r;
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  if (changed) changed();
  return 0;
}

int EditLog::redo() {
  if (redo_.empty() || depth_ > 0) return 1;
  const int r = replay(redo_.back(), true);
  if (r != 0) return r;
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  if (changed) changed();
  return 0;
}

void EditLog::clearHistory() {
  undo_.clear();
  redo_.clear();
  if (changed) changed();
}

}  // namespace velk
