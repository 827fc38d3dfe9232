#include "layout/grid_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velk {

namespace {

bool isSkipCode(uint16_t w) { return (w & 0xF000) == 0x8000; }

// The oldest renumbering (files before 13573). Known parts: 0 is the empty
// cell, 0x4000 a train mark, skip codes and codes with the top bits 1111 stay,
// and the old mark bits 0x800 and 0x400 move to 0x4000 and 0x2000. No mapping
// of the old form numbers themselves is known, so they are kept.
uint16_t upgradeOldest(uint16_t w) {
  if (isSkipCode(w) || (w & 0xF000) == 0xF000) return w;
  if (w == 0) return kCellEmpty;
  if (w == 0x4000) return kTrainFirst;
  uint16_t marks = static_cast<uint16_t>(((w & 0x800) ? 0x4000 : 0) | ((w & 0x400) ? 0x2000 : 0));
  return static_cast<uint16_t>((w & ~0x0C00) | marks);
}

// Steps A..G renumber the forms and variants of files before 14405. Their
// tables are not known; each step is kept in the chain (so a mapping can be
// filled in where it belongs) and maps every word to itself.
struct UpgradeStep {
  int below;  // applies to files of a version below this
  uint16_t (*map)(uint16_t);
};
uint16_t identityStep(uint16_t w) { return w; }
constexpr UpgradeStep kUpgradeSteps[] = {
    {13573, upgradeOldest}, {14160, identityStep},  // A
    {14162, identityStep},                          // B
    {14370, identityStep},                          // C
    {14389, identityStep},                          // D
    {14393, identityStep},                          // E
    {14399, identityStep},                          // F
    {14405, identityStep},                          // G
};

constexpr int kQuadSide = 64;
constexpr int kQuadCells = kQuadSide * kQuadSide;
constexpr uint32_t kMaxBlocks = static_cast<uint32_t>(kBlockSlots) * kLevelCount;

int readTag(ReadSlot& r, const char* tag, int n) {
  for (int i = 0; i < n; ++i) {
    uint8_t b;
    if (int e = r.readU8(b)) return e;
    if (b != static_cast<uint8_t>(tag[i])) return 3;
  }
  return 0;
}

// Stores a decoded word; 0 ok, 4 out of memory.
int storeCell(TrackGrid& grid, int x, int y, int level, uint16_t word) {
  if (word == kCellEmpty) return 0;
  return grid.set(x, y, level, word) ? 0 : 4;
}

int readQu32(ReadSlot& r, int version, TrackGrid& grid) {
  if (int e = readTag(r, "QU32", 4)) return e;
  uint32_t w, h, levels, count;
  if (int e = r.readU32(w)) return e;
  if (int e = r.readU32(h)) return e;
  if (int e = r.readU32(levels)) return e;
  if (w != 32 || h != 32 || levels != 5) return 3;
  if (int e = r.readU32(count)) return e;
  if (count > kMaxBlocks) return 3;
  std::array<uint16_t, kBlockCells> cells;
  for (uint32_t b = 0; b < count; ++b) {
    int x0, y0, level;
    if (int e = readGridPosition(r, version, x0, y0, level)) return e;
    if (!inGridRange(x0, y0, level) || (x0 & 31) || (y0 & 31)) return 3;
    int i = 0;
    bool any = false;
    while (i < kBlockCells) {
      uint8_t code;
      if (int e = r.readU8(code)) return e;
      if (code >= 32) {
        int n = code - 31;
        if (i + n > kBlockCells) return 3;
        std::fill_n(cells.begin() + i, n, kCellEmpty);
        i += n;
      } else {
        int n = code + 1;
        uint16_t word;
        if (int e = r.readU16(word)) return e;
        if (i + n > kBlockCells) return 3;
        std::fill_n(cells.begin() + i, n, word);
        i += n;
        any = any || word != kCellEmpty;
      }
    }
    if (!any) continue;
    uint16_t* dst = grid.blockForWrite(x0, y0, level);
    if (!dst) return 4;
    std::memcpy(dst, cells.data(), sizeof(cells));
    grid.dropIfEmpty(x0, y0, level);
  }
  return 0;
}

// Blocks of 64 x 64 word codes. Old files name their position in the form of
// their version; the "QU" variant (before 14396) has 16-bit geometry, no level
// count and a 16-bit block count before 14389.
int readQuad(ReadSlot& r, int version, TrackGrid& grid, bool shortTag) {
  uint32_t w = 0, h = 0, levels = 5, count = 0;
  if (shortTag) {
    if (int e = readTag(r, "QU", 2)) return e;
    uint16_t w16, h16;
    if (int e = r.readU16(w16)) return e;
    if (int e = r.readU16(h16)) return e;
    w = w16;
    h = h16;
    if (version < 14389) {
      uint16_t c16;
      if (int e = r.readU16(c16)) return e;
      count = c16;
    } else if (int e = r.readU32(count)) {
      return e;
    }
  } else {
    if (int e = readTag(r, "QUAD", 4)) return e;
    if (version >= 14397) {
      if (int e = r.readU32(w)) return e;
      if (int e = r.readU32(h)) return e;
      if (int e = r.readU32(levels)) return e;
    } else {
      uint16_t a, b, c;
      if (int e = r.readU16(a)) return e;
      if (int e = r.readU16(b)) return e;
      if (int e = r.readU16(c)) return e;
      w = a;
      h = b;
      levels = c;
    }
    if (int e = r.readU32(count)) return e;
  }
  if (w != kQuadSide || h != kQuadSide || levels != 5) return 3;
  if (count > kMaxBlocks) return 3;
  for (uint32_t b = 0; b < count; ++b) {
    int x0, y0, level;
    if (int e = readGridPosition(r, version, x0, y0, level)) return e;
    if (!inGridRange(x0, y0, level) || (x0 % kQuadSide) || (y0 % kQuadSide)) return 3;
    int i = 0;
    while (i < kQuadCells) {
      uint16_t code;
      if (int e = r.readU16(code)) return e;
      if (isSkipCode(code)) {
        i += (code & 0xFF) + 1;
        continue;
      }
      uint16_t word = upgradeSymbol(code, version);
      if (int e = storeCell(grid, x0 + i % kQuadSide, y0 + i / kQuadSide, level, word)) return e;
      ++i;
    }
  }
  return 0;
}

// The flat format of the oldest files: level 0, rows of 2048 cells.
int readFlat(ReadSlot& r, int version, uint8_t firstByte, TrackGrid& grid) {
  uint8_t rest[3];
  for (uint8_t& b : rest) {
    if (int e = r.readU8(b)) return e;
  }
  uint32_t s = firstByte | (rest[0] << 8) | (rest[1] << 16) | (static_cast<uint32_t>(rest[2]) << 24);
  uint8_t chunks;
  if (int e = r.readU8(chunks)) return e;
  uint64_t last = (2ull * s) % 32768;
  if (last == 0) last = 32768;
  uint64_t total = (chunks > 1 ? (chunks - 1) * 16384ull : 0) + last / 2;
  int x = 0, y = 0;
  for (uint64_t k = 0; k < total; ++k) {
    uint16_t code;
    if (int e = r.readU16(code)) return e;
    if (isSkipCode(code)) {
      x += (code & 0xFF) + 1;
    } else {
      if (y > kGridMax) return 3;
      if (int e = storeCell(grid, x, y, 0, upgradeSymbol(code, version))) return e;
      ++x;
    }
    while (x >= 2048) {
      x -= 2048;
      ++y;
    }
  }
  return 0;
}

}  // namespace

