// Switches: the switch elements of the layout's branching cells. Each
// element names the legs of its cell, the control type that picks the exit
// for a train (fixed, by the user, counting, random, by category, by the
// state of signals, by rule lists), speed limits per leg and the drawn form.
// Train movement asks for decisions; the clock's per-minute step resets
// counting switches; the layout file keeps them in section "WEIN" and the
// clipboard in block "WEI_A".
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/sources.h"
#include "installations/rules/installation_hooks.h"
#include "installations/rules/installation_kind.h"
#include "installations/rules/rule_list.h"
#include "layout/world.h"
#include "trains/copy_blocks.h"
#include "trains/installation_port.h"

namespace velk {

class Depots;

// Control types (stored in files).
enum : int {
  kSwitchManual = 1,
  kSwitchFixed1 = 2,
  kSwitchFixed2 = 3,
  kSwitchFixed3 = 4,
  kSwitchCounting = 11,
  kSwitchRandom = 12,
  kSwitchCategory = 14,
  kSwitchSignalState = 15,
  kSwitchRules1 = 21,
  kSwitchRules2 = 22,
  kSwitchRules3 = 23,
};
bool validSwitchType(int type);
inline bool isRuleSwitchType(int type) { return type >= kSwitchRules1 && type <= kSwitchRules3; }

constexpr int32_t kMaxSwitchNumber = 0x3FFFF;
constexpr size_t kMaxSwitchTokens = 100;
constexpr size_t kMaxDepotTargetWords = 1500;  // 750 pairs
// Text shown when a copy is refused because a list does not fit its line.
constexpr int kSwitchCopyTooLongText = 21032;

// Answer bits of the decisions.
enum : uint32_t {
  kSwitchWait = 0x8000,    // no exit now (alone), or "not final" added to an exit
  kSwitchPause = 0x10000,  // the user paused the simulation from the decision dialog
};

// Remembered decisions of rule-list switches.
enum : uint32_t { kRememberExit1 = 0x4000, kRememberExit2 = 0x8000, kRememberExit3 = 0x2000 };
constexpr uint32_t kRememberBits = 0xE000;

// Truth values of signal condition expressions.
enum : int { kExprFalse = 2, kExprTrue = 3 };

struct SwitchLegs {
  uint32_t entry = 0, exit1 = 0, exit2 = 0, exit3 = 0;
};

struct SwitchElement {
  int x = 0, y = 0, level = 0;
  int32_t number = 0;
  int type = kSwitchManual;
  int index = 0;  // 0 simple switch; 1..4 crossing sub-elements
  uint32_t entry = 0;
  std::array<uint32_t, 3> exits{};  // exits[2] == 0: two-way switch
  int32_t form = 0;
  std::array<int32_t, 3> limitFacing{}, limitTrailing{};
  // Counting and random.
  std::array<int32_t, 3> weights{};
  int32_t counter = 0;  // counting: counter; random: current draw
  std::array<uint32_t, 3> resetTime{};
  std::array<uint16_t, 3> resetValue{};
  // By category: per exit the category masks of groups 1..3 and the state mask.
  std::array<std::array<uint32_t, 4>, 3> groups{};
  // By signal state.
  std::array<std::vector<uint32_t>, 3> expressions;
  uint8_t conflict = 0;
  // By rule lists.
  uint32_t decision = 0;
  std::array<RuleWords, 3> rules;
  std::array<std::vector<uint32_t>, 3> depotTargets;  // (depot, track) pairs

