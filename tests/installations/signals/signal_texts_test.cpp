/*
 * Checks the text forms of signal data: installation expressions and reference lists read from and
 * written as names, the SIGANL and SIGELEM clipboard blocks, depot target lists, timer copy lines,
 * and list-export tables. Each test builds installations and elements through the fixture, turns
 * them into text, and reads the text back into the same or a fresh Signals. Failures are numeric
 * results, sometimes with PasteIssue details or a bad-name string. Block pastes need their signal
 * cells placed on the grid before the block is read.
 */
#include "installations/signals/signal_texts.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "base/utf.h"
#include "interchange/list_export.h"
#include "signal_fixture.h"
#include "sim/time_text.h"
#include "trains/depots.h"
#include "trains/lines.h"

namespace velk::test {
namespace {

using SignalTexts = SignalFixture;

TEST_F(SignalTexts, ExpressionsAndListsReadBackByName) {
  // a and b are created in this order and serve as the expected token values below.
  const uint32_t a = installation(u"Alpha"), b = installation(u"Beta");
  element(0, 0, 56);
  // The element's generated name is fetched so one case can show that an element name is not
  // accepted where an installation is expected (957).
  const std::u16string elementName = sig->signalAt(0, 0, 0)->name;
  NameReading names;
  std::vector<uint32_t> tokens;
  ASSERT_EQ(readExpressionText(*sig, u"!(Alpha & beta) | Alpha", tokens, names), 0);
  EXPECT_EQ(tokens, (std::vector<uint32_t>{kTokenNot, kTokenOpen, a, kTokenAnd, b, kTokenClose, kTokenOr, a}));
  EXPECT_EQ(expressionText(*sig, tokens), u"!(Alpha&Beta)|Alpha");
  // Each malformed text with its result. Both unbalanced parentheses give 940, and a trailing
  // operator and two operators in a row share 954. A quote gives 956, an unknown name 958, an
  // element name 957, a 26-letter name 955, and empty parentheses or ! between names 967.
  struct Case {
    std::u16string text;
    int expected;
  } cases[] = {
      {u"(Alpha", 940},
      {u"Alpha)", 940},
      {u"Alpha&", 954},
      {u"Alpha&Be\"ta", 956},
      {u"Alpha&|Beta", 954},
      {u"Alpha&Gamma", 958},
      {u"Alpha&" + elementName, 957},
      {u"Alpha&ABCDEFGHIJKLMNOPQRSTUVWXYZ", 955},
      {u"()", 967},
      {u"Alpha!Beta", 967},
  };
  // The same tokens vector is reused; only the result is compared for these failures.
  for (const Case& c : cases) EXPECT_EQ(readExpressionText(*sig, c.text, tokens, names), c.expected) << u8(c.text);
  std::u16string many = u"Alpha";
  // 51 names joined by 50 operators make 101 tokens, one more than reading accepts, giving 968.
  for (int k = 0; k < 50; ++k) many += u"|Alpha";
  EXPECT_EQ(readExpressionText(*sig, many, tokens, names), 968);
  // An unknown name can be created on the spot.
  names.missing = [&](const std::u16string& n) { return installation(n); };
  ASSERT_EQ(readExpressionText(*sig, u"Gamma", tokens, names), 0);
  EXPECT_EQ(sig->installation(tokens[0])->name, u"Gamma");

  std::vector<int32_t> refs;
  NameReading strict;
  // A trailing + gives a positive reference and a bare name a negative one, so the list is {a,
  // -b}; listText writes it back without the space.
  ASSERT_EQ(readListText(*sig, u"Alpha+, Beta", refs, strict), 0);
  EXPECT_EQ(refs, (std::vector<int32_t>{static_cast<int32_t>(a), -static_cast<int32_t>(b)}));
  EXPECT_EQ(listText(*sig, refs), u"Alpha+,Beta");
  // The second entry differs from the first only in case and gives 951. Without a missing
  // callback, strict.bad reports the offending entry as written.
  EXPECT_EQ(readListText(*sig, u"Alpha+,alpha", refs, strict), 951);
  EXPECT_EQ(strict.bad, u"alpha");
  std::u16string fifty;
  // Builds "N0,N1,...,N50", 51 entries. Even with missing names created, the count alone gives
  // 950.
  for (int k = 0; k < 51; ++k) fifty += format(u"%sN%d", k ? u"," : u"", k);
  NameReading create;
  create.missing = [&](const std::u16string& n) { return installation(n); };
  EXPECT_EQ(readListText(*sig, fifty, refs, create), 950);
}

TEST_F(SignalTexts, InstallationBlockRoundTripAndPasteResults) {
  InstallationData d;
  d.name = u"Timer";
  d.capacity = 4;
  d.threshold = 2;
  d.count = 3;
  d.flags = kInstallationTimer;
  d.duration = 90;
  // A schedule longer than one line of 40 items: minutes 0..44 of hour 8.
  d.schedule = {0x7F, 8};
  // 45 minute bytes make the schedule run past one 40-item line, so the writer must split it.
  for (uint8_t m = 0; m < 45; ++m) d.schedule.push_back(m);
  for (uint8_t b : {0xFE, 0xFF, 0x00}) d.schedule.push_back(b);
  // A backslash, a newline and 300 characters test escaping and a comment longer than one line.
  d.comment = u"first\\line\nsecond " + std::u16string(300, u'x');
  uint32_t t = 0;
  ASSERT_EQ(sig->setInstallation(0, d, &t), 0);
  const uint32_t s = installation(u"Block", 2, 1, 1);
  // Unused is referenced by no element in the box; the paste below brings back only two
  // installations, so it is not written.
  installation(u"Unused");
  element(3, 3, 56, expr({s, kTokenAnd, t}));
  std::vector<std::u16string> lines;
  // The box (0,0,0)-(9,9,0) holds the element at (3,3), which references Block and Timer.
  writeSignalInstallationBlock(*sig, CopyBox{0, 0, 0, 9, 9, 0}, {}, lines);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], u"SIGANL_A");
  EXPECT_EQ(lines[1], u"\"Block\",0,2,1,0");
  EXPECT_EQ(lines.back(), u"SIGANL_E");
  EXPECT_EQ(lines[3], u"0,50,90");
  // Each of the 40 items takes three characters with its comma; the last has none, giving 119.
  EXPECT_EQ(lines[4].size(), 40u * 3 - 1);  // 40 items without the last comma

