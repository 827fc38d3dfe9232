/*
 * Keeps the signal installations, which are counters with a capacity and a threshold whose value
 * is true while the count is below the threshold, and the signal elements placed on grid cells,
 * and drives the signal pictures from them. Installations and elements share one number space in
 * numbers_, and elements are also found by cell through two hash indexes, one for signals and one
 * for contacts. Contacts, depot tracks and timers change counts through change(). A change of
 * value reaches updateDisplay for each dependant element, which evaluates the element's
 * expression, and that of a linked signal, and rewrites the cell word into another group.
 * rebuildDependants has to run after any change to expressions or links so the dependants lists
 * match them.
 */
#include "installations/signals/signals.h"

#include <algorithm>

#include "base/format.h"
#include "base/strings.h"
#include "base/utf.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "sim/clock.h"
#include "sim/time_word.h"
#include "trains/depots.h"

namespace velk {

// ---- expressions ----

namespace {

// Recursive descent over the tokens; `pos` advances over what was read.
struct ExpressionReader {
  // The token array and its length; the reader only reads them, and pos is the index of the next
  // unread token.
  const uint32_t* t;
  size_t n;
  size_t pos = 0;
  // A reference to the caller's function; the reader exists only inside evaluateExpression, so the
  // function outlives it.
  const std::function<int(uint32_t)>& valueOf;
  int depth = 0;

  // Results are kSignalTrue, kSignalFalse or 0 for "cannot be evaluated", and a 0 anywhere ends
  // the whole read. Both operands are always read, with no short-circuit, so pos moves over the
  // complete expression. Example: A true, B false gives true for "A|B".
  int orExpr() {
    int v = andExpr();
    while (v && pos < n && t[pos] == kTokenOr) {
      ++pos;
      const int w = andExpr();
      if (!w) return 0;
      v = (v == kSignalTrue || w == kSignalTrue) ? kSignalTrue : kSignalFalse;
    }
    return v;
  }
  // "&" binds tighter than "|" because orExpr takes its operands from here. Example: "A|B&C" is
  // read as A|(B&C).
  int andExpr() {
    int v = unary();
    while (v && pos < n && t[pos] == kTokenAnd) {
      ++pos;
      const int w = unary();
      if (!w) return 0;
      v = (v == kSignalFalse || w == kSignalFalse) ? kSignalFalse : kSignalTrue;
    }
    return v;
  }
  // The negation applies to one primary, so "!A&B" means (!A)&B. An operand that is neither true
  // nor false stays 0.
  int unary() {
    if (pos < n && t[pos] == kTokenNot) {
      ++pos;
      const int v = primary();
      return v == kSignalTrue ? kSignalFalse : v == kSignalFalse ? kSignalTrue : 0;
    }
    return primary();
  }
  // A primary is either a parenthesised sub-expression or an installation number. An operator
  // token here, such as a leading "&" or a ")" with nothing before it, makes the read fail. So
  // does a value from valueOf other than true or false, for example 0 for an unknown number.
  int primary() {
    if (pos >= n) return 0;
    const uint32_t tok = t[pos];
    if (tok == kTokenOpen) {
      // The nesting is bounded by the token count (at most 100 in stored
      // expressions); the guard keeps a long pasted run harmless as well.
      if (++depth > 200) return 0;
      ++pos;
      const int v = orExpr();
      --depth;
      // A sub-expression without its closing ")" fails the whole expression.
      if (!v || pos >= n || t[pos] != kTokenClose) return 0;
      ++pos;
      return v;
    }
    if (isOperatorToken(tok)) return 0;
    ++pos;
    const int v = valueOf ? valueOf(tok) : 0;
    return v == kSignalTrue || v == kSignalFalse ? v : 0;
  }
};

// Packs a cell into an index key by XOR of x shifted by 24, y shifted by 3 and the negated level.
// Different cells can give the same key, so elemAt compares the coordinates of the element it
// finds.
uint64_t cellKey(int x, int y, int level) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 24) ^
         (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 3) ^ static_cast<uint64_t>(-level);
}

constexpr int64_t kWeekSeconds = 7 * 86400;

// Folds a second count that may be negative, or a week or more, into the week and builds a time
// word with its day bit. Example: -1 becomes 604799, which is day 7 at 23:59:59.
uint32_t timeOfWeekSecond(int64_t ws) {
  ws = ((ws % kWeekSeconds) + kWeekSeconds) % kWeekSeconds;
  const int day = static_cast<int>(ws / 86400) + 1;
  const int64_t s = ws % 86400;
  return makeTime(dayBit(day), static_cast<unsigned>(s / 3600), static_cast<unsigned>((s / 60) % 60),
                  static_cast<unsigned>(s % 60));
}

// Each kind's go, caution and stop groups, as signalGroup reads them from bits 3..8 of a track
// word. A result of 0 means the kind has no such aspect: main and crossing signals have no caution
// group, and distant signals have no stop group.
int goGroup(SignalKind k) {
  switch (k) {
    case kSignalMain: return 55;
    case kSignalDistant: return 53;
    case kSignalCombined: return 50;
    case kSignalCrossing: return 57;
    default: return 0;
  }
}
int cautionGroup(SignalKind k) { return k == kSignalDistant ? 54 : k == kSignalCombined ? 51 : 0; }
int stopGroup(SignalKind k) {
  return k == kSignalMain ? 56 : k == kSignalCombined ? 52 : k == kSignalCrossing ? 58 : 0;
}

// Only these kinds may be the target of a link; updateElement sets any other link to 0.
bool linkable(SignalKind k) { return k == kSignalMain || k == kSignalCombined || k == kSignalCrossing; }

// Given to g in updateDisplay when the element's own value is true but its linked signal shows
// false.
constexpr int kCaution = 4;  // internal aspect value between true and false

}  // namespace

// An empty expression counts as true. Tokens left over after a complete expression make the result
// 0. Example: "A )" reads A, stops with pos 1 of 2, and gives 0.
int evaluateExpression(const uint32_t* tokens, size_t count, const std::function<int(uint32_t)>& valueOf) {
  if (count == 0) return kSignalTrue;
  ExpressionReader r{tokens, count, 0, valueOf};
  const int v = r.orExpr();
  return r.pos == count ? v : 0;
}

// ---- signal cells ----

int signalGroup(uint16_t word) {
  // Words from 30984 up are refused before the form test.
  if (word >= 30984) return 0;
  // The reservation mark is cleared, so a reserved cell gives the same group as an unreserved one.
  const uint16_t w = word & ~kReservationMark;
  if (!isTrackForm(w)) return 0;
  // The group is the 6-bit field at bit 3. Only 49..58 are signal groups, and every other group
  // gives 0.
  const int g = (w >> 3) & 63;
  return g >= 49 && g <= 58 ? g : 0;
}

// Maps a signal group to its element kind. Each pair or triple of groups belongs to one kind, and
// a kind changes its picture only within its own groups.
SignalKind kindOfGroup(int g) {
  switch (g) {
    case 49: return kSignalContact;
    case 50:
    case 51:
    case 52: return kSignalCombined;
    case 53:
    case 54: return kSignalDistant;
    case 55:
    case 56: return kSignalMain;
    case 57:
    case 58: return kSignalCrossing;
    default: return kSignalNone;
  }
}

// The aspect a group shows. The contact group 49 and all non-signal groups have none.
AspectClass aspectOfGroup(int g) {
  switch (g) {
    case 50:
    case 53:
    case 55:
    case 57: return AspectClass::Go;
    case 51:
    case 54: return AspectClass::Caution;
    case 52:
    case 56:
    case 58: return AspectClass::Stop;
    default: return AspectClass::None;
  }
}

