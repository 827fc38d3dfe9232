// Log points and the log: named markers on grid cells and the log file
// that records the trains passing them, their arrivals and departures at
// the points, the dispatcher messages and the installations that trains
// under manual control pass. The module keeps the points with their
// position index, the "LOGP" file section, the "LOG_A" clipboard block,
// the list-export table and the cell marks; it hears the trains as an
// observer and writes the open log.
#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "display/sources.h"
#include "installations/logpoints/log_file.h"
#include "installations/rules/cell_records.h"
#include "layout/world.h"
#include "trains/copy_blocks.h"
#include "trains/train_observer.h"

namespace velk {

class Clock;
class TrainSystem;

constexpr size_t kMaxLogPoints = 100000;
constexpr size_t kMaxLogPointName = 32;

// Flags of a log point.
enum : uint32_t {
  kLogPointEnter = 0x01,       // trains entering the cell
  kLogPointLeave = 0x02,       // trains leaving it
  kLogPointArrivals = 0x04,    // train events 1, 3, 5 here
  kLogPointDepartures = 0x08,  // train events 0, 2, 4, 6 here
  kLogPointOff = 0x10,         // switched off
  kLogPointKinds = 0x0F,
  kLogPointFlags = 0x1F,
};

struct LogPoint {
  int x = 0, y = 0, level = 0;
  uint32_t directions = 0xFF;  // direction bits of the motions logged
  uint32_t flags = kLogPointEnter;
  std::u16string name;  // 1 .. 32 characters
  bool operator==(const LogPoint&) const = default;
};

// Message numbers of the log's failures.
enum : int {
  kLogNoFreeName = 680,
  kLogNotCreated = 681,
  kLogHeaderFailed = 682,
  kLogShortWrite = 685,
  kLogFlushFailed = 686,
  kLogCloseFailed = 687,
};

class LogPoints : public WorldModule, public CellObjects, public TrainObserver {
 public:
  explicit LogPoints(World& world);
  ~LogPoints() override;
  LogPoints(const LogPoints&) = delete;
  LogPoints& operator=(const LogPoints&) = delete;

  // ---- the points ----
  void clear();
  size_t size() const { return list_.size(); }
  const std::vector<LogPoint>& points() const { return list_; }
  const LogPoint* at(int x, int y, int level) const;
  size_t switchedOff() const;
  // The first point after the cell in list order (y, x, level), wrapping
  // round; null when there are none.
  const LogPoint* next(int x, int y, int level) const;

  // ---- editing (each change marks the layout modified) ----
  // Creates the point or replaces the one at its cell: 0 done; 2 the name
  // is empty or longer than 32 characters; 3 it holds a character names
  // may not hold; 4 no direction, no kind of entry or an unknown flag;
  // 5 the cell lies outside the grid; 10 the list is full.
  int create(const LogPoint& p);
  // 0 deleted, 1 no point there.
  int remove(int x, int y, int level);
  int removeArea(const CopyBox& box);
  // Moves the points inside the box (points on target cells outside it are
  // replaced): 0 done, 1 a target lies outside the grid (nothing moved).
  int moveArea(const CopyBox& box, int dx, int dy, int dlevel);

  // ---- file ----
  // Section "LOGP" (error base 150).
  LayoutSection section();
  int writeSection(WriteSlot& w) const;
  int readSection(ReadSlot& r, int version);

  // ---- clipboard ----
  void writeCopyBlock(const CopyBox& box, std::vector<std::u16string>& out) const;
  // The cursor stands on "LOG_A": 0 done; 1 a point could not be created;
  // 2 a malformed line (the paste ends).
  int readCopyBlock(PasteLines& in, int dx, int dy, int dlevel);

  // ---- reports ----
  std::u16string listTable(const TextSource& texts, const std::function<std::u16string(int, int, int)>& info) const;

  // ---- display ----
  bool look(int, int, int, uint16_t, CellLook&) const override { return false; }
  unsigned marks(int x, int y, int level) const override;
  // A point changed (the program redraws the cell).
  std::function<void(int x, int y, int level)> redrawCell;

  // ---- WorldModule ----
  const char* dumpName() const override { return "log_points"; }
  std::string dumpJson() const override;
  std::vector<std::string> editSections() const override { return {"LOGP"}; }
  void layoutReset() override;
  std::string checkInvariants() const override;
  std::u16string listTables(uint32_t bits, const TextSource& texts) const override;
  void deleteAreaObjects(const int* box) override;
  int writeAreaBlock(std::u16string_view tag, const int* box, std::vector<std::u16string>& out,
                     std::u16string& why) const override;
  int readAreaBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel) override;

  // ---- the log ----
  // The simulation clock the lines take their day and time from.
  const Clock* clock = nullptr;
  // The description of an installation on the cell for a train under
  // manual control (switch, signal element, changer, speed limit); empty
  // when the cell holds none.
  std::function<std::u16string(const Train&, int x, int y, int level)> describeInstallation;
  // A failure of the log: the message number, its text number and what it
  // is about (the file; empty for none). The log has ended when it is called.
  std::function<void(int message, int text, const std::u16string& subject)> onFailure;
  // The wall clock of the header and footer.
  std::function<std::time_t()> wallClock = [] { return std::time(nullptr); };

  const LogOptions& options() const { return options_; }
  // 0 set (a running log ends first); else checkLogOptions's refusal and
  // nothing changes.
  int setOptions(const LogOptions& o);
  // Ends a running log and starts one in the folder: 0, or the message
  // number of the failure (reported through onFailure too).
  int startLog(const std::string& folder);
  // Writes the footer and closes the log: 0, or the failure's message.
  int endLog();
  bool logging() const { return file_.isOpen(); }
  // "message N: text" of the last failure since the log was started; empty
  // when there was none.
  const std::u16string& lastFailure() const { return lastFailure_; }
  const std::string& logPath() const { return file_.path(); }

  // ---- TrainObserver ----
  void cellEntered(const Train& t, const CellPos& from, const CellPos& to, unsigned dirBit) override;
  void trainEvent(const Train& t, const CellPos& at, int kind, int32_t second) override;
  void statusEvent(const DispatcherMessage& m) override;

 private:
  int readRecords(ReadSlot& r, int version);
  int indexOf(int x, int y, int level) const;
  void insertSorted(LogPoint p);
  void rebuildIndex();
  void changed(const LogPoint& p);
  // Writing.
  LogLine lineFor(const Train* t, std::u16string kind, int x, int y, int level) const;
  void writeLine(const LogLine& l);
  void writeText(const std::u16string& text);
  void fail(int message, int text);
  void report(int message, int textNumber, const std::u16string& subject);
  std::u16string text(int n) const;
  std::u16string wallText(std::time_t t, int label) const;
  std::u16string simulationText() const;

  World& world_;
  TrainSystem* trains_ = nullptr;
  std::vector<LogPoint> list_;
  CellIndex<LogPoint, 256> index_;
  LogOptions options_;
  LogFile file_;
  int openDay_ = 0;
  std::u16string lastFailure_;
  // Millimetres each train under manual control has driven, by (home line, number).
  std::map<std::pair<uint32_t, int32_t>, int64_t> manualMetres_;
};

// The log points attached to a World, or null.
LogPoints* logPointsOf(World& world);
const LogPoints* logPointsOf(const World& world);

}  // namespace velk
