// Area copies and pastes that cannot be taken whole: a copy that cannot
// carry an object refuses itself (and a move then changes nothing); a
// paste reads every block first and writes nothing when one of them is
// damaged, refuses an object or names a place outside the pasted box; the
// lines a paste would make are asked about before anything is written.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/format.h"
#include "base/utf.h"
#include "edit/area.h"
#include "edit/area_building.h"
#include "edit/edit_log.h"
#include "installations/installations.h"
#include "installations/logpoints/log_points.h"
#include "installations/railway_example.h"
#include "installations/texts/texts.h"
#include "layout/layout_file.h"
#include "test_texts.h"
#include "trains/train_system.h"

namespace velk {
namespace {

struct Attach {
  Attach() { attachInstallationsToEveryWorld(); }
};

// The start example: x0, y0 the top left corner of its loop, the junction
// switch at (xw, y0), the time point "Halt" at (xt, yt) with a rule list
// naming the line "S1".
struct Loop : Attach {
  test::MapTexts texts{{11040, u"velk"}, {801, u"3.8"}};
  World world{texts};
  TrainSystem& trains = *trainsOf(world);
  Installations& inst = *installationsOf(world);
  EditLog log{world, &trains};
  const RailwayExamplePlaces& at = railwayExamplePlaces();
  const int x0 = at.left, y0 = at.top;
  const int xw = at.junction.x, xt = at.halt.x, yt = at.halt.y;

