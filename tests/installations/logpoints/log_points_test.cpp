// Log points: editing and order, the file section in its current and older
// forms, the clipboard block, the list-export table, the cell marks and
// the two dialogs.
#include <gtest/gtest.h>

#include <tuple>

#include "base/format.h"
#include "frame/platform/headless/headless_platform.h"
#include "installations/logpoints/log_dialogs.h"
#include "installations/texts/texts.h"
#include "layout/file_io.h"
#include "layout/grid_file.h"
#include "layout/layout_file.h"
#include "log_fixture.h"

namespace velk {
namespace {

using A = DialogAction;
// 16384 is 0x4000, which is why the copy block below shows the coordinates as "4000".
constexpr int kX = 16384, kY = 16384;

// By default a point logs entries and has all eight direction bits set.
LogPoint point(int x, int y, int level, std::u16string name, uint32_t flags = kLogPointEnter, uint32_t dirs = 0xFF) {
  LogPoint p;
  p.x = x;
  p.y = y;
  p.level = level;
  p.name = std::move(name);
  p.flags = flags;
  p.directions = dirs;
  return p;
}

// The section is written into a memory slot, and a write error fails the test through the EXPECT.
std::vector<uint8_t> sectionBytes(const LogPoints& l) {
  WriteSlot w;
  w.openMemory(0);
  EXPECT_EQ(l.writeSection(w), 0);
  w.close();
  return w.take();
}

// The version decides which file form readSection expects, so old layouts are read by passing
// their version.
int readBytes(LogPoints& l, const std::vector<uint8_t>& bytes, int version) {
  ReadSlot r;
  EXPECT_EQ(r.openMemory(bytes.data(), bytes.size(), 0), 0);
  return l.readSection(r, version);
}

struct Points : test::LogWorld, ::testing::Test {};

TEST_F(Points, CreateChecksAndKeepsOrder) {
  struct Case {
    LogPoint p;
    int result;
  };
  // The refusal codes are: 2 for an empty, blank or 33-character name; 3 for a name holding a
  // comma or a quote; 4 for flags with only kLogPointOff, flags of 0x21, or no direction; 5 for
  // level -5 or x 32768.
  for (const Case& c : {Case{point(kX, kY, 0, u""), 2}, Case{point(kX, kY, 0, u"   "), 2},
                        Case{point(kX, kY, 0, std::u16string(33, u'a')), 2}, Case{point(kX, kY, 0, u"a,b"), 3},
                        Case{point(kX, kY, 0, u"a\"b"), 3}, Case{point(kX, kY, 0, u"A", kLogPointOff), 4},
                        Case{point(kX, kY, 0, u"A", 0x21), 4}, Case{point(kX, kY, 0, u"A", 1, 0), 4},
                        Case{point(kX, kY, -5, u"A"), 5}, Case{point(32768, kY, 0, u"A"), 5}}) {
    EXPECT_EQ(log.create(c.p), c.result) << u8(c.p.name);
  }
  // A refused point leaves nothing behind.
  EXPECT_EQ(log.size(), 0u);
  ASSERT_EQ(log.create(point(kX + 1, kY, 0, u"B")), 0);
  ASSERT_EQ(log.create(point(kX, kY + 1, 0, u"D")), 0);
  ASSERT_EQ(log.create(point(kX, kY, -1, u"A0")), 0);
  // " A1" is stored as "A1". This point is switched off, which gives its cell kMarkLog2 instead of
  // kMarkLog.
  ASSERT_EQ(log.create(point(kX, kY, 0, u" A1", kLogPointEnter | kLogPointOff)), 0);
  // y, then x, then level; the name without its leading blanks.
  std::vector<std::u16string> names;
  // Points are kept in order of y, then x, then level. A0 at level -1 comes before A1 at level 0
  // in the same cell, and D at kY+1 comes last.
  for (const LogPoint& p : log.points()) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"A0", u"A1", u"B", u"D"}));
  EXPECT_EQ(log.switchedOff(), 1u);
  EXPECT_EQ(log.marks(kX, kY, 0), unsigned(kMarkLog2));
  EXPECT_EQ(log.marks(kX, kY, -1), unsigned(kMarkLog));
  EXPECT_EQ(log.marks(kX + 5, kY, 0), 0u);
  // next gives the point that follows the given cell and wraps from the last point back to the
  // first.
  EXPECT_EQ(log.next(kX, kY, 0)->name, u"B");
  EXPECT_EQ(log.next(kX, kY + 1, 0)->name, u"A0");  // round to the first
  // Replacing keeps one point per cell; moving keeps the order.
  ASSERT_EQ(log.create(point(kX + 1, kY, 0, u"B2")), 0);
  EXPECT_EQ(log.size(), 4u);
  // Moving the two points at kY by 2 in y puts A1 and B2 at kY+2, after D at kY+1, so B2 ends the
  // list. A move of 40000 leaves the coordinate range and gives 1.
  ASSERT_EQ(log.moveArea(CopyBox{kX, kY, 0, kX + 1, kY, 0}, 0, 2, 0), 0);
  EXPECT_EQ(log.points().back().name, u"B2");
  EXPECT_EQ(log.moveArea(CopyBox{kX, kY + 2, 0, kX + 1, kY + 2, 0}, 0, 40000, 0), 1);
  EXPECT_TRUE(log.checkInvariants().empty()) << log.checkInvariants();
  // The box spans levels -4 to 0 and rows kY to kY+1, which holds A0 and D, so it returns 2. The
  // second remove of the same empty cell gives 1.
  EXPECT_EQ(log.removeArea(CopyBox{kX, kY, -4, kX + 1, kY + 1, 0}), 2);
  EXPECT_EQ(log.remove(kX, kY + 2, 0), 0);
  EXPECT_EQ(log.remove(kX, kY + 2, 0), 1);
}