void writeGridPosition(WriteSlot& w, int x, int y, int level) {
  w.writeU16(static_cast<uint16_t>(x));
  w.writeU16(static_cast<uint16_t>(y));
  w.writeU8(static_cast<uint8_t>(static_cast<int8_t>(level)));
}

int readGridPosition(ReadSlot& r, int version, int& x, int& y, int& level) {
  if (version >= 14400) {
    int16_t a, b;
    int8_t c;
    if (int e = r.readI16(a)) return e;
    if (int e = r.readI16(b)) return e;
    if (int e = r.readI8(c)) return e;
    x = a;
    y = b;
    level = c;
  } else if (version >= 14396) {
    int32_t a, b, c;
    if (int e = r.readI32(a)) return e;
    if (int e = r.readI32(b)) return e;
    if (int e = r.readI32(c)) return e;
    x = a;
    y = b;
    level = c;
  } else if (version >= 14389) {
    int32_t a, b;
    if (int e = r.readI32(a)) return e;
    if (int e = r.readI32(b)) return e;
    x = a;
    y = b;
    level = 0;
  } else {
    uint16_t a, b;
    if (int e = r.readU16(a)) return e;
    if (int e = r.readU16(b)) return e;
    x = a;
    y = b;
    level = 0;
  }
  return 0;
}

