/*
 * Checks that graphic blocks and graphic packs write and read back correctly, that add-on packs
 * number their symbols, and that single-file names parse. Each test builds pictures with oneItem
 * and the write functions. It then reads them back through readGraphicBlock, loadMainGraphics,
 * loadGraphicPack or loadAddOnGraphics, and checks either the restored contents or a result code.
 * The header tests change one byte of a good block at a time and expect one code for each byte.
 * The pack tests write files into a TempDir and load them into a GraphicSetTable, with damaged
 * records gathered as GraphicsProblem entries. Single files in a zoomNf or zoomNg directory are
 * expected to replace what a pack loaded for the same word.
 */
#include "vehicles/graphics.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"
#include "vehicles/picture.h"

namespace velk {
namespace {

using test::TempDir;

// A set variant with one item of a w x h picture filled with `colour`.
GraphicVariant oneItem(int zoom, int w, int h, uint32_t colour, int subs = 1) {
  // Every sub-list gets one identical item, so `subs` sets how many sub-variants the block holds.
  GraphicVariant v;
  v.sub.resize(subs);
  for (auto& list : v.sub) {
    GraphicItem it;
    // The item's size is the picture size divided by the zoom, so zoom 2 with a 6 x 4 picture
    // records 3 x 2 on the item while the picture keeps 6 x 4.
    it.x = 1, it.y = 2, it.width = w / zoom, it.height = h / zoom, it.pass = 3;
    auto& p = it.zoom[zoomIndex(zoom)];
    p.x = zoom, p.y = 2 * zoom, p.width = w, p.height = h;
    // The size_t cast comes before the multiply, so w * h is not computed in int.
    std::vector<uint32_t> px(size_t(w) * h, colour);
    p.packed = packPicture(px.data(), px.size());
    list.items.push_back(it);
  }
  return v;
}

std::vector<uint8_t> blockBytes(int zoom, const GraphicVariant& v) {
  ByteWriter w;
  writeGraphicBlock(w, zoom, v, u"test");
  return w.take();
}

TEST(GraphicBlock, RoundTripsItsItems) {
  // Zoom 2, a 6 x 4 picture and two sub-variants: the second sub-variant must come back with 6 * 4
  // = 24 pixels of the one colour.
  auto bytes = blockBytes(2, oneItem(2, 6, 4, 0x336699, 2));
  ByteReader r(bytes);
  GraphicVariant back;
  std::u16string name;
  ASSERT_EQ(readGraphicBlock(r, 2, back, name), 0);
  EXPECT_EQ(name, u"test");
  ASSERT_EQ(back.sub.size(), 2u);
  // Reads zoom slot 1, which is where zoomIndex(2) put the picture when the block was written.
  const auto& p = back.sub[1].items[0].zoom[1];
  std::vector<uint32_t> px;
  ASSERT_TRUE(p.unpack(px));
  EXPECT_EQ(px, std::vector<uint32_t>(24, 0x336699));
  EXPECT_EQ(back.sub[1].items[0].pass, 3);
}

TEST(GraphicBlock, HeaderChecksGiveTheirCodes) {
  auto good = blockBytes(1, oneItem(1, 2, 2, 1));
  size_t tag = 0;
  while (good[tag] != 0x1A) ++tag;
  ++tag;  // first byte of "GZX"
  // Each header field is taken as 4 bytes wide: the version starts 4 bytes after the tag, then the
  // flags, then the sub-variant count.
  size_t ver = tag + 4, flags = ver + 4, subs = flags + 4;
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    int zoom;
    int code;
  };
  // Each case overwrites one byte, reads at the given zoom and expects the given code. The last
  // case writes good[0] back unchanged and only reads at zoom 2, so a zoom mismatch gives the same
  // code 4 as a changed zoom digit.
  const Case cases[] = {
      {"tag", tag, 'Q', 1, 3},
      {"zoom digit", tag + 3, '2', 1, 4},
      {"version first byte", ver, 0, 1, 20},
      {"version below 900", ver + 2, 0x83, 1, 21},
      {"version above 900", ver + 2, 0x85, 1, 22},
      {"sub-version 4", ver + 3, 4, 1, 23},
      {"sub-version 6", ver + 3, 6, 1, 25},
      {"flag bit 9", flags + 1, 0, 1, 12},
      {"sub-variant count 5", subs, 5, 1, 11},
      {"sub-variant count 0", subs, 0, 1, 11},
      {"reading at another zoom", 0, good[0], 2, 4},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh copy, so only one byte differs from the good block.
    auto bad = good;
    bad[c.at] = c.value;
    ByteReader r(bad);
    GraphicVariant v;
    std::u16string name;
    EXPECT_EQ(readGraphicBlock(r, c.zoom, v, name), c.code) << c.what;
  }
  // Truncations in steps of 7 start at 0, so an empty input is included. Every cut stays below the
  // full size, and each one must give a non-zero code.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    std::vector<uint8_t> part(good.begin(), good.begin() + long(cut));
    ByteReader r(part);
    GraphicVariant v;
    std::u16string name;
    EXPECT_NE(readGraphicBlock(r, 1, v, name), 0) << cut;
  }
}