TEST_F(Points, SectionRoundTripIsByteIdentical) {
  ASSERT_EQ(log.create(point(kX, kY, 0, u"North", kLogPointEnter | kLogPointLeave, 0x0C)), 0);
  ASSERT_EQ(log.create(point(kX - 3, kY + 9, -2, u"Yard\u00e9", kLogPointArrivals | kLogPointOff, 0x81)), 0);
  const std::vector<uint8_t> bytes = sectionBytes(log);
  // Tag, count, reserved word; the first point's position and its fields.
  ASSERT_GE(bytes.size(), 12u);
  // The section starts with the four tag bytes, then a four-byte count of 2 with the low byte
  // first, then a zero reserved word.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
            (std::vector<uint8_t>{'L', 'O', 'G', 'P', 2, 0, 0, 0, 0, 0, 0, 0}));
  const std::vector<LogPoint> before = log.points();
  // Reading replaces the current points. Writing again must give the same bytes.
  ASSERT_EQ(readBytes(log, bytes, kCurrentFileVersion), 0);
  EXPECT_EQ(log.points(), before);
  EXPECT_EQ(sectionBytes(log), bytes);
  // And through a whole layout file.
  std::vector<uint8_t> file;
  // The whole layout file must carry the section too.
  ASSERT_EQ(writeLayoutMemory(world, file), 0);
  LoadReport report;
  ASSERT_EQ(readLayoutMemory(world, file.data(), file.size(), report), 0);
  EXPECT_EQ(log.points(), before);
}

// The older forms: u16 tag "ZA" and count, a 16-bit direction mask from
// 14347 (all directions before), 33 single-byte name characters.
std::vector<uint8_t> oldSection(bool mask, uint16_t count, const char* name, uint16_t tag = 0x415A,
                                uint32_t reserved = 0) {
  std::vector<uint8_t> b;
  // Each value is written low byte first.
  auto u16 = [&](uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  u16(tag);
  u16(count);
  u32(reserved);
  for (uint16_t i = 0; i < count; ++i) {
    u16(static_cast<uint16_t>(kX + i));
    u16(kY);
    if (mask) u16(0x30);
    u32(kLogPointLeave);
    std::string n(name);
    // resize pads the name with zero bytes to 33, or cuts it to 33.
    n.resize(33, '\0');
    b.insert(b.end(), n.begin(), n.end());
  }
  return b;
}

TEST_F(Points, OlderFormsAreRead) {
  // Version 14350 is 14347 or later, so the direction mask is read. The single name byte becomes
  // the character of the same value.
  ASSERT_EQ(readBytes(log, oldSection(true, 2, "Gare\xe9"), 14350), 0);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log.points()[0].name, u"Gare\u00e9");
  EXPECT_EQ(log.points()[0].directions, 0x30u);
  EXPECT_EQ(log.points()[1].flags, uint32_t(kLogPointLeave));
  // Before 14347 there is no mask in the file, and every point gets all directions, 0xFF.
  ASSERT_EQ(readBytes(log, oldSection(false, 1, "Alt"), 14200), 0);
  EXPECT_EQ(log.points()[0].directions, 0xFFu);
}

