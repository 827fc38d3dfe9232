// Time points: named groups of up to eight places where trains are held
// and let go at scheduled clock times, one train per scheduled time, in the
// order in which they arrived. A scheduled time with no train waiting is
// kept in the point's queue, so that a late train may leave at once. The
// module answers train movement (arrivals and departures), runs the
// per-second releases, and keeps the records with their position index, the
// "TKTP" file section, the "TP_A" clipboard block, the settings copy, the
// list-export table and the display state of time-point cells.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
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

class TextSource;
class TimeText;

// Flags of a time point.
enum : uint32_t {
  kTpPassHalt = 0x0001,       // a train that is not held halts as at a stop, no close-up
  kTpNoMissedEvent = 0x0004,  // no status event 13 for missed departures
  kTpNoEvent26 = 0x0008,      // a train taking a queued slot reports no event 26
  kTpHasLimit = 0x0010,
  kTpPassCloseUp = 0x0020,     // ... halts with close-up behind halted trains
  kTpPassCloseUpAll = 0x0040,  // ... halts with close-up also behind closed-up trains
  kTpQueuedPass = 0x0080,      // a train taking a queued slot passes without halting
  kTpDwellFromArrival = 0x0100,
  kTpMarkReleased = 0x0200,  // released trains get train flag 0x80000; depot runs answered 66
};

// Bits of the arrival answer word.
enum : uint32_t {
  kTpAnswerHeld = 1,
  kTpAnswerHalt = 2,       // halt as at a stop (3 and 4: with close-up)
  kTpAnswerQueued = 0x10,  // a queued slot was taken
  kTpAnswerEvent26 = 0x20,
  kTpAnswerMark = 0x40,  // set train flag 0x80000
};

constexpr size_t kMaxTimePoints = 20000;
constexpr size_t kMaxTpPlaces = 8;
constexpr size_t kMaxTpQueue = 60;
constexpr size_t kMaxTpName = 16;
constexpr size_t kTpResets = 6;
constexpr int32_t kMaxTpLimit = 600000;
constexpr uint32_t kTpSecondSort = 0x10000000;  // queue entry of a second-sort time

// One place of a time point: a cell where a train can be held.
struct TpPlace {
  int x = 0, y = 0, level = 0;
  uint32_t directions = 0;  // direction bits of the motions the place acts for
  uint32_t form = 0;
  // The held train as it arrived, before the rule's actions changed it:
  // the rule check matches these values.
  uint32_t line = 0;  // effective line
  uint32_t number = 0;
  uint32_t category = 0, categoryGroup = 0, flags2 = 0, flags = 0;
  uint32_t arrival = 0;  // (day << 24) | (hour << 16) | (minute << 8) | second
  uint32_t order = 0;    // 1 = waited longest; 0 = no train held here
  uint32_t departureSignal = 0;
  bool holds() const { return order != 0; }
  TrainFilter heldFilter() const;
  bool operator==(const TpPlace&) const = default;
};

struct TimePoint {
  uint32_t number = 0;
  uint32_t flags = 0;
  std::u16string name;
  int32_t limit = 0;  // with kTpHasLimit: 1 .. 600000
  RuleWords rules;
  ScheduleBytes schedule;       // empty = never
  uint32_t nextRelease = 0;     // time word of the next scheduled time, 0 none
  int nextSort = 0;             // its sort, 1 or 2
  std::vector<uint32_t> queue;  // missed departures: second of day | kTpSecondSort
  uint16_t capacity = 0;
  std::array<uint32_t, kTpResets> resets{};  // time words, 0 = none
  std::vector<TpPlace> places;
  size_t heldCount() const;
  bool operator==(const TimePoint&) const = default;
};

// Whether a cell word (as stored, reservation mark allowed) is a time-point cell.
bool isTimePointCell(uint16_t word);
// The forms a place on a cell word may take: 0 .. 18, only 2 in the band 6144 .. 8191.
void timePointFormRange(uint16_t word, uint32_t& lo, uint32_t& hi);
// A reset time as stored: day mask 0 becomes every day, 24:00 becomes 0:00
// of the following day. False when hour, minute or second is out of range.
bool normalizeResetTime(uint32_t& t);
// Whether a name can be a time point's name: 1 .. 16 characters, none of
// them a control character or a double quote. 0 valid, 2 unreadable, 3 too long.
int checkTimePointName(std::u16string_view name);

// A schedule in the list export's form: per day block its day names, then
// one line per hour entry ("%2u-%2u: " or "   %2u: " and the times), text
// 21720 for a block without hours.
std::u16string scheduleListText(const ScheduleBytes& s, const TextSource& texts, const TimeText& time);

