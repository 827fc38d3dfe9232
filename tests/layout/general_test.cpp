/*
 * Tests reading and writing of the general settings section. writeSection and readSection wrap the
 * section functions around memory slots, and readSection also requires that a successful read
 * consume every byte. sample fills fields with values at high array indices and long strings.
 * Other tests patch bytes at computed offsets, build an older form field by field with Builder,
 * and check reset defaults and the layout random generator.
 */
#include "layout/general.h"

#include <gtest/gtest.h>

#include "test_texts.h"

namespace velk {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes writeSection(const GeneralSettings& g) {
  WriteSlot w;
  w.openMemory(0);
  EXPECT_EQ(writeGeneralSection(w, g), 0);
  w.close();
  return w.take();
}

// v defaults to 14432; the older-form test passes 14388 instead.
int readSection(const Bytes& b, GeneralSettings& g, LayoutRandom& rnd, const TextSource& t, int v = 14432) {
  ReadSlot r;
  r.openMemory(b.data(), b.size(), 0);
  int e = readGeneralSection(r, v, g, t, rnd);
  // A successful read must stop exactly at the section end, so one more readU8 must give kFileEnd.
  if (e == 0) {
    uint8_t extra;
    EXPECT_EQ(r.readU8(extra), kFileEnd) << "section not read to its end";
  }
  return e;
}

// Stores v little-endian at b[at] to b[at + 3]; for example, 201 becomes C9 00 00 00.
void putU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets in a section whose named positions all have empty names.
constexpr size_t kCountOffset = 4 + 8 + 5;
// Evaluated, kCountOffset is 17, kWeekdayOffset is 17 + 4 + 2200 + 38 = 2259, and kFlagsOffset is
// 2259 + 29 = 2288. Each of the 200 empty-named positions takes 11 bytes.
constexpr size_t kWeekdayOffset = kCountOffset + 4 + 200 * 11 + 5 + 24 + 8 + 1;
constexpr size_t kFlagsOffset = kWeekdayOffset + 4 + 8 + 3 + 4 + 10;

GeneralSettings sample() {
  GeneralSettings g;
  g.viewOriginX = 123;
  g.viewOriginY = 4567;
  g.viewCursor = {20000, 21000, -3};
  g.positions[0] = {{1, 2, -1}, 0x7F0A1E00, u"Depot"};
  g.positions[199] = {{32767, 0, -4}, 5, std::u16string(64, u'x')};
  g.position200 = {7, 8, -2};
  g.markFirst = {10, 11, -1};
  g.markSecond = {12, 13, -4};
  g.position203x = 99;
  g.position203y = 98;
  g.speedStep = 20;
  g.weekday = 7;
  g.hour = 23;
  g.minute = 59;
  g.second = 58;
  g.milliseconds = 990;
  g.dayCount = 12345;
  g.alarmMinute = 30;
  g.alarmHour = 6;
  g.alarmWeekday = 3;
  g.alarmRepeat = 4;
  g.extentMin = {1, 2, -4};
  g.extentMax = {3000, 4000, 0};
  g.flags = kFlagMarkActive | kFlagDayNight | kFlagFixedSeed | kFlagEmbedFiles;
  g.randomSeed = 4711;
  g.scale = 100;
  uint32_t bg[6] = {1, 2, 3, 4, 5, 6};
  std::copy(bg, bg + 6, g.background);
  g.backgroundMode = 'G';
  g.dayBegins = 0x0800;
  g.vehicleGraphics[109] = u"last.uzg";
  g.symbolSets[0] = u"a.uz1";
  g.symbolSets[59] = u"c.uz1";
  g.extraGraphics[19] = u"e.uzg";
  g.pictureFiles[99] = std::u16string(259, u'p');
  g.title = u"Großer Bahnhof \u20ac";
  g.author = u"";
  g.description = u"line one\r\nline two";
  return g;
}

// Equality means identical written bytes plus equal text fields and named positions.
bool sameSettings(const GeneralSettings& a, const GeneralSettings& b) {
  return writeSection(a) == writeSection(b) && a.title == b.title && a.author == b.author &&
         a.description == b.description && a.positions == b.positions;
}

TEST(GeneralSection, EveryFieldRoundTrips) {
  test::MapTexts texts;
  GeneralSettings g = sample(), back;
  LayoutRandom rnd;
  Bytes b = writeSection(g);
  ASSERT_EQ(readSection(b, back, rnd, texts), 0);
  EXPECT_TRUE(sameSettings(g, back));
  EXPECT_EQ(back.title, g.title);
  EXPECT_EQ(back.author, u"");
  EXPECT_TRUE(rnd.fixed());
  // scale 100 gives a scaleFactor of 4500000.
  EXPECT_EQ(back.scaleFactor(), 4500000u);
  // The scrambled title is not stored as plain text.
  EXPECT_EQ(std::search(b.begin(), b.end(), std::begin("G\0r\0o"), std::begin("G\0r\0o") + 6), b.end());
}

TEST(GeneralSection, ReadRulesForStoredValues) {
  // Text 11061 supplies the default description.
  test::MapTexts texts{{11061, u"(no description)"}};
  LayoutRandom rnd;
  // Width 1 patches one byte and width 4 a little-endian word. Weekdays 0 and 9 both read as 1,
  // and 201 named positions gives result 3, written as 23 - 20.
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    int width;
    int result;
  } cases[] = {
      {"weekday 0 reads as 1", kWeekdayOffset, 0, 1, 0},
      {"weekday 9 reads as 1", kWeekdayOffset, 9, 1, 0},
      {"201 named positions", kCountOffset, 201, 4, 23 - 20},
      {"200 named positions", kCountOffset, 200, 4, 0},
  };
  GeneralSettings g = sample();
  // Empty names give every position the same size, which the offset constants rely on.
  for (auto& p : g.positions) p.name.clear();
  const Bytes base = writeSection(g);
  for (const Case& c : cases) {
    Bytes b = base;
    if (c.width == 1) {
      b[c.offset] = static_cast<uint8_t>(c.value);
    } else {
      putU32(b, c.offset, c.value);
    }
    GeneralSettings back;
    EXPECT_EQ(readSection(b, back, rnd, texts), c.result) << c.what;
    if (c.width == 1 && c.result == 0) {
      EXPECT_EQ(back.weekday, 1) << c.what;
    }
  }
  // A flagged seed of 0 or below seeds from the time; no flag: no seed read.
  for (int32_t seed : {0, -5}) {
    GeneralSettings s = g;
    s.randomSeed = static_cast<uint32_t>(seed);
    Bytes b = writeSection(s);
    // A seed below 1 is written without the flag. The test therefore sets the flag and inserts the
    // 4 seed bytes after the 4-byte flags word, and the reader must then seed from the time and
    // clear the flag.
    ASSERT_EQ(b[kFlagsOffset] & kFlagFixedSeed, 0) << "a seed below 1 is not written";
    b[kFlagsOffset] |= kFlagFixedSeed;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(seed) >> (8 * i));
    b.insert(b.begin() + kFlagsOffset + 4, bytes, bytes + 4);
    GeneralSettings back;
    ASSERT_EQ(readSection(b, back, rnd, texts), 0);
    EXPECT_FALSE(rnd.fixed()) << seed;
    EXPECT_EQ(back.flags & kFlagFixedSeed, 0u);
  }
  // Description length 0 gives the default text; 20002 is invalid; a zero
  // scale would divide by zero later and is refused.
  Bytes b = base;
  // The description is last: a 4-byte length, then 2 * (size + 1) bytes of UTF-16 with terminator.
  // descLen is where that length starts.
  size_t descLen = b.size() - 4 - 2 * (g.description.size() + 1);
  Bytes zero(b.begin(), b.begin() + static_cast<long>(descLen));
  zero.insert(zero.end(), {0, 0, 0, 0});
  GeneralSettings back;
  ASSERT_EQ(readSection(zero, back, rnd, texts), 0);
  EXPECT_EQ(back.description, u"(no description)");
  putU32(zero, descLen, 20002);
  EXPECT_EQ(readSection(zero, back, rnd, texts), 3);
  GeneralSettings noScale = g;
  noScale.scale = 0;
  EXPECT_EQ(readSection(writeSection(noScale), back, rnd, texts), 3);
  // Truncation anywhere reports end of file.
  for (size_t cut : {size_t(3), kWeekdayOffset, base.size() - 1}) {
    Bytes t(base.begin(), base.begin() + static_cast<long>(cut));
    EXPECT_EQ(readSection(t, back, rnd, texts), 1) << cut;
  }
}

