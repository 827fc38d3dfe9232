/*
 * Implements the sparse track grid. A fixed table, allocated with calloc, holds one entry per
 * block slot and level. Each entry is a 1-based index into a pool of 32 x 32 blocks, and 0 means
 * no block. A block is created on the first non-empty set and released when its last cell is
 * cleared. Released pool entries are reused through the free list, so live indices never shift.
 * The loader writes whole blocks through blockForWrite and dropIfEmpty, the writer walks blocks
 * with forEachBlockInFileOrder, and the extent is kept separately by extendExtent and
 * recomputeExtent.
 */
#include "layout/grid.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace velk {

// The empty marker is in minX only, so the first point sets both corners and all three ranges at
// once.
void GridExtent::include(int x, int y, int level) {
  if (empty()) {
    minX = maxX = x;
    minY = maxY = y;
    minLevel = maxLevel = level;
    return;
  }
  minX = std::min(minX, x);
  maxX = std::max(maxX, x);
  minY = std::min(minY, y);
  maxY = std::max(maxY, y);
  minLevel = std::min(minLevel, level);
  maxLevel = std::max(maxLevel, level);
}

TrackGrid::TrackGrid() {
  // calloc: the zero pages of an untouched table cost nothing until used.
  table_ = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(kBlockSlots) * kLevelCount, sizeof(uint32_t)));
}

TrackGrid::~TrackGrid() { std::free(table_); }

uint16_t TrackGrid::symbol(int x, int y, int level) const {
  uint16_t w = get(x, y, level);
  // Track words lose the reservation bit, for example 0x4123 gives 0x0123.
  if (w <= kTrackMax) return static_cast<uint16_t>(w & ~kReservationMark);
  // Without a savedWord hook, a train mark reads as an empty cell.
  if (isTrainMark(w)) return savedWord ? savedWord(x, y, level) : kCellEmpty;
  return w;
}

uint16_t TrackGrid::topAtOrBelow(int x, int y, int level) const {
  for (int l = level; l >= kLevelLowest; --l) {
    uint16_t w = get(x, y, l);
    if (w != kCellEmpty) return w;
  }
  return kCellEmpty;
}

uint16_t* TrackGrid::cellPointer(int x, int y, int level) {
  // Unlike get, this checks the range first, so callers may pass any position.
  if (!inGridRange(x, y, level)) return nullptr;
  uint32_t b = table_[slotIndex(x, y, level)];
  return b ? &pool_[b - 1].cells[cellIndex(x, y)] : nullptr;
}

uint16_t* TrackGrid::allocate(size_t slot) {
  // The allocation is nothrow, so running out of memory becomes a null return, which set turns
  // into 0.
  uint16_t* cells = new (std::nothrow) uint16_t[kBlockCells];
  if (!cells) return nullptr;
  std::fill(cells, cells + kBlockCells, kCellEmpty);
  uint32_t index;
  // emplace_back can throw, and the new cells are then freed so nothing leaks. A new index is the
  // pool size after the push, which keeps it 1-based.
  try {
    if (!freeList_.empty()) {
      index = freeList_.back();
      freeList_.pop_back();
    } else {
      pool_.emplace_back();
      index = static_cast<uint32_t>(pool_.size());
    }
  } catch (const std::bad_alloc&) {
    delete[] cells;
    return nullptr;
  }
  // A reused free-list entry had its cells reset at release, so it always receives fresh cells
  // here.
  pool_[index - 1].cells.reset(cells);
  pool_[index - 1].slot = static_cast<uint32_t>(slot);
  table_[slot] = index;
  ++used_;
  changed_ = true;
  return cells;
}

void TrackGrid::release(size_t slot) {
  uint32_t b = table_[slot];
  if (!b) return;
  pool_[b - 1].cells.reset();
  table_[slot] = 0;
  freeList_.push_back(b);
  --used_;
  changed_ = true;
}

int TrackGrid::set(int x, int y, int level, uint16_t word) {
  // The position is not range-checked here, so the caller must pass one in range. Setting the
  // empty word never frees a cell; clear does that.
  if (word == kCellEmpty) return 1;
  size_t slot = slotIndex(x, y, level);
  uint32_t b = table_[slot];
  uint16_t* cells = b ? pool_[b - 1].cells.get() : allocate(slot);
  if (!cells) return 0;
  cells[cellIndex(x, y)] = word;
  return 1;
}

void TrackGrid::clear(int x, int y, int level) {
  if (!inGridRange(x, y, level)) return;
  size_t slot = slotIndex(x, y, level);
  uint32_t b = table_[slot];
  if (!b) return;
  uint16_t* cells = pool_[b - 1].cells.get();
  uint16_t& c = cells[cellIndex(x, y)];
  if (c == kCellEmpty) return;
  c = kCellEmpty;
  // Every clear that empties a cell scans all 1024 words of its block to decide whether to release
  // it.
  if (std::all_of(cells, cells + kBlockCells, [](uint16_t w) { return w == kCellEmpty; })) release(slot);
}

