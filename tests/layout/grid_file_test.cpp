/*
 * Tests the grid section of a layout file. writeGrid and readGrid run writeGridSection and
 * readGridSection over memory slots, and withCount builds a section by hand from a fixed header, a
 * block count and a block body. The tests pin the exact run-length bytes of small grids, check
 * that train cells are saved as the word under the train, round-trip a random grid, and expect
 * specific codes for damaged input. They also cover the older 64 x 64 block format, the position
 * layout of each older version and the renumbering of old symbols.
 */
#include "layout/grid_file.h"

#include <gtest/gtest.h>

#include <random>

namespace velk {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes g into a memory slot and fails the calling test on any non-zero section result. The bytes
// are taken only after the slot is closed.
Bytes writeGrid(const TrackGrid& g) {
  WriteSlot w;
  w.openMemory(0);
  EXPECT_EQ(writeGridSection(w, g), 0);
  w.close();
  return w.take();
}

// Returns readGridSection's code unchanged. The version defaults to the current one; the
// older-format tests pass their own version to choose a legacy layout.
int readGrid(const Bytes& b, TrackGrid& g, int version = kCurrentFileVersion) {
  ReadSlot r;
  r.openMemory(b.data(), b.size(), 0);
  return readGridSection(r, version, g);
}

// Shared by every hand-built case. DamagedSectionsAreRefused changes its byte 8 to show that the
// reader checks these header values.
const Bytes kHeader = {'N', 'E', 'T', 'Z', 'Q', 'U', '3', '2', 32, 0, 0, 0, 32, 0, 0, 0, 5, 0, 0, 0};

// Appends n as four little-endian bytes, then the body. The count need not match the body, which
// the damaged cases use to claim more blocks than follow. Example: n = 1 adds 1, 0, 0, 0.
Bytes withCount(uint32_t n, Bytes body) {
  Bytes b = kHeader;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(n >> (8 * i)));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

TEST(GridSection, ExactBytesOfASmallGrid) {
  TrackGrid g;
  g.set(33, 0, 0, 0x0005);                                    // cell 1 of block (32, 0)
  // The body covers all 1024 cells of a 32 x 32 block. A byte b of 32 or more stands for b - 31
  // empty cells. A byte b below 32 stands for b + 1 copies of the little-endian word after it.
  // Here that gives 1 + 1 + 4 x 224 + 126 = 1024.
  Bytes want = withCount(1, {32, 0, 0, 0, 0,                  // position 32, 0, level 0
                             32,                              // one empty cell
                             0, 0x05, 0x00,                   // one word 5
                             0xFF, 0xFF, 0xFF, 0xFF, 0x9D});  // 1022 empty: 4 x 224 + 126
  EXPECT_EQ(writeGrid(g), want);

  // Runs are cut at 224 empty and 32 equal cells; rows do not cut runs.
  TrackGrid h;
  // Fills block cells 225 to 257 of the block at (64, 96), row by row, so the 33 equal words span
  // rows 7 and 8. Cell 225 is (65, 103) and cell 256 is (64, 104).
  for (int i = 0; i < 33; ++i) h.set(64 + (225 + i) % 32, 32 * 3 + (225 + i) / 32, -1, 0x0101);
  Bytes body = {64,   0,    96,   0, 0xFF,  // level -1
                0xFF, 0x20,                 // 225 empty = 224 + 1
                31,   0x01, 0x01,           // 32 equal words
                0,    0x01, 0x01};          // and one more
  // 1024 - 225 - 33 = 766 empty cells remain. The loop emits three 224 runs and leaves 94, written
  // as 94 + 31 = 125.
  int rest = 1024 - 225 - 33;
  for (; rest > 224; rest -= 224) body.push_back(0xFF);
  body.push_back(static_cast<uint8_t>(rest + 31));
  EXPECT_EQ(writeGrid(h), withCount(1, body));

  TrackGrid back;
  // Reading the same bytes back marks the grid changed. Its extent spans exactly the filled cells:
  // x 64..95, y 103..104, level -1.
  ASSERT_EQ(readGrid(withCount(1, body), back), 0);
  EXPECT_EQ(back.blockCount(), 1);
  EXPECT_EQ(back.get(64 + 1, 96 + 7, -1), 0x0101);
  EXPECT_EQ(back.get(64, 96 + 7, -1), kCellEmpty);
  EXPECT_TRUE(back.changed());
  EXPECT_EQ(back.extent(), (GridExtent{64, 103, -1, 95, 104, -1}));
}

TEST(GridSection, TrainMarksAreWrittenAsSavedWords) {
  TrackGrid g;
  g.set(0, 0, 0, 0xBF01);      // train over track
  g.set(100, 100, 0, 0xBF02);  // train over an empty cell: block holds nothing
  // The writer asks savedWord for each train cell. (0, 0) yields track word 3, while (100, 100)
  // yields empty, so that block has no content and only one block reads back.
  g.savedWord = [](int x, int, int) -> uint16_t { return x == 0 ? 0x0003 : kCellEmpty; };
  Bytes b = writeGrid(g);
  TrackGrid back;
  ASSERT_EQ(readGrid(b, back), 0);
  EXPECT_EQ(back.blockCount(), 1);
  EXPECT_EQ(back.get(0, 0, 0), 0x0003);
}

TEST(GridSection, RoundTripOfAllLevelsAndCorners) {
  TrackGrid g;
  std::mt19937 rng(3);
  for (int i = 0; i < 5000; ++i) {
    int x = rng() % 2000, y = rng() % 300, level = -static_cast<int>(rng() % 5);
    // Two of every three draws are plain words 1 to 8 and the rest are 0xC001 or 0xC002. Each
    // branch draws again from rng.
    g.set(x, y, level, static_cast<uint16_t>(rng() % 3 ? 0x0001 + rng() % 8 : 0xC001 + rng() % 2));
  }
  g.set(32767, 32767, -4, 0xC150);
  g.set(0, 32767, 0, 0x7907);
  Bytes b = writeGrid(g);
  TrackGrid back;
  ASSERT_EQ(readGrid(b, back), 0);
  EXPECT_EQ(back.blockCount(), g.blockCount());
  // Rewriting the loaded grid must reproduce the bytes exactly, so reading loses nothing that
  // writing encodes.
  EXPECT_EQ(writeGrid(back), b);
  // g's extent is recomputed so that it covers every set cell. The loaded grid's extent must
  // already equal it without that step.
  g.recomputeExtent();
  EXPECT_EQ(back.extent(), g.extent());
}

TEST(GridSection, DamagedSectionsAreRefused) {
  // 0x9F encodes 128 empty cells, so 4 x 224 + 128 = 1024. A block that is entirely empty still
  // reads with code 0.
  Bytes good = withCount(1, {32, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x9F});  // 4 x 224 + 128 empty
  TrackGrid g;
  EXPECT_EQ(readGrid(good, g), 0);
  struct Case {
    const char* what;
    Bytes bytes;
    // The cases expect 3 for content the reader refuses and 1 when the bytes end before the
    // claimed blocks do.
    int want;
  } cases[] = {
      {"misaligned block x0 = 16", withCount(1, {16, 0, 0, 0, 0, 0xFF}), 3},
      {"x0 = 32768", withCount(1, {0x00, 0x80, 0, 0, 0, 0xFF}), 3},
      {"level -5", withCount(1, {0, 0, 0, 0, 0xFB, 0xFF}), 3},
      {"level 1", withCount(1, {0, 0, 0, 0, 0x01, 0xFF}), 3},
      {"run past the block end", withCount(1, {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 3},
      {"truncated block", withCount(2, {0, 0, 0, 0, 0, 0xFF}), 1},
      {"block count beyond the table", withCount(0xFFFFFFFF, {}), 3},
      {"huge count, short file", withCount(5000, {}), 1},
      {"wrong tag", Bytes{'N', 'E', 'T', 'Y'}, 3},
  };
  for (const Case& c : cases) {
    TrackGrid h;
    EXPECT_EQ(readGrid(c.bytes, h), c.want) << c.what;
  }
  // Setting header byte 8 from 32 to 64 makes otherwise valid bytes fail with 3.
  Bytes geometry = good;
  geometry[8] = 64;
  EXPECT_EQ(readGrid(geometry, g), 3);
  Bytes np = {'N', 'Z'};
  EXPECT_EQ(readGrid(np, g, 14388), 3) << "the old NZ tag is refused";
}

TEST(GridSection, OlderFormats) {
  // QUAD (14400): 64 x 64 blocks of word codes with skip codes.
  Bytes quad = {'N', 'E', 'T', 'Z', 'Q', 'U', 'A', 'D', 64, 0,  0, 0,   64, 0,   0,
                0,   5,   0,   0,   0,   1,   0,   0,   0,  64, 0, 128, 0,  0xFE};  // block at 64, 128, level -2
  // Appends a 16-bit word to quad, low byte first.
  auto word = [&](uint16_t w) {
    quad.push_back(static_cast<uint8_t>(w));
    quad.push_back(static_cast<uint8_t>(w >> 8));
  };
  word(0x0002);  // cell 0
  word(0x8041);  // skip 66 cells
  word(0xC000);  // empty cell 67
  word(0x0004);  // cell 68 = (4, 1)
  // Each word skips min(256, 4096 - i) cells, written as 0x8000 | (count - 1). Fifteen skips of
  // 256 and a final 187 carry cells 69..4095 to the end of the 4096-cell block.
  for (int i = 69; i < 4096; i += 256) word(static_cast<uint16_t>(0x8000 | (std::min(256, 4096 - i) - 1)));
  TrackGrid g;
  ASSERT_EQ(readGrid(quad, g, 14400), 0);
  // In a 64-wide block, cell 0 is (64, 128) and cell 68 is (64 + 4, 128 + 1). Skip 0x8041 covered
  // cells 1..66, so the empty word fell on cell 67.
  EXPECT_EQ(g.get(64, 128, -2), 0x0002);
  EXPECT_EQ(g.get(68, 129, -2), 0x0004);
  EXPECT_EQ(g.get(67, 129, -2), kCellEmpty);
  EXPECT_EQ(g.blockCount(), 1);
  Bytes misaligned = quad;
  // Byte 24 is the block's x, the first byte after the 20-byte header and the 4-byte count.
  // Setting it to 32 puts the block off the 64-cell grid, so it is refused with 3.
  misaligned[24] = 32;
  EXPECT_EQ(readGrid(misaligned, g, 14400), 3);

  // Positions by version.
  struct Case {
    int version;
    Bytes bytes;
    int x, y, level;
  } cases[] = {
      {14400, {1, 0, 2, 0, 0xFF}, 1, 2, -1},
      {14396, {1, 0, 0, 0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}, 1, 2, -2},
      {14389, {1, 0, 0, 0, 2, 0, 0, 0}, 1, 2, 0},
      {14388, {0xFF, 0xFF, 2, 0}, 65535, 2, 0},
  };
  // Each version has its own position layout. 14400 uses 16-bit x and y plus a signed level byte.
  // 14396 uses three 32-bit values. 14389 uses two 32-bit values with level 0. 14388 uses two
  // unsigned 16-bit values, so 0xFFFF reads as 65535.
  for (const Case& c : cases) {
    ReadSlot r;
    r.openMemory(c.bytes.data(), c.bytes.size(), 0);
    int x, y, level;
    ASSERT_EQ(readGridPosition(r, c.version, x, y, level), 0) << c.version;
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(level, c.level);
    uint8_t extra;
    EXPECT_EQ(r.readU8(extra), kFileEnd) << "all bytes used, version " << c.version;
  }
  // The oldest renumbering: 0 is empty, 0x4000 a train, old mark bits move.
  EXPECT_EQ(upgradeSymbol(0, 13572), kCellEmpty);
  EXPECT_EQ(upgradeSymbol(0x4000, 13572), kTrainFirst);
  EXPECT_EQ(upgradeSymbol(0x0C05, 13572), 0x6005);
  // Words 0x8012 and 0xF123 pass through the old renumbering unchanged.
  EXPECT_EQ(upgradeSymbol(0x8012, 13572), 0x8012);
  EXPECT_EQ(upgradeSymbol(0xF123, 13572), 0xF123);
  EXPECT_EQ(upgradeSymbol(0x0C05, 14405), 0x0C05) << "current words are kept";
}

}  // namespace
}  // namespace velk