TEST_F(Points, DamagedSectionsAreRefused) {
  ASSERT_EQ(log.create(point(kX, kY, 0, u"N")), 0);
  const std::vector<uint8_t> good = sectionBytes(log);
  std::vector<uint8_t> badTag = good, badReserved = good, twice = good, longName;
  badTag[0] = 'X';
  // This sets the first byte of the reserved word.
  badReserved[8] = 1;
  // Setting the count to 2 and appending the same point again makes a duplicate cell, which gives
  // 4.
  twice[4] = 2;
  twice.insert(twice.end(), good.begin() + 12, good.end());
  struct Case {
    std::vector<uint8_t> bytes;
    int version, result;
  };
  // The refusals are: a wrong tag or nonzero reserved word gives 3, a duplicate gives 4, and
  // missing bytes give 1. In the old form, a name filling all 33 bytes, a wrong tag or version
  // 14100 gives 3. A nonzero reserved word in the old form is accepted.
  for (const Case& c :
       {Case{badTag, kCurrentFileVersion, 3}, Case{badReserved, kCurrentFileVersion, 3},
        Case{twice, kCurrentFileVersion, 4},
        Case{std::vector<uint8_t>(good.begin(), good.end() - 3), kCurrentFileVersion, 1},
        Case{oldSection(true, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefg"), 14350, 3},
        Case{oldSection(true, 1, "Gare", 0x4142), 14350, 3}, Case{oldSection(true, 1, "Gare", 0x415A, 0x100), 14350, 0},
        Case{oldSection(false, 1, "Early"), 14100, 3}}) {
    EXPECT_EQ(readBytes(log, c.bytes, c.version), c.result) << c.version;
    // A refused read keeps no points at all.
    if (c.result) {
      EXPECT_EQ(log.size(), 0u);
    }
  }
  // A name longer than 32 characters in the current form.
  ASSERT_EQ(log.create(point(kX, kY, 0, std::u16string(32, u'n'))), 0);
  longName = sectionBytes(log);
  // Two more bytes just before the last two make the 32-character name one character longer.
  longName.insert(longName.end() - 2, {'n', 0});
  EXPECT_EQ(readBytes(log, longName, kCurrentFileVersion), 3);
}

TEST_F(Points, CopyBlockAndPaste) {
  ASSERT_EQ(log.create(point(kX, kY, 0, u"In", kLogPointEnter | kLogPointOff, 0x0C)), 0);
  ASSERT_EQ(log.create(point(kX + 10, kY, 0, u"Out")), 0);
  std::vector<std::u16string> lines;
  const int box[6] = {kX, kY, -1, kX + 2, kY, 0};
  std::u16string why;
  // Only "In" lies in the box. The line holds x, y, level, directions and flags, with the numbers
  // in hex, and the quoted name, between the LOG_A and LOG_E lines.
  ASSERT_EQ(log.writeAreaBlock(u"LOG", box, lines, why), 0);
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"LOG_A", u"4000,4000,0,c,11,\"In\"", u"LOG_E"}));
  PasteLines in{lines};
  // The offsets move the point 5 in y and -1 in level, and in.at shows that all three lines were
  // used.
  EXPECT_EQ(log.readAreaBlock(u"LOG", in, 0, 5, -1), 0);
  EXPECT_EQ(in.at, 3u);
  const LogPoint* p = log.at(kX, kY + 5, -1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, u"In");
  EXPECT_EQ(p->flags, uint32_t(kLogPointEnter | kLogPointOff));
  struct Case {
    std::vector<std::u16string> lines;
    int result;
  };
  // A point that is refused gives 1, while a block that cannot be parsed gives 100. That covers a
  // bare name, a non-hex number and a missing LOG_E. x 7fff is still accepted.
  for (const Case& c :
       {Case{{u"LOG_A", u"4000,4010,0,ff,1,\"\"", u"LOG_E"}, 1},
        Case{{u"LOG_A", u"4000,4010,0,ff,1,\"" + std::u16string(33, u'x') + u"\"", u"LOG_E"}, 1},
        Case{{u"LOG_A", u"7fff,4010,0,ff,1,\"Edge\"", u"LOG_E"}, 0},
        Case{{u"LOG_A", u"4000,4010,0,0,1,\"NoDir\"", u"LOG_E"}, 1},
        Case{{u"LOG_A", u"4000,4010,0,ff,1,Bare", u"LOG_E"}, 100},
        Case{{u"LOG_A", u"4000,zz,0,ff,1,\"X\"", u"LOG_E"}, 100}, Case{{u"LOG_A", u"4000,4010,0,ff,1,\"X\""}, 100}}) {
    PasteLines in{c.lines};
    EXPECT_EQ(log.readAreaBlock(u"LOG", in, 0, 0, 0), c.result) << u8(c.lines[1]);
  }
}