uint16_t TrackGrid::nextInRow(int& x, int y, int level) const {
  uint32_t b = table_[slotIndex(x, y, level)];
  if (!b) {
    // This skips to the next block's first column, for example x = 70 becomes 96.
    x = (x | 31) + 1;
    return kCellEmpty;
  }
  uint16_t w = pool_[b - 1].cells[cellIndex(x, y)];
  ++x;
  return w;
}

int TrackGrid::levelVisible(int viewLevel, int x, int y, int level) const {
  // For example, with viewLevel -1 and level -3, the cells at -1 and -2 must both be see-through.
  if (viewLevel < level) return kNotVisible;
  for (int l = viewLevel; l > level; --l) {
    uint16_t w = getInRange(x, y, l);
    if (w != kCellSeeThrough && w != kCellSeeThroughDrawn) return kNotVisible;
  }
  return viewLevel;
}

void TrackGrid::clearAll() {
  for (Block& b : pool_) {
    // Only the slots of live blocks are zeroed, so the 20 MiB table is not swept.
    if (b.cells) table_[b.slot] = 0;
  }
  pool_.clear();
  pool_.shrink_to_fit();
  freeList_.clear();
  freeList_.shrink_to_fit();
  used_ = 0;
  changed_ = true;
  extent_ = GridExtent();
}

int TrackGrid::extendExtent(int x, int y, int level) {
  if (!inGridRange(x, y, level)) return 2;
  extent_.include(x, y, level);
  return 0;
}

void TrackGrid::recomputeExtent() {
  GridExtent e;
  for (const Block& b : pool_) {
    if (!b.cells) continue;
    // A slot is blockIndex * 5 + (-level), so this decodes the level and the block's corner.
    int level = -static_cast<int>(b.slot % kLevelCount);
    int blockIndex = static_cast<int>(b.slot / kLevelCount);
    int x0 = (blockIndex % kBlocksPerRow) * kBlockSide;
    int y0 = (blockIndex / kBlocksPerRow) * kBlockSide;
    // The cells are scanned only when the block's square could widen the x/y box; a block already
    // inside the box is skipped.
    if (e.empty() || x0 < e.minX || x0 + 31 > e.maxX || y0 < e.minY || y0 + 31 > e.maxY) {
      for (int i = 0; i < kBlockCells; ++i) {
        if (b.cells[i] != kCellEmpty) e.include(x0 + (i & 31), y0 + (i >> 5), level);
      }
    }
    if (!e.empty()) {
      e.minLevel = std::min(e.minLevel, level);
      e.maxLevel = std::max(e.maxLevel, level);
    }
  }
  extent_ = e;
}

void TrackGrid::forEachBlockInFileOrder(const std::function<void(const BlockRef&)>& f) const {
  // Sort the allocated blocks' slots into file order instead of walking the
  // whole table: level -4 first, then row-major block order.
  std::vector<uint32_t> slots;
  slots.reserve(used_);
  for (const Block& b : pool_) {
    if (b.cells) slots.push_back(b.slot);
  }
  auto key = [](uint32_t slot) {
    uint32_t level = slot % kLevelCount;  // 0 = level 0 .. 4 = level -4
    // Level -4 (slot % 5 == 4) gets high key 0 and comes first. Slot 0, which is block 0 at level
    // 0, gets key 4 << 32.
    return (static_cast<uint64_t>(4 - level) << 32) | (slot / kLevelCount);
  };
  std::sort(slots.begin(), slots.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  for (uint32_t slot : slots) {
    int blockIndex = static_cast<int>(slot / kLevelCount);
    BlockRef ref{(blockIndex % kBlocksPerRow) * kBlockSide, (blockIndex / kBlocksPerRow) * kBlockSide,
                 -static_cast<int>(slot % kLevelCount), pool_[table_[slot] - 1].cells.get()};
    f(ref);
  }
}

uint16_t* TrackGrid::blockForWrite(int x0, int y0, int level) {
  size_t slot = slotIndex(x0, y0, level);
  uint32_t b = table_[slot];
  // The corner is not range-checked; the loader validates it before calling.
  return b ? pool_[b - 1].cells.get() : allocate(slot);
}

void TrackGrid::dropIfEmpty(int x0, int y0, int level) {
  size_t slot = slotIndex(x0, y0, level);
  uint32_t b = table_[slot];
  if (!b) return;
  const uint16_t* cells = pool_[b - 1].cells.get();
  if (std::all_of(cells, cells + kBlockCells, [](uint16_t w) { return w == kCellEmpty; })) release(slot);
}

int extentWithObjects(const TrackGrid& grid, bool includeObjects,
                      const std::vector<std::function<bool(GridExtent&)>>& objectExtents, GridExtent& out) {
  out = grid.extent();
  if (includeObjects) {
    for (const auto& source : objectExtents) {
      GridExtent e;
      if (!source(e) || e.empty()) continue;
      out.include(e.minX, e.minY, e.minLevel);
      out.include(e.maxX, e.maxY, e.maxLevel);
    }
  }
  // A source that returns false or an empty extent is skipped, and only its two corners widen the
  // result.
  return out.empty() ? 1 : 0;
}

}  // namespace velk
