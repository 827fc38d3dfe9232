// Layout texts and info points: runs joining and splitting, the text
// command, the file sections with their checks, the clipboard blocks, and
// the info point shown to a manually driven train.
#include "installations/texts/texts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../../trains/sim_fixture.h"
#include "base/text_lines.h"
#include "base/utf.h"
#include "layout/file_io.h"
#include "layout/grid_file.h"
#include "layout/layout_file.h"
#include "trains/lines.h"

namespace velk {
namespace {

using test::Sim;

// Row and column of every test cell. Each cell holds four characters, so a run of n cells carries
// 4n characters. In the copy lines these positions appear in hex as 4000 and 3e80.
constexpr int kY = 16384;
constexpr int kX = 16000;
// kBlue carries a bit above the 24 colour bits, and the round-trip test below writes it and reads
// it back unchanged.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x40000000 | 0x0000FF;

struct Notes : ::testing::Test {
  // Runs once before any test of the suite, so every Sim built afterwards has notes attached and
  // notesOf(s.world) can be dereferenced.
  static void SetUpTestSuite() { attachNotesToEveryWorld(); }
  Sim s;
  // These references rely on s being declared first: members are initialised in declaration order,
  // so the world exists before its notes are looked up.
  LayoutNotes& notes = *notesOf(s.world);
  LayoutTexts& texts = notes.texts;
  InfoPoints& info = notes.info;

