/*
 * Keeps one animation instance per animated cell that a visible area shows, in a map keyed by
 * packed position. step() first brings the map up to date: after a change of the definitions'
 * generation, or when the visible areas differ from the last ones read, update() drops instances
 * no area shows and walks every visible cell through consider(). It then advances each instance's
 * counter, and when the counter reaches the duration it moves a symbol to its next phase (redraw
 * and sound) or redraws a train cell. cellsChanged() and cellEdited() patch single cells between
 * updates. Every random draw comes from the list's own xorshift state.
 */
#include "animation/animations.h"

#include <algorithm>
#include <new>

#include "layout/grid.h"

namespace velk {

// A zero seed is replaced by a fixed nonzero constant, because an xorshift state of zero stays
// zero forever.
AnimationList::AnimationList(AnimationScene& scene, const AnimationDefinitions& definitions, uint64_t seed)
    : scene_(scene),
      definitions_(definitions),
      generation_(definitions.generation()),
      state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}

// Level minus kLevelLowest goes in bits 30 and up, y in bits 15..29 and x in bits 0..14. For
// example x=3, y=2 at kLevelLowest gives (2<<15)|3 = 65539. The map's order is therefore level,
// then row, then column.
uint64_t AnimationList::key(int x, int y, int level) {
  return (uint64_t(level - kLevelLowest) << 30) | (uint64_t(uint32_t(y) & 0x7FFF) << 15) | (uint32_t(x) & 0x7FFF);
}

// The list's own generator (xorshift64*), never the simulation's.
uint32_t AnimationList::random(uint32_t below) {
  // Asking for 0 or 1 values returns 0 without advancing the state, so such draws do not shift the
  // later sequence.
  if (below <= 1) return 0;
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  // The high 32 bits of the multiplied state are reduced modulo `below`, giving 0..below-1.
  return uint32_t(((state_ * 0x2545F4914F6CDD1Dull) >> 32) % below);
}

const AnimationInstance* AnimationList::at(int x, int y, int level) const {
  // Positions off the grid are refused before key() masks them to 15 bits, so they cannot alias a
  // cell on the grid.
  if (!inGridRange(x, y, level)) return nullptr;
  auto it = instances_.find(key(x, y, level));
  return it == instances_.end() ? nullptr : &it->second;
}

int AnimationList::counter(int x, int y, int level) const {
  const AnimationInstance* a = at(x, y, level);
  // The top bit is masked off so the returned count is never negative.
  return a ? int(a->changes & 0x7FFFFFFF) : 0;
}

std::vector<const AnimationInstance*> AnimationList::instances() const {
  std::vector<const AnimationInstance*> out;
  out.reserve(instances_.size());
  // The pointers stay valid until their instance is erased, because map nodes do not move.
  for (const auto& [k, a] : instances_) out.push_back(&a);
  return out;
}

bool AnimationList::look(int x, int y, int level, uint16_t word, CellLook& look) const {
  if (word < kAnimFirstCode) return false;
  const AnimationInstance* a = at(x, y, level);
  // Train instances have no definition, and an instance whose symbol has since been replaced has a
  // different code. Both answer false, so the cell is drawn as stored.
  if (!a || !a->definition || a->definition->code != word) return false;
  look.variant = a->definition->phases[size_t(a->phase)].picture;
  look.animation = int(a->changes & 0x7FFFFFFF);
  return true;
}

bool AnimationList::visible(const AnimationInstance& a) const {
  int x0 = a.x, y0 = a.y, x1 = a.x, y1 = a.y;
  // A symbol counts through the whole rectangle it covers, a train cell only through itself. A
  // symbol whose rectangle lies wholly off the grid is never visible.
  if (a.definition && !a.definition->covered(a.x, a.y, x0, y0, x1, y1)) return false;
  for (const VisibleArea& v : areas_)
    if (v.level == a.level && x0 <= v.x1 && x1 >= v.x0 && y0 <= v.y1 && y1 >= v.y0) return true;
  return false;
}

bool AnimationList::soundAudible(int x, int y, int level) const {
  for (const VisibleArea& v : areas_)
    if (v.contains(x, y, level)) return true;
  return false;
}

