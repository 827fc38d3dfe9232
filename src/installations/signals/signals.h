// Signalling: signal installations (named counters with a capacity and a
// threshold, optionally driven by a timer schedule) and signal elements on
// grid cells (main, distant, combined and level-crossing signals showing an
// aspect computed from an expression over installations, and contacts that
// change installation counts when trains pass). Both share one number
// space. The module answers train movement, keeps the cells' aspect groups
// up to date, steps timers, pending reversals, change countdowns and blink
// phases, and stores everything in the "SIGS"/"SIGE" layout section.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/sources.h"
#include "installations/rules/installation_hooks.h"
#include "installations/rules/installation_kind.h"
#include "installations/rules/rule_list.h"
#include "installations/signals/depot_targets.h"
#include "layout/world.h"
#include "trains/copy_blocks.h"
#include "trains/installation_port.h"

namespace velk {

class Depots;

// ---- numbers, truth values, tokens ----

constexpr uint32_t kMaxSignalNumber = 0x3FFFF;  // 1 .. 262143
constexpr size_t kSignalNumbersFull = 262142;   // no number is given out at this many objects
constexpr size_t kSignalNameMax = 20;
constexpr size_t kMaxExpressionTokens = 100;
constexpr size_t kMaxSignalListRefs = 50;
constexpr size_t kSignalCommentMax = 10000;
constexpr uint32_t kMaxInstallationCapacity = 500;
constexpr uint32_t kMaxTimerDuration = 36000;

// Truth values of expressions and installations; 0 = cannot be evaluated.
enum : int { kSignalFalse = 2, kSignalTrue = 3 };

// Operator tokens of an expression; any other token names an installation.
enum : uint32_t {
  kTokenOr = 0x1000001,
  kTokenAnd = 0x1000002,
  kTokenNot = 0x1000003,
  kTokenOpen = 0x1000004,
  kTokenClose = 0x1000005,
};
inline bool isOperatorToken(uint32_t t) { return t >= kTokenOr && t <= kTokenClose; }

// Evaluates an expression: "|" binds loosest, then "&", then "!"; an
// installation token stands for valueOf(number) (0 when there is none).
// Returns kSignalTrue, kSignalFalse, or 0 when the expression is malformed,
// is not consumed completely or any operand is 0. Empty is true. Switches
// of the signal-state type use it as well.
int evaluateExpression(const uint32_t* tokens, size_t count, const std::function<int(uint32_t)>& valueOf);
inline int evaluateExpression(const std::vector<uint32_t>& tokens, const std::function<int(uint32_t)>& valueOf) {
  return evaluateExpression(tokens.data(), tokens.size(), valueOf);
}

// ---- signal cells ----

enum SignalKind : int {
  kSignalNone = 0,
  kSignalMain = 1,
  kSignalDistant = 2,
  kSignalCombined = 3,
  kSignalCrossing = 4,
  kSignalContact = 10
};
enum class AspectClass { None, Go, Caution, Stop };

// The group of a signal cell (49 .. 58), 0 when the word is no signal cell.
int signalGroup(uint16_t word);
SignalKind kindOfGroup(int group);
AspectClass aspectOfGroup(int group);
// The allowed form range of a kind on a cell code (codes 7168..8191 narrow
// main, distant and combined signals to 6..11).
void signalFormRange(SignalKind kind, uint16_t word, uint32_t& lo, uint32_t& hi);

// ---- records ----

enum : uint32_t { kInstallationTimer = 0x01 };
enum : uint32_t { kTimerAdds = 0x01 };

struct SignalInstallation {
  uint32_t number = 0;
  std::u16string name;
  uint32_t flags = 0;       // kInstallationTimer
  int value = kSignalTrue;  // true while count < threshold
  uint32_t count = 0, capacity = 1, threshold = 1;
  std::u16string comment;  // at most kSignalCommentMax units
  // Timer (with kInstallationTimer).
  uint32_t timerFlags = 0;  // kTimerAdds: add at each scheduled time, else remove
  uint32_t duration = 0;    // seconds until the action is taken back, 0 none
  ScheduleBytes schedule;
  uint32_t nextTime = 0;             // next scheduled time word (run time)
  std::vector<uint32_t> dependants;  // elements whose aspect depends on it (rebuilt)
};

enum : uint32_t {
  kElemRules = 0x01,
  kElemRulesNegated = 0x02,
  kElemDepots = 0x04,
  kElemDepotsNegated = 0x08,
  kElemDelays = 0x10,
  kElemBlinkOpposite = 0x20,
  kElemCountUnits = 0x0100,
  kElemHidden = 0x0200,
  kElemSpeedLimit = 0x0400,
  kElemFlagsKnown = 0x073F,
};

// A scheduled reversal of a list's actions: the clock time it is due at
// (hour 255 = none) and, for the program, the absolute simulated second
// (seconds counted by this module) so that setting the clock never strands it.
struct PendingReversal {
  uint8_t hour = 255, minute = 0, second = 0, day = 0;
  uint32_t amount = 0;
  int64_t due = 0;
  bool active() const { return hour != 255; }
};

struct SignalElement {
  uint32_t number = 0;
  std::u16string name;
  int x = 0, y = 0, level = 0;
  SignalKind kind = kSignalNone;  // from the cell's symbol
  uint32_t flags = 0;
  uint32_t form = 0;
  std::vector<uint32_t> expression;  // at most 100 tokens
  uint32_t link = 0;                 // announced main signal (distant, combined)
  int32_t cautionSpeed = 0;
  int32_t speedLimit = 0;             // with kElemSpeedLimit
  std::vector<int32_t> listA, listB;  // > 0 adds, < 0 removes
  uint32_t delayA = 0, delayB = 0;    // seconds, with kElemDelays
  PendingReversal pendingA, pendingB;
  RuleWords rules;         // with kElemRules or kElemRulesNegated
  DepotTargetList depots;  // with kElemDepots or kElemDepotsNegated
  int blink = -1;          // blink counter 9..0, -1 off
  int change = -1;         // change countdown, -1 off
};

// What the user edits of an installation.
struct InstallationData {
  std::u16string name;  // empty: a default name
  uint32_t flags = 0;
  std::u16string comment;
  uint32_t timerFlags = 0, duration = 0;
  ScheduleBytes schedule;
  uint32_t capacity = 1, threshold = 1, count = 0;
};

// What the user edits of an element (the position and kind are the cell's).
struct ElementData {
  std::u16string name;  // empty: keep / default
  uint32_t flags = 0, form = 0;
  std::vector<uint32_t> expression;
  uint32_t link = 0;
  int32_t cautionSpeed = 0, speedLimit = 0;
  std::vector<int32_t> listA, listB;
  uint32_t delayA = 0, delayB = 0;
  RuleWords rules;
  DepotTargetList depots;
};

// Options of the options file that signals follow.
struct SignalOptions {
  bool showHidden = false;    // "Sige=A"
  bool animation = false;     // letter "S" in "Anima"
  bool contactsShown = true;  // "H" starts with "K"
  bool storeLast = true;      // "Store_SigA=S"
  // Default forms of new elements ("Bauform..." keys): main, distant,
  // combined, level crossing, contact.
  uint32_t formMain = 0, formDistant = 0, formCombined = 0, formCrossing = 0, formContact = 0;
};

// The drawing engine's answer about a signal symbol and form: the change
// countdown it animates (0 none, 10 or 20) and whether it blinks.
struct SignalAnimation {
  int countdown = 0;
  bool blinks = false;
};

// Results of the contact trigger.
enum : int {
  kContactDone = 0,
  kContactAmountZero = 1,
  kContactNotApplies = 5,
  kContactNoElement = 7,
  kContactNoDepotTrack = 8,
  kContactDepotListEmpty = 9,
  kContactCountUnits = 256,
};
// Bits of the contact code.
enum : unsigned {
  kContactSignals = 0x02,    // the index of signals
  kContactContacts = 0x04,   // the index of contacts
  kContactAlong = 0x10,      // along the element: list A, else list B
  kContactDepotExit = 0x20,  // depot variant: the exit list, else the entry list
};

class Signals : public SignalAnswers, public InstallationKind, public CellObjects {
 public:
  Signals(World& world, const InstallationHooks& hooks);
  ~Signals() override;