// Gives the allowed form numbers of a kind as lo..hi. For main, distant and combined signals on
// words 7168..8191 the range narrows to 6..11. An unknown kind allows only form 0.
void signalFormRange(SignalKind kind, uint16_t word, uint32_t& lo, uint32_t& hi) {
  lo = 0;
  switch (kind) {
    case kSignalMain: hi = 191; break;
    case kSignalDistant: hi = 185; break;
    case kSignalCombined: hi = 173; break;
    case kSignalCrossing: hi = 23; break;
    case kSignalContact: hi = 11; break;
    default: hi = 0; break;
  }
  const uint16_t w = word & ~kReservationMark;
  if (w >= 7168 && w <= 8191 && (kind == kSignalMain || kind == kSignalDistant || kind == kSignalCombined)) {
    lo = 6;
    hi = 11;
  }
}

// ---- records ----

Signals::Signals(World& world, const InstallationHooks& hooks) : world_(world), hooks_(hooks) {}
Signals::~Signals() = default;

// cursor_ restarts at 1 because number 0 is never given out. lastWeekSecond_ = -1 makes the next
// syncClock only record the time without advancing simSecond_.
void Signals::clear() {
  installations_.clear();
  elements_.clear();
  numbers_.clear();
  cursor_ = 1;
  signalIndex_.clear();
  contactIndex_.clear();
  pending_.clear();
  holders_.clear();
  changing_.clear();
  blinking_.clear();
  simSecond_ = 0;
  lastWeekSecond_ = -1;
  displayReady_ = true;
  sweptCells_ = 0;
}

// A number beyond the table gives nullptr, just as an empty slot does.
SignalInstallation* Signals::inst(uint32_t n) const { return n < numbers_.size() ? numbers_[n].inst : nullptr; }
SignalElement* Signals::elem(uint32_t n) const { return n < numbers_.size() ? numbers_[n].elem : nullptr; }
const SignalInstallation* Signals::installation(uint32_t n) const { return inst(n); }
const SignalElement* Signals::element(uint32_t n) const { return elem(n); }

// The coordinates are compared as well because cellKey can give the same key for two cells.
SignalElement* Signals::elemAt(int x, int y, int level, bool contacts) const {
  const auto& index = contacts ? contactIndex_ : signalIndex_;
  auto it = index.find(cellKey(x, y, level));
  if (it == index.end()) return nullptr;
  SignalElement* e = it->second;
  return e->x == x && e->y == y && e->level == level ? e : nullptr;
}
const SignalElement* Signals::signalAt(int x, int y, int level) const { return elemAt(x, y, level, false); }
const SignalElement* Signals::contactAt(int x, int y, int level) const { return elemAt(x, y, level, true); }
// A cell can hold a signal in one index and a contact in the other; the signal is returned first.
const SignalElement* Signals::elementAt(int x, int y, int level) const {
  const SignalElement* e = elemAt(x, y, level, false);
  return e ? e : elemAt(x, y, level, true);
}

// Numbers 0 and above kMaxSignalNumber are ignored. The table grows in steps of 2048 slots and
// never shrinks. Example: n = 5000 gives (5000/2048 + 1) * 2048 = 6144 slots, capped at
// kMaxSignalNumber + 1. Clearing a slot passes two nulls.
void Signals::setNumber(uint32_t n, SignalInstallation* i, SignalElement* e) {
  if (n == 0 || n > kMaxSignalNumber) return;
  if (n >= numbers_.size()) {
    size_t size = (static_cast<size_t>(n) / 2048 + 1) * 2048;
    numbers_.resize(std::min<size_t>(size, kMaxSignalNumber + 1));
  }
  numbers_[n].inst = i;
  numbers_[n].elem = e;
}

// Hands out numbers round robin from cursor_, wrapping to 1 after kMaxSignalNumber, so a freed
// number comes back only when the cursor reaches it again. Returns 0 once size() reaches
// kSignalNumbersFull, or when a full round finds no free slot.
uint32_t Signals::freeNumber() {
  if (size() >= kSignalNumbersFull) return 0;
  for (uint32_t k = 0; k < kMaxSignalNumber; ++k) {
    const uint32_t n = cursor_;
    cursor_ = cursor_ >= kMaxSignalNumber ? 1 : cursor_ + 1;
    if (!inst(n) && !elem(n)) return n;
  }
  return 0;
}

namespace {
// Case is ignored, so names that differ only in case count as the same name, both in lookups and
// in the duplicate checks.
bool nameLess(const std::u16string& a, const std::u16string& b) { return compareText(a, b, kIgnoreCase) < 0; }
bool sameName(std::u16string_view a, std::u16string_view b) { return compareText(a, b, kIgnoreCase) == 0; }
}  // namespace

// The stable sort keeps the list in name order and leaves names that compare equal in their
// previous order.
void Signals::sortInstallations() {
  std::stable_sort(installations_.begin(), installations_.end(),
                   [](const auto& a, const auto& b) { return nameLess(a->name, b->name); });
}
void Signals::sortElements() {
  std::stable_sort(elements_.begin(), elements_.end(),
                   [](const auto& a, const auto& b) { return nameLess(a->name, b->name); });
}

// An element replaces whatever entry had the same key in its index.
void Signals::indexElement(SignalElement* e) {
  (e->kind == kSignalContact ? contactIndex_ : signalIndex_)[cellKey(e->x, e->y, e->level)] = e;
}
// The entry is erased only when it still points to this element, so another element that took over
// the key keeps its entry.
void Signals::unindexElement(SignalElement* e) {
  auto& index = e->kind == kSignalContact ? contactIndex_ : signalIndex_;
  auto it = index.find(cellKey(e->x, e->y, e->level));
  if (it != index.end() && it->second == e) index.erase(it);
}

// Linear and case-insensitive over all installations; 0 when the name is not found. elementNamed
// works the same way over the elements.
uint32_t Signals::installationNamed(std::u16string_view name) const {
  for (const auto& i : installations_)
    if (sameName(i->name, name)) return i->number;
  return 0;
}
uint32_t Signals::elementNamed(std::u16string_view name) const {
  for (const auto& e : elements_)
    if (sameName(e->name, name)) return e->number;
  return 0;
}

// The position of the kind's letter in the name letters; position 0 is used for installations and
// for unknown kinds.
int Signals::letterIndex(SignalKind k) {
  switch (k) {
    case kSignalContact: return 1;
    case kSignalMain: return 2;
    case kSignalDistant: return 3;
    case kSignalCombined: return 4;
    case kSignalCrossing: return 5;
    default: return 0;
  }
}

char16_t Signals::nameLetter(int which) const {
  const std::u16string letters = world_.texts().text(14140);
  if (which >= 0 && static_cast<size_t>(which) < letters.size() && letters[which] > u' ') return letters[which];
  return u"ICMDKX"[which >= 0 && which < 6 ? which : 0];
}

// ---- values ----

int Signals::installationValue(uint32_t n) const {
  const SignalInstallation* i = inst(n);
  return i ? i->value : 0;
}

int Signals::evaluate(const std::vector<uint32_t>& tokens) const {
  return evaluateExpression(tokens, [this](uint32_t n) { return installationValue(n); });
}

// Only a real change of value reaches the dependant elements. The list is copied before the loop.
void Signals::setValue(SignalInstallation& i, int value) {
  if (i.value == value) return;
  i.value = value;
  for (uint32_t d : std::vector<uint32_t>(i.dependants)) updateDisplay(d);
}

