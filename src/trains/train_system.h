// The trains of a layout: the train list and its state collections, the
// lines and depots, movement over the track grid, depot timetables, the
// user's train commands, the dispatcher messages, and the file sections of
// all of them. One object per World; it installs its file sections and the
// grid's saved-word hook when made and removes them when destroyed.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout/world.h"
#include "trains/copy_blocks.h"
#include "trains/depots.h"
#include "trains/dispatcher.h"
#include "trains/installation_port.h"
#include "trains/lines.h"
#include "trains/train.h"
#include "trains/train_observer.h"

namespace velk {

class Clock;
class VehicleLibrary;
struct FzgSection;

// The simulation's own random generator (drawing, animation and sound
// never use it): a 64-bit linear congruential generator, saved with the
// layout.
class SimRandom {
 public:
  void seed(uint64_t s) { state_ = s ^ 0x5DEECE66DULL; }
  uint64_t state() const { return state_; }
  void setState(uint64_t s) { state_ = s; }
  // 0..n-1 for n > 0.
  uint32_t next(uint32_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return n ? static_cast<uint32_t>((state_ >> 33) % n) : 0;
  }

 private:
  uint64_t state_ = 0x5DEECE66DULL;
};

// An intrusive list of trains linked through Train::prev/next.
struct TrainChain {
  Train* head = nullptr;
  Train* tail = nullptr;
  size_t size = 0;
  uint64_t version = 0;  // changes with every insertion and removal
  void pushFront(Train* t);
  void pushBack(Train* t);
  void insertBefore(Train* at, Train* t);
  void unlink(Train* t);
};

// Line usage counts.
struct LineUsage {
  int home = 0, storedAsHome = 0, homeRunningOther = 0, othersRunningThis = 0;
};

class TrainSystem : public WorldModule {
 public:
  explicit TrainSystem(World& world);
  ~TrainSystem() override;
  // The lines, depots and trains as JSON (velk-cli trains and dump).
  const char* dumpName() const override { return "trains"; }
  std::string dumpJson() const override;
  // Block delete: the dispatcher messages of the block go with it.
  void deleteAreaObjects(const int* box) override;
  TrainSystem(const TrainSystem&) = delete;
  TrainSystem& operator=(const TrainSystem&) = delete;

  World& world;
  LineTable lines;
  Depots depots;
  Dispatcher dispatcher;
  SimRandom random;

  // The text forms of the depot tracks' exit conditions and contact lists
  // in area copies (the signals provide them; null: not carried).
  const InstallationTexts* installationTexts = nullptr;

  // The installations' answers, one answerer per kind; an empty entry
  // answers "no element". They join the clock the trains are attached to.
  void setInstallations(const InstallationAnswers& answers);
  // One object answering everything (null: no installations).
  void setInstallations(InstallationPort* port) { setInstallations(port ? port->answers() : InstallationAnswers()); }
  const InstallationAnswers& installationAnswers() const { return ask_; }

  // --- the clock ---
  // Registers the train steps in the clock's schedule and takes its time
  // for timetables and messages. The handlers stay in the schedule: the
  // clock must not tick after this object is gone.
  void attachClock(Clock& clock);
  uint64_t ticks() const { return ticks_; }

