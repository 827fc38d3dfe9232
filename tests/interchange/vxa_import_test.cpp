// Drawing-command import: a table of small files and the cells they build,
// the messages with their true line numbers, one undo step, an unchanged
// layout after an error, and INFOTEXTFILE confined to the file's folder.
#include "interchange/vxa_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "edit/edit_log.h"
#include "interchange/line_builder.h"
#include "layout/forms.h"
#include "layout/world.h"
#include "test_texts.h"

namespace velk {
namespace {

// Test host: it keeps every error and warning in order, answers each warning with `answer`, and
// records texts and info points instead of placing them, returning 0 for each.
struct Recorder : VxaHost {
  void error(const VxaMessage& m) override { messages.push_back(m); }
  // The returned answer steers the import: Continue goes on, Stop ends it, and Quiet keeps
  // counting warnings without passing them on (see StopAndQuietAnswers).
  VxaAnswer warning(const VxaMessage& m) override {
    messages.push_back(m);
    return answer;
  }
  int placeText(int x, int y, int level, const std::u16string& t) override {
    texts.push_back({x, y, level, t});
    return 0;
  }
  int placeInfoPoint(int x, int y, int level, const std::u16string& t) override {
    infos.push_back({x, y, level, t});
    return 0;
  }
  struct Placed {
    int x, y, level;
    std::u16string text;
  };
  std::vector<VxaMessage> messages;
  std::vector<Placed> texts, infos;
  VxaAnswer answer = VxaAnswer::Continue;
  // "text@line" of every message, for compact checks.
  std::vector<std::string> list() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(std::to_string(m.text) + "@" + std::to_string(m.line));
    return out;
  }
};

struct Cell {
  int x, y, level;
  uint16_t word;
};

struct ImportFixture {
  test::MapTexts texts;
  World world{texts};
  EditLog log{world, nullptr};
  Recorder host;
  // An empty folder means the text has no folder of its own, so each INFOTEXTFILE is refused with
  // 23026 (see the end of InfoTextFileStaysInsideTheFolder).
  VxaReport run(const std::string& text, const std::string& folder = "") {
    return importVxaBytes(log, text, folder, host);
  }
  // A block stores its cells in rows of 32: index i is at x0 + (i & 31), y0 + (i >> 5), so i = 33
  // is (x0 + 1, y0 + 1). Only cells that are not empty are listed, in file order.
  std::vector<Cell> cells() const {
    std::vector<Cell> out;
    world.grid.forEachBlockInFileOrder([&](const TrackGrid::BlockRef& b) {
      for (int i = 0; i < kBlockCells; ++i)
        if (b.cells[i] != kCellEmpty) out.push_back({b.x0 + (i & 31), b.y0 + (i >> 5), b.level, b.cells[i]});
    });
    return out;
  }
};

std::string cellsText(const std::vector<Cell>& cells) {
  std::string s;
  for (const Cell& c : cells)
    s += std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.level) + "=" +
         std::to_string(c.word) + " ";
  return s;
}

struct Case {
  const char* name;
  std::string vxa;
  const char* cells;     // "x,y,level=word " in file order
  const char* messages;  // "text@line " of every message
};

