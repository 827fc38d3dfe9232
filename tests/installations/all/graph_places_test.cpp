// The graphic timetable's places on a small loop of our own: a stop named
// by the layout text beside it, a log point, a time point, and a second
// log point that bears the station's name just before its stop. The rows
// are learned in the order the train passes them and go by the names the
// user gave; a log point is a passage without a stay. Missed slots of a
// time point reach the punctuality table whatever the message settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../../trains/sim_fixture.h"
#include "base/utf.h"
#include "installations/installations.h"
#include "installations/logpoints/log_points.h"
#include "installations/texts/texts.h"
#include "trains/graphic_timetable.h"
#include "trains/graphic_timetable_font.h"
#include "trains/punctuality.h"

namespace velk {
int cliGraph(const std::vector<std::string>& args);
namespace {

constexpr int kX0 = 16000, kY0 = 16384, kW = 40, kH = 8;

// Every day, every hour at minutes 0, 20 and 40.
ScheduleBytes everyTwentyMinutes() { return {0x7F, 0, 0x80 | 23, 0, 20, 40, 0xFE, 0xFF, 0x00}; }

// A loop run clockwise by one train of line L1 that starts from a depot on
// its top side: the stop "Alder" (named by the text above it; a text
// "Yard" lies further off), the log point "Cedar" on the right side, the
// time point "Birch" on the bottom side, and the log point "Alder" two
// cells before the stop. "Dogwood" is a time point no train passes.
struct Loop {
  test::Sim s;  // made after attachInstallationsToEveryWorld: with installations, log points, texts
  Installations& inst = *installationsOf(s.world);
  uint32_t line = 0;
  Train* train = nullptr;

