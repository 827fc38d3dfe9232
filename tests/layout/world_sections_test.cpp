#include <gtest/gtest.h>

#include <stdexcept>

#include "layout/layout_file.h"
#include "layout/world.h"
#include "test_texts.h"

namespace velk {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes save(World& w) {
  Bytes out;
  EXPECT_EQ(writeLayoutMemory(w, out), 0);
  return out;
}

int load(World& w, const Bytes& b) {
  LoadReport report;
  return readLayoutMemory(w, b.data(), b.size(), report);
}

// A stand-in for a module's "LFST" section: writes what the empty form
// writes (the tag and no objects) and counts what it is asked to do.
struct SpeedStandIn {
  int written = 0, read = 0, cleared = 0;
  SectionRead answer = kSectionOk;
  LayoutSection section() {
    LayoutSection s;
    s.tag = "LFST";
    s.write = [this](WriteSlot& w, World&) {
      ++written;
      for (char c : std::string("LFST")) w.writeU8(static_cast<uint8_t>(c));
      w.writeU32(0);
      return 0;
    };
    s.read = [this](ReadSlot& r, int, World&) {
      ++read;
      uint8_t skip[8];
      if (r.readBytes(skip, 8) != 8) return kSectionEnd;
      return answer;
    };
    s.clear = [this](World&) { ++cleared; };
    return s;
  }
};

struct Sections : ::testing::Test {
  test::MapTexts texts{{11040, u"velk"}, {801, u"3.8"}};
};

TEST_F(Sections, ARegisteredSectionTakesItsPlaceAndBaseFromTheFormat) {
  World bare(texts);
  const Bytes plain = save(bare);

  World w(texts);
  SpeedStandIn speed;
  EXPECT_FALSE(w.sectionRegistered("LFST"));
  w.registerSection(speed.section());
  EXPECT_TRUE(w.sectionRegistered("LFST"));
  EXPECT_EQ(w.section("LFST")->errorBase, 110);
  // Written at its place: the file is byte for byte the bare world's.
  EXPECT_EQ(save(w), plain);
  EXPECT_EQ(speed.written, 1);

  // Read at its place, cleared before, and its failure reported from its base.
  speed.answer = kSectionInvalid;
  EXPECT_EQ(load(w, plain), 110 + kSectionInvalid);
  EXPECT_EQ(speed.read, 1);
  EXPECT_GE(speed.cleared, 1);
}

TEST_F(Sections, WithdrawnSectionsGetTheEmptyFormBack) {
  World bare(texts);
  const Bytes plain = save(bare);
  World w(texts);
  LayoutSection odd;
  odd.tag = "SNDP";
  odd.write = [](WriteSlot& s, World&) {
    for (char c : std::string("SNDP")) s.writeU8(static_cast<uint8_t>(c));
    s.writeU32(0);
    s.writeU32(0);  // one word the format does not have
    return 0;
  };
  w.registerSection(odd);
  EXPECT_NE(save(w), plain);
  w.withdrawSection("SNDP");
  EXPECT_FALSE(w.sectionRegistered("SNDP"));
  EXPECT_EQ(save(w), plain);
  EXPECT_EQ(load(w, plain), 0);
  // The layout's own sections stay whatever is withdrawn.
  w.withdrawSection("GENL");
  w.withdrawSection("NETZ");
  EXPECT_EQ(save(w), plain);
  // A module that comes again registers again.
  SpeedStandIn speed;
  w.registerSection(speed.section());
  w.withdrawSection("LFST");
  w.registerSection(speed.section());
  EXPECT_TRUE(w.sectionRegistered("LFST"));
}

TEST_F(Sections, RegisteringWrongTagsFailsLoudly) {
  World w(texts);
  SpeedStandIn speed;
  w.registerSection(speed.section());
  auto tagged = [](const std::string& tag, int base = 0) {
    LayoutSection s;
    s.tag = tag;
    s.errorBase = base;
    return s;
  };
  struct Case {
    const char* what;
    LayoutSection section;
  };
  const Case cases[] = {
      {"a tag the format does not have", tagged("XXXX")}, {"no tag (the pieces are the layout's)", tagged("")},
      {"the layout's own grid", tagged("NETZ")},          {"the layout's reserved section", tagged("MA")},
      {"a tag registered already", tagged("LFST")},       {"another error base", tagged("HSTP", 101)},
  };
  for (const Case& c : cases) EXPECT_THROW(w.registerSection(c.section), std::logic_error) << c.what;
  // A failed registration changes nothing.
  EXPECT_FALSE(w.sectionRegistered("HSTP"));
  EXPECT_EQ(w.sections().size(), sectionOrder().size());
}

// A module that notes what the layout held when it heard of a reset.
struct ResetWatcher : WorldModule {
  explicit ResetWatcher(World& w) : world(w) {}
  void layoutReset() override {
    ++calls;
    cellSeen = world.grid.get(16384, 16384, 0);
    hourSeen = world.general.hour;
  }
  World& world;
  int calls = 0;
  uint16_t cellSeen = 0;
  int hourSeen = -1;
};

TEST_F(Sections, ModulesHearOfAResetBeforeTheLayoutIsCleared) {
  World w(texts);
  w.modules.push_back(std::make_unique<ResetWatcher>(w));
  auto& watcher = static_cast<ResetWatcher&>(*w.modules.back());
  w.grid.set(16384, 16384, 0, 0x0001);
  w.general.hour = 17;
  const Bytes file = save(w);

  w.reset();
  EXPECT_EQ(watcher.calls, 1);
  EXPECT_EQ(watcher.cellSeen, 0x0001);
  EXPECT_EQ(watcher.hourSeen, 17);
  EXPECT_EQ(w.grid.get(16384, 16384, 0), kCellEmpty);

  // Loading replaces the layout: once more, while the old one is there.
  w.grid.set(16384, 16384, 0, 0x0002);
  ASSERT_EQ(load(w, file), 0);
  EXPECT_EQ(watcher.calls, 2);
  EXPECT_EQ(watcher.cellSeen, 0x0002);
  EXPECT_EQ(w.grid.get(16384, 16384, 0), 0x0001);
}

}  // namespace
}  // namespace velk
