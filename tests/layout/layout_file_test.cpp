/*
 * Tests reading and writing whole layout files. A file is a text preamble ending at byte 0x1A, six
 * header bytes holding the version and a magic value, then a compressed body of tagged sections.
 * The fixture gives each test a temporary layout folder holding a prog/zoom2 program folder, and
 * save and load wrap writeLayoutMemory and readLayoutMemory. The tests cover byte-exact round
 * trips through memory and real files, error codes for damaged headers and cut bodies, per-section
 * errors, protection-code pieces and scrambling, the rules for embedded graphics paths and their
 * extraction, and keeping the old file when a write fails.
 */
#include "layout/layout_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/utf.h"
#include "test_texts.h"

namespace velk {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

struct Fixture : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("velk-lf-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // prog/zoom2 exists so that embedded graphics have a folder to be taken from.
    fs::create_directories(dir / "prog" / "zoom2");
    dirs.dirs[kPathProgram] = (dir / "prog").string();
    dirs.dirs[kPathLayouts] = dir.string();
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const std::string& n) { return (dir / n).string(); }
  // A missing file yields an empty vector.
  Bytes bytesOf(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), {});
  }
  void putFile(const std::string& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  Bytes save(World& w) {
    Bytes out;
    EXPECT_EQ(writeLayoutMemory(w, out), 0);
    return out;
  }
  // The load report is discarded and only the result code is returned.
  int load(World& w, const Bytes& b) {
    LoadReport rep;
    return readLayoutMemory(w, b.data(), b.size(), rep);
  }

  // The texts velk and 3.8 make up the preamble the first test checks.
  test::MapTexts texts{{11040, u"velk"}, {801, u"3.8"}};
  fs::path dir;
  PathDirs dirs;
  FileSlots slots;
  LayoutFileSettings settings;
};

// Position of the first byte after the preamble.
size_t afterPreamble(const Bytes& b) {
  // With no 0x1A in b the result is b.size() + 1.
  return static_cast<size_t>(std::find(b.begin(), b.end(), 0x1A) - b.begin()) + 1;
}

TEST_F(Fixture, WrittenFileReadsBackAndConvertsToTheSameBytes) {
  World w(texts);
  w.grid.set(16384, 16384, 0, 0x0001);
  w.grid.set(16385, 16384, -1, 0xC002);
  w.general.title = u"Test";
  w.general.speedStep = 3;
  w.markModified();
  Bytes first = save(w);
  // Preamble, then version high byte, magic, low byte.
  std::string pre(first.begin(), first.begin() + 9);
  EXPECT_EQ(pre, "velk 3.8\r");
  size_t at = afterPreamble(first);
  EXPECT_EQ(Bytes(first.begin() + static_cast<long>(at), first.begin() + static_cast<long>(at) + 6),
            (Bytes{0x38, 0x4B, 0xD8, 0x4E, 0xD4, 0x60}));

  World back(texts);
  back.markModified();
  // Loading clears the modified mark set just before and reports version 14432. It also derives
  // extentMin from the two cells: x 16384, y 16384, lowest level -1.
  ASSERT_EQ(load(back, first), 0);
  EXPECT_EQ(back.file.version, 14432);
  EXPECT_FALSE(back.file.modified);
  EXPECT_EQ(back.grid.get(16385, 16384, -1), 0xC002);
  EXPECT_EQ(back.general.title, u"Test");
  EXPECT_EQ(back.general.extentMin, (GridPos{16384, 16384, -1}));
  // Saving the loaded world must give the same bytes again.
  EXPECT_EQ(save(back), first);

  // Through real files as well.
  LayoutIo io(slots, dirs, settings);
  ASSERT_EQ(writeLayout(back, io, path("a.nt3")), 0);
  World third(texts);
  LoadReport rep;
  ASSERT_EQ(readLayout(third, io, path("a.nt3"), rep), 0);
  EXPECT_EQ(bytesOf(path("a.nt3")), first);
  // Both slots must be closed after reading and writing.
  EXPECT_FALSE(slots.read.isOpen());
  EXPECT_FALSE(slots.write.isOpen());
}