  bool threeWay() const { return exits[2] != 0; }
  int32_t weightSum() const { return weights[0] + weights[1] + weights[2]; }
};

// The switch kind of a cell word: 0 no switch; 1 two-/three-way
// (symbols 48..87), 2 three-way (472..495), 3, 4, 5 crossing switches.
int switchCellKind(uint16_t word);
// The allowed form range of a switch cell word ({0, -1} for no switch).
void switchFormRange(uint16_t word, int& lo, int& hi);
// The default legs of a switch cell word (all 0 for no switch).
SwitchLegs defaultSwitchLegs(uint16_t word);

// The user's answer in the decision dialog of trains under manual switching.
struct ManualSwitchChoice {
  enum Kind { Exit, EndManualControl, StopAsking, Pause } kind = Exit;
  int exit = 0;  // 1..3 chosen; 0 = the computed exit
};
struct ManualSwitchQuestion {
  const SwitchElement* element = nullptr;
  int computedExit = 1;
  const TrainFilter* train = nullptr;
};

// Texts and names the text forms need beyond the rule lists.
struct SwitchTextContext {
  const RuleTextContext& rules;
  // Expression of installation numbers <-> text (the signals module).
  std::function<std::u16string(const std::vector<uint32_t>&)> expressionText;
  // 0 read, else the refusing message number.
  std::function<int(std::u16string_view, std::vector<uint32_t>&)> readExpression;
};

// Depot target lists in text: names with ":track" (name alone for any
// track), separated by ", ". Reading skips items it cannot resolve; false
// when the text holds more than 750 pairs or is longer than 4000 units.
std::u16string switchDepotTargetsText(const std::vector<uint32_t>& pairs, const Depots* depots);
bool readSwitchDepotTargets(std::u16string_view text, const Depots* depots, std::vector<uint32_t>& out);

class Switches : public InstallationKind, public CellObjects, public SwitchAnswers {
 public:
  Switches(World& world, const InstallationHooks& hooks);
  ~Switches() override;
  Switches(const Switches&) = delete;
  Switches& operator=(const Switches&) = delete;

  // ---- hooks the owner fills ----
  // Evaluates a signal condition expression: kExprTrue, kExprFalse or 0.
  std::function<int(const std::vector<uint32_t>& tokens)> evaluate;
  // Every train whose reserved path passes the cell gives it up.
  std::function<void(int x, int y, int level)> releaseThrough;
  // The decision dialog for trains under manual switching; unset: the
  // computed exit. Runs inside the clock step (see manualDialogOpen).
  std::function<ManualSwitchChoice(const ManualSwitchQuestion&)> askManual;
  // Changes the deciding train's flags (clear, then set) after the user
  // ended manual control or stopped the questions.
  std::function<void(uint32_t clear, uint32_t set)> changeTrainFlags;
  // Pauses the simulation (the user chose pause in the decision dialog).
  std::function<void()> pauseSimulation;
  // Removes what else stands on a cell that gets a switch (a reversing point).
  std::function<void(int x, int y, int level)> clearOtherObjects;
  // Whether the decision dialog is open: the idle step must not tick the
  // clock meanwhile.
  bool manualDialogOpen() const { return dialogOpen_; }
  // The form new switches take (option BauformWei, then the last one chosen).
  int defaultForm = 0;
  // Expressions of signal installation numbers <-> text (the signals
  // module), for the copies and the list export.
  std::function<std::u16string(const std::vector<uint32_t>&)> expressionText;
  std::function<int(std::u16string_view, std::vector<uint32_t>&)> readExpression;
  SwitchTextContext textContext(const RuleTextContext& rules) const { return {rules, expressionText, readExpression}; }

  World& world() { return world_; }

  // ---- records ----
  void clear();
  size_t size() const override { return list_.size(); }
  const std::vector<std::unique_ptr<SwitchElement>>& elements() const { return list_; }
  // index -1 matches any index.
  const SwitchElement* find(int x, int y, int level, int index) const;
  SwitchElement* find(int x, int y, int level, int index);
  int32_t nextFreeNumber() const;

  // ---- decisions (answer bits above) ----
  uint32_t decideFacing(const TrainFilter& t, int x, int y, int level, int32_t& limit);
  uint32_t lookAheadFacing(const TrainFilter& t, int x, int y, int level, bool remember, int32_t& limit);
  uint32_t decideCrossing(const TrainFilter& t, int x, int y, int level, unsigned motion, int32_t& limit);
  uint32_t lookAheadCrossing(const TrainFilter& t, int x, int y, int level, unsigned motion, bool remember,
                             int32_t& limit);
  int32_t trailingLimit(int x, int y, int level, unsigned motion) const;
  int displayState(int x, int y, int level) const;
  bool look(int x, int y, int level, uint16_t word, CellLook& look) const override;
  const CellObjects* cellObjects() const override { return this; }

