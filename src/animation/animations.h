// The running animations of a layout: one instance per visible animated
// cell (a defined scenery symbol, or a cell occupied by a train), the 50 ms
// step that moves them through their phases, redraws what changed and asks
// for the phases' sounds, and the per-minute redraw of symbols that show
// the time. What the list needs of the views and the grid it asks of an
// AnimationScene, so the whole cycle runs against a fake in tests.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "animation/definitions.h"
#include "display/sources.h"
#include "layout/general.h"

namespace velk {

// The cells an open edit window shows on one level (inclusive bounds).
struct VisibleArea {
  int level = 0;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool operator==(const VisibleArea&) const = default;
  bool contains(int x, int y, int l) const { return l == level && x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

class AnimationScene {
 public:
  virtual ~AnimationScene() = default;
  // The areas of every open edit window.
  virtual void visibleAreas(std::vector<VisibleArea>& out) const = 0;
  // The cell's word as stored: a train mark (0xBF00..0xBFFF) for a cell a
  // train occupies, else its symbol word.
  virtual uint16_t cell(int x, int y, int level) const = 0;
  // The drawing sub-variant (1..4) of a symbol on a cell, 0 when the
  // symbol's graphic has none.
  virtual int subVariant(int x, int y, int level, uint16_t word) const = 0;
  virtual void redraw(int x, int y, int level) = 0;
  // Trains are shown, and the graphic drawn on an occupied cell moves
  // (smoke of a standing train).
  virtual bool trainsShown() const { return true; }
  virtual bool trainAnimated(int /*x*/, int /*y*/, int /*level*/) const { return false; }
  // The symbol's picture depends on the simulation time (a clock face).
  virtual bool showsTime(uint16_t /*word*/) const { return true; }
};

struct AnimationInstance {
  int x = 0, y = 0, level = 0;
  const AnimationDefinition* definition = nullptr;  // null: a train cell
  int phase = 0;
  int counter = 0;       // steps in the current phase
  int duration = 0;      // steps the current phase lasts (it ends when counter >= duration)
  uint32_t changes = 0;  // phase changes so far (seeds smoke)
};

class AnimationList : public CellObjects {
 public:
  AnimationList(AnimationScene& scene, const AnimationDefinitions& definitions, uint64_t seed = 1);

  // A phase's sound at a symbol (sound number, x, y, level), asked for when
  // wanted() allows it (the sound options) and the symbol is visible.
  std::function<void(int sound, int x, int y, int level)> playSound;
  std::function<bool()> soundsWanted;
  // No memory was left for an instance at (x, y, level): the update stops.
  // Told once until an instance can be made again.
  std::function<void(int x, int y, int level)> outOfMemory;
  // Most instances the list makes (beyond it counts as no memory left).
  size_t capacity = size_t(1) << 18;

  // Brings the list up to date with the visible areas: instances no window
  // shows are dropped, visible animated cells without one get one.
  void update();
  // Cells whose occupation changed (the cells a train moved over).
  void cellsChanged(const std::vector<GridPos>& cells);
  // A cell's word changed by an edit: its instance is made anew.
  void cellEdited(int x, int y, int level);
  // One 50 ms step. The visible areas are compared with the last update
  // first, so scrolling, zooming and level changes take effect here at the
  // latest.
  void step();
  // Per simulated minute: every visible symbol from 0xC000 whose picture
  // shows the time is redrawn with the cells it covers.
  void minuteRedraw();
  // Empties the list (animations switched off, layout replaced).
  void clear();

  size_t size() const { return instances_.size(); }
  const AnimationInstance* at(int x, int y, int level) const;
  // The cell's phase-change count (0 without an instance).
  int counter(int x, int y, int level) const;
  std::vector<const AnimationInstance*> instances() const;

  // CellObjects: the current picture of an animated symbol.
  bool look(int x, int y, int level, uint16_t word, CellLook& look) const override;

 private:
  static uint64_t key(int x, int y, int level);
  bool visible(const AnimationInstance& a) const;
  bool soundAudible(int x, int y, int level) const;
  // Makes the instance of a cell when it needs one; false when no memory
  // was left (the update stops).
  bool consider(int x, int y, int level);
  void start(AnimationInstance& a);
  void phaseEnd(AnimationInstance& a);
  void redrawCovered(const AnimationInstance& a);
  uint32_t random(uint32_t below);
  void refreshAreas();

  AnimationScene& scene_;
  const AnimationDefinitions& definitions_;
  uint64_t generation_;
  uint64_t state_;
  std::map<uint64_t, AnimationInstance> instances_;  // ordered: a step visits cells in a fixed order
  std::vector<VisibleArea> areas_;
  bool areasKnown_ = false;
  bool memoryReported_ = false;
};

}  // namespace velk