  // Into an empty layout: both come back with count 0.
  World other(texts);
  // A separate World and Signals, sharing only the texts and hooks, stand in for an empty layout.
  Signals target(other, hooks);
  PasteLines in{lines};
  EXPECT_EQ(readSignalInstallationBlock(target, in), 0);
  // The reader consumes every line through the end tag.
  EXPECT_EQ(in.at, lines.size());
  ASSERT_EQ(target.installations().size(), 2u);
  const SignalInstallation& copy = *target.installation(target.installationNamed(u"Timer"));
  EXPECT_EQ(copy.schedule, d.schedule);
  EXPECT_EQ(copy.comment, d.comment);
  EXPECT_EQ(copy.count, 0u);
  EXPECT_EQ(copy.duration, 90u);
  // Into the same layout: every name exists (bit 4: those installations
  // are the ones meant); an element's name is refused (0x10).
  other.grid.set(1, 1, 0, cell(56));
  uint32_t e = 0;
  ASSERT_EQ(target.createElement(1, 1, 0, 0, &e), 0);
  std::vector<std::u16string> named = {u"SIGANL_A", u"\"" + target.element(e)->name + u"\",0,1,1,0", u"SIGANL_E"};
  std::vector<PasteIssue> issues;
  PasteLines again{named, 0, nullptr, &issues};
  // One PasteIssue is recorded, whose detail is the colliding element name.
  EXPECT_EQ(readSignalInstallationBlock(target, again), 0x10);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].detail, target.element(e)->name);
  PasteLines same{lines};
  // Both names now exist in target, so pasting the original lines again gives 4.
  EXPECT_EQ(readSignalInstallationBlock(target, same), 4);
  // A malformed line fails the block.
  std::vector<std::u16string> bad = {u"SIGANL_A", u"Block,0,1,1,0", u"SIGANL_E"};
  PasteLines broken{bad};
  // The name lacks its quotes. Only bit 2 is checked, so other bits may also be set.
  EXPECT_EQ(readSignalInstallationBlock(target, broken) & 2, 2);
  std::vector<std::u16string> badCapacity = {u"SIGANL_A", u"\"Zero\",0,0,1,0", u"SIGANL_E"};
  PasteLines zero{badCapacity};
  // A capacity of 0 is refused with the same 0x10 as the element name. After all these pastes the
  // set must still pass checkInvariants.
  EXPECT_EQ(readSignalInstallationBlock(target, zero), 0x10);
  EXPECT_EQ(target.checkInvariants(), "");
}