TEST(GraphicPack, RecordsLandInTheirSlotsAndSingleFilesReplaceThem) {
  TempDir dir;
  std::vector<PackRecord> recs(4);
  recs[0].symbol = 0 + 1024;  // straight track, kind 3: variant 2 of the set of type 0
  recs[0].data = oneItem(1, 4, 2, 0x111111);
  recs[1].symbol = 440, recs[1].layer = GfxLayer::Object, recs[1].variant = 1;
  recs[1].data = oneItem(1, 2, 3, 0x222222);
  recs[2].symbol = 12845;
  recs[2].data = oneItem(1, 3, 3, 0x333333);
  recs[3].symbol = 0xA2, recs[3].layer = GfxLayer::Overlay;
  recs[3].data = oneItem(1, 1, 1, 0x444444);
  // Only velk.fm1 gets the records (name[6] is 'm' only for it); velk.fx1 and velk.fw1 are written
  // as empty packs at zoom 1.
  for (const char* name : {"velk.fm1", "velk.fx1", "velk.fw1"})
    ASSERT_TRUE(writeWholeFile(dir.file(name), writeGraphicPack(1, name[6] == 'm' ? recs : std::vector<PackRecord>{})));
  // A single file in zoom1f for the straight track of kind 3.
  std::filesystem::create_directories(dir.file("zoom1f"));
  // The fields are word, layer, variant, mSeries flag and zoom, in the same order as in the parse
  // cases below.
  SingleFileName f{1024, GfxLayer::Base, 0, false, 1};
  ASSERT_EQ(singleFileName(f), "1024.gz1");
  ASSERT_TRUE(writeWholeFile(dir.file("zoom1f/1024.gz1"), blockBytes(1, oneItem(1, 5, 1, 0x999999))));
  GraphicSetTable table;
  std::vector<GraphicsProblem> problems;
  // All three pack files exist and the single file is well formed, so the load must return 0 and
  // report no problems.
  ASSERT_EQ(loadMainGraphics(dir.dir(), 1, table, problems), 0);
  EXPECT_TRUE(problems.empty());
  const GraphicVariant* base = table.base(1024);
  ASSERT_NE(base, nullptr);
  // The pack's record for word 1024 was 4 wide; a width of 5 can only come from zoom1f/1024.gz1.
  EXPECT_EQ(base->sub[0].items[0].zoom[0].width, 5) << "the single file replaced the pack's set";
  EXPECT_EQ(table.base(0), nullptr) << "kind 1 has no set";
  ASSERT_NE(table.object(440, 1), nullptr);
  EXPECT_EQ(table.object(440 + 2048, 1), table.object(440, 1)) << "pages above 3 use page 0";
  EXPECT_EQ(table.object(440, 7), table.object(440, 0)) << "a missing variant falls back to 0";
  ASSERT_NE(table.symbol(12845), nullptr);
  ASSERT_NE(table.overlay(0xA2), nullptr);
  // Only zoom-1 data was loaded, so the largest zoom is 1.
  EXPECT_EQ(table.largestZoom(), 1);
}