// Adding n: the value turns false once the count reaches the threshold.
// Removing n: it turns true once the count falls below it. Results: 13 the
// value is neither true nor false; 1 still on the same side; 3 the value
// was already the new one (12 when the count had to be clamped); 0 the
// value changed (6 after an add, 7 after a remove, when clamped).
int Signals::change(uint32_t n, int amount, bool add) {
  // Unknown installations, and values that are neither true nor false, are left alone with result
  // 13. A negative amount counts as 0.
  SignalInstallation* i = inst(n);
  if (!i || (i->value != kSignalTrue && i->value != kSignalFalse)) return 13;
  if (amount < 0) amount = 0;
  bool clamped = false;
  int64_t c = static_cast<int64_t>(i->count) + (add ? amount : -int64_t(amount));
  if (c > i->capacity) {
    c = i->capacity;
    clamped = true;
  }
  if (c < 0) {
    c = 0;
    clamped = true;
  }
  i->count = static_cast<uint32_t>(c);
  // Example: capacity 10, threshold 3, count 2, value true. Adding 1 gives count 3 and value
  // false, so the result is 0. Adding 20 instead clamps the count to 10, giving result 6.
  const int newValue = i->count < i->threshold ? kSignalTrue : kSignalFalse;
  // An add that leaves the count below the threshold, or a remove that leaves it at or above the
  // threshold, returns 1. The count is kept but the value is not touched.
  if (newValue != (add ? kSignalFalse : kSignalTrue)) return 1;
  if (i->value == newValue) return clamped ? 12 : 3;
  setValue(*i, newValue);
  return clamped ? (add ? 6 : 7) : 0;
}

// Only result 13 leaves the layout unmodified; every other result may have changed the count.
int Signals::addTo(uint32_t n, int amount) {
  const int r = change(n, amount, true);
  if (r != 13) world_.markModified();
  return r;
}
int Signals::removeFrom(uint32_t n, int amount) {
  const int r = change(n, amount, false);
  if (r != 13) world_.markModified();
  return r;
}

// Each element is listed under every installation that its expression names. A distant or combined
// signal is also listed under the installations of its linked signal's expression, because its
// picture depends on both. Each element appears at most once per installation.
void Signals::rebuildDependants() {
  for (auto& i : installations_) i->dependants.clear();
  auto add = [this](const std::vector<uint32_t>& tokens, uint32_t element) {
    for (uint32_t t : tokens) {
      if (isOperatorToken(t)) continue;
      SignalInstallation* i = inst(t);
      if (!i) continue;
      if (std::find(i->dependants.begin(), i->dependants.end(), element) == i->dependants.end())
        i->dependants.push_back(element);
    }
  };
  for (const auto& e : elements_) {
    add(e->expression, e->number);
    if ((e->kind == kSignalDistant || e->kind == kSignalCombined) && e->link) {
      if (const SignalElement* l = elem(e->link)) add(l->expression, e->number);
    }
  }
}

void Signals::displayAll() {
  for (const auto& e : elements_) updateDisplay(e->number);
}

void Signals::redrawAround(const SignalElement& e) const {
  // The cell and the two above it (tall signal pictures), inside the grid.
  for (int k = 0; k <= 2 && e.y - k >= 0; ++k) hooks_.cellChanged(e.x, e.y - k, e.level);
}

bool Signals::writeCell(SignalElement& e, uint16_t raw, uint16_t word) {
  // A covered cell keeps its word with the train that covers it.
  if (isTrainMark(raw)) return setSymbolUnderTrain && setSymbolUnderTrain(e.x, e.y, e.level, word);
  // The reservation mark of the stored word is kept; the write counts only when grid.set returns
  // 1.
  return world_.grid.set(e.x, e.y, e.level, static_cast<uint16_t>(word | (raw & kReservationMark))) == 1;
}

// A running countdown or blink of the element always stops first. A new one starts only while
// animation is on and the simulation runs, as animationOf describes the new word and form: the
// countdown gets its length and the blink counter starts at 9.
void Signals::startAnimation(SignalElement& e, uint16_t word, bool bellOnLeave, int oldGroup) {
  e.blink = -1;
  blinking_.erase(e.number);
  if (e.change >= 0) {
    e.change = -1;
    changing_.erase(std::remove(changing_.begin(), changing_.end(), e.number), changing_.end());
  }
  const bool running = hooks_.running && hooks_.running();
  if (!options.animation || !running) return;
  const SignalAnimation a = animationOf ? animationOf(word & ~kReservationMark, e.form) : SignalAnimation{};
  if (a.countdown > 0) {
    e.change = a.countdown;
    changing_.push_back(e.number);
  }
  if (a.blinks) {
    e.blink = 9;
    blinking_.insert(e.number);
  }
  // A crossing leaving a go group rings the bell, with the bell code chosen by form bands up to 7,
  // up to 15 and above.
  if (bellOnLeave && e.kind == kSignalCrossing && aspectOfGroup(oldGroup) == AspectClass::Go && bell) {
    bell(e.form <= 7 ? 10 : e.form <= 15 ? 11 : 12, e.x, e.y, e.level);
  }
}

void Signals::updateDisplay(uint32_t n) {
  SignalElement* e = elem(n);
  // Nothing is drawn while displayReady_ is false, and contacts and elements without a kind have
  // no aspect.
  if (!e || !displayReady_ || e->kind == kSignalContact || e->kind == kSignalNone) return;
  if (!inGridRange(e->x, e->y, e->level)) return;
  const uint16_t raw = world_.grid.get(e->x, e->y, e->level);
  const uint16_t sym = world_.grid.symbol(e->x, e->y, e->level);
  const int old = signalGroup(sym);
  // A cell that no longer shows a group of the element's kind is left unchanged.
  if (!old || kindOfGroup(old) != e->kind) return;
  // A distant signal ignores its own expression, so its aspect comes from the linked signal alone.
  const int own = e->kind == kSignalDistant ? kSignalTrue : evaluate(e->expression);
  int g = own;
  if (g == kSignalTrue && e->link) {
    if (const SignalElement* l = elem(e->link)) {
      const int L = evaluate(l->expression);
      // Example: a combined signal whose own value is true and whose linked signal evaluates to
      // false gets kCaution, which gives group 51. A linked value that cannot be evaluated gives
      // 0, and the picture stays as it is.
      g = L == kSignalFalse ? kCaution : L == kSignalTrue ? kSignalTrue : 0;
    }
  }
  if (g == 0) return;
  int group = old;
  switch (e->kind) {
    case kSignalMain:
    case kSignalCrossing:
      // Main and crossing signals have no caution group, so kCaution leaves their group unchanged.
      if (g == kSignalTrue)
        group = goGroup(e->kind);
      else if (g == kSignalFalse)
        group = stopGroup(e->kind);
      break;
    // A distant signal only ever reaches true or caution here, because its own value is fixed at
    // true.
    case kSignalDistant:
      if (g == kSignalTrue)
        group = goGroup(e->kind);
      else if (g == kCaution)
        group = cautionGroup(e->kind);
      break;
    case kSignalCombined:
      group = g == kSignalTrue ? goGroup(e->kind) : g == kCaution ? cautionGroup(e->kind) : stopGroup(e->kind);
      break;
    default: return;
  }
  if (group == old) return;
  // The group sits at bit 3, so each group step moves the word by 8 and keeps the other bits.
  // Example: a main signal going from 55 to 56 gets a word 8 higher.
  const uint16_t word = static_cast<uint16_t>(sym + 8 * (group - old));
  if (!writeCell(*e, raw, word)) return;
  startAnimation(*e, word, true, old);
  redrawAround(*e);
  hooks_.traced("signal " + u8(e->name) + " " + std::to_string(sym & ~kReservationMark) + "->" +
                std::to_string(word & ~kReservationMark));
}

