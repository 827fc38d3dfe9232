// The keeping shared by the installation kinds whose records stand one to a
// cell (stops, speed limits, buffer stops, train changers, reversing
// points, sound points): the list in file order with its position index,
// removing at a cell, deleting and moving a box of cells, and the line and
// depot maintenance of the rule lists the records hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "installations/rules/cell_records.h"
#include "installations/rules/installation_hooks.h"
#include "installations/rules/installation_kind.h"
#include "installations/rules/rule_list.h"
#include "layout/world.h"

namespace velk {

template <class T, size_t Chains = 256>
class RecordKind : public InstallationKind, public CellObjects {
 public:
  // Forgets every record (before loading, new layout).
  void clear() { clearRecords(); }
  size_t size() const override { return list_.size(); }
  // The record on the cell, null none.
  const T* at(int x, int y, int level) const {
    const int i = indexOf(x, y, level);
    return i < 0 ? nullptr : &list_[static_cast<size_t>(i)];
  }
  // The cell's symbol word (reservation mark removed).
  uint16_t cellWord(int x, int y, int level) const { return world_.grid.symbol(x, y, level); }

  // 0 deleted, 1 none there.
  int remove(int x, int y, int level) {
    const int i = indexOf(x, y, level);
    if (i < 0) return 1;
    const T r = list_[static_cast<size_t>(i)];
    list_.erase(list_.begin() + i);
    rebuildIndex();
    changed(r);
    return 0;
  }
  void removeAt(int x, int y, int level) override { remove(x, y, level); }
  int removeInBox(const CopyBox& box) override {
    const int n = removeRecordsIn(list_, box, [this](const T& r) { changed(r); });
    rebuildIndex();
    return n;
  }
  int moveInBox(const CopyBox& box, int dx, int dy, int dlevel) override {
    if (moveRecordsIn(list_, box, dx, dy, dlevel, [this](const T& r) { changed(r); }) < 0) return 1;
    rebuildIndex();
    return 0;
  }

  // ---- line and depot maintenance of the rule lists ----
  // How many records have a rule list that names the line.
  int countLine(uint32_t line) const {
    int n = 0;
    for (const T& r : list_) n += namesLine(r, line);
    return n;
  }
  // Index of the first record at or after `from` whose rules name the line, -1.
  int findLine(uint32_t line, size_t from) const {
    for (size_t i = from; i < list_.size(); ++i) {
      if (namesLine(list_[i], line)) return static_cast<int>(i);
    }
    return -1;
  }
  void removeLine(uint32_t line) override {
    for (T& r : list_) {
      forRules(r, [&](RuleWords& l) {
        if (!rulesContainLine(l, line)) return;
        removeRuleLine(l, line);
        world_.markModified();
      });
    }
  }
  void renumberLine(uint32_t oldLine, uint32_t newLine) override {
    for (T& r : list_) {
      forRules(r, [&](RuleWords& l) {
        if (!rulesContainLine(l, oldLine)) return;
        renumberRuleLine(l, oldLine, newLine);
        world_.markModified();
      });
    }
  }
  void removeDepot(uint16_t depot, uint16_t track) override {
    for (T& r : list_) {
      forRules(r, [&](RuleWords& l) {
        const RuleWords before = l;
        removeRuleDepot(l, depot, track);
        if (l != before) world_.markModified();
      });
    }
  }
  void renumberDepot(uint16_t depot, uint16_t oldTrack, uint16_t newTrack) {
    for (T& r : list_) {
      forRules(r, [&](RuleWords& l) {
        const RuleWords before = l;
        renumberRuleDepot(l, depot, oldTrack, newTrack);
        if (l != before) world_.markModified();
      });
    }
  }
  void rulesInBox(const CopyBox& box, std::vector<const RuleWords*>& out) const override {
    for (const T& r : list_) {
      if (!box.contains(r.x, r.y, r.level)) continue;
      RuleWords* lists[2] = {};
      const int n = ruleLists(const_cast<T&>(r), lists);
      for (int k = 0; k < n; ++k) out.push_back(lists[k]);
    }
  }