TEST_F(SignalTexts, ElementBlockPastesWithNewNamesAndLinks) {
  const uint32_t s = installation(u"Block");
  // The main at (3,3) and the distant at (4,3) linked to it both lie inside the box; the distant
  // also carries a list, a delay and a caution speed.
  const uint32_t main = element(3, 3, 56, expr({s}));
  ElementData d = expr({}, main);
  d.cautionSpeed = 40000;
  d.flags = kElemDelays;
  d.listA = {static_cast<int32_t>(s)};
  d.delayA = 12;
  element(4, 3, 53, d);
  // A distant signal outside the box announcing the main inside it.
  const uint32_t outside = element(30, 3, 53, expr({}, main));
  std::vector<std::u16string> lines;
  SignalTextContext ctx;
  writeSignalElementBlock(*sig, CopyBox{0, 0, 0, 9, 9, 0}, ctx, lines);
  // The two tags and two elements give six lines.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines.front(), u"SIGELEM_A");
  EXPECT_EQ(lines.back(), u"SIGELEM_E");

  // The cells are pasted first, then the block, 10 cells further down.
  world.grid.set(3, 13, 0, cell(56));
  world.grid.set(4, 13, 0, cell(53));
  unsigned counter = 0;
  PasteLines in{lines};
  // The offsets (0, 10, 0) move (3,3) to (3,13) and (4,3) to (4,13). counter is shared by every
  // paste in the test.
  EXPECT_EQ(readSignalElementBlock(*sig, in, 0, 10, 0, ctx, counter), 0);
  const SignalElement* newMain = sig->signalAt(3, 13, 0);
  const SignalElement* newDistant = sig->signalAt(4, 13, 0);
  ASSERT_TRUE(newMain && newDistant);
  // Pasted elements get fresh names built from their own number, six digits with zeros in front.
  EXPECT_EQ(newMain->name, format(u"M_%06u_01", newMain->number));
  EXPECT_EQ(newDistant->link, newMain->number);  // rewritten to the pasted main
  EXPECT_EQ(newDistant->listA, std::vector<int32_t>{static_cast<int32_t>(s)});
  EXPECT_EQ(newDistant->cautionSpeed, 40000);
  EXPECT_EQ(newDistant->delayA, 12u);
  EXPECT_EQ(sig->element(outside)->link, main);

  // Pasting a block whose link points outside: kept while that name still
  // names the copied number, cleared otherwise.
  std::vector<std::u16string> only;
  // This box holds only the distant, so its link names a main that the block does not contain.
  writeSignalElementBlock(*sig, CopyBox{4, 3, 0, 4, 3, 0}, ctx, only);
  world.grid.set(4, 23, 0, cell(53));
  world.grid.set(4, 24, 0, cell(53));
  PasteLines keep{only};
  // The offset 20 places it at (4,23), and 21 below places it at (4,24); both cells were set
  // first.
  EXPECT_EQ(readSignalElementBlock(*sig, keep, 0, 20, 0, ctx, counter), 0);
  EXPECT_EQ(sig->signalAt(4, 23, 0)->link, main);
  // Renaming the main makes the copied name no longer match number main, so the next paste clears
  // the link.
  ElementData renamed = Signals::dataOf(*sig->element(main));
  renamed.name = u"Other";
  ASSERT_EQ(sig->updateElement(3, 3, 0, renamed), 0);
  PasteLines lose{only};
  EXPECT_EQ(readSignalElementBlock(*sig, lose, 0, 21, 0, ctx, counter), 0);
  EXPECT_EQ(sig->signalAt(4, 24, 0)->link, 0u);

  // A cell that is no signal cell: the element fails and leaves track.
  world.grid.set(4, 33, 0, cell(56, 2));
  world.grid.set(3, 33, 0, 100);
  std::vector<std::u16string> mainOnly;
  writeSignalElementBlock(*sig, CopyBox{3, 3, 0, 3, 3, 0}, ctx, mainOnly);
  // An element is created at (4,33). The paste below, with offsets (1, 30), targets that same
  // cell.
  ASSERT_EQ(sig->createElement(4, 33, 0, 0), 0);
  PasteLines fail{mainOnly};
  EXPECT_EQ(readSignalElementBlock(*sig, fail, 1, 30, 0, ctx, counter), 4);  // (4, 33) holds an element already
  EXPECT_EQ(world.grid.get(4, 33, 0), cell(55, 2));                          // the element there keeps its cell
  ASSERT_EQ(sig->deleteElement(4, 33, 0), 0);
  world.grid.set(4, 33, 0, 100);
  PasteLines fail2{mainOnly};
  // With offsets (0, 30) the main lands on (3,33), which holds 100 rather than a signal cell, so
  // it fails and the word is left as it was.
  EXPECT_EQ(readSignalElementBlock(*sig, fail2, 0, 30, 0, ctx, counter), 4);
  EXPECT_EQ(world.grid.get(3, 33, 0), 100);
  // Failed pastes must leave a consistent set.
  EXPECT_EQ(sig->checkInvariants(), "");
}

