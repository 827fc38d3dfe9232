// What the drawing asks of the modules that own things on cells. The
// installation modules (switches, signals, stops, time points, texts, log
// points, animations ...) and the train module register themselves with the
// display; until they do, every cell has no installation and no train.
#pragma once
#include <cstdint>

namespace velk {

struct Canvas;

// The state of what stands on a cell, as the drawing needs it.
struct CellLook {
  int variant = 0;       // variant of the object graphic (track words) or animation frame (drawn-only words)
  int state = -1;        // installation state for the fallback digits; -1 none
  uint16_t overlay = 0;  // overlay symbol 0xA0..0xA7 drawn over the cell, 0 none
  int animation = 0;     // animation counter of the cell (smoke)
};

// Mark flags of a cell: an info point (1), a log point (2, or 4 for a log
// point with bit 0x10).
enum : unsigned { kMarkInfo = 1, kMarkLog = 2, kMarkLog2 = 4 };

// One installation module's view of the cells it owns.
class CellObjects {
 public:
  virtual ~CellObjects() = default;
  // Fills `look` and returns true when this module owns the cell. `word` is
  // the cell's symbol word (reservation mark removed).
  virtual bool look(int x, int y, int level, uint16_t word, CellLook& look) const = 0;
  // Marks of objects on the cell (only asked when the marks are shown).
  virtual unsigned marks(int /*x*/, int /*y*/, int /*level*/) const { return 0; }
};

// Which part of the vehicles on a cell to draw.
enum class VehicleLayer { Whole, UpperPart };

// The train module: draws the vehicles standing on an occupied cell
// (a cell whose word is a train code) into the canvas being composed.
class TrainDrawing {
 public:
  virtual ~TrainDrawing() = default;
  // (x, y, level) is the occupied cell; (dx, dy) its offset from the cell
  // being composed (0, 0 or 0, 1 for the cell below).
  virtual void drawVehicles(Canvas& canvas, int x, int y, int level, int dx, int dy, VehicleLayer layer) const = 0;
  // While a train is taken in hand: true for the cells of the current train.
  virtual bool currentTrainCell(int /*x*/, int /*y*/, int /*level*/) const { return false; }
};

}  // namespace velk