uint16_t upgradeSymbol(uint16_t word, int version) {
  if (version >= 14405) return word;
  for (const UpgradeStep& step : kUpgradeSteps) {
    if (version < step.below && !isSkipCode(word)) word = step.map(word);
  }
  return word;
}

int writeGridSection(WriteSlot& w, const TrackGrid& grid) {
  // The words to write for a block: train marks replaced by saved words. A
  // block of train marks over empty cells writes as empty and is left out.
  auto valueOf = [&](const TrackGrid::BlockRef& b, int i) -> uint16_t {
    uint16_t v = b.cells[i];
    if (!isTrainMark(v)) return v;
    return grid.savedWord ? grid.savedWord(b.x0 + (i & 31), b.y0 + (i >> 5), b.level) : kCellEmpty;
  };
  auto hasContent = [&](const TrackGrid::BlockRef& b) {
    for (int i = 0; i < kBlockCells; ++i) {
      if (valueOf(b, i) != kCellEmpty) return true;
    }
    return false;
  };
  uint32_t count = 0;
  grid.forEachBlockInFileOrder([&](const TrackGrid::BlockRef& b) { count += hasContent(b) ? 1 : 0; });

  for (const char* t = "NETZQU32"; *t; ++t) w.writeU8(static_cast<uint8_t>(*t));
  w.writeU32(32);
  w.writeU32(32);
  w.writeU32(5);
  w.writeU32(count);
  grid.forEachBlockInFileOrder([&](const TrackGrid::BlockRef& b) {
    if (!hasContent(b)) return;
    writeGridPosition(w, b.x0, b.y0, b.level);
    int i = 0;
    while (i < kBlockCells) {
      uint16_t v = valueOf(b, i);
      int n = 1;
      if (v == kCellEmpty) {
        while (n < 224 && i + n < kBlockCells && valueOf(b, i + n) == kCellEmpty) ++n;
        w.writeU8(static_cast<uint8_t>(n + 31));
      } else {
        while (n < 32 && i + n < kBlockCells && valueOf(b, i + n) == v) ++n;
        w.writeU8(static_cast<uint8_t>(n - 1));
        w.writeU16(v);
      }
      i += n;
    }
  });
  return w.failed() ? 2 : 0;
}

SectionRead readGridSection(ReadSlot& r, int version, TrackGrid& grid) {
  grid.clearAll();
  int e;
  if (version >= 14389) {
    e = readTag(r, "NETZ", 4);
  } else {
    e = readTag(r, "NP", 2);  // the older "NZ" tag is refused
  }
  if (e == 0) {
    if (version >= 14419) {
      e = readQu32(r, version, grid);
    } else if (version >= 14396) {
      e = readQuad(r, version, grid, false);
    } else {
      uint8_t first;
      e = r.readU8(first);
      if (e == 0) {
        if (first == 255) {
          e = version >= 13568 ? readQuad(r, version, grid, true) : 3;
        } else {
          e = readFlat(r, version, first, grid);
        }
      }
    }
  }
  grid.setChanged();
  grid.recomputeExtent();
  return asSectionRead(e);
}

}  // namespace velk