  // The runs of row kY on level 0 as "x:text" items, left to right.
  std::string row() const {
    std::vector<std::pair<int, std::u16string>> items;
    for (const TextRun& r : texts.runs())
      if (r.y == kY && r.level == 0) items.push_back({r.x - kX, r.chars});
    // Sorting by x gives left-to-right order whatever order runs() uses; x is counted in cells
    // from kX.
    std::sort(items.begin(), items.end());
    std::string out;
    // Items are joined by single spaces, so a run's own trailing blanks stay visible, as in
    // "2:ijklmn  ".
    for (const auto& [x, t] : items) out += (out.empty() ? "" : " ") + std::to_string(x) + ":" + u8(t);
    return out;
  }
  std::vector<std::u16string> copy(const CopyBox& box) {
    std::vector<std::u16string> out;
    // writeAreaBlock takes the box as x1, y1, level1, x2, y2, level2; INFO is written before
    // STRING and both append to out.
    const int b[6] = {box.x1, box.y1, box.level1, box.x2, box.y2, box.level2};
    std::u16string why;
    notes.writeAreaBlock(u"INFO", b, out, why);
    notes.writeAreaBlock(u"STRING", b, out, why);
    return out;
  }
  // Reads blocks one after another and returns the worst result; a negative result is returned at
  // once, and 100 or more stops reading.
  int paste(const std::vector<std::u16string>& lines, int dx, int dy = 0) {
    PasteLines in{lines};
    int worst = 0;
    while (in.at < lines.size()) {
      // The tag is the opening line less its last two characters, so "INFO_A" gives "INFO"; the
      // loop relies on readAreaBlock moving in.at past each block.
      const std::u16string tag = lines[in.at].substr(0, lines[in.at].size() - 2);
      const int r = notes.readAreaBlock(tag, in, dx, dy, 0);
      if (r < 0) return r;
      worst = std::max(worst, r);
      if (r >= 100) break;
    }
    return worst;
  }
};

// Each step writes one cell (or blanks it) and shows the runs of the row.
TEST_F(Notes, CellsJoinIntoRunsAndSplitWhenBlanked) {
  using namespace std::literals;
  // Each step gives the cell offset from kX, the four characters, set's expected result and the
  // row afterwards. In these steps set returns 1 exactly when the cell held no text before and
  // gets some, otherwise 0.
  struct Step {
    int x;
    std::u16string_view chars;
    int result;
    const char* row;
  } steps[] = {
      {0, u"abcd", 1, "0:abcd"},         {2, u"ijkl", 1, "0:abcd 2:ijkl"},
      {1, u"efgh", 1, "0:abcdefghijkl"},  // between two runs: all three join
      {1, u"EF", 0, "0:abcdEF  ijkl"},    // inside a run: replaced, padded with blanks
      {1, u"    ", 0, "0:abcd 2:ijkl"},   // four blanks split the run
      {0, u"    ", 0, "2:ijkl"},          // the last cell of a run removes it
      {3, u"mn\0pq"sv, 1, "2:ijklmn  "},  // characters after a 0 become blanks
      {1, u"ab", 1, "1:ab  ijklmn  "},    // joins a run on its right
      {3, u"    ", 0, "1:ab  ijkl"},      // the last cell goes
      {5, u"    ", 0, "1:ab  ijkl"},      // blanking an empty cell changes nothing
  };
  // An empty checkInvariants string after every step shows the run list stays consistent through
  // each join and split.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.row);
    EXPECT_EQ(texts.set(kX + st.x, kY, 0, st.chars, kRed, kTextColourDefault), st.result);
    EXPECT_EQ(row(), st.row);
    EXPECT_EQ(notes.checkInvariants(), "");
  }
}

TEST_F(Notes, WritingACellRecoloursItsWholeRun) {
  texts.set(kX, kY, 0, u"abcd", kRed, kTextColourDefault);
  texts.set(kX + 1, kY, 0, u"efgh", kRed, kTextColourDefault);
  // Writing cell 1 with new colours recolours the whole joined run, so cell 0 reads back with them
  // though only its neighbour was written.
  EXPECT_EQ(texts.set(kX + 1, kY, 0, u"EFGH", kBlue, 0x00FF00), 0);
  CellText c;
  ASSERT_EQ(texts.get(kX, kY, 0, c), 0);
  EXPECT_EQ(c.chars, u"abcd");
  EXPECT_EQ(c.textColour, kBlue);
  EXPECT_EQ(c.backColour, 0x00FF00u);
  // An empty cell reads as four blanks and get returns 1 for it.
  EXPECT_EQ(texts.get(kX + 2, kY, 0, c), 1);
  EXPECT_EQ(c.chars, u"    ");
  EXPECT_TRUE(s.world.file.modified);
}

TEST_F(Notes, TheTextCommandRewritesAndEmptiesTheOldTail) {
  // Fifteen characters fill four cells, the last padded with one blank: the row shows that blank,
  // while readFrom returns the text without it and reports 4 cells.
  ASSERT_EQ(texts.writeFrom(kX, kY, 0, u"Central Station", 0, kRed, kTextColourDefault), 0);
  EXPECT_EQ(row(), "0:Central Station ");
  int cells = 0;
  uint32_t tc = 0, bc = 0;
  EXPECT_EQ(texts.readFrom(kX, kY, 0, cells, tc, bc), u"Central Station");
  EXPECT_EQ(cells, 4);
  EXPECT_EQ(tc, kRed);
  // A shorter text empties the cells the old one covered.
  ASSERT_EQ(texts.writeFrom(kX, kY, 0, u"Halt", cells, kBlue, kTextColourDefault), 0);
  EXPECT_EQ(row(), "0:Halt");
  // Read from the middle of a run: what lies to the right of the cursor.
  texts.writeFrom(kX, kY, 0, u"abcdefgh", 1, kRed, kTextColourDefault);
  EXPECT_EQ(texts.readFrom(kX + 1, kY, 0, cells, tc, bc), u"efgh");
  // At most 100 characters are read.
  texts.writeFrom(kX, kY, 0, std::u16string(100, u'x'), 2, kRed, kTextColourDefault);
  texts.set(kX + 25, kY, 0, u"more", kRed, kTextColourDefault);
  EXPECT_EQ(texts.readFrom(kX, kY, 0, cells, tc, bc).size(), 100u);
  EXPECT_EQ(cells, 25);
  // The right edge of the layout cuts the text.
  EXPECT_EQ(texts.writeFrom(kGridMax - 1, kY, 0, u"abcdefghijkl", 0, kRed, kTextColourDefault), 364);
  const TextRun* edge = texts.runAt(kGridMax, kY, 0);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->chars, u"abcdefgh");
}

