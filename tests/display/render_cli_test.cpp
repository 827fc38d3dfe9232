// The PNG writer and velk-cli render: pictures read back pixel for pixel,
// bad arguments refused without leaving a file behind.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/png_writer.h"
#include "display/background.h"
#include "display/draw_settings.h"
#include "frame/options/options.h"
#include "layout/layout_file.h"
#include "layout/world.h"
#include "sim/clock.h"
#include "test_texts.h"
#include "vehicles/bytes.h"

namespace velk {
// Returns 0 when the picture is written, 2 when the arguments are refused and 1 when the layout
// cannot be read or the output cannot be written, as the tests below expect.
int cliRender(const std::vector<std::string>& args);
}

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// The folder name carries the process id, so test runs at the same time do not share it; the
// destructor removes it with everything inside.
struct TempFolder {
  fs::path path = fs::temp_directory_path() / ("velk-render-" + std::to_string(::getpid()));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// Reads a PNG as 0xAARRGGBB; empty when it cannot be read.
std::vector<uint32_t> readPng(const std::string& path, int& w, int& h) {
  // The version must be set before begin_read. Setting the format to BGRA after begin_read makes
  // finish_read give four bytes per pixel in B, G, R, A order, which a uint32_t on a little-endian
  // machine reads as 0xAARRGGBB; stride 0 means packed rows.
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
  img.format = PNG_FORMAT_BGRA;
  w = int(img.width);
  h = int(img.height);
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return {};
  return px;
}

TEST(PngWriter, WritesWhatItIsGivenAndNothingOnFailure) {
  TempFolder t;
  // Alphas of 0xFF, 0x80, 0x7F and 0x00 check that partial transparency survives and that colour
  // bits are kept even where alpha is zero.
  const std::vector<uint32_t> px = {0xFF102030, 0x80405060, 0x00708090, 0xFFFFFFFF, 0xFF000000, 0x7F0A0B0C};
  ASSERT_TRUE(writePng(t.file("a.png"), 3, 2, px.data(), true));
  int w = 0, h = 0;
  EXPECT_EQ(readPng(t.file("a.png"), w, h), px);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // Without alpha every pixel reads back opaque.
  ASSERT_TRUE(writePng(t.file("b.png"), 3, 2, px.data(), false));
  const std::vector<uint32_t> back = readPng(t.file("b.png"), w, h);
  ASSERT_EQ(back.size(), px.size());
  // For example 0x00708090 must read back as 0xFF708090.
  for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(back[i], px[i] | 0xFF000000u);
  std::string err;
  // The folder does not exist, so the write fails and the error text is filled in.
  EXPECT_FALSE(writePng(t.file("missing/c.png"), 3, 2, px.data(), true, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(writePng(t.file("d.png"), 0, 2, px.data(), true));
  // A zero width is refused before any file appears, and the check below shows no leftover ".part"
  // file from the failed write.
  EXPECT_FALSE(fs::exists(t.file("d.png")));
  EXPECT_FALSE(fs::exists(t.file("missing/c.png.part")));
}

struct RenderCli : ::testing::Test {
  TempFolder t;
  std::string layout = t.file("scene.nt3");
  // Three cells in a row at 2000..2002, 3000, with the saved view origin ten cells up and left of
  // them, are written to the layout file that every test here renders.
  RenderCli() {
    MapTexts texts;
    World world(texts);
    world.grid.set(2000, 3000, 0, 0);       // track: overview class 48
    world.grid.set(2001, 3000, 0, 12800);   // graphic symbol
    world.grid.set(2002, 3000, 0, 0x4000);  // reserved straight
    world.general.viewOriginX = 1990;
    world.general.viewOriginY = 2990;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(writeLayoutMemory(world, bytes), 0);
    EXPECT_TRUE(writeWholeFile(layout, bytes));
  }
  // The options table entry n made opaque, so it compares directly with readPng's output.
  static uint32_t colour(int n) { return 0xFF000000u | Options().colours[size_t(n)]; }
};

TEST_F(RenderCli, OverviewAndMapPicturesOfTheRequestedSize) {
  const std::string out = t.file("o.png");
  // Overview kind "A" at zoom 1 with the origin on the first cell; pixels are indexed row * width
  // + column.
  ASSERT_EQ(cliRender({layout, "--out", out, "--kind", "A", "--zoom", "1", "--origin", "2000,3000", "--size", "50x20",
                       "--landscape", "0"}),
            0);
  int w = 0, h = 0;
  std::vector<uint32_t> px = readPng(out, w, h);
  ASSERT_EQ(w, 50);
  ASSERT_EQ(h, 20);
  EXPECT_EQ(px[7 * 50 + 0], colour(48));    // the straight's line
  EXPECT_EQ(px[0 * 50 + 20], colour(48));   // the graphic symbol's full square
  EXPECT_EQ(px[0 * 50 + 40], colour(132));  // the reserved straight: empty above its line
  EXPECT_EQ(px[7 * 50 + 40], colour(56));
  EXPECT_EQ(px[19 * 50 + 49], colour(132));
  // The saved origin is the default: the map's first pixel lies ten cells
  // up and left of the track.
  ASSERT_EQ(cliRender({layout, "--out", out, "--kind", "K", "--size", "16x12"}), 0);
  px = readPng(out, w, h);
  ASSERT_EQ(w, 16);
  EXPECT_EQ(px[10 * 16 + 10], colour(99));
  EXPECT_EQ(px[10 * 16 + 12], colour(100));
  EXPECT_EQ(px[0], colour(133));
}

TEST_F(RenderCli, BadArgumentsAreRefusedAndLeaveNoFile) {
  const std::string out = t.file("bad.png");
  const std::vector<std::vector<std::string>> cases = {
      {layout},
      {"--out", out},
      {layout, "--out", out, "--kind", "X"},
      {layout, "--out", out, "--zoom", "3"},
      {layout, "--out", out, "--kind", "A", "--zoom", "6"},
      {layout, "--out", out, "--kind", "K", "--zoom", "128"},
      {layout, "--out", out, "--level", "1"},
      {layout, "--out", out, "--level", "-5"},
      {layout, "--out", out, "--origin", "32768,0"},
      {layout, "--out", out, "--origin", "12"},
      {layout, "--out", out, "--size", "0x10"},
      {layout, "--out", out, "--size", "100"},
      {layout, "--out", out, "--time", "8,10:00"},
      {layout, "--out", out, "--time", "1,24:00"},
      {layout, "--out", out, "--time", "1,10:5"},
      {layout, "--out", out, "--landscape", "2"},
      {layout, "--out", out, "--frobnicate"},
      {layout, layout, "--out", out},
  };
  // args.back() names the case in failure messages; neither the output nor its ".part" file may
  // exist after a refusal.
  for (const auto& args : cases) {
    EXPECT_EQ(cliRender(args), 2) << args.back();
    EXPECT_FALSE(fs::exists(out + ".part"));
    EXPECT_FALSE(fs::exists(out)) << args.back();
  }
  // A layout that cannot be read: failure, no picture.
  EXPECT_EQ(cliRender({t.file("none.nt3"), "--out", out, "--kind", "A"}), 1);
  EXPECT_FALSE(fs::exists(out));
  // An existing picture is not replaced by a failed render; an output
  // folder that does not exist is a failure.
  ASSERT_TRUE(writeWholeFile(out, {1, 2, 3}));
  EXPECT_EQ(cliRender({t.file("none.nt3"), "--out", out, "--kind", "A"}), 1);
  // The three bytes written above are still there, so the failed render left the file untouched.
  EXPECT_EQ(fs::file_size(out), 3u);
  EXPECT_EQ(cliRender({layout, "--out", t.file("no/such/dir.png"), "--kind", "A"}), 1);
}

// A bitmap file of w x h pixels (0xRRGGBB from the top) at 8, 24 or 32 bits.
std::vector<uint8_t> bitmap(int w, int h, int bits, const std::vector<uint32_t>& px, bool topDown) {
  // At 8 bits the palette holds each distinct colour once, in first-seen order; in the test's six
  // pixels 0x102030 appears twice and shares one entry.
  std::vector<uint32_t> palette;
  if (bits == 8)
    for (uint32_t p : px)
      if (std::find(palette.begin(), palette.end(), p) == palette.end()) palette.push_back(p);
  // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 * 4
  // = 12 bytes, 9 of data and 3 of padding.
  const size_t stride = (size_t(w) * size_t(bits) + 31) / 32 * 4;
  // 54 bytes are the 14-byte file header plus the 40-byte info header; the palette follows at 4
  // bytes an entry.
  const size_t offset = 54 + palette.size() * 4;
  std::vector<uint8_t> b(offset + stride * size_t(h), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, uint32_t(b.size()));
  put32(10, uint32_t(offset));
  put32(14, 40);
  put32(18, uint32_t(w));
  // A negative height marks top-down rows; otherwise the last row is stored first, as the row
  // offset below does.
  put32(22, uint32_t(topDown ? -h : h));
  // One plane at offset 26 and the bit count at 28; the compression field at 30 stays 0.
  b[26] = 1;
  b[28] = uint8_t(bits);
  put32(46, uint32_t(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) put32(54 + i * 4, palette[i]);
  for (int y = 0; y < h; ++y) {
    const size_t row = offset + size_t(topDown ? y : h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = px[size_t(y) * size_t(w) + size_t(x)];
      if (bits == 8) {
        b[row + size_t(x)] = uint8_t(std::find(palette.begin(), palette.end(), p) - palette.begin());
      } else {
        // Blue, green, red in that order; at 32 bits the fourth byte stays 0.
        const size_t at = row + size_t(x) * size_t(bits / 8);
        b[at] = uint8_t(p), b[at + 1] = uint8_t(p >> 8), b[at + 2] = uint8_t(p >> 16);
      }
    }
  }
  return b;
}

TEST(BackgroundBitmap, ReadsTheUsualKindsAndRefusesDamagedFiles) {
  const std::vector<uint32_t> px = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x102030};
  for (int bits : {8, 24, 32})
    for (bool topDown : {false, true}) {
      BackgroundPicture b;
      ASSERT_TRUE(decodeBitmap(bitmap(3, 2, bits, px, topDown), b)) << bits;
      EXPECT_EQ(b.width, 3);
      EXPECT_EQ(b.height, 2);
      EXPECT_EQ(b.pixels, px) << bits << " " << topDown;
    }
  std::vector<uint8_t> bytes = bitmap(3, 2, 24, px, false);
  std::string why;
  BackgroundPicture b;
  // Dropping the last 4 bytes cuts into the pixel data.
  EXPECT_FALSE(decodeBitmap(std::vector<uint8_t>(bytes.begin(), bytes.end() - 4), b, &why));
  EXPECT_EQ(why, "the bitmap is truncated");
  std::vector<uint8_t> rle = bytes;
  // Offset 30 is the compression field; any value but 0 is refused.
  rle[30] = 1;
  EXPECT_FALSE(decodeBitmap(rle, b));
  std::vector<uint8_t> huge = bytes;
  // Byte 21 is the top byte of the little-endian width at 18, making it 0x7F000003.
  huge[21] = 0x7F;  // width beyond any limit
  EXPECT_FALSE(decodeBitmap(huge, b));
  EXPECT_FALSE(decodeBitmap({'B', 'M', 0, 0}, b));
  // After these refusals the picture's pixels are still empty.
  EXPECT_TRUE(b.pixels.empty());
}

TEST(DrawSettingsFrom, OptionsAndClock) {
  Options o;
  // The raw options are used as they stand: set to 0, they turn off the ballast switch and the log
  // marks, while water stays on.
  ASSERT_TRUE(o.setRaw("Schotter", u"0"));
  ASSERT_TRUE(o.setRaw("Log_P", u"0"));
  o.colours[131] = 0x123456;
  DrawSettings s;
  applyOptions(s, o);
  EXPECT_FALSE(s.special.ballast);
  EXPECT_TRUE(s.special.water);
  EXPECT_FALSE(s.logMarks);
  EXPECT_EQ(s.colours[131], 0x123456u);
  Clock c;
  c.dayNight.flags = DayNight::kSimulated;
  c.hours = 17;
  c.minutes = 45;
  // At 17:45 with simulated day and night, one step makes applyClock give dusk with progress 45 of
  // length 90 and turn shading on.
  c.day_night_step();
  applyClock(s, c);
  EXPECT_TRUE(s.shading);
  EXPECT_FALSE(s.greyBelowGround);
  EXPECT_EQ(s.light.flags & 7, uint32_t(DayNight::kDusk));
  EXPECT_EQ(s.light.progress, 45);
  EXPECT_EQ(s.light.length, 90);
  EXPECT_EQ(s.minutes, 45);
}

}  // namespace
}  // namespace velk::test
