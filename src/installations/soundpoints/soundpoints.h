// Sound points: cells where passing trains blow their horn or start and
// stop their bell. A point acts for the train motions of its direction
// mask, optionally only for (or not for) the trains its rule list matches.
// The module keeps the records with their position index, the "SNDP" file
// section, the "SOUNDP_A" clipboard block and the display state.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/sources.h"
#include "installations/rules/installation_hooks.h"
#include "installations/rules/record_kind.h"
#include "installations/rules/rule_list.h"
#include "layout/world.h"
#include "trains/copy_blocks.h"

namespace velk {

constexpr size_t kMaxSoundPoints = 40000;

// Flags of a sound point.
enum SoundPointFlag : uint32_t {
  kSoundPointHorn = 0x01,
  kSoundPointHornHold = 0x02,  // the train stays until its horn has ended
  kSoundPointBell = 0x04,      // the bell rings for its length
  kSoundPointBellStop = 0x08,
  kSoundPointBellEndless = 0x10,
  kSoundPointOnlyMatching = 0x80,
  kSoundPointNotMatching = 0x100,
};
constexpr uint32_t kSoundPointRuleFlags = kSoundPointOnlyMatching | kSoundPointNotMatching;
constexpr uint32_t kSoundPointKnownFlags = 0x1FF & ~0x60u;

struct SoundPoint {
  int x = 0, y = 0, level = 0;
  uint32_t flags = 0;
  uint32_t directions = 0;  // direction bits of the motions it acts for
  uint32_t form = 0;        // 0 .. 13 (0 .. 5 for cell codes 7168 .. 8191)
  RuleWords rules;          // with flags 0x80 or 0x100
  bool operator==(const SoundPoint&) const = default;
};

// Whether a cell word (as stored, reservation mark allowed) is a sound-point cell.
bool isSoundPointCell(uint16_t word);
// The highest form a sound point on the cell word may take.
uint32_t soundPointFormMax(uint16_t word);
// Whether flags make a point that does something: a horn part (none,
// 0x01, 0x01 + 0x02) and a bell part (none, 0x04, 0x08, 0x10), not both empty.
bool validSoundPointFlags(uint32_t flags);

// What a train entering a point is to do.
struct SoundPointAction {
  bool horn = false, hold = false;
  bool bell = false, bellEndless = false, bellStop = false;
};

class SoundPoints : public RecordKind<SoundPoint, 16> {
 public:
  SoundPoints(World& world, const InstallationHooks& hooks);

  // Form of new points (option "BauformSoundP").
  uint32_t buildForm = 0;

  const std::vector<SoundPoint>& points() const { return list_; }

  // ---- trains ----
  // False when no point on the cell acts for this motion and train; else
  // what the point asks for.
  bool pass(int x, int y, int level, unsigned dirBit, const TrainFilter& train, SoundPointAction& out) const;

  // ---- display ----
  int displayState(int x, int y, int level) const;
  bool look(int x, int y, int level, uint16_t word, CellLook& look) const override;

  // ---- editing (each change marks the layout modified) ----
  // Creates the point, or replaces the one on the cell with these values:
  // 0 done; 1 40000 points exist; 5 the cell is no sound-point cell; 6 the
  // flags do nothing or are unknown; 3 the rule words are invalid.
  int create(const SoundPoint& p);
  // A horn for every direction with the build form on a newly built cell.
  int createDefault(int x, int y, int level, uint16_t word) override;

  // ---- file ----
  // Section "SNDP" (error base 210; present from file version 14401).
  LayoutSection section() override { return recordSection("SNDP", 210); }
  int writeSection(WriteSlot& w) const override;
  int afterLoad(int version) override;

  // ---- clipboard ----
  std::vector<std::u16string_view> copyTags() const override { return {u"SOUNDP"}; }
  int writeCopyBlock(std::u16string_view tag, const CopyBox& box, const RuleTextContext& rules,
                     std::vector<std::u16string>& out, std::u16string& why) const override;
  // The cursor stands on "SOUNDP_A". Refused: a point could not be created
  // (its cell was emptied) or a rule list could not be read; damaged: a
  // line is neither a point line nor "SOUNDP_E" (the paste ends).
  CopyRead readCopyBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel,
                         const RuleTextContext& rules) override;

  const char* dumpName() const override { return "sound_points"; }
  std::string dumpJson() const override;
  std::string checkInvariants() const override;

 private:
  int readRecords(ReadSlot& r, int version) override;
  int ruleLists(SoundPoint& p, RuleWords* out[2]) const override;
};

}  // namespace velk