// Areas are clipped to 0..kGridMax, and areas that end up empty or lie on a level outside
// kLevelLowest..0 are dropped. For example, x0=-5, x1=10 becomes 0..10.
void AnimationList::refreshAreas() {
  std::vector<VisibleArea> now;
  scene_.visibleAreas(now);
  for (VisibleArea& v : now) {
    v.x0 = std::max(v.x0, 0), v.y0 = std::max(v.y0, 0);
    v.x1 = std::min(v.x1, kGridMax), v.y1 = std::min(v.y1, kGridMax);
  }
  std::erase_if(
      now, [](const VisibleArea& v) { return v.x0 > v.x1 || v.y0 > v.y1 || v.level > 0 || v.level < kLevelLowest; });
  areas_ = std::move(now);
  // Once this is set, cellsChanged() and cellEdited() stop asking the scene for areas until
  // clear().
  areasKnown_ = true;
}

void AnimationList::start(AnimationInstance& a) {
  const std::vector<AnimationPhase>& phases = a.definition->phases;
  uint64_t sum = 0;
  for (const AnimationPhase& p : phases) sum += uint64_t(p.minimum);
  // The reader refuses phase sets whose minimums add up to 0; a list made
  // some other way starts in phase 0 rather than dividing by nothing.
  uint32_t r = sum ? random(uint32_t(std::min<uint64_t>(sum, 0xFFFFFFFFu))) : 0;
  size_t i = 0;
  // Weighted by the minimum durations: the phase the draw falls into, with
  // the rest of the draw as its step counter.
  while (sum && uint32_t(phases[i].minimum) <= r) {
    r -= uint32_t(phases[i].minimum);
    ++i;
  }
  a.phase = int(i);
  a.counter = int(r);
  a.duration = phases[i].minimum;
}

// Returns true when the cell already has an instance or needs none. It returns false only when an
// instance was needed but could not be stored.
bool AnimationList::consider(int x, int y, int level) {
  const uint64_t k = key(x, y, level);
  if (instances_.count(k)) return true;
  const uint16_t word = scene_.cell(x, y, level);
  AnimationInstance a;
  a.x = x, a.y = y, a.level = level;
  if (isTrainMark(word)) {
    // A train cell starts at a random counter 0..5 of a 6-step cycle, so the train cells on screen
    // are not all redrawn on the same step.
    a.counter = int(random(6));
    a.duration = 6;
  } else {
    // Words without a definition, or whose definitions match none of the cell's sub-variant, need
    // no instance.
    if (word < kAnimFirstCode || !definitions_.defines(word)) return true;
    a.definition = definitions_.find(word, scene_.subVariant(x, y, level, word));
    if (!a.definition) return true;
    start(a);
  }
  // Reaching `capacity` and a failed allocation are treated alike as no memory left.
  bool made = instances_.size() < capacity;
  if (made) {
    try {
      instances_.emplace(k, a);
    } catch (const std::bad_alloc&) {
      made = false;
    }
  }
  if (!made) {
    // memoryReported_ keeps outOfMemory to one call per run of failures; a later successful insert
    // resets it.
    if (!memoryReported_ && outOfMemory) outOfMemory(x, y, level);
    memoryReported_ = true;
    return false;
  }
  memoryReported_ = false;
  return true;
}

void AnimationList::update() {
  if (definitions_.generation() != generation_) {
    // Instances point at definitions, and the generation moves whenever the definitions are
    // reindexed, so every instance is rebuilt.
    instances_.clear();
    generation_ = definitions_.generation();
  }
  refreshAreas();
  std::erase_if(instances_, [this](const auto& e) { return !visible(e.second); });
  // The first failed consider() stops the walk, and the remaining visible cells are left without
  // instances.
  for (const VisibleArea& v : areas_)
    for (int y = v.y0; y <= v.y1; ++y)
      for (int x = v.x0; x <= v.x1; ++x)
        if (!consider(x, y, v.level)) return;
}

void AnimationList::cellsChanged(const std::vector<GridPos>& cells) {
  if (!areasKnown_) refreshAreas();
  for (const GridPos& c : cells)
    if (soundAudible(c.x, c.y, c.level) && !consider(c.x, c.y, c.level)) return;
}