  void build() { ASSERT_EQ(buildRailwayExample(trains, inst), 0); }
  // The whole layout as bytes: a refused edit leaves them as they were.
  std::vector<uint8_t> bytes() {
    std::vector<uint8_t> out;
    EXPECT_EQ(writeLayoutMemory(world, out), 0);
    return out;
  }
};

std::string issuesOf(const PasteReport& r) {
  std::string out;
  for (const PasteIssue& i : r.issues)
    out += std::to_string(i.message) + " " + u8(i.block) + ":" + std::to_string(i.line) + " " + u8(i.detail) + "\n";
  return out;
}

// The lines of a text, and the text of lines (CR LF between them).
std::vector<std::u16string> linesOf(const std::u16string& text) { return splitPasteLines(text); }
std::u16string textOf(const std::vector<std::u16string>& lines) {
  std::u16string t;
  for (size_t i = 0; i < lines.size(); ++i) t += (i ? u"\r\n" : u"") + lines[i];
  return t + u"\r\n";
}

// A rule-list switch whose depot target list is longer than a copy line
// holds: copying a box with it is refused as a whole, so a move (the block
// moves of the edit menu go through the copy) leaves every cell and
// object where it was instead of deleting the switch.
TEST(AreaCopyRefusal, AListTooLongForItsLineRefusesTheCopyAndTheMove) {
  Loop r;
  r.build();
  ASSERT_EQ(r.inst.switches.setType(r.xw, r.y0, 0, 0, kSwitchRules1), 0);
  const uint16_t depot = r.trains.depots.depots().front().id;
  std::vector<uint32_t> many;
  for (int i = 0; i < 700; ++i) many.insert(many.end(), {depot, 1});
  ASSERT_EQ(r.inst.switches.setRuleLists(r.xw, r.y0, 0, 0, {}, {many, {}, {}}), 0);
  const CopyBox box{r.xw - 1, r.y0, 0, r.xw + 1, r.y0, 0};

  const AreaCopy copy = copyArea(r.world, &r.trains, box);
  EXPECT_FALSE(copy.ok());
  EXPECT_EQ(copy.message, 615);
  EXPECT_EQ(copy.textNumber, kSwitchCopyTooLongText);
  EXPECT_NE(copy.detail.find(format(u"%d", r.inst.switches.find(r.xw, r.y0, 0, 0)->number)), std::u16string::npos);
  EXPECT_TRUE(copy.text.empty());
  EXPECT_TRUE(copyAreaText(r.world, &r.trains, box).empty());

  const std::vector<uint8_t> before = r.bytes();
  for (auto [dx, dy, dl] : {std::tuple{0, 30, 0}, std::tuple{0, 0, -1}}) {
    const TransferResult t = transferArea(r.log, &r.trains, box, dx, dy, dl);
    EXPECT_EQ(t.code, 8) << dx << "," << dy << "," << dl;
    EXPECT_EQ(r.bytes(), before) << "nothing moved, nothing deleted";
    ASSERT_NE(r.inst.switches.find(r.xw, r.y0, 0, 0), nullptr);
  }
  EXPECT_FALSE(r.log.canUndo());
  // A box without the switch is copied as before.
  EXPECT_TRUE(copyArea(r.world, &r.trains, CopyBox{r.xt, r.yt, 0, r.xt, r.yt, 0}).ok());
}

// Weights that leave fewer than two exits are refused in a paste, before
// the element is made: a counting 0,1,0 or a random 1,0,0 on a two-way
// switch, and a third weight on a two-way switch. Nothing of the paste
// stays. Valid weights paste.
TEST(AreaPaste, WeightsWithFewerThanTwoExitsAreRefused) {
  struct Case {
    int type;
    const char16_t* weights;
    bool pasted;
  };
  for (const Case& c : {Case{kSwitchCounting, u"0,1,0", false}, Case{kSwitchRandom, u"1,0,0", false},
                        Case{kSwitchCounting, u"1,0,1", false}, Case{kSwitchRandom, u"0,0,0", false},
                        Case{kSwitchCounting, u"2,1,0", true}, Case{kSwitchRandom, u"1,3,0", true}}) {
    Loop r;
    r.build();
    ASSERT_EQ(r.inst.switches.setType(r.xw, r.y0, 0, 0, c.type), 0);
    const std::u16string copied = copyAreaText(r.world, &r.trains, CopyBox{r.xw, r.y0, 0, r.xw, r.y0, 0});
    std::vector<std::u16string> lines = linesOf(copied);
    auto head = std::find(lines.begin(), lines.end(), u"WEI_A");
    ASSERT_NE(head, lines.end());
    // The data line follows the element's head line: its weights replaced.
    std::u16string& data = *(head + 2);
    const size_t third = data.find(u',', data.find(u',', data.find(u',') + 1) + 1);
    data = c.weights + (third == std::u16string::npos ? std::u16string() : data.substr(third));
    const size_t switches = r.inst.switches.size();
    const std::vector<uint8_t> before = r.bytes();
    const PasteReport rep = pasteAreaText(r.log, &r.trains, textOf(lines), r.xw, r.y0 + 30, 0);
    if (c.pasted) {
      EXPECT_EQ(rep.code, kPasteOk) << u8(c.weights) << issuesOf(rep);
      EXPECT_EQ(r.inst.switches.size(), switches + 1);
      EXPECT_EQ(r.inst.checkInvariants(), "");
      // The layout with it is written and read back.
      const std::vector<uint8_t> saved = r.bytes();
      Loop back;
      LoadReport report;
      EXPECT_EQ(readLayoutMemory(back.world, saved.data(), saved.size(), report), 0);
      continue;
    }
    EXPECT_EQ(rep.code, kPasteRefused) << u8(c.weights);
    ASSERT_EQ(rep.issues.size(), 1u) << issuesOf(rep);
    EXPECT_EQ(rep.issues[0].message, kPasteIssueRefused);
    EXPECT_EQ(rep.issues[0].block, u"WEI");
    EXPECT_EQ(rep.issues[0].line, static_cast<int>(head - lines.begin()) + 3) << "the data line";
    EXPECT_EQ(r.bytes(), before) << u8(c.weights) << ": nothing of the paste stays";
    EXPECT_EQ(r.world.grid.get(r.xw, r.y0 + 30, 0), kCellEmpty);
  }
}

// A new counting or random element (the type dialog makes them so, and a
// type change) starts with weights that split between exits 1 and 2.
TEST(AreaPaste, NewCountingAndRandomSwitchesHaveTwoExits) {
  Loop r;
  r.build();
  for (int type : {kSwitchCounting, kSwitchRandom, kSwitchCounting}) {
    ASSERT_EQ(r.inst.switches.setType(r.xw, r.y0, 0, 0, type), 0);
    const SwitchElement* e = r.inst.switches.find(r.xw, r.y0, 0, 0);
    EXPECT_EQ(e->weights, (std::array<int32_t, 3>{1, 1, 0}));
    EXPECT_EQ(r.inst.checkInvariants(), "") << type;
  }
  ASSERT_EQ(r.inst.switches.remove(r.xw, r.y0, 0, 0), 0);
  ASSERT_EQ(r.inst.switches.create(r.xw, r.y0, 0, 0, defaultSwitchLegs(r.world.grid.symbol(r.xw, r.y0, 0)), 7,
                                   kSwitchRandom, 0),
            0);
  EXPECT_EQ(r.inst.checkInvariants(), "");
  const std::vector<uint8_t> saved = r.bytes();
  Loop back;
  LoadReport report;
  EXPECT_EQ(readLayoutMemory(back.world, saved.data(), saved.size(), report), 0);
}

// Damaged blocks are each reported with message 926 at their line, also
// after an earlier damaged block; the paste writes no cell and no object.
TEST(AreaPaste, DamagedBlocksAreReportedAndNothingIsWritten) {
  Loop r;
  r.build();
  // The east part of the loop: a switch, a contact and a stop.
  const CopyBox box{r.at.merge.x, r.at.top, 0, r.at.mill.x, r.at.bottom, 0};
  const std::vector<std::u16string> good = linesOf(copyAreaText(r.world, &r.trains, box));
  const PasteReport fine = pasteAreaText(r.log, &r.trains, textOf(good), r.x0 + 9, r.y0 + 40, 0);
  ASSERT_EQ(fine.code, kPasteOk) << issuesOf(fine);
  ASSERT_EQ(r.log.undo(), 0);
  auto after = [&](const std::u16string& tag) {
    return static_cast<size_t>(std::find(good.begin(), good.end(), tag) - good.begin()) + 1;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, std::u16string>> inserts;  // before line index, text
    std::vector<std::u16string> blocks;                      // the damaged blocks reported
  };
  const std::vector<Case> cases = {
      {"bad switch line", {{after(u"WEI_A"), u"zz,1,0"}}, {u"WEI"}},
      {"bad log line", {{after(u"LOG_A"), u"4000,4010,0,ff,1,Bare"}}, {u"LOG"}},
      {"bad info length", {{after(u"INFO_A"), u"4000,4000,0,ffffffff"}}, {u"INFO"}},
      {"two damaged blocks", {{after(u"WEI_A"), u"zz"}, {after(u"HST_A"), u"1,2"}}, {u"WEI", u"HST"}},
      {"a stray line", {{after(u"WEI_E"), u"stray"}}, {u""}},
  };
  const std::vector<uint8_t> before = r.bytes();
  for (const Case& c : cases) {
    std::vector<std::u16string> lines = good;
    // From the back, so that earlier indices stay.
    auto ins = c.inserts;
    std::sort(ins.begin(), ins.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [at, text] : ins) lines.insert(lines.begin() + static_cast<long>(at), text);
    const PasteReport rep = pasteAreaText(r.log, &r.trains, textOf(lines), r.x0 + 9, r.y0 + 40, 0);
    EXPECT_EQ(rep.code, kPasteRefused) << c.what;
    std::vector<std::u16string> damaged;
    for (const PasteIssue& i : rep.issues)
      if (i.message == kPasteIssueDamaged) damaged.push_back(i.block);
    EXPECT_EQ(damaged, c.blocks) << c.what << "\n" << issuesOf(rep);
    // The report names the line of the text.
    for (const PasteIssue& i : rep.issues) EXPECT_GT(i.line, 2) << c.what;
    EXPECT_EQ(r.bytes(), before) << c.what;
    EXPECT_FALSE(r.log.canUndo()) << c.what;
  }
}

// A text whose box is one empty cell, with log point and text lines that
// name cells elsewhere: each is refused with message 928, and the log
// point and the text there keep what they were.
TEST(AreaPaste, NoObjectOutsideThePastedBoxIsMadeOrChanged) {
  Loop r;
  r.build();
  LogPoints& logPoints = *logPointsOf(r.world);
  LayoutNotes& notes = *notesOf(r.world);
  const int px = r.x0 + 1, py = r.y0;
  LogPoint p;
  p.x = px;
  p.y = py;
  p.name = u"Gate";
  ASSERT_EQ(logPoints.create(p), 0);
  ASSERT_LE(notes.texts.set(r.x0 + 5, r.y0 - 3, 0, u"Quay", 1, 2), 1);
  const std::vector<uint8_t> before = r.bytes();
  // The box: the single cell (100, 100); pasted at (200, 200).
  const int dx = 100, dy = 100;
  const std::u16string text = textOf({copyHeader(u'N'), u"100,100,0,100,100,0", u"c000", u"LOG_A",
                                      format(u"%x,%x,0,ff,11,\"Hijack\"", px - dx, py - dy), u"LOG_E", u"STRING_A",
                                      format(u"%x,%x,0,1,2,X,X,X,X", r.x0 + 5 - dx, r.y0 - 3 - dy), u"STRING_E",
                                      u"INFO_A", u"64,64,0,3", u"in", u"INFO_E", u""});
  const PasteReport rep = pasteAreaText(r.log, &r.trains, text, 200, 200, 0);
  EXPECT_EQ(rep.code, kPasteRefused);
  std::vector<std::u16string> outside;
  for (const PasteIssue& i : rep.issues) {
    EXPECT_EQ(i.message, kPasteIssueOutside) << issuesOf(rep);
    outside.push_back(i.block);
  }
  EXPECT_EQ(outside, (std::vector<std::u16string>{u"LOG", u"STRING"})) << issuesOf(rep);
  EXPECT_EQ(logPoints.at(px, py, 0)->name, u"Gate");
  EXPECT_EQ(logPoints.at(px, py, 0)->flags, uint32_t(kLogPointEnter));
  EXPECT_EQ(r.bytes(), before);
  // Inside the box the same lines paste.
  const std::u16string inside =
      textOf({copyHeader(u'N'), u"100,100,0,100,100,0", u"c000", u"LOG_A", u"64,64,0,ff,1,\"Here\"", u"LOG_E", u""});
  EXPECT_EQ(pasteAreaText(r.log, &r.trains, inside, 200, 200, 0).code, kPasteOk);
  ASSERT_NE(logPoints.at(200, 200, 0), nullptr);
  EXPECT_EQ(logPoints.at(200, 200, 0)->name, u"Here");
}

// A copied time point names the line "S1"; pasted into a layout without
// it, the paste asks about the line before it writes a cell. Skipping the
// line refuses the time point (its rule list cannot be read) and nothing
// is written; creating it pastes both.
TEST(AreaPaste, MissingLinesAreAskedAboutFirst) {
  Loop from;
  from.build();
  const std::u16string text = copyAreaText(from.world, &from.trains, CopyBox{from.xt, from.yt, 0, from.xt, from.yt, 0});
  ASSERT_NE(text.find(u"\"S1\""), std::u16string::npos) << u8(text);
  for (NewLineChoice answer : {NewLineChoice::Skip, NewLineChoice::CreateNone, NewLineChoice::Create}) {
    Loop to;
    std::vector<std::u16string> asked;
    PasteOptions options;
    options.askLine = [&](const std::u16string& name) {
      asked.push_back(name);
      EXPECT_EQ(to.world.grid.get(100, 100, 0), kCellEmpty) << "asked before the first cell";
      return answer;
    };
    const PasteReport rep = pasteAreaText(to.log, &to.trains, text, 100, 100, 0, options);
    EXPECT_EQ(asked, std::vector<std::u16string>{u"S1"});
    if (answer == NewLineChoice::Create) {
      EXPECT_EQ(rep.code, kPasteOk) << issuesOf(rep);
      EXPECT_GT(to.trains.lines.find(u"S1"), 0);
      EXPECT_EQ(to.inst.timePoints.size(), 1u);
      continue;
    }
    EXPECT_EQ(rep.code, kPasteRefused);
    ASSERT_FALSE(rep.issues.empty());
    EXPECT_EQ(rep.issues[0].message, kPasteIssueRefused);
    EXPECT_EQ(rep.issues[0].block, u"TP");
    EXPECT_EQ(to.trains.lines.find(u"S1"), 0);
    EXPECT_EQ(to.inst.timePoints.size(), 0u);
    EXPECT_EQ(to.world.grid.get(100, 100, 0), kCellEmpty);
  }
}

// The report text lists every issue and ends with "nothing was pasted".
TEST(AreaPaste, TheReportTextListsEveryIssue) {
  test::MapTexts texts{
      {20060, u"Damaged:"}, {20061, u"Refused:"}, {20064, u"Nothing was pasted."}, {20065, u"... and %d more."}};
  PasteReport r;
  r.code = kPasteRefused;
  r.issues = {{926, u"WEI", 12, u"zz"}, {927, u"HST", 20, u"16380,16378,0"}, {927, u"HST", 22, u"x"}};
  EXPECT_EQ(pasteIssuesText(texts, r),
            u"Damaged: WEI_A (12): zz\nRefused: HST_A (20): 16380,16378,0\n"
            u"Refused: HST_A (22): x\nNothing was pasted.");
  EXPECT_EQ(pasteIssuesText(texts, r, 1), u"Damaged: WEI_A (12): zz\n... and 2 more.\nNothing was pasted.");
}

}  // namespace
}  // namespace velk
