// The train, line and depot sections as older files hold them, built byte
// by byte, and what the readers make of them.
#include <gtest/gtest.h>

#include "layout/grid_file.h"
#include "sim/time_word.h"
#include "sim_fixture.h"

namespace velk {
namespace {

using test::Sim;
using Bytes = std::vector<uint8_t>;

// Builds section bytes for the tests. Every value wider than a byte is written low byte first, and
// each writer returns the builder so that calls can be chained.
struct Out {
  Bytes b;
  Out& u8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Out& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Out& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  // Any width other than 1 or 2 writes four bytes, so the record widths below only ever pass 1, 2
  // or 4.
  Out& n(int bytes, uint32_t v) { return bytes == 1 ? u8(v) : bytes == 2 ? u16(v) : u32(v); }
  Out& chars(const char* s, size_t width) {
    // Copies s up to its terminator and pads with zero bytes to exactly width. A longer string is
    // cut at width, and chars("junk", 5) gives the four letters and one zero.
    for (size_t i = 0; i < width; ++i) u8(*s ? static_cast<uint8_t>(*s++) : 0);
    return *this;
  }
  // The cell position takes the form of the version. From 14400 it is two 16-bit coordinates and a
  // zero byte (5 bytes), from 14396 three 32-bit words with level 0 (12), from 14389 two 32-bit
  // words (8), and before that two 16-bit words (4).
  Out& position(int version, int x, int y) {
    if (version >= 14400) return u16(static_cast<uint32_t>(x)).u16(static_cast<uint32_t>(y)).u8(0);
    if (version >= 14396) return u32(static_cast<uint32_t>(x)).u32(static_cast<uint32_t>(y)).u32(0);
    if (version >= 14389) return u32(static_cast<uint32_t>(x)).u32(static_cast<uint32_t>(y));
    return u16(static_cast<uint32_t>(x)).u16(static_cast<uint32_t>(y));
  }
};

// Gives the bytes to the named section's reader as a file of the given version would. It returns
// the reader's result, which the tests expect to be 0 when the section is taken and nonzero,
// mostly 3, when it is refused.
int read(World& w, const char* tag, const Bytes& b, int version) {
  ReadSlot in;
  in.openMemory(b.data(), b.size(), 0);
  return w.section(tag)->read(in, version, w);
}

// Writes the named section of w in its current form and returns the bytes. A nonzero write result
// fails the calling test, but the bytes are still returned.
Bytes current(World& w, const char* tag) {
  WriteSlot out;
  out.openMemory(0);
  EXPECT_EQ(w.section(tag)->write(out, w), 0);
  out.close();
  return out.take();
}

// One train as an old file holds it; the values are in the file's units.
struct OldTrain {
  uint32_t homeLine = 1, line = 0, number = 12, homeDepot = 1, homeTrack = 1, flags = kTrainStored;
  uint32_t targetCall = 0;                    // up to 14393
  uint32_t targetDepot = 0, targetTrack = 0;  // from 14394, with flag 0x1
  // Up to 14388: minute, hour, depot for call and departure of three entries.
  struct Old {
    uint8_t minute, hour;
    uint16_t depot;
  } old[3][2] = {{{30, 7, 1}, {45, 8, 1}}, {{0, 255, 1}, {10, 9, 0}}, {{0, 255, 0}, {0, 255, 0}}};
  TimetableEntry calls[6] = {}, departures[6] = {};
  // In the old form 80 and 60 come out as 80000 and 60000, and the 10000 in slots 3 and 5 comes
  // out as 0. A maximum of 10000 in slot 0 is refused instead.
  uint32_t speeds[6] = {80, 0, 0, 10000, 60, 10000};  // whole km/h up to 14342
  // Up to 14342 the step is stored times 1024, so 10 * 1024 reads back as countdownStep 10.
  uint32_t countdown = 5, step = 10 * 1024, accel = 50, decel = 80;
  // All ones reads back as a logId of -1.
  uint32_t dwellMin = 20, dwellMax = 40, delay = 0, logId = 0xFFFFFFFF;
  uint32_t categories[6] = {4, 4, 2, 2, 0x8, 1};
  uint32_t substep = 28, length = 64;
  int32_t dx = 1, dy = -1;
  std::u16string text = u"T";
  uint32_t waitLimit = 0, waitCount = 0;
  // The head cell; the other cell records are placed one step at a time against the direction.
  int cellX = 16000, cellY = 16000;
  uint32_t vehicles[2] = {(100u << 4) | 2, 64000 + 0x1A};  // packed (16-bit up to 14340)
  uint32_t vehicleLength[2] = {32, 32};