TEST_F(Notes, AreaDeleteCutsRunsAndInfoPoints) {
  // Sixteen characters make cells 0 to 3 of one run; the box covers cells 1 and 2 on rows kY - 1
  // to kY + 1.
  texts.writeFrom(kX, kY, 0, u"0000111122223333", 0, kRed, kTextColourDefault);
  info.set(kX + 1, kY, 0, u"inside");
  info.set(kX + 5, kY, 0, u"outside");
  const int box[6] = {kX + 1, kY - 1, 0, kX + 2, kY + 1, 0};
  notes.deleteAreaObjects(box);
  // The cut leaves two runs, and only the info point at cell 1 inside the box is removed.
  EXPECT_EQ(row(), "0:0000 3:3333");
  EXPECT_EQ(info.size(), 1u);
  EXPECT_NE(info.at(kX + 5, kY, 0), nullptr);
  EXPECT_EQ(notes.checkInvariants(), "");
}

TEST_F(Notes, InfoPointsKeepTenThousandCharactersAndFindTheNext) {
  // set returns 0 though the text is too long; only the first 10000 characters are kept.
  EXPECT_EQ(info.set(kX, kY, 0, std::u16string(12000, u'a')), 0);
  EXPECT_EQ(info.at(kX, kY, 0)->text.size(), 10000u);
  info.set(kX + 3, kY - 2, -1, u"below");
  info.set(kX + 9, kY + 1, 0, u"later row");
  // From (kX, kY, 0) the next point is the later row on level 0, then the point on level -1, and
  // after that the search wraps back to the first.
  EXPECT_EQ(info.next(kX, kY, 0)->text, u"later row");
  EXPECT_EQ(info.next(kX + 9, kY + 1, 0)->text, u"below");
  EXPECT_EQ(info.next(kX + 3, kY - 2, -1)->x, kX);  // wraps round
  EXPECT_EQ(info.marks(kX + 9, kY + 1, 0), unsigned(kMarkInfo));
  // remove returns 0 when a point was removed and 1 when none was there; marks then no longer
  // reports kMarkInfo.
  EXPECT_EQ(info.remove(kX + 9, kY + 1, 0), 0);
  EXPECT_EQ(info.remove(kX + 9, kY + 1, 0), 1);
  EXPECT_EQ(info.marks(kX + 9, kY + 1, 0), 0u);
}

