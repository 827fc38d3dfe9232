// Speed-limit installations and buffer stops. A speed-limit installation
// gives a train that passes it a limit by its category group and category
// (three tables of ten speeds), in force until another installation sets a
// new one; a buffer stop ends a track and holds the time a train waits
// before it is turned. Each kind keeps its records with a position index,
// its file section ("LFST", "PRLB"), its clipboard block ("LFST_A",
// "PRELL_A") and the display state of its cells.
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

constexpr size_t kMaxSpeedLimits = 40000;
constexpr size_t kMaxBufferStops = 40000;
constexpr uint32_t kMaxSpeedValue = 600000;  // 600 km/h in the train speed unit
constexpr int32_t kMaxBufferTime = 960;      // the dialog's range in seconds

// Flags of a speed-limit installation.
enum : uint32_t {
  kLimitStateGroup3 = 0x01,  // trains in states 0x0400 and 0x8000 use the group-3 table
  kLimitDepotGroup3 = 0x02,  // depot runs with 0x8000 use the group-3 table
  kLimitHidden = 0x04,
  kLimitRulesOnly = 0x08,  // only trains matching the rule list
  kLimitRulesNot = 0x10,   // not the trains matching it
};

struct SpeedLimit {
  int x = 0, y = 0, level = 0;
  uint32_t flags = 0;
  // speeds[group - 1][category - 1], 0 .. 600000; 0 lifts the limit.
  std::array<std::array<uint32_t, 10>, 3> speeds{};
  uint16_t directions = 0;
  uint32_t form = 0;
  RuleWords rules;  // with kLimitRulesOnly or kLimitRulesNot
  bool operator==(const SpeedLimit&) const = default;
};

struct BufferStop {
  int x = 0, y = 0, level = 0;
  int32_t time = 0;  // seconds before the train is turned; <= 0 at once
  uint32_t form = 0;
  bool operator==(const BufferStop&) const = default;
};

bool isSpeedLimitCell(uint16_t word);
bool isBufferStopCell(uint16_t word);
// Form ranges by the cell word's band.
void speedLimitFormRange(uint16_t word, uint32_t& lo, uint32_t& hi);
void bufferStopFormRange(uint16_t word, uint32_t& lo, uint32_t& hi);

// Answers of the speed query besides a speed.
enum : int32_t { kSpeedNone = -1, kSpeedWrongDirection = -2, kSpeedExcluded = -3 };

class SpeedLimits : public RecordKind<SpeedLimit>, public SpeedLimitAnswers {
 public:
  SpeedLimits(World& world, const InstallationHooks& hooks);

  // "Lfst=A" shows hidden installations like all others; the form of new
  // installations ("BauformLfst").
  struct Settings {
    bool showHidden = false;
    uint32_t buildForm = 0;
  };
  Settings settings;

  const std::vector<SpeedLimit>& limits() const { return list_; }

  // The speed for the train: a speed (0 lifts the limit), kSpeedNone,
  // kSpeedWrongDirection or kSpeedExcluded; kSpeedNone also for a category
  // or group out of range.
  int32_t speed(int x, int y, int level, unsigned dirBit, const TrainFilter& train) const;
  // What train movement takes: a speed, or -1 for "no change".
  int32_t speedLimit(int x, int y, int level, unsigned dirBit, const TrainFilter& train) override;

  // The form; 0 without an installation; hidden 100 + (form & 1) unless
  // settings.showHidden.
  int displayState(int x, int y, int level) const;
  bool look(int x, int y, int level, uint16_t word, CellLook& look) const override;

  // 0 done (or changed), 1 full, 2 no speed-limit cell there, 3 invalid values.
  int create(const SpeedLimit& s);
  // An installation with the cell's first form on a newly built cell.
  int createDefault(int x, int y, int level, uint16_t word) override;

  // Section "LFST" (error base 110). Files older than 14344 hold speed
  // limits as grid symbols this program cannot convert: refused with 3.
  LayoutSection section() override { return recordSection("LFST", 110); }
  int writeSection(WriteSlot& w) const override;
  // Drops installations that stand on no speed-limit cell. Returns 0.
  int afterLoad(int version) override;

  // Block "LFST". Refused: an installation could not be created (its cell
  // was emptied); damaged: a malformed line (the paste ends).
  std::vector<std::u16string_view> copyTags() const override { return {u"LFST"}; }
  int writeCopyBlock(std::u16string_view tag, const CopyBox& box, const RuleTextContext& rules,
                     std::vector<std::u16string>& out, std::u16string& why) const override;
  CopyRead readCopyBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel,
                         const RuleTextContext& rules) override;

  // The table of the list export (bit 0x1000).
  uint32_t exportBits() const override { return 0x1000; }
  std::u16string listTable(const KindListContext& c) const override;
  const char* dumpName() const override { return "speed_limits"; }
  std::string dumpJson() const override;
  std::string checkInvariants() const override;

 private:
  int readRecords(ReadSlot& r, int version) override;
  int ruleLists(SpeedLimit& s, RuleWords* out[2]) const override;
};

class BufferStops : public RecordKind<BufferStop>, public BufferStopAnswers {
 public:
  BufferStops(World& world, const InstallationHooks& hooks);

  struct Settings {
    uint32_t buildForm = 0;  // "BauformPrell"
  };
  Settings settings;

  const std::vector<BufferStop>& stops() const { return list_; }

  // The turn-around time, -1 when the cell has no buffer stop (the train
  // is turned at once then, as with a time of 0).
  int32_t bufferStop(int x, int y, int level) override;

  // The form; 0 without a buffer stop.
  int displayState(int x, int y, int level) const;
  bool look(int x, int y, int level, uint16_t word, CellLook& look) const override;

  // 0 done (or changed), 1 full, 2 no buffer-stop cell there.
  int create(const BufferStop& b);
  // A buffer stop with the cell's first form on a newly built cell.
  int createDefault(int x, int y, int level, uint16_t word) override;

  // Section "PRLB" (error base 170, from version 14166).
  LayoutSection section() override { return recordSection("PRLB", 170); }
  int writeSection(WriteSlot& w) const override;
  // Files older than 14374 get a buffer stop with time 0 on every
  // buffer-stop cell without one; buffer stops on other cells are dropped.
  int afterLoad(int version) override;

  // Block "PRELL". Refused: a buffer stop could not be created (its cell
  // was emptied); damaged: a malformed line (the paste ends).
  std::vector<std::u16string_view> copyTags() const override { return {u"PRELL"}; }
  int writeCopyBlock(std::u16string_view tag, const CopyBox& box, const RuleTextContext& rules,
                     std::vector<std::u16string>& out, std::u16string& why) const override;
  CopyRead readCopyBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel,
                         const RuleTextContext& rules) override;

  const char* dumpName() const override { return "buffer_stops"; }
  std::string dumpJson() const override;
  std::string checkInvariants() const override;

 private:
  int readRecords(ReadSlot& r, int version) override;
};

}  // namespace velk