const Case kCases[] = {
    {"horizontal line (line mode 2 at first: track kind 2)",
     "VXAFILEVERSION 3840\nORIGIN 100,100,0\nLINEREL 3,0\nEND\n",
     "100,100,0=512 101,100,0=512 102,100,0=512 103,100,0=512 ", ""},
    {"vertical line of width 2 on level -1",
     "VXAFILEVERSION 3840\r\nORIGIN 10,10,-1\r\nWIDTH 2\r\nLINEREL 0,1\r\nEND\r\n",
     "10,10,-1=513 11,10,-1=513 10,11,-1=513 11,11,-1=513 ", ""},
    {"diagonal of track kind 1", "VXAFILEVERSION 3840\nLINEMODE T0\nSETPOSABS 5,5,0\nLINEABS 7,7\nEND",
     "5,5,0=2 6,6,0=2 7,7,0=2 ", ""},
    {"other diagonal", "VXAFILEVERSION 3840\nORIGIN 5,5,0\nLINEREL -1,1\nEND", "5,5,0=515 4,6,0=515 ", ""},
    {"symbol X and D give one word; second on a used cell",
     "VXAFILEVERSION 3840\nORIGIN 1,1,0\nSYMBOL X C010\nSYMBOL D 49168\nSETPOSREL 1,0,0\nSYMBOL D49168\nEND",
     "1,1,0=49168 2,1,0=49168 ", "23023@4 "},
    {"refused symbol words: no symbol (a train code, reserved track, above 16 bits, empty), a bad letter",
     "VXAFILEVERSION 3840\nSYMBOL X BF00\nSYMBOL X 4000\nSYMBOL D 70000\nSYMBOL X C000\nSYMBOL x 1\nSYMBOL Q 1\nEND",
     "", "23014@2 23014@3 23014@4 23014@5 23018@6 23018@7 "},
    {"installation forms are placed",
     "VXAFILEVERSION 3840\nORIGIN 1,1,0\nSYMBOL D37\nSETPOSREL 1,0,0\nSYMBOL D 52\nEND", "1,1,0=37 2,1,0=52 ", ""},
    {"random symbol families", "VXAFILEVERSION 3840\nSYMBOL I1\nSYMBOL N 2\nSYMBOL R 2\nSYMBOL D\nEND", "",
     "23021@2 23020@3 23022@4 23014@5 "},
    {"no version: one warning, then three numbers", "ORIGIN 5,5\nORIGIN 5,5,0\nSYMBOL X C010\nEND", "5,5,0=49168 ",
     "23003@1 23028@1 "},
    {"version 37DC takes two numbers", "VXAFILEVERSION 37DC\nORIGIN 0x10,010\nSYMBOL X C010\nEND", "16,8,0=49168 ", ""},
    {"version errors", "VXAFILEVERSION 1\nVXAFILEVERSION 3840\nEND\n", "", "23006@1 23004@2 "},
    {"version not a number", "VXAFILEVERSION zz\nORIGIN 1,1,0\nSYMBOL X C010\nEND", "1,1,0=49168 ", "23005@1 "},
    {"comments, blank lines and true line numbers",
     "VXAFILEVERSION 3840 ; version\r\n\r\n; only a remark\r\n   \r\nORIGIN 100,100,0 ; remark\rFOO bar\n\nlinemode "
     "t0\nEND",
     "", "23010@6 23016@8 "},
    {"tab is a blank; quotes keep a semicolon", "VXAFILEVERSION 3840\n\tORIGIN\t7,7,0\nSYMBOL X \"C010\";x\nEND",
     "7,7,0=49168 ", ""},
    {"positions out of range",
     "VXAFILEVERSION 3840\nSETPOSABS 40000,0,0\nSETPOSABS 0,-1,0\nSETPOSREL 0,0,-5\nORIGIN 1,1,1\nLINEREL "
     "99999,0\nSETPOSABS 1,2\nEND",
     "", "23008@2 23009@3 23029@4 23029@5 23008@6 23028@7 "},
    {"width and mode errors",
     "VXAFILEVERSION 3840\nWIDTH 0\nWIDTH x\nWIDTH -3\nLINEMODE ZZ\nLINEMODE B3\nLINEREL 1,0\nEND", "",
     "23015@2 23014@3 23014@4 23016@5 23013@7 "},
    {"line not straight or over a symbol",
     "VXAFILEVERSION 3840\nORIGIN 0,0,0\nSETPOSABS 3,0,0\nSYMBOL X C010\nSETPOSABS 0,0,0\nLINEREL 5,0\nLINEREL "
     "1,2\nLINEREL 1\nEND",
     "3,0,0=49168 ", "23012@6 23012@7 23007@8 "},
    {"long line", "VXAFILEVERSION 3840\nTEXT " + std::string(300, 'x') + "\nEND", "", "23002@2 "},
    {"text without text", "VXAFILEVERSION 3840\nTEXT\nINFOTEXT\nINFOTEXTFILE\nEND", "", "23017@2 23017@3 23024@4 "},
    {"unknown command", "VXAFILEVERSION 3840\nDRAW 1,2\nEND", "", "23010@2 "},
    {"END ends the file", "VXAFILEVERSION 3840\nEND\nFOO\n", "", ""},
};