TEST_F(Notes, CopyBlocksEscapeAndPasteAtAnOffset) {
  // The comma and backslash here must be escaped in copy lines, where commas separate fields; cell
  // 1 holds two inner blanks.
  texts.set(kX, kY, 0, u"a,b\\", kRed, kTextColourDefault);
  texts.set(kX + 1, kY, 0, u"x  y", kRed, kTextColourDefault);
  info.set(kX, kY, 0, u"line 1\r\nline 2");
  const std::vector<std::u16string> lines = copy(CopyBox{kX, kY, 0, kX + 3, kY, 0});
  // Positions are hex: 3e80 is kX and 4000 is kY. The INFO length f (15) counts 14 characters plus
  // the closing 0. CR and LF appear as \000d and \000a. In STRING lines comma, backslash and blank
  // become decimal codes \44, \92 and \32.
  const std::vector<std::u16string> expected = {u"INFO_A",
                                                u"3e80,4000,0,f",
                                                u"line 1\\000d\\000aline 2",
                                                u"INFO_E",
                                                u"STRING_A",
                                                u"3e80,4000,0,ff0000,80000001,a,\\44,b,\\92",
                                                u"3e81,4000,0,ff0000,80000001,x,\\32,\\32,y",
                                                u"STRING_E"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(paste(lines, 10), 0);
  EXPECT_EQ(row(), "0:a,b\\x  y 10:a,b\\x  y");
  EXPECT_EQ(info.at(kX + 10, kY, 0)->text, u"line 1\r\nline 2");
  // The pasted copy copies back to the same lines, moved.
  std::vector<std::u16string> again = copy(CopyBox{kX + 10, kY, 0, kX + 13, kY, 0});
  std::vector<std::u16string> moved = expected;
  // Moved by 10 cells, kX becomes 3e8a and cell 1 becomes 3e8b; nothing else in the lines changes.
  moved[1] = u"3e8a,4000,0,f";
  moved[5].replace(0, 4, u"3e8a");
  moved[6].replace(0, 4, u"3e8b");
  EXPECT_EQ(again, moved);
  // Outside the grid: skipped with result 1.
  EXPECT_EQ(paste(lines, kGridSize), 1);
}

TEST_F(Notes, ALongInfoTextIsCutAndTheNextBlockStillReads) {
  // 2ee1 announces 12001, that is 12000 characters plus the terminator; escapeTextLines spreads
  // the text over several lines.
  std::vector<std::u16string> lines = {u"INFO_A", u"3e80,4000,0,2ee1"};
  const std::vector<std::u16string> text = escapeTextLines(std::u16string(12000, u'q'));
  lines.insert(lines.end(), text.begin(), text.end());
  lines.push_back(u"3e81,4000,0,3");
  lines.push_back(u"ok");
  lines.push_back(u"INFO_E");
  lines.insert(lines.end(), {u"STRING_A", u"3e80,4000,0,0,80000001,T,e,x,t", u"STRING_E"});
  // The text is cut to 10000 characters, yet all its lines are consumed, so the next entry and the
  // STRING block still read normally.
  EXPECT_EQ(paste(lines, 0), 0);
  EXPECT_EQ(info.at(kX, kY, 0)->text, std::u16string(10000, u'q'));
  EXPECT_EQ(info.at(kX + 1, kY, 0)->text, u"ok");
  EXPECT_EQ(row(), "0:Text");
}

TEST_F(Notes, MalformedCopyLinesEndThePaste) {
  // Each case must give 100. A STRING line needs exactly four characters after its colours. An
  // escape must be a decimal code under 65536. A block needs its end line. An INFO length counts
  // characters plus one terminator. An escaped line holds at most 210 characters (d4 is 212: 211
  // plus the 0).
  const std::vector<std::vector<std::u16string>> cases = {
      {u"STRING_A", u"3e80,4000,0,0,0,a,b,c", u"STRING_E"},          // three characters
      {u"STRING_A", u"3e80,4000,0,0,0,a,b,c,d,e", u"STRING_E"},      // five
      {u"STRING_A", u"3e80,4000,0,0,0,a,b,c,\\x", u"STRING_E"},      // a code that is no number
      {u"STRING_A", u"3e80,4000,0,0,0,a,b,c,\\70000", u"STRING_E"},  // beyond 16 bits
      {u"STRING_A", u"3e80,4000"},                                   // no end
      {u"INFO_A", u"3e80,4000,0,5", u"ab", u"INFO_E"},               // fewer characters than announced
      {u"INFO_A", u"3e80,4000,0,3", u"abcd", u"INFO_E"},             // more
      {u"INFO_A", u"3e80,4000,0,3", u"a\\00zz", u"INFO_E"},          // a broken escape
      {u"INFO_A", u"3e80,4000,0,0", u"INFO_E"},                      // no room for the 0
      {u"INFO_A", u"3e80,4000,0,ffffffff", u"INFO_E"},
      {u"INFO_A", u"3e80,4000,0,d4", std::u16string(211, u'a'), u"INFO_E"},  // a line beyond 210
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(u8(c[1]));
    EXPECT_EQ(paste(c, 0), 100);
  }
}

// The sections written and read back give the same bytes; damaged lengths
// are refused with error 3 (reported as the section's base + 3).
struct Sections : Notes {
  // Writes one section into a memory slot and returns its bytes; the EXPECTs record failures
  // without stopping the test.
  std::vector<uint8_t> sectionBytes(const std::function<int(WriteSlot&)>& write) {
    WriteSlot w;
    EXPECT_EQ(w.openMemory(0), 0);
    EXPECT_EQ(write(w), 0);
    w.close();
    return w.take();
  }
  // Reads bytes back as a current-version texts section; 0 means accepted and 3 a refused length.
  int readTexts(const std::vector<uint8_t>& bytes) {
    ReadSlot r;
    EXPECT_EQ(r.openMemory(bytes.data(), bytes.size(), 0), 0);
    return texts.readSection(r, kCurrentFileVersion);
  }
  int readInfo(const std::vector<uint8_t>& bytes) {
    ReadSlot r;
    EXPECT_EQ(r.openMemory(bytes.data(), bytes.size(), 0), 0);
    return info.readSection(r, kCurrentFileVersion);
  }
};

TEST_F(Sections, RoundTripsAreByteIdentical) {
  // é and U+2028 check that 16-bit units pass unchanged, alongside a run on level -2 with explicit
  // colours and an empty info text on level -1.
  texts.writeFrom(kX, kY, 0, u"Nordhafen \u00e9\u2028", 0, kRed, kTextColourDefault);
  texts.writeFrom(kX + 9, kY + 4, -2, u"x", 0, kBlue, 0x123456);
  info.set(kX, kY, 0, u"first");
  info.set(kX - 1, kY, -1, u"");
  const auto t = sectionBytes([&](WriteSlot& w) { return texts.writeSection(w); });
  const auto i = sectionBytes([&](WriteSlot& w) { return info.writeSection(w); });
  const std::vector<TextRun> runs = texts.runs();
  const std::vector<InfoPoint> points = info.points();
  // Afterwards the runs equal the old ones, so reading does not add a second copy, and writing
  // again must give identical bytes.
  ASSERT_EQ(readTexts(t), 0);
  ASSERT_EQ(readInfo(i), 0);
  EXPECT_EQ(texts.runs(), runs);
  EXPECT_EQ(info.points(), points);
  EXPECT_EQ(sectionBytes([&](WriteSlot& w) { return texts.writeSection(w); }), t);
  EXPECT_EQ(sectionBytes([&](WriteSlot& w) { return info.writeSection(w); }), i);
  // Through a whole layout file too.
  const std::vector<uint8_t> file = s.save();
  texts.clear();
  info.clear();
  ASSERT_EQ(s.load(file), 0);
  EXPECT_EQ(texts.runs(), runs);
  EXPECT_EQ(info.points(), points);
  EXPECT_EQ(s.save(), file);
}

// Builds a section by hand: tag, count 1, position, the given length word
// and the payload.
std::vector<uint8_t> handSection(const char* tag, int x, uint32_t length, const std::vector<uint16_t>& units,
                                 bool withColours) {
  // Tag bytes, count 1, position, the length word as given (so it can disagree with the units),
  // three colour words for texts, then 16-bit units.
  WriteSlot w;
  w.openMemory(0);
  for (const char* c = tag; *c; ++c) w.writeU8(static_cast<uint8_t>(*c));
  w.writeU32(1);
  writeGridPosition(w, x, kY, 0);
  w.writeU32(length);
  if (withColours) {
    w.writeU32(0);
    w.writeU32(kRed);
    w.writeU32(kTextColourDefault);
  }
  for (uint16_t u : units) w.writeU16(u);
  w.close();
  return w.take();
}

TEST_F(Sections, DamagedLengthsAreRefused) {
  const std::vector<uint16_t> eight(8, 'a');
  // Eight characters make two whole cells: accepted as one run.
  EXPECT_EQ(readTexts(handSection("ZKTN", kX, 8, eight, true)), 0);
  EXPECT_EQ(texts.size(), 1u);
  // After a refused section no run remains, not even the one the previous read made.
  EXPECT_EQ(readTexts(handSection("ZKTN", kX, 6, eight, true)), 3);  // not a multiple of 4
  EXPECT_EQ(texts.size(), 0u);
  EXPECT_EQ(readTexts(handSection("ZKTN", kX, 0, {}, true)), 3);              // empty
  // From kGridMax the second cell would lie beyond the grid.
  EXPECT_EQ(readTexts(handSection("ZKTN", kGridMax, 8, eight, true)), 3);     // past x 32767
  EXPECT_EQ(readTexts(handSection("ZKTN", kX, 0x40000000, eight, true)), 3);  // huge
  // Length 12 is a multiple of 4 but only 8 units follow, so the read fails with some nonzero
  // code.
  EXPECT_NE(readTexts(handSection("ZKTN", kX, 12, eight, true)), 0);          // the file ends
  std::vector<uint16_t> ok = {'h', 'i', 0};
  // Info lengths count the terminating 0: three units give "hi".
  EXPECT_EQ(readInfo(handSection("INFO", kX, 3, ok, false)), 0);
  EXPECT_EQ(info.at(kX, kY, 0)->text, u"hi");
  EXPECT_EQ(readInfo(handSection("INFO", kX, 3, {'h', 'i', 'x'}, false)), 3);  // no terminator
  EXPECT_EQ(readInfo(handSection("INFO", kX, 3, {'h', 0, 'x'}, false)), 3);    // a 0 inside
  EXPECT_EQ(readInfo(handSection("INFO", kX, 0, {}, false)), 3);
  std::vector<uint16_t> big(10002, 'a');
  big.back() = 0;
  // 10002 units are 10001 characters plus the 0, one past the limit; 10001 units are the largest
  // accepted.
  EXPECT_EQ(readInfo(handSection("INFO", kX, 10002, big, false)), 3);  // beyond 10001
  big.resize(10001);
  big.back() = 0;
  EXPECT_EQ(readInfo(handSection("INFO", kX, 10001, big, false)), 0);
  EXPECT_EQ(info.at(kX, kY, 0)->text.size(), 10000u);
}

TEST_F(Sections, TheOlderFormsReadSingleByteTexts) {
  // 16-bit tag and count, 16-bit length, single-byte characters.
  WriteSlot w;
  w.openMemory(0);
  w.writeU16(0x4649);  // "IF"
  w.writeU16(1);
  w.writeU16(kX);  // x, y
  w.writeU16(kY);
  w.writeU16(4);
  for (uint8_t b : {uint8_t('G'), uint8_t(0xFC), uint8_t('t'), uint8_t(0)}) w.writeU8(b);
  w.close();
  const std::vector<uint8_t> out = w.take();
  // The same bytes read under two versions: byte 0xFC becomes a different character in 14100, and
  // U+00FC in 14300.
  for (auto [version, text] : {std::pair<int, const char16_t*>{14100, u"G\u00b3t"}, {14300, u"G\u00fct"}}) {
    ReadSlot r;
    ASSERT_EQ(r.openMemory(out.data(), out.size(), 0), 0);
    ASSERT_EQ(info.readSection(r, version), 0);
    EXPECT_EQ(info.at(kX, kY, 0)->text, text) << version;
  }
}

TEST_F(Notes, AManuallyDrivenTrainShowsTheInfoPointItReaches) {
  for (int x = kX + 1; x < kX + 20; ++x) s.put(x, kY, Sim::form(3, kExitKeep, 0));
  s.put(kX, kY, Sim::form(3, kExitKeep, 11));
  // createDepotTrack builds depot D at the kX cell, and options 0 clears its track settings.
  ASSERT_EQ(s.trains.createDepotTrack(kX, kY, 0, 1, u"D"), 0);
  const uint16_t depot = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
  s.trains.depots.track(depot, 1)->options = 0;
  const uint32_t line = s.line(u"L1");
  info.set(kX + 5, kY, 0, u"Level crossing ahead");
  std::vector<std::u16string> shown;
  // Collects the text each time an info point is shown to a train.
  notes.infoReached = [&](const InfoReached& r) { shown.push_back(r.text); };
  Train* automatic = s.train(line, 1, depot, 1, 1);
  ASSERT_EQ(s.trains.putOnLayout(*automatic, 0, 0, false), 0);
  // Capped at 3000 ticks so a stuck train fails the ASSERT instead of looping forever.
  for (int i = 0; i < 3000 && automatic->cells[0].x <= kX + 6; ++i) s.ticks(1);
  ASSERT_GT(automatic->cells[0].x, kX + 6);
  // The automatic train passes kX + 5 without showing the point.
  EXPECT_TRUE(shown.empty());
  Train* manual = s.train(line, 2, depot, 1, 1);
  ASSERT_EQ(s.trains.putOnLayout(*manual, 0, 0, false), 0);
  // With kTrainManual set the text is shown exactly once, and notes.reached records 2, the number
  // passed to s.train.
  manual->flags |= kTrainManual;
  for (int i = 0; i < 3000 && manual->cells[0].x <= kX + 6; ++i) s.ticks(1);
  ASSERT_GT(manual->cells[0].x, kX + 6);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], u"Level crossing ahead");
  ASSERT_EQ(notes.reached.size(), 1u);
  EXPECT_EQ(notes.reached[0].number, 2);
}

}  // namespace
}  // namespace velk
