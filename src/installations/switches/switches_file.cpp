// Section "WEIN" of the layout file: the current form, and the older forms
// files of earlier versions carry. Every count and length read is checked
// before use.
#include <algorithm>
#include <array>
#include <set>

#include "installations/switches/switches.h"
#include "layout/grid_file.h"

namespace velk {

namespace {

constexpr uint32_t kTagWEIN = 0x4E494557;  // "WEIN"
// Two-byte section tag of files up to version 14388, read by readSection in place of the four-byte
// kTagWEIN.
constexpr uint16_t kTagWE = 0x4557;        // "WE"

// An old time code: hour and minute of every day.
uint32_t fromTimeCode(uint16_t t) { return 0x7F000000u + uint32_t(t) * 256u; }

// An old category mask as a group of four words.
std::array<uint32_t, 4> expandOldMask(uint16_t m) {
  // Bits 0x01 to 0x10 each set a fixed field of word 0, bits 0x20 and 0x40 fill words 1 and 2 with
  // their ten low bits, and bits 0x100 to 0x800 set bits 1, 2, 4 and 8 of word 3; bit 0x80 and
  // bits above 0x800 are dropped.
  std::array<uint32_t, 4> g{};
  if (m & 0x01) g[0] |= 0x3;
  if (m & 0x02) g[0] |= 0xC;
  if (m & 0x04) g[0] |= 0x10;
  if (m & 0x08) g[0] |= 0x60;
  if (m & 0x10) g[0] |= 0x380;
  if (m & 0x20) g[1] = 0x3FF;
  if (m & 0x40) g[2] = 0x3FF;
  if (m & 0x100) g[3] |= 1;
  if (m & 0x200) g[3] |= 2;
  if (m & 0x400) g[3] |= 4;
  if (m & 0x800) g[3] |= 8;
  return g;
}

// True only for 1, 2, 4 up to 0x80: for example 0x40 passes, 0x30 fails because 0x30 & 0x2F leaves
// 0x20, and 0x100 fails the range test.
bool singleBit(uint32_t v) { return v && v <= 0x80 && !(v & (v - 1)); }

// Callers bound n before calling, because the resize allocates all n words before the first read;
// on a failed read the error is returned and the words not yet read stay zero.
int readWords(ReadSlot& r, uint32_t n, std::vector<uint32_t>& out) {
  out.resize(n);
  for (uint32_t& w : out) {
    if (int e = r.readU32(w)) return e;
  }
  return 0;
}

}  // namespace

// The field order must match the newest branch of readElement exactly, since the reader has no
// field markers and a single extra or missing word shifts everything after it.
int Switches::writeSection(WriteSlot& w) const {
  w.writeU32(kTagWEIN);
  w.writeU32(static_cast<uint32_t>(list_.size()));
  for (const auto& p : list_) {
    const SwitchElement& e = *p;
    writeGridPosition(w, e.x, e.y, e.level);
    w.writeU32(static_cast<uint32_t>(e.number));
    w.writeU8(static_cast<uint8_t>(e.type));
    w.writeU16(static_cast<uint16_t>(e.entry));
    for (uint32_t x : e.exits) w.writeU16(static_cast<uint16_t>(x));
    w.writeU32(static_cast<uint32_t>(e.form));
    w.writeU16(static_cast<uint16_t>(e.index));
    // The limit count depends on exits, which are written before this, so the reader can work out
    // the same count from data it has already read.
    const int legs = e.threeWay() ? 3 : 2;
    for (int k = 0; k < legs; ++k) {
      w.writeU32(static_cast<uint32_t>(e.limitFacing[k]));
      w.writeU32(static_cast<uint32_t>(e.limitTrailing[k]));
    }
    switch (e.type) {
      case kSwitchCounting:
        for (int32_t v : e.weights) w.writeU16(static_cast<uint16_t>(v));
        w.writeU16(static_cast<uint16_t>(e.counter));
        for (int k = 0; k < 3; ++k) {
          w.writeU32(e.resetTime[k]);
          // A reset value is written only for a non-zero time; readElement reads the value under
          // the same condition.
          if (e.resetTime[k]) w.writeU16(e.resetValue[k]);
        }
        break;
      case kSwitchRandom:
        for (int32_t v : e.weights) w.writeU16(static_cast<uint16_t>(v));
        w.writeU16(static_cast<uint16_t>(e.counter));
        // Two padding words bring the random record to six 16-bit words, the count the reader
        // always consumes for this type.
        w.writeU16(0);
        w.writeU16(0);
        break;
      case kSwitchCategory:
        for (const auto& g : e.groups) {
          for (uint32_t v : g) w.writeU32(v);
        }
        break;
      case kSwitchSignalState:
        for (const auto& x : e.expressions) {
          w.writeU32(static_cast<uint32_t>(x.size()));
          for (uint32_t t : x) w.writeU32(t);
        }
        w.writeU8(e.conflict);
        break;
      case kSwitchRules1:
      case kSwitchRules2:
      case kSwitchRules3:
        // All six lengths come before any list words, so the reader can check every length before
        // it allocates anything.
        for (const auto& r : e.rules) w.writeU32(static_cast<uint32_t>(r.size()));
        for (const auto& d : e.depotTargets) w.writeU32(static_cast<uint32_t>(d.size()));
        w.writeU32(e.decision);
        for (const auto& r : e.rules) {
          for (uint32_t v : r) w.writeU32(v);
        }
        for (const auto& d : e.depotTargets) {
          for (uint32_t v : d) w.writeU32(v);
        }
        break;
      default: break;
    }
  }
  // Individual writes are not checked; one failure flag on the slot at the end turns into error 2.
  return w.failed() ? 2 : 0;
}

// Reads one element of file version v. keep is false for an element the
// layout cannot hold (its cell is no switch).
int Switches::readElement(ReadSlot& r, int v, std::unique_ptr<SwitchElement>& out, bool& keep) {
  auto e = std::make_unique<SwitchElement>();
  keep = true;
  // Each field is read in the order writeSection writes it, and the version v decides the width of
  // a field and whether it is present.
  if (int err = readGridPosition(r, v, e->x, e->y, e->level)) return err;
  // Files up to version 14336 store the number in 16 bits and are not checked against
  // kMaxSwitchNumber; newer ones use 32 bits and are checked.
  if (v <= 14336) {
    uint16_t n;
    if (int err = r.readU16(n)) return err;
    e->number = n;
  } else {
    uint32_t n;
    if (int err = r.readU32(n)) return err;
    if (n > static_cast<uint32_t>(kMaxSwitchNumber)) return 3;
    e->number = static_cast<int32_t>(n);
  }
  uint8_t type;
  if (int err = r.readU8(type)) return err;
  if (v < 13571) {
    // 132 and 133 are reversing points kept in this section by old files;
    // they belong to the reversing points' module.
    if (type == 132 || type == 133) return 3;
    // Old files numbered these types 4, 5 and 6; they are mapped to the current constants before
    // validSwitchType runs.
    if (type == 4)
      type = kSwitchRules1;
    else if (type == 5)
      type = kSwitchRules2;
    else if (type == 6)
      type = kSwitchCounting;
  }
  if (!validSwitchType(type)) return 4;
  e->type = type;
  // A position outside the grid reads no cell and uses kCellEmpty, which later decides the default
  // legs, keep and the form range.
  const uint16_t cell = inGridRange(e->x, e->y, e->level) ? world_.grid.symbol(e->x, e->y, e->level) : kCellEmpty;
  if (v <= 13569) {
    uint8_t ignored;
    if (int err = r.readU8(ignored)) return err;
    // The oldest files keep only one byte, which is skipped, so the legs are taken from the
    // defaults of the cell's symbol.
    SwitchLegs d = defaultSwitchLegs(cell);
    e->entry = d.entry;
    e->exits = {d.exit1, d.exit2, d.exit3};
  } else {
    uint16_t l[4];
    for (uint16_t& x : l) {
      if (int err = r.readU16(x)) return err;
    }
    // The entry and the first two exits must each be one bit of the low eight, and the third exit
    // is either zero or one such bit; {1,4,16,0} passes, while {3,4,16,0} fails.
    if (!singleBit(l[0]) || !singleBit(l[1]) || !singleBit(l[2]) || (l[3] && !singleBit(l[3]))) return 3;
    e->entry = l[0];
    e->exits = {l[1], l[2], l[3]};
  }
  if (v >= 14344) {
    uint32_t f;
    if (int err = r.readU32(f)) return err;
    e->form = static_cast<int32_t>(f);
  }
  if (v >= 14170) {
    uint16_t i;
    if (int err = r.readU16(i)) return err;
    // Index 0 is the whole switch and 1 to 4 are its sub-elements; listTable prints index 1 as
    // 'a'.
    if (i > 4) return 3;
    e->index = i;
  }
  if (v > 14405) {
    // threeWay() is worked out from the exits set above, so the legs must be read before this
    // line.
    const int legs = e->threeWay() ? 3 : 2;
    for (int k = 0; k < legs; ++k) {
      uint32_t a, b;
      if (int err = r.readU32(a)) return err;
      if (int err = r.readU32(b)) return err;
      e->limitFacing[k] = static_cast<int32_t>(a);
      e->limitTrailing[k] = static_cast<int32_t>(b);
    }
  }
  switch (e->type) {
    case kSwitchCounting: {
      if (v <= 13570) {
        uint8_t w1, w2, a, b;
        if (int err = r.readU8(w1)) return err;
        if (int err = r.readU8(w2)) return err;
        if (int err = r.readU8(a)) return err;
        if (int err = r.readU8(b)) return err;
        e->weights = {w1, w2, 0};
        // When both are set, b wins: a=3, w2=5, b=0 gives a counter of 8, while a=3, b=2 gives 2.
        if (a) e->counter = a + w2;
        if (b) e->counter = b;
      } else {
        uint16_t w[4];
        for (uint16_t& x : w) {
          if (int err = r.readU16(x)) return err;
        }
        e->weights = {w[0], w[1], w[2]};
        if (v <= 14169) {
          // The top bit of the fourth word marks that one reset pair follows: 0x8005 gives a
          // counter of 5 and then reads a time and a value.
          e->counter = w[3] & 0x7FFF;
          if (w[3] & 0x8000) {
            uint16_t t, val;
            if (int err = r.readU16(t)) return err;
            if (int err = r.readU16(val)) return err;
            e->resetTime[0] = fromTimeCode(t);
            e->resetValue[0] = val;
          }
        } else if (v <= 14388) {
          e->counter = w[3];
          for (int k = 0; k < 3; ++k) {
            uint16_t t;
            if (int err = r.readU16(t)) return err;
            // A time of 0xFF00 or above marks an empty reset slot with no value after it, so that
            // slot stays unset.
            if (t >= 0xFF00) continue;
            uint16_t val;
            if (int err = r.readU16(val)) return err;
            e->resetTime[k] = fromTimeCode(t);
            e->resetValue[k] = val;
          }
        } else {
          // Read as signed, so 0xFFFF becomes -1.
          e->counter = static_cast<int16_t>(w[3]);
          for (int k = 0; k < 3; ++k) {
            if (int err = r.readU32(e->resetTime[k])) return err;
            if (e->resetTime[k]) {
              if (int err = r.readU16(e->resetValue[k])) return err;
            }
          }
        }
      }
      break;
    }
    case kSwitchRandom: {
      uint16_t w[6];
      for (uint16_t& x : w) {
        if (int err = r.readU16(x)) return err;
      }
      // The last two of the six words are the padding written by writeSection and are discarded.
      e->weights = {w[0], w[1], w[2]};
      e->counter = w[3];
      break;
    }
    case kSwitchCategory:
      if (v <= 14388) {
        uint16_t m[5];
        for (uint16_t& x : m) {
          if (int err = r.readU16(x)) return err;
        }
        // Old files hold five masks; only the first three, one per exit, are expanded, and the
        // other two are skipped.
        for (int k = 0; k < 3; ++k) e->groups[k] = expandOldMask(m[k]);
      } else {
        for (auto& g : e->groups) {
          for (uint32_t& x : g) {
            if (int err = r.readU32(x)) return err;
          }
        }
      }
      break;
    case kSwitchSignalState:
      if (v <= 14389) {
        uint16_t t[3];
        for (uint16_t& x : t) {
          if (int err = r.readU16(x)) return err;
        }
        for (int k = 0; k < 3; ++k) {
          // Each old exit holds at most one token, and zero leaves the expression empty.
          if (t[k]) e->expressions[k] = {t[k]};
        }
        uint8_t rules, ignored8;
        uint16_t ignored16;
        if (int err = r.readU8(rules)) return err;
        if (int err = r.readU8(ignored8)) return err;
        if (int err = r.readU16(ignored16)) return err;
        e->conflict = rules;
      } else {
        for (auto& x : e->expressions) {
          uint32_t n;
          if (int err = r.readU32(n)) return err;
          // The token count is bounded before readWords allocates space for it.
          if (n > kMaxSwitchTokens) return 3;
          if (int err = readWords(r, n, x)) return err;
        }
        if (int err = r.readU8(e->conflict)) return err;
      }
      break;
    case kSwitchRules1:
    case kSwitchRules2:
    case kSwitchRules3: {
      // The 16-bit list encoding of the oldest files is not read.
      if (v <= 14388) return 3;
      uint32_t len[6];
      for (uint32_t& n : len) {
        if (int err = r.readU32(n)) return err;
      }
      for (int k = 0; k < 3; ++k) {
        // All six lengths are checked before any list is read. Depot lengths must be even because
        // each target is a pair of depot id and track.
        if (len[k] > kMaxRuleWords) return 3;
        if (len[k + 3] > kMaxDepotTargetWords || len[k + 3] % 2) return 3;
      }
      if (int err = r.readU32(e->decision)) return err;
      e->decision &= kRememberBits;
      for (int k = 0; k < 3; ++k) {
        if (int err = readWords(r, len[k], e->rules[k])) return err;
      }
      for (int k = 0; k < 3; ++k) {
        if (int err = readWords(r, len[k + 3], e->depotTargets[k])) return err;
      }
      for (auto& rl : e->rules) {
        // Lists from before version 14422 are converted first; empty ones need no conversion, and
        // each list must then pass validRuleWords.
        if (v < 14422 && !rl.empty() && !convertOldRuleWords(rl)) return 4;
        if (!validRuleWords(rl)) return 3;
      }
      break;
    }
    default: break;
  }
  if (e->type == kSwitchCounting || e->type == kSwitchRandom) {
    int nonZero = 0;
    for (int32_t w : e->weights) {
      // At most 99 per weight and at least two non-zero weights: {0,1,0} is rejected, and {0,3,4}
      // is accepted.
      if (w > 99) return 3;
      nonZero += w != 0;
    }
    if (nonZero < 2) return 3;
    normalise(*e);
  }
  // The whole record has already been read even when it is dropped, so the stream stays aligned
  // for the next element.
  if (!switchCellKind(cell)) {
    keep = false;
    return 0;
  }
  int lo, hi;
  switchFormRange(cell, lo, hi);
  // A form outside the range allowed for the cell falls back to the lowest allowed form.
  if (e->form < lo || e->form > hi) e->form = lo;
  out = std::move(e);
  return 0;
}

int Switches::readSection(ReadSlot& r, int v) {
  // Cleared first, so a failed read leaves the module empty and not mixed with older content.
  clear();
  if (v <= 14388) {
    uint16_t tag;
    if (int e = r.readU16(tag)) return e;
    if (tag != kTagWE) return 3;
  } else {
    uint32_t tag;
    if (int e = r.readU32(tag)) return e;
    if (tag != kTagWEIN) return 3;
  }
  uint32_t count;
  if (v <= 14169) {
    uint16_t c;
    if (int e = r.readU16(c)) return e;
    count = c;
  } else {
    if (int e = r.readU32(count)) return e;
  }
  std::vector<std::unique_ptr<SwitchElement>> read;
  // Place plus index, used to drop later duplicates.
  std::set<std::array<int, 4>> seen;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<SwitchElement> e;
    bool keep;
    // lastIndex1_ points into an element owned by `read`, so it is reset on every exit path and
    // never outlives the elements it points to.
    if (int err = readElement(r, v, e, keep)) {
      lastIndex1_ = nullptr;
      return err;
    }
    if (!keep) continue;
    // Only the oldest files may carry number 0; they get numbers after the loop.
    if (e->number == 0 && v > 13573) {
      lastIndex1_ = nullptr;
      return 3;
    }
    // A second element for the same place and index replaces nothing: the
    // first one read stays.
    if (!seen.insert({e->x, e->y, e->level, e->index}).second) continue;
    // Sub-elements 2..4 share the form of the sub-element 1 before them.
    if (e->index == 1)
      lastIndex1_ = e.get();
    else if (e->index >= 2 && lastIndex1_)
      e->form = lastIndex1_->form;
    // Moving the unique_ptr keeps the address, so lastIndex1_ still points at the element.
    read.push_back(std::move(e));
  }
  lastIndex1_ = nullptr;
  list_ = std::move(read);
  if (v <= 13573) {
    // Elements of the oldest files may lack a number: they take the unused
    // ones from 1 up.
    std::vector<int32_t> used;
    for (const auto& e : list_) {
      if (e->number) used.push_back(e->number);
    }
    std::sort(used.begin(), used.end());
    int32_t next = 1;
    size_t u = 0;
    for (auto& e : list_) {
      if (e->number) continue;
      // Skips past numbers already used: with used {1,2,5} the unnumbered elements get 3, 4 and
      // then 6.
      for (;;) {
        while (u < used.size() && used[u] < next) ++u;
        if (u < used.size() && used[u] == next)
          ++next;
        else
          break;
      }
      // Returns while list_ already holds what was read.
      if (next > kMaxSwitchNumber) return 4;
      e->number = next++;
    }
  }
  // The index is rebuilt before checkInvariants runs on the loaded list.
  sortList();
  rebuildIndex();
  // A record the module's own check rejects (a fixed third exit on a
  // two-way switch, a third weight, one number on two cells) is invalid
  // content: a train would wait for ever before such a switch.
  if (!checkInvariants().empty()) {
    // The list is cleared so that no element of a rejected file stays loaded.
    clear();
    return 3;
  }
  return 0;
}

int Switches::afterLoad(int) {
  // Each loaded element reports its cell to the hooks.
  for (const auto& e : list_) hooks_.cellChanged(e->x, e->y, e->level);
  return 0;
}

LayoutSection Switches::section() {
  LayoutSection s;
  s.tag = "WEIN";
  s.errorBase = 50;
  // The lambdas capture this, so the Switches object must outlive the returned LayoutSection.
  s.write = [this](WriteSlot& w, World&) { return writeSection(w); };
  s.read = [this](ReadSlot& r, int v, World&) { return readSection(r, v); };
  s.clear = [this](World&) { clear(); };
  s.count = [this](const World&) { return size(); };
  return s;
}

}  // namespace velk
