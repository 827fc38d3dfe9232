/*
 * Keeps the switch elements of a world, edits them and answers trains that reach them. list_ owns
 * the elements and keeps them sorted by number and then sub-element index. Each element is also
 * linked by raw pointer into chains_, one bucket per low byte of x, which is what find searches.
 * Every insert, erase or change of position must therefore update both, through link/unlink or
 * rebuildIndex. The setters validate first and then call changed or markModified. Trains are
 * answered through switchFacing, switchLookAhead and switchTrailing, which lead to answer and
 * choose; choose may advance counters and remembered decisions.
 */
#include "installations/switches/switches.h"

#include <algorithm>
#include <cstdio>

#include "base/json_text.h"
#include "layout/forms.h"
#include "sim/clock.h"
#include "sim/time_word.h"

namespace velk {

namespace {

// Default legs per symbol: entry, exit 1, exit 2, exit 3.
struct LegRow {
  uint16_t symbol;
  uint8_t legs[4];
};
// Looked up by symbol in defaultSwitchLegs. A 0 in the last place gives a switch with no third
// exit.
constexpr LegRow kLegRows[] = {
    {12, {1, 32, 2, 16}},  {13, {1, 128, 2, 64}}, {14, {4, 32, 8, 16}},  {15, {4, 64, 8, 128}}, {16, {1, 16, 2, 32}},
    {17, {2, 32, 1, 16}},  {18, {1, 64, 2, 128}}, {19, {2, 128, 1, 64}}, {20, {8, 32, 4, 16}},  {21, {4, 16, 8, 32}},
    {22, {4, 128, 8, 64}}, {23, {8, 64, 4, 128}}, {48, {4, 8, 16, 0}},   {49, {4, 8, 128, 0}},  {50, {8, 4, 32, 0}},
    {51, {8, 4, 64, 0}},   {52, {2, 1, 128, 0}},  {53, {2, 1, 32, 0}},   {54, {1, 2, 64, 0}},   {55, {1, 2, 16, 0}},
    {56, {64, 128, 8, 0}}, {57, {64, 128, 1, 0}}, {58, {128, 64, 4, 0}}, {59, {128, 64, 2, 0}}, {60, {16, 32, 1, 0}},
    {61, {16, 32, 4, 0}},  {62, {32, 16, 2, 0}},  {63, {32, 16, 8, 0}},  {64, {2, 32, 128, 0}}, {65, {1, 16, 64, 0}},
    {66, {8, 64, 32, 0}},  {67, {4, 128, 16, 0}}, {68, {32, 8, 2, 0}},   {69, {16, 4, 1, 0}},   {70, {128, 2, 4, 0}},
    {71, {64, 1, 8, 0}},   {72, {2, 1, 32, 128}}, {73, {1, 2, 16, 64}},  {74, {8, 4, 64, 32}},  {75, {4, 8, 128, 16}},
    {76, {32, 16, 8, 2}},  {77, {16, 32, 4, 1}},  {78, {128, 64, 2, 4}}, {79, {64, 128, 1, 8}}, {80, {4, 8, 2, 0}},
    {81, {4, 8, 1, 0}},    {82, {8, 4, 1, 0}},    {83, {8, 4, 2, 0}},    {84, {2, 1, 8, 0}},    {85, {2, 1, 4, 0}},
    {86, {1, 2, 4, 0}},    {87, {1, 2, 8, 0}},    {88, {1, 2, 64, 32}},  {89, {1, 2, 16, 128}}, {90, {4, 8, 16, 64}},
    {91, {4, 8, 128, 32}}, {92, {32, 16, 8, 1}},  {93, {32, 16, 2, 4}},  {94, {64, 128, 8, 2}}, {95, {64, 128, 1, 4}},
};

// The symbol of a switch cell word, or -1.
int switchSymbol(uint16_t word) {
  // Words above kTrackMax, or whose form with the reservation mark masked off is not a track, give
  // -1, and no kind range below matches -1.
  if (word > kTrackMax || !isTrackForm(word & ~kReservationMark)) return -1;
  return trackForm(word);
}

// True for exactly one of the bits 0x01..0x80. v & (v - 1) clears the lowest set bit, so the
// result is zero only for a power of two. Example: 0x20 passes, while 0x30 and 0x100 fail.
bool singleBit(uint32_t v) { return v && v <= 0x80 && !(v & (v - 1)); }

}  // namespace

bool validSwitchType(int type) {
  switch (type) {
    case kSwitchManual:
    case kSwitchFixed1:
    case kSwitchFixed2:
    case kSwitchFixed3:
    case kSwitchCounting:
    case kSwitchRandom:
    case kSwitchCategory:
    case kSwitchSignalState:
    case kSwitchRules1:
    case kSwitchRules2:
    case kSwitchRules3: return true;
    default: return false;
  }
}

// Sorts a cell word into kinds 1..5 by symbol range, or 0 when the cell is no switch.
// createDefault gives kinds 3, 4 and 5 crossing sub-elements, and countPerCellKind counts those
// kinds separately.
int switchCellKind(uint16_t word) {
  int s = switchSymbol(word);
  if (s >= 48 && s <= 87) return 1;
  if (s >= 472 && s <= 495) return 2;
  if (s >= 16 && s <= 23) return 3;
  if (s >= 12 && s <= 15) return 4;
  if (s >= 88 && s <= 95) return 5;
  return 0;
}

// A non-switch word leaves lo 0 and hi -1, an empty range. Kind 1 allows forms 0..2 up to symbol
// 79 and only form 0 above that.
void switchFormRange(uint16_t word, int& lo, int& hi) {
  int s = switchSymbol(word);
  lo = 0;
  hi = -1;
  switch (switchCellKind(word)) {
    case 1: hi = s <= 79 ? 2 : 0; break;
    case 2: hi = 0; break;
    case 3:
    case 4: hi = 2; break;
    case 5: hi = 1; break;
    default: break;
  }
}

// Kind-2 symbols 472..495 reuse the rows of 72..79 by their low three bits; for example 477 maps
// to 72 + 5 = 77. A non-switch word, or a symbol without a row, gives empty legs.
SwitchLegs defaultSwitchLegs(uint16_t word) {
  if (!switchCellKind(word)) return {};
  int s = switchSymbol(word);
  if (s >= 472) s = 72 + (s & 7);
  for (const LegRow& r : kLegRows) {
    if (r.symbol == s) return {r.legs[0], r.legs[1], r.legs[2], r.legs[3]};
  }
  return {};
}

Switches::Switches(World& world, const InstallationHooks& hooks) : world_(world), hooks_(hooks) {}
Switches::~Switches() = default;

// chains_ holds raw pointers into list_, so it must be emptied together with it.
void Switches::clear() {
  list_.clear();
  for (auto& c : chains_) c.clear();
  lastIndex1_ = nullptr;
}

// Only the bucket of x's low byte is searched. A negative index matches any sub-element and
// returns the first one in bucket order, which is how callers ask whether a cell has any switch.
const SwitchElement* Switches::find(int x, int y, int level, int index) const {
  for (const SwitchElement* e : chains_[x & 0xFF]) {
    if (e->x == x && e->y == y && e->level == level && (index < 0 || e->index == index)) return e;
  }
  return nullptr;
}

// Shares the const search and only removes const from the result.
SwitchElement* Switches::find(int x, int y, int level, int index) {
  return const_cast<SwitchElement*>(static_cast<const Switches*>(this)->find(x, y, level, index));
}

int32_t Switches::nextFreeNumber() const {
  // The list is ordered by number: the first gap is the answer.
  int32_t want = 1;
  for (const auto& e : list_) {
    if (e->number > want) break;
    if (e->number == want) ++want;
  }
  // Example: numbers 1, 1, 2, 4 give 3. A crossing's repeated number leaves want unchanged,
  // because only equality advances it. When no number up to kMaxSwitchNumber is free, 0 is
  // returned, and create rejects 0 with code 3.
  return want <= kMaxSwitchNumber ? want : 0;
}

void Switches::link(SwitchElement* e) { chains_[e->x & 0xFF].push_back(e); }

void Switches::unlink(SwitchElement* e) {
  auto& c = chains_[e->x & 0xFF];
  c.erase(std::remove(c.begin(), c.end(), e), c.end());
}

namespace {
// The list order: by number, then by sub-element index, so a crossing's sub-elements sit together
// in a..d order.
bool before(const SwitchElement& a, const SwitchElement& b) {
  return a.number != b.number ? a.number < b.number : a.index < b.index;
}
}  // namespace

// upper_bound places the new element after any with an equal key. It is linked before the move,
// while e still holds it; the pointer stays valid because moving the unique_ptr does not move the
// element.
void Switches::insertSorted(std::unique_ptr<SwitchElement> e) {
  auto at =
      std::upper_bound(list_.begin(), list_.end(), e, [](const auto& a, const auto& b) { return before(*a, *b); });
  link(e.get());
  list_.insert(at, std::move(e));
}

// Only the unique_ptrs move, so the pointers in chains_ still point at the same elements and need
// no rebuild.
void Switches::sortList() {
  std::stable_sort(list_.begin(), list_.end(), [](const auto& a, const auto& b) { return before(*a, *b); });
}

// Needed after positions change, since an element's bucket depends on its x.
void Switches::rebuildIndex() {
  for (auto& c : chains_) c.clear();
  for (auto& e : list_) link(e.get());
}

// The binary search relies on list_ being sorted by number. Only an element at a different cell
// counts, so a crossing's sub-elements can share one number.
bool Switches::numberUsedElsewhere(int32_t number, int x, int y, int level) const {
  auto it =
      std::lower_bound(list_.begin(), list_.end(), number, [](const auto& a, int32_t n) { return a->number < n; });
  for (; it != list_.end() && (*it)->number == number; ++it) {
    if ((*it)->x != x || (*it)->y != y || (*it)->level != level) return true;
  }
  return false;
}

void Switches::changed(const SwitchElement& e) {
  world_.markModified();
  hooks_.cellChanged(e.x, e.y, e.level);
}

// Settings that would send a train to a third leg the switch lacks are
// refused: the answer would name no direction at all.
bool Switches::exitAllowed(const SwitchElement& e, int type) const {
  if (e.threeWay()) return true;
  return type != kSwitchFixed3 && type != kSwitchRules3;
}

// Counters and draws outside their cycle would stick on one exit.
void Switches::normalise(SwitchElement& e) const {
  int32_t sum = e.weightSum();
  if (e.type == kSwitchCounting) {
    // A counting switch's counter runs from sum down to 1, so any value outside that range
    // restarts at sum. A random switch's draw must lie in 0..sum-1 and is reduced modulo sum after
    // a cast to unsigned; for example sum 5 and counter 7 give 2.
    if (e.counter < 1 || e.counter > sum) e.counter = sum;
  } else if (e.type == kSwitchRandom) {
    if (sum <= 0)
      e.counter = 0;
    else if (e.counter < 0 || e.counter >= sum)
      e.counter = static_cast<int32_t>(static_cast<uint32_t>(e.counter) % sum);
  }
}

// ---- decisions ----

Switches::Choice Switches::choose(SwitchElement& e, const TrainFilter& t, bool advance, int rememberMode) {
  // rememberMode: 0 decide, 1 look ahead and remember, 2 look ahead and forget.
  Choice c;
  // The result exit is 1..3, or 0 when the switch names no exit. choose itself clears c.final for
  // a category switch's drawn exit and for a signal-state switch that is only looking ahead.
  const int exitCount = e.threeWay() ? 3 : 2;
  switch (e.type) {
    case kSwitchManual:
      c.exit = 1;
      // Manual switches always take exit 1. On a real pass by a train without flag 0x0200, event 8
      // is sent to the hooks.
      if (advance && !(t.flags & 0x0200)) hooks_.event(8, e.x, e.y, e.level, &t);
      break;
    case kSwitchFixed1:
    case kSwitchFixed2:
    case kSwitchFixed3: c.exit = e.type - 1; break;
    case kSwitchCounting: {
      // A counting or random switch whose weights were never set sends
      // nobody anywhere.
      if (e.weightSum() <= 0) break;
      normalise(e);
      const int32_t cnt = e.counter;
      // The counter counts down through exit 1's share, then exit 2's, then exit 3's. Example:
      // weights {2,1,0}, sum 3. Counter 3 gives exit 1 (1 + 0 < 3), 2 gives exit 1 (1 < 2), and 1
      // gives exit 2 (0 < 1). Then the counter wraps back to 3.
      c.exit = e.weights[1] + e.weights[2] < cnt ? 1 : e.weights[2] < cnt ? 2 : 3;
      if (advance) {
        e.counter = cnt == 1 ? e.weightSum() : cnt - 1;
        world_.markModified();
      }
      break;
    }
    case kSwitchRandom: {
      if (e.weightSum() <= 0) break;
      normalise(e);
      const int32_t r = e.counter;
      // The stored draw picks an exit by cumulative weights; for example, with weights {1,1,0},
      // draw 0 gives exit 1 and draw 1 gives exit 2. A new draw is taken only when advancing, so a
      // look-ahead sees the exit the next decision will use.
      c.exit = r < e.weights[0] ? 1 : r < e.weights[0] + e.weights[1] ? 2 : 3;
      if (advance) {
        int32_t sum = e.weightSum();
        e.counter = sum > 0 ? static_cast<int32_t>(hooks_.draw(static_cast<uint32_t>(sum))) : 0;
        world_.markModified();
      }
      break;
    }
    case kSwitchCategory: {
      const auto& g = e.groups;
      // Word 3 of each group is a four-bit mask, tested against a single bit chosen by train flags
      // 0x0400, 0x0001 and 0x8000. A train with neither 0x0400 nor 0x0001 tests nothing here. Exit
      // 3 is tested first, so it wins when several groups match.
      uint32_t s = g[0][3] | g[1][3] | g[2][3];
      if (t.flags & 0x0400)
        s &= (t.flags & 0x8000) ? 1u : 4u;
      else if (t.flags & 0x0001)
        s &= (t.flags & 0x8000) ? 2u : 8u;
      else
        s = 0;
      if (s & g[2][3])
        c.exit = 3;
      else if (s & g[1][3])
        c.exit = 2;
      else if (s & g[0][3])
        c.exit = 1;
      if (!c.exit) {
        // A category outside 1..10 matches no mask.
        const uint32_t m = t.category >= 1 && t.category <= 10 ? 1u << (t.category - 1) : 0;
        // categoryGroup 1 and 2 use words 0 and 1 of each group; any other value uses word 2.
        const int j = t.categoryGroup == 1 ? 0 : t.categoryGroup == 2 ? 1 : 2;
        if (m & g[2][j])
          c.exit = 3;
        else if (m & g[1][j])
          c.exit = 2;
        else if (m & g[0][j])
          c.exit = 1;
      }
      // With no match the exit is drawn among the switch's 2 or 3 exits and marked as not final.
      if (!c.exit) {
        c.exit = 1 + static_cast<int>(hooks_.draw(static_cast<uint32_t>(exitCount)));
        c.final = false;
      }
      break;
    }
    case kSwitchSignalState: {
      bool p[3];
      for (int k = 0; k < 3; ++k) {
        // An empty expression counts as open. With no evaluate callback, every non-empty
        // expression counts as closed.
        p[k] = e.expressions[k].empty() || (evaluate && evaluate(e.expressions[k]) == kExprTrue);
      }
      if (!e.threeWay()) p[2] = false;
      // Conflict bits 0x01, 0x02 and 0x04 keep exit 1, 2 or 3 in any tie. Bits 0x10, 0x20 and 0x40
      // do the same only in two-way ties, and only after the first three bits. Example: exits 1
      // and 2 open with R = 0x20 leaves only exit 2. With no matching bit, all open exits stay and
      // one is drawn below.
      const uint8_t R = e.conflict;
      auto only = [&](int k) {
        p[0] = k == 0;
        p[1] = k == 1;
        p[2] = k == 2;
      };
      if (p[0] && p[1] && p[2]) {
        if (R & 0x01)
          only(0);
        else if (R & 0x02)
          only(1);
        else if (R & 0x04)
          only(2);
      } else if (p[0] && p[1]) {
        if (R & 0x01)
          only(0);
        else if (R & 0x02)
          only(1);
        else if (R & 0x10)
          only(0);
        else if (R & 0x20)
          only(1);
      } else if (p[0] && p[2]) {
        if (R & 0x01)
          only(0);
        else if (R & 0x04)
          only(2);
        else if (R & 0x10)
          only(0);
        else if (R & 0x40)
          only(2);
      } else if (p[1] && p[2]) {
        if (R & 0x02)
          only(1);
        else if (R & 0x04)
          only(2);
        else if (R & 0x20)
          only(1);
        else if (R & 0x40)
          only(2);
      }
      int open[3], n = 0;
      for (int k = 0; k < 3; ++k) {
        if (p[k]) open[n++] = k + 1;
      }
      // No open exit leaves exit 0, which answer turns into a wait without a trace line.
      if (n == 1)
        c.exit = open[0];
      else if (n > 1)
        c.exit = open[hooks_.draw(static_cast<uint32_t>(n))];
      c.final = !advance ? false : true;
      break;
    }
    case kSwitchRules1:
    case kSwitchRules2:
    case kSwitchRules3: {
      const uint32_t d = e.decision;
      // A remembered exit comes from an earlier look-ahead with rememberMode 1. Every other mode
      // clears the bits, so a decision or a forgetting look-ahead uses the exit once and then
      // drops it.
      int remembered = (d & kRememberExit1) ? 1 : (d & kRememberExit2) ? 2 : (d & kRememberExit3) ? 3 : 0;
      if (rememberMode != 1 && (d & kRememberBits)) {
        e.decision &= ~kRememberBits;
        world_.markModified();
      }
      if (remembered) {
        c.exit = remembered;
        break;
      }
      // Depot targets are (depot, track) pairs, and a track of 0 on either side matches any track.
      // They are checked only for trains with flag 0x0001, before the rules, and exit 1's list is
      // tested first.
      if (t.flags & 0x0001) {
        for (int k = 0; k < 3 && !c.exit; ++k) {
          const auto& l = e.depotTargets[k];
          for (size_t i = 0; i + 1 < l.size(); i += 2) {
            if (l[i] == t.targetDepot && (l[i + 1] == 0 || t.targetTrack == 0 || l[i + 1] == t.targetTrack)) {
              c.exit = k + 1;
              break;
            }
          }
        }
      }
      const uint32_t now = hooks_.timeNow();
      for (int k = 0; k < 3 && !c.exit; ++k) {
        if (!e.rules[k].empty() && matchAnyRule(e.rules[k], t, now)) c.exit = k + 1;
      }
      // Without a depot or rule match, the type itself gives the default exit.
      if (!c.exit) c.exit = e.type - kSwitchRules1 + 1;
      // Only a remembering look-ahead stores its exit, replacing any exit stored before.
      if (rememberMode == 1) {
        e.decision = (e.decision & ~kRememberBits) | (c.exit == 1   ? kRememberExit1
                                                      : c.exit == 2 ? kRememberExit2
                                                                    : kRememberExit3);
        world_.markModified();
      }
      break;
    }
    default: break;
  }
  return c;
}

// Turns a choice into a leg bit; decide is true for a train passing now, otherwise choose runs as
// a look-ahead with rememberMode. The result is kSwitchPause, kSwitchWait, 0 for a crossing's exit
// 3, or the leg bit of the exit. On a look-ahead whose choice is not final, kSwitchWait is added
// to the bit. limit receives the facing limit of the chosen exit.
uint32_t Switches::answer(SwitchElement& e, const TrainFilter& t, bool decide, int rememberMode, bool crossing,
                          int32_t& limit) {
  limit = 0;
  Choice c = choose(e, t, decide, decide ? 0 : rememberMode);
  const bool fixed = e.type >= kSwitchFixed1 && e.type <= kSwitchFixed3;
  // A train with flag 0x0200 is asked on each decision at a switch that is not fixed and has an
  // exit.
  if (decide && c.exit && !fixed && (t.flags & 0x0200)) {
    ManualSwitchChoice m;
    // One dialog at a time: a decision asked while it is open keeps the
    // computed exit.
    if (askManual && !dialogOpen_) {
      dialogOpen_ = true;
      ManualSwitchQuestion q{&e, c.exit, &t};
      m = askManual(q);
      dialogOpen_ = false;
    }
    if (m.kind == ManualSwitchChoice::Pause) {
      if (pauseSimulation) pauseSimulation();
      return kSwitchPause;
    }
    if (m.kind == ManualSwitchChoice::EndManualControl && changeTrainFlags) changeTrainFlags(0x0300, 0);
    if (m.kind == ManualSwitchChoice::StopAsking && changeTrainFlags) changeTrainFlags(0x0200, 0x0100);
    // An exit given in the answer is taken only when this switch has it.
    if (m.kind == ManualSwitchChoice::Exit && m.exit >= 1 && m.exit <= (e.threeWay() ? 3 : 2)) c.exit = m.exit;
  }
  if (!c.exit) {
    // A signal-state switch with every exit closed is expected to wait, so it writes no trace
    // line.
    if (e.type != kSwitchSignalState) hooks_.traced("switch " + std::to_string(e.number) + " has no settings");
    return kSwitchWait;
  }
  if (crossing && c.exit == 3) return 0;
  const uint32_t bit = e.exits[c.exit - 1];
  if (!bit) {
    // A third exit on a two-way switch (only from settings older code let
    // through): the train waits rather than losing its way.
    hooks_.traced("switch " + std::to_string(e.number) + " exit " + std::to_string(c.exit) + " missing");
    return kSwitchWait;
  }
  if (decide) {
    hooks_.traced("switch " + std::to_string(e.number) + " exit " + std::to_string(c.exit));
    limit = e.limitFacing[c.exit - 1];
    return bit;
  }
  limit = e.limitFacing[c.exit - 1];
  return c.final ? bit : bit | kSwitchWait;
}

// Facing moves use the cell's element of index 0; kind-5 cells go through decideCrossing instead.
uint32_t Switches::decideFacing(const TrainFilter& t, int x, int y, int level, int32_t& limit) {
  limit = 0;
  SwitchElement* e = find(x, y, level, 0);
  return e ? answer(*e, t, true, 0, false, limit) : 0;
}

uint32_t Switches::lookAheadFacing(const TrainFilter& t, int x, int y, int level, bool remember, int32_t& limit) {
  limit = 0;
  SwitchElement* e = find(x, y, level, 0);
  return e ? answer(*e, t, false, remember ? 1 : 2, false, limit) : 0;
}

namespace {
// Picks the sub-element whose entry leg is the opposite of the train's motion, searching
// sub-elements 1..4 in order.
SwitchElement* crossingElement(Switches& s, int x, int y, int level, unsigned motion) {
  const uint32_t in = oppositeBit(motion);
  for (int i = 1; i <= 4; ++i) {
    SwitchElement* e = s.find(x, y, level, i);
    if (e && e->entry == in) return e;
  }
  return nullptr;
}
}  // namespace

uint32_t Switches::decideCrossing(const TrainFilter& t, int x, int y, int level, unsigned motion, int32_t& limit) {
  limit = 0;
  SwitchElement* e = crossingElement(*this, x, y, level, motion);
  return e ? answer(*e, t, true, 0, true, limit) : 0;
}

uint32_t Switches::lookAheadCrossing(const TrainFilter& t, int x, int y, int level, unsigned motion, bool remember,
                                     int32_t& limit) {
  limit = 0;
  SwitchElement* e = crossingElement(*this, x, y, level, motion);
  return e ? answer(*e, t, false, remember ? 1 : 2, true, limit) : 0;
}

// A trailing train comes in by one of the exits. The exit equal to the opposite of its motion
// gives the limit; an unused exit of 0 never matches.
int32_t Switches::trailingLimit(int x, int y, int level, unsigned motion) const {
  const SwitchElement* e = find(x, y, level, 0);
  if (!e) return 0;
  const uint32_t from = oppositeBit(motion);
  for (int k = 0; k < 3; ++k) {
    if (e->exits[k] && e->exits[k] == from) return e->limitTrailing[k];
  }
  return 0;
}

// Any sub-element answers, since create keeps the forms of a crossing's sub-elements equal.
int Switches::displayState(int x, int y, int level) const {
  const SwitchElement* e = find(x, y, level, -1);
  return e ? e->form : 0;
}

bool Switches::look(int x, int y, int level, uint16_t, CellLook& look) const {
  const SwitchElement* e = find(x, y, level, -1);
  if (!e) return false;
  look.variant = e->form;
  return true;
}

// Runs once a minute through addClockSteps. Only counting switches reset: each reset entry whose
// day mask, hour and minute match now calls releaseThrough for the cell and then sets the counter
// to the entry's value. normalise pulls a value above the current sum back down to sum.
void Switches::minuteStep(uint32_t now) {
  const uint32_t day = dayMaskOf(now);
  for (auto& p : list_) {
    SwitchElement& e = *p;
    if (e.type != kSwitchCounting) continue;
    for (int k = 0; k < 3; ++k) {
      const uint32_t w = e.resetTime[k];
      // Entries carry seconds, the step comes once a minute: day, hour and
      // minute decide.
      if (!w || !(dayMaskOf(w) & day) || hoursOf(w) != hoursOf(now) || minutesOf(w) != minutesOf(now)) continue;
      if (releaseThrough) releaseThrough(e.x, e.y, e.level);
      e.counter = e.resetValue[k];
      normalise(e);
      world_.markModified();
      hooks_.traced("switch " + std::to_string(e.number) + " reset " + std::to_string(e.counter));
    }
  }
}

// Clears remembered decisions of rule switches at the cell, so the next decision chooses afresh.
void Switches::forgetAt(int x, int y, int level) {
  for (SwitchElement* e : chains_[x & 0xFF]) {
    if (e->x == x && e->y == y && e->level == level && isRuleSwitchType(e->type) && (e->decision & kRememberBits)) {
      e->decision &= ~kRememberBits;
      world_.markModified();
    }
  }
}

// ---- editing ----

namespace {
// A new counting or random element splits between exits 1 and 2 until its
// weights are set: weights of all 0 would make an element that no file can
// hold and that sends every train the same way.
void startWeights(SwitchElement& e) {
  if (e.type != kSwitchCounting && e.type != kSwitchRandom) return;
  e.weights = {1, 1, 0};
  // A counter of 2 equals the sum, so the first train takes exit 1 and the next exit 2; a draw of
  // 0 sends the first train to exit 1.
  e.counter = e.type == kSwitchCounting ? 2 : 0;
}
}  // namespace

// Returns 0 on success. It returns 3 for a number outside 1..kMaxSwitchNumber, and 2 when the
// number is taken at another cell or differs from the cell's other sub-elements. Any other bad
// input gives 1. Every check runs before anything changes, and then an existing element with the
// same index is replaced.
int Switches::create(int x, int y, int level, int form, const SwitchLegs& legs, int32_t number, int type, int index) {
  if (number < 1 || number > kMaxSwitchNumber) return 3;
  if (numberUsedElsewhere(number, x, y, level)) return 2;
  if (!validSwitchType(type) || index < 0 || index > 4) return 1;
  if (!inGridRange(x, y, level) || !switchCellKind(world_.grid.symbol(x, y, level))) return 1;
  if (!singleBit(legs.entry) || !singleBit(legs.exit1) || !singleBit(legs.exit2) ||
      (legs.exit3 && !singleBit(legs.exit3)))
    return 1;
  // One number per cell: a further sub-element takes the cell's number.
  for (const SwitchElement* o : chains_[x & 0xFF]) {
    if (o->x == x && o->y == y && o->level == level && o->index != index && o->number != number) return 2;
  }
  int lo, hi;
  switchFormRange(world_.grid.symbol(x, y, level), lo, hi);
  // Out-of-range forms are clamped to the cell's range rather than refused.
  form = std::clamp(form, lo, hi);
  auto e = std::make_unique<SwitchElement>();
  e->x = x;
  e->y = y;
  e->level = level;
  e->number = number;
  e->type = type;
  e->index = index;
  e->entry = legs.entry;
  e->exits = {legs.exit1, legs.exit2, legs.exit3};
  e->form = form;
  if (!exitAllowed(*e, type)) return 1;
  startWeights(*e);
  if (SwitchElement* old = find(x, y, level, index)) remove(x, y, level, old->index);
  // A cell holds a switch or a reversing point, never both.
  if (clearOtherObjects) clearOtherObjects(x, y, level);
  SwitchElement* raw = e.get();
  insertSorted(std::move(e));
  // checkInvariants requires a crossing's sub-elements to share one form, so the new form is
  // copied to the others.
  if (index >= 1) {
    for (SwitchElement* o : chains_[x & 0xFF]) {
      if (o->x == x && o->y == y && o->level == level && o->index >= 1) o->form = form;
    }
  }
  changed(*raw);
  return 0;
}

namespace {
int countNonZero(const std::array<int32_t, 3>& w) { return (w[0] != 0) + (w[1] != 0) + (w[2] != 0); }
// Each weight must be 0..99, a two-way switch must have no third weight, and at least two weights
// must be non-zero, so the switch cannot send every train one way. Example: {3,0,0} fails; {3,0,2}
// passes on a three-way switch.
bool weightsValid(const std::array<int32_t, 3>& w, bool threeWay) {
  for (int32_t v : w) {
    if (v < 0 || v > 99) return false;
  }
  if (!threeWay && w[2] != 0) return false;
  return countNonZero(w) >= 2;
}
}  // namespace

// Codes: 1 no element, 2 wrong type, 3 bad values. passed is the number of trains of the cycle
// already gone by and is stored as counter = sum - passed; for example, weights {2,1,0} and passed
// 1 give counter 2. Reset values must be 1..sum and are zeroed where the time is 0.
int Switches::setCounting(int x, int y, int level, int index, const std::array<int32_t, 3>& weights,
                          const std::array<uint32_t, 3>& resetTimes, const std::array<uint16_t, 3>& resetValues,
                          int32_t passed) {
  SwitchElement* e = find(x, y, level, index);
  if (!e) return 1;
  if (e->type != kSwitchCounting) return 2;
  if (!weightsValid(weights, e->threeWay())) return 3;
  const int32_t sum = weights[0] + weights[1] + weights[2];
  if (passed < 0 || passed >= sum) return 3;
  for (int k = 0; k < 3; ++k) {
    if (resetTimes[k] && (resetValues[k] < 1 || resetValues[k] > sum)) return 3;
  }
  e->weights = weights;
  e->counter = sum - passed;
  e->resetTime = resetTimes;
  for (int k = 0; k < 3; ++k) e->resetValue[k] = resetTimes[k] ? resetValues[k] : 0;
  changed(*e);
  return 0;
}

// A new draw is taken only when the weights change or the old draw no longer fits, so saving
// unchanged settings keeps the pending choice.
int Switches::setRandom(int x, int y, int level, int index, const std::array<int32_t, 3>& weights) {
  SwitchElement* e = find(x, y, level, index);
  if (!e) return 1;
  if (e->type != kSwitchRandom) return 2;
  if (!weightsValid(weights, e->threeWay())) return 3;
  if (e->weights != weights || e->counter >= e->weightSum()) {
    e->weights = weights;
    e->counter = static_cast<int32_t>(hooks_.draw(static_cast<uint32_t>(e->weightSum())));
  }
  changed(*e);
  return 0;
}

// Words 0..2 of each group may hold only the ten category bits, and word 3 only four bits. On a
// two-way switch, exit 3's group must be empty.
int Switches::setCategory(int x, int y, int level, int index, const std::array<std::array<uint32_t, 4>, 3>& groups) {
  SwitchElement* e = find(x, y, level, index);
  if (!e) return 1;
  if (e->type != kSwitchCategory) return 2;
  for (const auto& g : groups) {
    for (int j = 0; j < 3; ++j) {
      if (g[j] & ~0x3FFu) return 3;
    }
    if (g[3] & ~0xFu) return 3;
  }
  if (!e->threeWay() && (groups[2][0] | groups[2][1] | groups[2][2] | groups[2][3])) return 3;
  e->groups = groups;
  changed(*e);
  return 0;
}

int Switches::setSignalState(int x, int y, int level, int index,
                             const std::array<std::vector<uint32_t>, 3>& expressions, uint8_t conflict) {
  SwitchElement* e = find(x, y, level, index);
  if (!e) return 1;
  if (e->type != kSwitchSignalState) return 2;
  for (const auto& x3 : expressions) {
    if (x3.size() > kMaxSwitchTokens) return 3;
  }
  e->expressions = expressions;
  // 0x77 keeps exactly the six conflict bits that choose reads.
  e->conflict = conflict & 0x77;
  changed(*e);
  return 0;
}

// Here a switch that is not a rule type gives code 3, where the other setters give 2.
int Switches::setRuleLists(int x, int y, int level, int index, const std::array<RuleWords, 3>& rules,
                           const std::array<std::vector<uint32_t>, 3>& depotTargets) {
  SwitchElement* e = find(x, y, level, index);
  if (!e) return 1;
  if (!isRuleSwitchType(e->type)) return 3;
  for (const auto& r : rules) {
    if (!validRuleWords(r)) return 3;
  }
  for (const auto& d : depotTargets) {
    if (d.size() % 2 || d.size() > kMaxDepotTargetWords) return 3;
  }
  if (!e->threeWay() && (!rules[2].empty() || !depotTargets[2].empty())) return 3;
  e->rules = rules;
  e->depotTargets = depotTargets;
  changed(*e);
  return 0;
}

int Switches::setLegsAndIndex(int x, int y, int level, int oldIndex, int newIndex, const SwitchLegs& legs) {
  SwitchElement* e = find(x, y, level, oldIndex);
  if (!e) return 1;
  if (newIndex < 0 || newIndex > 4) return 3;
  if (newIndex != oldIndex && find(x, y, level, newIndex)) return 2;
  // The checks run on a copy, so a refusal leaves the element untouched. Dropping the third leg is
  // refused while any setting for exit 3 remains.
  SwitchElement probe = *e;
  probe.exits = {legs.exit1, legs.exit2, legs.exit3};
  if (!probe.threeWay()) {
    // The third leg goes: its settings must not remain.
    if (!exitAllowed(probe, e->type)) return 3;
    if ((e->type == kSwitchCounting || e->type == kSwitchRandom) && e->weights[2] != 0) return 3;
    if (e->type == kSwitchCategory && (e->groups[2][0] | e->groups[2][1] | e->groups[2][2] | e->groups[2][3])) return 3;
    if (isRuleSwitchType(e->type) && (!e->rules[2].empty() || !e->depotTargets[2].empty())) return 3;
  }
  e->entry = legs.entry;
  e->exits = probe.exits;
  if (newIndex != e->index) {
    e->index = newIndex;
    // A new index changes the sort key; the position is unchanged, so chains_ needs no rebuild.
    sortList();
  }
  changed(*e);
  return 0;
}

// A change of type keeps the position, number, index, legs, form and limits, but drops every type
// setting and restarts the weights as for a new element. Setting the same type keeps the settings
// and still marks the cell changed.
int Switches::setType(int x, int y, int level, int index, int type) {
  SwitchElement* e = find(x, y, level, index);
  if (!e) return 1;
  if (!validSwitchType(type) || !exitAllowed(*e, type)) return 3;
  if (e->type != type) {
    SwitchElement fresh;
    fresh.x = e->x;
    fresh.y = e->y;
    fresh.level = e->level;
    fresh.number = e->number;
    fresh.index = e->index;
    fresh.entry = e->entry;
    fresh.exits = e->exits;
    fresh.form = e->form;
    fresh.limitFacing = e->limitFacing;
    fresh.limitTrailing = e->limitTrailing;
    fresh.type = type;
    startWeights(fresh);
    *e = std::move(fresh);
  }
  changed(*e);
  return 0;
}

// Negative limits are refused, and a two-way switch's third limits are forced to 0.
int Switches::setLimits(int x, int y, int level, int index, const std::array<int32_t, 3>& facing,
                        const std::array<int32_t, 3>& trailing) {
  SwitchElement* e = find(x, y, level, index);
  if (!e) return 1;
  for (int k = 0; k < 3; ++k) {
    if (facing[k] < 0 || trailing[k] < 0) return 3;
  }
  e->limitFacing = facing;
  e->limitTrailing = trailing;
  if (!e->threeWay()) e->limitFacing[2] = e->limitTrailing[2] = 0;
  changed(*e);
  return 0;
}

// Every sub-element of the cell gets the same form, which keeps a crossing's sub-elements equal.
int Switches::setForm(int x, int y, int level, int form) {
  bool any = false;
  for (SwitchElement* e : chains_[x & 0xFF]) {
    if (e->x == x && e->y == y && e->level == level) {
      e->form = form;
      any = true;
    }
  }
  if (!any) return 1;
  world_.markModified();
  hooks_.cellChanged(x, y, level);
  return 0;
}

// Every sub-element of the cell gets the number, keeping one number per cell, and then the list is
// re-sorted. The codes differ from create: 1 for no switch, 2 out of range, 3 taken.
int Switches::renumberCell(int x, int y, int level, int32_t number) {
  if (!find(x, y, level, -1)) return 1;
  if (number < 1 || number > kMaxSwitchNumber) return 2;
  if (numberUsedElsewhere(number, x, y, level)) return 3;
  for (SwitchElement* e : chains_[x & 0xFF]) {
    if (e->x == x && e->y == y && e->level == level) e->number = number;
  }
  sortList();
  world_.markModified();
  return 0;
}

// A linear search on the exact index. unlink must come before erase, because erase destroys the
// element that the bucket points to.
int Switches::remove(int x, int y, int level, int index) {
  auto it = std::find_if(list_.begin(), list_.end(), [&](const auto& e) {
    return e->x == x && e->y == y && e->level == level && e->index == index;
  });
  if (it == list_.end()) return 1;
  unlink(it->get());
  list_.erase(it);
  world_.markModified();
  hooks_.cellChanged(x, y, level);
  return 0;
}

// Kinds 1 and 2 get one element of index 0. Kind 4 gets sub-elements 1..4, and kinds 3 and 5 get
// sub-elements 1 and 2, all sharing one free number. Each starts as Fixed1 with the cell's default
// legs, and with defaultForm when it lies in the cell's range. A failing sub-element stops the
// loop with its code and keeps those already made.
int Switches::createDefault(int x, int y, int level, uint16_t word) {
  const SwitchLegs legs = defaultSwitchLegs(word);
  int lo = 0, hi = -1;
  switchFormRange(word, lo, hi);
  const int form = defaultForm >= lo && defaultForm <= hi ? defaultForm : lo;
  const int kind = switchCellKind(word);
  const int32_t number = nextFreeNumber();
  if (kind < 3) return create(x, y, level, form, legs, number, kSwitchFixed1, 0);
  // Crossing switches: one sub-element per entry of the cell.
  for (int index = 1; index <= (kind == 4 ? 4 : 2); ++index) {
    if (int r = create(x, y, level, form, legs, number, kSwitchFixed1, index)) return r;
  }
  return 0;
}

// Removes sub-elements one at a time until find reports none; the break ends the loop if a removal
// ever fails.
void Switches::removeAt(int x, int y, int level) {
  while (const SwitchElement* e = find(x, y, level, -1)) {
    if (remove(x, y, level, e->index) != 0) break;
  }
}

// Returns the number removed and marks the world only when that number is not zero.
int Switches::removeInBox(const CopyBox& box) {
  int n = 0;
  for (auto it = list_.begin(); it != list_.end();) {
    if (box.contains((*it)->x, (*it)->y, (*it)->level)) {
      unlink(it->get());
      it = list_.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  if (n) world_.markModified();
  return n;
}

// Shifts every element in the box by the offsets; transformInArea rebuilds the buckets, and the
// result is always 0.
int Switches::moveInBox(const CopyBox& box, int dx, int dy, int dlevel) {
  transformInArea(box, [&](int& x, int& y, int& l) {
    x += dx;
    y += dy;
    l += dlevel;
  });
  return 0;
}

void Switches::addClockSteps(ClockSchedule& schedule, const Clock& clock) {
  // this and clock are captured by reference, so both must outlive the schedule entry.
  schedule.add(ClockStep::SwitchTimers, std::function<void()>([this, &clock] { minuteStep(clock.now()); }));
}

// Collects all three rule lists of every element in the box, whatever its type. The pointers point
// into the elements themselves.
void Switches::rulesInBox(const CopyBox& box, std::vector<const RuleWords*>& out) const {
  for (const auto& e : list_) {
    if (!box.contains(e->x, e->y, e->level)) continue;
    for (const RuleWords& r : e->rules) out.push_back(&r);
  }
}

// f may change x, so the buckets are rebuilt afterwards. When no element lies in the box, nothing
// is rebuilt or marked.
void Switches::transformInArea(const CopyBox& box, const std::function<void(int&, int&, int&)>& f) {
  bool any = false;
  for (auto& e : list_) {
    if (!box.contains(e->x, e->y, e->level)) continue;
    f(e->x, e->y, e->level);
    any = true;
  }
  if (!any) return;
  rebuildIndex();
  world_.markModified();
}

// ---- maintenance and usage ----

void Switches::removeLine(uint32_t line) {
  // Only rule switches are touched; the world is marked modified even when no list changed.
  for (auto& e : list_) {
    if (!isRuleSwitchType(e->type)) continue;
    for (auto& r : e->rules) removeRuleLine(r, line);
  }
  world_.markModified();
}

void Switches::renumberLine(uint32_t oldLine, uint32_t newLine) {
  for (auto& e : list_) {
    if (!isRuleSwitchType(e->type)) continue;
    for (auto& r : e->rules) renumberRuleLine(r, oldLine, newLine);
  }
  world_.markModified();
}

// A track of 0 removes every target of the depot; otherwise only the pairs with that track are
// removed. Each list is rebuilt pair by pair.
void Switches::removeDepot(uint16_t depot, uint16_t track) {
  for (auto& e : list_) {
    if (!isRuleSwitchType(e->type)) continue;
    for (auto& r : e->rules) removeRuleDepot(r, depot, track);
    for (auto& d : e->depotTargets) {
      std::vector<uint32_t> kept;
      for (size_t i = 0; i + 1 < d.size(); i += 2) {
        if (d[i] == depot && (track == 0 || d[i + 1] == track)) continue;
        kept.push_back(d[i]);
        kept.push_back(d[i + 1]);
      }
      d = std::move(kept);
    }
  }
  world_.markModified();
}

void Switches::renumberDepot(uint16_t depot, uint16_t oldTrack, uint16_t newTrack) {
  for (auto& e : list_) {
    if (!isRuleSwitchType(e->type)) continue;
    for (auto& r : e->rules) renumberRuleDepot(r, depot, oldTrack, newTrack);
    for (auto& d : e->depotTargets) {
      for (size_t i = 0; i + 1 < d.size(); i += 2) {
        if (d[i] == depot && d[i + 1] == oldTrack) d[i + 1] = newTrack;
      }
    }
  }
  world_.markModified();
}

// Changes the depot in the target pairs only; the rule lists are left as they are.
void Switches::renumberDepotId(uint16_t oldId, uint16_t newId) {
  for (auto& e : list_) {
    if (!isRuleSwitchType(e->type)) continue;
    for (auto& d : e->depotTargets) {
      for (size_t i = 0; i + 1 < d.size(); i += 2) {
        if (d[i] == oldId) d[i] = newId;
      }
    }
  }
  world_.markModified();
}

namespace {
// Expression tokens in this range are operators. Every other token is handled as an installation
// number by the methods below.
bool isOperatorToken(uint32_t t) { return t >= 0x1000001 && t <= 0x1000005; }
}  // namespace

void Switches::renumberInstallation(uint32_t oldNumber, uint32_t newNumber) {
  for (auto& e : list_) {
    if (e->type != kSwitchSignalState) continue;
    for (auto& x : e->expressions) {
      for (uint32_t& t : x) {
        if (!isOperatorToken(t) && t == oldNumber) t = newNumber;
      }
    }
  }
  world_.markModified();
}

// Slots: manual, fixed, rules, counting, random, category, signal state. The three fixed types and
// the three rule types each share one slot.
std::array<int, 7> Switches::countPerType() const {
  std::array<int, 7> n{};
  for (const auto& e : list_) {
    switch (e->type) {
      case kSwitchManual: ++n[0]; break;
      case kSwitchFixed1:
      case kSwitchFixed2:
      case kSwitchFixed3: ++n[1]; break;
      case kSwitchRules1:
      case kSwitchRules2:
      case kSwitchRules3: ++n[2]; break;
      case kSwitchCounting: ++n[3]; break;
      case kSwitchRandom: ++n[4]; break;
      case kSwitchCategory: ++n[5]; break;
      case kSwitchSignalState: ++n[6]; break;
      default: break;
    }
  }
  return n;
}

// Slot 0 counts two-way and slot 1 three-way elements of index 0. A crossing cell counts once,
// through its sub-element 2, in slot 2, 3 or 4 for cell kinds 5, 3 and 4.
std::array<int, 5> Switches::countPerCellKind() const {
  std::array<int, 5> n{};
  for (const auto& e : list_) {
    if (e->index == 0) {
      ++n[e->threeWay() ? 1 : 0];
    } else if (e->index == 2) {
      switch (switchCellKind(world_.grid.symbolInRange(e->x, e->y, e->level))) {
        case 5: ++n[2]; break;
        case 3: ++n[3]; break;
        case 4: ++n[4]; break;
        default: break;
      }
    }
  }
  return n;
}

// Each switch counts once, however many of its lists name the line.
int Switches::countUsingLine(uint32_t line) const {
  int n = 0;
  for (const auto& e : list_) {
    if (!isRuleSwitchType(e->type)) continue;
    for (const auto& r : e->rules) {
      if (rulesContainLine(r, line)) {
        ++n;
        break;
      }
    }
  }
  return n;
}

// Continues in list order after the element after; a null after starts from the beginning. If
// after is not in the list, nothing is found.
const SwitchElement* Switches::nextUsingLine(uint32_t line, const CopyBox& box, const SwitchElement* after) const {
  bool passed = after == nullptr;
  for (const auto& e : list_) {
    if (!passed) {
      passed = e.get() == after;
      continue;
    }
    if (!isRuleSwitchType(e->type) || !box.contains(e->x, e->y, e->level)) continue;
    for (const auto& r : e->rules) {
      if (rulesContainLine(r, line)) return e.get();
    }
  }
  return nullptr;
}

std::set<uint32_t> Switches::installationsNamedIn(const CopyBox& box) const {
  std::set<uint32_t> out;
  for (const auto& e : list_) {
    if (e->type != kSwitchSignalState || !box.contains(e->x, e->y, e->level)) continue;
    for (const auto& tokens : e->expressions) {
      for (uint32_t t : tokens) {
        if (!isOperatorToken(t)) out.insert(t);
      }
    }
  }
  return out;
}

int Switches::countUsingInstallation(uint32_t number) const {
  int n = 0;
  for (const auto& e : list_) {
    if (e->type != kSwitchSignalState) continue;
    bool uses = false;
    for (const auto& x : e->expressions) {
      for (uint32_t t : x) uses = uses || (!isOperatorToken(t) && t == number);
    }
    n += uses;
  }
  return n;
}

// ---- dump and checks ----

namespace {
std::string words(const std::vector<uint32_t>& w) {
  std::string s = "[";
  for (size_t i = 0; i < w.size(); ++i) s += (i ? "," : "") + std::to_string(w[i]);
  return s + "]";
}
}  // namespace

// One object per element in list order, with only the settings of its type. The limits are written
// as unsigned words, and an empty list gives "[]".
std::string Switches::dumpJson() const {
  std::string out = "[";
  bool first = true;
  for (const auto& p : list_) {
    const SwitchElement& e = *p;
    out += first ? "\n" : ",\n";
    first = false;
    out += "{\"number\": " + std::to_string(e.number) + ", \"index\": " + std::to_string(e.index) +
           ", \"x\": " + std::to_string(e.x) + ", \"y\": " + std::to_string(e.y) +
           ", \"level\": " + std::to_string(e.level) + ", \"type\": " + std::to_string(e.type) + ", \"legs\": [" +
           std::to_string(e.entry) + "," + std::to_string(e.exits[0]) + "," + std::to_string(e.exits[1]) + "," +
           std::to_string(e.exits[2]) + "], \"form\": " + std::to_string(e.form) + ", \"limitsFacing\": " +
           words({uint32_t(e.limitFacing[0]), uint32_t(e.limitFacing[1]), uint32_t(e.limitFacing[2])}) +
           ", \"limitsTrailing\": " +
           words({uint32_t(e.limitTrailing[0]), uint32_t(e.limitTrailing[1]), uint32_t(e.limitTrailing[2])});
    if (e.type == kSwitchCounting || e.type == kSwitchRandom) {
      out += ", \"weights\": " + words({uint32_t(e.weights[0]), uint32_t(e.weights[1]), uint32_t(e.weights[2])});
      out += std::string(e.type == kSwitchCounting ? ", \"counter\": " : ", \"draw\": ") + std::to_string(e.counter);
      if (e.type == kSwitchCounting) {
        out += ", \"resets\": [";
        for (int k = 0; k < 3; ++k) {
          out += (k ? "," : "") + std::string("[") + std::to_string(e.resetTime[k]) + "," +
                 std::to_string(e.resetValue[k]) + "]";
        }
        out += "]";
      }
    } else if (e.type == kSwitchCategory) {
      out += ", \"groups\": [";
      for (int k = 0; k < 3; ++k) {
        out += (k ? "," : "") + words({e.groups[k][0], e.groups[k][1], e.groups[k][2], e.groups[k][3]});
      }
      out += "]";
    } else if (e.type == kSwitchSignalState) {
      out += ", \"expressions\": [" + words(e.expressions[0]) + "," + words(e.expressions[1]) + "," +
             words(e.expressions[2]) + "], \"conflict\": " + std::to_string(e.conflict);
    } else if (isRuleSwitchType(e.type)) {
      out += ", \"decision\": " + std::to_string(e.decision) + ", \"rules\": [" + words(e.rules[0]) + "," +
             words(e.rules[1]) + "," + words(e.rules[2]) + "], \"depotTargets\": [" + words(e.depotTargets[0]) + "," +
             words(e.depotTargets[1]) + "," + words(e.depotTargets[2]) + "]";
    }
    out += "}";
  }
  return out + (first ? "]" : "\n]");
}

// Returns one line per broken rule, or an empty string when all hold. Besides each element's
// ranges, legs and type settings, it checks that the buckets hold as many pointers as list_ and
// that the list is in order. It also checks that find returns the element itself, which fails when
// two sub-elements of a cell share an index.
std::string Switches::checkInvariants() const {
  std::string out;
  auto bad = [&](const SwitchElement& e, const std::string& what) {
    char head[64];
    std::snprintf(head, sizeof head, "switch %d/%d at %d,%d,%d: ", e.number, e.index, e.x, e.y, e.level);
    out += head + what + "\n";
  };
  size_t chained = 0;
  for (const auto& c : chains_) chained += c.size();
  if (chained != list_.size())
    out += "position index holds " + std::to_string(chained) + " of " + std::to_string(list_.size()) + " elements\n";
  const SwitchElement* prev = nullptr;
  for (const auto& p : list_) {
    const SwitchElement& e = *p;
    if (prev && before(e, *prev)) bad(e, "out of order");
    prev = &e;
    if (find(e.x, e.y, e.level, e.index) != &e) bad(e, "not found by position or index twice at the cell");
    if (e.number < 1 || e.number > kMaxSwitchNumber) bad(e, "number out of range");
    if (!validSwitchType(e.type)) bad(e, "bad type");
    if (e.index < 0 || e.index > 4) bad(e, "bad index");
    if (!switchCellKind(world_.grid.symbolInRange(e.x, e.y, e.level))) bad(e, "cell is no switch");
    if (!singleBit(e.entry) || !singleBit(e.exits[0]) || !singleBit(e.exits[1]) ||
        (e.exits[2] && !singleBit(e.exits[2])))
      bad(e, "bad legs");
    if (numberUsedElsewhere(e.number, e.x, e.y, e.level)) bad(e, "number used at another cell");
    if (!exitAllowed(e, e.type)) bad(e, "type needs a third exit");
    const bool unset = e.weightSum() == 0 && e.counter == 0;  // new, before its settings
    if ((e.type == kSwitchCounting || e.type == kSwitchRandom) && !unset) {
      if (!weightsValid(e.weights, e.threeWay())) bad(e, "bad weights");
      const int32_t sum = e.weightSum();
      if (e.type == kSwitchCounting && (e.counter < 1 || e.counter > sum)) bad(e, "counter outside its cycle");
      if (e.type == kSwitchRandom && (e.counter < 0 || e.counter >= sum)) bad(e, "draw outside the weights");
    }
    if (e.type == kSwitchSignalState) {
      for (const auto& x : e.expressions) {
        if (x.size() > kMaxSwitchTokens) bad(e, "expression too long");
      }
    }
    if (isRuleSwitchType(e.type)) {
      for (const auto& r : e.rules) {
        if (!validRuleWords(r)) bad(e, "bad rule list");
      }
      for (const auto& d : e.depotTargets) {
        if (d.size() % 2 || d.size() > kMaxDepotTargetWords) bad(e, "bad depot list");
      }
      if (e.decision & ~kRememberBits) bad(e, "bad decision word");
    }
    if (e.index >= 1) {
      for (const SwitchElement* o : chains_[e.x & 0xFF]) {
        if (o->x == e.x && o->y == e.y && o->level == e.level && o->index >= 1 && o->form != e.form)
          bad(e, "crossing sub-elements differ in form");
      }
    }
  }
  return out;
}

// ---- the answers to trains ----

int32_t Switches::switchTrailing(int x, int y, int level, unsigned dirBit, const TrainFilter&) {
  // The train filter is not used; only position and motion decide the limit.
  return trailingLimit(x, y, level, dirBit);
}

uint32_t Switches::switchFacing(int x, int y, int level, int kind, unsigned dirBit, const TrainFilter& f,
                                int32_t& limit) {
  limit = 0;
  // Kind-5 cells are answered by the sub-element the train enters; every other kind uses the
  // element of index 0.
  if (kind == 5) return decideCrossing(f, x, y, level, dirBit, limit);
  return decideFacing(f, x, y, level, limit);
}

uint32_t Switches::switchLookAhead(int x, int y, int level, int kind, unsigned dirBit, const TrainFilter& f,
                                   bool remember, int32_t& limit) {
  limit = 0;
  if (kind == 5) return lookAheadCrossing(f, x, y, level, dirBit, remember, limit);
  return lookAheadFacing(f, x, y, level, remember, limit);
}

}  // namespace velk
