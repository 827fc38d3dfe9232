// Reversing points: cells where trains turn about, are parked to be
// coupled with the next train, or are split in two. A point decides for a
// passing train whether it acts (a one-time decision, the depot run lists,
// the exclude and select rule lists, its type) and hands its action word
// and values to the train, which carries the action out. The module keeps
// the records with their position index, the "RNGP" file section, the
// "RP_A" clipboard block, the settings copy, the list-export table and the
// display state.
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

enum : uint32_t {
  kReversingSelectedOnly = 31,  // acts only on trains that list 2 selects
  kReversingAllButExcluded = 32,
};

// Decision word bits.
enum : uint32_t {
  kReversingHidden = 0x01,
  kReversingPassOnce = 0x4000,
  kReversingActOnce = 0x8000,
};

// Action word bits (the low byte holds the options of the action).
enum : uint32_t {
  kReversingActs = 0x01,
  kReversingSplit = 0x40,
  kReversingPark = 0x80,
  kReversingKeepConsist = 0x200,
};

// The answer that pauses the simulation: never an action.
constexpr uint32_t kReversingPause = 0x10000;

// Depot target pairs (depot 1..4000, track 0..99; track 0 = any track).
using DepotPairs = std::vector<uint32_t>;
constexpr size_t kMaxDepotPairWords = 1500;
bool validDepotPairs(const DepotPairs& l);
bool depotPairsContain(const DepotPairs& l, uint16_t depot, uint16_t track);

struct ReversingPoint {
  int x = 0, y = 0, level = 0;
  uint32_t type = kReversingAllButExcluded;
  uint16_t directions = 0;
  uint32_t form = 0;       // 0 .. 3 (0 in the band 6144 .. 8191)
  uint32_t decision = 0;   // kReversingHidden, one-time decisions
  uint32_t action = 0;     // handed to the train with kReversingActs added
  int32_t splitIndex = 1;  // < 0 from the rear, 0 the train's lead vehicle
  uint32_t parkDelay = 30, frontWait = 15, rearWait = 15, reverseWait = 0;  // seconds
  RuleWords excluded, selected;                                             // lists 1 and 2
  DepotPairs depotExcluded, depotSelected;                                  // lists 3 and 4
  bool operator==(const ReversingPoint&) const = default;
};

bool isReversingCell(uint16_t word);
uint32_t reversingFormMax(uint16_t word);

// What the decision dialog for a train under manual switching shows and
// what the user may choose.
struct ReversingQuestion {
  int x = 0, y = 0, level = 0;
  uint32_t computed = 0;  // the action the point would hand over (0 pass)
  bool offerKeepConsist = false;
  const TrainFilter* train = nullptr;  // the asking train
};
enum class ReversingChoice { Pass, ActKeepConsist, AsComputed, EndManual, StopAsking, Pause };

// The text forms of depot target lists, supplied by the owner.
struct DepotListTexts {
  std::function<std::u16string(const DepotPairs&)> text;
  std::function<bool(std::u16string_view, DepotPairs&)> read;
};

class ReversingPoints : public RecordKind<ReversingPoint>, public ReversingAnswers {
 public:
  ReversingPoints(World& world, const InstallationHooks& hooks);

  // "Rangp=N" draws hidden points without their symbol; the form of new
  // points ("BauformRp").
  struct Settings {
    bool drawHidden = true;
    uint32_t buildForm = 0;
  };
  Settings settings;
  // The decision dialog for trains under manual switching (train flag
  // 0x0200); unset: the computed answer.
  std::function<ReversingChoice(const ReversingQuestion&)> askManual;
  // Changes the asking train's flags (clear, then set) after the user ended
  // manual control or stopped the questions.
  std::function<void(uint32_t clear, uint32_t set)> changeTrainFlags;
  // Whether the decision dialog is open (it runs inside the clock step):
  // the idle step must not tick the clock meanwhile.
  bool manualDialogOpen() const { return dialogOpen_; }
  // The depot target lists as text for copies and the list export (null:
  // they travel as empty lists and a pasted one is refused).
  const DepotListTexts* depotTexts = nullptr;