// Drops every countdown and restarts only the blinking of elements whose current picture blinks;
// countdowns are not restarted.
void Signals::resetAnimation() {
  changing_.clear();
  blinking_.clear();
  for (auto& e : elements_) {
    e->blink = -1;
    e->change = -1;
    if (e->kind == kSignalContact || !options.animation || !(hooks_.running && hooks_.running())) continue;
    if (!inGridRange(e->x, e->y, e->level) || !animationOf) continue;
    const uint16_t sym = world_.grid.symbol(e->x, e->y, e->level);
    if (!signalGroup(sym)) continue;
    if (animationOf(sym & ~kReservationMark, e->form).blinks) {
      e->blink = 9;
      blinking_.insert(e->number);
    }
  }
}

// ---- train questions ----

bool Signals::applies(const SignalElement& e, const TrainFilter& train) const {
  // The depot filter is checked first when the train has a target depot. An empty depot list lets
  // the train pass only when the filter is negated. A listed target lets it pass unless negated. A
  // target that is not listed falls through to the rules.
  if (train.targetDepot != 0 && (e.flags & (kElemDepots | kElemDepotsNegated))) {
    const bool negated = e.flags & kElemDepotsNegated;
    if (e.depots.empty()) return negated;
    if (depotTargetsContain(e.depots, train.targetDepot, train.targetTrack)) return !negated;
  }
  // A train without a line always passes the rules check.
  if (train.line == 0) return true;
  bool r = true;
  if ((e.flags & (kElemRules | kElemRulesNegated)) && !e.rules.empty())
    r = matchAnyRule(e.rules, train, hooks_.timeNow());
  // The negated flag inverts the result even when no rules are stored. Example: kElemRulesNegated
  // with empty rules gives true, which becomes false.
  if (e.flags & kElemRulesNegated) r = !r;
  return r;
}

// 11 no signal on the cell, 1 the signal does not apply to the train, 2 hold with a speed limit in
// speed, 0 hold.
int Signals::stopAspect(int x, int y, int level, const TrainFilter& train, int32_t& speed) const {
  speed = 0;
  const SignalElement* e = signalAt(x, y, level);
  if (!e) return 11;
  if (!applies(*e, train)) return 1;
  if (e->flags & kElemSpeedLimit) {
    speed = e->speedLimit;
    return 2;
  }
  return 0;
}

int Signals::pass(int x, int y, int level, const TrainFilter& train) const {
  const SignalElement* e = elementAt(x, y, level);
  if (!e) return 11;
  return applies(*e, train) ? 0 : 1;
}

// -1 when there is no signal, or its linked element is missing or does not apply to the train.
// Otherwise the element's caution speed, where 0 is a valid result.
int32_t Signals::cautionSpeed(int x, int y, int level, const TrainFilter& train) const {
  const SignalElement* e = signalAt(x, y, level);
  if (!e) return -1;
  if (e->link) {
    const SignalElement* l = elem(e->link);
    if (!l || !applies(*l, train)) return -1;
  }
  return e->cautionSpeed;
}

// Works from the aspect the cell shows now. Go gives 0. Caution gives 0 for speed 0, 1 for -1, or
// 3 with speed. Stop gives 1 when the signal does not apply, 2 with a limit, else 5. Result 11
// means no element or no signal picture, and 12 means a contact.
int Signals::elementDeparture(uint32_t n, const TrainFilter& train, int32_t& speed) const {
  speed = 0;
  const SignalElement* e = elem(n);
  if (!e) return 11;
  if (e->kind == kSignalContact) return 12;
  const int g = signalGroup(world_.grid.symbolInRange(e->x, e->y, e->level));
  switch (aspectOfGroup(g)) {
    case AspectClass::Go: return 0;
    case AspectClass::Caution: {
      const int32_t v = cautionSpeed(e->x, e->y, e->level, train);
      if (v == 0) return 0;
      if (v < 0) return 1;
      speed = v;
      return 3;
    }
    case AspectClass::Stop:
      if (!applies(*e, train)) return 1;
      if (e->flags & kElemSpeedLimit) {
        speed = e->speedLimit;
        return 2;
      }
      return 5;
    default: return 11;
  }
}

int Signals::mainAspect(int x, int y, int level, unsigned, const TrainFilter& train, int32_t& speed) {
  const int r = stopAspect(x, y, level, train, speed);
  // A signal symbol without an element never holds a train.
  return r == 11 ? 1 : r;
}

int Signals::signalPass(int x, int y, int level, unsigned, const TrainFilter& train) {
  return pass(x, y, level, train);
}

int32_t Signals::caution(int x, int y, int level, int, unsigned, const TrainFilter& train) {
  return cautionSpeed(x, y, level, train);
}

// ---- contacts and reversals ----

int64_t Signals::weekSecond(uint32_t t) const {
  int day = lowestDay(dayMaskOf(t));
  if (day == 0) day = 1;
  return int64_t(day - 1) * 86400 + int64_t(hoursOf(t) % 24) * 3600 + int64_t(minutesOf(t) % 60) * 60 +
         secondsOf(t) % 60;
}

void Signals::syncClock() {
  const int64_t now = weekSecond(hooks_.timeNow());
  // simSecond_ only grows: the forward distance within a week is added. A step back of one second
  // adds 604799.
  if (lastWeekSecond_ >= 0) simSecond_ += ((now - lastWeekSecond_) % kWeekSeconds + kWeekSeconds) % kWeekSeconds;
  lastWeekSecond_ = now;
}

// The due time is stored twice: as a clock time (day, hour, minute, second), which
// scheduleFromClock re-anchors, and as simSecond_ + delay. Contacts that arrive while the reversal
// is still pending add their amounts to it and move it to the latest delay.
void Signals::armReversal(SignalElement& e, PendingReversal& p, uint32_t delay, int amount) {
  syncClock();
  if (!p.active()) p.amount = 0;
  const uint32_t at = time_add_seconds(hooks_.timeNow(), delay);
  p.hour = static_cast<uint8_t>(hoursOf(at));
  p.minute = static_cast<uint8_t>(minutesOf(at));
  p.second = static_cast<uint8_t>(secondsOf(at));
  p.day = static_cast<uint8_t>(std::max(1, lowestDay(dayMaskOf(at))));
  p.due = simSecond_ + delay;
  p.amount += static_cast<uint32_t>(std::max(0, amount));
  pending_.insert(e.number);
}

void Signals::applyList(const SignalElement& e, const std::vector<int32_t>& list, int amount, bool reversed,
                        const TrainFilter* train) {
  for (int32_t r : list) {
    // Positive references add and the others remove; reversed swaps this. The magnitude is the
    // installation number.
    const bool add = reversed ? r <= 0 : r > 0;
    const uint32_t n = static_cast<uint32_t>(r > 0 ? r : -int64_t(r));
    const int res = change(n, amount, add);
    noteHolders(n, amount, add, train);
    if (!train) continue;
    // Full and empty events are raised only when a train passed. They come with a clamped result,
    // or with 12, which means the value was already on that side and the count was clamped.
    if (add && (res == 6 || res == 12)) {
      hooks_.event(1, e.x, e.y, e.level, train, static_cast<int32_t>(n));
      hooks_.traced("signal " + u8(e.name) + " installation " + std::to_string(n) + " full");
    } else if (!add && (res == 7 || res == 12)) {
      hooks_.event(2, e.x, e.y, e.level, train, static_cast<int32_t>(n));
      hooks_.traced("signal " + u8(e.name) + " installation " + std::to_string(n) + " empty");
    }
  }
}

