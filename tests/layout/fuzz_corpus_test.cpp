#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "layout/grid_file.h"
#include "layout/layout_file.h"
#include "test_texts.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// Every seed of the reader's fuzz corpus reads to a result, and the intact
// ones load and write back to the same bytes.
TEST(FuzzCorpus, ReplaysCleanly) {
  test::MapTexts texts;
  World world(texts);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(VELK_SOURCE_DIR) / "fuzz" / "corpus" / "layout")) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), {});
    LoadReport report;
    int r = readLayoutMemory(world, data.data(), data.size(), report);
    const std::string name = entry.path().filename().string();
    // Seeds whose header names an older version reach the old section
    // readers with current content: any result will do, but no crash.
    const bool oldVersion = name.starts_with("old-");
    bool damaged = name.find("truncated") != std::string::npos;
    if (!oldVersion) {
      EXPECT_EQ(r == 0, !damaged) << entry.path() << " result " << r;
    }
    if (r == 0 && !oldVersion) {
      std::vector<uint8_t> out;
      EXPECT_EQ(writeLayoutMemory(world, out), 0);
      // The preamble texts differ from the program's; compare from the
      // version byte on.
      auto body = [](const std::vector<uint8_t>& b) {
        return std::vector<uint8_t>(std::find(b.begin(), b.end(), 0x1A), b.end());
      };
      EXPECT_EQ(body(out), body(data)) << entry.path();
    }
    ++files;
  }
  EXPECT_GE(files, 11);
}

// The seeds of the section target (version, section, compression flag,
// content) read to a result in every section reader.
TEST(FuzzCorpus, SectionSeedsReplayCleanly) {
  test::MapTexts texts;
  World world(texts);
  const int span = kCurrentFileVersion - kOldestFileVersion + 1;
  std::set<int> versions;
  for (const auto& entry : fs::directory_iterator(fs::path(VELK_SOURCE_DIR) / "fuzz" / "corpus" / "section")) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), {});
    ASSERT_GE(data.size(), 4u) << entry.path();
    const int version = kOldestFileVersion + (data[0] | data[1] << 8) % span;
    versions.insert(version);
    for (const LayoutSection& section : world.sections()) {
      world.clearSections();
      ReadSlot r;
      ASSERT_EQ(r.openMemory(data.data() + 4, data.size() - 4, 0), 0);
      if (data[3] & 1) r.setCompressed();
      if (section.read) section.read(r, version, world);
      r.close();
    }
  }
  EXPECT_GE(versions.size(), 10u);  // the old forms, not only the current one
}

}  // namespace
}  // namespace velk
