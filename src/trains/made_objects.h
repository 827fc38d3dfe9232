// The lines, depot tracks and trains that one edit made (a paste), kept as
// they stood when the edit ended, so that undo can take them away and redo
// make them again with the same ids, names, numbers and values.
//
// Undo finds each object as the edit made it: a line by its id and name, a
// depot track by its depot, number and cell, a train by its serial, wherever
// it has run since (taking it away releases its cells and reservation as
// deleting it does). An object that is gone already stays gone, and redo
// makes only what undo took away. Undo is refused while another train uses
// a line or depot track of the edit; redo is refused while an id, name,
// number or cell the objects need is taken. A refusal changes nothing.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "trains/depots.h"
#include "trains/lines.h"
#include "trains/train.h"

namespace velk {

class TrainSystem;

class MadeObjects {
 public:
  // What the train system holds before an edit, to tell afterwards what
  // the edit made.
  struct Before {
    std::set<uint32_t> lines;
    std::set<std::pair<uint16_t, int>> tracks;
    std::set<const Train*> trains;
  };
  static Before before(const TrainSystem& s);
  // What was made since `before`, as it stands now.
  static MadeObjects since(const TrainSystem& s, const Before& before);

  enum Result : int {
    kDone = 0,
    kInUse = 1,  // undo: a train the edit did not make uses a line or depot track of it
    kTaken = 2,  // redo: an id, name, number or cell the objects need is taken
  };
  // Takes the objects away: the trains, then the depot tracks, then the
  // lines.
  int takeAway(TrainSystem& s);
  // Makes what takeAway took away again: the lines, the depot tracks, then
  // the trains (stored where the edit had put them).
  int makeAgain(TrainSystem& s);

  bool empty() const { return lines_.empty() && tracks_.empty() && trains_.empty(); }
  size_t lineCount() const { return lines_.size(); }
  size_t trackCount() const { return tracks_.size(); }
  size_t trainCount() const { return trains_.size(); }
  // Adds the objects of a later part of the same edit.
  void append(MadeObjects&& more);

 private:
  // `again`: taken away by the last undo, to be made by redo.
  struct MadeLine {
    Line line;
    int index = 0;
    bool again = false;
  };
  struct MadeTrack {
    uint16_t depot = 0;
    std::u16string name, shortName;
    DepotTrack track;
    bool again = false;
  };
  struct MadeTrain {
    Train record;
    uint16_t depot = 0;
    int track = 0;
    bool again = false;
  };
  static bool there(const TrainSystem& s, const MadeLine& l);
  static bool there(const TrainSystem& s, const MadeTrack& t);

  std::vector<MadeLine> lines_;    // in the line table's order
  std::vector<MadeTrack> tracks_;  // in the depots' order
  std::vector<MadeTrain> trains_;  // in the order they were made
};

}  // namespace velk