// Tracks which trains hold counts on an installation, for signalHolders. An add with a train
// appends an entry. A remove with a train takes from that train's entries in order. Entries that
// reach 0 go.
void Signals::noteHolders(uint32_t n, int amount, bool add, const TrainFilter* train) {
  const SignalInstallation* i = inst(n);
  if (!i) {
    holders_.erase(n);
    return;
  }
  std::vector<Holder>& list = holders_[n];
  if (add && train && amount > 0) {
    list.push_back({train->line, train->number, static_cast<uint32_t>(amount)});
  } else if (!add && train) {
    uint32_t left = static_cast<uint32_t>(std::max(amount, 0));
    for (Holder& h : list) {
      if (h.line != train->line || h.number != train->number) continue;
      const uint32_t take = std::min(left, h.amount);
      h.amount -= take;
      left -= take;
    }
    std::erase_if(list, [](const Holder& h) { return h.amount == 0; });
  }
  // The count covers the newest entries; older ones were taken off by
  // removes without a train (or by another train's contact).
  uint64_t total = 0;
  for (const Holder& h : list) total += h.amount;
  size_t k = 0;
  // Trims the oldest entries until their total fits the count. Example: entries A:2 and B:3 with a
  // count of 4 take 1 from A, leaving A:1 and B:3.
  while (total > i->count && k < list.size()) {
    const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(total - i->count, list[k].amount));
    list[k].amount -= take;
    total -= take;
    if (list[k].amount == 0) ++k;
  }
  list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(k));
  if (list.empty()) holders_.erase(n);
}

// For each installation in the signal's expression that is false, the trains holding counts on it
// are appended, with only line and number filled in.
void Signals::signalHolders(int x, int y, int level, std::vector<TrainFilter>& out) {
  const SignalElement* e = elemAt(x, y, level, false);
  if (!e) return;
  for (uint32_t token : e->expression) {
    const SignalInstallation* i = inst(token);
    if (!i || i->value != kSignalFalse) continue;
    auto it = holders_.find(token);
    if (it == holders_.end()) continue;
    for (const Holder& h : it->second) {
      TrainFilter f;
      f.line = h.line;
      f.number = h.number;
      out.push_back(f);
    }
  }
}

void Signals::applyDueReversals() {
  std::vector<uint32_t> done;
  // Iterates over a copy; the numbers that are finished are erased after the loop.
  for (uint32_t n : std::vector<uint32_t>(pending_.begin(), pending_.end())) {
    SignalElement* e = elem(n);
    if (!e) {
      done.push_back(n);
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      PendingReversal& p = k ? e->pendingB : e->pendingA;
      if (!p.active() || p.due > simSecond_) continue;
      const uint32_t amount = p.amount;
      // The reversal is cleared before its list is applied, and it is applied without a train, so
      // it raises no events and records no holders.
      p = PendingReversal{};
      applyList(*e, k ? e->listB : e->listA, static_cast<int>(std::min<uint32_t>(amount, 0x7FFFFFFF)), true, nullptr);
      world_.markModified();
    }
    // An element leaves pending_ when neither reversal is still waiting, or when the element is
    // gone.
    if (!e->pendingA.active() && !e->pendingB.active()) done.push_back(n);
  }
  for (uint32_t n : done) pending_.erase(n);
}

int Signals::contact(int x, int y, int level, unsigned code, int amount, const TrainFilter& train) {
  if (amount < 0) amount = 0;
  if (!(code & (kContactSignals | kContactContacts))) {
    // A depot track's entry or exit list.
    const DepotTrack* t = depots ? depots->track(train.targetDepot, train.targetTrack) : nullptr;
    if (!t) return kContactNoDepotTrack;
    const std::vector<uint32_t>& raw = (code & kContactDepotExit) ? t->exitList : t->entryList;
    if (raw.empty()) return kContactDepotListEmpty;
    // The track counts units only with kTrackCountVehicles; otherwise every passage counts 1. The
    // results carry kContactCountUnits in that case.
    const int plus = (t->options & kTrackCountVehicles) ? kContactCountUnits : 0;
    if (!plus) amount = 1;
    if (amount == 0) return kContactAmountZero + plus;
    // A temporary element that only carries the track's cell for events and traces.
    SignalElement place;
    place.x = t->x;
    place.y = t->y;
    place.level = t->level;
    std::vector<int32_t> list;
    for (uint32_t r : raw) list.push_back(static_cast<int32_t>(r));
    applyList(place, list, amount, false, &train);
    world_.markModified();
    return kContactDone + plus;
  }
  // kContactSignals selects the signal index; otherwise the contact index is searched.
  SignalElement* e = elemAt(x, y, level, !(code & kContactSignals));
  if (!e) return kContactNoElement;
  const int plus = (e->flags & kElemCountUnits) ? kContactCountUnits : 0;
  if (!applies(*e, train)) return kContactNotApplies + plus;
  // Without unit counting every passage counts at most 1.
  if (!plus && amount > 1) amount = 1;
  const bool along = code & kContactAlong;
  const std::vector<int32_t>& list = along ? e->listA : e->listB;
  const uint32_t delay = along ? e->delayA : e->delayB;
  // Arming comes before the zero check, so a zero amount still moves a pending reversal's due time
  // without adding to it.
  if (!list.empty() && (e->flags & kElemDelays) && delay > 0)
    armReversal(*e, along ? e->pendingA : e->pendingB, delay, amount);
  if (amount == 0) return kContactAmountZero + plus;
  applyList(*e, list, amount, false, &train);
  world_.markModified();
  return kContactDone + plus;
}

// ---- clock ----

void Signals::perSecond() {
  syncClock();
  const uint32_t now = hooks_.timeNow();
  for (auto& ip : installations_) {
    SignalInstallation& i = *ip;
    if (!(i.flags & kInstallationTimer)) continue;
    // A timer fires when its next point equals the current time, ignoring kTimeMarker; nextTime
    // then moves to the following point.
    const bool fire = i.nextTime != 0 && (i.nextTime & ~kTimeMarker) == (now & ~kTimeMarker);
    if (fire) i.nextTime = nextScheduled(i.schedule, now);
    bool back = false;
    // "back" means the schedule had a point exactly duration seconds earlier, so that point's
    // effect ends now. Example: duration 60 and a point at 08:00 fire at 08:00 and go back at
    // 08:01.
    if (i.duration > 0) back = scheduled(i.schedule, timeOfWeekSecond(weekSecond(now) - i.duration)) != 0;
    const bool adds = i.timerFlags & kTimerAdds;
    // The timer changes the count by 1, adding or removing as kTimerAdds says; going back does the
    // opposite. Both happening in the same second cancel out.
    if (fire && !back) adds ? addTo(i.number, 1) : removeFrom(i.number, 1);
    if (back && !fire) adds ? removeFrom(i.number, 1) : addTo(i.number, 1);
  }
  applyDueReversals();
}

void Signals::clockSet() {
  const uint32_t now = hooks_.timeNow();
  for (auto& i : installations_) {
    // The timers' next points are found anew from the set time.
    if (i->flags & kInstallationTimer) i->nextTime = nextScheduled(i->schedule, now);
  }
  // A jump forward makes the reversals up to the new time due; a jump back
  // counts as nearly a week forward, so none is left waiting for a time
  // that has passed.
  syncClock();
  applyDueReversals();
}

