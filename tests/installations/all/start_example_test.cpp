// The start example: it holds every part it is meant to show a newcomer,
// and each line runs the route it is built for.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "animation/definitions.h"
#include "base/utf.h"
#include "example_railway.h"
#include "installations/texts/texts.h"
#include "layout/forms.h"

namespace velk {
namespace {

using Cell = std::pair<int, int>;

TEST(RailwayExample, HasEveryPartItPromises) {
  test::ExampleRailway r;
  ASSERT_TRUE(r.start());
  const RailwayExamplePlaces& at = r.at;
  const int32_t s1 = r.trains.lines.find(u"S1"), s2 = r.trains.lines.find(u"S2");
  ASSERT_GT(s1, 0);
  ASSERT_GT(s2, 0);
  EXPECT_EQ(r.trains.lines.count(), 2);

  // The junction turns S2, and only S2, off the loop.
  const SwitchElement* junction = r.inst.switches.find(at.junction.x, at.junction.y, 0, 0);
  ASSERT_NE(junction, nullptr);
  int rulesForS2 = 0, rulesForS1 = 0;
  for (const RuleWords& w : junction->rules) {
    rulesForS2 += rulesContainLine(w, static_cast<uint32_t>(s2));
    rulesForS1 += rulesContainLine(w, static_cast<uint32_t>(s1));
  }
  EXPECT_EQ(rulesForS2, 1);
  EXPECT_EQ(rulesForS1, 0);
  for (GridPos p : {at.wye, at.merge}) EXPECT_NE(r.inst.switches.find(p.x, p.y, 0, 0), nullptr) << p.x;
  // The branch's signal and the contact behind the wye keep it to one train.
  const SignalElement* signal = r.inst.signals.signalAt(at.branchSignal.x, at.branchSignal.y, 0);
  ASSERT_NE(signal, nullptr);
  EXPECT_EQ(signal->kind, kSignalMain);
  EXPECT_NE(r.inst.signals.contactAt(at.branchCleared.x, at.branchCleared.y, 0), nullptr);

  // The terminus: a stop, and a buffer stop that turns the trains.
  EXPECT_NE(r.inst.stops.at(at.brookEnd.x, at.brookEnd.y, 0), nullptr);
  EXPECT_NE(r.inst.bufferStops.at(at.bufferStop.x, at.bufferStop.y, 0), nullptr);
  EXPECT_EQ(Exit(r.world.grid.get(at.bufferStop.x, at.bufferStop.y, 0), 3).kind, 14);
  EXPECT_NE(r.inst.stops.at(at.mill.x, at.mill.y, 0), nullptr);

  // The depot and the train it sends out by its timetable: stored at the
  // start, with departures and calls back.
  const int shed = r.trains.depots.find(u"Shed", 1);
  ASSERT_GT(shed, 0);
  const DepotTrack* track = r.trains.depots.track(static_cast<uint16_t>(shed), 1);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(std::pair(track->x, track->y), std::pair(at.shed.x, at.shed.y));
  const Train* railcar = r.train(u"S2", 1);
  ASSERT_NE(railcar, nullptr);
  EXPECT_TRUE(railcar->flags & kTrainStored);
  int departures = 0, calls = 0;
  for (const TimetableEntry& e : railcar->departures) departures += e.time != 0;
  for (const TimetableEntry& e : railcar->calls) calls += e.time != 0;
  EXPECT_GE(departures, 2);
  EXPECT_EQ(calls, departures - 1);

  // The time point, for S1 only, with its slots.
  const TimePoint* halt = r.inst.timePoints.pointAt(at.halt.x, at.halt.y, 0);
  ASSERT_NE(halt, nullptr);
  EXPECT_EQ(halt->name, u"Halt");
  EXPECT_TRUE(rulesContainLine(halt->rules, static_cast<uint32_t>(s1)));
  EXPECT_FALSE(rulesContainLine(halt->rules, static_cast<uint32_t>(s2)));
  EXPECT_NE(halt->nextRelease, 0u);

  // The level crossing: its light, the contacts that close and open it,
  // and the horn before it.
  const SignalElement* light = r.inst.signals.signalAt(at.crossing.x, at.crossing.y, 0);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->kind, kSignalCrossing);
  EXPECT_NE(r.inst.signals.installationNamed(u"Crossing"), 0u);
  for (GridPos p : {at.approach, at.cleared}) EXPECT_NE(r.inst.signals.contactAt(p.x, p.y, 0), nullptr) << p.x;
  EXPECT_NE(r.inst.soundPoints.at(at.horn.x, at.horn.y, 0), nullptr);