void AnimationList::cellEdited(int x, int y, int level) {
  if (!inGridRange(x, y, level)) return;
  // Erasing first makes consider() build the instance from the new word. A cell out of view simply
  // loses its instance.
  instances_.erase(key(x, y, level));
  if (!areasKnown_) refreshAreas();
  if (soundAudible(x, y, level)) consider(x, y, level);
}

void AnimationList::clear() {
  instances_.clear();
  areas_.clear();
  areasKnown_ = false;
  memoryReported_ = false;
}

// Only called for symbol instances, since it reads the definition.
void AnimationList::redrawCovered(const AnimationInstance& a) {
  int x0, y0, x1, y1;
  if (!a.definition->covered(a.x, a.y, x0, y0, x1, y1)) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) scene_.redraw(x, y, a.level);
}

void AnimationList::phaseEnd(AnimationInstance& a) {
  ++a.changes;
  const std::vector<AnimationPhase>& phases = a.definition->phases;
  a.phase = (a.phase + 1) % int(phases.size());
  const AnimationPhase& p = phases[size_t(a.phase)];
  // The duration is drawn uniformly from minimum..maximum inclusive. For example, minimum 2 and
  // maximum 5 draw random(4), which gives 0..3, so the duration is 2..5.
  a.duration = p.minimum == p.maximum ? p.minimum : p.minimum + int(random(uint32_t(p.maximum - p.minimum + 1)));
  redrawCovered(a);
  // The sound needs a callback, the optional wanted() check to allow it, and the symbol's own cell
  // to lie in an area.
  if (p.sound && playSound && (!soundsWanted || soundsWanted()) && soundAudible(a.x, a.y, a.level))
    playSound(p.sound, a.x, a.y, a.level);
}

void AnimationList::step() {
  if (definitions_.generation() != generation_ || !areasKnown_) {
    update();
  } else {
    // Only when the freshly read areas equal the previous ones is the full update skipped.
    std::vector<VisibleArea> before = areas_;
    refreshAreas();
    if (areas_ != before) update();
  }
  for (auto it = instances_.begin(); it != instances_.end();) {
    AnimationInstance& a = it->second;
    // A phase lasts duration+1 steps: with duration 3 the counter runs 0→1→2→3, and the fourth
    // step ends the phase. A duration-0 phase ends on the next step.
    if (a.counter < a.duration) {
      ++a.counter;
      ++it;
      continue;
    }
    a.counter = 0;
    const uint16_t word = scene_.cell(a.x, a.y, a.level);
    if (a.definition) {
      // A symbol replaced since (an edit nobody reported) loses its instance.
      if (word != a.definition->code) {
        it = instances_.erase(it);
        continue;
      }
      phaseEnd(a);
    } else {
      // A train cell the train has left needs no more redraws.
      if (!isTrainMark(word)) {
        it = instances_.erase(it);
        continue;
      }
      if (scene_.trainsShown() && scene_.trainAnimated(a.x, a.y, a.level)) {
        ++a.changes;
        scene_.redraw(a.x, a.y, a.level);
        // The row above the train cell is redrawn as well, unless the cell is in row 0.
        if (a.y > 0) scene_.redraw(a.x, a.y - 1, a.level);
      }
    }
    ++it;
  }
}

// Works from the grid words in the areas, not from the instances. A symbol without a matching
// definition redraws only its own cell.
void AnimationList::minuteRedraw() {
  refreshAreas();
  for (const VisibleArea& v : areas_)
    for (int y = v.y0; y <= v.y1; ++y)
      for (int x = v.x0; x <= v.x1; ++x) {
        const uint16_t word = scene_.cell(x, y, v.level);
        if (word < kAnimFirstCode || isTrainMark(word) || !scene_.showsTime(word)) continue;
        const AnimationDefinition* d = definitions_.find(word, scene_.subVariant(x, y, v.level, word));
        int x0 = x, y0 = y, x1 = x, y1 = y;
        if (d) d->covered(x, y, x0, y0, x1, y1);
        for (int cy = y0; cy <= y1; ++cy)
          for (int cx = x0; cx <= x1; ++cx) scene_.redraw(cx, cy, v.level);
      }
}

}  // namespace velk