  // --- trains and lookups ---
  const std::vector<std::unique_ptr<Train>>& trains() const { return trains_; }
  int trainCount() const { return static_cast<int>(trains_.size()); }
  size_t runningCount() const { return running_.size; }
  Train* find(uint32_t homeLine, int32_t number) const;
  // The train with that serial (Train::serial), or null.
  Train* bySerial(uint64_t serial) const;
  // The train covering the cell (found through the cell's train code and
  // the positions of that code's trains); entry gets the covering entry's
  // index.
  Train* trainAt(int x, int y, int level, int* entry = nullptr) const;
  Train* reservedBy(int x, int y, int level) const;
  // The cell's own word under a train, kCellEmpty when none covers it.
  uint16_t symbolUnderTrain(int x, int y, int level) const;
  // Replaces the word a train keeps for a covered cell (building under a
  // train). False when no train covers it.
  bool setSymbolUnderTrain(int x, int y, int level, uint16_t word);
  // A new train from the train form or a paste: stored in its home depot.
  // 0 created; 1 the key exists; 3 invalid values (no line, no vehicles,
  // bad lengths); 4 the home depot track does not exist.
  // With placeDepot the train is stored on that track instead.
  int createTrain(std::unique_ptr<Train> train, uint16_t placeDepot = 0, int placeTrack = 0);
  // Makes a train again as `record` shows it just after it was made (the
  // redo of a paste): stored on the depot track given, with the record's
  // key, values, serial and the flags a stored train keeps (target,
  // marker, reversed). Results as createTrain.
  int remakeTrain(const Train& record, uint16_t placeDepot, int placeTrack);
  // Removes it from the layout and deletes it.
  void deleteTrain(Train& t);
  // A new consist for a stored train: `fresh` is created first (under a
  // free number of its line, checked as createTrain does), and only then is
  // `old` deleted and the new train given its number, so a refusal leaves
  // the old train as it was. 0 done (`old` is gone; the new train is
  // returned through `created`); 1 another train has the new key; 3, 4 as
  // createTrain; 5 `old` is not stored; 6 the line has no free number.
  int replaceStoredTrain(Train& old, std::unique_ptr<Train> fresh, Train** created = nullptr);
  // The train form's values for a train that keeps its consist: home line,
  // current line, number, depots, timetable, speeds, accelerations, dwell
  // times, leading vehicle, wait limit, categories, class, flags2 and text.
  // A changed identity or filter gives up a held reservation; the
  // acceleration steps and target speed follow; the master list is sorted
  // again. 1 another train has the new key, 3 a line or depot track that
  // does not exist (nothing changed in both cases); 0 done.
  int applyTrainValues(Train& t, const Train& v);
  // Free numbers within a line: next at or above, last at or below (0 none).
  int32_t nextFreeNumber(uint32_t line, int32_t from) const;
  int32_t lastFreeNumber(uint32_t line, int32_t from) const;
  void clearAll();

  // --- lines and depots with their train checks ---
  LineUsage lineUsage(uint32_t id) const;
  // Whether the line can be deleted: 0 it can; 1 no such line; 2 a train
  // has it as home line; 3 a train runs as it (stored ones included).
  // Trains in `ignoring` do not count (they are about to go).
  int lineInUse(uint32_t id, const std::vector<const Train*>& ignoring = {}) const;
  // 0 deleted; 1, 2, 3 as lineInUse (nothing deleted).
  int deleteLine(uint32_t id);
  // As LineTable::renameMove; the train list follows the new order.
  int renameMoveLine(uint32_t id, std::u16string_view name, int64_t position);
  // As Depots::createTrack, with the cell's symbol checked (2 when the cell
  // is no depot symbol).
  int createDepotTrack(int x, int y, int level, int number, std::u16string_view name);
  // Whether the depot track can be deleted: 0 it can; 1 no such track;
  // 2 a train is stored there or waits at its exit; 3 it is a train's home
  // depot; 4 a timetable entry names it; 5 a train has it as its target.
  // Trains in `ignoring` do not count.
  int depotTrackInUse(uint16_t id, int number, const std::vector<const Train*>& ignoring = {}) const;
  // 0 deleted; 1 to 5 as depotTrackInUse (nothing deleted).
  int deleteDepotTrack(uint16_t id, int number);

  // --- timetables and commands ---
  // depot -1: the track at the train's head; 0: home depot and track.
  // 0 placed, 1 refused (status event 6).
  int putOnLayout(Train& t, int depot, int track, bool marker);
  void sendToDepot(Train& t, int index);
  void cancelDepotTarget(Train& t);
  void release(Train& t);
  // 0 done; 1 already stopped.
  int stop(Train& t);
  // 0 done; 1 not stopped.
  int continueTrain(Train& t);
  // --- manual control ---
  // At most one train is under manual control; an edit window follows it.
  Train* controlledTrain() const { return controlled_; }
  // Takes control of a train, releasing the one controlled before.
  // With switch decisions the user decides at every switch, and the train
  // gives up the way it had reserved (those switches are his to set now).
  void takeControl(Train& t, bool switchDecisions = false);
  void releaseControl();
  // Called after control was taken (the train) or released (null).
  std::function<void(const Train*)> onControlChanged;

  // Takes the train off the layout into its home depot track: 0 done,
  // 1 already stored, 2 no home depot track.
  int storeInHomeDepot(Train& t);
  // The distinct vehicle numbers the trains use (the vehicle section lists
  // them).
  std::vector<uint32_t> vehicleNumbers() const;
  // The program's vehicle library: the vehicle section then keeps the list
  // it reads in `pending` (checked against the library once the layout is
  // read) and a cleared layout unloads the library's vehicles. Without it
  // the list is read and dropped.
  void attachVehicleLibrary(VehicleLibrary* library, FzgSection* pending) {
    vehicleLibrary_ = library;
    pendingVehicles_ = pending;
  }
  // 0 done; 1 stored; 2 cannot reverse here.
  int reverseCommand(Train& t);
  // 0 done; 2 stored or parked; 3 not fully on the layout.
  int park(Train& t);
  void depotCallStep();
  void depotDepartureStep();

