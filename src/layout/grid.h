// The track grid: one 16-bit word per cell of a 32768 x 32768 grid on five
// levels (0 top .. -4 lowest), stored sparsely in 32 x 32 blocks.
//
// The block table is fixed: 1024 x 1024 block slots times five levels, each a
// 32-bit index into a pool of blocks (0 = no block). That keeps the table at
// 20 MiB while a position's slot never moves; a block's cells never move
// either, so cell pointers stay valid until their block is freed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace velk {

// Special cell words.
constexpr uint16_t kCellEmpty = 0xC000;
constexpr uint16_t kCellSeeThrough = 0xC001;
constexpr uint16_t kCellSeeThroughDrawn = 0xC002;
constexpr uint16_t kTrackMax = 0x7907;  // any word up to this is a track symbol
constexpr uint16_t kReservationMark = 0x4000;
constexpr uint16_t kTrainFirst = 0xBF00;
constexpr uint16_t kTrainLast = 0xBFFF;

constexpr int kGridSize = 32768;
constexpr int kGridMax = 32767;
constexpr int kGridCentre = 16384;
constexpr int kLevelCount = 5;
constexpr int kLevelLowest = -4;
constexpr int kBlockSide = 32;
constexpr int kBlockCells = kBlockSide * kBlockSide;
constexpr int kBlocksPerRow = kGridSize / kBlockSide;  // 1024
constexpr int kBlockSlots = kBlocksPerRow * kBlocksPerRow;
constexpr int kNotVisible = -5;

inline bool isTrainMark(uint16_t w) { return w >= kTrainFirst && w <= kTrainLast; }
inline bool inGridRange(int x, int y, int level) {
  return x >= 0 && x <= kGridMax && y >= 0 && y <= kGridMax && level <= 0 && level >= kLevelLowest;
}

// Bounding box of the non-empty cells; minX == kExtentEmpty marks none.
struct GridExtent {
  static constexpr int kEmpty = 32769;
  int minX = kEmpty, minY = 0, minLevel = 0, maxX = 0, maxY = 0, maxLevel = 0;
  bool empty() const { return minX == kEmpty; }
  void include(int x, int y, int level);
  bool operator==(const GridExtent&) const = default;
};

class TrackGrid {
 public:
  TrackGrid();
  ~TrackGrid();
  TrackGrid(const TrackGrid&) = delete;
  TrackGrid& operator=(const TrackGrid&) = delete;

  // False when the block table could not be allocated (init error 1).
  bool valid() const { return table_ != nullptr; }

  uint16_t get(int x, int y, int level) const {
    uint32_t b = table_[slotIndex(x, y, level)];
    return b ? pool_[b - 1].cells[cellIndex(x, y)] : kCellEmpty;
  }
  uint16_t getInRange(int x, int y, int level) const {
    return inGridRange(x, y, level) ? get(x, y, level) : kCellEmpty;
  }
  // The symbol: reservation mark removed from track words; a train mark
  // replaced by the word the occupying train saved (savedWord hook).
  uint16_t symbol(int x, int y, int level) const;
  uint16_t symbolInRange(int x, int y, int level) const {
    return inGridRange(x, y, level) ? symbol(x, y, level) : kCellEmpty;
  }
  // First non-empty word from `level` down to -4, or empty.
  uint16_t topAtOrBelow(int x, int y, int level) const;
  // Pointer to the cell inside its block; null when out of range or no block.
  uint16_t* cellPointer(int x, int y, int level);

  // 1 ok, 0 out of memory. Setting the empty word changes nothing (returns 1).
  int set(int x, int y, int level, uint16_t word);
  // Ignores positions out of range; frees a block that becomes empty.
  void clear(int x, int y, int level);
  // Returns the cell and advances x by one; over a missing block returns
  // empty and advances x to the next multiple of 32.
  uint16_t nextInRow(int& x, int y, int level) const;

  // The level a view at viewLevel shows for (x, y, level), or kNotVisible:
  // every cell between must be see-through.
  int levelVisible(int viewLevel, int x, int y, int level) const;

  int blockCount() const { return static_cast<int>(used_); }
  int memoryKiB() const { return 2 * blockCount(); }
  bool emptyGrid() const { return used_ == 0; }
  void clearAll();

  // Changed mark: set when a block is allocated or freed and after a load.
  bool changed() const { return changed_; }
  void setChanged() { changed_ = true; }
  void clearChanged() { changed_ = false; }

  const GridExtent& extent() const { return extent_; }
  // 2 when out of range, else 0 (the extent grows to include the point).
  int extendExtent(int x, int y, int level);
  void recomputeExtent();
  void setExtentEmpty() { extent_ = GridExtent(); }

  // The word a train saved for a cell it occupies (0xC000 when none claims
  // it). The train module installs this; without it a train mark gives empty.
  std::function<uint16_t(int x, int y, int level)> savedWord;

  // Allocated blocks, in no particular order: corner and level.
  struct BlockRef {
    int x0, y0, level;
    const uint16_t* cells;
  };
  // Calls f for every allocated block in file order: level -4 .. 0, block
  // rows top to bottom, columns left to right.
  void forEachBlockInFileOrder(const std::function<void(const BlockRef&)>& f) const;
  // Writes a whole block's cells at once (used by the loader); the block is
  // allocated on first use. Returns 0 when out of memory.
  uint16_t* blockForWrite(int x0, int y0, int level);
  // Drops a block that the loader found to hold no non-empty cell.
  void dropIfEmpty(int x0, int y0, int level);

  static size_t slotIndex(int x, int y, int level) {
    return (static_cast<size_t>(y >> 5) * kBlocksPerRow + static_cast<size_t>(x >> 5)) * kLevelCount +
           static_cast<size_t>(-level);
  }
  static int cellIndex(int x, int y) { return ((y & 31) << 5) | (x & 31); }

 private:
  struct Block {
    std::unique_ptr<uint16_t[]> cells;
    uint32_t slot = 0;  // index into the table, for clearing
  };
  uint16_t* allocate(size_t slot);
  void release(size_t slot);

  uint32_t* table_ = nullptr;  // kBlockSlots * 5 pool indices (1-based)
  std::vector<Block> pool_;    // blocks; a freed entry keeps null cells
  std::vector<uint32_t> freeList_;
  size_t used_ = 0;
  bool changed_ = false;
  GridExtent extent_;
};

// Extent of the grid widened by other objects (texts, info points, log
// points) that later modules register. Returns 1 when everything is empty.
int extentWithObjects(const TrackGrid& grid, bool includeObjects,
                      const std::vector<std::function<bool(GridExtent&)>>& objectExtents, GridExtent& out);

}  // namespace velk
