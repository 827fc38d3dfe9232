/*
 * Checks how a Signals set is written to and read from its binary layout section. A layout using
 * every optional field must round-trip byte for byte, and elements whose cells no longer fit are
 * dropped or repaired by afterLoad. Hand-built sections with one spoiled count or length must be
 * refused with a result code, and older file versions must be read with their missing fields
 * filled. Fuzz-corpus seeds, and every single-byte change to one seed, must either fail to read or
 * give a consistent set that writes back the same bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "layout/grid_file.h"
#include "signal_fixture.h"

namespace velk::test {
namespace {

using SignalFile = SignalFixture;

// A layout with every optional field in use.
void fill(SignalFixture& f) {
  InstallationData timer;
  timer.name = u"Timer";
  timer.capacity = 4;
  timer.threshold = 2;
  timer.count = 3;
  timer.flags = kInstallationTimer;
  timer.timerFlags = kTimerAdds;
  timer.duration = 90;
  // Only the first two bytes differ from the timer-settings test's schedule.
  timer.schedule = {0x7F, 8, 0x00, 0x8A, 0xFE, 0xFF, 0x00};
  timer.comment = u"two\nlines";
  uint32_t t = 0;
  ASSERT_EQ(f.sig->setInstallation(0, timer, &t), 0);
  // block starts with count 1. The contact at the end of fill raises it to 2, which the round-trip
  // test reads back.
  const uint32_t s = f.installation(u"block", 3, 2, 1);
  const uint32_t main = f.element(3, 3, 56, SignalFixture::expr({s, kTokenAnd, kTokenNot, t}));
  ElementData d = SignalFixture::expr({s}, main);
  d.name = u"Alpha";
  d.flags = kElemDelays | kElemRules | kElemDepotsNegated | kElemSpeedLimit | kElemCountUnits;
  d.cautionSpeed = 40000;
  d.speedLimit = 60000;
  d.listA = {static_cast<int32_t>(s), -static_cast<int32_t>(t)};
  d.listB = {-static_cast<int32_t>(s)};
  d.delayA = 20;
  d.delayB = 0;
  d.rules = {1, 7, 0};
  // Two depot pairs: depot 2 with track 0, covering all its tracks, and depot 3 track 4.
  d.depots = {2, 0, 3, 4};
  // This element sits on level -1, so a non-zero level is written too.
  f.element(4, 3, 52, d, -1);
  ElementData c;
  c.flags = kElemDelays;
  c.listA = {static_cast<int32_t>(s)};
  c.delayA = 45;
  // The contact's 45-second delay on list A makes the pending reversal fall due at 8:00:45.
  f.element(5, 3, 49, c);
  TrainFilter train;
  f.sig->contact(5, 3, 0, kContactContacts | kContactAlong, 1, train);  // a pending reversal
}

TEST_F(SignalFile, RoundTripIsByteIdentical) {
  fill(*this);
  ASSERT_EQ(sig->checkInvariants(), "");
  const std::vector<uint8_t> first = writeBytes(*sig);
  Signals again(world, hooks);
  ASSERT_EQ(readBytes(again, first), 0);
  // afterLoad runs after read, as a real load does, before the set is compared.
  again.afterLoad(kCurrentFileVersion);
  EXPECT_EQ(again.checkInvariants(), "");
  EXPECT_EQ(writeBytes(again), first);
  // The layout section writes the same bytes.
  LayoutSection section = again.section();
  EXPECT_EQ(section.tag, "SIGS");
  EXPECT_EQ(section.errorBase, 80);
  // Two installations plus three elements give 5.
  EXPECT_EQ(section.count(world), 5u);
  WriteSlot w;
  w.openMemory(0);
  ASSERT_EQ(section.write(w, world), 0);
  w.close();
  EXPECT_EQ(w.take(), first);
  EXPECT_EQ(again.dumpJson(), sig->dumpJson());
  // The pending reversal read back is due at the same clock time.
  const uint32_t s = again.installationNamed(u"block");
  EXPECT_EQ(again.installation(s)->count, 2u);
  hooks.now = [this] { return now; };
  // sig is pointed at the stack object again so that tick() drives it; releasing before reset
  // keeps the unique_ptr from deleting again, and keep is restored at the end.
  Signals* keep = sig.release();
  sig.reset(&again);
  // After 44 seconds the reversal is not yet due. The 45th second brings count back from 2 to 1.
  tick(44);
  EXPECT_EQ(count(s), 2u);
  tick(1);
  EXPECT_EQ(count(s), 1u);
  sig.release();
  sig.reset(keep);
}

TEST_F(SignalFile, DropsElementsOffTheirCellsAndSweepsOrphanSymbols) {
  fill(*this);
  const std::vector<uint8_t> bytes = writeBytes(*sig);
  // The contact's cell is no signal cell any more, and a signal symbol
  // stands where no element is.
  world.grid.set(5, 3, 0, 100);
  // Two signal symbols with no element: 56·8+2 = 450 and 55·8+7 = 447, the second carrying the
  // reservation mark.
  world.grid.set(9, 9, 0, cell(56, 2));
  world.grid.set(9, 10, 0, static_cast<uint16_t>(cell(55, 7) | kReservationMark));
  Signals again(world, hooks);
  ASSERT_EQ(readBytes(again, bytes), 0);
  // The contact at (5,3) no longer stands on a signal cell, so only two of the three elements are
  // kept.
  EXPECT_EQ(again.elements().size(), 2u);
  world.file.modified = false;
  EXPECT_EQ(again.afterLoad(kCurrentFileVersion), 0);
  EXPECT_EQ(again.sweptCells(), 2);
  EXPECT_TRUE(world.file.modified);
  // The user is told how many cells changed (warning 297 after the load).
  EXPECT_EQ(world.file.repairs, (std::vector<LoadRepair>{{11154, 2}}));
  // Plain track: t = (code >> 1) & 3, and 1 - t when t < 2.
  EXPECT_EQ(world.grid.get(9, 9, 0), 0);
  EXPECT_EQ(world.grid.get(9, 10, 0), 3 | kReservationMark);
  EXPECT_EQ(again.checkInvariants(), "");
  // A main signal whose cell became a contact cell is read as a contact.
  world.grid.set(3, 3, 0, cell(49));
  ASSERT_EQ(readBytes(again, bytes), 0);
  again.afterLoad(kCurrentFileVersion);
  EXPECT_EQ(again.contactAt(3, 3, 0)->name, sig->signalAt(3, 3, 0)->name);
  EXPECT_EQ(again.element(again.elementNamed(u"Alpha"))->link, 0u);  // no main to announce
  EXPECT_EQ(again.checkInvariants(), "");
}

// A section with one installation and one element whose fields the cases
// spoil one at a time.
struct Spoil {
  uint32_t installations = 1, capacity = 1, threshold = 1, count = 0, nameUnits = 1, comment = 0;
  uint32_t elements = 1, tokens = 0, listA = 0, listB = 0, ruleWords = 0, depotWords = 0;
  uint32_t flags = 0, number = 2;
  bool elementTag = true;
};

// Fields follow the reader's order. Declared counts drive what is written, but lists are clipped
// at 200 words and the comment at 20000 units, so a huge count writes little and the reader must
// refuse it by value or run out of bytes.
std::vector<uint8_t> sectionBytes(const Spoil& s) {
  WriteSlot w;
  w.openMemory(0);
  auto tag = [&](const char* t) {
    for (const char* p = t; *p; ++p) w.writeU8(static_cast<uint8_t>(*p));
  };
  tag("SIGS");
  w.writeU32(s.installations);
  w.writeU32(1);
  // The name is nameUnits copies of 'A' followed by a terminating zero unit.
  for (uint32_t k = 0; k < s.nameUnits; ++k) w.writeU16(u'A');
  w.writeU16(0);
  w.writeU32(0);
  w.writeU32(s.count);
  w.writeU32(s.capacity);
  w.writeU32(s.threshold);
  w.writeU32(s.comment);
  for (uint32_t k = 0; k < std::min<uint32_t>(s.comment, 20000); ++k) w.writeU16(u'c');
  tag(s.elementTag ? "SIGE" : "SIGX");
  w.writeU32(s.elements);
  w.writeU32(s.flags);
  writeGridPosition(w, 2, 2, 0);
  w.writeU32(s.number);
  w.writeU16(u'E');
  w.writeU16(0);
  w.writeU32(0);
  w.writeU32(s.tokens);
  for (uint32_t k = 0; k < std::min<uint32_t>(s.tokens, 200); ++k) w.writeU32(1);
  w.writeU32(0);  // reserved
  w.writeU32(0);  // link
  w.writeU32(0);  // caution
  w.writeU32(s.listA);
  for (uint32_t k = 0; k < std::min<uint32_t>(s.listA, 200); ++k) w.writeU32(1);
  w.writeU32(s.listB);
  for (uint32_t k = 0; k < std::min<uint32_t>(s.listB, 200); ++k) w.writeU32(1);
  if (s.flags & kElemRules) {
    w.writeU32(s.ruleWords);
    // The first rule word is 1 and any later ones 0.
    for (uint32_t k = 0; k < std::min<uint32_t>(s.ruleWords, 200); ++k) w.writeU32(k ? 0 : 1);
  }
  if (s.flags & kElemDepots) {
    w.writeU32(s.depotWords);
    for (uint32_t k = 0; k < std::min<uint32_t>(s.depotWords, 200); ++k) w.writeU32(1);
  }
  w.close();
  return w.take();
}

TEST_F(SignalFile, BadCountsAndLengthsAreRefused) {
  world.grid.set(2, 2, 0, cell(56));
  Signals s(world, hooks);
  // The default section reads with result 0 and gives one installation plus one element.
  ASSERT_EQ(readBytes(s, sectionBytes({})), 0);
  EXPECT_EQ(s.size(), 2u);
  struct Case {
    const char* what;
    Spoil spoil;
    int expected;
  };
  auto with = [](auto change) {
    Spoil sp;
    change(sp);
    return sp;
  };
  // 3 marks an out-of-range or malformed value, 4 an element number equal to the installation's,
  // and 1 a section that ends early, here because two elements are declared but one is written.
  const Case cases[] = {
      {"capacity 0", with([](Spoil& x) { x.capacity = 0; }), 3},
      {"capacity 501", with([](Spoil& x) {
         x.capacity = 501;
         x.threshold = 1;
       }),
       3},
      {"threshold above capacity", with([](Spoil& x) { x.threshold = 2; }), 3},
      {"count above capacity", with([](Spoil& x) { x.count = 2; }), 3},
      {"name of 21 characters", with([](Spoil& x) { x.nameUnits = 21; }), 3},
      {"installation without a name", with([](Spoil& x) { x.nameUnits = 0; }), 3},
      {"huge comment", with([](Spoil& x) { x.comment = 0x7FFFFFFF; }), 3},
      {"101 tokens", with([](Spoil& x) { x.tokens = 101; }), 3},
      {"51 references in list A", with([](Spoil& x) { x.listA = 51; }), 3},
      {"51 references in list B", with([](Spoil& x) { x.listB = 51; }), 3},
      {"rule list running past its words", with([](Spoil& x) {
         x.flags = kElemRules;
         x.ruleWords = 1;
       }),
       3},
      {"rule list too long", with([](Spoil& x) {
         x.flags = kElemRules;
         x.ruleWords = 100000;
       }),
       3},
      {"odd depot list", with([](Spoil& x) {
         x.flags = kElemDepots;
         x.depotWords = 3;
       }),
       3},
      {"wrong element tag", with([](Spoil& x) { x.elementTag = false; }), 3},
      {"number shared", with([](Spoil& x) { x.number = 1; }), 4},
      {"number out of range", with([](Spoil& x) { x.number = kMaxSignalNumber + 1; }), 3},
      {"too many installations", with([](Spoil& x) { x.installations = 0x7FFFFFFF; }), 3},
      {"file ends early", with([](Spoil& x) { x.elements = 2; }), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(readBytes(s, sectionBytes(c.spoil)), c.expected) << c.what;
  // A comment longer than 10000 units is cut to that length.
  ASSERT_EQ(readBytes(s, sectionBytes(with([](Spoil& x) { x.comment = 12000; }))), 0);
  EXPECT_EQ(s.installation(1)->comment.size(), kSignalCommentMax);
  // Files that kept elements inside installations are not read.
  EXPECT_EQ(readBytes(s, sectionBytes({}), 14389), 3);
}

TEST_F(SignalFile, OlderVersionsWithoutLimitReservedWordOrSecondDelay) {
  world.grid.set(2, 2, 0, cell(56));
  // Version 14391: no reserved word, no speed limit, one delay and one
  // pending reversal for both lists.
  WriteSlot w;
  w.openMemory(0);
  for (char c : std::string("SIGS")) w.writeU8(c);
  w.writeU32(1);
  w.writeU32(1);
  w.writeU16(u'S');
  w.writeU16(0);
  // After the name come a zero word, count 1, capacity 5, threshold 5 and an empty comment, the
  // same order sectionBytes writes.
  for (uint32_t v : {0u, 1u, 5u, 5u, 0u}) w.writeU32(v);
  for (char c : std::string("SIGE")) w.writeU8(c);
  w.writeU32(1);
  w.writeU32(kElemDelays | kElemSpeedLimit);
  w.writeU32(2);  // the position of these files: x and y as 32-bit words
  w.writeU32(2);
  w.writeU32(2);
  w.writeU16(u'E');
  w.writeU16(0);
  for (uint32_t v : {3u, 1u, 1u, 0u, 7000u, 1u, 1u, 0u, 25u}) w.writeU32(v);
  w.writeU8(8);
  w.writeU8(0);
  w.writeU8(20);
  w.writeU8(1);
  w.writeU32(1);
  w.close();
  Signals s(world, hooks);
  // read and afterLoad both receive the old version so the missing fields can be filled.
  ASSERT_EQ(readBytes(s, w.take(), 14391), 0);
  s.afterLoad(14391);
  const SignalElement& e = *s.element(2);
  // The speed-limit flag is dropped, as this version has no limit. The single delay of 25 fills
  // both delayA and delayB.
  EXPECT_EQ(e.flags, kElemDelays);
  EXPECT_EQ(e.delayA, 25u);
  EXPECT_EQ(e.delayB, 25u);
  EXPECT_TRUE(e.pendingA.active());
  EXPECT_FALSE(e.pendingB.active());
  // The value 7000 in the element words becomes the caution speed.
  EXPECT_EQ(e.cautionSpeed, 7000);
  EXPECT_EQ(s.checkInvariants(), "");
  // Due at 8:00:20 of day 1: twenty seconds after the fixture's time.
  Signals* keep = sig.release();
  sig.reset(&s);
  tick(19);
  EXPECT_EQ(count(1), 1u);
  tick(1);
  EXPECT_EQ(count(1), 0u);  // list A adds: its reversal removes
  sig.release();
  sig.reset(keep);
}

}  // namespace
}  // namespace velk::test

namespace velk::test {
namespace {

// The fuzz target's seeds, read as the target reads them: into cells that
// hold every signal symbol, consistent, and written back unchanged.
TEST(SignalFuzzSeeds, ReadCleanlyAndWriteTheSameBytes) {
  namespace fs = std::filesystem;
  MapTexts texts;
  World world(texts);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) world.grid.set(x, y, 0, static_cast<uint16_t>(392 + (x + 32 * y) % 80));
  InstallationHooks hooks;
  hooks.now = [] { return makeTime(dayBit(3), 12, 0, 0); };
  const int versions[] = {14389, 14391, 14396, 14397, 14400, 14418, 14421, 14432};
  int seeds = 0;
  // Each file in the corpus is one seed; VELK_SOURCE_DIR locates the source tree.
  for (const auto& entry : fs::directory_iterator(fs::path(VELK_SOURCE_DIR) / "fuzz/corpus/signal")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    Signals s(world, hooks);
    ReadSlot r;
    // The first byte only chooses the version through versions[bytes[0] % 8]. The section starts
    // after it.
    r.openMemory(bytes.data() + 1, bytes.size() - 1, 0);
    ASSERT_EQ(s.read(r, versions[bytes[0] % 8]), 0) << entry.path();
    EXPECT_EQ(s.checkInvariants(), "") << entry.path();
    WriteSlot w;
    w.openMemory(0);
    s.write(w);
    w.close();
    const std::vector<uint8_t> once = w.take();
    Signals again(world, hooks);
    ReadSlot r2;
    r2.openMemory(once.data(), once.size(), 0);
    // Writing gives the current format, so the copy is read with 14432. The second write must
    // equal the first.
    ASSERT_EQ(again.read(r2, 14432), 0);
    WriteSlot w2;
    w2.openMemory(0);
    again.write(w2);
    w2.close();
    EXPECT_EQ(w2.take(), once) << entry.path();
    ++seeds;
  }
  // At least three seed files are expected.
  EXPECT_GE(seeds, 3);
}

// Every byte of the richest seed spoiled in turn: each read either fails
// with a result or gives a consistent set that writes back unchanged.
TEST(SignalFuzzSeeds, SpoiledBytesNeverGiveInconsistentRecords) {
  MapTexts texts;
  World world(texts);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) world.grid.set(x, y, 0, static_cast<uint16_t>(392 + (x + 32 * y) % 80));
  InstallationHooks hooks;
  std::ifstream in(std::filesystem::path(VELK_SOURCE_DIR) / "fuzz/corpus/signal/current.bin", std::ios::binary);
  const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(seed.size(), 100u);
  int accepted = 0;
  // k starts at 1 because seed[0] is the version byte, so bytes[k - 1] is seed byte k.
  for (size_t k = 1; k < seed.size(); ++k) {
    // uint8_t(seed[k] + 1) wraps to 0 when the byte is 0xFF, repeating the first value.
    for (uint8_t v : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[k] + 1)}) {
      std::vector<uint8_t> bytes(seed.begin() + 1, seed.end());
      bytes[k - 1] = v;
      Signals s(world, hooks);
      ReadSlot r;
      r.openMemory(bytes.data(), bytes.size(), 0);
      // A refused read is acceptable; only accepted reads must be consistent and stable.
      if (s.read(r, 14432) != 0) continue;
      ++accepted;
      ASSERT_EQ(s.checkInvariants(), "") << "byte " << k;
      WriteSlot w;
      w.openMemory(0);
      s.write(w);
      w.close();
      const std::vector<uint8_t> once = w.take();
      Signals again(world, hooks);
      ReadSlot r2;
      r2.openMemory(once.data(), once.size(), 0);
      ASSERT_EQ(again.read(r2, 14432), 0) << "byte " << k;
      WriteSlot w2;
      w2.openMemory(0);
      again.write(w2);
      w2.close();
      ASSERT_EQ(w2.take(), once) << "byte " << k;
    }
  }
  // At least one spoiled variant must still be accepted.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace velk::test