// Builds a section in an older form field by field.
struct Builder {
  Bytes b;
  // Fields are appended little-endian, so u16(0x0708) gives 08 07; str8 writes 8-bit text and a
  // zero terminator.
  Builder& u8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Builder& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Builder& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Builder& str8(const char* s) {
    while (*s) u8(static_cast<uint8_t>(*s++));
    return u8(0);
  }
  // Each character is shifted by scrambleAmount of its index, and the terminator is scrambleAmount
  // of the length, so "" is the single byte scrambleAmount(0).
  Builder& scrambled8(const char* s) {
    size_t i = 0;
    for (; s[i]; ++i) u8(static_cast<uint8_t>(s[i] + scrambleAmount(i)));
    return u8(scrambleAmount(i));
  }
};

// Form 14388 has 16-bit coordinates with level 0 and positions with an explicit index. A 16-bit
// time reads as time * 256 + 0x7F000000, so 0x0A1E gives 0x7F0A1E00, while the second entry with
// 0xFF00 and an empty name reads as time 0. Alarm word 0x0708 becomes hour 7, minute 8.
TEST(GeneralSection, ReadsTheForm14388) {
  Builder in;
  in.u8('G').u8('N').u16(1000).u16(2000);  // tag, view origin
  in.u16(3000).u16(4000);                  // cursor, level 0
  in.u16(2);                               // two named positions
  in.u16(0).u16(10).u16(11).u16(0x0A1E).str8("Ost");
  in.u16(1).u16(12).u16(13).u16(0xFF00).str8("");
  in.u16(14).u16(15);                            // position 200
  in.u16(20).u16(21).u16(22).u16(23);            // marked area
  in.u16(30).u16(31);                            // position 203
  in.u8(5).u8(0).u8(13).u8(14);                  // speed, weekday 0, hour, minute
  in.u8(15).u16(250);                            // second, milliseconds
  in.u32(9);                                     // day count
  in.u16(0x0708).u32(2).u16(0);                  // alarm 07:08, repeat, reserved 0
  in.u16(1).u16(2).u16(3).u16(4).u16(0).u16(0);  // extent and two ignored words
  in.u16(kFlagFixedSeed | kFlagDayNight).u32(77);
  in.u16(128);  // scale
  for (int i = 0; i < 6; ++i) in.u16(40 + i);
  in.u8('G').u16(0x0600).u16(0x1200).u16(0x1300).u16(0x0500);
  in.u32(1).str8("wagen.uzg");  // vehicle graphics
  in.u16(1).str8("bild.pcx");   // picture files
  in.scrambled8("Titel").scrambled8("");
  in.u16(4).u8('a').u8('b').u8('c').u8(0);
  test::MapTexts texts;
  LayoutRandom rnd;
  GeneralSettings g;
  ASSERT_EQ(readSection(in.b, g, rnd, texts, 14388), 0);
  EXPECT_EQ(g.viewOriginY, 2000u);
  EXPECT_EQ(g.viewCursor, (GridPos{3000, 4000, 0}));
  EXPECT_EQ(g.positions[0], (NamedPosition{{10, 11, 0}, 0x0A1E * 256 + 0x7F000000u, u"Ost"}));
  EXPECT_EQ(g.positions[1].time, 0u);
  EXPECT_EQ(g.position200, (GridPos{14, 15, 0}));
  EXPECT_EQ(g.markSecond, (GridPos{22, 23, 0}));
  EXPECT_EQ(g.position203y, 31u);
  EXPECT_EQ(g.weekday, 1);
  EXPECT_EQ(g.milliseconds, 250u);
  EXPECT_EQ(g.alarmHour, 7);
  EXPECT_EQ(g.alarmMinute, 8);
  EXPECT_EQ(g.alarmRepeat, 2u);
  EXPECT_TRUE(rnd.fixed());
  EXPECT_EQ(g.randomSeed, 77u);
  EXPECT_EQ(g.scale, 128u);
  EXPECT_EQ(g.background[5], 45u);
  EXPECT_EQ(g.dawnBegins, 0x0500);
  EXPECT_EQ(g.vehicleGraphics[0], u"wagen.uzg");
  EXPECT_EQ(g.pictureFiles[0], u"bild.pcx");
  EXPECT_EQ(g.title, u"Titel");
  EXPECT_EQ(g.author, u"");
  EXPECT_EQ(g.description, u"abc");

  // A named position whose index does not match is invalid.
  Bytes bad = in.b;
  // Byte 12 follows the 2-byte tag, 4 bytes of origin, 4 of cursor and the 2-byte count.
  bad[12] = 1;  // index of the first named position
  EXPECT_EQ(readSection(bad, g, rnd, texts, 14388), 3);
}

