/*
 * Tests copying and pasting layout blocks: text escaping first, then lines, depots and trains
 * written from a box in one simulation as text lines and read back into another at a cell offset.
 * Each paste copies the grid cells first. It then reads the line, depot and train blocks in that
 * order from one shared PasteLines, so each read goes on after the block the previous one
 * consumed. In these tests a read returns 0 when it takes everything, 1 when it skips or leaves
 * out entries, and 3 when it refuses a damaged block.
 */
#include <gtest/gtest.h>

#include <map>

#include "base/utf.h"
#include "sim_fixture.h"
#include "trains/copy_blocks.h"
#include "trains/start_example.h"

namespace velk {
namespace {

using test::Sim;

TEST(CopyBlocks, TextEscapesRoundTrip) {
  std::u16string text = u"line one\r\nback\\slash \u2028 end";
  std::vector<std::u16string> lines = escapeTextLines(text);
  ASSERT_EQ(lines.size(), 1u);
  // CR and LF become four-digit hexadecimal escapes, so the whole text stays on one escaped line.
  EXPECT_NE(lines[0].find(u"\\000d\\000a"), std::u16string::npos);
  // The backslash itself is escaped, so a literal backslash cannot be taken for the start of an
  // escape.
  EXPECT_NE(lines[0].find(u"\\005c"), std::u16string::npos);
  EXPECT_EQ(unescapeText(lines[0]), text);
  // 450 characters come out as three lines, the first holding 200; the other 250 fill the
  // remaining two.
  std::u16string longText(450, u'a');
  lines = escapeTextLines(longText);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 200u);
}

TEST(CopyBlocks, AnAreaWithTrainsPastesAtAnOffset) {
  Sim a;
  ASSERT_EQ(buildStartExample(a.trains), 0);
  a.trains.lines.setText(a.trains.lines.idAt(0), u"\"Loop\"\r\nline");
  a.seconds(30);
  // Send train 1 home and let it arrive, so that one train is stored.
  Train* t1 = a.trains.find(a.trains.lines.idAt(0), 1);
  t1->text = u"\"first\" train";
  // Sending train 1 home and ticking until it is stored gives one stored and one other train to
  // copy; the guard caps the wait at 100000 ticks.
  a.trains.sendToDepot(*t1, 0);
  int guard = 0;
  while (!(t1->flags & kTrainStored) && ++guard < 100000) a.ticks(1);
  ASSERT_TRUE(t1->flags & kTrainStored);
  // The box spans 51 by 21 cells around the grid centre on level 0.
  CopyBox box{kGridCentre - 25, kGridCentre - 10, 0, kGridCentre + 25, kGridCentre + 10, 0};
  std::vector<std::u16string> lines;
  // The blocks are written in the order line, depot, train, and must be read in that same order;
  // the list opens with the line block's start mark and ends with the train block's end mark.
  writeLineBlock(a.trains, box, lines);
  writeDepotBlock(a.trains, box, lines);
  writeTrainBlock(a.trains, box, lines);
  EXPECT_EQ(lines.front(), u"LIN_A");
  EXPECT_EQ(lines.back(), u"ZUG_E");

  // The cells first (the area paste does that), then the blocks.
  Sim b;
  // Every copied cell moves by dx 100 and dy -50; the depot and train reads get the same offset so
  // they land on the pasted cells.
  const int dx = 100, dy = -50;
  for (int y = box.y1; y <= box.y2; ++y) {
    for (int x = box.x1; x <= box.x2; ++x) {
      uint16_t w = a.world.grid.symbol(x, y, 0);
      if (w != kCellEmpty) b.world.grid.set(x + dx, y + dy, 0, w);
    }
  }
  PasteLines in{lines};
  ASSERT_EQ(readLineBlock(b.trains, in, {}), 0);
  ASSERT_EQ(readDepotBlock(b.trains, in, dx, dy, 0), 0);
  ASSERT_EQ(readTrainBlock(b.trains, in, dx, dy, 0), 0);
  ASSERT_EQ(b.trains.lines.count(), 1);
  std::u16string text;
  b.trains.lines.text(b.trains.lines.idAt(0), text);
  EXPECT_EQ(text, u"\"Loop\"\r\nline");
  ASSERT_EQ(b.trains.depots.count(), 1);
  uint16_t depot;
  int track;
  // The depot track is found at its copied cell, (centre, centre + 5), moved by the offset.
  ASSERT_TRUE(b.trains.depots.at(kGridCentre + dx, kGridCentre + 5 + dy, 0, depot, track));
  // Both trains arrive stored in the pasted depot with their settings.
  ASSERT_EQ(b.trains.trainCount(), 2);
  for (const auto& t : b.trains.trains()) {
    const Train& orig = *a.trains.find(a.trains.lines.idAt(0), t->number);
    EXPECT_TRUE(t->flags & kTrainStored);
    EXPECT_EQ(t->in, Collection::Depot);
    EXPECT_EQ(t->cells[0].x, kGridCentre + dx);
    EXPECT_EQ(t->maxSpeed, orig.maxSpeed);
    EXPECT_EQ(t->length, orig.length);
    EXPECT_EQ(t->calls[0].time, orig.calls[0].time);
    EXPECT_EQ(t->departures[3].time, orig.departures[3].time);
    EXPECT_EQ(t->text, orig.text);
  }
  EXPECT_EQ(b.trains.checkInvariants(), "");
  // A second paste finds the trains and the depot track there already.
  PasteLines again{lines};
  EXPECT_EQ(readLineBlock(b.trains, again, {}), 0);
  // Here result 1 from the depot and train reads marks entries already present, and the train
  // count stays 2.
  EXPECT_EQ(readDepotBlock(b.trains, again, dx, dy, 0), 1);
  EXPECT_EQ(readTrainBlock(b.trains, again, dx, dy, 0), 1);
  EXPECT_EQ(b.trains.trainCount(), 2);
}

// A train belongs to a copied block by the cells it covers; one waiting at
// its depot exit, covering none yet, by its head cell: a box elsewhere on
// the layout holds no train.
TEST(CopyBlocks, OnlyTrainsInTheBoxAreCopied) {
  Sim a;
  ASSERT_EQ(buildStartExample(a.trains), 0);
  const Train& t = *a.trains.trains().front();
  const CellEntry head = t.cells.front();
  struct Case {
    const char* name;
    CopyBox box;
    size_t trains;
  };
  // The first box is a 40-cell row 11 rows above the first train's head, off the trains; the
  // second is the head's own row, which catches both trains waiting at the exit.
  const Case cases[] = {
      {"a row without the depot", CopyBox{head.x - 20, head.y - 11, 0, head.x + 19, head.y - 11, 0}, 0},
      {"the row of the depot exit", CopyBox{head.x - 20, head.y, 0, head.x + 19, head.y, 0}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> lines;
    writeTrainBlock(a.trains, c.box, lines);
    size_t n = 0;
    // A train record starts with its quoted line name and a comma, so counting lines that start
    // that way counts copied trains.
    for (const std::u16string& l : lines) n += l.rfind(u"\"S1\",", 0) == 0;
    EXPECT_EQ(n, c.trains) << c.name;
  }
}

// The vehicles of pasted trains are looked up in the library: one it lacks
// and one it has with another length become placeholders of the pasted
// length (noted as issue 929; the train keeps its length), the others take
// the library's flags. A train placed outside the pasted box is refused.
TEST(CopyBlocks, PastedVehiclesTheLibraryLacksBecomePlaceholders) {
  Sim a;
  ASSERT_EQ(buildStartExample(a.trains), 0);
  CopyBox box{kGridCentre - 25, kGridCentre - 10, 0, kGridCentre + 25, kGridCentre + 10, 0};
  std::vector<std::u16string> lines;
  writeLineBlock(a.trains, box, lines);
  writeDepotBlock(a.trains, box, lines);
  writeTrainBlock(a.trains, box, lines);
  // Train 1's first two vehicles pick the two mismatches: the first is missing from the library,
  // the second is longer there.
  const Train& first = *a.trains.find(a.trains.lines.idAt(0), 1);
  ASSERT_GE(first.vehicles.size(), 2u);
  const uint32_t missing = first.vehicles[0].ref, longer = first.vehicles[1].ref;
  std::map<uint32_t, int> lengths;
  for (const auto& t : a.trains.trains())
    for (const VehicleEntry& v : t->vehicles) lengths[v.ref] = v.length;
  PasteVehicles library;
  // Length 0 marks the missing reference, and the longer one reports 8 more than its copied
  // length; every other reference reports its copied length and so matches.
  library.length = [&](uint32_t ref) { return ref == missing ? 0 : ref == longer ? lengths[ref] + 8 : lengths[ref]; };
  // Every lookup returns flag 1, so each matched vehicle should carry bit 0x1 after the paste.
  library.flags = [](uint32_t) { return 1; };

  // The paste runs twice on fresh simulations: once with the target box on the pasted cells, once
  // with it 200 cells to the right, so every pasted item falls outside it.
  for (bool inside : {true, false}) {
    Sim b;
    const int dx = 100, dy = -50;
    for (int y = box.y1; y <= box.y2; ++y)
      for (int x = box.x1; x <= box.x2; ++x)
        if (uint16_t w = a.world.grid.symbol(x, y, 0); w != kCellEmpty) b.world.grid.set(x + dx, y + dy, 0, w);
    // The pasted box, or one beside it.
    const int shift = inside ? 0 : 200;
    const CopyBox target{box.x1 + dx + shift, box.y1 + dy, 0, box.x2 + dx + shift, box.y2 + dy, 0};
    std::vector<PasteIssue> issues;
    PasteLines in{lines, 0, &target, &issues};
    ASSERT_EQ(readLineBlock(b.trains, in, {}), 0);
    if (!inside) {
      // Outside the box the depot track and both trains are refused with result 1, nothing is
      // added, and one outside issue is noted for each.
      EXPECT_EQ(readDepotBlock(b.trains, in, dx, dy, 0), 1);
      EXPECT_EQ(readTrainBlock(b.trains, in, dx, dy, 0, &library), 1);
      EXPECT_EQ(b.trains.trainCount(), 0);
      EXPECT_EQ(b.trains.depots.count(), 0);
      ASSERT_EQ(issues.size(), 3u);  // the depot track and both trains
      for (const PasteIssue& i : issues) EXPECT_EQ(i.message, kPasteIssueOutside) << u8(i.block);
      continue;
    }
    ASSERT_EQ(readDepotBlock(b.trains, in, dx, dy, 0), 0);
    ASSERT_EQ(readTrainBlock(b.trains, in, dx, dy, 0, &library), 0);
    ASSERT_EQ(b.trains.trainCount(), 2);
    const Train& pasted = *b.trains.find(b.trains.lines.idAt(0), 1);
    ASSERT_EQ(pasted.vehicles.size(), first.vehicles.size());
    for (size_t k = 0; k < pasted.vehicles.size(); ++k) {
      const VehicleEntry& v = pasted.vehicles[k];
      if (first.vehicles[k].ref == missing || first.vehicles[k].ref == longer) {
        // A placeholder's reference is 0x40000000 combined with the copied length; a length of 32,
        // for example, gives 0x40000020.
        EXPECT_EQ(v.ref, 0x40000000u | uint32_t(first.vehicles[k].length)) << k;
        EXPECT_TRUE(v.flags & 0x1000) << k;
      } else {
        EXPECT_EQ(v.ref, first.vehicles[k].ref) << k;
        EXPECT_EQ(v.flags & 0x1, 1u) << k << ": flags from the library";
      }
    }
    EXPECT_EQ(pasted.length, first.length) << "the placeholders keep the copied lengths";
    size_t noted = 0;
    // Every issue in the inside paste must be a vehicle note, and there must be at least two, one
    // for each mismatched vehicle of train 1.
    for (const PasteIssue& i : issues) noted += i.message == kPasteIssueVehicles;
    EXPECT_EQ(noted, issues.size());
    EXPECT_GE(noted, 2u);
    EXPECT_EQ(b.trains.checkInvariants(), "");
  }
}

TEST(CopyBlocks, MalformedTrainLinesEndTheBlock) {
  Sim b;
  b.line(u"S1");
  // Both header forms, one with 0 in its third field and one cut off after five fields, end the
  // block with result 3.
  std::vector<std::u16string> bad = {u"ZUG_A", u"\"S1\",\"S1\",0,7,3,0,2,0,0,0,0,1,1,1,1,1", u"ZUG_E"};
  PasteLines in{bad};
  EXPECT_EQ(readTrainBlock(b.trains, in, 0, 0, 0), 3);
  bad[1] = u"\"S1\",\"S1\",5,7,3";
  PasteLines in2{bad};
  EXPECT_EQ(readTrainBlock(b.trains, in2, 0, 0, 0), 3);
  // An unknown line skips the train.
  bad = {u"ZUG_A",
         u"\"XX\",\"XX\",5,7,3,0,2,0,0,0,0,1,1,1,1,1",
         u"\"\",1,80000,0,0,0,0,50,80,20,40,0,0,1,0,0",
         u"3e80,3e80,0",
         u"-1-40310-00,0000,60,\"\"",
         u"-1-20001-00,0000,72,\"\"",
         u"-1-20001-00,0000,72,\"\"",
         u"ZUG_E"};
  PasteLines in3{bad};
  // A train whose line "XX" does not exist in the simulation is skipped with result 1, and no
  // train is created.
  EXPECT_EQ(readTrainBlock(b.trains, in3, 0, 0, 0), 1);
  EXPECT_EQ(b.trains.trainCount(), 0);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// Installation texts as the signal installations give them: names "I<n>",
// conditions as names joined by "&", lists as signed names.
InstallationTexts namedInstallations() {
  // Names are "I" and one digit, so only values 1 to 9 round-trip; values are read as signed, so
  // {3, uint32_t(-4)} with signs becomes "I3,-I4".
  InstallationTexts t;
  auto join = [](const std::vector<uint32_t>& v, const char16_t* sep, bool sign) {
    std::u16string out;
    for (uint32_t r : v) {
      if (!out.empty()) out += sep;
      int32_t s = static_cast<int32_t>(r);
      if (sign && s < 0) out += u"-";
      out += u"I" + std::u16string(1, static_cast<char16_t>(u'0' + (s < 0 ? -s : s)));
    }
    return out;
  };
  // The loop runs while at <= size, so an empty text or a trailing separator leaves an empty part,
  // which fails; "I1&I2" gives {1, 2}.
  auto split = [](std::u16string_view text, char16_t sep, bool sign, std::vector<uint32_t>& out) {
    out.clear();
    size_t at = 0;
    while (at <= text.size()) {
      size_t end = text.find(sep, at);
      std::u16string_view part =
          text.substr(at, end == std::u16string_view::npos ? std::u16string_view::npos : end - at);
      bool negative = sign && !part.empty() && part[0] == u'-';
      if (negative) part.remove_prefix(1);
      if (part.size() != 2 || part[0] != u'I' || part[1] < u'1' || part[1] > u'9') return false;
      int32_t v = part[1] - u'0';
      out.push_back(static_cast<uint32_t>(negative ? -v : v));
      if (end == std::u16string_view::npos) break;
      at = end + 1;
    }
    return true;
  };
  t.conditionText = [=](const std::vector<uint32_t>& v) { return join(v, u"&", false); };
  t.listText = [=](const std::vector<uint32_t>& v) { return join(v, u",", true); };
  t.readCondition = [=](std::u16string_view s, std::vector<uint32_t>& v) { return split(s, u'&', false, v); };
  t.readList = [=](std::u16string_view s, std::vector<uint32_t>& v) { return split(s, u',', true, v); };
  return t;
}

TEST(CopyBlocks, DepotConditionsAndListsTravelByNameAndLinesByUse) {
  Sim a;
  const uint16_t depotWord = Sim::form(3, kExitKeep, 11);
  a.put(1000, 1000, depotWord);
  a.put(1005, 1000, depotWord);
  ASSERT_EQ(a.trains.createDepotTrack(1000, 1000, 0, 1, u"Yard"), 0);
  ASSERT_EQ(a.trains.createDepotTrack(1005, 1000, 0, 2, u"Yard"), 0);
  uint16_t id = static_cast<uint16_t>(a.trains.depots.find(u"Yard", 1));
  DepotTrack* t1 = a.trains.depots.track(id, 1);
  t1->condition = {1, 2};
  t1->exitList = {3, static_cast<uint32_t>(-4)};
  t1->entryList = {5};
  uint32_t used = a.line(u"Used"), unused = a.line(u"Other");
  (void)unused;
  const InstallationTexts texts = namedInstallations();
  CopyBox box{990, 990, 0, 1010, 1010, 0};
  std::vector<std::u16string> lines;
  writeLineBlock(a.trains, box, lines, {used});
  writeDepotBlock(a.trains, box, lines, &texts);
  // Coordinates are written in hexadecimal: 1000 is 3e8 and 1005 is 3ed. Track 1 is followed by
  // its condition, exit list and entry list; track 2 has none. Only the "Used" line, the one
  // handed to writeLineBlock, appears.
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"LIN_A", u"\"Used\",0", u"LIN_E", u"DEP_A",
                                                u"3e8,3e8,0,1,8,0,0,2,2,1,1,\"Yard\",\"Yard\"", u"I1&I2", u"I3,-I4",
                                                u"I5", u"3ed,3e8,0,2,8,0,0,0,0,0,1,\"Yard\",\"Yard\"", u"DEP_E"}));