TEST_F(SignalTexts, ElementBlockCarriesRuleAndDepotLists) {
  TimeText time(texts);
  LineTable lines;
  uint32_t line = 0;
  ASSERT_EQ(lines.create(u"S1", 0, &line), 0);
  Depots depots;
  // The depot Yard with track 1 gives the depot text "Yard:1" seen below.
  ASSERT_EQ(depots.createTrack(50, 50, 0, 1, u"Yard", 1), 0);
  const uint32_t yard = static_cast<uint32_t>(depots.find(u"Yard", 0));
  RuleTextContext rc{texts, time, lines, &depots, nullptr, {}};
  // signalTextContext derives the signal text context from the rule context and the depot table,
  // so rules print by line name and depots by name.
  const SignalTextContext ctx = signalTextContext(rc, &depots);
  ElementData d;
  d.flags = kElemRules | kElemDepotsNegated;
  d.rules = {1, line, 0};
  // Depot targets are pairs of depot id and track, here Yard track 1.
  d.depots = {yard, 1};
  element(3, 3, 56, d);
  ElementData bad = d;
  // The second element starts as a copy of the first; its text is spoiled below.
  element(4, 3, 56, bad);
  std::vector<std::u16string> out;
  writeSignalElementBlock(*sig, CopyBox{3, 3, 0, 4, 3, 0}, ctx, out);
  // The second element's lists are spoiled in the text: both are refused
  // (the area paste then writes nothing); the element read keeps neither
  // list nor its flags.
  ASSERT_EQ(out.size(), 2u + 2 * 3);
  EXPECT_EQ(out[2], u"S1");
  EXPECT_EQ(out[3], u"Yard:1");
  out[5] = u"no such rule ((";
  out[6] = u"Nowhere:5";
  world.grid.set(3, 13, 0, cell(56));
  world.grid.set(4, 13, 0, cell(56));
  unsigned counter = 0;
  std::vector<PasteIssue> issues;
  PasteLines in{out, 0, nullptr, &issues};
  // The result is 4 with one issue per refused list, each detail containing the bad text.
  ASSERT_EQ(readSignalElementBlock(*sig, in, 0, 10, 0, ctx, counter), 4);
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_NE(issues[0].detail.find(u"no such rule (("), std::u16string::npos);
  EXPECT_NE(issues[1].detail.find(u"Nowhere:5"), std::u16string::npos);
  const SignalElement& good = *sig->signalAt(3, 13, 0);
  EXPECT_EQ(good.rules, d.rules);
  EXPECT_EQ(good.depots, d.depots);
  EXPECT_EQ(good.flags, d.flags);
  const SignalElement& dropped = *sig->signalAt(4, 13, 0);
  // The element with spoiled text keeps neither list, and its flags, including the rule and depot
  // bits, come back 0. The first keeps all three.
  EXPECT_TRUE(dropped.rules.empty());
  EXPECT_TRUE(dropped.depots.empty());
  EXPECT_EQ(dropped.flags, 0u);
}