// Registers the per-second step, the countdown step and the clock-set step, each running on this
// object.
void Signals::addClockSteps(ClockSchedule& schedule, const Clock&) {
  schedule.add(ClockStep::Signals, std::function<void()>([this] { perSecond(); }));
  schedule.add(ClockStep::SignalCountdown, std::function<void()>([this] { countdownStep(); }));
  schedule.add(ClockStep::ClockSet, std::function<void()>([this] { clockSet(); }));
  // A layout read before the clock was attached (the command line reads it
  // first) computed its timers from no time at all.
  clockAttached();
}

void Signals::clockAttached() {
  // The reversals keep their clock times; their seconds of this module are
  // counted anew from the attached clock, without making any of them due.
  lastWeekSecond_ = -1;
  scheduleFromClock();
}

// Each pending reversal becomes due after the forward distance from now to its stored clock time
// within the week. Example: stored Monday 10:00:30 with the time now Monday 10:00:00 gives
// simSecond_ + 30. A stored time earlier in the week lies almost a week ahead.
void Signals::scheduleFromClock() {
  syncClock();
  const int64_t now = weekSecond(hooks_.timeNow());
  for (uint32_t n : pending_) {
    SignalElement* e = elem(n);
    if (!e) continue;
    for (PendingReversal* p : {&e->pendingA, &e->pendingB}) {
      if (!p->active()) continue;
      const int64_t at = int64_t(p->day - 1) * 86400 + int64_t(p->hour) * 3600 + p->minute * 60 + p->second;
      p->due = simSecond_ + ((at - now) % kWeekSeconds + kWeekSeconds) % kWeekSeconds;
    }
  }
  const uint32_t t = hooks_.timeNow();
  for (auto& i : installations_)
    if (i->flags & kInstallationTimer) i->nextTime = nextScheduled(i->schedule, t);
}

// Counts each countdown down by 1. It redraws at 10, when displayState switches from phase 3 to 2,
// and again at 0, when the countdown ends. Finished or deleted elements leave changing_.
void Signals::countdownStep() {
  std::vector<uint32_t> keep;
  for (uint32_t n : changing_) {
    SignalElement* e = elem(n);
    if (!e || e->change <= 0) {
      if (e) e->change = -1;
      continue;
    }
    --e->change;
    if (e->change == 10) redrawAround(*e);
    if (e->change == 0) {
      e->change = -1;
      redrawAround(*e);
      continue;
    }
    keep.push_back(n);
  }
  changing_.swap(keep);
}

// The blink counter runs from 9 down to 0 and then wraps to 9. It redraws at the wrap and at 5,
// because displayState lights one half of the cycle. A crossing showing stop with form 15 or below
// rings at each wrap.
void Signals::blinkStep() {
  if (!options.animation || !(hooks_.running && hooks_.running())) return;
  for (uint32_t n : std::vector<uint32_t>(blinking_.begin(), blinking_.end())) {
    SignalElement* e = elem(n);
    if (!e || e->blink < 0) {
      blinking_.erase(n);
      continue;
    }
    if (e->blink == 0) {
      e->blink = 9;
      redrawAround(*e);
      const int g = signalGroup(world_.grid.symbolInRange(e->x, e->y, e->level));
      if (e->kind == kSignalCrossing && aspectOfGroup(g) == AspectClass::Stop && e->form <= 15 && bell)
        bell(e->form <= 7 ? 10 : 11, e->x, e->y, e->level);
      continue;
    }
    if (--e->blink == 5) redrawAround(*e);
  }
}

// ---- display ----

void Signals::displayState(int x, int y, int level, int& form, int& phase) const {
  // A cell without an element gives form 0 and phase 6.
  const SignalElement* e = elementAt(x, y, level);
  if (!e) {
    form = 0;
    phase = 6;
    return;
  }
  form = static_cast<int>(e->form);
  // Hidden main, distant and combined signals are drawn with form 242, 243 or 244, chosen by
  // sideMarkOf, unless hidden elements are shown.
  if ((e->flags & kElemHidden) && !options.showHidden &&
      (e->kind == kSignalMain || e->kind == kSignalDistant || e->kind == kSignalCombined)) {
    const int side = sideMarkOf ? sideMarkOf(e->kind, e->form) : 0;
    form = side == 1 ? 243 : side == 2 ? 244 : 242;
  }
  phase = 1;
  // Phase 3 while the countdown is above 10 and phase 2 for its last ten steps. In the lit half of
  // a blink the phase is 4, and kElemBlinkOpposite swaps which half is lit.
  if (e->change > 0) {
    phase = e->change <= 10 ? 2 : 3;
  } else if (e->blink >= 0) {
    const bool lit = (e->flags & kElemBlinkOpposite) ? e->blink >= 5 : e->blink < 5;
    if (lit) phase = 4;
  }
}

bool Signals::look(int x, int y, int level, uint16_t, CellLook& look) const {
  const SignalElement* e = elementAt(x, y, level);
  if (!e) return false;
  int form = 0, phase = 1;
  displayState(x, y, level, form, phase);
  // A contact is drawn without its symbol while contacts are not shown.
  if (e->kind == kSignalContact && !options.contactsShown) form = 242;
  look.variant = form;
  look.state = phase;
  return true;
}

// ---- user operations ----

int Signals::setInstallations(uint32_t n, int mode) {
  std::vector<uint32_t> targets;
  auto addTarget = [&](uint32_t t) {
    if (inst(t) && std::find(targets.begin(), targets.end(), t) == targets.end()) targets.push_back(t);
  };
  auto fromLists = [&](const SignalElement& e) {
    for (int32_t r : e.listA) addTarget(static_cast<uint32_t>(r > 0 ? r : -int64_t(r)));
    for (int32_t r : e.listB) addTarget(static_cast<uint32_t>(r > 0 ? r : -int64_t(r)));
  };
  if (inst(n)) {
    targets.push_back(n);
  } else if (const SignalElement* e = elem(n)) {
    // A distant signal, and a combined one without lists, stand for the
    // signal they announce.
    const SignalElement* from = e;
    // The installations come from the element's lists. A distant signal, or a combined one without
    // lists, uses its linked signal's lists instead. When the lists name nothing, an expression of
    // exactly one token names the target.
    if (e->kind == kSignalDistant || (e->kind == kSignalCombined && e->listA.empty() && e->listB.empty())) {
      if (const SignalElement* l = e->link ? elem(e->link) : nullptr) from = l;
    }
    fromLists(*from);
    if (targets.empty() && from->expression.size() == 1) addTarget(from->expression[0]);
  }
  if (targets.empty()) return 1;
  for (uint32_t t : targets) {
    SignalInstallation& i = *inst(t);
    const uint32_t c = mode == 0 ? 0 : mode == 1 ? i.capacity : (i.count ? 0 : i.capacity);
    i.count = c;
    setValue(i, c < i.threshold ? kSignalTrue : kSignalFalse);
  }
  world_.markModified();
  return 0;
}

