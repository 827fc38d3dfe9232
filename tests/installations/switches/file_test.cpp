/*
 * Tests the binary section that Switches writes and reads: byte-identical round trips, the order
 * elements take on reading, counters brought back into range, the codes returned for refused
 * content, and the older file versions the reader still takes. written() and readInto() wrap the
 * in-memory WriteSlot and ReadSlot around writeSection and readSection. SectionBytes writes a
 * current-form section field by field, so a test can build contents the writer itself would never
 * produce. Each test starts from a fresh SwitchFixture and sets the grid symbols itself. A read
 * element whose cell holds no switch symbol is dropped.
 */
#include <gtest/gtest.h>

#include <functional>

#include "layout/grid_file.h"
#include "sim/time_word.h"
#include "switch_fixture.h"

namespace velk::test {
namespace {

// Grid symbols that a cell must carry before a read element is kept there; the leg bits in the
// comments are the legs of each symbol.
constexpr uint16_t kTwoWay = 48;    // legs 4, 8, 16
constexpr uint16_t kThreeWay = 72;  // legs 2, 1, 32, 128
constexpr uint16_t kCrossing = 88;  // kind 5, forms 0..1
constexpr int kVersion = kCurrentFileVersion;

// Any nonzero result from writeSection fails the test through EXPECT_EQ, but the bytes are still
// returned so the caller can go on.
std::vector<uint8_t> written(const Switches& s) {
  WriteSlot w;
  w.openMemory(0);
  EXPECT_EQ(s.writeSection(w), 0);
  w.close();
  return w.take();
}

// Returns readSection's code unchanged. These tests expect 0 for a section that is taken, 1 for
// one that ends too early, 3 for refused content and 4 for an unknown element type.
int readInto(Switches& s, const std::vector<uint8_t>& bytes, int version = kVersion) {
  ReadSlot r;
  r.openMemory(bytes.data(), bytes.size(), 0);
  return s.readSection(r, version);
}

// A section of the current form, written field by field.
struct SectionBytes {
  WriteSlot w;
  // The count has to match the number of head() calls that follow. A larger count leaves the
  // reader short of bytes, as the truncated case relies on.
  SectionBytes(uint32_t count) {
    w.openMemory(0);
    w.writeU32(0x4E494557);
    w.writeU32(count);
  }
  // The head of an element up to and including its speed limits.
  void head(int x, int y, uint32_t number, uint8_t type, std::array<uint16_t, 4> legs, uint32_t form = 0,
            uint16_t index = 0) {
    writeGridPosition(w, x, y, 0);
    w.writeU32(number);
    w.writeU8(type);
    for (uint16_t l : legs) w.writeU16(l);
    w.writeU32(form);
    w.writeU16(index);
    // A head with a fourth leg writes six zero limit words, any other head writes four. For
    // example, legs {1, 2, 64, 32} give six words and {4, 8, 16, 0} give four.
    for (int k = 0; k < (legs[3] ? 6 : 4); ++k) w.writeU32(0);
  }
  void counting(uint16_t w1, uint16_t w2, uint16_t w3, uint16_t counter) {
    for (uint16_t v : {w1, w2, w3, counter}) w.writeU16(v);
    // The three zero words that follow the weights and counter in the current counting form.
    for (int k = 0; k < 3; ++k) w.writeU32(0);
  }
  std::vector<uint8_t> take() {
    w.close();
    return w.take();
  }
};

// Positions of files before 14389: x and y as u16.
void oldPosition(WriteSlot& w, int x, int y, int) {
  // The casts keep only the low 16 bits of each coordinate, and the level argument is not written.
  w.writeU16(static_cast<uint16_t>(x));
  w.writeU16(static_cast<uint16_t>(y));
}

// A layout with one element of every type.
void fillEveryType(SwitchFixture& f) {
  // Each element is placed two cells to the right of the last one and numbered by its x. next()
  // returns the x it used, so the setters below can address that element.
  int x = 10;
  auto next = [&](uint16_t symbol, int type) {
    EXPECT_EQ(f.place(x, 4, symbol, type, x), 0);
    x += 2;
    return x - 2;
  };
  next(kTwoWay, kSwitchManual);
  next(kThreeWay, kSwitchFixed3);
  int c = next(kThreeWay, kSwitchCounting);
  EXPECT_EQ(
      f.sw.setCounting(c, 4, 0, 0, {3, 2, 1}, {makeTime(dayBit(3), 7, 15, 30), 0, makeTime(0x7F, 22, 0)}, {4, 0, 6}, 1),
      0);
  EXPECT_EQ(f.sw.setLimits(c, 4, 0, 0, {40000, 0, 30000}, {0, 60000, 20000}), 0);
  int r = next(kTwoWay, kSwitchRandom);
  EXPECT_EQ(f.sw.setRandom(r, 4, 0, 0, {5, 7, 0}), 0);
  int g = next(kThreeWay, kSwitchCategory);
  EXPECT_EQ(f.sw.setCategory(g, 4, 0, 0, {{{1, 2, 3, 4}, {0x3FF, 0, 0, 8}, {0, 0, 0x200, 1}}}), 0);
  int s = next(kThreeWay, kSwitchSignalState);
  EXPECT_EQ(f.sw.setSignalState(s, 4, 0, 0, {std::vector<uint32_t>{7, 0x1000001, 8}, {}, {9}}, 0x25), 0);
  int l = next(kThreeWay, kSwitchRules2);
  EXPECT_EQ(f.sw.setRuleLists(l, 4, 0, 0, {RuleWords{1, 5, 0}, {}, RuleWords{2, 6, 7, 0}},
                              {std::vector<uint32_t>{3, 0}, {}, {4, 2, 5, 0}}),
            0);
  int32_t limit;
  TrainFilter t;
  // The low byte of the answer is leg 32, one exit of the three-way symbol. Asking once makes the
  // rule element keep a decision, and the round trip then has to carry it.
  EXPECT_EQ(f.sw.lookAheadFacing(t, l, 4, 0, true, limit) & 0xFF, 32u) << "a remembered decision is saved";
  // After seven elements x is 24. The crossing cell takes two elements, index 1 and index 2, under
  // the same number, which brings the total to the 9 checked by RoundTripIsByteIdentical.
  f.world.grid.set(x, 4, 0, kCrossing);
  EXPECT_EQ(f.sw.create(x, 4, 0, 1, {1, 2, 64, 32}, 99, kSwitchFixed1, 1), 0);
  EXPECT_EQ(f.sw.create(x, 4, 0, 1, {2, 1, 32, 64}, 99, kSwitchCounting, 2), 0);
  EXPECT_EQ(f.sw.setCounting(x, 4, 0, 2, {1, 1, 0}, {}, {}, 0), 0);
}

TEST(SwitchFile, RoundTripIsByteIdentical) {
  SwitchFixture f;
  fillEveryType(f);
  ASSERT_EQ(f.sw.checkInvariants(), "");
  const auto first = written(f.sw);
  const std::string dump = f.sw.dumpJson();
  Switches again(f.world, f.hooks);
  // A second module over the same world reads the bytes. Writing it again must give the same bytes
  // and the same JSON dump, so no field is lost or changed on the way.
  ASSERT_EQ(readInto(again, first), 0);
  EXPECT_EQ(written(again), first);
  EXPECT_EQ(again.dumpJson(), dump);
  EXPECT_EQ(again.checkInvariants(), "");
  EXPECT_EQ(again.size(), 9u);
}

TEST(SwitchFile, DescendingNumbersAreReorderedStably) {
  SwitchFixture f;
  // Cells 1, 3 and 5 are two-way and cell 7 is a crossing. Cell 9 is left without a symbol.
  for (int x : {1, 3, 5, 7}) f.world.grid.set(x, 1, 0, x == 7 ? kCrossing : kTwoWay);
  SectionBytes b(6);
  b.head(1, 1, 30, kSwitchManual, {4, 8, 16, 0});
  b.head(3, 1, 20, kSwitchManual, {4, 8, 16, 0});
  // Index 2 is written before index 1 under the same number, so the reader has to sort by index as
  // well as by number.
  b.head(7, 1, 25, kSwitchManual, {1, 2, 64, 32}, 1, 2);
  b.head(7, 1, 25, kSwitchManual, {2, 1, 32, 64}, 1, 1);
  b.head(5, 1, 10, kSwitchManual, {4, 8, 16, 0});
  b.head(9, 1, 5, kSwitchManual, {4, 8, 16, 0});  // no switch symbol at 9,1: dropped
  ASSERT_EQ(readInto(f.sw, b.take()), 0);
  std::vector<std::pair<int, int>> order;
  for (const auto& e : f.sw.elements()) order.push_back({e->number, e->index});
  // Elements come out sorted by number and then by index, and the element at cell 9 is missing.
  // Six written heads leave five elements.
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{10, 0}, {20, 0}, {25, 1}, {25, 2}, {30, 0}}));
  EXPECT_EQ(f.sw.find(9, 1, 0, -1), nullptr);
  EXPECT_EQ(f.sw.checkInvariants(), "");
}

