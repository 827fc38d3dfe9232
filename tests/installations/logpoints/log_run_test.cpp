// The log of a running layout: the start example with log points on its
// loop, headless. Header and footer, fourteen columns on every line, the
// lines at the times the trains pass, entries only for a point that logs
// entries, nothing from a switched-off point, arrivals and departures at a
// stop, dispatcher messages, and the failures that end the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "base/format.h"
#include "base/utf.h"
#include "log_fixture.h"
#include "trains/dispatcher.h"
#include "trains/start_example.h"
#include "trains/train.h"

namespace velk {
namespace {

using test::columns;
using test::readLines;

// What the trains do, seen by an observer registered after the log.
struct Recorder : TrainObserver {
  const Clock& clock;
  explicit Recorder(const Clock& c) : clock(c) {}
  std::map<std::tuple<int, int, int>, int> entries;
  std::map<std::tuple<int, int, int>, std::vector<std::u16string>> enteredAt;
  std::u16string now() const {
    return format(u"%02u:%02u:%02u", unsigned(clock.hours), unsigned(clock.minutes), unsigned(clock.seconds));
  }
  void cellEntered(const Train&, const CellPos&, const CellPos& to, unsigned) override {
    ++entries[{to.x, to.y, to.level}];
    enteredAt[{to.x, to.y, to.level}].push_back(now());
  }
};

struct Run : test::LogWorld, ::testing::Test {
  test::TempDir dir;
  Recorder rec{clock};
  void SetUp() override {
    ASSERT_TRUE(textsLoaded);
    ASSERT_EQ(buildExample(world, nullptr), 0);
    attachClock();
    trains.addObserver(&rec);
  }
  void TearDown() override { trains.removeObserver(&rec); }
  LogPoint point(std::tuple<int, int, int> c, const char16_t* name, uint32_t flags) {
    LogPoint p;
    std::tie(p.x, p.y, p.level) = c;
    p.name = name;
    p.flags = flags;
    EXPECT_EQ(log.create(p), 0);
    return p;
  }
  // The data lines (not comments) of the log at `at` (column 10..12).
  static std::vector<std::vector<std::u16string>> linesAt(const std::vector<std::u16string>& lines, char16_t comment,
                                                          char16_t sep, const LogPoint& p) {
    std::vector<std::vector<std::u16string>> out;
    for (const std::u16string& l : lines) {
      if (l.empty() || l[0] == comment) continue;
      auto c = columns(l, sep);
      if (c.size() == 14 && c[9] == format(u"%5d", p.x) && c[10] == format(u"%5d", p.y) &&
          c[11] == format(u"%+d", p.level))
        out.push_back(c);
    }
    return out;
  }
};

TEST_F(Run, ExampleLoopIsLogged) {
  seconds(180);  // the trains go round once: cells they pass
  std::vector<std::pair<int, std::tuple<int, int, int>>> busy;
  const Stop& s = inst.stops.stops().front();
  for (const auto& [cell, n] : rec.entries) {
    if (cell != std::tuple<int, int, int>{s.x, s.y, s.level}) busy.emplace_back(n, cell);
  }
  std::sort(busy.rbegin(), busy.rend());
  ASSERT_GE(busy.size(), 3u);
  // The separator is a letter the names hold: it is blanked in them.
  ASSERT_EQ(log.setOptions(LogOptions{kLogPoints | kLogStatusEvents, u'o', u';'}), 0);
  const LogPoint enters = point(busy[0].second, u"North", kLogPointEnter);
  const LogPoint leaves = point(busy[1].second, u"Box", kLogPointLeave);
  const LogPoint off = point(busy[2].second, u"Off", kLogPointEnter | kLogPointLeave | kLogPointOff);
  const LogPoint stop = point({s.x, s.y, s.level}, u"Platform", kLogPointArrivals | kLogPointDepartures);
  rec.enteredAt.clear();
  ASSERT_EQ(log.startLog(dir.folder()), 0);
  EXPECT_TRUE(log.logging());
  EXPECT_EQ(test::fs::path(log.logPath()).filename(), "velk_00.log");
  seconds(2700);  // the time point holds each train up to ten minutes
  ASSERT_EQ(log.endLog(), 0);
  EXPECT_TRUE(failures.empty());
  const std::vector<std::u16string> lines = readLines(dir.path / "velk_00.log");
  ASSERT_GT(lines.size(), 11u);
  // Header and footer lines begin with the comment character.
  EXPECT_EQ(lines[0], u";velk log file");
  EXPECT_EQ(lines[1].substr(0, 10), u";Program: ");
  EXPECT_EQ(lines[2].substr(0, 9), u";Created:");
  EXPECT_EQ(lines[5], u";Log points and train events: yes");
  EXPECT_EQ(lines[6], u";Dispatcher messages: yes");
  EXPECT_EQ(lines[7], u";Installations passed under manual control: no");
  EXPECT_EQ(lines[lines.size() - 2].substr(0, 8), u";Closed:");
  EXPECT_EQ(lines.back().substr(0, 16), u";Simulation day:");
  size_t data = 0;
  for (size_t i = 9; i + 2 < lines.size(); ++i) {
    EXPECT_EQ(columns(lines[i], u'o').size(), 14u) << u8(lines[i]);
    ++data;
  }
  ASSERT_GT(data, 0u);
  // Entries only, at the times the trains entered.
  const auto atEnters = linesAt(lines, u';', u'o', enters);
  ASSERT_FALSE(atEnters.empty());
  std::vector<std::u16string> times;
  for (const auto& c : atEnters) {
    EXPECT_EQ(c[0], u"Enters");
    EXPECT_EQ(c[1], u"  0");
    EXPECT_EQ(c[13], u"N rth");
    times.push_back(c[2]);
  }
  EXPECT_EQ(times, (rec.enteredAt[{enters.x, enters.y, enters.level}]));
  const auto atLeaves = linesAt(lines, u';', u'o', leaves);
  ASSERT_FALSE(atLeaves.empty());
  for (const auto& c : atLeaves) {
    EXPECT_EQ(c[0], u"Leaves");
    EXPECT_EQ(c[13], u"B x");
  }
  EXPECT_TRUE(linesAt(lines, u';', u'o', off).empty());
  // Halts and departures at the stop (kind texts blanked where they hold the separator).
  const auto atStop = linesAt(lines, u';', u'o', stop);
  ASSERT_FALSE(atStop.empty());
  bool halts = false, departs = false;
  for (const auto& c : atStop) {
    halts |= c[0] == u"Halts at st p";
    departs |= c[0] == u"Departs fr m st p";
  }
  EXPECT_TRUE(halts);
  EXPECT_TRUE(departs);
}

TEST_F(Run, StatusEventsAndManualPassages) {
  ASSERT_EQ(log.setOptions(LogOptions{kLogStatusEvents | kLogInstallations, u',', u';'}), 0);
  ASSERT_EQ(log.startLog(dir.folder()), 0);
  // A dispatcher message of a late departure names its scheduled time.
  trains.dispatcher.settings[26] = 1;
  trains.dispatcher.post(26, 16390, 16380, 3600, 7, 0, 0, 0);
  // A train under manual control passes a switch.
  Train* t = trains.trains().front().get();
  t->flags |= kTrainManual;
  const SwitchElement& w = *inst.switches.elements().front();
  log.cellEntered(*t, CellPos{w.x - 1, w.y, w.level}, CellPos{w.x, w.y, w.level}, 8);
  t->flags &= ~kTrainManual;
  ASSERT_EQ(log.endLog(), 0);
  std::vector<std::vector<std::u16string>> rows;
  for (const std::u16string& l : readLines(dir.path / "velk_00.log")) {
    if (!l.empty() && l[0] != u';') rows.push_back(columns(l, u','));
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], u"Message");
  EXPECT_EQ(rows[0][3], u"01:00:00");
  EXPECT_EQ(rows[0][6], u"    7");
  EXPECT_NE(rows[0][13].find(u"???"), std::u16string::npos);
  EXPECT_EQ(rows[1][0], u"Passes");
  EXPECT_EQ(rows[1][13], format(u"Switch %d", w.number));
  EXPECT_NE(rows[1][12], u"    0.000");  // one cell driven under manual control
}

TEST_F(Run, FailuresEndTheLog) {
  // All hundred names taken: 680, no log.
  for (unsigned n = 0; n < 100; ++n) std::ofstream(dir.path / u8(logFileName(n))) << "x";
  EXPECT_EQ(log.startLog(dir.folder()), kLogNoFreeName);
  EXPECT_FALSE(log.logging());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].first, 680);
  test::TempDir other;
  // A folder that does not exist: 681.
  EXPECT_EQ(log.startLog(other.folder() + "missing/"), kLogNotCreated);
  EXPECT_EQ(failures.back(), (std::pair<int, int>{681, 6001}));
  EXPECT_EQ(u8(log.lastFailure()),
            "message 681: The log file could not be created: \"" + other.folder() + "missing/velk_00.log\"");
  // A write that fails ends the log with its message; the lines before stay.
  const Stop& s = inst.stops.stops().front();
  LogPoint p;
  p.x = s.x, p.y = s.y, p.level = s.level, p.name = u"P", p.flags = kLogPointEnter | kLogPointArrivals;
  ASSERT_EQ(log.create(p), 0);
  ASSERT_EQ(log.startLog(other.folder()), 0);
  {
    test::FileSizeLimit limit(test::fs::file_size(log.logPath()) + 10);
    seconds(600);
  }
  EXPECT_FALSE(log.logging());
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_TRUE(failures[2].first == kLogFlushFailed || failures[2].first == kLogShortWrite) << failures[2].first;
  EXPECT_EQ(failures[2].second, 6002);
  EXPECT_EQ(readLines(other.path / "velk_00.log")[0], u";velk log file");
}