int Signals::setInstallation(uint32_t number, const InstallationData& d, uint32_t* out) {
  // Number 0 asks for a new installation with a free number. A number held by an element is
  // refused with 2.
  if (number > kMaxSignalNumber) return 2;
  SignalInstallation* target = number ? inst(number) : nullptr;
  if (number && !target && elem(number)) return 2;
  std::u16string name = d.name.substr(0, kSignalNameMax);
  if (!name.empty()) {
    const uint32_t other = installationNamed(name);
    // The name must not belong to another installation (3) or to any element (4). The checks then
    // run in order: capacity 11, threshold 12, count above capacity 13, threshold above capacity
    // 14.
    if (other && other != number) return 3;
    if (elementNamed(name)) return 4;
  }
  if (d.capacity == 0 || d.capacity > kMaxInstallationCapacity) return 11;
  if (d.threshold == 0) return 12;
  if (d.capacity < d.count) return 13;
  if (d.capacity < d.threshold) return 14;
  if (!target) {
    if (!number) number = freeNumber();
    if (!number) return 1;
    auto fresh = std::make_unique<SignalInstallation>();
    fresh->number = number;
    target = fresh.get();
    installations_.push_back(std::move(fresh));
    setNumber(number, target, nullptr);
  }
  SignalInstallation& i = *target;
  // An empty name becomes the installation letter followed by the number, for example the letter
  // and "17" for number 17.
  i.name = name.empty() ? format(u"%c%u", nameLetter(0), number) : name;
  i.flags = d.flags & kInstallationTimer;
  i.comment = d.comment.substr(0, kSignalCommentMax);
  i.capacity = d.capacity;
  i.threshold = d.threshold;
  i.count = d.count;
  // Only timers keep the timer fields; an invalid schedule is replaced by the empty one.
  if (i.flags & kInstallationTimer) {
    i.timerFlags = d.timerFlags & 0xFF;
    i.duration = std::min(d.duration, kMaxTimerDuration);
    i.schedule = validSchedule(d.schedule) ? d.schedule : emptySchedule();
    i.nextTime = nextScheduled(i.schedule, hooks_.timeNow());
  } else {
    i.timerFlags = i.duration = i.nextTime = 0;
    i.schedule.clear();
  }
  sortInstallations();
  // setValue runs after the sort and reaches the dependants only when the value flips.
  setValue(i, i.count < i.threshold ? kSignalTrue : kSignalFalse);
  world_.markModified();
  if (out) *out = number;
  return 0;
}

// Counts the elements that name n in their expression or in either list, with either sign;
// switches are counted through switchReferences when it is set.
Signals::Usage Signals::usage(uint32_t n) const {
  Usage u;
  for (const auto& e : elements_) {
    bool uses = std::find(e->expression.begin(), e->expression.end(), n) != e->expression.end();
    for (const auto* l : {&e->listA, &e->listB})
      for (int32_t r : *l)
        if (static_cast<uint32_t>(r > 0 ? r : -int64_t(r)) == n) uses = true;
    if (uses) ++u.elements;
  }
  if (switchReferences) u.switches = switchReferences(n);
  return u;
}

// Refused with 2 while any element or switch uses the number.
int Signals::deleteInstallation(uint32_t n) {
  SignalInstallation* i = inst(n);
  if (!i) return 1;
  const Usage u = usage(n);
  if (u.elements > 0 || u.switches > 0) return 2;
  if (depots) {
    std::vector<uint16_t> ids;
    // The depot ids are collected first, and each depot is then looked up again by id.
    for (const Depot& d : depots->depots()) ids.push_back(d.id);
    for (uint16_t id : ids) {
      Depot* d = depots->byId(id);
      if (!d) continue;
      for (DepotTrack& t : d->tracks) {
        // A condition cannot lose one operand and stay well formed: it goes.
        if (std::find(t.condition.begin(), t.condition.end(), n) != t.condition.end()) t.condition.clear();
        // List entries are stored unsigned; read as signed they name n by their magnitude, so
        // entries of either sign are removed.
        for (auto* l : {&t.exitList, &t.entryList}) {
          l->erase(std::remove_if(l->begin(), l->end(),
                                  [n](uint32_t r) {
                                    const int32_t s = static_cast<int32_t>(r);
                                    return static_cast<uint32_t>(s > 0 ? s : -int64_t(s)) == n;
                                  }),
                   l->end());
        }
      }
    }
  }
  setNumber(n, nullptr, nullptr);
  installations_.erase(
      std::find_if(installations_.begin(), installations_.end(), [i](const auto& p) { return p.get() == i; }));
  world_.markModified();
  return 0;
}

int Signals::createElement(int x, int y, int level, uint32_t form, uint32_t* out) {
  if (!inGridRange(x, y, level)) return 3;
  const uint16_t sym = world_.grid.symbol(x, y, level);
  // The element's kind follows from the group the cell shows; a cell without a signal group is
  // refused with 3.
  const int g = signalGroup(sym);
  if (!g) return 3;
  const SignalKind kind = kindOfGroup(g);
  // Each index holds one element per cell (result 1).
  if (elemAt(x, y, level, kind == kSignalContact)) return 1;
  const uint32_t n = freeNumber();
  if (!n) return 2;
  auto fresh = std::make_unique<SignalElement>();
  SignalElement& e = *fresh;
  e.number = n;
  e.x = x;
  e.y = y;
  e.level = level;
  e.kind = kind;
  // The default name is the kind's letter followed by the number.
  e.name = format(u"%c%u", nameLetter(letterIndex(kind)), n);
  uint32_t lo, hi;
  signalFormRange(kind, sym, lo, hi);
  e.form = std::clamp(form, lo, hi);
  // With storeLast, main, combined and contact elements take over the count-units and delay flags
  // of the last edited element. Main and combined elements also take over its speed limit flag.
  if (options.storeLast && (kind == kSignalMain || kind == kSignalCombined || kind == kSignalContact)) {
    uint32_t keep = kElemCountUnits | kElemDelays;
    if (kind != kSignalContact) keep |= kElemSpeedLimit;
    e.flags = last.elementFlags & keep;
  }
  elements_.push_back(std::move(fresh));
  setNumber(n, nullptr, &e);
  indexElement(&e);
  // New elements start in name order, with dependants rebuilt, before their first picture is
  // drawn.
  sortElements();
  rebuildDependants();
  updateDisplay(n);
  world_.markModified();
  if (out) *out = n;
  return 0;
}

// Clears every link to n and redraws those elements after the dependants are rebuilt, so their
// pictures follow their own expressions again.
void Signals::dropReferencesTo(uint32_t n) {
  std::vector<uint32_t> redisplay;
  for (auto& e : elements_) {
    if (e->link == n && e->number != n) {
      e->link = 0;
      redisplay.push_back(e->number);
    }
  }
  if (onElementDeleted) onElementDeleted(n);
  rebuildDependants();
  for (uint32_t r : redisplay) updateDisplay(r);
}

