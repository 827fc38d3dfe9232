#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    bool damaged = entry.path().filename().string().find("truncated") != std::string::npos;
    EXPECT_EQ(r == 0, !damaged) << entry.path() << " result " << r;
    if (r == 0) {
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
  EXPECT_GE(files, 4);
}

}  // namespace
}  // namespace velk