TEST_F(SignalTexts, PasteNamesRetryOnCollision) {
  const uint32_t s = installation(u"S");
  element(3, 3, 56, expr({s}));
  SignalTextContext ctx;
  std::vector<std::u16string> lines;
  writeSignalElementBlock(*sig, CopyBox{3, 3, 0, 3, 3, 0}, ctx, lines);
  world.grid.set(3, 4, 0, cell(56));
  // The name the paste would take first is in use by an installation.
  // Numbers rotate: the installation below takes peek + 1, the element peek + 2.
  const uint32_t peek = sig->freeNumber();
  // If peek were 5, the installation takes 6 and the name "M_000007_01". The element then numbered
  // 7 has to fall back to "M_000007_02".
  installation(format(u"M_%06u_01", peek + 2));
  unsigned counter = 0;
  PasteLines in{lines};
  ASSERT_EQ(readSignalElementBlock(*sig, in, 0, 1, 0, ctx, counter), 0);
  EXPECT_EQ(sig->signalAt(3, 4, 0)->name, format(u"M_%06u_02", peek + 2));
}

TEST_F(SignalTexts, DepotTargetsTextAndReading) {
  Depots depots;
  ASSERT_EQ(depots.createTrack(50, 50, 0, 1, u"North", 1), 0);
  // The three calls under the name North give one depot with tracks 1, 2 and 3; South has track 1.
  ASSERT_EQ(depots.createTrack(51, 50, 0, 2, u"North", 1), 0);
  ASSERT_EQ(depots.createTrack(52, 50, 0, 3, u"North", 1), 0);
  ASSERT_EQ(depots.createTrack(53, 50, 0, 1, u"South", 1), 0);
  DepotTargetList list;
  // The range 1-2 becomes two pairs, and a bare depot name becomes track 0, so the flat list is
  // {North,1, North,2, South,0}.
  ASSERT_EQ(readDepotTargetsText(u"North:1-2, South", depots, false, list), 0);
  const uint32_t id = static_cast<uint32_t>(depots.find(u"North", 0));
  const uint32_t south = static_cast<uint32_t>(depots.find(u"South", 0));
  EXPECT_EQ(list, (DepotTargetList{id, 1, id, 2, south, 0}));
  // Ranges are written back as separate entries joined by ", ".
  EXPECT_EQ(depotTargetsText(list, &depots), u"North:1, North:2, South");
  // South is stored with track 0, which contains every track of that depot.
  EXPECT_TRUE(depotTargetsContain(list, static_cast<uint16_t>(south), 1));
  EXPECT_FALSE(depotTargetsContain(list, static_cast<uint16_t>(id), 3));
  std::u16string bad;
  // An unknown depot gives -2 and its name in the optional bad string.
  EXPECT_EQ(readDepotTargetsText(u"North:1, West", depots, false, list, &bad), -2);
  EXPECT_EQ(bad, u"West");
  // A repeated entry gives -2, and so does one already covered by a track-0 entry of the same
  // depot.
  EXPECT_EQ(readDepotTargetsText(u"North:1, North:1", depots, false, list), -2);
  EXPECT_EQ(readDepotTargetsText(u"North, North:2", depots, false, list), -2);  // track 0 covers every track
  // With the fourth argument true, the unknown depot and the unknown track 9 are dropped and only
  // North:3 remains.
  EXPECT_EQ(readDepotTargetsText(u"West, North:9, North:3", depots, true, list), 0);
  EXPECT_EQ(list, (DepotTargetList{id, 3}));
  // Removing the last pair leaves an empty list.
  removeDepotTarget(list, static_cast<uint16_t>(id), 3);
  EXPECT_TRUE(list.empty());
  // An odd-length list and a pair with depot 0 are both invalid.
  EXPECT_FALSE(validDepotTargets(DepotTargetList{1}));
  EXPECT_FALSE(validDepotTargets(DepotTargetList{0, 0}));
}