TEST(SwitchFile, CountersAndDrawsAreNormalised) {
  SwitchFixture f;
  f.world.grid.set(1, 1, 0, kTwoWay);
  f.world.grid.set(3, 1, 0, kTwoWay);
  f.world.grid.set(5, 1, 0, kTwoWay);
  SectionBytes b(3);
  b.head(1, 1, 1, kSwitchCounting, {4, 8, 16, 0});
  // Both counting elements have weights 2 and 1. Their counters, 0 and 40, are both expected to
  // come back as 3, the sum of the weights.
  b.counting(2, 1, 0, 0);  // a counter of 0 would stick on exit 3
  b.head(3, 1, 2, kSwitchCounting, {4, 8, 16, 0});
  b.counting(2, 1, 0, 40);
  b.head(5, 1, 3, kSwitchRandom, {4, 8, 16, 0});
  // The random element's six words are written raw. The only thing checked is that the stored draw
  // is below 2.
  for (uint16_t v : {1, 1, 0, 9, 0, 0}) b.w.writeU16(v);
  ASSERT_EQ(readInto(f.sw, b.take()), 0);
  EXPECT_EQ(f.sw.find(1, 1, 0, 0)->counter, 3);
  EXPECT_EQ(f.sw.find(3, 1, 0, 0)->counter, 3);
  EXPECT_LT(f.sw.find(5, 1, 0, 0)->counter, 2);
  EXPECT_EQ(f.sw.checkInvariants(), "");
  TrainFilter t;
  int32_t limit;
  // With the counter at the weight sum, the first decision is leg 8, which is exit 1 of the
  // two-way symbol.
  EXPECT_EQ(f.sw.decideFacing(t, 1, 1, 0, limit), 8u) << "a fresh cycle starts with exit 1";
}

