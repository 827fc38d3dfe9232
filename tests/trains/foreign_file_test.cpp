// Layout files as another program of the format writes them: the sections
// in their order with nothing between them, and no run state of ours after
// the end. Ours must be exactly that up to the end of the format, and such
// a file must load and run.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim_fixture.h"
#include "trains/start_example.h"

namespace velk {
namespace {

using test::Sim;
using Bytes = std::vector<uint8_t>;

// The file split into its uncompressed head (preamble, version and magic)
// and its decompressed body.
struct Unpacked {
  Bytes head, body;
};

Unpacked unpack(const Bytes& file) {
  Unpacked u;
  auto end = std::find(file.begin(), file.end(), uint8_t{0x1A});
  EXPECT_NE(end, file.end());
  const size_t headSize = static_cast<size_t>(end - file.begin()) + 1 + 6;
  u.head.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(headSize));
  ReadSlot r;
  EXPECT_EQ(r.openMemory(file.data() + headSize, file.size() - headSize, 0), 0);
  r.setCompressed();
  uint8_t b;
  while (r.readU8(b) == 0) u.body.push_back(b);
  return u;
}

Bytes pack(const Unpacked& u) {
  WriteSlot w;
  EXPECT_EQ(w.openMemory(0), 0);
  w.writeBytes(u.head.data(), u.head.size());
  w.setCompressed();
  w.writeBytes(u.body.data(), u.body.size());
  EXPECT_EQ(w.close(), 0);
  return w.take();
}

// The bytes a reader that knows only the format's sections reads: every
// section as its writer gives it, in file order, then the 16 trailing bytes.
Bytes formatOnly(World& w) {
  Bytes out;
  for (const LayoutSection& s : w.sections()) {
    WriteSlot slot;
    EXPECT_EQ(slot.openMemory(0), 0);
    EXPECT_EQ(s.write(slot, w), 0) << s.tag;
    EXPECT_EQ(slot.close(), 0);
    Bytes b = slot.take();
    out.insert(out.end(), b.begin(), b.end());
  }
  out.insert(out.end(), 16, 0);
  return out;
}

// The start example after some minutes, with a depot that holds a stored
// train as another program stores it: with no direction.
struct Running {
  Sim s;
  Train* stored = nullptr;
  Running() {
    EXPECT_EQ(buildStartExample(s.trains), 0);
    s.put(17000, 17000, Sim::form(3, kExitKeep, 11));
    EXPECT_EQ(s.trains.createDepotTrack(17000, 17000, 0, 1, u"Shed"), 0);
    const uint16_t depot = static_cast<uint16_t>(s.trains.depots.find(u"Shed", 1));
    stored = s.train(s.trains.trains().front()->homeLine, 77, depot, 1);
    stored->dx = stored->dy = stored->dz = 0;
    s.seconds(300);
  }
};

TEST(ForeignFile, OursIsTheFormatUpToItsEndAndTheRunStateFollows) {
  Running r;
  const Bytes file = r.s.save();
  const Unpacked u = unpack(file);
  clockToGeneral(r.s.clock, r.s.world.general);
  const Bytes format = formatOnly(r.s.world);
  ASSERT_GE(u.body.size(), format.size());
  EXPECT_TRUE(std::equal(format.begin(), format.end(), u.body.begin())) << "nothing of ours between the sections";
  // What follows the end of the format is our run-state block.
  ASSERT_GE(u.body.size(), format.size() + 8);
  EXPECT_EQ(std::string(u.body.begin() + static_cast<std::ptrdiff_t>(format.size()),
                        u.body.begin() + static_cast<std::ptrdiff_t>(format.size()) + 4),
            "ZUGX");
}

TEST(ForeignFile, AFileWithoutOurRunStateLoadsAndRuns) {
  Running r;
  const Bytes file = r.s.save();
  clockToGeneral(r.s.clock, r.s.world.general);
  Unpacked u = unpack(file);
  u.body = formatOnly(r.s.world);  // as another program writes it
  Sim other;
  ASSERT_EQ(other.load(pack(u)), 0);
  ASSERT_EQ(other.trains.trainCount(), r.s.trains.trainCount());
  EXPECT_EQ(other.trains.checkInvariants(), "");
  EXPECT_EQ(other.trains.lines.count(), r.s.trains.lines.count());
  EXPECT_EQ(other.trains.depots.count(), r.s.trains.depots.count());
  // The stored train has no direction until it leaves its depot, where it
  // takes the track's.
  const Train* kept = nullptr;
  for (const auto& t : other.trains.trains())
    if (t->number == 77) kept = t.get();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->in, Collection::Depot);
  EXPECT_EQ(kept->dx, 0);
  EXPECT_EQ(kept->dy, 0);
  // And the run goes on with every invariant held.
  for (int minute = 0; minute < 20; ++minute) {
    other.seconds(60);
    ASSERT_EQ(other.trains.checkInvariants(), "") << "minute " << minute;
  }
  // Saved by us again, it carries the run state once more.
  const Unpacked again = unpack(other.save());
  clockToGeneral(other.clock, other.world.general);
  EXPECT_EQ(again.body.size() > formatOnly(other.world).size(), true);
}

TEST(ForeignFile, DamagedRunStateIsRefusedAndForeignBytesAfterTheFormatAreIgnored) {
  Running r;
  const Bytes file = r.s.save();
  clockToGeneral(r.s.clock, r.s.world.general);
  const size_t end = formatOnly(r.s.world).size();
  {
    // A cut run-state block is damage of ours: refused, not misread.
    Unpacked u = unpack(file);
    u.body.resize(u.body.size() - 3);
    Sim other;
    const int result = other.load(pack(u));
    EXPECT_TRUE(result == 231 || result == 232 || result == 233) << result;
  }
  {
    // Bytes another program put after the end of the format are not ours.
    Unpacked u = unpack(file);
    u.body.resize(end);
    const char junk[] = "NOTE from elsewhere";
    u.body.insert(u.body.end(), junk, junk + sizeof junk);
    Sim other;
    EXPECT_EQ(other.load(pack(u)), 0);
    EXPECT_EQ(other.trains.checkInvariants(), "");
  }
}

}  // namespace
}  // namespace velk