  // Animated scenery, some of it with sounds, as the shipped definitions
  // animate it.
  AnimationDefinitions definitions;
  ASSERT_EQ(readAnimationFile(std::string(VELK_SOURCE_DIR) + "/data/velk.vkm", 0, definitions).message, 0);
  std::set<uint16_t> animated, sounding;
  for (const AnimationDefinition& d : definitions.list()) {
    animated.insert(d.code);
    for (const AnimationPhase& p : d.phases)
      if (p.sound != 0) sounding.insert(d.code);
  }
  std::set<uint16_t> kinds, withSound;
  for (int y = at.top - 15; y <= at.bottom + 5; ++y) {
    for (int x = at.left - 2; x <= at.right + 2; ++x) {
      const uint16_t w = r.world.grid.get(x, y, 0);
      if (animated.count(w)) kinds.insert(w);
      if (sounding.count(w)) withSound.insert(w);
    }
  }
  EXPECT_GE(kinds.size(), 6u);
  EXPECT_GE(withSound.size(), 3u);
  for (uint16_t w : {55590, 55592, 55594})
    EXPECT_TRUE(kinds.count(w)) << w << " (windmill, crossing light, clock tower)";

  // Texts name the places.
  std::set<std::u16string> names;
  for (const TextRun& run : notesOf(r.world)->texts.runs()) {
    std::u16string t = run.chars;
    while (!t.empty() && t.back() == u' ') t.pop_back();
    names.insert(t);
  }
  for (const char16_t* name : {u"Halt", u"Mill", u"Brook End", u"Shed", u"Mill Lane"})
    EXPECT_TRUE(names.count(name)) << u8(name);
  // The stations' signs stand beside their stops, so the graphic timetable
  // names its rows after them.
  EXPECT_EQ(u8(r.inst.placeName(at.mill.x, at.mill.y, 0)), "Mill");
  EXPECT_EQ(u8(r.inst.placeName(at.brookEnd.x, at.brookEnd.y, 0)), "Brook End");