TEST(GraphicPack, MissingAndDamagedPacks) {
  TempDir dir;
  GraphicSetTable table;
  std::vector<GraphicsProblem> problems;
  // In an empty directory no pack exists, which gives 1; once velk.fm1 alone is present the result
  // becomes 11.
  EXPECT_EQ(loadMainGraphics(dir.dir(), 1, table, problems), 1);
  ASSERT_TRUE(writeWholeFile(dir.file("velk.fm1"), writeGraphicPack(1, {})));
  EXPECT_EQ(loadMainGraphics(dir.dir(), 1, table, problems), 11);
  ASSERT_TRUE(writeWholeFile(dir.file("velk.fx1"), writeGraphicPack(2, {})));  // zoom digit 2
  // A pack written for zoom 2 but read at zoom 1 gives 4, the same code as a block's zoom-digit
  // mismatch.
  EXPECT_EQ(loadGraphicPack(dir.file("velk.fx1"), 1, PackKind::Main, 0, table, problems), 4);
  // A record with a damaged block is reported and skipped; the next one loads.
  std::vector<PackRecord> recs(2);
  recs[0].symbol = 5, recs[0].data = oneItem(1, 2, 2, 1);
  recs[1].symbol = 6, recs[1].data = oneItem(1, 2, 2, 2);
  auto bytes = writeGraphicPack(1, recs);
  size_t first = bytes.size();
  // The first "GZX" found is the pack's own tag and the second is the block tag of the record for
  // symbol 5. Only that record is damaged. The bound i + 3 < size keeps i + 2 inside the vector.
  for (size_t i = 0; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 'G' && bytes[i + 1] == 'Z' && bytes[i + 2] == 'X') {
      if (first == bytes.size())
        first = i;  // the pack's own tag
      else {
        bytes[i] = 'X';  // the first record's block tag
        break;
      }
    }
  ASSERT_TRUE(writeWholeFile(dir.file("p"), bytes));
  problems.clear();
  // One damaged record does not fail the pack: the load returns 0, and the record shows up as a
  // problem with the block-tag code 3 and its symbol.
  EXPECT_EQ(loadGraphicPack(dir.file("p"), 1, PackKind::Main, 0, table, problems), 0);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].code, 3);
  EXPECT_EQ(problems[0].symbol, 5u);
  EXPECT_EQ(table.base(5), nullptr);
  EXPECT_NE(table.base(6), nullptr);
}

TEST(GraphicPack, SymbolWordsOfAddOnPacks) {
  struct Case {
    PackKind kind;
    int k;
    int32_t n;
    uint32_t word;
    int32_t state;
  };
  // For Symbols and Landscape the words follow base + (k - 1) * 90 + n. Symbol pack 20, position
  // 89 gives 12800 + 19 * 90 + 89 = 14599, and landscape pack 2, position 5 gives 0xD900 + 90 + 5.
  // Only signal-form packs also set a state.
  const Case cases[] = {
      {PackKind::Symbols, 1, 0, 12800, -1},         {PackKind::Symbols, 20, 89, 14599, -1},
      {PackKind::Landscape, 2, 5, 0xD900 + 95, -1}, {PackKind::SignalForms, 0, 17, 441, 69},
      {PackKind::SignalForms, 21, 3, 427, 66},      {PackKind::SignalForms, 41, 25, 401, 57},
  };
  for (const auto& c : cases) {
    uint32_t word = 0;
    int32_t state = -1;
    ASSERT_TRUE(packSymbolWord(c.kind, c.k, c.n, 1, word, state));
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(state, c.state);
  }
  uint32_t word;
  int32_t state;
  // Pack number 21 is refused for symbol packs, while 20 is accepted above.
  EXPECT_FALSE(packSymbolWord(PackKind::Symbols, 21, 0, 1, word, state));
  EXPECT_TRUE(packSymbolWord(PackKind::Main, 0, 100, 3, word, state));
  EXPECT_EQ(word, 7268u) << "track class 3 adds 7168";
}