TEST_F(Points, ListTable) {
  ASSERT_TRUE(textsLoaded);
  ASSERT_EQ(log.create(point(kX, kY, 0, u"North")), 0);
  ASSERT_EQ(log.create(point(kX, kY + 1, -1, u"South", kLogPointEnter | kLogPointOff)), 0);
  // Bit 0x10 alone gives an empty text, while 0x8000 gives the log point table.
  EXPECT_TRUE(log.listTables(0x10, texts).empty());
  const std::string t = u8(log.listTables(0x8000, texts));
  const std::string sep = "\r\n" + std::string(60, '-') + "\r\n";
  EXPECT_EQ(t, "\r\nLOG POINTS\r\nLog points: 2\r\nSwitched on: 1\r\nSwitched off: 1\r\n" + sep +
                   "Log point: North\r\nPosition: 16384,16384,+0\r\nSwitched on\r\n" + sep +
                   "Log point: South\r\nPosition: 16384,16385,-1\r\nSwitched off\r\n" + sep);
  // With the texts bit, the info point of a point's cell follows it.
  LayoutNotes* notes = notesOf(world);
  ASSERT_NE(notes, nullptr);
  ASSERT_EQ(notes->info.set(kX, kY, 0, u"Gate 3"), 0);
  // The info point changes nothing unless bit 0x400 is set.
  EXPECT_EQ(u8(log.listTables(0x8000, texts)), t);
  const std::string with = u8(log.listTables(0x8000 | 0x400, texts));
  EXPECT_NE(with.find("Log point: North\r\nPosition: 16384,16384,+0\r\nSwitched on\r\nInfo: Gate 3\r\n" + sep),
            std::string::npos)
      << with;
  // South's cell has no info point, so no "Info:" line follows it.
  EXPECT_EQ(with.find("Info:", with.find("South")), std::string::npos);
}

struct LogDialogs : test::LogWorld, ::testing::Test {
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  int changes = 0;
  // The callback counts each change the dialogs make.
  LogDialogContext ctx{messages.dialogs(), messages, log, {}, [this] { ++changes; }};
};

TEST_F(LogDialogs, PointDialogCreatesEditsAndDeletes) {
  // A new point opens with every direction box checked. Unchecking box 2 clears bit 0x04, giving
  // 0xFB, and the fourth flag box gives kLogPointDepartures.
  platform.script().answerDialog(
      [](DialogControls& c) { EXPECT_TRUE(c.checked(kCtlLogDirFirst + 7)); },
      {A::setText(kCtlLogName, u"Gate"), A::uncheck(kCtlLogDirFirst + 2), A::check(kCtlLogEnter + 3), A::press(1)});
  ASSERT_TRUE(runLogPointDialog(ctx, kX, kY, 0)) << platform.script().describe();
  const LogPoint* p = log.at(kX, kY, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, u"Gate");
  EXPECT_EQ(p->directions, 0xFBu);
  EXPECT_EQ(p->flags, uint32_t(kLogPointEnter | kLogPointDepartures));
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_EQ(c.text(kCtlLogName), u"Gate");
        EXPECT_TRUE(c.checked(kCtlLogEnter + 3));
      },
      {A::setText(kCtlLogName, u"  "), A::press(1)});
  ASSERT_TRUE(runLogPointDialog(ctx, kX, kY, 0));
  EXPECT_EQ(log.at(kX, kY, 0), nullptr);
  EXPECT_EQ(changes, 2);
}