  // Writes count copies of the train, numbered number, number + 1 and so on, each led by its
  // sequence index, in the layout of version v. The header is a 16-bit tag up to 14388 and the
  // characters ZUGD after that.
  Bytes section(int v, uint32_t count = 1) const {
    Out o;
    // Ids are 16-bit up to 14388, small counts 8-bit up to 14393, and sequence numbers 16-bit up
    // to 14342. Each of these widens to 32 bits in later versions.
    const int idW = v <= 14388 ? 2 : 4, countW = v <= 14393 ? 1 : 4, seqW = v <= 14342 ? 2 : 4;
    if (v <= 14388) {
      o.u16(21850);
    } else {
      o.chars("ZUGD", 4);
    }
    o.n(seqW, count);
    for (uint32_t k = 0; k < count; ++k) {
      o.n(seqW, k).n(idW, homeLine).n(idW, line).n(idW, number + k);
      o.n(countW, 2).n(countW, 0).n(countW, 2);
      o.n(idW, homeDepot);
      // Only from 14389 does the record hold a home track; for older forms the first test expects
      // track 1.
      if (v > 14388) o.u32(homeTrack);
      o.u32(flags);
      // Up to 14393 the target is an index into the timetable entries. From 14394 a depot and a
      // track follow, and only when the target flag is set.
      if (v <= 14393) {
        o.n(idW, targetCall);
      } else if (flags & kTrainTarget) {
        o.u32(targetDepot).u32(targetTrack);
      }
      if (v <= 14388) {
        // Old timetable: for each entry a call then a departure, each written as minute, hour and
        // a 16-bit depot, so 3 × 2 × 4 = 24 bytes.
        for (const auto& e : old) {
          for (const Old& x : e) o.u8(x.minute).u8(x.hour).u16(x.depot);
        }
      } else {
        // New timetable: six entries of call then departure, each three 32-bit words, so 144
        // bytes.
        for (int i = 0; i < 6; ++i) {
          for (const TimetableEntry& e : {calls[i], departures[i]}) o.u32(e.time).u32(e.depot).u32(e.track);
        }
      }
      // Speeds are 16-bit up to 14342 and 32-bit after that.
      for (uint32_t s : speeds) o.n(v <= 14342 ? 2 : 4, s);
      o.u32(countdown).u32(step).u32(accel).u32(decel);
      // Up to 14342 one more word follows the four motion values.
      if (v <= 14342) o.u32(0xDEAD);
      o.n(idW, dwellMin).n(idW, dwellMax).n(idW, delay).u32(logId);
      if (v > 14388) {
        for (uint32_t c : categories) o.u32(c);
      }
      o.u32(substep).u32(length);
      // From 14396 the direction stands in the train as three words with z 0. Before that it is
      // carried in the head cell record below.
      if (v > 14395) o.u32(static_cast<uint32_t>(dx)).u32(static_cast<uint32_t>(dy)).u32(0);
      // The text is written as its length, then one 16-bit unit per character.
      o.u32(static_cast<uint32_t>(text.size()));
      for (char16_t c : text) o.u16(c);
      if (v > 14396) o.u32(waitLimit);
      uint32_t waitFlags = v <= 14422 ? 0x3000 : 0x3004;
      // The wait count is present only when the limit is positive and a flag of the version's mask
      // is set. The same train can therefore carry it in one version and not in another.
      if (waitLimit > 0 && (flags & waitFlags)) o.u32(waitCount);
      // From 14405 two further words follow: 0 and all ones.
      if (v > 14404) o.u32(0).u32(0xFFFFFFFF);
      // Three cell records are written. With dx 1 and dy -1 the second lands at (15999, 16001), as
      // the first test expects.
      for (int i = 0; i <= 2; ++i) {
        o.position(v, cellX + i * -dx, cellY + i * -dy).u16(0xFFFF);
        // The first two records carry one more 16-bit value; the head's value of 2 is what the
        // first test sees as cells[0].flags.
        if (i < 2) o.u16(i == 0 ? 2 : 0);
        // Up to 14395 the head record carries dx and dy, and the other records zeros.
        if (v <= 14395) o.u16(static_cast<uint32_t>(i == 0 ? dx : 0)).u16(static_cast<uint32_t>(i == 0 ? dy : 0));
        // Up to 14388 each cell record ends with five filler bytes.
        if (v <= 14388) o.chars("junk", 5);
      }
      // The vehicle reference is 16-bit up to 14340 and one packed word up to 14404.
      for (int i = 0; i < 2; ++i) {
        if (v <= 14340) {
          o.u16(vehicles[i]);
        } else if (v <= 14404) {
          o.u32(vehicles[i]);
        } else {
          // After 14404 the packed word is split in two: the high bit with the rest shifted right
          // by 4, then the low 4 bits. For example, (100 << 4) | 2 is written as 100 and 2.
          o.u32((vehicles[i] & 0x80000000u) | ((vehicles[i] & 0x7FFFFFFFu) >> 4)).u32(vehicles[i] & 0xF);
        }
        // Only the second vehicle carries flags 0x8000; each vehicle ends with its length.
        o.u16(0).u32(i == 1 ? 0x8000 : 0).u32(vehicleLength[i]);
      }
      // Up to 14388 one trailing byte closes each train.
      if (v <= 14388) o.u8(0x77);
    }
    return o.b;
  }
};

// A layout with lines L (the train's home line) and M, and depot D with
// tracks 1 and 2, whose sections the reader of an old train section gets
// in their current form.
struct World2 {
  // The source layout whose depot and line sections are written in the current form and given to
  // the loaded layout.
  Sim src;
  uint32_t lineL = 0, lineM = 0;
  uint16_t depot = 0;
  World2() {
    lineL = src.line(u"L");
    lineM = src.line(u"M");
    // Both depot cells get the same end form as in load, then a track of D is created on each:
    // track 1 at 16000 and track 2 at 16010.
    src.put(16000, 16000, Sim::form(3, kExitKeep, 11));
    src.put(16010, 16000, Sim::form(3, kExitKeep, 11));
    EXPECT_EQ(src.trains.createDepotTrack(16000, 16000, 0, 1, u"D"), 0);
    EXPECT_EQ(src.trains.createDepotTrack(16010, 16000, 0, 2, u"D"), 0);
    // The depot is looked up by name and track and narrowed to 16 bits, so it fits the old id
    // fields.
    depot = static_cast<uint16_t>(src.trains.depots.find(u"D", 1));
  }
  // Reads the old train section into `s` with the current line and depot
  // sections, as the layout reader orders them; the result of the train
  // section, or of the work after loading.
  int load(Sim& s, const Bytes& zugd, int version) {
    // The train section is read first; if it refuses, load returns its result before any other
    // section is read.
    if (int e = read(s.world, "ZUGD", zugd, version)) return e;
    // The layout in s gets the same depot cells as src before the depot section is read.
    s.put(16000, 16000, Sim::form(3, kExitKeep, 11));
    s.put(16010, 16000, Sim::form(3, kExitKeep, 11));
    EXPECT_EQ(read(s.world, "DEPO", current(src.world, "DEPO"), kCurrentFileVersion), 0);
    EXPECT_EQ(read(s.world, "LIND", current(src.world, "LIND"), kCurrentFileVersion), 0);
    (void)version;
    // The ZUGX block runs last, once lines and depots exist in s, and its result becomes the
    // result of load.
    return s.world.runStateBlock("ZUGX")->read(nullptr, s.world);
  }
};

// Every version step that changes the record, read into a stored train.
TEST(OldTrainSections, EveryVersionStepReadsWithItsConversions) {
  // The versions sit at the steps where the record changes, mostly paired with the version before,
  // e.g. 14342 and 14343 for the speed and step units.
  for (int v : {13568, 14340, 14341, 14342, 14343, 14388, 14389, 14393, 14394, 14395, 14396, 14404, 14405, 14416, 14417,
                14422, 14423}) {
    SCOPED_TRACE(v);
    World2 w;
    OldTrain o;
    o.homeLine = w.lineL;
    o.line = w.lineM;
    o.homeDepot = w.depot;
    o.homeTrack = 2;
    const bool to14388 = v <= 14388, to14342 = v <= 14342;
    if (!to14342) {
      // From 14343 speeds and step are written in the units the train holds, so the same expected
      // values come out: 80000, 0, 60000, 0 and step 10.
      o.speeds[0] = 80000;
      o.speeds[3] = 0;
      o.speeds[4] = 60000;
      o.speeds[5] = 0;
      o.step = 10;
    }
    if (to14388) {
      o.flags |= (0x4u << 20) | 0x400;  // old category bit 3 and the second property
    }
    // Up to 14340 the 16-bit 64000 + 0x1A is expected to read as 0x80000000 | (1 << 4) | 2. The
    // offset 0x1A gives 1 and 0xA, and bit 3 of 0xA is dropped. From 14341 the value is written
    // already packed.
    if (v > 14340) o.vehicles[1] = 0x80000000u | (1u << 4) | 2;
    if (!to14388) {
      o.calls[0] = {makeTime(0x1F, 7, 30), w.depot, 2};
      o.departures[2] = {makeTime(0x60, 22, 5), w.depot, 1};
    }
    Sim s;
    ASSERT_EQ(w.load(s, o.section(v), v), 0);
    ASSERT_EQ(s.trains.trainCount(), 1);
    const Train& t = *s.trains.trains().front();
    EXPECT_EQ(t.homeLine, w.lineL);
    EXPECT_EQ(t.line, w.lineM);
    EXPECT_EQ(t.number, 12);
    EXPECT_EQ(t.homeDepot, w.depot);
    EXPECT_EQ(t.homeTrack, to14388 ? 1 : 2);
    // Only kTrainStored is left: in the old form the category bits and 0x400 are moved out of
    // flags.
    EXPECT_EQ(t.flags, kTrainStored);
    EXPECT_EQ(t.maxSpeed, 80000);
    EXPECT_EQ(t.limitTrack, 0);
    EXPECT_EQ(t.limitSignal, 60000);
    EXPECT_EQ(t.limitSignal2, 0);
    EXPECT_EQ(t.countdownStep, 10);
    EXPECT_EQ(t.acceleration, 50);
    EXPECT_EQ(t.deceleration, 80);
    EXPECT_EQ(t.dwellMin, 20);
    EXPECT_EQ(t.dwellMax, 40);
    EXPECT_EQ(t.logId, -1);
    EXPECT_EQ(t.dx, 1);
    EXPECT_EQ(t.dy, -1);
    EXPECT_EQ(t.dz, 0);
    EXPECT_EQ(t.text, u"T");
    EXPECT_EQ(t.waitLimit, 0);
    ASSERT_EQ(t.cellCount(), 2);
    EXPECT_EQ(t.cells[0].flags, 2);
    EXPECT_EQ(t.cells[1].x, 15999);
    EXPECT_EQ(t.cells[1].y, 16001);
    ASSERT_EQ(t.vehicles.size(), 2u);
    EXPECT_EQ(t.vehicles[0].ref, (100u << 4) | 2);
    EXPECT_EQ(t.vehicles[1].ref, 0x80000000u | (1u << 4) | 2) << "bit 3 of an extra-library value is dropped";
    EXPECT_EQ(t.vehicles[1].flags, 0x8000u);
    if (to14388) {
      // Category bit 3 is category 5 of group 1; old flag 0x400 is flags2 0x8.
      EXPECT_EQ(t.category, 5u);
      EXPECT_EQ(t.categoryDefault, 5u);
      EXPECT_EQ(t.categoryGroup, 1u);
      EXPECT_EQ(t.flags2, 0x8u);
      EXPECT_EQ(t.vehicleClass, 1);
      // Daily entries with a time and a depot, on track 1; the others empty.
      EXPECT_EQ(t.calls[0].time, makeTime(kEveryDay, 7, 30));
      EXPECT_EQ(t.calls[0].depot, w.depot);
      EXPECT_EQ(t.calls[0].track, 1);
      EXPECT_EQ(t.departures[0].time, makeTime(kEveryDay, 8, 45));
      EXPECT_EQ(t.calls[1].time, 0u) << "hour 255 is empty";
      EXPECT_EQ(t.calls[1].depot, 0);
      EXPECT_EQ(t.departures[1].time, 0u) << "no depot";
      for (int i = 2; i < 6; ++i) EXPECT_EQ(t.calls[i].time | t.departures[i].time, 0u) << i;
    } else {
      EXPECT_EQ(t.category, 4u);
      EXPECT_EQ(t.categoryGroup, 2u);
      EXPECT_EQ(t.flags2, 0x8u);
      EXPECT_EQ(t.calls[0].time, makeTime(0x1F, 7, 30));
      EXPECT_EQ(t.calls[0].track, 2);
      EXPECT_EQ(t.departures[2].time, makeTime(0x60, 22, 5));
    }
    // A stored train is kept in the depot collection.
    EXPECT_EQ(t.in, Collection::Depot);
    EXPECT_EQ(s.trains.checkInvariants(), "");
  }
}

TEST(OldTrainSections, TargetAndWaitFieldsFollowTheirVersions) {
  // Up to 14393 the target is the depot of the call the index names.
  for (int v : {14388, 14393}) {
    SCOPED_TRACE(v);
    World2 w;
    OldTrain o;
    o.homeLine = w.lineL;
    o.homeDepot = w.depot;
    o.speeds[0] = 80, o.speeds[3] = o.speeds[5] = 0, o.speeds[4] = 0, o.step = 10;
    o.flags = kTrainTarget;  // running towards the target
    o.targetCall = 1;
    if (v <= 14388) {
      // Entry 1 calls at 6:15 at the depot; the old form gives it track 1.
      o.old[1][0] = {15, 6, w.depot};
    } else {
      o.speeds[0] = 80000;
      // The track value, with its high bit, is expected to reach targetTrack unchanged.
      o.calls[1] = {makeTime(0x7F, 6, 15), w.depot, 2 | 0x8000};
    }
    Sim s;
    ASSERT_EQ(w.load(s, o.section(v), v), 0);
    const Train& t = *s.trains.trains().front();
    EXPECT_EQ(t.flags & kTrainTarget, kTrainTarget);
    EXPECT_EQ(t.targetDepot, w.depot);
    EXPECT_EQ(t.targetTrack, v <= 14388 ? 1 : (2 | 0x8000));
    // A call without a depot leaves no target; an index past the entries
    // is damage.
    o.targetCall = 2;
    Sim s2;
    ASSERT_EQ(w.load(s2, o.section(v), v), 0);
    EXPECT_EQ(s2.trains.trains().front()->flags & kTrainTarget, 0u);
    // The first index past the entries: 3 for the old form, 6 for the new one.
    o.targetCall = v <= 14388 ? 3 : 6;
    Sim s3;
    // Read without load, so the refusal with 3 comes from the train section itself.
    EXPECT_EQ(read(s3.world, "ZUGD", o.section(v), v), 3);
  }
  // From 14394 the target fields stand in the record.
  {
    World2 w;
    OldTrain o;
    o.homeLine = w.lineL;
    o.homeDepot = w.depot;
    o.speeds[0] = 80000, o.speeds[3] = o.speeds[5] = 0, o.speeds[4] = 0, o.step = 10;
    o.flags = kTrainTarget;
    o.targetDepot = w.depot;
    o.targetTrack = 2;
    Sim s;
    ASSERT_EQ(w.load(s, o.section(14394), 14394), 0);
    EXPECT_EQ(s.trains.trains().front()->targetTrack, 2);
  }
  // The wait count stands behind a positive limit for 0x3000 up to 14422,
  // for 0x3004 after it; 14416 and older drop the departure-queue flag.
  for (int v : {14416, 14422, 14423}) {
    SCOPED_TRACE(v);
    World2 w;
    OldTrain o;
    o.homeLine = w.lineL;
    o.homeDepot = w.depot;
    o.speeds[0] = 80000, o.speeds[3] = o.speeds[5] = 0, o.speeds[4] = 0, o.step = 10;
    // With only the halted flag, the count is written and read back as 7 only at 14423, where the
    // mask also takes 0x4.
    o.flags = kTrainHalted;
    o.waitLimit = 100;
    o.waitCount = 7;
    Sim s;
    ASSERT_EQ(read(s.world, "ZUGD", o.section(v), v), 0);
    EXPECT_EQ(s.trains.trains().front()->waitCount, v <= 14422 ? 0 : 7);
    // At 14416 and older the departing flag is dropped and flags read as 0.
    o.flags = kTrainDeparting;
    Sim s2;
    ASSERT_EQ(read(s2.world, "ZUGD", o.section(v), v), 0);
    EXPECT_EQ(s2.trains.trains().front()->flags, v <= 14416 ? 0u : kTrainDeparting);
  }
}

TEST(OldTrainSections, DamagedOrCutSectionsAreRefused) {
  World2 w;
  auto base = [&](int v) {
    OldTrain o;
    o.homeLine = w.lineL;
    o.homeDepot = w.depot;
    // Newer forms get speeds and step in the units the train holds, as in the first test.
    if (v > 14342) o.speeds[0] = 80000, o.speeds[3] = o.speeds[5] = 0, o.speeds[4] = 60000, o.step = 10;
    return o;
  };
  struct Case {
    int version;
    void (*damage)(OldTrain&);
    const char* what;
  } cases[] = {
      {14340, [](OldTrain& o) { o.flags |= 0x3u << 20; }, "two old category bits"},
      {14340, [](OldTrain& o) { o.old[0][0].hour = 24; }, "hour 24"},
      {14340,
       [](OldTrain& o) {
         o.old[2][1] = {60, 3, 1};
       },
       "minute 60"},
      {14340, [](OldTrain& o) { o.step = 10 * 1024 + 1; }, "step not times 1024"},
      {14340, [](OldTrain& o) { o.speeds[0] = 601; }, "max speed above 600"},
      {14340, [](OldTrain& o) { o.speeds[0] = 10000; }, "max speed 10000"},
      {14388, [](OldTrain& o) { o.dx = 0, o.dy = 0, o.flags = kTrainTarget; }, "no direction on the layout"},
      {14395, [](OldTrain& o) { o.dx = 2; }, "direction 2"},
      {14393, [](OldTrain& o) { o.homeLine = 0; }, "home line 0"},
      {14340, [](OldTrain& o) { o.vehicleLength[0] = 31; }, "lengths"},
      {14388, [](OldTrain& o) { o.dwellMin = 50; }, "dwell order"},
  };
  // Each case first shows that the undamaged train reads, so the refusal with 3 is due to the one
  // change.
  for (const Case& c : cases) {
    OldTrain o = base(c.version);
    {
      Sim s;
      ASSERT_EQ(read(s.world, "ZUGD", o.section(c.version), c.version), 0) << c.what;
    }
    c.damage(o);
    Sim s;
    EXPECT_EQ(read(s.world, "ZUGD", o.section(c.version), c.version), 3) << c.what;
  }
  // A train stored in a depot has no direction until it leaves.
  for (int v : {14388, 14432}) {
    OldTrain o = base(v);
    o.dx = 0, o.dy = 0;
    Sim s;
    EXPECT_EQ(read(s.world, "ZUGD", o.section(v), v), 0) << v;
  }
  // A tag of the other form, and sections cut anywhere, for each step.
  for (int v : {14340, 14342, 14388, 14393, 14395}) {
    Bytes good = base(v).section(v, 2);
    // Old sections begin with a 16-bit tag and newer ones with ZUGD, so bytes of the other form
    // must be refused under v.
    Bytes other = base(v <= 14388 ? 14389 : 14388).section(v <= 14388 ? 14389 : 14388, 2);
    Sim s;
    EXPECT_NE(read(s.world, "ZUGD", other, v), 0) << v;
    // Every proper prefix, the empty one included, must be refused; only the whole two-train
    // section reads.
    for (size_t n = 0; n < good.size(); ++n) {
      Sim cut;
      Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_NE(read(cut.world, "ZUGD", part, v), 0) << v << " cut at " << n;
    }
    Sim whole;
    EXPECT_EQ(read(whole.world, "ZUGD", good, v), 0) << v;
    EXPECT_EQ(whole.trains.trainCount(), 2) << v;
  }
}

TEST(OldLineSections, NamesAndIdsOfTheSixteenBitForms) {
  // From 13573: 12-byte names; before: 6 bytes set to the right.
  Out o;
  // Tag, then a 16-bit count of two records.
  o.u16(18764).u16(2);
  // Each record is a 32-bit word, a 12-byte name and a 16-bit id. The leading space of " S1" is
  // dropped, as the expected name shows.
  o.u32(0xFFFFFFFF).chars(" S1", 12).u16(7);
  o.u32(0).chars("Abcdefghijkl", 12).u16(4005);
  Sim s;
  ASSERT_EQ(read(s.world, "LIND", o.b, 14388), 0);
  ASSERT_EQ(s.trains.lines.count(), 2);
  EXPECT_EQ(s.trains.lines.lines()[0].name, u"S1");
  EXPECT_EQ(s.trains.lines.lines()[0].id, 7u);
  EXPECT_EQ(s.trains.lines.lines()[1].name, u"Abcdefghijkl");
  EXPECT_EQ(s.trains.lines.lines()[1].text, u"");
  Out six;
  // The 6-byte form: the name set to the right behind four spaces.
  six.u16(18764).u16(1).u32(0).chars("    S2", 6).u16(3);
  Sim s2;
  ASSERT_EQ(read(s2.world, "LIND", six.b, 13572), 0);
  EXPECT_EQ(s2.trains.lines.lines()[0].name, u"S2");
  EXPECT_EQ(s2.trains.lines.lines()[0].id, 3u);
  // The 12-byte record read as a 6-byte one falls apart.
  Sim s3;
  EXPECT_NE(read(s3.world, "LIND", o.b, 13572), 0);

  struct Case {
    const char* name;
    uint32_t id, tag;
    const char* what;
  } cases[] = {
      {"S;1", 1, 18764, "bad character"}, {"", 1, 18764, "empty name"}, {"S1", 0, 18764, "id 0"},
      {"S1", 4006, 18764, "id too big"},  {"S1", 7, 18765, "tag"},      {"s1", 9, 18764, "same name"},
      {"S9", 7, 18764, "same id"},
  };
  for (const Case& c : cases) {
    Out b;
    // The first record, S1 with id 7, is valid. The second carries the case's name and id, so a
    // clash with S1 or 7 is caught, and "s1" clashes too.
    b.u16(c.tag).u16(2).u32(0).chars("S1", 12).u16(7).u32(0).chars(c.name, 12).u16(c.id);
    Sim x;
    EXPECT_EQ(read(x.world, "LIND", b.b, 14388), 3) << c.what;
  }
  Out many;
  // A count of 4001 with no records behind it is refused with 3.
  many.u16(18764).u16(4001);
  Sim x;
  EXPECT_EQ(read(x.world, "LIND", many.b, 14388), 3);
  for (size_t n = 0; n < o.b.size(); ++n) {
    Sim cut;
    EXPECT_NE(read(cut.world, "LIND", Bytes(o.b.begin(), o.b.begin() + static_cast<std::ptrdiff_t>(n)), 14388), 0) << n;
  }
}

// 14389 and 14390: a flags word per depot, taken into every track's options,
// and one installation per track as its exit condition.
TEST(OldDepotSections, DepotFlagsOfVersion14390) {
  auto section = [](uint32_t depotFlags, uint32_t tracks) {
    Out o;
    // Tag, one depot, depot id 3; the long name Nord and the short name N follow, each ended by a
    // zero unit.
    o.chars("DEPO", 4).u32(1).u32(3);
    for (char16_t c : std::u16string(u"Nord")) o.u16(c);
    o.u16(0);
    for (char16_t c : std::u16string(u"N")) o.u16(c);
    o.u16(0).u32(depotFlags).u32(tracks);
    for (uint32_t i = 1; i <= tracks; ++i) {
      // Each track: its position in the 14390 form, its number, options 0x4, a condition of 77 on
      // track 1 only, a speed of 50000, and a word 0x1.
      o.position(14390, 100 + static_cast<int>(i), 200).u32(i).u32(0x4).u32(i == 1 ? 77 : 0).u32(50000).u32(0x1);
    }
    return o.b;
  };
  for (int v : {14389, 14390}) {
    Sim s;
    ASSERT_EQ(read(s.world, "DEPO", section(0x2006, 2), v), 0);
    const Depot* d = s.trains.depots.byId(3);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->tracks.size(), 2u);
    // The depot's 0x2006 ends up in each track's options, giving 0x2007.
    EXPECT_EQ(d->tracks[0].options, 0x2007u);
    EXPECT_EQ(d->tracks[1].options, 0x2007u);
    // A condition of 77 becomes a one-item list; 0 gives no condition.
    EXPECT_EQ(d->tracks[0].condition, std::vector<uint32_t>{77});
    EXPECT_TRUE(d->tracks[1].condition.empty());
    EXPECT_EQ(d->tracks[0].speed, 50000);
    EXPECT_EQ(d->tracks[1].x, 102);
    Bytes b = section(0, 2);
    for (size_t n = 0; n < b.size(); ++n) {
      Sim cut;
      EXPECT_NE(read(cut.world, "DEPO", Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)), v), 0) << n;
    }
  }
  // 14391 has no flags word: the same bytes do not hold together.
  Sim s;
  // Without a flags word at 14391, the same bytes are refused.
  EXPECT_NE(read(s.world, "DEPO", section(0, 1), 14391), 0);
}

