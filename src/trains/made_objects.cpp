/*
 * Records what one edit added to the train system so that undo can remove it and redo restore it.
 * before snapshots the line ids, the (depot, track number) pairs and the train pointers; since
 * compares the current state with that snapshot and copies each new object along with what redo
 * needs. takeAway checks every object before deleting any, then removes trains, tracks and lines.
 * makeAgain restores only the objects flagged again, in the order lines, tracks, trains, and rolls
 * back its own work if one of them fails.
 */
#include "trains/made_objects.h"

#include <algorithm>

#include "trains/train_system.h"

namespace velk {

MadeObjects::Before MadeObjects::before(const TrainSystem& s) {
  Before b;
  for (const Line& l : s.lines.lines()) b.lines.insert(l.id);
  for (const Depot& d : s.depots.depots())
    for (const DepotTrack& t : d.tracks) b.tracks.insert({d.id, t.number});
  for (const auto& t : s.trains()) b.trains.insert(t.get());
  return b;
}

MadeObjects MadeObjects::since(const TrainSystem& s, const Before& b) {
  MadeObjects m;
  const std::vector<Line>& lines = s.lines.lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    // The index is the line's position when the edit ended; insert puts it back there, or at the
    // end when the table has since become shorter.
    if (!b.lines.count(lines[i].id)) m.lines_.push_back(MadeLine{lines[i], static_cast<int>(i)});
  }
  for (const Depot& d : s.depots.depots()) {
    for (const DepotTrack& t : d.tracks) {
      if (!b.tracks.count({d.id, t.number})) m.tracks_.push_back(MadeTrack{d.id, d.name, d.shortName, t});
    }
  }
  for (const auto& t : s.trains()) {
    if (b.trains.count(t.get())) continue;
    MadeTrain mt{*t};
    // The depot track the train stands stored on, if any.
    if (!t->cells.empty()) {
      const CellEntry& at = t->cells.front();
      // The head cell's depot track, if any, is kept so that makeAgain can store the train back on
      // it.
      s.depots.at(at.x, at.y, at.level, mt.depot, mt.track);
    }
    m.trains_.push_back(std::move(mt));
  }
  // Serials count up as trains are made: their order is the order of making.
  std::sort(m.trains_.begin(), m.trains_.end(),
            [](const MadeTrain& a, const MadeTrain& b) { return a.record.serial < b.record.serial; });
  return m;
}

void MadeObjects::append(MadeObjects&& more) {
  for (MadeLine& l : more.lines_) lines_.push_back(std::move(l));
  for (MadeTrack& t : more.tracks_) tracks_.push_back(std::move(t));
  for (MadeTrain& t : more.trains_) trains_.push_back(std::move(t));
  // Resetting the moved-from object leaves it empty instead of holding moved-from entries.
  more = MadeObjects();
}

bool MadeObjects::there(const TrainSystem& s, const MadeLine& l) {
  // A renamed line no longer finds its own id by name, so it counts as gone and undo leaves it
  // alone.
  return s.lines.exists(l.line.id) && s.lines.find(l.line.name) == static_cast<int32_t>(l.line.id);
}

bool MadeObjects::there(const TrainSystem& s, const MadeTrack& t) {
  uint16_t id = 0;
  int number = 0;
  return s.depots.at(t.track.x, t.track.y, t.track.level, id, number) && id == t.depot && number == t.track.number;
}

int MadeObjects::takeAway(TrainSystem& s) {
  // The checks first: a refusal changes nothing.
  std::vector<const Train*> going;
  for (MadeTrain& t : trains_) {
    const Train* p = s.bySerial(t.record.serial);
    t.again = p != nullptr;
    // going lists the edit's own trains, which the in-use checks below must not count against a
    // line or track.
    if (p) going.push_back(p);
  }
  for (MadeTrack& t : tracks_) {
    t.again = there(s, t);
    // Returning before any deletion leaves the system untouched; a later call sets the again flags
    // afresh.
    if (t.again && s.depotTrackInUse(t.depot, t.track.number, going) != 0) return kInUse;
  }
  for (MadeLine& l : lines_) {
    l.again = there(s, l);
    if (l.again && s.lineInUse(l.line.id, going) != 0) return kInUse;
  }
  // Wherever a train stands now, it leaves the layout as a deleted train
  // does: its cells get their words back and its reservation is released.
  for (auto it = trains_.rbegin(); it != trains_.rend(); ++it) {
    if (!it->again) continue;
    if (Train* p = s.bySerial(it->record.serial)) s.deleteTrain(*p);
  }
  for (auto it = tracks_.rbegin(); it != tracks_.rend(); ++it) {
    if (it->again) s.deleteDepotTrack(it->depot, it->track.number);
  }
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    if (it->again) s.deleteLine(it->line.id);
  }
  return kDone;
}

int MadeObjects::makeAgain(TrainSystem& s) {
  std::vector<uint32_t> lines;
  std::vector<std::pair<uint16_t, int>> tracks;
  std::vector<uint64_t> trains;
  // A refusal takes away what was made so far.
  auto refuse = [&] {
    for (auto it = trains.rbegin(); it != trains.rend(); ++it) {
      if (Train* p = s.bySerial(*it)) s.deleteTrain(*p);
    }
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) s.depots.removeTrack(it->first, it->second);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) s.lines.remove(*it);
    return kTaken;
  };
  for (const MadeLine& l : lines_) {
    if (!l.again) continue;
    // A line created since the undo with the same id or name makes insert fail, and the whole redo
    // is refused.
    if (s.lines.insert(l.line, l.index) != 0) return refuse();
    lines.push_back(l.line.id);
  }
  for (const MadeTrack& t : tracks_) {
    if (!t.again) continue;
    if (s.depots.restoreTrack(t.depot, t.name, t.shortName, t.track) != 0) return refuse();
    tracks.emplace_back(t.depot, t.track.number);
  }
  for (const MadeTrain& t : trains_) {
    if (!t.again) continue;
    if (s.remakeTrain(t.record, t.depot, t.track) != 0) return refuse();
    trains.push_back(t.record.serial);
  }
  // A redo that restored nothing leaves the world unmarked.
  if (!lines.empty() || !tracks.empty() || !trains.empty()) s.world.markModified();
  return kDone;
}

}  // namespace velk