// Each case gets a new fixture, so no cells or messages carry over. Errors inside a file are
// reported, but they never set `failed`.
TEST(VxaImport, TableOfFiles) {
  for (const Case& c : kCases) {
    ImportFixture f;
    const VxaReport r = f.run(c.vxa);
    EXPECT_FALSE(r.failed) << c.name;
    EXPECT_EQ(cellsText(f.cells()), c.cells) << c.name;
    std::string m;
    for (const auto& s : f.host.list()) m += s + " ";
    EXPECT_EQ(m, c.messages) << c.name;
  }
}

TEST(VxaImport, PolylineCornersBecomeCurves) {
  ImportFixture f;
  // The corners are at (13,10) and (13,12). The polyline ends at (15,14).
  f.run("VXAFILEVERSION 3840\nORIGIN 10,10,0\nLINEREL 3,0\nLINEREL 0,2\nLINEREL 2,2\nEND");
  EXPECT_TRUE(f.host.messages.empty());
  const uint16_t corner = f.world.grid.get(13, 10, 0);
  EXPECT_EQ(Exit(corner, 3).exit, 1);                       // moving right it turns down
  EXPECT_EQ(Exit(f.world.grid.get(13, 12, 0), 1).exit, 4);  // down, then down-right
  EXPECT_EQ(f.world.grid.get(15, 14, 0), 2 + 512);          // line mode 2 (T1): track kind 2
}

TEST(VxaImport, OneUndoStepAndAnErrorLeavesTheLayout) {
  ImportFixture f;
  f.world.grid.set(0, 0, 0, 0xC010);
  // Track from (100,100) to (105,100) is 6 cells. SETPOSREL moves to (105,101) for the symbol, so
  // with the existing cell at (0,0) there are 8 cells in all.
  f.run("VXAFILEVERSION 3840\nORIGIN 100,100,0\nLINEREL 5,0\nSETPOSREL 0,1,0\nSYMBOL X C011\nEND\n");
  EXPECT_TRUE(f.host.messages.empty());
  EXPECT_EQ(f.log.undoCount(), 1u);
  EXPECT_EQ(f.cells().size(), 8u);
  EXPECT_TRUE(f.world.file.modified);
  ASSERT_EQ(f.log.undo(), 0);
  EXPECT_EQ(cellsText(f.cells()), "0,0,0=49168 ");

  // The end of the file before END is an error, and what was built stays,
  // as one undo step.
  const VxaReport r = f.run("VXAFILEVERSION 3840\nORIGIN 100,100,0\nLINEREL 5,0\n\n; no end\n");
  EXPECT_TRUE(r.failed);
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_TRUE(f.host.messages[0].error);
  EXPECT_EQ(f.host.messages[0].text, 23001);
  EXPECT_EQ(f.host.messages[0].keyword, kVxaEnd);
  EXPECT_EQ(f.host.messages[0].line, 6);
  EXPECT_EQ(f.cells().size(), 7u);
  // The first import's step was undone, so the count of 1 is this import's step alone.
  EXPECT_EQ(f.log.undoCount(), 1u);
  ASSERT_EQ(f.log.undo(), 0);
  EXPECT_EQ(cellsText(f.cells()), "0,0,0=49168 ");
}

TEST(VxaImport, StopAndQuietAnswers) {
  ImportFixture f;
  f.host.answer = VxaAnswer::Stop;
  VxaReport r = f.run("VXAFILEVERSION 3840\nSYMBOL X C010\nFOO\nSETPOSREL 1,0,0\nSYMBOL X C010\nEND");
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(f.cells().size(), 1u);  // what was built before the stop stays
  ImportFixture q;
  q.host.answer = VxaAnswer::Quiet;
  // FOO, BAR and WIDTH 0 each count as a warning, but after the Quiet answer to the first one, the
  // host hears no more.
  r = q.run("VXAFILEVERSION 3840\nFOO\nBAR\nWIDTH 0\nEND");
  EXPECT_EQ(q.host.messages.size(), 1u);
  EXPECT_EQ(r.warnings, 3);
}

