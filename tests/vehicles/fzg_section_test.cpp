/*
 * Checks the FZG section reader and writer through an in-memory buffer that serves as both ends.
 * One test writes two vehicle numbers and a background placement and reads them back at version
 * 0x3855. The other reads a hand-built section for a version before 0x3821, then corrupts single
 * fields of a good section, expecting code 3, and cuts it short, expecting code 2.
 */
#include "vehicles/fzg_section.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velk {
namespace {

struct Bytes : SectionReader, SectionWriter {
  std::vector<uint8_t> data;
  size_t pos = 0;
  bool read(void* p, size_t n) override {
    // Subtracting first keeps the check from wrapping: with 8 bytes and pos 6, a read of 4 sees 2
    // remaining and fails without moving pos.
    if (data.size() - pos < n) return false;
    std::memcpy(p, data.data() + pos, n);
    pos += n;
    return true;
  }
  bool write(const void* p, size_t n) override {
    auto* c = static_cast<const uint8_t*>(p);
    data.insert(data.end(), c, c + n);
    return true;
  }
};

TEST(FzgSection, RoundTripsVehiclesAndBackgroundPlacement) {
  Bytes b;
  BackgroundPlacement bg{100, 200, 30, 40, u"pictures/map.bmp"};
  ASSERT_TRUE(writeFzgSection(b, {645136, 0x80000161u}, bg));
  EXPECT_EQ(b.data[0], 'Z');
  EXPECT_EQ(b.data[1], 'G');
  FzgSection s;
  ASSERT_EQ(readFzgSection(b, 0x3855, s), 0);
  EXPECT_EQ(s.vehicles, (std::vector<uint32_t>{645136, 0x80000161u}));
  EXPECT_EQ(s.background.column, 100u);
  EXPECT_EQ(s.background.height, 40u);
  EXPECT_EQ(s.background.file, u"pictures/map.bmp");
}

TEST(FzgSection, OlderVersionsAndBadContent) {
  // Before 0x3821: 16-bit count and numbers, no placement.
  Bytes old;
  old.data = {'Z', 'G', 2, 0, 0x10, 0x27, 0x20, 0x4E};
  FzgSection s;
  ASSERT_EQ(readFzgSection(old, 0x3820, s), 0);
  EXPECT_EQ(s.vehicles, (std::vector<uint32_t>{10000, 20000}));

  Bytes good;
  ASSERT_TRUE(writeFzgSection(good, {1, 2}, BackgroundPlacement{}));
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    int code;
  };
  // Offset just past the tag, a four-byte field and the two four-byte vehicle numbers written
  // above.
  size_t sub = 2 + 4 + 8;
  const Case cases[] = {{"tag", 0, 'X', 3},
                        {"sub-version", sub, 2, 3},
                        {"width 0", sub + 16, 0, 3},
                        {"negative height", sub + 23, 0x80, 3}};
  for (const auto& c : cases) {
    Bytes bad = good;
    bad.pos = 0;
    if (c.what == std::string("width 0"))
      std::memset(bad.data.data() + c.at, 0, 4);
    else
      bad.data[c.at] = c.value;
    EXPECT_EQ(readFzgSection(bad, 0x3855, s), c.code) << c.what;
  }
  Bytes cut = good;
  cut.data.resize(cut.data.size() - 3);
  EXPECT_EQ(readFzgSection(cut, 0x3855, s), 2);
}

}  // namespace
}  // namespace velk
