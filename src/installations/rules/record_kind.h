// The keeping shared by the installation kinds whose records stand one to a
// cell (stops, speed limits, buffer stops, train changers, reversing
// points, sound points): the list in file order with its position index,
// removing at a cell, deleting and moving a box of cells, and the line and
// depot maintenance of the rule lists the records hold.
#pragma once
#include <cstddef>
#include <cstdint>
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

 protected:
  RecordKind(World& world, const InstallationHooks& hooks) : world_(world), hooks_(hooks) {}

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