  // --- reservations, coupling and splitting ---
  // The train whose reserved path ahead passes the cell gives it up, so that
  // its switches are decided anew (a switch's timed reset calls this).
  // 1 a reservation was given up, 0 none passes the cell.
  int releaseReservationsThrough(int x, int y, int level);
  // Couples `arriving` onto `parked` (at the parked train's head when the two
  // meet face to face, else at its rear). 0 coupled: both trains are gone
  // and the combined one is returned through `combined`. Refusals, in the
  // order they are tested (both trains stay as they were): 1 either train is
  // stored or off the layout; 5 `parked` is not parked for coupling; 10 the
  // vehicle classes differ; 6 `parked`, 7 `arriving` does not cover all its
  // cells; 8 the arriving train's front vehicle, 9 the parked train's vehicle
  // at that end has no coupler there; 4 more than 200 vehicles or longer
  // than 6400 units together; 3 no memory; 11 the trains do not touch at
  // that end.
  int couple(Train& parked, Train& arriving, bool atHead, Train** combined = nullptr);
  // What a reversing point asks of a train (low byte of `action`: 0x40
  // split, 0x80 park for coupling, 0x20 go on when a split is impossible,
  // 0x08 the rear part keeps the old number; 0x100 reverse before parking;
  // 0x200 keep the consist when reversing). Results: 9 reversed; 10 parked;
  // 0 split (the train is gone: its parts are returned through `front` and
  // `rear`); 3 no memory; 5 split at the lead vehicle, which is 0; 6 the
  // train does not cover all its cells, cannot reverse here, or the cell
  // behind has no room for the rear part; 7 no free number; 11 one vehicle
  // (or a train that may not be split), 13 an index outside the consist,
  // with 0x20 (the train goes on); 12 and 14 the same without 0x20 (the
  // train reversed instead).
  int reversingPointAction(Train& t, uint32_t action, const ReversingValues& v, Train** front = nullptr,
                           Train** rear = nullptr);
  // The user's split: 0 done; 2 the train is stored, off the layout or
  // parked; 4 one vehicle; 5 the train may not be split (flags2 0x4); 6 the
  // index lies beyond the consist (outside -(m-1)..m-1); 3 no memory; 7 no
  // free number; 8 index 0 and no lead vehicle; 9 the train cannot be
  // divided where it stands (it does not cover all its cells, or the cell
  // behind it has no room for the rear part). `options`: 0x08 gives the old
  // number to the rear part. The train is released and continued first.
  int splitCommand(Train& t, int32_t index, uint32_t options = 0, Train** front = nullptr, Train** rear = nullptr);

  // --- movement (the clock calls these) ---
  void movementStep();
  void bucketStep(int phase);
  void departureQueueStep();
  void haltQueueStep();
  void bufferStopQueueStep();
  // After the layout's scale changed.
  void scaleChanged();
  // A time point lets the train held at its place on this cell go.
  // `elapsed`: seconds since the train's arrival when its own dwell time
  // counts from there (it waits out the rest), else -1; `mark` gives it
  // flag 0x80000. 1 the train departed; 2 it waits in the halt queue (dwell
  // left or a departure signal at stop); 0 no held train stands there.
  int releaseHeld(int x, int y, int level, int32_t elapsed, bool mark, int32_t scheduled = -1);

  // The train whose cell step is asking the installations right now (their
  // decision dialogs change its flags), else null.
  Train* askingTrain() const { return asking_; }

  // --- stuck trains ---
  // Once per simulated second the trains that wait (standing in a bucket,
  // or halted before a departure signal at stop) are looked at with what
  // each waits for: a cycle of trains that wait for each other is a
  // deadlock (status event 30, once per cycle); a train that has waited
  // longer than the dispatcher's longWaitSeconds without being in one gets
  // status event 31 once per wait.
  struct StuckFinding {
    int64_t second = 0;  // the simulated seconds the trains had run
    bool cycle = false;
    // The trains (a cycle's, or the waiting train and those it waits for)
    // with the cells where each waits.
    std::vector<StuckPart> trains;
  };
  // Every finding, kept when recordStuck is set (velk-cli simulate --stuck).
  bool recordStuck = false;
  std::vector<StuckFinding> stuckFindings;
  // Called with every finding (velk-cli ends a run at the first cycle).
  std::function<void(const StuckFinding&)> onStuck;
  void stuckStep();
  // The check runs while this is set (the benchmark measures its cost by
  // turning it off).
  bool checkStuck = true;
  // The trains a train that cannot move waits for: the one on or reserving
  // the cell in its way, or those that hold the signal installations that
  // keep its signal at stop. Empty when it waits for no train.
  void waitTargets(const Train& t, std::vector<Train*>& out) const;