// What a create or update of a place gives.
struct TpPlaceValues {
  int x = 0, y = 0, level = 0;
  std::u16string name;
  uint16_t capacity = 0;
  // How many missed departures the queue keeps (the first ones, those a
  // train takes next); -1 keeps them all. It never grows the queue.
  int32_t queueLength = -1;
  std::array<uint32_t, kTpResets> resets{};
  int32_t limit = 0;
  RuleWords rules;
  ScheduleBytes schedule;
  uint32_t flags = 0;
  uint32_t directions = 0;
  uint32_t form = 0;
  uint32_t departureSignal = 0;
};

// The settings copy (data type T lines): the name, the rule list, the
// settings line, 7 x 24 hour lines of departures, an empty line.
std::vector<std::u16string> timePointSettingsLines(const TpPlaceValues& v, size_t queueLength,
                                                   std::u16string_view signal, const RuleTextContext& rules);
// Reads a settings line of a type T copy: flags, queue length, capacity,
// reset times, speed limit and the departure signal's name. False when it
// does not parse or its queue does not fit its capacity.
bool readTimePointSettingsLine(std::u16string_view line, TpPlaceValues& v, std::u16string& signal);

class TimePoints : public InstallationKind, public CellObjects {
 public:
  TimePoints(World& world, const InstallationHooks& hooks);

  // The form of new places ("BauformTp").
  uint32_t buildForm = 0;

  // Lets the train held at a place go (the train module): `elapsed` is the
  // time since the train arrived when its own dwell counts from there,
  // else -1; `mark` gives the train flag 0x80000. False when no held train
  // stands there. A train that cannot leave yet waits in the halt queue.
  // `scheduled` is the second of the day of the scheduled time that lets it
  // go, -1 when it goes otherwise.
  std::function<bool(int x, int y, int level, int32_t elapsed, bool mark, int32_t scheduled)> releaseTrain;
  // The signals module answers the departure query of a signal element;
  // unset, every place answers 11 (no signal).
  std::function<int(uint32_t signal, unsigned dirBit, const TrainFilter&, int32_t& speed)> departureSignal;
  // Whether a number names a signal element that can govern a departure.
  std::function<bool(uint32_t signal)> departureSignalValid;
  // Free numbers and depot tracks for the rule actions.
  RuleActionContext actions;

  void clear();
  size_t size() const override { return list_.size(); }
  const std::vector<TimePoint>& points() const { return list_; }
  const TimePoint* find(std::u16string_view name) const;
  // The point and place on a cell, null when none.
  const TimePoint* pointAt(int x, int y, int level) const;
  const TpPlace* placeAt(int x, int y, int level) const;
  // The cell's symbol word (reservation mark removed).
  uint16_t cellWordAt(int x, int y, int level) const { return world_.grid.symbol(x, y, level); }

  // ---- train movement ----
  // The arrival answer word; `train` gets the matching rule's actions;
  // `limit` the speed limit (-1 none); `slot` the queue entry taken (0 none).
  uint32_t arrival(int x, int y, int level, bool lookAhead, unsigned dirBit, TrainAttrs& train, int32_t& limit,
                   uint32_t* slot = nullptr);
  // The train left the place: 1 / 0 by flag 0x0200, -1 no place, -2 no train held.
  int departure(int x, int y, int level);
  // The departure signal's answer for a train halted or released here; 11 none.
  int departureAnswer(int x, int y, int level, unsigned dirBit, const TrainFilter& train, int32_t& speed) const;
  // Whether a train that comes to stand behind a train halted here halts
  // as well (answers 3 and 4 of a point).
  bool closeUp(int x, int y, int level, bool behindClosedUp) const;
  // For a held train, the time word at which it is expected to leave: the
  // k-th next scheduled time for arrival order k, less the queued slots; 0
  // when none is known.
  uint32_t departureEstimate(int x, int y, int level) const;

  // ---- clock ----
  // Every simulated second, with the current time word.
  void perSecond(uint32_t now);
  void perSecond() { perSecond(hooks_.timeNow()); }
  // After the clock was set: the next release times are computed anew.
  void clockSet();
  // The step every second and the reset when the clock is set; the times
  // are computed anew at once (a layout read before the clock came was
  // computed from no time at all).
  void addClockSteps(ClockSchedule& schedule, const Clock& clock) override;

  // ---- display ----
  int displayState(int x, int y, int level) const;
  bool look(int x, int y, int level, uint16_t word, CellLook& look) const override;
  const CellObjects* cellObjects() const override { return this; }