  const std::vector<ReversingPoint>& points() const { return list_; }

  // ---- train movement ----
  // 0 the train passes (no point, another direction, or the point does not
  // act); else the action word with kReversingActs, and the values;
  // kReversingPause when the user paused the simulation.
  uint32_t reversingPoint(int x, int y, int level, unsigned dirBit, const TrainFilter& train,
                          ReversingValues& v) override;
  // The decision alone (steps 1-5), consuming a one-time decision: true acts.
  bool decide(ReversingPoint& p, const TrainFilter& train, ReversingValues& v) const;

  // ---- display ----
  int displayState(int x, int y, int level) const;
  bool look(int x, int y, int level, uint16_t word, CellLook& look) const override;

  // ---- editing ----
  // Creates the point (one on the cell keeps its lists and values): 0
  // done; 2 the cell is no reversing-point cell; 3 not a type 31 or 32.
  int create(int x, int y, int level, uint16_t directions, uint32_t type);
  // Stores the lists and values of `values` (its position names the
  // point): 0 done; 2 no point; 3 an invalid type, form or list.
  int setValues(const ReversingPoint& values);
  // Sets or clears one-time decisions (the dispatcher's commands).
  int setDecision(int x, int y, int level, uint32_t decision);
  // A point acting for all trains but the excluded on a newly built cell.
  int createDefault(int x, int y, int level, uint16_t word) override;

  // ---- maintenance: the depot target lists besides the rule lists ----
  void removeDepot(uint16_t depot, uint16_t track) override;
  void renumberDepot(uint16_t depot, uint16_t oldTrack, uint16_t newTrack);

  // ---- file ----
  // Section "RNGP" (error base 200; present from file version 13571).
  LayoutSection section() override { return recordSection("RNGP", 200); }
  int writeSection(WriteSlot& w) const override;
  int afterLoad(int version) override;
  // Files before 13571 keep reversing points in the switch section as
  // switch types 132 and 133: the switch reader hands them over here. They
  // become types 31 and 32 with park delay 30, front and rear wait 15 and
  // reverse wait 0. 0 taken; 3 another type or a second point on the cell.
  int addFromSwitchSection(int x, int y, int level, int switchType, uint16_t directions);

  // ---- clipboard ----
  std::vector<std::u16string_view> copyTags() const override { return {u"RP"}; }
  int writeCopyBlock(std::u16string_view tag, const CopyBox& box, const RuleTextContext& rules,
                     std::vector<std::u16string>& out, std::u16string& why) const override;
  // The cursor stands on "RP_A". Refused: a point could not be created (its
  // cell was emptied); damaged: a line is neither a point line nor "RP_E"
  // (the paste ends).
  CopyRead readCopyBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel,
                         const RuleTextContext& rules) override;
  // The settings copy of the dialog (data type R): seven lines.
  static std::vector<std::u16string> settingsCopy(const ReversingPoint& p, const std::u16string (&lists)[4]);
  // Takes a settings copy (types R and V) by line position: the list texts
  // into `lists`, the values into `p` (unreadable values become 1, 0, 15,
  // 15, 30; a type other than 31 or 32 leaves the type).
  static void pasteSettings(const std::vector<std::u16string>& lines, ReversingPoint& p, std::u16string (&lists)[4]);

  // ---- reports ----
  // The table of the list export (bit 0x40).
  uint32_t exportBits() const override { return 0x40; }
  std::u16string listTable(const KindListContext& c) const override;
  const char* dumpName() const override { return "reversing_points"; }
  std::string dumpJson() const override;
  std::string checkInvariants() const override;

 private:
  int readRecords(ReadSlot& r, int version) override;
  int ruleLists(ReversingPoint& p, RuleWords* out[2]) const override;
  static int validate(const ReversingPoint& p);

  bool dialogOpen_ = false;
};

}  // namespace velk