TEST_F(Fixture, HeaderChecks) {
  World w(texts);
  Bytes good = save(w);
  size_t at = afterPreamble(good);
  // Keeps the preamble of a valid file and replaces everything after it with header.
  auto variant = [&](Bytes header) {
    Bytes b(good.begin(), good.begin() + static_cast<long>(at));
    b.insert(b.end(), header.begin(), header.end());
    return b;
  };
  // The file with its decompressed body shortened by n bytes.
  auto cutBody = [&](size_t n) {
    Bytes body;
    // Skips the six header bytes, expands the body, cuts n bytes and recompresses. The damage then
    // lies inside a well-formed compressed stream.
    EXPECT_EQ(expandBytes(good.data() + at + 6, good.size() - at - 6, body), 0);
    body.resize(body.size() - n);
    Bytes b(good.begin(), good.begin() + static_cast<long>(at) + 6);
    Bytes packed = compressBytes(body);
    b.insert(b.end(), packed.begin(), packed.end());
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    // The cases expect 2 for a header that ends early and 3 for a bad magic. Versions below the
    // supported range give 4 and a version above the current one gives 5. A body cut in the
    // general section or the trailer gives 21 or 11.
    int want;
  } cases[] = {
      {"no preamble end", Bytes{'a', 'b'}, 2},
      {"nothing after the preamble", variant({}), 2},
      {"magic cut short", variant({0x38, 0x4B, 0xD8}), 2},
      {"wrong magic", variant({0x38, 0x4B, 0xD8, 0x4E, 0xD5, 0x60}), 3},
      {"0x33 without magic", variant({0x33, 1, 2, 3, 4}), 3},
      {"version 14433", variant({0x38, 0x4B, 0xD8, 0x4E, 0xD4, 0x61}), 5},
      {"version 0x33FF", variant({0x33, 0x4B, 0xD8, 0x4E, 0xD4, 0xFF}), 4},
      {"before magic versions", variant({0x20}), 4},
      {"cut in the general section", Bytes(good.begin(), good.begin() + static_cast<long>(at) + 20), 21},
      {"cut in the trailer", cutBody(8), 11},
  };
  for (const Case& c : cases) {
    World x(texts);
    EXPECT_EQ(load(x, c.bytes), c.want) << c.what;
  }
  // Version byte 0x35 may put its low byte before the magic.
  World x(texts);
  // High byte 0x35 with low byte 0x10 placed before the magic reads as version 0x3510 and is not
  // refused as a bad magic.
  Bytes special = variant({0x35, 0x10, 0x4B, 0xD8, 0x4E, 0xD4});
  int r = load(x, special);
  EXPECT_NE(r, 3);
  EXPECT_EQ(x.file.version, 0x3510);
}

TEST_F(Fixture, SectionErrorsCarryTheirBase) {
  World w(texts);
  // A module that cannot hold objects yet refuses a non-zero count; a bad
  // reserved section is error 143.
  struct Case {
    const char* tag;
    std::function<int(WriteSlot&, World&)> write;
    // Each case replaces one section's writer with bad bytes and expects a load code particular to
    // that section.
    int want;
  } cases[] = {
      {"ZUGD",
       [](WriteSlot& s, World&) {
         for (char c : std::string("ZUGD")) s.writeU8(c);
         s.writeU32(1);
         return 0;
       },
       43},
      {"MA",
       [](WriteSlot& s, World&) {
         s.writeU16(0x414D);
         s.writeU16(1);
         return 0;
       },
       143},
      {"SNDP",
       [](WriteSlot& s, World&) {
         // The SNDP writer emits the tag SNDX, so the reader meets an unexpected tag at that
         // point.
         for (char c : std::string("SNDX")) s.writeU8(c);
         s.writeU32(0);
         return 0;
       },
       213},
  };
  for (const Case& c : cases) {
    World bad(texts);
    bad.section(c.tag)->write = c.write;
    Bytes b = save(bad);
    World x(texts);
    EXPECT_EQ(load(x, b), c.want) << c.tag;
  }
  // A World registers 27 sections.
  EXPECT_EQ(w.sections().size(), 27u);
}

TEST_F(Fixture, ProtectionPiecesSpreadTheCode) {
  World plain(texts);
  Bytes unprotected = save(plain);
  World w(texts);
  // The stored code is the scrambled form, and load must return that same value.
  w.file.protectionCode = scrambleCode(u"ABCD1234");
  Bytes prot = save(w);
  Bytes a, b;
  ASSERT_EQ(expandBytes(unprotected.data() + afterPreamble(unprotected) + 6,
                        unprotected.size() - afterPreamble(unprotected) - 6, a),
            0);
  ASSERT_EQ(expandBytes(prot.data() + afterPreamble(prot) + 6, prot.size() - afterPreamble(prot) - 6, b), 0);
  // 3 + 4 + 4 + 3 + 4 + 5 + 4 + 2 piece bytes.
  EXPECT_EQ(b.size(), a.size() + 29);

  World back(texts);
  ASSERT_EQ(load(back, prot), 0);
  EXPECT_EQ(back.file.protectionCode, w.file.protectionCode);
  // A loaded code is not yet entered, and the general flags carry kFlagProtected.
  EXPECT_FALSE(back.file.codeEntered);
  EXPECT_TRUE(back.general.flags & kFlagProtected);

  // Scramble is its own inverse and keeps the alphabet; entry rules.
  std::u16string code = u"0123456789ABCDEFZ";
  // Popping Z leaves the sixteen characters 0-9 and A-F.
  code.pop_back();
  EXPECT_EQ(scrambleCode(scrambleCode(code)), code);
  EXPECT_NE(scrambleCode(code), code);
  std::u16string out;
  struct Entry {
    std::u16string typed;
    int want;
  } entries[] = {
      {u"abcd1234", 0}, {u"ABC1234", 1}, {u"ABCDEFGH12345678X", 2}, {u"ABCD-1234", 3}, {u"ABCDEFGH12345678", 0}};
  // 8- and 16-character codes pass with 0 and are returned in capitals. 7 characters give 1, 17
  // give 2 and a hyphen gives 3.
  for (const Entry& e : entries) EXPECT_EQ(checkCodeEntry(e.typed, out), e.want) << u8(e.typed);
  checkCodeEntry(u"abcd1234", out);
  EXPECT_EQ(out, u"ABCD1234");
}