  // ---- editing (each change marks the layout modified) ----
  // Creates or updates the place on the cell as a place of the named point
  // (created when no point has that name): 0 done; 2 the name does not
  // parse, 3 it is too long; 7 capacity above 60; 5 capacity below the
  // queue length; 6 a reset time out of range; 8 speed limit out of range;
  // 15 the point has eight places; 10 20000 points exist; 12 the cell is no
  // time-point cell; 13 invalid rule words or schedule.
  int createPlace(const TpPlaceValues& v);
  // A new place on a freshly built cell as the only place of a new point
  // named "TP_%05u" by its number, for every direction, in the build form:
  // results as createPlace.
  int createDefault(int x, int y, int level, uint16_t word = 0) override;
  // 0 deleted, 1 no place there. A point without places is deleted.
  int removePlace(int x, int y, int level);
  void removeAt(int x, int y, int level) override { removePlace(x, y, level); }
  int removeInBox(const CopyBox& box) override;
  // 0 done, 1 a target lies outside the grid (nothing moved).
  int moveInBox(const CopyBox& box, int dx, int dy, int dlevel) override;
  // Renames a whole point: 0 done, 1 no such point, 2/3 the name, 4 another
  // point has that name.
  int renamePoint(std::u16string_view oldName, std::u16string_view newName);
  void dropSignal(uint32_t number);

  // ---- line and depot maintenance of the rule lists ----
  int countLine(uint32_t line) const;
  int findLine(uint32_t line, size_t from) const;
  void removeLine(uint32_t line) override;
  void renumberLine(uint32_t oldLine, uint32_t newLine) override;
  void removeDepot(uint16_t depot, uint16_t track) override;
  void renumberDepot(uint16_t depot, uint16_t oldTrack, uint16_t newTrack);

  // ---- file ----
  // Section "TKTP" (error base 70).
  LayoutSection section() override;
  int writeSection(WriteSlot& w) const;
  int readSection(ReadSlot& r, int version);
  // Drops places on cells that are no time-point cells and departure
  // references that cannot govern one; computes the next release times.
  int afterLoad(int version) override;

  // ---- clipboard ----
  // A block "TP_A" .. "TP_E" for each place inside the box.
  std::vector<std::u16string_view> copyTags() const override { return {u"TP"}; }
  int writeCopyBlock(std::u16string_view tag, const CopyBox& box, const RuleTextContext& rules,
                     std::vector<std::u16string>& out, std::u16string& why) const override;
  // The cursor stands on "TP_A". Refused: a place could not be created (its
  // cell was emptied), or a schedule or rule list could not be stored;
  // damaged: a line is neither a place line nor "TP_E" (the paste ends).
  CopyRead readCopyBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel,
                         const RuleTextContext& rules) override;
  // After the blocks of a paste: the points named by the paste marker get
  // free copy names.
  void pasteFinished() override;
  // The rule lists of the points with a place inside the box.
  void rulesInBox(const CopyBox& box, std::vector<const RuleWords*>& out) const override;
  // The settings copy of the point on a cell (data type T lines).
  std::vector<std::u16string> settingsCopy(int x, int y, int level, const RuleTextContext& rules,
                                           const std::function<std::u16string(uint32_t)>& signalName) const;

  // ---- reports ----
  // The table of the list export (bit 0x10).
  uint32_t exportBits() const override { return 0x10; }
  std::u16string listTable(const KindListContext& c) const override;
  const char* dumpName() const override { return "time_points"; }
  std::string dumpJson() const override;
  std::string checkInvariants() const override;

 private:
  int readRecords(ReadSlot& r, int version);
  bool locate(int x, int y, int level, size_t& point, size_t& place) const;
  void rebuildIndex();
  void emptyPlace(TimePoint& p, size_t place);
  void letGo(TimePoint& p, size_t place);
  // Empties the place and lets its train go: false when no held train
  // stood there any more.
  bool releasePlace(TimePoint& p, size_t place, bool mark, uint32_t now, bool scheduled);
  void computeNext(TimePoint& p, uint32_t now) const;
  uint32_t missedLine(const TimePoint& p, uint32_t now) const;
  void redrawPoint(const TimePoint& p) const;
  uint32_t freeNumber() const;

  World& world_;
  const InstallationHooks& hooks_;
  std::vector<TimePoint> list_;
  // cell -> (point index << 8 | place index), chained by x
  std::array<std::vector<std::pair<uint64_t, uint32_t>>, 256> chains_;
};

}  // namespace velk
