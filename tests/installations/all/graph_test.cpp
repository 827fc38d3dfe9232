// The graphic timetable of the start example: the places its trains halt
// at, learned in the order they pass them with the track distances, and
// the chart drawn from the passages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/utf.h"
#include "example_railway.h"
#include "installations/installations.h"
#include "trains/graphic_timetable.h"
#include "trains/train_system.h"

namespace velk {
namespace {

TEST(GraphicTimetable, LearnsTheLinesPlacesAndDrawsEveryTrain) {
  test::ExampleRailway r;
  ASSERT_TRUE(r.start());
  GraphicTimetable g(r.trains);
  const int64_t start = g.now();
  r.seconds(2 * 3600);
  // Both lines; S1 (the loop with the time point) is the one drawn here.
  const std::vector<uint32_t> lines = g.lines();
  ASSERT_EQ(lines.size(), 2u);
  const uint32_t s1 = static_cast<uint32_t>(r.trains.lines.find(u"S1"));
  ASSERT_NE(std::find(lines.begin(), lines.end(), s1), lines.end());
  const std::vector<int> order = g.lineOrder(s1);
  ASSERT_GE(order.size(), 2u);
  // The time point is one of them, by its name; every place once.
  const int halt = g.placeNamed(u"halt");
  ASSERT_GE(halt, 0);
  EXPECT_NE(std::find(order.begin(), order.end(), halt), order.end());
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  // S2 halts at its terminus, which S1 never reaches.
  const std::vector<int> branch = g.lineOrder(static_cast<uint32_t>(r.trains.lines.find(u"S2")));
  EXPECT_GE(branch.size(), 2u);
  EXPECT_EQ(std::find(branch.begin(), branch.end(), halt), branch.end());
  // Neighbouring places lie some cells apart along the track, no further
  // than once round the loop.
  for (size_t i = 1; i < order.size(); ++i) {
    const double d = g.distance(order[i - 1], order[i]);
    EXPECT_GT(d, 1.0);
    EXPECT_LT(d, 200.0);
  }
  // Every train that passes these places is drawn (the two of S1 and S2's
  // railcar, which halts at Mill too), each in pieces joining neighbouring
  // rows, in time order.
  const GraphChart c = g.chart(order, start, g.now());
  ASSERT_EQ(c.runs.size(), 3u);
  for (const GraphChart::Run& run : c.runs) {
    EXPECT_FALSE(run.label.empty());
    for (const auto& piece : run.pieces) {
      for (size_t i = 1; i < piece.size(); ++i) {
        EXPECT_LE(piece[i - 1].t, piece[i].t);
        EXPECT_LE(std::abs(piece[i].row - piece[i - 1].row), 1);
      }
    }
  }
  // A click on the middle of a run's first travel picks that run. The trains
  // of S1 travel between the rows; the railcar only passes Mill among them.
  const GraphLayout l = graphLayout(c);
  for (size_t k = 0; k < c.runs.size(); ++k) {
    bool tried = false;
    for (const auto& piece : c.runs[k].pieces) {
      for (size_t i = 1; i < piece.size() && !tried; ++i) {
        if (piece[i].row == piece[i - 1].row) continue;
        const double x = (l.xOf(c, piece[i - 1].t) + l.xOf(c, piece[i].t)) / 2;
        const double y = (l.yOf(c, piece[i - 1].row) + l.yOf(c, piece[i].row)) / 2;
        EXPECT_EQ(graphRunAt(c, l, x, y), static_cast<int>(k));
        tried = true;
      }
    }
    EXPECT_EQ(tried, c.runs[k].homeLine == s1) << "run " << k << " " << u8(c.runs[k].label);
  }
  EXPECT_EQ(graphRunAt(c, l, 1, 1), -1);
  // The drawings: the SVG names the places and the trains; the picture has
  // the trains' colours in it.
  const std::string svg = graphSvg(c, g, u"S1");
  EXPECT_NE(svg.find("<polyline"), std::string::npos);
  EXPECT_NE(svg.find(">Halt<"), std::string::npos);
  EXPECT_NE(svg.find(">S1 1<"), std::string::npos);
  // The two trains of S1 leave Halt close together: their labels stand
  // apart, not one over the other.
  struct Label {
    double x, y;
    size_t chars;
  };
  std::vector<Label> labels;
  for (size_t at = svg.find("font-size=\"11\">S1 "); at != std::string::npos;
       at = svg.find("font-size=\"11\">S1 ", at + 1)) {
    const size_t open = svg.rfind("<text x=\"", at);
    const size_t end = svg.find('<', at);
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(svg.c_str() + open, "<text x=\"%lf\" y=\"%lf\"", &x, &y), 2);
    labels.push_back({x, y, end - at - 15});
  }
  ASSERT_GE(labels.size(), 2u);
  for (size_t i = 0; i < labels.size(); ++i)
    for (size_t j = i + 1; j < labels.size(); ++j) {
      const bool rowsMeet = std::abs(labels[i].y - labels[j].y) < 11;
      const bool spansMeet = labels[i].x < labels[j].x + 7.0 * double(labels[j].chars) &&
                             labels[j].x < labels[i].x + 7.0 * double(labels[i].chars);
      EXPECT_FALSE(rowsMeet && spansMeet) << i << " " << j;
    }
  int w = 0, h = 0;
  const std::vector<uint32_t> px = graphPixels(c, g, u"S1", w, h);
  ASSERT_EQ(px.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
  // Grid, rows and texts are grey or black; the trains are coloured.
  const auto coloured = std::count_if(px.begin(), px.end(), [](uint32_t p) {
    return p != 0xFFE02020u && (((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF));
  });
  EXPECT_GT(coloured, 500);
}

TEST(GraphicTimetable, KeepsABoundedHistory) {
  test::ExampleRailway r;
  ASSERT_TRUE(r.start());
  GraphicTimetable g(r.trains);
  g.historySeconds = 3600;
  r.seconds(4 * 3600);
  ASSERT_FALSE(g.passages().empty());
  // Older passages go in batches: at most a third more than the hour holds.
  const int64_t oldest = g.passages().front().arrive;
  EXPECT_GE(oldest, g.now() - 3600 - 3600 / 3 - 600);
}

}  // namespace
}  // namespace velk

namespace velk {
int cliExample(const std::vector<std::string>& args);
int cliGraph(const std::vector<std::string>& args);
int cliSimulate(const std::vector<std::string>& args);
namespace {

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

TEST(GraphicTimetable, CliDrawsTheStartExampleAndRefusesBadInput) {
  attachInstallationsToEveryWorld();
  const std::string dir = ::testing::TempDir() + "velk-graph-" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(dir);
  testing::internal::CaptureStdout();
  ASSERT_EQ(cliExample({"--out", dir + "ex.nt3"}), 0);
  ASSERT_EQ(cliGraph({dir + "ex.nt3", "--seconds", "7200", "--out", dir + "g.svg"}), 0);
  ASSERT_EQ(cliGraph({dir + "ex.nt3", "--seconds", "7200", "--line", "S1", "--from", "00:30", "--to", "01:30", "--out",
                      dir + "g.png"}),
            0);
  ASSERT_EQ(cliGraph({dir + "ex.nt3", "--seconds", "3600", "--places", "Halt", "--out", dir + "h.svg"}), 0);
  testing::internal::GetCapturedStdout();
  const std::string svg = slurp(dir + "g.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("<polyline"), std::string::npos);
  EXPECT_NE(svg.find(">Halt<"), std::string::npos);
  EXPECT_EQ(slurp(dir + "g.png").substr(1, 3), "PNG");
  // A place or line that is not there, a bad time, both --line and
  // --places, an unknown picture kind: a message and no file.
  testing::internal::CaptureStderr();
  EXPECT_EQ(cliGraph({dir + "ex.nt3", "--seconds", "600", "--line", "X9", "--out", dir + "x.svg"}), 1);
  EXPECT_EQ(cliGraph({dir + "ex.nt3", "--seconds", "600", "--places", "Nowhere", "--out", dir + "x.svg"}), 1);
  EXPECT_EQ(cliGraph({dir + "ex.nt3", "--seconds", "600", "--from", "25:00", "--out", dir + "x.svg"}), 2);
  EXPECT_EQ(cliGraph({dir + "ex.nt3", "--seconds", "600", "--line", "S1", "--places", "Halt", "--out", dir + "x.svg"}),
            2);
  EXPECT_EQ(cliGraph({dir + "ex.nt3", "--seconds", "600", "--out", dir + "x.gif"}), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("X9"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir + "x.svg"));
  // The punctuality table of a run.
  testing::internal::CaptureStdout();
  EXPECT_EQ(cliSimulate({dir + "ex.nt3", "--seconds", "3600", "--punctuality", dir + "p.csv"}), 0);
  testing::internal::GetCapturedStdout();
  const std::string csv = slurp(dir + "p.csv");
  EXPECT_EQ(csv.rfind("line,place,slot,departed,late_s\n", 0), 0u) << csv;
  EXPECT_NE(csv.find(",Halt,"), std::string::npos) << csv;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velk
