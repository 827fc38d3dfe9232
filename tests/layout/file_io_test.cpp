/*
 * Tests the file layer: the pair-run compression codec, read and write slots, text encodings and
 * tokens, and helpers for file times, renaming, deleting, names and path resolution. Compression
 * cases fix the encoder's exact bytes and expand them back to the input. Slot tests use a fresh
 * directory per test through the TempDir fixture. A WriteSlot writes there and a ReadSlot reads
 * the result back; a second open on a busy slot or a second close returns 3.
 */
#include "layout/file_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace velk {
namespace {

using Bytes = std::vector<uint8_t>;

// Returns times copies of the pair a, b; for example, repeatPair(7, 8, 2) is {7, 8, 7, 8}.
Bytes repeatPair(uint8_t a, uint8_t b, size_t times) {
  Bytes v;
  for (size_t i = 0; i < times; ++i) {
    v.push_back(a);
    v.push_back(b);
  }
  return v;
}

// As the table shows, C5 n a b means n + 1 repeats of the pair a b, and B5 lo hi a b carries a
// 16-bit little-endian count plus one. So 256 pairs fit in C5 FF, while 257 pairs need B5 00 01. A
// literal C5 or B5 is followed by a zero count. 65501 pairs (B5 DC FF, 0xFFDC = 65500) is the
// longest run, so a 65502nd pair is emitted raw.
TEST(Compression, ExactBytes) {
  struct Case {
    const char* what;
    Bytes in, out;
  } cases[] = {
      {"literal C5 escaped", {0xC5}, {0xC5, 0x00}},
      {"literal B5 escaped", {0xB5}, {0xB5, 0x00, 0x00}},
      {"plain bytes", {1, 2, 3}, {1, 2, 3}},
      {"pair twice is four bytes", {1, 2, 1, 2}, {0xC5, 1, 1, 2}},
      {"extra A after a run", {1, 2, 1, 2, 1}, {0xC5, 1, 1, 2, 1}},
      {"A again but not B", {1, 2, 1, 3}, {1, 2, 1, 3}},
      {"zeros", {0, 0, 0, 0, 0}, {0xC5, 1, 0, 0, 0}},
      {"escape bytes inside a run stay raw", {0xC5, 0xB5, 0xC5, 0xB5}, {0xC5, 1, 0xC5, 0xB5}},
      {"escaped extra A", {0xB5, 1, 0xB5}, {0xB5, 0, 0, 1, 0xB5, 0, 0}},
      {"run of 256 pairs", repeatPair(7, 8, 256), {0xC5, 0xFF, 7, 8}},
      {"run of 257 pairs", repeatPair(7, 8, 257), {0xB5, 0x00, 0x01, 7, 8}},
      {"65501 pairs are one run", repeatPair(1, 2, 65501), {0xB5, 0xDC, 0xFF, 1, 2}},
      {"one more starts anew", repeatPair(1, 2, 65502), {0xB5, 0xDC, 0xFF, 1, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compressBytes(c.in), c.out) << c.what;
    Bytes back;
    EXPECT_EQ(expandBytes(c.out.data(), c.out.size(), back), 0) << c.what;
    EXPECT_EQ(back, c.in) << c.what;
  }
}

// Seed 7 makes the data repeatable. Kind 1 adds 0 to 4 pairs and kind 2 adds up to 69999, so runs
// cross the 65501-pair limit, and the alphabet includes both escape bytes.
TEST(Compression, RoundTripOfMixedData) {
  std::mt19937 rng(7);
  Bytes in;
  const uint8_t alphabet[] = {0, 1, 0xC5, 0xB5, 0xFF};
  while (in.size() < 200000) {
    int kind = rng() % 3;
    if (kind == 0) {
      in.push_back(alphabet[rng() % 5]);
    } else {
      Bytes run = repeatPair(alphabet[rng() % 5], alphabet[rng() % 5], rng() % 70000 % (kind == 1 ? 5 : 70000));
      in.insert(in.end(), run.begin(), run.end());
    }
  }
  Bytes packed = compressBytes(in), back;
  EXPECT_EQ(expandBytes(packed.data(), packed.size(), back), 0);
  EXPECT_EQ(back, in);
}

// Each input stops inside a header or run: a lone C5, a C5 run missing its second pair byte, a B5
// missing its high count byte, and a B5 run missing a pair byte.
TEST(Compression, TruncatedRunsAreEndOfFile) {
  for (Bytes bad : {Bytes{0xC5}, Bytes{0xC5, 3, 1}, Bytes{0xB5, 0}, Bytes{0xB5, 0, 1, 9}}) {
    Bytes out;
    EXPECT_EQ(expandBytes(bad.data(), bad.size(), out), kFileEnd);
  }
}

// Names the directory from the pid and the test name so that each test starts empty; TearDown
// removes the directory again.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("velk-layout-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string path(const std::string& name) { return (dir / name).string(); }
  std::filesystem::path dir;
};

using FileSlotsTest = TempDir;

// 40000 raw u32 values would take 160000 bytes, and each value repeats 1000 times, so the length
// bound shows compression took effect after the uncompressed 0x1A byte.
TEST_F(FileSlotsTest, NumbersCompressedThroughAFile) {
  WriteSlot w;
  ASSERT_EQ(w.open(path("a.bin"), 0), 0);
  EXPECT_EQ(w.open(path("b.bin"), 0), 3) << "slot busy";
  w.writeU8(0x1A);
  w.setCompressed();
  for (int i = 0; i < 40000; ++i) w.writeU32(i / 1000);
  // 0xC5B5 puts both escape bytes into the compressed stream.
  w.writeU16(0xC5B5);
  ASSERT_EQ(w.close(), 0);
  EXPECT_EQ(w.close(), 3);
  EXPECT_LT(fileLength(path("a.bin")), 160000);

  ReadSlot r;
  ASSERT_EQ(r.open(path("a.bin"), kOpenSkipPreamble), 0);
  r.setCompressed();
  for (int i = 0; i < 40000; ++i) {
    uint32_t v;
    ASSERT_EQ(r.readU32(v), 0);
    ASSERT_EQ(v, static_cast<uint32_t>(i / 1000));
  }
  uint16_t v16;
  EXPECT_EQ(r.readU16(v16), 0);
  EXPECT_EQ(v16, 0xC5B5);
  uint8_t b;
  // Reading past the last value gives kFileEnd.
  EXPECT_EQ(r.readU8(b), kFileEnd);
  EXPECT_EQ(r.close(), 0);
  EXPECT_EQ(r.close(), 3);
  // An empty name, a missing file and a 300-character name each make open return 1.
  EXPECT_EQ(r.open("", 0), 1);
  EXPECT_EQ(r.open(path("missing"), 0), 1);
  EXPECT_EQ(r.open(std::string(300, 'a'), 0), 1);
}

// abandon must leave the existing file's content untouched, and the directory must hold no other
// file afterwards.
TEST_F(FileSlotsTest, AbandonedWriteKeepsTheOldFile) {
  { std::ofstream(path("keep.nt3")) << "old"; }
  WriteSlot w;
  ASSERT_EQ(w.open(path("keep.nt3"), 0), 0);
  w.writeU32(1);
  w.abandon();
  std::ifstream in(path("keep.nt3"));
  std::string s;
  in >> s;
  EXPECT_EQ(s, "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary left behind";
}

// For each Unicode encoding the file must begin with its mark. kOpenText reading splits at CR, LF
// and CR LF and drops the leading spaces, but keeps the inner space. The LF CR between y and z
// yields no empty token, and writeRuler adds a token of 60 dashes.
TEST_F(FileSlotsTest, TextEncodingsAndTokens) {
  struct Case {
    unsigned flags;
    Bytes bom;
  } cases[] = {{kWriteUtf16Le | kWriteBom, {0xFF, 0xFE}},
               {kWriteUtf16Be | kWriteBom, {0xFE, 0xFF}},
               {kWriteUtf8 | kWriteBom, {0xEF, 0xBB, 0xBF}}};
  for (const Case& c : cases) {
    WriteSlot w;
    ASSERT_EQ(w.open(path("t.txt"), c.flags), 0);
    w.writeString(u"  ab\u00e4\u20ac x\r\ny\n\rz\rw\n");
    w.writeRuler();
    ASSERT_EQ(w.close(), 0);
    std::ifstream f(path("t.txt"), std::ios::binary);
    Bytes all((std::istreambuf_iterator<char>(f)), {});
    ASSERT_GE(all.size(), c.bom.size());
    EXPECT_TRUE(std::equal(c.bom.begin(), c.bom.end(), all.begin()));

    ReadSlot r;
    ASSERT_EQ(r.open(path("t.txt"), kOpenText), 0);
    std::u16string t;
    std::vector<std::u16string> tokens;
    while (r.readToken(t, 100) == 0) tokens.push_back(t);
    std::vector<std::u16string> want = {u"ab\u00e4\u20ac x", u"y", u"z", u"w", std::u16string(60, u'-')};
    EXPECT_EQ(tokens, want);
  }
  // A text file must start with a byte-order mark.
  WriteSlot w;
  ASSERT_EQ(w.open(path("ansi.txt"), kWriteAnsi | kWriteBom), 0);
  w.writeString(u"abc");
  ASSERT_EQ(w.close(), 0);
  // ANSI ignores kWriteBom, so the file is just the 3 text bytes.
  EXPECT_EQ(fileLength(path("ansi.txt")), 3) << "no mark in ANSI";
  // ANSI goes through the system's 8-bit code page (CP1252 under a UTF-8 or
  // C locale): the euro sign has a byte there, the L with stroke has none.
  ASSERT_EQ(w.open(path("ansi2.txt"), kWriteAnsi), 0);
  w.writeString(u"\u00e4\u20ac\u0141");
  ASSERT_EQ(w.close(), 0);
  {
    std::ifstream f(path("ansi2.txt"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(bytes, "\xE4\x80?");
  }
  ReadSlot r;
  // A file without a mark opened as text returns 2 and leaves the slot closed.
  EXPECT_EQ(r.open(path("ansi.txt"), kOpenText), 2);
  EXPECT_FALSE(r.isOpen());
}

TEST_F(FileSlotsTest, FileOperationsAndNames) {
  { std::ofstream(path("x.nt3")) << "1234"; }
  EXPECT_EQ(fileLength(path("x.nt3")), 4);
  EXPECT_EQ(fileLength(path("nope")), -1);
  // The leap day 2020-02-29 13:14:16 must read back exactly.
  EXPECT_TRUE(setFileTime(path("x.nt3"), FileTime{2020, 2, 29, 13, 14, 16}));
  FileTime t;
  ASSERT_TRUE(fileTime(path("x.nt3"), t));
  EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, 20200229);
  EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 131416);
  { std::ofstream(path("y.nt3")) << "y"; }
  // renameFile returns 2 when the target exists, 0 on success, and 1 once the source is gone;
  // deleteFile gives 0 and then 1 likewise.
  EXPECT_EQ(renameFile(path("x.nt3"), path("y.nt3")), 2) << "new name in use";
  EXPECT_EQ(renameFile(path("x.nt3"), path("z.nt3")), 0);
  EXPECT_EQ(renameFile(path("x.nt3"), path("w.nt3")), 1);
  EXPECT_EQ(deleteFile(path("z.nt3")), 0);
  EXPECT_EQ(deleteFile(path("z.nt3")), 1);
  EXPECT_FALSE(fileExists(path("z.nt3")));

  EXPECT_EQ(stripExtension(u"a/b.c/d.nt3"), u"a/b.c/d");
  EXPECT_EQ(stripExtension(u"a/b.c/d"), u"a/b.c/d");
  EXPECT_EQ(stripToDirectory(u"a\\b/c.nt3"), u"a\\b/");
  EXPECT_EQ(getExtension(u"x.y/z"), u"");
  // The extension is accepted with or without its dot, and a name that already has one is left
  // alone.
  EXPECT_EQ(addExtensionIfNone(u"net", u"nt3"), u"net.nt3");
  EXPECT_EQ(addExtensionIfNone(u"net", u".nt3"), u"net.nt3");
  EXPECT_EQ(addExtensionIfNone(u"net.x", u"nt3"), u"net.x");

  PathDirs dirs;
  dirs.dirs[kPathProgram] = "/p";
  dirs.dirs[kPathLayouts] = "/l/";
  // Kind 26 and kPathSound resolve below subfolders of the program directory, and kPathFull only
  // turns backslashes into slashes. Kind 7 here and an overlong result both give an empty string.
  EXPECT_EQ(resolvePath(dirs, u"a.nt3", kPathLayouts), "/l/a.nt3");
  EXPECT_EQ(resolvePath(dirs, u"x.gz2", 26), "/p/zoom2f/x.gz2");
  EXPECT_EQ(resolvePath(dirs, u"s.wav", kPathSound), "/p/sound/s.wav");
  EXPECT_EQ(resolvePath(dirs, u"sub\\f", kPathFull), "sub/f");
  EXPECT_EQ(resolvePath(dirs, u"a", 7), "");
  EXPECT_EQ(resolvePath(dirs, std::u16string(257, u'a'), kPathLayouts), "") << "directory plus name >= 260";
}

}  // namespace
}  // namespace velk