  // The clock's per-minute step with the current time word.
  void minuteStep(uint32_t now);
  void addClockSteps(ClockSchedule& schedule, const Clock& clock) override;
  // A train gave up its route through the cell: remembered decisions go.
  void forgetAt(int x, int y, int level);

  // ---- the answers to trains (cell kinds 2, 4 and 5) ----
  int32_t switchTrailing(int x, int y, int level, unsigned dirBit, const TrainFilter& f) override;
  uint32_t switchFacing(int x, int y, int level, int kind, unsigned dirBit, const TrainFilter& f,
                        int32_t& limit) override;
  uint32_t switchLookAhead(int x, int y, int level, int kind, unsigned dirBit, const TrainFilter& f, bool remember,
                           int32_t& limit) override;
  void forgetRoute(int x, int y, int level) override { forgetAt(x, y, level); }

  // ---- editing (0 = done) ----
  int create(int x, int y, int level, int form, const SwitchLegs& legs, int32_t number, int type, int index);
  int setCounting(int x, int y, int level, int index, const std::array<int32_t, 3>& weights,
                  const std::array<uint32_t, 3>& resetTimes, const std::array<uint16_t, 3>& resetValues,
                  int32_t passed);
  int setRandom(int x, int y, int level, int index, const std::array<int32_t, 3>& weights);
  int setCategory(int x, int y, int level, int index, const std::array<std::array<uint32_t, 4>, 3>& groups);
  int setSignalState(int x, int y, int level, int index, const std::array<std::vector<uint32_t>, 3>& expressions,
                     uint8_t conflict);
  int setRuleLists(int x, int y, int level, int index, const std::array<RuleWords, 3>& rules,
                   const std::array<std::vector<uint32_t>, 3>& depotTargets);
  int setLegsAndIndex(int x, int y, int level, int oldIndex, int newIndex, const SwitchLegs& legs);
  int setType(int x, int y, int level, int index, int type);
  int setLimits(int x, int y, int level, int index, const std::array<int32_t, 3>& facing,
                const std::array<int32_t, 3>& trailing);
  int setForm(int x, int y, int level, int form);
  int renumberCell(int x, int y, int level, int32_t number);
  int remove(int x, int y, int level, int index);
  // A fixed switch (one element per entry of a crossing) in the default
  // form on a newly built cell.
  int createDefault(int x, int y, int level, uint16_t word) override;
  // Removes every element of the cell.
  void removeAt(int x, int y, int level) override;
  // The number of elements removed.
  int removeInBox(const CopyBox& box) override;
  // Always 0: the elements move wherever the cells go.
  int moveInBox(const CopyBox& box, int dx, int dy, int dlevel) override;
  // Positions through a caller's transform (the legs stay).
  void transformInArea(const CopyBox& box, const std::function<void(int&, int&, int&)>& f);

  // ---- maintenance and usage ----
  void removeLine(uint32_t line) override;
  void renumberLine(uint32_t oldLine, uint32_t newLine) override;
  void removeDepot(uint16_t depot, uint16_t track) override;  // track 0: every track
  void renumberDepot(uint16_t depot, uint16_t oldTrack, uint16_t newTrack);
  void renumberDepotId(uint16_t oldId, uint16_t newId);
  // Replaces an installation number in every expression (0 deletes it).
  void renumberInstallation(uint32_t oldNumber, uint32_t newNumber);
  // Elements per control type: manual, fixed, rule lists, counting,
  // random, category, signal state.
  std::array<int, 7> countPerType() const;
  // Cells per kind: two-way, three-way, crossing kinds 5, 3, 4.
  std::array<int, 5> countPerCellKind() const;
  int countUsingLine(uint32_t line) const;
  // The first rule-list switch after (x, y, level) in list order inside the
  // box that refers to the line; null when none.
  const SwitchElement* nextUsingLine(uint32_t line, const CopyBox& box, const SwitchElement* after) const;
  int countUsingInstallation(uint32_t number) const;