  // ---- collaborators (each may stay unset) ----
  SignalOptions options;
  // Depot tracks: the depot contact variant, references of installations.
  Depots* depots = nullptr;
  // Writes the word a train keeps for a covered cell (false: none covers it).
  std::function<bool(int x, int y, int level, uint16_t word)> setSymbolUnderTrain;
  // The drawing engine's animation of a symbol with a form.
  std::function<SignalAnimation(uint16_t word, uint32_t form)> animationOf;
  // The side mark of a form: 0 none, 1 or 2 for the one or the other side.
  std::function<int(SignalKind kind, uint32_t form)> sideMarkOf;
  // A bell (sound slot 10, 11 or 12) rings at a crossing signal.
  std::function<void(int soundSlot, int x, int y, int level)> bell;
  // An element was deleted or can no longer be referred to (contacts and
  // distant signals): stops and time points drop their references to it.
  std::function<void(uint32_t number)> onElementDeleted;
  // Number of type-15 switches whose expressions name the installation
  // (deleting it is refused while there are any).
  std::function<int(uint32_t installation)> switchReferences;
  // The installations that type-15 switches inside a box name (an area
  // copy carries them with the elements).
  std::function<std::set<uint32_t>(const CopyBox& box)> namedBySwitches;
  // A timer's schedule in the list export, in the form of the time points'
  // schedules.
  std::function<std::u16string(const ScheduleBytes&, const TextSource&)> scheduleText;

