// Stops: cells where trains halt for passengers or goods. A stop decides
// for a train that reaches it whether the train halts, how long it dwells
// (a weighted draw from its dwell list, or the train's own dwell range) and
// which speed limit it takes on, and names the signal element that governs
// the departure. The module keeps the records with their position index,
// the "HSTP" file section, the "HST_A" clipboard block, the list-export
// table and the display state of stop cells.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/sources.h"
#include "installations/rules/installation_hooks.h"
#include "installations/rules/record_kind.h"
#include "installations/rules/rule_list.h"
#include "layout/world.h"
#include "trains/copy_blocks.h"
#include "trains/installation_port.h"

namespace velk {

class TextSource;

// Flags of a stop.
enum : uint32_t {
  kStopCloseUpHalted = 0x01,  // trains close up behind a train halted here
  kStopCloseUpAll = 0x02,     // ... also behind trains that closed up themselves
  kStopStateTrains = 0x04,    // for trains in state 0x0400
  kStopDepotRuns = 0x08,      // for trains heading for a depot
  kStopHasLimit = 0x10,
  kStopHasDwells = 0x20,
  kStopOtherGroups = 0x40,  // trains of category groups other than 1 stop
  kStopRulesOnly = 0x80,    // only trains matching the rule list stop
  kStopRulesNot = 0x100,    // trains matching the rule list do not stop
  kStopHidden = 0x200,
};

constexpr size_t kMaxStops = 40000;
constexpr size_t kMaxDwellPairs = 50;
constexpr int kMaxDwellSeconds = 960;
constexpr int kMaxDwellWeight = 100;
constexpr int32_t kMaxStopLimit = 600000;  // 600 km/h in the train speed unit

struct DwellPair {
  uint16_t seconds = 0;  // 0 .. 960
  uint16_t weight = 1;   // 1 .. 100
  bool operator==(const DwellPair&) const = default;
};

struct Stop {
  int x = 0, y = 0, level = 0;
  uint32_t categories = 0;  // group-1 trains of category k stop with bit k-1
  uint32_t flags = 0;
  uint16_t directions = 0;       // direction bits of the motions the stop acts for
  int32_t limit = 0;             // with kStopHasLimit, 0 .. 600000
  uint32_t departureSignal = 0;  // signal element number, 0 none
  uint32_t form = 0;
  RuleWords rules;                // with kStopRulesOnly or kStopRulesNot
  std::vector<DwellPair> dwells;  // with kStopHasDwells
  bool operator==(const Stop&) const = default;
};

// Whether a cell word (as stored, reservation mark allowed) is a stop cell.
bool isStopCell(uint16_t word);
// The forms a stop on a cell word may take: 0 .. 16, only 2 in the band
// 6144 .. 8191.
void stopFormRange(uint16_t word, uint32_t& lo, uint32_t& hi);

// Checks of a record's lists: the dwell list (count, ranges, distinct
// times) and, with a rule flag, the rule words.
bool validDwells(const std::vector<DwellPair>& dwells);

class Stops : public RecordKind<Stop> {
 public:
  Stops(World& world, const InstallationHooks& hooks);

  // Options of the program: "AnzHst=A" shows hidden stops like all others;
  // the form of new stops ("BauformHst").
  struct Settings {
    bool showHidden = false;
    uint32_t buildForm = 0;
  };
  Settings settings;

  // The signals module answers the departure query of a signal element
  // (0/1 go, 2 go with a limit, 3 go with a speed to keep, 5 wait, 12
  // contact); unset, every stop answers 11 (no signal).
  std::function<int(uint32_t signal, unsigned dirBit, const TrainFilter&, int32_t& speed)> departureSignal;
  // Whether a number names a signal element that can govern a departure
  // (main, combined or level-crossing). Unset: every number is kept.
  std::function<bool(uint32_t signal)> departureSignalValid;

  // The records in list order.
  const std::vector<Stop>& stops() const { return list_; }

  // ---- train movement ----
  // True when a stop is on the cell. `dwell`: 0 the train does not stop,
  // -1 it stops for its own dwell time, else seconds; `limit` the speed
  // limit it takes on, -1 none (also whenever it does not stop).
  bool stop(int x, int y, int level, unsigned dirBit, const TrainFilter& train, int32_t& dwell, int32_t& limit) const;
  // Whether a train that comes to stand behind a train halted at this stop
  // halts here as well: with flag 0x01 or 0x02 behind a train that halted
  // at the stop, behind one that itself halted by closing up only with 0x02.
  bool closeUp(int x, int y, int level, bool behindClosedUp) const;
  // The departure answer of the stop's signal; 11 without stop or signal.
  int departure(int x, int y, int level, unsigned dirBit, const TrainFilter& train, int32_t& speed) const;

  // ---- display ----
  // The stop's form; 2 when the cell has no stop; a hidden stop 101 (forms
  // 1..9, 14..16) or 100 unless settings.showHidden.
  int displayState(int x, int y, int level) const;
  bool look(int x, int y, int level, uint16_t word, CellLook& look) const override;

  // ---- editing (each change marks the layout modified) ----
  // Creates the stop, or changes the stop on that cell: 0 done, 1 the list
  // is full, 2 the cell is no stop cell or out of range, 3 the record is
  // invalid (form, dwell list, rule words, limit).
  int create(const Stop& s);
  // A stop with the build form on a newly built stop cell.
  int createDefault(int x, int y, int level, uint16_t word) override;
  // A signal element was deleted or can no longer govern a departure.
  void dropSignal(uint32_t number);

  // ---- file ----
  // Section "HSTP" (error base 100).
  LayoutSection section() override { return recordSection("HSTP", 100); }
  int writeSection(WriteSlot& w) const override;
  // After every section is read: drops stops that stand on no stop cell and
  // departure references to elements that cannot govern one. Returns 0.
  int afterLoad(int version) override;

  // ---- clipboard ----
  std::vector<std::u16string_view> copyTags() const override { return {u"HST"}; }
  int writeCopyBlock(std::u16string_view tag, const CopyBox& box, const RuleTextContext& rules,
                     std::vector<std::u16string>& out, std::u16string& why) const override;
  // The cursor stands on "HST_A". Refused: a stop could not be created (its
  // cell was emptied); damaged: a line is neither a stop line nor "HST_E".
  CopyRead readCopyBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel,
                         const RuleTextContext& rules) override;

  // ---- reports ----
  // The stops table of the list export (bit 0x800).
  uint32_t exportBits() const override { return 0x800; }
  std::u16string listTable(const KindListContext& c) const override;
  const char* dumpName() const override { return "stops"; }
  std::string dumpJson() const override;
  std::string checkInvariants() const override;

 private:
  int readRecords(ReadSlot& r, int version) override;
  int ruleLists(Stop& s, RuleWords* out[2]) const override;
  // 0 or 3: the record's values are within their ranges.
  static int validate(const Stop& s);
};

}  // namespace velk