  // `reports`: the time points post a message for a slot missed.
  static Loop* make(bool reports = false, const char16_t* cedar = u"Cedar") {
    attachInstallationsToEveryWorld();
    return new Loop(reports, cedar);
  }
  Loop(bool reports, const char16_t* cedar) {
    using test::Sim;
    const uint16_t horizontal = Sim::form(3, kExitKeep), vertical = Sim::form(1, kExitKeep);
    for (int x = kX0 + 1; x < kX0 + kW - 1; ++x) {
      s.put(x, kY0, horizontal);
      s.put(x, kY0 + kH - 1, horizontal);
    }
    for (int y = kY0 + 1; y < kY0 + kH - 1; ++y) {
      s.put(kX0, y, vertical);
      s.put(kX0 + kW - 1, y, vertical);
    }
    s.put(kX0, kY0, Sim::form(0, 3));
    s.put(kX0 + kW - 1, kY0, Sim::form(3, 1));
    s.put(kX0 + kW - 1, kY0 + kH - 1, Sim::form(1, 2));
    s.put(kX0, kY0 + kH - 1, Sim::form(2, 0));
    s.put(kX0 + 3, kY0, Sim::form(3, kExitKeep, 11));
    s.put(kX0 + 10, kY0, Sim::form(3, kExitKeep, 6));
    s.put(kX0 + 20, kY0 + kH - 1, Sim::form(2, kExitKeep, 8));
    s.put(kX0 + 20, kY0 + 20, Sim::form(2, kExitKeep, 8));
    s.world.grid.recomputeExtent();

    Stop st;
    st.x = kX0 + 10;
    st.y = kY0;
    st.categories = 0x3FF;
    st.flags = kStopOtherGroups | kStopHasDwells;
    st.directions = 0xFF;
    st.dwells = {{30, 1}};
    EXPECT_EQ(inst.stops.create(st), 0);
    LayoutNotes& notes = *notesOf(s.world);
    notes.texts.writeText(kX0 + 9, kY0 - 1, 0, u"Alder", kTextColourDefault, kTextColourDefault);
    notes.texts.writeText(kX0 + 12, kY0 + 2, 0, u"Yard", kTextColourDefault, kTextColourDefault);
    LogPoints& log = *logPointsOf(s.world);
    EXPECT_EQ(log.create(LogPoint{kX0 + kW - 1, kY0 + 3, 0, 0xFF, kLogPointEnter, cedar}), 0);
    EXPECT_EQ(log.create(LogPoint{kX0 + 8, kY0, 0, 0xFF, kLogPointEnter, u"Alder"}), 0);
    for (const auto& [x, y, name] : {std::tuple{kX0 + 20, kY0 + kH - 1, u"Birch"}, {kX0 + 20, kY0 + 20, u"Dogwood"}}) {
      TpPlaceValues tp;
      tp.x = x;
      tp.y = y;
      tp.name = name;
      tp.rules = {1, 0, 0};
      tp.schedule = everyTwentyMinutes();
      tp.directions = 0xFF;
      tp.flags = reports ? 0u : uint32_t{kTpNoMissedEvent};
      EXPECT_EQ(inst.timePoints.createPlace(tp), 0);
    }

    line = s.line(u"L1");
    EXPECT_EQ(s.trains.createDepotTrack(kX0 + 3, kY0, 0, 1, u"D"), 0);
    const uint16_t depot = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
    DepotTrack* d = s.trains.depots.track(depot, 1);
    d->options = kTrackOnlyWithTarget;
    d->direction = directionBit(3);
    train = s.train(line, 1, depot, 1, 2, 64, 60000, 50, 80);
    EXPECT_EQ(s.trains.putOnLayout(*train, 0, 0, false), 0);
  }
};

std::vector<std::u16string> names(const GraphicTimetable& g, const std::vector<int>& rows) {
  std::vector<std::u16string> out;
  for (int r : rows) out.push_back(g.places()[static_cast<size_t>(r)].name);
  return out;
}

TEST(GraphPlaces, StopTimePointAndLogPointsAreRowsByTheirNames) {
  std::unique_ptr<Loop> loop(Loop::make());
  GraphicTimetable g(loop->s.trains);
  const int64_t start = g.now();
  loop->s.seconds(3 * 3600);
  // The log point named like the station and the stop are one place.
  const std::vector<int> order = g.lineOrder(loop->line);
  EXPECT_EQ(names(g, order), (std::vector<std::u16string>{u"Alder", u"Cedar", u"Birch"}));
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(g.places().size(), 3u);
  EXPECT_EQ(g.placeNamed(u" cedar "), order[1]);
  // The track distance from the log point before the stop to Cedar: 29
  // cells along the top, three down the side; from Cedar to Birch four
  // down and 19 along the bottom.
  EXPECT_NEAR(g.distance(order[0], order[1]), 32, 1.5);
  EXPECT_NEAR(g.distance(order[1], order[2]), 23, 1.5);
  // At Cedar the train passes (arrival = departure); at Alder it stays
  // from the log point through its dwell at the stop, one passage a visit.
  int cedar = 0, alder = 0, birch = 0;
  for (const GraphPassage& p : g.passages()) {
    if (p.depart < 0) continue;
    if (p.place == order[1]) {
      ++cedar;
      EXPECT_EQ(p.arrive, p.depart);
    } else if (p.place == order[0]) {
      ++alder;
      EXPECT_GE(p.depart - p.arrive, 30);
      EXPECT_LT(p.depart - p.arrive, 120);
    } else {
      ++birch;
    }
  }
  EXPECT_GE(cedar, 4);
  EXPECT_NEAR(alder, cedar, 1);
  EXPECT_NEAR(birch, cedar, 1);
  // The chart joins the three rows in the order the train ran them.
  const GraphChart c = g.chart(order, start, g.now());
  ASSERT_EQ(c.runs.size(), 1u);
  bool through = false;
  for (const auto& piece : c.runs[0].pieces) {
    std::vector<int> rows;
    for (const GraphChart::Point& p : piece) {
      if (rows.empty() || rows.back() != p.row) rows.push_back(p.row);
    }
    through = through || rows == std::vector<int>{0, 1, 2};
  }
  EXPECT_TRUE(through);
}

TEST(GraphPlaces, MissedSlotsAreRecordedWhateverTheMessageSettings) {
  // (time point reports missed departures, dispatcher records kind 13)
  for (const auto& [pointReports, kindRecorded] :
       {std::pair{false, uint8_t{0}}, {true, uint8_t{1}}, {true, uint8_t{0}}}) {
    SCOPED_TRACE(std::to_string(pointReports) + " " + std::to_string(kindRecorded));
    std::unique_ptr<Loop> loop(Loop::make(pointReports));
    loop->s.trains.dispatcher.settings[13] = kindRecorded;
    Punctuality pun(loop->s.trains);
    loop->s.seconds(2 * 3600);
    int missed = 0, left = 0;
    for (const SlotDeparture& d : pun.departures()) {
      EXPECT_EQ(d.slot % 1200, 0) << d.slot;
      if (d.place == u"Dogwood") {
        EXPECT_LT(d.departed, 0);
        ++missed;
      } else {
        EXPECT_EQ(d.place, u"Birch");
        EXPECT_GE(d.departed, 0);
        ++left;
      }
    }
    // Six slots in two hours (the first perhaps at the very start), each
    // once.
    EXPECT_GE(missed, 5);
    EXPECT_LE(missed, 6);
    EXPECT_GE(left, 4);
    const std::vector<Punctuality::Summary> s = pun.summary();
    const auto dog = std::find_if(s.begin(), s.end(), [](const auto& r) { return r.place == u"Dogwood"; });
    ASSERT_NE(dog, s.end());
    EXPECT_EQ(dog->missed, missed);
    EXPECT_EQ(dog->departures, 0);
  }
}

TEST(GraphPlaces, TheBitmapFontHasADistinctGlyphForEveryCharacterItCovers) {
  std::u16string covered;
  for (char16_t c = u'!'; c <= u'~'; ++c) covered += c;
  covered += u"ÄÖÜäöüßéè";
  auto glyph = [](char16_t c) {
    std::vector<uint8_t> rows;
    for (int r = 0; r < kGraphFontHeight; ++r) rows.push_back(graphGlyphRow(c, r));
    return rows;
  };
  const std::vector<uint8_t> missing = glyph(u'\u4E00'), blank = glyph(u' ');
  EXPECT_EQ(blank, std::vector<uint8_t>(kGraphFontHeight, 0));
  EXPECT_NE(missing, blank);
  std::vector<std::vector<uint8_t>> seen;
  for (char16_t c : covered) {
    const std::vector<uint8_t> g = glyph(c);
    EXPECT_NE(g, missing) << static_cast<int>(c);
    EXPECT_NE(g, blank) << static_cast<int>(c);
    EXPECT_EQ(std::find(seen.begin(), seen.end(), g), seen.end()) << "the same glyph again at " << static_cast<int>(c);
    seen.push_back(g);
    // Only small letters and a few signs reach below the baseline.
    if (std::u16string_view(u"gjpqy,").find(c) == std::u16string_view::npos) {
      EXPECT_EQ(g[7] | g[8], 0) << static_cast<int>(c);
    }
  }
}

TEST(GraphPlaces, ThePictureLettersEveryPlaceNameWhole) {
  // A log point name of 31 characters is wider than the room the chart
  // used to leave for the names.
  const std::u16string longName = u"Cedar-Junction-North-Signal-Box";
  std::unique_ptr<Loop> loop(Loop::make(false, longName.c_str()));
  GraphicTimetable g(loop->s.trains);
  const int64_t start = g.now();
  loop->s.seconds(3600);
  const std::vector<int> order = g.lineOrder(loop->line);
  ASSERT_EQ(names(g, order), (std::vector<std::u16string>{u"Alder", longName, u"Birch"}));
  const GraphChart c = g.chart(order, start, g.now());
  int w = 0, h = 0;
  const std::vector<uint32_t> px = graphPixels(c, g, u"L1", w, h);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; };
  // The picture as laid out for the widest name in the bitmap font.
  const GraphLayout l = graphLayout(c, 8.0, graphTextWidth(longName, 1), kGraphFontHeight + 3);
  ASSERT_EQ(l.width, w);
  ASSERT_EQ(l.height, h);
  // Each row's name, left of the plot, has every pixel of its glyphs.
  for (size_t i = 0; i < order.size(); ++i) {
    const int y = static_cast<int>(l.yOf(c, static_cast<int>(i)));
    const std::u16string& name = g.places()[static_cast<size_t>(order[i])].name;
    int expected = 0;
    for (char16_t ch : name)
      for (int r = 0; r < kGraphFontHeight; ++r) expected += __builtin_popcount(graphGlyphRow(ch, r));
    int black = 0;
    for (int yy = std::max(0, y - 6); yy <= std::min(h - 1, y + 8); ++yy)
      for (int x = 0; x < l.left; ++x) black += at(x, yy) == 0xFF000000u;
    EXPECT_EQ(black, expected) << u8(name);
  }
}

std::string slurp(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

TEST(GraphPlaces, CliTakesThePlacesByName) {
  std::unique_ptr<Loop> loop(Loop::make());
  const std::string dir = ::testing::TempDir() + "velk-places-" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(dir);
  const std::vector<uint8_t> bytes = loop->s.save();
  {
    FILE* f = std::fopen((dir + "loop.nt3").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(cliGraph({dir + "loop.nt3", "--seconds", "3600", "--places", "Birch, cedar,ALDER", "--out", dir + "p.svg"}),
            0);
  EXPECT_EQ(cliGraph({dir + "loop.nt3", "--seconds", "3600", "--line", "L1", "--out", dir + "l.svg"}), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\"places\":3,\"trains\":1"), std::string::npos) << out;
  // The rows in the order given, as text elements.
  const std::string svg = slurp(dir + "p.svg");
  const size_t b = svg.find(">Birch</text>"), c = svg.find(">Cedar</text>"), a = svg.find(">Alder</text>");
  ASSERT_NE(b, std::string::npos) << svg;
  ASSERT_NE(c, std::string::npos);
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(b, c);
  EXPECT_LT(c, a);
  // The line's own order starts at the station.
  const std::string line = slurp(dir + "l.svg");
  EXPECT_LT(line.find(">Alder</text>"), line.find(">Cedar</text>"));
  EXPECT_LT(line.find(">Cedar</text>"), line.find(">Birch</text>"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(cliGraph({dir + "loop.nt3", "--seconds", "600", "--places", "Alder,Dogwood", "--out", dir + "x.svg"}), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\"Dogwood\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "x.svg"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velk