TEST(SwitchFile, BadContentIsRefused) {
  struct Case {
    const char* what;
    std::function<void(SectionBytes&)> body;
    int result;
  };
  // Each case writes one element after a count of 1. Everything is refused with 3 except the
  // unknown type, which gives 4, and the short section, which gives 1.
  const Case cases[] = {
      {"one weight",
       [](SectionBytes& b) {
         b.head(1, 1, 1, kSwitchCounting, {4, 8, 16, 0});
         b.counting(3, 0, 0, 1);
       },
       3},
      {"weight 100",
       [](SectionBytes& b) {
         b.head(1, 1, 1, kSwitchRandom, {4, 8, 16, 0});
         b.counting(100, 1, 0, 0);
       },
       3},
      {"101 tokens",
       [](SectionBytes& b) {
         b.head(1, 1, 1, kSwitchSignalState, {4, 8, 16, 0});
         b.w.writeU32(101);
       },
       3},
      {"rule list too long",
       [](SectionBytes& b) {
         b.head(1, 1, 1, kSwitchRules1, {4, 8, 16, 0});
         // The first of the six list lengths, 1501, is the one that is too long.
         for (uint32_t n : {1501u, 0u, 0u, 0u, 0u, 0u}) b.w.writeU32(n);
       },
       3},
      {"odd depot list",
       [](SectionBytes& b) {
         b.head(1, 1, 1, kSwitchRules1, {4, 8, 16, 0});
         // A depot list of length 3. Depot lists are written in pairs, as the depot and value
         // pairs in the text tests show.
         for (uint32_t n : {0u, 0u, 0u, 3u, 0u, 0u}) b.w.writeU32(n);
       },
       3},
      {"bad rule words",
       [](SectionBytes& b) {
         b.head(1, 1, 1, kSwitchRules1, {4, 8, 16, 0});
         // A rule list two words long whose contents do not fit its length.
         for (uint32_t n : {2u, 0u, 0u, 0u, 0u, 0u, 0u}) b.w.writeU32(n);
         b.w.writeU32(50);  // fifty line keys in a two-word list
         b.w.writeU32(0);
       },
       3},
      {"index 5",
       [](SectionBytes& b) {
         b.head(1, 1, 1, kSwitchManual, {4, 8, 16, 0}, 0, 5);
       },
       3},
      {"two bits in a leg",
       [](SectionBytes& b) {
         b.head(1, 1, 1, kSwitchManual, {4, 8 | 16, 16, 0});
       },
       3},
      {"number too high",
       [](SectionBytes& b) {
         b.head(1, 1, 0x40000, kSwitchManual, {4, 8, 16, 0});
       },
       3},
      {"unknown type",
       [](SectionBytes& b) {
         b.head(1, 1, 1, 13, {4, 8, 16, 0});
       },
       4},
      // What the switches' own consistency check rejects: a train would
      // wait for ever before such a switch.
      {"fixed third exit on a two-way switch",
       [](SectionBytes& b) {
         b.head(1, 1, 1, kSwitchFixed3, {4, 8, 16, 0});
       },
       3},
      {"third weight on a two-way switch",
       [](SectionBytes& b) {
         b.head(1, 1, 1, kSwitchCounting, {4, 8, 16, 0});
         b.counting(1, 1, 1, 1);
       },
       3},
      {"truncated", [](SectionBytes& b) { writeGridPosition(b.w, 1, 1, 0); }, 1},
  };
  // A fresh fixture for each case, so nothing left from an earlier case can change the result of
  // the next one.
  for (const Case& c : cases) {
    SwitchFixture f;
    f.world.grid.set(1, 1, 0, kTwoWay);
    SectionBytes b(1);
    c.body(b);
    EXPECT_EQ(readInto(f.sw, b.take()), c.result) << c.what;
  }
  SwitchFixture f;
  // A tag the reader does not know, followed by a zero count, is refused with 3.
  std::vector<uint8_t> wrongTag{'W', 'E', 'I', 'X', 0, 0, 0, 0};
  EXPECT_EQ(readInto(f.sw, wrongTag), 3);
  // One number on two cells.
  f.world.grid.set(1, 1, 0, kTwoWay);
  f.world.grid.set(3, 1, 0, kTwoWay);
  SectionBytes two(2);
  two.head(1, 1, 7, kSwitchManual, {4, 8, 16, 0});
  two.head(3, 1, 7, kSwitchManual, {4, 8, 16, 0});
  // The same number on two cells is refused. The size check after it shows that the elements
  // already read are removed again.
  EXPECT_EQ(readInto(f.sw, two.take()), 3);
  EXPECT_EQ(f.sw.size(), 0u) << "nothing of a refused section stays";
}

