// The records of an installation kind that stand one to a cell (stops,
// speed limits, buffer stops, train changers, reversing points, ...): kept
// in their file order, found by position through chains of indices keyed
// by the low bits of x, and deleted or moved with a block of cells.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "layout/grid.h"
#include "trains/copy_blocks.h"

namespace velk {

// The position index over a record list; rebuilt whenever records are
// inserted, erased or moved (appending may use `add`).
template <class T, size_t Chains = 256>
class CellIndex {
  static_assert((Chains & (Chains - 1)) == 0, "chains are keyed by the low bits of x");

 public:
  void clear() {
    for (auto& c : chains_) c.clear();
  }
  void rebuild(const std::vector<T>& list) {
    clear();
    for (size_t i = 0; i < list.size(); ++i) add(list, i);
  }
  void add(const std::vector<T>& list, size_t i) { chains_[chainOf(list[i].x)].push_back(static_cast<uint32_t>(i)); }
  // How many records the chains hold (the list's size when it is right).
  size_t size() const {
    size_t n = 0;
    for (const auto& c : chains_) n += c.size();
    return n;
  }
  // The index of the record on the cell, -1 none.
  int find(const std::vector<T>& list, int x, int y, int level) const {
    for (uint32_t i : chains_[chainOf(x)]) {
      const T& r = list[i];
      if (r.x == x && r.y == y && r.level == level) return static_cast<int>(i);
    }
    return -1;
  }

 private:
  static size_t chainOf(int x) { return static_cast<size_t>(x) & (Chains - 1); }
  std::array<std::vector<uint32_t>, Chains> chains_;
};

// Removes the records inside the box, keeping the order of the others;
// `gone(record)` is told of each before it goes. Returns the count.
template <class T, class Gone>
int removeRecordsIn(std::vector<T>& list, const CopyBox& box, Gone&& gone) {
  const size_t before = list.size();
  std::vector<T> kept;
  kept.reserve(list.size());
  for (T& r : list) {
    if (box.contains(r.x, r.y, r.level))
      gone(r);
    else
      kept.push_back(std::move(r));
  }
  list = std::move(kept);
  return static_cast<int>(before - list.size());
}

// Moves the records inside the box by the offset. Records on the cells the
// moved block covers (and that did not move) are dropped. `changed(record)`
// is told of each moved record at its old and at its new cell, and of each
// dropped one. Returns -1 when a record would leave the grid (nothing
// changes then), else the number of records moved.
template <class T, class Changed>
int moveRecordsIn(std::vector<T>& list, const CopyBox& box, int dx, int dy, int dlevel, Changed&& changed) {
  for (const T& r : list) {
    if (box.contains(r.x, r.y, r.level) && !inGridRange(r.x + dx, r.y + dy, r.level + dlevel)) return -1;
  }
  const CopyBox target{box.x1 + dx, box.y1 + dy, box.level1 + dlevel, box.x2 + dx, box.y2 + dy, box.level2 + dlevel};
  std::vector<T> kept;
  kept.reserve(list.size());
  int moved = 0;
  for (T& r : list) {
    if (box.contains(r.x, r.y, r.level)) {
      changed(r);
      r.x += dx;
      r.y += dy;
      r.level += dlevel;
      changed(r);
      ++moved;
      kept.push_back(std::move(r));
    } else if (!target.contains(r.x, r.y, r.level)) {
      kept.push_back(std::move(r));
    } else {
      changed(r);
    }
  }
  list = std::move(kept);
  return moved;
}

}  // namespace velk