  World& world() { return world_; }
  const World& world() const { return world_; }

  // ---- records ----
  void clear();
  size_t size() const override { return installations_.size() + elements_.size(); }
  const std::vector<std::unique_ptr<SignalInstallation>>& installations() const { return installations_; }
  const std::vector<std::unique_ptr<SignalElement>>& elements() const { return elements_; }
  const SignalInstallation* installation(uint32_t number) const;
  const SignalElement* element(uint32_t number) const;
  const SignalElement* elementAt(int x, int y, int level) const;  // either index
  const SignalElement* signalAt(int x, int y, int level) const;   // index of signals
  const SignalElement* contactAt(int x, int y, int level) const;  // index of contacts
  // By name (case ignored): 0 none.
  uint32_t installationNamed(std::u16string_view name) const;
  uint32_t elementNamed(std::u16string_view name) const;
  // The next free number from the rotating cursor; 0 when full.
  uint32_t freeNumber();
  // The letter of default names: 0 installation, 1 contact, 2 main,
  // 3 distant, 4 combined, 5 level crossing (text 14140).
  char16_t nameLetter(int which) const;
  static int letterIndex(SignalKind kind);

  // ---- values ----
  int installationValue(uint32_t number) const;  // 0 when none
  int evaluate(const std::vector<uint32_t>& tokens) const;
  // 13, 1, 3, 12, 0, 6 (see addResult in the source).
  int addTo(uint32_t installation, int n);
  int removeFrom(uint32_t installation, int n);
  // Recomputes an element's aspect group and writes the cell.
  void updateDisplay(uint32_t element);
  void rebuildDependants();
  void displayAll();

  // ---- train questions ----
  bool applies(const SignalElement& e, const TrainFilter& train) const;
  // 11 no element, 1 does not apply, 0 applies (stop), 2 applies with its
  // speed limit in `speed`.
  int stopAspect(int x, int y, int level, const TrainFilter& train, int32_t& speed) const;
  // 11 no element, 0 applies, 1 does not.
  int pass(int x, int y, int level, const TrainFilter& train) const;
  // The caution speed; -1 no element, or a link that is missing or does not apply.
  int32_t cautionSpeed(int x, int y, int level, const TrainFilter& train) const;
  // What an element shows to a starting train: 11, 12, 0, 1, 3 (+speed), 5, 2 (+speed).
  int elementDeparture(uint32_t element, const TrainFilter& train, int32_t& speed) const;
  // A train passes a contact or signal: code bits kContact*, the amount of
  // units; the results kContact* (256 added with count-units). Without the
  // index bits the train's target depot and track name the depot track
  // whose exit (kContactDepotExit) or entry list is triggered.
  int contact(int x, int y, int level, unsigned code, int amount, const TrainFilter& train) override;
  // A depot track's exit condition (3 true, 2 false, 0 cannot be evaluated).
  int conditionValue(const std::vector<uint32_t>& tokens) override { return evaluate(tokens); }

