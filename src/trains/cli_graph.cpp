// velk-cli graph: runs a layout and draws the graphic timetable of a line,
// or of the places named, as SVG or PNG.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/png_writer.h"
#include "base/utf.h"
#include "sim/clock.h"
#include "trains/cli_context.h"
#include "trains/graphic_timetable.h"
#include "trains/train_system.h"

namespace velk {

namespace {

// "HH:MM" as seconds of the day, -1 when malformed.
int clockTime(const std::string& s) {
  // The %c must not match: a third conversion means there is text after the minutes, so "07:30x"
  // fails. 24:00 is allowed as the end of the day and gives 86400.
  int h = 0, m = 0;
  char extra = 0;
  if (std::sscanf(s.c_str(), "%d:%d%c", &h, &m, &extra) != 2 || h < 0 || h > 24 || m < 0 || m > 59 ||
      (h == 24 && m != 0))
    return -1;
  return h * 3600 + m * 60;
}

// Lowers the case only on the string's side, so the tail given must be lower case: "Chart.SVG"
// ends with ".svg".
bool endsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  if (s.size() < t.size()) return false;
  std::string end = s.substr(s.size() - t.size());
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == t;
}

}  // namespace

// Returns 2 on a usage error, and 1 when the layout cannot be read, no rows are found or the chart
// cannot be written. Otherwise it returns 0 after printing a one-line JSON summary.
int cliGraph(const std::vector<std::string>& args) {
  std::string file, out, lineName, placesText, fromText, toText;
  long long seconds = -1;
  bool bad = false;
  for (size_t i = 0; i < args.size() && !bad; ++i) {
    const std::string& a = args[i];
    const bool value = i + 1 < args.size();
    // A --seconds value that is not a whole number falls through to the later branches and ends as
    // a usage error.
    if (a == "--seconds" && value && wholeNumber(args[i + 1], seconds))
      ++i;
    else if (a == "--line" && value)
      lineName = args[++i];
    else if (a == "--places" && value)
      placesText = args[++i];
    else if (a == "--from" && value)
      fromText = args[++i];
    else if (a == "--to" && value)
      toText = args[++i];
    else if (a == "--out" && value)
      out = args[++i];
    else if (file.empty() && !a.empty() && a[0] != '-')
      file = a;
    else
      bad = true;
  }
  const bool svg = endsWith(out, ".svg"), png = endsWith(out, ".png");
  // The run must last from 1 second to 30 days, and --line and --places exclude each other.
  if (bad || file.empty() || out.empty() || (!svg && !png) || seconds < 1 || seconds > 30LL * 86400 ||
      (!lineName.empty() && !placesText.empty())) {
    std::fprintf(stderr,
                 "usage: velk-cli graph FILE --seconds N [--line NAME | --places NAME,NAME,...] [--from HH:MM] "
                 "[--to HH:MM] --out OUT.svg|OUT.png\n");
    return 2;
  }
  const int from = fromText.empty() ? -1 : clockTime(fromText), to = toText.empty() ? -1 : clockTime(toText);
  if ((!fromText.empty() && from < 0) || (!toText.empty() && to < 0)) {
    std::fprintf(stderr, "velk-cli graph: a time is given as HH:MM (\"%s\")\n",
                 from < 0 ? fromText.c_str() : toText.c_str());
    return 2;
  }
  CliContext ctx;
  World world(ctx.texts);
  TrainSystem& trains = *trainsOf(world);
  if (loadLayout(ctx, world, file, "graph") != 0) return 1;
  Clock clock;
  // The modules join the run as they do for velk-cli simulate and the
  // program, so the chart shows the same run.
  const std::shared_ptr<void> attached = startRun(world, trains, clock);
  GraphicTimetable graph(trains);
  // The history kept reaches an hour beyond the length of the run.
  graph.historySeconds = seconds + 3600;
  clock.forceRunning(true);
  const int64_t start = graph.now();
  // Each simulated second is 100 clock ticks, and the loop ends early once the clock stops
  // running.
  for (long long s = 0; s < seconds && clock.running(); ++s) {
    for (int k = 0; k < 100 && clock.running(); ++k) clock.clock_tick();
  }
  const int64_t end = graph.now();
  // The rows: a line's places in the order its trains pass them, the
  // places named, or the first line that has passages.
  std::vector<int> rows;
  uint32_t line = 0;
  std::u16string title;
  if (!placesText.empty()) {
    size_t p = 0;
    // Splits at commas. Each name must match a place seen in the run, and the rows keep the order
    // given.
    while (p <= placesText.size()) {
      size_t q = placesText.find(',', p);
      if (q == std::string::npos) q = placesText.size();
      const std::string name = placesText.substr(p, q - p);
      const int k = graph.placeNamed(u16(name));
      if (k < 0) {
        std::fprintf(stderr, "velk-cli graph: %s: no train halted at or passed a place named \"%s\" in the run\n",
                     file.c_str(), name.c_str());
        return 1;
      }
      rows.push_back(k);
      p = q + 1;
    }
    title = u16(placesText);
  } else {
    if (!lineName.empty()) {
      const int32_t id = trains.lines.find(u16(lineName));
      line = id > 0 ? static_cast<uint32_t>(id) : 0;
      if (line == 0) {
        std::fprintf(stderr, "velk-cli graph: %s: the layout has no line \"%s\"\n", file.c_str(), lineName.c_str());
        return 1;
      }
    } else {
      // Without --line, the first line the graph reports is taken.
      const std::vector<uint32_t> lines = graph.lines();
      if (!lines.empty()) line = lines.front();
    }
    rows = line ? graph.lineOrder(line) : std::vector<int>();
    if (rows.empty()) {
      std::fprintf(stderr,
                   "velk-cli graph: %s: no train %s halted at a stop or time point or passed a log point in %lld s\n",
                   file.c_str(), lineName.empty() ? "" : ("of line " + lineName).c_str(), seconds);
      return 1;
    }
    trains.lines.name(line, title);
  }
  // The window: the run, or the first times of day named within it.
  auto within = [&](int secondOfDay, int64_t fallback) {
    if (secondOfDay < 0) return fallback;
    int64_t t = start / 86400 * 86400 + secondOfDay;
    if (t < start) t += 86400;
    return t;
  };
  const int64_t a = within(from, start);
  int64_t b = within(to, end);
  // A window that ends at or before its start is taken to cross midnight, as with --from 22:00
  // --to 02:00.
  if (b <= a) b += 86400;
  const GraphChart chart = graph.chart(rows, a, b);
  // The times given are appended to the title, as in "L1  06:00 - 09:00".
  title += u"  " + u16(fromText.empty() ? "" : fromText) + (fromText.empty() && toText.empty() ? u"" : u" - ") +
           u16(toText.empty() ? "" : toText);
  bool ok = false;
  std::string error;
  if (svg) {
    const std::string text = graphSvg(chart, graph, title);
    // The SVG goes through a temporary file that is renamed over the target, and the temporary is
    // removed again on any failure.
    const std::string temp = out + ".part";
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
      ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      ok = std::fclose(f) == 0 && ok;
      if (ok) ok = std::rename(temp.c_str(), out.c_str()) == 0;
      if (!ok) std::remove(temp.c_str());
    }
  } else {
    int w = 0, h = 0;
    const std::vector<uint32_t> px = graphPixels(chart, graph, title, w, h);
    ok = writePng(out, w, h, px.data(), false, &error);
  }
  if (!ok) {
    std::fprintf(stderr, "velk-cli graph: %s: cannot write the chart%s%s\n", out.c_str(), error.empty() ? "" : ": ",
                 error.c_str());
    return 1;
  }
  std::printf("{\"file\":\"%s\",\"places\":%zu,\"trains\":%zu,\"passages\":%zu}\n", out.c_str(), chart.places.size(),
              chart.runs.size(), graph.passages().size());
  return 0;
}

}  // namespace velk