TEST_F(Fixture, EmbeddedFilesStayInGraphicsFolders) {
  struct Case {
    std::u16string name;
    std::string want;
  } cases[] = {
      {u"zoom2\\car.uzg", "zoom2/car.uzg"},
      {u"ZOOM4G/x.gz4", "zoom4g/x.gz4"},
      {u"../etc/passwd", ""},
      {u"zoom2/../../x", ""},
      {u"/zoom2/x", ""},
      {u"zoom2/", ""},
      {u"velk.vkm", ""},
      {u"sound/x.wav", ""},
      {u"zoom2/.hidden", ""},
      {u"zoom2/a\u0001b", ""},
      {u"c:zoom2/x", ""},
  };
  // Backslashes become slashes and ZOOM4G becomes zoom4g. Parent steps, absolute or drive paths,
  // other folders, hidden names, control characters and a bare folder all give an empty string.
  for (const Case& c : cases) EXPECT_EQ(safeEmbeddedPath(c.name), c.want) << u8(c.name);

  putFile((dir / "prog" / "zoom2" / "car.uzg").string(), Bytes{1, 2, 0xC5, 3});
  World w(texts);
  w.general.flags |= kFlagEmbedFiles;
  LayoutIo io(slots, dirs, settings);
  io.embeddedFiles = [](const World&) { return std::vector<std::u16string>{u"zoom2/car.uzg", u"zoom2/gone.uzg"}; };
  // One listed file exists and one does not. The write still completes, returning warning 8.
  EXPECT_EQ(writeLayout(w, io, path("e.nt3")), 8) << "a missing file is a warning";

  // Read into another program directory: extracted there.
  fs::create_directories(dir / "other" / "zoom2");
  PathDirs other = dirs;
  other.dirs[kPathProgram] = (dir / "other").string();
  LayoutIo io2(slots, other, settings);
  World back(texts);
  LoadReport rep;
  ASSERT_EQ(readLayout(back, io2, path("e.nt3"), rep), 0);
  // extracted counts the files written into the other program folder.
  EXPECT_EQ(rep.extracted, 1);
  EXPECT_EQ(bytesOf((dir / "other" / "zoom2" / "car.uzg").string()), (Bytes{1, 2, 0xC5, 3}));

  // An existing file is kept unless extraction may overwrite.
  putFile((dir / "other" / "zoom2" / "car.uzg").string(), Bytes{9});
  // car.uzg already exists, so it is left alone and counted as one refusal.
  ASSERT_EQ(readLayout(back, io2, path("e.nt3"), rep), 0);
  EXPECT_EQ(rep.refused, 1);
  EXPECT_EQ(bytesOf((dir / "other" / "zoom2" / "car.uzg").string()), Bytes{9});
  settings.extractOverwrite = true;
  ASSERT_EQ(readLayout(back, io2, path("e.nt3"), rep), 0);
  EXPECT_EQ(bytesOf((dir / "other" / "zoom2" / "car.uzg").string()), (Bytes{1, 2, 0xC5, 3}));

  // A link is never written through, even when overwriting.
  fs::remove(dir / "other" / "zoom2" / "car.uzg");
  putFile(path("outside"), Bytes{7});
  // car.uzg becomes a symlink to a file outside the folder. With extractOverwrite still on, the
  // read refuses it and outside keeps its byte.
  fs::create_symlink(path("outside"), dir / "other" / "zoom2" / "car.uzg");
  ASSERT_EQ(readLayout(back, io2, path("e.nt3"), rep), 0);
  EXPECT_EQ(rep.refused, 1);
  EXPECT_EQ(bytesOf(path("outside")), Bytes{7});
}

TEST_F(Fixture, FailedWriteKeepsTheOldFile) {
  World w(texts);
  LayoutIo io(slots, dirs, settings);
  ASSERT_EQ(writeLayout(w, io, path("k.nt3")), 0);
  Bytes old = bytesOf(path("k.nt3"));
  w.grid.set(1, 1, 0, 1);
  // The LIND writer fails with 2, and writeLayout passes that code on. k.nt3 keeps its old bytes
  // and no other file is left behind.
  w.section("LIND")->write = [](WriteSlot&, World&) { return 2; };
  EXPECT_EQ(writeLayout(w, io, path("k.nt3")), 2);
  EXPECT_EQ(bytesOf(path("k.nt3")), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 2) << "prog and k.nt3 only";
  // A missing target folder gives 3.
  EXPECT_EQ(writeLayout(w, io, path("missing/k.nt3")), 3);
}

}  // namespace
}  // namespace velk