  const CellObjects* cellObjects() const override { return this; }

  // ---- file ----
  virtual int writeSection(WriteSlot& w) const = 0;
  // A section that fails leaves no half-read records behind.
  int readSection(ReadSlot& r, int version) {
    const int e = readRecords(r, version);
    if (e) clear();
    return e;
  }

 protected:
  RecordKind(World& world, const InstallationHooks& hooks) : world_(world), hooks_(hooks) {}

  // Reads the records of a section of file version `version` (those read
  // before a failure may stay): 0, else a section's read error.
  virtual int readRecords(ReadSlot& r, int version) = 0;
  // Makes a pasted record on its cell; `at` is its position in the copy
  // (before the paste's offset). Refused when the cell lies outside the
  // pasted box (the lines note it) or `make` fails (noted here).
  template <class Make>
  static void placePasted(PasteLines& in, const std::vector<int64_t>& at, int dx, int dy, int dlevel, const T& r,
                          Make&& make, CopyRead& result) {
    if (!in.place(PasteLines::moved(at[0], dx), PasteLines::moved(at[1], dy), PasteLines::moved(at[2], dlevel))) {
      result = CopyRead::Refused;
    } else if (make(r) != 0) {
      in.refuse(kPasteIssueRefused, PasteLines::posText(r.x, r.y, r.level));
      result = CopyRead::Refused;
    }
  }
  // Reads the rule line of a pasted record: false when the block ends
  // there. A line that does not read is refused and leaves the record
  // without rules (its flags lose `ruleFlags`).
  static bool readPastedRules(PasteLines& in, const RuleTextContext& rules, RuleWords& out, uint32_t& flags,
                              uint32_t ruleFlags, CopyRead& result) {
    std::u16string line;
    if (!in.next(line)) return false;
    if (readRulesText(line, kRulesCondition, rules, out) != 0 || !validRuleWords(out)) {
      out.clear();
      flags &= ~ruleFlags;
      in.refuse(kPasteIssueRefused, line);
      result = CopyRead::Refused;
    }
    return true;
  }
  // The kind's file section with its tag and error base.
  LayoutSection recordSection(const char* tag, int errorBase) {
    LayoutSection s;
    s.tag = tag;
    s.errorBase = errorBase;
    s.write = [this](WriteSlot& w, World&) { return writeSection(w); };
    s.read = [this](ReadSlot& r, int v, World&) { return readSection(r, v); };
    s.afterLoad = [this](World&, int v) { return afterLoad(v); };
    s.clear = [this](World&) { clear(); };
    s.count = [this](const World&) { return size(); };
    return s;
  }

  // The rule lists in force of a record (those that name lines and depot
  // tracks), at most two: their count. A kind without rule lists has none.
  virtual int ruleLists(T& /*record*/, RuleWords* /*out*/[2]) const { return 0; }
  // A record's values changed: the layout is modified, its cell redrawn.
  void changed(const T& r) const {
    world_.markModified();
    hooks_.cellChanged(r.x, r.y, r.level);
  }

  void clearRecords() {
    list_.clear();
    index_.clear();
  }
  int indexOf(int x, int y, int level) const { return index_.find(list_, x, y, level); }
  void rebuildIndex() { index_.rebuild(list_); }
  void add(T r) {
    list_.push_back(std::move(r));
    index_.add(list_, list_.size() - 1);
  }

  World& world_;
  const InstallationHooks& hooks_;
  std::vector<T> list_;
  CellIndex<T, Chains> index_;

 private:
  template <class F>
  void forRules(T& r, F&& f) {
    RuleWords* lists[2] = {};
    const int n = ruleLists(r, lists);
    for (int k = 0; k < n; ++k) f(*lists[k]);
  }
  bool namesLine(const T& r, uint32_t line) const {
    RuleWords* lists[2] = {};
    const int n = ruleLists(const_cast<T&>(r), lists);
    for (int k = 0; k < n; ++k) {
      if (rulesContainLine(*lists[k], line)) return true;
    }
    return false;
  }
};

}  // namespace velk