  // --- places (the graphic timetable) ---
  // The installations' name for the place on a cell, empty when none.
  std::u16string placeName(int x, int y, int level) const { return ask_.places->placeName(x, y, level); }
  bool logPointAt(int x, int y, int level) const { return ask_.places->logPointAt(x, y, level); }
  // The time point's scheduled times on a cell within `horizon` seconds
  // from the clock's time, as seconds ahead.
  std::vector<int32_t> slotsAhead(int x, int y, int level, int32_t horizon) const;

  // --- checks ---
  // Empty when every invariant holds, else a description of the first
  // violation found.
  std::string checkInvariants() const override;
  // A digest of the whole simulation state.
  uint64_t stateHash() const;
  // Approximate heap bytes of the train records and of their cells.
  size_t recordBytes() const;

  // Called after every cell step of a train (traces).
  std::function<void(const Train&)> onCellStep;
  // The train's sounds (the sound module answers): the length in ms of its
  // departure sound (0 none), and playing its running, departure or
  // arrival sound (kind 2, 3, 4) when train sounds are on for it.
  std::function<int(const Train&)> departureSoundLength;
  std::function<void(const Train&, int kind)> playTrainSound;
  // The movement ticks so far (hundredths of simulated seconds).
  uint64_t movementTicks() const { return ticks_; }
  // The train as rule lists see it.
  TrainFilter filterFor(const Train& t) const { return filterOf(t); }
  // Observers of cell steps, train events and status events (the log, the
  // sound points, the info points). Registered observers must outlive the
  // trains or be removed first.
  void addObserver(TrainObserver* o);
  void removeObserver(TrainObserver* o);
  // Tells the observers of a train event at (x, y, level).
  void trainEvent(const Train& t, int x, int y, int level, int kind, int32_t second = -1);
  // Tells the observers of a time point's slot that no train took.
  void slotMissed(int x, int y, int level, uint32_t line, int32_t second);
  // Called when what a train shows on the layout changed: a cell step, a
  // reversal, a halt or departure, a stop before a blocked way, its removal
  // from the layout (the drawing redraws its cells).
  std::function<void(const Train&)> onTrainRedraw;

  // --- files ---
  // After the vehicle library is known: library lengths replace stored
  // ones, and trains whose length changed get their cells laid out anew.
  // Returns the number of trains changed.
  int checkVehicles(const VehicleLibrary& library);
  // The same with the library's answers given as functions: the length of
  // a vehicle (outside 8..256 = unknown) and its flags (negative = unknown).
  int checkVehicles(const std::function<int(uint32_t)>& length, const std::function<int(uint32_t)>& flags);
  // Puts every train back on its cells; idempotent (a cell that already
  // holds the train's own code keeps the word saved for it).
  void reattachTrains();

  // Internal access for the file sections.
  struct FileAccess;