TEST(GraphicPack, AddOnPacksUseTheirOwnNumbering) {
  TempDir dir;
  std::vector<PackRecord> recs(1);
  recs[0].symbol = 4, recs[0].data = oneItem(1, 2, 2, 0x123456);
  // Add-on packs are written with the tag "UZX". The wrongtag pack below keeps the main tag "GZX".
  ASSERT_TRUE(writeWholeFile(dir.file("hills.lsp1"), writeGraphicPack(1, recs, "UZX")));
  ASSERT_TRUE(writeWholeFile(dir.file("town.gsp1"), writeGraphicPack(1, recs, "UZX")));
  ASSERT_TRUE(writeWholeFile(dir.file("signals.sfp1"), writeGraphicPack(1, recs, "UZX")));
  ASSERT_TRUE(writeWholeFile(dir.file("wrongtag.gsp1"), writeGraphicPack(1, recs, "GZX")));
  // A single file of the landscape pack replaces its word 5.
  std::filesystem::create_directories(dir.file("zoom1g"));
  // l2-05 names landscape pack 2, position 5, which is word 0xD900 + 95; the 7-wide picture must
  // replace the pack's 2-wide one there.
  ASSERT_TRUE(writeWholeFile(dir.file("zoom1g/hills-l2-05.gz1"), blockBytes(1, oneItem(1, 7, 1, 0x777777))));
  AddOnPacks packs;
  // The list position gives the pack number (index 1 is pack 2), and the empty entry is skipped.
  // The files on disk carry the zoom digit after these names.
  packs.landscape = {"", dir.file("hills.lsp")};
  packs.symbols = {dir.file("wrongtag.gsp"), dir.file("town.gsp")};
  packs.signalForms = {dir.file("signals.sfp")};
  GraphicSetTable table;
  std::vector<GraphicsProblem> problems;
  // The result is ignored; only the table and the problem list are checked.
  loadAddOnGraphics(dir.dir(), 1, packs, table, problems);
  EXPECT_NE(table.symbol(0xD900 + 90 + 4), nullptr) << "landscape pack 2, position 4";
  ASSERT_NE(table.symbol(0xD900 + 95), nullptr);
  EXPECT_EQ(table.symbol(0xD900 + 95)->sub[0].items[0].zoom[0].width, 7);
  EXPECT_NE(table.symbol(12800 + 90 + 4), nullptr) << "symbol pack 2, position 4";
  EXPECT_EQ(table.symbol(12800 + 4), nullptr) << "pack 1 had the wrong tag";
  // The wrong-tag pack gives the only problem, code 4, and none of its records load.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].code, 4);
  // Record 4 of signal-form pack 0 is expected at form 444; its state 66 is looked up as object
  // variant 66 / 3 = 22.
  EXPECT_NE(table.object(444, 66 / 3), nullptr) << "signal-form pack 0: form 444, state 66";
}

TEST(SingleFileNames, ParseWhatTheyName) {
  // Names without a letter are decimal base words; m is an object word with a variant and sets
  // mSeries; a is a hex overlay word; p and l name a pack and a position; d gives a decimal word
  // with a variant, here 49155 = 0xC003.
  const std::pair<const char*, SingleFileName> cases[] = {
      {"1024.gz1", {1024, GfxLayer::Base, 0, false, 1}},
      {"m440-3.gz2", {440, GfxLayer::Object, 3, true, 2}},
      {"a5.gz4", {0xA5, GfxLayer::Overlay, 0, false, 4}},
      {"p1-07.gz1", {12800 + 97, GfxLayer::Base, 0, false, 1}},
      {"l2-05.gz1", {0xD900 + 95, GfxLayer::Base, 0, false, 1}},
      {"d49155-0.gz1", {0xC003, GfxLayer::Base, 0, false, 1}},
  };
  for (const auto& [name, expect] : cases) {
    SingleFileName f;
    ASSERT_TRUE(parseSingleFileName(name, f)) << name;
    EXPECT_EQ(f.word, expect.word) << name;
    EXPECT_EQ(f.layer, expect.layer) << name;
    EXPECT_EQ(f.variant, expect.variant) << name;
    EXPECT_EQ(f.mSeries, expect.mSeries) << name;
    EXPECT_EQ(f.zoom, expect.zoom) << name;
  }
  // These refuse a missing number, a plain word of 12800, zoom digit 3, a wrong extension, symbol
  // pack 20, overlay a9 and an empty variant.
  for (const char* bad : {"x.gz1", "12800.gz1", "1.gz3", "1.txt", "p20-0.gz1", "a9.gz1", "12-.gz1"}) {
    SingleFileName f;
    EXPECT_FALSE(parseSingleFileName(bad, f)) << bad;
  }
}

}  // namespace
}  // namespace velk