  // The views open on the layout with the cursor on the time point.
  EXPECT_EQ(r.world.general.viewCursor.x, at.halt.x);
  EXPECT_LE(static_cast<int>(r.world.general.viewOriginX), at.left);
  EXPECT_LE(static_cast<int>(r.world.general.viewOriginY), at.brookEnd.y - 1);
}

// S1 goes round the loop and never into the wye; S2 turns off at the
// junction, reverses at Brook End, comes back by the wye's other leg, and
// goes into the Shed when its timetable calls it and out again at its next
// departure. The crossing closes and opens for the trains, the branch's
// signal for the railcar.
TEST(RailwayExample, EachLineRunsItsRoute) {
  test::ExampleRailway r;
  ASSERT_TRUE(r.start());
  r.inst.traceEvents = true;
  const RailwayExamplePlaces& at = r.at;
  const Train* s1[2] = {r.train(u"S1", 1), r.train(u"S1", 2)};
  const Train* s2 = r.train(u"S2", 1);
  ASSERT_TRUE(s1[0] && s1[1] && s2);
  // The railcar's second departure, and the call before it.
  const uint32_t call = s2->calls[1].time, leave = s2->departures[1].time;
  ASSERT_NE(call, 0u);
  const int callSecond = static_cast<int>(((call >> 16) & 0xFF) * 3600 + ((call >> 8) & 0xFF) * 60);
  const int leaveSecond = static_cast<int>(((leave >> 16) & 0xFF) * 3600 + ((leave >> 8) & 0xFF) * 60);
  ASSERT_LT(callSecond, leaveSecond);

  std::set<Cell> seen[3];
  bool storedBeforeLeaving = false, reversed = false, backBeforeCall = false;
  uint32_t flags = s2->flags;
  for (int s = 1; s <= leaveSecond + 120; ++s) {
    r.seconds(1);
    const Train* all[3] = {s1[0], s1[1], s2};
    for (int k = 0; k < 3; ++k)
      if (!all[k]->cells.empty() && all[k]->cells[0].covers()) seen[k].insert({all[k]->cells[0].x, all[k]->cells[0].y});
    if ((s2->flags ^ flags) & kTrainReversed) reversed = true;
    flags = s2->flags;
    if (s < callSecond && (s2->flags & kTrainStored) && s > 120) backBeforeCall = true;
    if (s == leaveSecond - 30) storedBeforeLeaving = s2->flags & kTrainStored;
    if (s % 300 == 0) {
      ASSERT_EQ(r.trains.checkInvariants(), "") << "after " << s << " s";
      ASSERT_EQ(r.inst.checkInvariants(), "") << "after " << s << " s";
    }
  }
  const Cell corners[] = {{at.left, at.top}, {at.right, at.top}, {at.right, at.bottom}, {at.left, at.bottom}};
  for (int k = 0; k < 2; ++k) {
    for (const Cell& c : corners)
      EXPECT_TRUE(seen[k].count(c)) << "S1 " << k + 1 << " at " << c.first << "," << c.second;
    EXPECT_FALSE(seen[k].count({at.wye.x, at.wye.y})) << "S1 " << k + 1 << " went into the wye";
    EXPECT_FALSE(seen[k].count({at.brookEnd.x, at.brookEnd.y}));
  }
  // Both legs of the wye, the terminus and the rest of the loop.
  for (const Cell& c : {Cell{at.junction.x + 1, at.top - 1}, Cell{at.merge.x - 1, at.top - 1},
                        Cell{at.brookEnd.x, at.brookEnd.y}, Cell{at.crossing.x, at.crossing.y}, corners[2]})
    EXPECT_TRUE(seen[2].count(c)) << "S2 at " << c.first << "," << c.second;
  EXPECT_FALSE(seen[2].count({at.halt.x, at.halt.y})) << "S2 passed the time point of S1";
  EXPECT_TRUE(reversed);
  EXPECT_FALSE(backBeforeCall) << "the railcar went into the Shed before it was called";
  EXPECT_TRUE(storedBeforeLeaving) << "the railcar was not back in the Shed before its departure";
  EXPECT_FALSE(s2->flags & kTrainStored) << "the railcar did not leave again";
  // The crossing's light went to red and back for the trains, often; the
  // branch's signal went to stop behind the railcar and back to go once it
  // was back on the loop, once for each of its trips.
  auto aspectChanges = [&](const std::string& name, int& closed, int& opened) {
    const std::string prefix = "signal " + name + " ";
    for (const InstallationEvent& e : r.inst.events) {
      if (e.text.rfind(prefix, 0) != 0) continue;
      const size_t arrow = e.text.find("->");
      ASSERT_NE(arrow, std::string::npos) << e.text;
      const AspectClass from =
          aspectOfGroup(signalGroup(static_cast<uint16_t>(std::stoi(e.text.substr(prefix.size())))));
      const AspectClass to = aspectOfGroup(signalGroup(static_cast<uint16_t>(std::stoi(e.text.substr(arrow + 2)))));
      if (from == AspectClass::Go && to == AspectClass::Stop) ++closed;
      if (from == AspectClass::Stop && to == AspectClass::Go) ++opened;
    }
  };
  int closed = 0, opened = 0;
  aspectChanges("Mill Lane", closed, opened);
  EXPECT_GT(closed, 20);
  EXPECT_GE(opened, closed - 1);
  int entered = 0, left = 0;
  aspectChanges("Wye", entered, left);
  EXPECT_GT(entered, 10);
  EXPECT_GE(left, entered - 1);
  EXPECT_LE(left, entered);
  EXPECT_TRUE(r.trains.dispatcher.messages().empty());
}

}  // namespace
}  // namespace velk