  // Pasted elsewhere with the texts the lists come back; without them the
  // tracks arrive without (result 1); a damaged count or line is refused.
  for (bool withTexts : {true, false}) {
    Sim b;
    // The target depot cells sit 100 to the right, matching the dx of 100 given to readDepotBlock.
    b.put(1100, 1000, depotWord);
    b.put(1105, 1000, depotWord);
    PasteLines in{lines};
    ASSERT_EQ(readLineBlock(b.trains, in, {}), 0);
    // Without texts the names cannot be read back, so the tracks arrive with empty lists and the
    // read returns 1.
    ASSERT_EQ(readDepotBlock(b.trains, in, 100, 0, 0, withTexts ? &texts : nullptr), withTexts ? 0 : 1);
    uint16_t bid = static_cast<uint16_t>(b.trains.depots.find(u"Yard", 1));
    const DepotTrack* p = b.trains.depots.track(bid, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->condition, withTexts ? t1->condition : std::vector<uint32_t>{});
    EXPECT_EQ(p->exitList, withTexts ? t1->exitList : std::vector<uint32_t>{});
    EXPECT_EQ(p->entryList, withTexts ? t1->entryList : std::vector<uint32_t>{});
    ASSERT_NE(b.trains.depots.track(bid, 2), nullptr);
  }
  for (auto [at, bad] : {std::pair{4, u"3e8,3e8,0,1,8,0,0,101,0,0,1,\"Yard\",\"Yard\""}, std::pair{5, u"I1&I2"}}) {
    // damaged starts at DEP_A, which is lines[3], so lines[at] becomes damaged[at - 3].
    std::vector<std::u16string> damaged(lines.begin() + 3, lines.end());
    damaged[static_cast<size_t>(at - 3)] = bad;
    // For at 5 the swap leaves the condition line as it was, and it is then replaced by 2101
    // characters, an overlong line the read must refuse with 3.
    if (at == 5) damaged[2] = std::u16string(2101, u'I');
    Sim b;
    b.put(1100, 1000, depotWord);
    PasteLines in{damaged};
    EXPECT_EQ(readDepotBlock(b.trains, in, 100, 0, 0, &texts), 3) << at;
  }
}

}  // namespace
}  // namespace velk