TEST(SwitchFile, OlderForms) {
  SwitchFixture f;
  f.world.grid.set(1, 1, 0, kThreeWay);
  f.world.grid.set(3, 1, 0, kTwoWay);
  f.world.grid.set(5, 1, 0, kTwoWay);
  // Version 14350: "WE" tag, u32 count, forms forced into their range, no
  // speed limits, the 14170 counting form with time codes, old category
  // masks, one-token signal expressions.
  WriteSlot w;
  // The version 14350 form starts with a 16-bit tag and a 32-bit count.
  w.openMemory(0);
  w.writeU16(0x4557);
  w.writeU32(3);
  oldPosition(w, 1, 1, 0);
  w.writeU32(7);
  w.writeU8(kSwitchCounting);
  for (uint16_t l : {2, 1, 32, 128}) w.writeU16(l);
  w.writeU32(5);  // form out of range: the range's minimum
  w.writeU16(0);
  // Old counting fields. The test expects the counter to come out as 2.
  for (uint16_t v : {2, 1, 1, 2}) w.writeU16(v);
  w.writeU16(0x0630);  // 06:48 every day
  w.writeU16(3);
  w.writeU16(0xFF00);  // no entry
  w.writeU16(0xFFFF);
  oldPosition(w, 3, 1, 0);
  w.writeU32(8);
  w.writeU8(kSwitchCategory);
  for (uint16_t l : {4, 8, 16, 0}) w.writeU16(l);
  w.writeU32(1);
  w.writeU16(0);
  // Old category masks. groups[0] and groups[1] below show the values they are expected to convert
  // to.
  for (uint16_t m : {0x01 | 0x20, 0x40 | 0x100, 0, 0, 0}) w.writeU16(m);
  oldPosition(w, 5, 1, 0);
  w.writeU32(9);
  w.writeU8(kSwitchSignalState);
  for (uint16_t l : {4, 8, 16, 0}) w.writeU16(l);
  w.writeU32(0);
  w.writeU16(0);
  // A zero token leaves its expression empty. A nonzero token becomes a list of one value.
  for (uint16_t v : {12, 0, 0}) w.writeU16(v);
  // The old conflict byte, expected back as 0x10.
  w.writeU8(0x10);
  w.writeU8(0);
  w.writeU16(0);
  w.close();
  ASSERT_EQ(readInto(f.sw, w.take(), 14350), 0);
  const SwitchElement* c = f.sw.find(1, 1, 0, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->form, 0);
  EXPECT_EQ(c->counter, 2);
  EXPECT_EQ(c->resetTime[0], makeTime(0x7F, 6, 48));
  EXPECT_EQ(c->resetValue[0], 3);
  EXPECT_EQ(c->resetTime[1], 0u);
  const SwitchElement* g = f.sw.find(3, 1, 0, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->groups[0], (std::array<uint32_t, 4>{3, 0x3FF, 0, 0}));
  EXPECT_EQ(g->groups[1], (std::array<uint32_t, 4>{0, 0, 0x3FF, 1}));
  const SwitchElement* s = f.sw.find(5, 1, 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->expressions[0], std::vector<uint32_t>{12});
  EXPECT_TRUE(s->expressions[1].empty());
  EXPECT_EQ(s->conflict, 0x10);
}