 private:
  friend struct FileAccess;
  // collections
  TrainChain& chainOf(Collection c, int bucket);
  void enter(Train& t, Collection c);
  void leave(Train& t);
  void toRunning(Train& t, bool front = true);
  void toBucket(Train& t);
  void queueInsert(TrainChain& q, Collection c, Train& t, int32_t delay);
  void queueRemove(Train& t);
  void serveQueue(Collection c);
  void placeByFlags(Train& t);
  void assignCode(Train& t);
  void setCode(Train& t, uint16_t code);
  void dropCode(Train& t);
  // The train other than `except` whose entry covers the cell.
  Train* coveringTrain(int x, int y, int level, uint16_t word, const Train* except, int* entry) const;
  // cells
  void cover(Train& t, CellEntry& e);
  void uncover(Train& t, CellEntry& e);
  void freeRear(Train& t);
  void removeFromLayout(Train& t);
  void attachToGrid(Train& t);
  // reservations
  bool reserve(Train& t, const std::vector<GridKey>& cells);
  void releaseReservation(Train& t);
  // The other train that covers or reserves both side cells of a diagonal
  // step from (x, y), or null.
  Train* crossingTrain(const Train& t, int x, int y, int level, int dx, int dy) const;
  // After a cell step: the contacts at the train's passed-signal marks.
  void passMarks(Train& t);
  // A depot track's contact list (code 0x30 exit, 0x10 entry).
  void depotContact(Train& t, uint16_t depot, int track, unsigned code);
  // coupling and splitting
  bool coversAll(const Train& t) const;
  Train* adopt(std::unique_ptr<Train> tp);
  void startAfter(Train& t, int32_t wait);
  int32_t numberByRule(uint32_t line, int32_t word) const;
  int reverseAction(Train& t, uint32_t action, const ReversingValues& v, int result);
  // movement
  void subStep(Train& t);
  void cellStep(Train& t);
  int lookAhead(Train& t, CellEntry& head);
  bool pathCheck(Train& t, bool allowBufferStop);
  bool reverse(Train& t, bool keepConsist);
  // `at`: 1 a stop, 2 a time point's place (reported as train events, and
  // again when the train leaves), 0 a wait that reports nothing.
  void halt(Train& t, int dwell, bool farSide, uint8_t at);
  // Time points (kinds 8 and 9): the arrival at sub-step 0, the path
  // check's question, and the rule's changes to the train.
  void timePointArrival(Train& t);
  bool timePointWouldHold(const Train& t, int x, int y, int level, int dir);
  void applyTimePointValues(Train& t, const TrainAttrs& a, int x, int y, int level);
  // Closing up behind `ahead` at the time-point cell `c` under it.
  bool closeUpAtTimePoint(Train& t, const Train& ahead, const CellEntry& c, int dir);
  void depart(Train& t);
  void enterDepot(Train& t, uint16_t depot, int track);
  bool depotEntry(Train& t, int x, int y, int level);
  int attachAtExit(Train& t);
  void post(int kind, const Train* t, int x, int y, int level, int32_t key = 0);
  TrainFilter filterOf(const Train& t) const;
  uint32_t compatibility(const Train& t, uint16_t word) const;
  bool exitFor(const Train& t, uint16_t word, int dirCode, int& exit, int& kind, bool& check) const;
  void sortTrains();
  int afterLoad();
  // Registers the vehicle section with the vehicles the trains use
  // (vehicle_list_section.cpp).
  void registerVehicleListSection();
  std::unique_ptr<Train> takeOut(Train& t);
  // A held train leaves its time point by a command: the point empties the
  // place; true when the point marks the trains it lets go (flag 0x200).
  bool leaveTimePoint(Train& t);

  // What the step being decided waits for (copied to the train when it
  // cannot move).
  void block(uint8_t kind, int x, int y, int level) {
    blockKind_ = kind;
    blockCell_ = {x, y, level};
  }
  uint8_t blockKind_ = kBlockNone;
  GridKey blockCell_{};
  Train* controlled_ = nullptr;
  Train* asking_ = nullptr;
  // The stuck-train check: its count, and the cycles reported that still
  // stand (each as its sorted train keys).
  int64_t stuckEpoch_ = 0;
  std::vector<std::vector<uint64_t>> activeCycles_;
  std::vector<TrainObserver*> observers_;
  InstallationAnswers ask_ = InstallationAnswers().filled();
  Clock* clock_ = nullptr;
  uint64_t ticks_ = 0;
  uint64_t lastSerial_ = 0;

  std::vector<std::unique_ptr<Train>> trains_;  // master list order
  TrainChain running_;
  // The running list as an array, rebuilt when the list changed: the
  // per-tick walk then reads its trains without chasing links.
  std::vector<Train*> runningCache_;
  uint64_t runningCacheVersion_ = ~0ULL;
  TrainChain buckets_[10];
  TrainChain depotList_, held_;
  TrainChain haltQueue_, departureQueue_, bufferQueue_;
  int lastBucket_ = 9;
  int lastCode_ = 255;
  // The trains of each train code (0xBF00 + index): a cell's code finds its
  // train among a 256th of the trains.
  std::array<std::vector<Train*>, 256> codeBuckets_;
  std::unordered_map<uint64_t, Train*> reserved_;  // cell -> reserving train
  // The path check's walk, kept to spare allocations.
  std::vector<GridKey> walked_, remembered_;
  VehicleLibrary* vehicleLibrary_ = nullptr;
  FzgSection* pendingVehicles_ = nullptr;
};

// The clock's time from the general settings of a loaded layout, and back
// before saving (what the program's clock owner does).
void clockFromGeneral(Clock& clock, const GeneralSettings& g);
void clockToGeneral(const Clock& clock, GeneralSettings& g);

// The train system attached to a World by its module maker, or null.
TrainSystem* trainsOf(World& world);
// Makes every World created from now on carry a train system.
void attachTrainsToEveryWorld();

}  // namespace velk