TEST(GeneralSection, ResetDefaultsAndRandom) {
  test::MapTexts texts{{11061, u"Untitled"}, {11062, u"Nobody"}};
  // The overrides count clock applications and report a 100 by 51 view. The expected origin equals
  // 16384 - 100/2 and 16384 - 51/2 in integer division.
  struct Owners : GeneralOwners {
    int applied = 0;
    void applyClock(const GeneralSettings&) override { ++applied; }
    void currentViewSize(int& w, int& h) override {
      w = 100;
      h = 51;
    }
  } owners;
  GeneralSettings g = sample();
  LayoutRandom rnd;
  rnd.seedFixed(3);
  resetGeneral(g, texts, owners, rnd);
  EXPECT_EQ(g.viewOriginX, 16334u);
  EXPECT_EQ(g.viewOriginY, 16359u);
  EXPECT_EQ(g.speedStep, 15);
  EXPECT_EQ(g.alarmHour, 255);
  EXPECT_EQ(g.scaleFactor(), 7031250u);
  EXPECT_EQ(g.title, u"Untitled");
  EXPECT_EQ(g.description, u"Untitled");
  EXPECT_EQ(g.author, u"Nobody");
  // After the reset, title and description both come from text 11061 and the author from 11062,
  // and the generator loses its fixed seed.
  EXPECT_EQ(g.dawnBegins, 0x051E);
  EXPECT_EQ(g.nightBegins, 0x121E);
  EXPECT_EQ(g.positions[5], NamedPosition());
  EXPECT_EQ(owners.applied, 1);
  EXPECT_FALSE(rnd.fixed());

  // The own generator: s = s * 73 + 1, negative results folded.
  rnd.seedFixed(1);
  // From seed 1 the state goes to 1 * 73 + 1 = 74, and the next step gives 5403, that is 403
  // modulo 1000.
  EXPECT_EQ(rnd.next(1000), 74);
  EXPECT_EQ(rnd.next(1000), (74 * 73 + 1) % 1000);
  // A negative argument reseeds with its magnitude.
  rnd.next(-30000000);  // reseed with 30000000
  EXPECT_EQ(rnd.state(), 30000000);
  int64_t t = 30000000ll * 73;  // 2190000000 overflows to negative
  int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(t) + 1u);
  ASSERT_LT(wrapped, 0);
  // 2190000000 exceeds 2147483647, so the wrapped state is -2104967295, which folds to 2104967295.
  // Modulo 2^30 that is 1031225471.
  int32_t expect = static_cast<int32_t>(0u - static_cast<uint32_t>(t) - 1u);
  EXPECT_EQ(rnd.next(1 << 30), expect % (1 << 30));
  EXPECT_GE(rnd.state(), 0);
}

}  // namespace
}  // namespace velk