TEST_F(Run, ClearedLayoutOrNewOptionsEndTheLog) {
  ASSERT_EQ(log.startLog(dir.folder()), 0);
  ASSERT_EQ(log.setOptions(LogOptions{kLogPoints | kLogUtf16, u',', u';'}), 0);
  EXPECT_FALSE(log.logging());
  ASSERT_EQ(log.startLog(dir.folder()), 0);
  EXPECT_EQ(test::fs::path(log.logPath()).filename(), "velk_01.log");
  world.reset();
  EXPECT_FALSE(log.logging());
  // Both files end with their footer; the second is UTF-16 with its mark.
  EXPECT_EQ(readLines(dir.path / "velk_00.log").back().substr(0, 16), u";Simulation day:");
  const std::string bytes = test::readFile(dir.path / "velk_01.log");
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xff\xfe;\0", 4));
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
}

// The clock takes a new layout's time as the program's clock owner does:
// the log of the layout that goes must end with that layout's time.
TEST_F(Run, ALogEndsWithTheTimeOfTheLayoutThatGoes) {
  struct ClockOwner : GeneralOwners {
    Clock& c;
    explicit ClockOwner(Clock& clock) : c(clock) {}
    void applyClock(const GeneralSettings& g) override { clockFromGeneral(c, g); }
  } owner{clock};
  world.setOwners(&owner);
  ASSERT_EQ(log.startLog(dir.folder()), 0);
  seconds(75);
  const std::u16string before = rec.now();
  world.reset();
  world.setOwners(nullptr);
  EXPECT_NE(rec.now(), before);  // the new layout's clock
  const std::u16string footer = readLines(dir.path / "velk_00.log").back();
  EXPECT_EQ(footer.substr(footer.size() - before.size()), before) << u8(footer);
}

}  // namespace
}  // namespace velk