TEST(SwitchFile, OldestFormsTakeLegsFromTheSymbolAndNumbersFromOne) {
  SwitchFixture f;
  f.world.grid.set(1, 1, 0, kThreeWay);
  f.world.grid.set(3, 1, 0, kTwoWay);
  WriteSlot w;
  w.openMemory(0);
  w.writeU16(0x4557);
  // The oldest form writes the count as a 16-bit word.
  w.writeU16(2);
  oldPosition(w, 1, 1, 0);
  // Number 0 is replaced on reading by the lowest number not in use. The second element already
  // holds 1, so this one gets 2.
  w.writeU16(0);                                // no number yet
  w.writeU8(6);                                 // old counting code
  // A zero leg byte makes the reader take the legs from the cell's symbol: entry 2 and exits 1, 32
  // and 128 on the three-way cell.
  w.writeU8(0);                                 // one leg byte
  for (uint8_t v : {2, 1, 1, 0}) w.writeU8(v);  // weights 2, 1; a = 1: counter 1 + 1
  oldPosition(w, 3, 1, 0);
  w.writeU16(1);
  w.writeU8(kSwitchFixed1);
  w.writeU8(0);
  w.close();
  ASSERT_EQ(readInto(f.sw, w.take(), 13560), 0);
  const SwitchElement* c = f.sw.find(1, 1, 0, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type, kSwitchCounting);
  EXPECT_EQ(c->number, 2) << "the first number nobody uses";
  EXPECT_EQ(c->entry, 2u);
  EXPECT_EQ(c->exits, (std::array<uint32_t, 3>{1, 32, 128}));
  EXPECT_EQ(c->counter, 2);
  EXPECT_EQ(f.sw.checkInvariants(), "");
}

TEST(SwitchFile, ReversingPointsOfOldFilesAreRefused) {
  SwitchFixture f;
  f.world.grid.set(1, 1, 0, kTwoWay);
  WriteSlot w;
  w.openMemory(0);
  w.writeU16(0x4557);
  w.writeU16(1);
  oldPosition(w, 1, 1, 0);
  w.writeU16(1);
  // Type byte 132 in a 13565 file is refused with 3.
  w.writeU8(132);
  w.close();
  EXPECT_EQ(readInto(f.sw, w.take(), 13565), 3);
}

}  // namespace
}  // namespace velk::test