  // ---- file and clipboard ----
  LayoutSection section() override;
  int writeSection(WriteSlot& w) const;
  int readSection(ReadSlot& r, int version);
  int afterLoad(int version) override;
  // Clipboard block; 0 written, else the number of the text that explains
  // the refusal (a list too long for its line), with the switch named in
  // `which` (its number and position); nothing is appended then.
  int writeCopyBlock(const CopyBox& box, const SwitchTextContext& ctx, std::vector<std::u16string>& out,
                     std::u16string* which = nullptr) const;
  // Refused: some element not created or some rule-list data not stored;
  // damaged: a malformed line (the block ends there).
  CopyRead readCopyBlock(PasteLines& in, int dx, int dy, int dlevel, const SwitchTextContext& ctx);
  // Block "WEI" with the texts of textContext.
  std::vector<std::u16string_view> copyTags() const override { return {u"WEI"}; }
  int writeCopyBlock(std::u16string_view tag, const CopyBox& box, const RuleTextContext& rules,
                     std::vector<std::u16string>& out, std::u16string& why) const override;
  CopyRead readCopyBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel,
                         const RuleTextContext& rules) override;
  void rulesInBox(const CopyBox& box, std::vector<const RuleWords*>& out) const override;
  // The signal installations that signal-state switches inside the box name.
  std::set<uint32_t> installationsNamedIn(const CopyBox& box) const;
  // Settings copy of a rule-list switch: seven lines (rule lists 1..3,
  // depot target lists 4..6, the type); empty when a list is too long.
  std::vector<std::u16string> settingsLines(const SwitchElement& e, const SwitchTextContext& ctx) const;
  // Applies pasted settings lines to the element's lists by position; lines
  // that do not parse are skipped. 0 stored, 1 nothing usable, 3 other type.
  int pasteSettings(int x, int y, int level, int index, const std::vector<std::u16string>& lines,
                    const SwitchTextContext& ctx);
  // The list export table (lines end with CR LF). infoText: the info point
  // text of a cell (empty: none), asked only when withTexts is set.
  std::u16string listTable(const TextSource& texts, const SwitchTextContext& ctx, bool withTexts,
                           const std::function<std::u16string(int, int, int)>& infoText) const;
  // The export table (bit 0x20) with the texts of textContext.
  uint32_t exportBits() const override { return 0x20; }
  std::u16string listTable(const KindListContext& c) const override;

  const char* dumpName() const override { return "switches"; }
  std::string dumpJson() const override;
  std::string checkInvariants() const override;

 private:
  struct Choice {
    int exit = 0;  // 1..3; 0 no exit
    bool final = true;
  };
  Choice choose(SwitchElement& e, const TrainFilter& t, bool advance, int rememberMode);
  uint32_t answer(SwitchElement& e, const TrainFilter& t, bool decide, int rememberMode, bool crossing, int32_t& limit);
  void insertSorted(std::unique_ptr<SwitchElement> e);
  void link(SwitchElement* e);
  void unlink(SwitchElement* e);
  void sortList();
  void rebuildIndex();
  bool numberUsedElsewhere(int32_t number, int x, int y, int level) const;
  bool exitAllowed(const SwitchElement& e, int type) const;
  void normalise(SwitchElement& e) const;
  void changed(const SwitchElement& e);
  int readElement(ReadSlot& r, int version, std::unique_ptr<SwitchElement>& out, bool& keep);

  World& world_;
  const InstallationHooks& hooks_;
  std::vector<std::unique_ptr<SwitchElement>> list_;  // ascending (number, index)
  std::array<std::vector<SwitchElement*>, 256> chains_;
  bool dialogOpen_ = false;
  const SwitchElement* lastIndex1_ = nullptr;  // while reading
};

}  // namespace velk