TEST_F(SignalTexts, TimerSettingsCopyRoundTrip) {
  TimeText time(texts);
  LineTable lines;
  RuleTextContext rc{texts, time, lines, nullptr, nullptr, {}};
  const ScheduleBytes schedule = {0x7F, 8, 0x00, 0x1E, 0xFE, 0xFF, 0x00};  // 8:00 and 8:30 every day
  const std::vector<std::u16string> copy = timerCopyLines(u"T", 75, schedule, rc);
  // 172 lines in all: three header lines, 7 × 24 schedule lines and one closing line.
  ASSERT_EQ(copy.size(), 3u + 7 * 24 + 1);
  EXPECT_EQ(copy[2], u"   75");
  uint32_t duration = 0;
  ScheduleBytes pasted;
  ASSERT_EQ(pasteTimerLines('A', copy, duration, pasted, rc), 0);
  EXPECT_EQ(duration, 75u);
  // Each of the seven days prints the same as the original schedule.
  for (int day = 1; day <= 7; ++day) EXPECT_EQ(scheduleDayLines(pasted, day, rc), scheduleDayLines(schedule, day, rc));
  EXPECT_EQ(scheduled(pasted, makeTime(dayBit(3), 8, 30, 0)), 1);
  // A bad duration refuses the paste and leaves both values.
  std::vector<std::u16string> bad = copy;
  // 36001 is refused with 972. Text that is not a number, and an eleven-digit value, are refused
  // with 971.
  bad[2] = u"36001";
  EXPECT_EQ(pasteTimerLines('A', bad, duration, pasted, rc), 972);
  bad[2] = u"abc";
  EXPECT_EQ(pasteTimerLines('A', bad, duration, pasted, rc), 971);
  bad[2] = u"12345678901";
  EXPECT_EQ(pasteTimerLines('A', bad, duration, pasted, rc), 971);
  EXPECT_EQ(duration, 75u);
  // A time point's copy (type T) gives its schedule, not a duration.
  std::vector<std::u16string> timePoint = copy;
  timePoint[0] = u"TP";
  timePoint[2] = u"0,1,1,0,0,0,0,0,0,-1,\"\"";
  ScheduleBytes fromT;
  ASSERT_EQ(pasteTimerLines('T', timePoint, duration, fromT, rc), 0);
  EXPECT_EQ(duration, 75u);
  EXPECT_EQ(scheduled(fromT, makeTime(dayBit(5), 8, 30, 0)), 1);
}

TEST_F(SignalTexts, ListExportTables) {
  // Text ids supply every label and format of the tables. For example, "|%u/%u" prints capacity
  // and threshold of Block as "|2/1", and 14033/14032 print the flag as " false".
  texts.texts[14000] = u"INSTALLATIONS:";
  texts.texts[14001] = u"ELEMENTS:";
  texts.texts[14020] = u"Installation:";
  texts.texts[14021] = u"|dep";
  texts.texts[14022] = u"|A";
  texts.texts[14023] = u"|B";
  texts.texts[14024] = u"|%u/%u";
  texts.texts[14025] = u"|count %u";
  texts.texts[14033] = u" true";
  texts.texts[14032] = u" false";
  texts.texts[14060] = u"|no timer";
  texts.texts[14080] = u"Element:";
  texts.texts[14081] = u"At:";
  texts.texts[14094] = u"Main";
  texts.texts[14095] = u"Distant";
  texts.texts[14097] = u"+limit";
  texts.texts[14072] = u"no rules|";
  texts.texts[14076] = u"no depots|";
  texts.texts[14086] = u"Link:";
  texts.texts[14083] = u"once";
  const uint32_t s = installation(u"Block", 2, 1, 1);
  ElementData d = expr({s});
  d.flags = kElemSpeedLimit;
  d.listA = {static_cast<int32_t>(s)};
  d.name = u"Home";
  const uint32_t main = element(3, 3, 56, d);
  ElementData dist = expr({}, main);
  dist.name = u"Ahead";
  element(4, 3, 53, dist);
  SignalListContext ctx{texts, {}, false, {}, {}};
  // Each record is framed by CRLF, 60 dashes and CRLF.
  const std::u16string sep = u"\r\n" + std::u16string(60, u'-') + u"\r\n";
  EXPECT_EQ(
      signalListTables(*sig, kListSignals, ctx),
      u"INSTALLATIONS: 1\r\n" + sep + u"Installation: Block|dep   2|A   1|B   0|2/1|count 1 false|no timer" + sep);
  // Ahead is listed before Home even though Home was created first. Positions print as width-five
  // coordinates and a signed level, and Home's speed-limit flag adds "+limit" to "Main".
  EXPECT_EQ(signalListTables(*sig, kListSignalElements, ctx),
            u"ELEMENTS: 2\r\n" + sep + u"Element: Ahead\r\nAt:     4,    3,+0\r\nDistant\r\nLink: Home\r\n" + sep +
                u"Element: Home\r\nAt:     3,    3,+0\r\nMain+limit\r\nonce\r\nno rules|no depots|" + sep);
}

}  // namespace
}  // namespace velk::test