TEST(VxaImport, TextsAreCentredAndInfoPointsPlaced) {
  ImportFixture f;
  f.run(
      "VXAFILEVERSION 3840\nORIGIN 50,60,-2\nTEXT ninechars\nTEXT \"a;b\"\nINFOTEXT Hello World\nSETPOSABS "
      "-50,0,0\nTEXT abcdefghijklm\nEND");
  ASSERT_EQ(f.host.texts.size(), 3u);
  EXPECT_EQ(f.host.texts[0].x, 49);  // nine characters: three cells from one left
  EXPECT_EQ(f.host.texts[0].level, -2);
  EXPECT_EQ(f.host.texts[1].text, u"a;b");
  // "abcdefghijklm", centred on x -50, would start left of the grid, so it is moved right to x 0.
  EXPECT_EQ(f.host.texts[2].x, 0);  // moved right to the grid's edge
  ASSERT_EQ(f.host.infos.size(), 1u);
  EXPECT_EQ(f.host.infos[0].text, u"Hello World");
  EXPECT_EQ(f.host.infos[0].y, 60);
}

TEST(VxaImport, MessageText) {
  test::MapTexts t{{23101, u"Line"}, {23102, u"command"}, {23010, u"Unknown command"}};
  VxaMessage m;
  m.line = 12;
  m.keyword = kVxaUnknown;
  m.text = 23010;
  m.detail = u"FOO 1";
  EXPECT_EQ(vxaMessageText(t, m), u"Line 12: command ???: Unknown command: \"FOO 1\"");
}

