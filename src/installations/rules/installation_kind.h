// One kind of track installation (switches, signals, stops, ...) as the
// installations of a layout see it: its file section, its area copy
// blocks, what it does when cells are built, deleted or moved, when lines
// and depot tracks go, its checks, dump, list table, clock steps and the
// look of its cells. A kind that has no part in a job keeps the empty
// default here. The installations of a layout hold their kinds in file
// order and run every such job as a loop over them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "display/sources.h"
#include "installations/rules/rule_list.h"
#include "layout/list_bits.h"
#include "layout/world.h"
#include "trains/copy_blocks.h"

namespace velk {

class Clock;
class ClockSchedule;
class TextSource;

// How reading a kind's block of an area copy ended.
enum class CopyRead {
  Done,     // every object of the block was made
  Refused,  // some object could not be made (the lines' issues say which where the reader can)
  Damaged,  // a line does not read as the block's (the paste ends; the lines stand inside the block)
};

// What a kind writes its table of the list export with.
struct KindListContext {
  const TextSource& texts;
  const RuleTextContext& rules;
  // A cell's info point text (empty: none) when the export includes texts;
  // empty function without them.
  std::function<std::u16string(int x, int y, int level)> info;
  // The export bits asked for (a kind with several tables picks by them).
  uint32_t bits = 0;
};

class InstallationKind {
 public:
  virtual ~InstallationKind() = default;

  // ---- the file ----
  // The member name in `velk-cli dump` ("switches", "speed_limits", ...);
  // the orders of the installations name the kind by it.
  virtual const char* dumpName() const = 0;
  virtual std::string dumpJson() const = 0;
  // The kind's file section. Once every section was read, afterLoad (the
  // file version) resolves references: 0, else an error code as a
  // section's read returns them.
  virtual LayoutSection section() = 0;
  virtual int afterLoad(int /*version*/) { return 0; }
  // Empty when the kind's objects are consistent, else the first fault.
  virtual std::string checkInvariants() const { return {}; }
  // The number of objects.
  virtual size_t size() const = 0;

  // ---- area copies ----
  // The blocks the kind writes, in the kind's own order ("WEI" for
  // "WEI_A" .. "WEI_E"); most kinds have one.
  virtual std::vector<std::u16string_view> copyTags() const { return {}; }
  // Appends block `tag` for the objects inside the box: 0 written, else
  // the number of the text that says why an object cannot be carried (the
  // object named in `why`; the whole copy is refused then).
  virtual int writeCopyBlock(std::u16string_view /*tag*/, const CopyBox& /*box*/, const RuleTextContext& /*rules*/,
                             std::vector<std::u16string>& /*out*/, std::u16string& /*why*/) const {
    return 0;
  }
  // Reads block `tag` (the lines stand on its "_A" line) for a paste moved
  // by (dx, dy, dlevel); rules naming a line or depot the layout lacks go
  // to `rules.dropped`.
  virtual CopyRead readCopyBlock(std::u16string_view /*tag*/, PasteLines& /*in*/, int /*dx*/, int /*dy*/,
                                 int /*dlevel*/, const RuleTextContext& /*rules*/) {
    return CopyRead::Done;
  }
  // After every block of a paste was read.
  virtual void pasteFinished() {}
  // Adds the rule lists of the objects inside the box (the lines they name
  // travel with a copy).
  virtual void rulesInBox(const CopyBox& /*box*/, std::vector<const RuleWords*>& /*out*/) const {}

  // ---- cells built, deleted and moved ----
  // Makes the kind's object with its defaults on a newly built cell whose
  // word carries the kind (the installations know the kind's bit): 0 done,
  // else the failure.
  virtual int createDefault(int /*x*/, int /*y*/, int /*level*/, uint16_t /*word*/) { return 0; }
  // Removes the kind's objects at the cell.
  virtual void removeAt(int /*x*/, int /*y*/, int /*level*/) {}
  // Removes the objects inside the box (block delete, cut); the count.
  virtual int removeInBox(const CopyBox& /*box*/) { return 0; }
  // Moves the objects inside the box by the offset (objects outside the
  // box on the cells it lands on go): 0 done, 1 a target lies outside the
  // grid (nothing moved).
  virtual int moveInBox(const CopyBox& /*box*/, int /*dx*/, int /*dy*/, int /*dlevel*/) { return 0; }

  // ---- rule lists: lines and depot tracks that go ----
  virtual void removeLine(uint32_t /*line*/) {}
  virtual void renumberLine(uint32_t /*oldLine*/, uint32_t /*newLine*/) {}
  virtual void removeDepot(uint16_t /*depot*/, uint16_t /*track*/) {}

  // ---- list export ----
  // The export bits of the kind's tables, 0 none.
  virtual uint32_t exportBits() const { return 0; }
  virtual std::u16string listTable(const KindListContext& /*c*/) const { return {}; }

  // ---- clock and views ----
  // Adds the kind's steps to the clock's schedule (called once per clock).
  virtual void addClockSteps(ClockSchedule& /*schedule*/, const Clock& /*clock*/) {}
  // The look of the kind's cells in the views; null when it draws none.
  virtual const CellObjects* cellObjects() const { return nullptr; }
};

}  // namespace velk