// Up to 14388 a depot's track has no recorded cell: a section without
// depots is read, one with depots is refused rather than losing them.
TEST(OldDepotSections, SixteenBitFormsWithoutDepots) {
  struct Case {
    int version;
    Bytes bytes;
    int result;
  } cases[] = {
      {14388, Out().u16(17986).u16(0).b, 0},
      {13575, Out().u16(17986).u16(0).b, 0},
      {13574, Out().u16(17986).u16(99).u16(0).b, 0},
      {13574, Out().u16(17986).u16(98).u16(0).b, 3},
      {14388, Out().u16(17987).u16(0).b, 3},
      {14388, Out().u16(17986).u16(1).b, 3},
      {13567, Out().chars("", 400).b, 0},
      {13567, Out().chars("    ", 4).chars("", 396).b, 0},
      {13567, Out().chars("", 40).chars("Sued", 4).chars("", 356).b, 3},
      {13567, Out().chars("", 399).b, 1},
  };
  for (const Case& c : cases) {
    Sim s;
    EXPECT_EQ(read(s.world, "DEPO", c.bytes, c.version), c.result) << c.version << " " << c.bytes.size();
    // No case creates a depot, whatever its result.
    EXPECT_EQ(s.trains.depots.count(), 0);
  }
}

}  // namespace
}  // namespace velk
