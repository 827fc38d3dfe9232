// The track installations of a layout as one object: switches, signals,
// stops, speed limits and buffer stops, tied to each other (signals decide
// switches of the signal-state type and stops' departures), to the trains
// (the answers train movement asks for, releasing reservations, writing
// under trains) and to the clock (timers, resets, countdowns). One object
// per World, made by its module maker; it replaces the placeholder file
// sections of its kinds and answers the area copy blocks.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installations/changers/changers.h"
#include "installations/reversing/reversing.h"
#include "installations/rules/installation_hooks.h"
#include "installations/rules/installation_kind.h"
#include "installations/rules/rule_list.h"
#include "installations/signals/signals.h"
#include "installations/soundpoints/soundpoints.h"
#include "installations/speed/speed.h"
#include "installations/stops/stops.h"
#include "installations/switches/switches.h"
#include "installations/timepoints/timepoints.h"
#include "layout/world.h"
#include "sim/time_text.h"
#include "trains/installation_port.h"

namespace velk {

class Clock;
class LogPoints;
class Messages;
class TrainSystem;
struct Train;

// A line of the state-change trace: the clock tick and the text.
struct InstallationEvent {
  uint64_t tick = 0;
  std::string text;
};

class Installations : public WorldModule,
                      public StopAnswers,
                      public TimePointAnswers,
                      public PlaceAnswers,
                      public InstallationClock {
 public:
  explicit Installations(World& world);
  ~Installations() override;
  Installations(const Installations&) = delete;
  Installations& operator=(const Installations&) = delete;

  World& world;
  // The layout's trains (null in a world without them).
  TrainSystem* trains() const { return trains_; }

  InstallationHooks hooks;
  Signals signals;
  Switches switches;
  Stops stops;
  SpeedLimits speedLimits;
  BufferStops bufferStops;
  TimePoints timePoints;
  TrainChangers changers;
  ReversingPoints points;  // reversing points
  SoundPoints soundPoints;
  // Time texts of the rule lists and schedules (the program sets its
  // separators from the options).
  TimeText timeText;

  // The layout's log points (set when they join the World after the
  // installations; null without them): places of the graphic timetable.
  const LogPoints* logPoints = nullptr;

  // A cell's look changed: the program redraws it in its views.
  std::function<void(int x, int y, int level)> redrawCell;
  // The trace of state changes, kept while traceEvents is on.
  bool traceEvents = false;
  std::vector<InstallationEvent> events;

  // The rule-list text forms with this layout's lines and depots; with
  // messages for dialogs, without for pastes.
  RuleTextContext ruleText(Messages* messages = nullptr) const;
  SwitchTextContext switchText(const RuleTextContext& rules) const;

  // --- building ---
  // Creates default objects for the installations a newly built word
  // carries (kinds as installationsOf bits): 0 done, else the failing
  // kind's result.
  int createDefaults(unsigned kinds, int x, int y, int level, uint16_t word);
  // Removes the objects of the kinds at the cell.
  void removeObjects(unsigned kinds, int x, int y, int level);
  // Deletes or moves the objects in a box (block delete, cut, moves).
  void deleteInBox(const CopyBox& box);
  void moveInBox(const CopyBox& box, int dx, int dy, int dlevel);

  // --- line and depot maintenance ---
  void lineRemoved(uint32_t line);
  void lineRenumbered(uint32_t oldLine, uint32_t newLine);
  void depotTrackRemoved(uint16_t depot, uint16_t track);

  // --- checks ---
  // Empty when every module is consistent, else the first fault.
  std::string checkInvariants() const override;
  size_t objectCount() const;

  // --- WorldModule ---
  const char* dumpName() const override { return "installations"; }
  std::string dumpJson() const override;
  std::vector<std::string> editSections() const override;
  void deleteAreaObjects(const int* box) override;
  int createCellObjects(int x, int y, int level, uint16_t word) override;
  std::vector<uint32_t> linesUsedIn(const int* box) const override;
  void pasteFinished() override;
  std::u16string listTables(uint32_t bits, const TextSource& texts) const override;
  void traceStateChanges(bool on) override { traceEvents = on; }
  std::vector<std::pair<uint64_t, std::string>> stateChanges() const override;
  int writeAreaBlock(std::u16string_view tag, const int* box, std::vector<std::u16string>& out,
                     std::u16string& why) const override;
  int readAreaBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel) override;