int Signals::updateElement(int x, int y, int level, const ElementData& d) {
  // The signal on the cell is edited first, and the contact only when there is no signal.
  SignalElement* e = elemAt(x, y, level, false);
  if (!e) e = elemAt(x, y, level, true);
  if (!e) return 1;
  std::u16string name = d.name.substr(0, kSignalNameMax);
  // An empty name keeps the old one. A name of an installation is refused with 3, and a name of
  // another element with 4.
  if (!name.empty()) {
    if (installationNamed(name)) return 3;
    const uint32_t other = elementNamed(name);
    if (other && other != e->number) return 4;
    e->name = name;
  }
  const uint32_t oldFlags = e->flags;
  e->flags = d.flags & kElemFlagsKnown;
  uint32_t lo, hi;
  signalFormRange(e->kind, world_.grid.symbol(x, y, level), lo, hi);
  e->form = std::clamp(d.form, lo, hi);
  e->expression.assign(d.expression.begin(),
                       d.expression.begin() + std::min(d.expression.size(), kMaxExpressionTokens));
  // A link to the element itself, to a missing element, or to a kind that linkable refuses is
  // stored as 0.
  const SignalElement* l = d.link && d.link != e->number ? elem(d.link) : nullptr;
  e->link = l && linkable(l->kind) ? d.link : 0;
  e->cautionSpeed = d.cautionSpeed;
  e->speedLimit = (e->flags & kElemSpeedLimit) ? d.speedLimit : 0;
  e->listA.assign(d.listA.begin(), d.listA.begin() + std::min(d.listA.size(), kMaxSignalListRefs));
  e->listB.assign(d.listB.begin(), d.listB.begin() + std::min(d.listB.size(), kMaxSignalListRefs));
  if (e->flags & kElemDelays) {
    e->delayA = std::min(d.delayA, kMaxTimerDuration);
    e->delayB = std::min(d.delayB, kMaxTimerDuration);
  } else {
    e->delayA = e->delayB = 0;
    // Only when delays were on before.
    if (oldFlags & kElemDelays) {
      // Without delays the pending reversals are no longer stored: take
      // them back now rather than leave the counts raised for good.
      for (int k = 0; k < 2; ++k) {
        PendingReversal& p = k ? e->pendingB : e->pendingA;
        if (!p.active()) continue;
        const uint32_t amount = p.amount;
        p = PendingReversal{};
        applyList(*e, k ? e->listB : e->listA, static_cast<int>(std::min<uint32_t>(amount, 0x7FFFFFFF)), true, nullptr);
      }
      pending_.erase(e->number);
    }
  }
  e->rules = (e->flags & (kElemRules | kElemRulesNegated)) && validRuleWords(d.rules) ? d.rules : RuleWords{};
  e->depots =
      (e->flags & (kElemDepots | kElemDepotsNegated)) && validDepotTargets(d.depots) ? d.depots : DepotTargetList{};
  if (options.storeLast) last.elementFlags = e->flags;
  sortElements();
  const uint32_t n = e->number;
  // Contacts and distant signals cannot be link targets, so dropReferencesTo clears any links to
  // them. Other kinds only need their dependants rebuilt.
  if (e->kind == kSignalContact || e->kind == kSignalDistant) {
    dropReferencesTo(n);
  } else {
    rebuildDependants();
  }
  updateDisplay(n);
  // Elements linked to this one are redrawn too, because their aspect uses its expression.
  for (const auto& o : elements_)
    if (o->link == n) updateDisplay(o->number);
  world_.markModified();
  return 0;
}

// Returns the element's editable fields as updateElement takes them, so a dialog can edit them and
// hand them back.
ElementData Signals::dataOf(const SignalElement& e) {
  ElementData d;
  d.name = e.name;
  d.flags = e.flags;
  d.form = e.form;
  d.expression = e.expression;
  d.link = e.link;
  d.cautionSpeed = e.cautionSpeed;
  d.speedLimit = e.speedLimit;
  d.listA = e.listA;
  d.listB = e.listB;
  d.delayA = e.delayA;
  d.delayB = e.delayB;
  d.rules = e.rules;
  d.depots = e.depots;
  return d;
}

int Signals::deleteElement(int x, int y, int level) {
  SignalElement* e = elemAt(x, y, level, false);
  if (!e) e = elemAt(x, y, level, true);
  if (!e) return 1;
  // The number is kept because the element is destroyed by the erase below, and dropReferencesTo
  // still needs it.
  const uint32_t n = e->number;
  unindexElement(e);
  pending_.erase(n);
  blinking_.erase(n);
  changing_.erase(std::remove(changing_.begin(), changing_.end(), n), changing_.end());
  setNumber(n, nullptr, nullptr);
  elements_.erase(std::find_if(elements_.begin(), elements_.end(), [e](const auto& p) { return p.get() == e; }));
  dropReferencesTo(n);
  world_.markModified();
  return 0;
}

int Signals::createDefault(int x, int y, int level, uint16_t) { return createElement(x, y, level, 0); }

int Signals::removeInBox(const CopyBox& box) {
  // Cells are collected first because deleteElement erases from elements_ while the loop would
  // still be running.
  std::vector<std::tuple<int, int, int>> cells;
  for (const auto& e : elements_)
    if (box.contains(e->x, e->y, e->level)) cells.emplace_back(e->x, e->y, e->level);
  for (auto [x, y, l] : cells) deleteElement(x, y, l);
  return static_cast<int>(cells.size());
}

int Signals::moveInBox(const CopyBox& box, int dx, int dy, int dlevel) {
  std::vector<SignalElement*> moved;
  for (const auto& e : elements_)
    if (box.contains(e->x, e->y, e->level)) moved.push_back(e.get());
  // Every moved element is unindexed before any is placed, so moved elements never find one
  // another on their target cells.
  for (SignalElement* e : moved) unindexElement(e);
  for (SignalElement* e : moved) {
    e->x += dx;
    e->y += dy;
    e->level += dlevel;
    // Whatever stood on the target cell outside the box gives way.
    if (SignalElement* old = elemAt(e->x, e->y, e->level, e->kind == kSignalContact)) {
      if (std::find(moved.begin(), moved.end(), old) == moved.end()) deleteElement(old->x, old->y, old->level);
    }
    indexElement(e);
  }
  if (!moved.empty()) world_.markModified();
  return 0;
}

void Signals::replaceInstallation(uint32_t from, uint32_t to) {
  // Number 0 and operator tokens are never replaced. Expression tokens take the new number. List
  // entries keep their sign, and are removed when to is 0.
  if (from == 0 || isOperatorToken(from)) return;
  for (auto& e : elements_) {
    for (uint32_t& t : e->expression)
      if (t == from) t = to;
    for (auto* l : {&e->listA, &e->listB}) {
      std::vector<int32_t> kept;
      for (int32_t r : *l) {
        if (static_cast<uint32_t>(r > 0 ? r : -int64_t(r)) != from) {
          kept.push_back(r);
        } else if (to) {
          kept.push_back(r > 0 ? static_cast<int32_t>(to) : -static_cast<int32_t>(to));
        }
      }
      l->swap(kept);
    }
  }
  rebuildDependants();
  displayAll();
  world_.markModified();
}

std::vector<uint32_t> Signals::elementsWithLine(uint32_t line) const {
  std::vector<uint32_t> out;
  for (const auto& e : elements_)
    if (rulesContainLine(e->rules, line)) out.push_back(e->number);
  return out;
}

// Appends pointers into the elements' rule lists; they stay valid only while those elements exist.
void Signals::rulesInBox(const CopyBox& box, std::vector<const RuleWords*>& out) const {
  for (const auto& e : elements_) {
    if (box.contains(e->x, e->y, e->level)) out.push_back(&e->rules);
  }
}

void Signals::removeLine(uint32_t line) {
  for (auto& e : elements_) removeRuleLine(e->rules, line);
  world_.markModified();
}
void Signals::renumberLine(uint32_t from, uint32_t to) {
  for (auto& e : elements_) renumberRuleLine(e->rules, from, to);
  world_.markModified();
}
// Removes the track both from the elements' rules and from their depot target lists.
void Signals::removeDepot(uint16_t depot, uint16_t track) {
  for (auto& e : elements_) {
    removeRuleDepot(e->rules, depot, track);
    removeDepotTarget(e->depots, depot, track);
  }
  world_.markModified();
}
void Signals::renumberDepotTrack(uint16_t depot, uint16_t from, uint16_t to) {
  for (auto& e : elements_) {
    renumberRuleDepot(e->rules, depot, from, to);
    renumberDepotTarget(e->depots, depot, from, to);
  }
  world_.markModified();
}

}  // namespace velk