  // The answers to trains: kind 21 stop aspect, kind 10 pass, kinds 22..24 caution.
  int mainAspect(int x, int y, int level, unsigned dirBit, const TrainFilter& train, int32_t& speed) override;
  // The trains that hold the counts of the false installations in the
  // expression of the signal on this cell (for the stuck-train check).
  void signalHolders(int x, int y, int level, std::vector<TrainFilter>& out) override;
  int signalPass(int x, int y, int level, unsigned dirBit, const TrainFilter& train) override;
  int32_t caution(int x, int y, int level, int kind, unsigned dirBit, const TrainFilter& train) override;

  // ---- clock ----
  // Every simulated second: timers and due reversals.
  void perSecond();
  // After the clock was set: timers find their next times; reversals that
  // are due or overdue are applied.
  void clockSet();
  // A clock was attached after the layout was read: the timers' next times
  // and the pending reversals count from its time.
  void clockAttached();
  void countdownStep();  // every 40th tick
  void blinkStep();      // every 100 ms while running with animation
  // Blink and change state from the current symbols (animation switched,
  // after loading, after a paste).
  void resetAnimation();

  // ---- display ----
  bool look(int x, int y, int level, uint16_t word, CellLook& look) const override;
  // The form (or 242..244 for a hidden signal) and the phase 1..4; phase 6
  // when there is no element.
  void displayState(int x, int y, int level, int& form, int& phase) const;

  // ---- user operations ----
  // mode 0 count 0, 1 capacity, 2 toggle. 0 done, 1 nothing found.
  int setInstallations(uint32_t number, int mode);
  // number 0 creates. 0 done (number in *out); 2 number out of range,
  // 3 name of another installation, 4 name of an element, 11 capacity
  // outside 1..500, 12 threshold 0, 13 capacity below count, 14 capacity
  // below threshold, 1 no free number.
  int setInstallation(uint32_t number, const InstallationData& d, uint32_t* out = nullptr);
  // 0, 1 not found, 2 still referred to.
  int deleteInstallation(uint32_t number);
  // 0 (number in *out), 3 no signal cell, 2 no free number, 1 an element is there.
  int createElement(int x, int y, int level, uint32_t form, uint32_t* out = nullptr);
  // 0, 1 not found, 3 name of an installation, 4 name of another element.
  int updateElement(int x, int y, int level, const ElementData& d);
  // The editable values of an element (its name included).
  static ElementData dataOf(const SignalElement& e);
  int deleteElement(int x, int y, int level);
  // An element of form 0 on a newly built signal cell.
  int createDefault(int x, int y, int level, uint16_t word) override;
  void removeAt(int x, int y, int level) override { deleteElement(x, y, level); }
  int removeInBox(const CopyBox& box) override;
  // Moves the elements inside the box by the offset (the cells were moved).
  int moveInBox(const CopyBox& box, int dx, int dy, int dlevel) override;
  // Replaces an installation number in every expression and list (0 deletes).
  void replaceInstallation(uint32_t from, uint32_t to);
  // Elements and switches referring to an installation.
  struct Usage {
    int elements = 0, switches = 0;
  };
  Usage usage(uint32_t installation) const;
  // Line and depot maintenance of rule and depot lists.
  std::vector<uint32_t> elementsWithLine(uint32_t line) const;
  void removeLine(uint32_t line) override;
  void renumberLine(uint32_t from, uint32_t to) override;
  void removeDepot(uint16_t depot, uint16_t track) override;
  void rulesInBox(const CopyBox& box, std::vector<const RuleWords*>& out) const override;
  void renumberDepotTrack(uint16_t depot, uint16_t from, uint16_t to);

  // The last values entered in the dialogs (Store_SigA).
  struct LastEntered {
    uint32_t elementFlags = 0, capacity = 1, threshold = 1;
  } last;

  // ---- file ----
  LayoutSection section() override;
  int write(WriteSlot& w) const;
  int read(ReadSlot& r, int version);
  // After every section: dependants, displays, animation; signal cells of
  // files up to 14346 without an element become plain track, and so do
  // signal cells whose element went missing (a signal symbol without an
  // element would hold trains). Returns 0.
  int afterLoad(int version) override;
  // The signal cells the last afterLoad turned into track.
  int sweptCells() const { return sweptCells_; }