  // --- the answers to trains ---
  // The table the trains ask through: each kind answers for its cells;
  // the questions that stops and time points share, the time points' and
  // the names of places are answered here.
  InstallationAnswers answers();
  void attachClock(Clock& clock) override;
  bool stop(int x, int y, int level, unsigned dirBit, const TrainFilter& f, int32_t& dwell, int32_t& limit) override;
  int departure(int x, int y, int level, unsigned dirBit, const TrainFilter& f, int32_t& speed) override;
  bool closeUp(int x, int y, int level, bool behindClosedUp) override;
  uint32_t timePointArrival(int x, int y, int level, bool lookAhead, unsigned dirBit, TrainAttrs& a, int32_t& limit,
                            uint32_t& slot) override;
  int timePointLeft(int x, int y, int level) override;
  void timePointSlots(int x, int y, int level, uint32_t now, int32_t horizon, std::vector<int32_t>& ahead) override;
  std::u16string placeName(int x, int y, int level) override;
  bool logPointAt(int x, int y, int level) override;

  // The looks of the kinds' cells in the order the views ask them.
  std::vector<const CellObjects*> cellLooks() const;

 private:
  // A kind, the installation bit of the cell words that carry it (0 none)
  // and its section's tag.
  struct KindEntry {
    InstallationKind* kind = nullptr;
    unsigned bit = 0;
    std::string sectionTag;
  };
  void addKind(InstallationKind& kind, unsigned bit);
  // The kinds given in this order, the others after them in file order.
  std::vector<const KindEntry*> inOrder(std::initializer_list<const InstallationKind*> order) const;
  void orderKinds();
  InstallationKind* kindWithBlock(std::u16string_view tag) const;
  void installSections();
  void wireModules();

  // The kinds in file order: sections, box deletes and moves, copy blocks,
  // clock steps. The other jobs run in orders of their own.
  std::vector<KindEntry> kinds_;
  struct Orders {
    // dump: the dump, checks, line and depot maintenance; build / remove:
    // the objects of a built or cleared cell; list: the list export;
    // views: the cell looks; edit: the sections undo records.
    std::vector<const KindEntry*> dump, build, remove, list, views, edit;
  } orders_;
  TrainSystem* trains_ = nullptr;
  Clock* clock_ = nullptr;
  InstallationTexts depotTexts_;  // depot exit conditions and lists in copies
 public:
  // Depot target lists of reversing points as text, for copies and pastes
  // (a paste refuses a list that does not read as it stands; the dialog
  // has a reader of its own that shows what it cannot read).
  DepotListTexts depotPairTexts;
};

// The installations attached to a World by their module maker, or null.
Installations* installationsOf(World& world);
const Installations* installationsOf(const World& world);

// Whether a command about installations can be chosen now: the lists of
// signal elements (426) and of switches (427) and their searches (328,
// 329) when such objects exist; the list of signal installations (425)
// always. Nothing for any other command.
std::optional<bool> installationCommandEnabled(const Installations& inst, int command);

// Makes every World created from now on carry trains, installations and
// log points.
void attachInstallationsToEveryWorld();

// What the log writes for an installation a train under manual control
// passes on the cell; empty when the cell has none.
std::u16string describeForLog(const Installations& inst, const Train& t, int x, int y, int level);
// Makes every World carry log points after its installations, and gives
// velk-cli simulate its log.
void attachLogPoints();
// Lets the runs of `velk-cli simulate` carry the train sounds (silently).
void attachRunSoundsToSimulate();

}  // namespace velk