// The process id and a counter shared by all instances make each folder unique within and across
// runs. The destructor removes the whole tree.
struct TempDir {
  TempDir() {
    path = std::filesystem::temp_directory_path() /
           ("velk_vxa_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path / "layouts" / "sub");
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  void write(const std::filesystem::path& p, const std::string& s) { std::ofstream(path / p, std::ios::binary) << s; }
  std::filesystem::path path;
  static inline int counter = 0;
};

TEST(VxaImport, InfoTextFileStaysInsideTheFolder) {
  TempDir d;
  d.write("secret.txt", "secret");
  d.write("layouts/sub/info.txt", "inside");
  d.write("layouts/plain.txt", "plain text \xC3\xA4");
  std::filesystem::create_symlink(d.path / "secret.txt", d.path / "layouts" / "link.txt");
  std::filesystem::create_symlink(d.path / "layouts" / "sub" / "info.txt", d.path / "layouts" / "inlink.txt");
  ImportFixture f;
  const std::string folder = (d.path / "layouts").string();
  f.run(
      "VXAFILEVERSION 3840\nINFOTEXTFILE sub/info.txt\nINFOTEXTFILE sub\\info.txt\nINFOTEXTFILE plain.txt\n"
      "INFOTEXTFILE inlink.txt\nINFOTEXTFILE ../secret.txt\nINFOTEXTFILE " +
          (d.path / "secret.txt").string() +
          "\nINFOTEXTFILE link.txt\nINFOTEXTFILE \\secret.txt\nINFOTEXTFILE sub/../../secret.txt\nINFOTEXTFILE "
          "missing.txt\n"
          "INFOTEXTFILE sub\nEND",
      folder);
  ASSERT_EQ(f.host.infos.size(), 4u);
  EXPECT_EQ(f.host.infos[0].text, u"inside");
  EXPECT_EQ(f.host.infos[1].text, u"inside");
  EXPECT_EQ(f.host.infos[2].text, u"plain text \u00E4");
  EXPECT_EQ(f.host.infos[3].text, u"inside");
  std::string m;
  for (const auto& s : f.host.list()) m += s + " ";
  EXPECT_EQ(m, "23026@6 23026@7 23026@8 23026@9 23026@10 23026@11 23026@12 ");
  for (const auto& msg : f.host.messages) EXPECT_FALSE(msg.detail.empty());
  // Without a folder (text from memory) no file is read.
  ImportFixture g;
  g.run("VXAFILEVERSION 3840\nINFOTEXTFILE info.txt\nEND");
  EXPECT_EQ(g.host.list(), std::vector<std::string>{"23026@2"});
}

TEST(VxaImport, InfoTextFileLimit) {
  TempDir d;
  d.write("layouts/big.txt", std::string(12000, 'a'));
  d.write("layouts/exact.txt", std::string(10000, 'b'));
  d.write("layouts/small.txt", std::string(9999, 'c'));
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("wide")) utf16 += std::string{c, '\0'};
  d.write("layouts/wide.txt", utf16);
  ImportFixture f;
  f.run(
      "VXAFILEVERSION 3840\nINFOTEXTFILE big.txt\nINFOTEXTFILE exact.txt\nINFOTEXTFILE small.txt\nINFOTEXTFILE "
      "wide.txt\nEND",
      (d.path / "layouts").string());
  ASSERT_EQ(f.host.infos.size(), 4u);
  EXPECT_EQ(f.host.infos[0].text.size(), 10000u);
  EXPECT_EQ(f.host.infos[1].text.size(), 10000u);
  EXPECT_EQ(f.host.infos[2].text.size(), 9999u);
  EXPECT_EQ(f.host.infos[3].text, u"wide");
  EXPECT_EQ(f.host.list(), (std::vector<std::string>{"23027@2", "23027@3"}));
}

// The file is UTF-16LE with the FF FE mark; it is decoded and runs through to END.
TEST(VxaImport, FilesAndEncodings) {
  TempDir d;
  std::string wide = "\xFF\xFE";
  for (char c : std::string("VXAFILEVERSION 3840\r\nSYMBOL X C010\r\nEND\r\n")) wide += std::string{c, '\0'};
  d.write("layouts/a.vxa", wide);
  ImportFixture f;
  VxaReport r = importVxaFile(f.log, (d.path / "layouts" / "a.vxa").string(), f.host);
  EXPECT_EQ(r.result, kVxaDone);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(cellsText(f.cells()), "0,0,0=49168 ");
  r = importVxaFile(f.log, (d.path / "nothing.vxa").string(), f.host);
  EXPECT_EQ(r.result, kVxaCannotOpen);
  // Text with no mark but with zero bytes decodes to "END". A UTF-8 mark is dropped, and so is a
  // trailing byte that starts an incomplete character.
  EXPECT_EQ(decodeVxaText(std::string_view("E\0N\0D\0", 6)), u"END");
  EXPECT_EQ(decodeVxaText("\xEF\xBB\xBFGr\xC3\xBC\xC3"), u"Gr\u00FC");  // cut inside a character
}

TEST(LineBuilder, RefusesAndKinds) {
  test::MapTexts t;
  World w(t);
  EditLog log(w, nullptr);
  // Kind 24 is out of range and gives -1; kind 25 in line mode 0x8000 | 25 is refused below.
  EXPECT_EQ(trackKindOffset(1), 0);
  EXPECT_EQ(trackKindOffset(13), 7168);
  EXPECT_EQ(trackKindOffset(23), 12288);
  EXPECT_EQ(trackKindOffset(24), -1);
  EXPECT_EQ(buildLine(log, 0, 0, 3, 0, 0, 0x8000 | 25, 1), kLineRefusedMode);
  // A line may end on x 32767.
  EXPECT_EQ(buildLine(log, 32760, 0, 32767, 0, 0, 0x8001, 1), kLineBuilt);
  // Width 2 at y 32767 would need a second track at y 32768, so the whole line is refused.
  EXPECT_EQ(buildLine(log, 0, 32767, 3, 32767, 0, 0x8001, 2), kLineRefusedHere);  // second track off the grid
  w.grid.set(5, 5, 0, 0xBF00);
  // The train code at (5,5) lies on the path, so the line is refused and none of its cells are
  // written, not even (3,5) before it.
  EXPECT_EQ(buildLine(log, 3, 5, 8, 5, 0, 0x8001, 1), kLineRefusedHere);
  EXPECT_EQ(w.grid.get(3, 5, 0), kCellEmpty);  // nothing written
  EXPECT_EQ(buildLine(log, 3, 5, 3, 5, 0, 0x8001, 1), kLineBuilt);
  // Adding a track kind's offset leaves the form index of the word unchanged.
  EXPECT_EQ(FormIndex(uint16_t(13 + trackKindOffset(23))), FormIndex(13));
}

}  // namespace
}  // namespace velk