  // ---- area copies: the installations, then the elements ----
  // Block "SIGANL" (the installations the elements inside the box, the
  // depot tracks and the type-15 switches there name) and "SIGELEM".
  std::vector<std::u16string_view> copyTags() const override { return {u"SIGANL", u"SIGELEM"}; }
  int writeCopyBlock(std::u16string_view tag, const CopyBox& box, const RuleTextContext& rules,
                     std::vector<std::u16string>& out, std::u16string& why) const override;
  // A pasted installation whose name exists already is the one the pasted
  // elements mean: it is kept, and that is no refusal.
  CopyRead readCopyBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel,
                         const RuleTextContext& rules) override;

  // ---- reports ----
  // The tables of installations (0x80) and elements (0x200).
  uint32_t exportBits() const override { return 0x80 | 0x200; }
  std::u16string listTable(const KindListContext& c) const override;
  const char* dumpName() const override { return "signals"; }
  std::string dumpJson() const override;
  std::string checkInvariants() const override;
  const CellObjects* cellObjects() const override { return this; }
  // The per-second step, the countdown and the reset when the clock is
  // set; the timers are computed from the clock's time at once.
  void addClockSteps(ClockSchedule& schedule, const Clock& clock) override;

 private:
  // Numbers the pastes of the session: the names of pasted elements stay unique.
  unsigned pasteCounter_ = 0;
  SignalInstallation* inst(uint32_t number) const;
  SignalElement* elem(uint32_t number) const;
  SignalElement* elemAt(int x, int y, int level, bool contacts) const;
  void setNumber(uint32_t number, SignalInstallation* i, SignalElement* e);
  void sortInstallations();
  void sortElements();
  void indexElement(SignalElement* e);
  void unindexElement(SignalElement* e);
  void setValue(SignalInstallation& i, int value);
  int change(uint32_t installation, int n, bool add);
  void applyList(const SignalElement& e, const std::vector<int32_t>& list, int amount, bool reversed,
                 const TrainFilter* train);
  void armReversal(SignalElement& e, PendingReversal& p, uint32_t delay, int amount);
  void applyDueReversals();
  void syncClock();
  // The pending reversals' clock times as seconds of this module, and the
  // timers' next times, from the clock as it stands.
  void scheduleFromClock();
  bool writeCell(SignalElement& e, uint16_t raw, uint16_t newWord);
  void dropReferencesTo(uint32_t element);
  void startAnimation(SignalElement& e, uint16_t word, bool bellOnLeave, int oldGroup);
  void redrawAround(const SignalElement& e) const;
  int readInstallation(ReadSlot& r, int version);
  int readElement(ReadSlot& r, int version, int& lastX, int& lastY, int& lastLevel);
  int64_t weekSecond(uint32_t timeWord) const;

  World& world_;
  const InstallationHooks& hooks_;
  std::vector<std::unique_ptr<SignalInstallation>> installations_;  // by name
  std::vector<std::unique_ptr<SignalElement>> elements_;            // by name
  struct Slot {
    SignalInstallation* inst = nullptr;
    SignalElement* elem = nullptr;
  };
  std::vector<Slot> numbers_;  // by number; grows in steps of 2048
  uint32_t cursor_ = 1;
  std::unordered_map<uint64_t, SignalElement*> signalIndex_, contactIndex_;
  std::set<uint32_t> pending_;  // elements with a pending reversal
  // Which trains hold an installation's count: each add by a train's
  // contact, oldest first, as far as the count still covers it (run time
  // only; a loaded layout starts without). A remove by a train takes its
  // own entries first, else the oldest.
  struct Holder {
    uint32_t line = 0;
    int32_t number = 0;
    uint32_t amount = 0;
  };
  std::unordered_map<uint32_t, std::vector<Holder>> holders_;
  void noteHolders(uint32_t installation, int amount, bool add, const TrainFilter* train);
  std::vector<uint32_t> changing_;  // change list
  std::set<uint32_t> blinking_;
  // Seconds counted by this module, and the clock's week second they were
  // last synchronised with (-1 not yet).
  int64_t simSecond_ = 0;
  int64_t lastWeekSecond_ = -1;
  bool displayReady_ = true;  // false while a file is read
  int sweptCells_ = 0;
};

}  // namespace velk