TEST_F(LogDialogs, PointDialogRefusals) {
  struct Case {
    std::vector<DialogAction> actions;
    int message, text;
    std::u16string subject;
  };
  std::vector<DialogAction> noDirections;
  for (int i = 0; i < 8; ++i) noDirections.push_back(A::uncheck(kCtlLogDirFirst + i));
  noDirections.push_back(A::setText(kCtlLogName, u"A"));
  // After button 1 brings up the message, the dialog stays open, and button 2 closes it, with
  // false and no point made.
  for (const Case& c :
       {Case{{A::setText(kCtlLogName, u"A;B")}, 362, 18002, u";"},
        Case{{A::setText(kCtlLogName, std::u16string(33, u'a'))}, 362, 18002, u""}, Case{noDirections, 360, 18040, u""},
        Case{{A::setText(kCtlLogName, u"A"), A::uncheck(kCtlLogEnter), A::check(kCtlLogEnter + 4)}, 365, 18010, u""}}) {
    std::vector<DialogAction> actions = c.actions;
    actions.push_back(A::press(1));
    actions.push_back(A::press(2));
    platform.script().answerDialog(actions);
    EXPECT_FALSE(runLogPointDialog(ctx, kX, kY, 0));
    EXPECT_TRUE(platform.script().wasShown(c.message, c.text)) << c.message << "\n" << platform.script().describe();
    platform.script().shown.clear();
  }
  EXPECT_EQ(log.size(), 0u);
}

// By default the points box is checked and the separator is ",". Encoding entry 1 gives kLogUtf16.
TEST_F(LogDialogs, OptionsDialogSetsAndRefuses) {
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_TRUE(c.checked(kCtlLogOptPoints));
        EXPECT_EQ(c.text(kCtlLogOptSeparator), u",");
      },
      {A::check(kCtlLogOptStatus), A::select(kCtlLogOptEncoding, 1), A::setText(kCtlLogOptSeparator, u"|"),
       A::setText(kCtlLogOptComment, u"#"), A::press(1)});
  ASSERT_TRUE(runLogOptionsDialog(ctx)) << platform.script().describe();
  EXPECT_EQ(log.options(), (LogOptions{kLogPoints | kLogStatusEvents | kLogUtf16, u'|', u'#'}));
  struct Case {
    std::vector<DialogAction> actions;
    int message, text;
  };
  // "#" as separator is refused because it equals the comment character set just before. After
  // each refusal, button 2 leaves the options as they were.
  for (const Case& c : {Case{{A::uncheck(kCtlLogOptPoints), A::uncheck(kCtlLogOptStatus)}, 365, 18010},
                        Case{{A::setText(kCtlLogOptSeparator, u"#")}, kMsgLogSeparator, 6162},
                        Case{{A::setText(kCtlLogOptSeparator, u"7")}, kMsgLogSeparator, 6162},
                        Case{{A::setText(kCtlLogOptSeparator, u"")}, kMsgLogSeparator, 6162},
                        Case{{A::setText(kCtlLogOptComment, u"\t")}, kMsgLogComment, 6163}}) {
    std::vector<DialogAction> actions = c.actions;
    actions.push_back(A::press(1));
    actions.push_back(A::press(2));
    platform.script().answerDialog(actions);
    EXPECT_FALSE(runLogOptionsDialog(ctx));
    EXPECT_TRUE(platform.script().wasShown(c.message, c.text)) << c.message << "\n" << platform.script().describe();
    platform.script().shown.clear();
  }
  EXPECT_EQ(log.options(), (LogOptions{kLogPoints | kLogStatusEvents | kLogUtf16, u'|', u'#'}));
}

TEST_F(LogDialogs, ListSwitchesOffAndGoesTo) {
  ASSERT_EQ(log.create(point(kX, kY, 0, u"North")), 0);
  ASSERT_EQ(log.create(point(kX, kY + 1, -1, u"South")), 0);
  std::vector<std::tuple<int, int, int>> went;
  auto goTo = [&](int x, int y, int level) {
    went.emplace_back(x, y, level);
    return true;
  };
  // Row 1 is South, and its text from character 33 on holds the position and its on/off state.
  platform.script().answerDialog(
      [](DialogControls& c) {
        ASSERT_EQ(c.entryCount(kCtlLogListRows), 2);
        EXPECT_EQ(u8(c.entryText(kCtlLogListRows, 1)).substr(33), "16384,16385,-1  on");
      },
      {A::select(kCtlLogListRows, 1), A::press(kCtlLogListOnOff), A::press(kCtlLogListGoTo)});
  // On/off switches South off and counts as one change. Go to passes South's cell to goTo.
  EXPECT_TRUE(runLogPointList(ctx, goTo)) << platform.script().describe();
  EXPECT_EQ(log.at(kX, kY + 1, -1)->flags, uint32_t(kLogPointEnter | kLogPointOff));
  EXPECT_EQ(log.at(kX, kY, 0)->flags, uint32_t(kLogPointEnter));
  EXPECT_EQ(went, (std::vector<std::tuple<int, int, int>>{{kX, kY + 1, -1}}));
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace velk
