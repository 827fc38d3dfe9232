// Train changers: cells that rewrite the data of the trains passing them.
// A train crossing a changer in one of its directions gets the actions of
// the first rule of the changer's rule list that matches it: a new line
// and number, category, depot target, speeds, dwell range, lead vehicle
// and so on. The train side takes the changed values over (the answer of
// the changer question carries them back). The module keeps the records
// with their position index, the "DWXP" file section, the "DWX_A"
// clipboard block, the list-export table and the display state.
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

constexpr size_t kMaxChangers = 10000;
constexpr size_t kMaxChangerName = 16;

struct TrainChanger {
  int x = 0, y = 0, level = 0;
  uint16_t directions = 0;  // direction bits of the motions the changer acts for
  uint32_t form = 0;        // 0 .. 1 (0 in the band 6144 .. 8191)
  std::u16string name;      // unique among changers, at most 16 characters
  RuleWords rules;
  bool operator==(const TrainChanger&) const = default;
};

// Whether a cell word (as stored, reservation mark allowed) is a changer cell.
bool isChangerCell(uint16_t word);
// The highest form a changer on the cell word may take.
uint32_t changerFormMax(uint16_t word);

// Rule lists whose action values a train can live with: a dwell range with
// its minimum above its maximum, a maximum speed of 0 and category or
// category group 0 are refused, as the text reader refuses them. Lists read
// from files go through this besides validRuleWords.
bool plausibleRuleValues(const RuleWords& words);

class TrainChangers : public RecordKind<TrainChanger, 16>, public ChangerAnswers {
 public:
  TrainChangers(World& world, const InstallationHooks& hooks);

  // Options of the program: "Lwx=N" draws changer cells without their
  // symbol; the form of new changers ("BauformDwx").
  struct Settings {
    bool showSymbol = true;
    uint32_t buildForm = 0;
  };
  Settings settings;
  // Free numbers of a line and depot tracks for the number and depot
  // actions; the owner fills them from the train system.
  RuleActionContext actions;

  const std::vector<TrainChanger>& changers() const { return list_; }
  // The changer of that name, or null.
  const TrainChanger* named(std::u16string_view name) const;

  // ---- train movement ----
  // 1 no changer on the cell; 2 the motion is not in the direction mask or
  // no rule matches (values unchanged); 0 the first matching rule's actions
  // were written into `values` (number: 0 keep, -1 the rule asked for a
  // free number and the line has none).
  int pass(int x, int y, int level, unsigned dirBit, TrainAttrs& values) const;
  int trainChanger(int x, int y, int level, unsigned dirBit, TrainAttrs& values) override {
    return pass(x, y, level, dirBit, values);
  }

  // ---- display ----
  // The changer's form, 0 when the cell has none.
  int displayState(int x, int y, int level) const;
  bool look(int x, int y, int level, uint16_t word, CellLook& look) const override;

  // ---- editing (each change marks the layout modified) ----
  // Creates the changer (one at the cell is replaced, keeping its rules):
  // 0 done; 2 the name is empty or longer than 16 characters; 3 it holds a
  // character names may not hold; 12 a changer at another cell has the
  // name; 10 10000 changers exist; 5 the cell is no changer cell.
  int create(int x, int y, int level, uint32_t form, uint16_t directions, std::u16string_view name);
  // 0 stored; 2 no changer there; 3 the words are invalid.
  int setRules(int x, int y, int level, const RuleWords& words);
  // A changer named by its cell ("x,y") on a newly built cell.
  int createDefault(int x, int y, int level, uint16_t word) override;

  // ---- file ----
  // Section "DWXP" (error base 190; present from file version 14171).
  LayoutSection section() override { return recordSection("DWXP", 190); }
  int writeSection(WriteSlot& w) const override;
  // Drops changers that stand on no changer cell. Returns 0.
  int afterLoad(int version) override;

  // ---- clipboard ----
  std::vector<std::u16string_view> copyTags() const override { return {u"DWX"}; }
  int writeCopyBlock(std::u16string_view tag, const CopyBox& box, const RuleTextContext& rules,
                     std::vector<std::u16string>& out, std::u16string& why) const override;
  // The cursor stands on "DWX_A". Refused: a changer could not be created
  // (its cell was emptied) or a rule list could not be stored; damaged: a
  // line is neither a changer line nor "DWX_E" (the paste ends).
  CopyRead readCopyBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel,
                         const RuleTextContext& rules) override;
  // The settings copy of the changer dialog (data type D): the name and
  // the rule text, then an empty line.
  static std::vector<std::u16string> settingsCopy(std::u16string_view name, std::u16string_view rulesText);

  // ---- reports ----
  // The table of the list export (bit 0x100).
  uint32_t exportBits() const override { return 0x100; }
  std::u16string listTable(const KindListContext& c) const override;
  const char* dumpName() const override { return "train_changers"; }
  std::string dumpJson() const override;
  std::string checkInvariants() const override;

 private:
  int readRecords(ReadSlot& r, int version) override;
  int ruleLists(TrainChanger& c, RuleWords* out[2]) const override;
};

}  // namespace velk
