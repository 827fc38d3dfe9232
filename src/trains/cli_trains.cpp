// velk-cli commands of the trains: example (write the start example) and
// simulate (run a layout headlessly), and the train part of a dump.
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/json_text.h"
#include "base/process.h"
#include "base/utf.h"
#include "display/cli_render.h"
#include "frame/texts/texts.h"
#include "layout/layout_commands.h"
#include "layout/layout_file.h"
#include "sim/clock.h"
#include "trains/cli_context.h"
#include "trains/punctuality.h"
#include "trains/start_example.h"
#include "trains/train_drawing.h"
#include "trains/train_system.h"
#include "vehicles/vehicle_library.h"

namespace velk {

namespace {

// Resident memory of this process, from /proc.
long residentKiB() {
  // The second field of statm is the resident page count. When the file is missing or unreadable,
  // the result is 0.
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  // Pages times the page size in KiB: 1000 pages of 4096 bytes give 4000 KiB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Sixteen lower-case hex digits, zero padded, so every hash printed has the same width.
std::string hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}

// Writes a file through a temporary beside it, so that a failure leaves
// nothing behind.
bool writeText(const std::string& path, const std::string& text) {
  // The rename happens only after a full write and a successful close. A failed write, close or
  // rename removes the temporary.
  std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

// Every layout velk-cli reads or writes carries its trains, lines and
// depots (check, convert and dump included).
const bool attached = [] {
  // Runs once during static initialisation, before any command runs, so every World made later
  // carries a train system and rendering can draw its trains.
  attachTrainsToEveryWorld();
  setRenderTrainsMaker([](World& world, const std::string& programDir) -> std::shared_ptr<TrainDrawing> {
    TrainSystem* trains = trainsOf(world);
    // A world without trains yields no drawing.
    if (!trains || trains->trainCount() == 0) return nullptr;
    // The painter with a library of its own, reading the groups the trains
    // use when they are first drawn.
    struct Holder : TrainDrawing {
      // library is declared before painter, so it is built first and is alive when the painter
      // receives it. Swapping the two members would hand the painter a library that is not yet
      // built.
      Holder(TrainSystem& t, const std::string& dir) : library(dir), painter(t, library) {}
      void drawVehicles(Canvas& canvas, int x, int y, int level, int dx, int dy, VehicleLayer layer) const override {
        painter.drawVehicles(canvas, x, y, level, dx, dy, layer);
      }
      VehicleLibrary library;
      TrainPainter painter;
    };
    return std::make_shared<Holder>(*trains, programDir);
  });
  return true;
}();

// Names each collection for the state field of the dump; the standing buckets appear as
// "standing".
const char* collectionName(Collection c) {
  switch (c) {
    case Collection::None: return "none";
    case Collection::Running: return "running";
    case Collection::Bucket: return "standing";
    case Collection::Depot: return "depot";
    case Collection::Held: return "held";
    case Collection::HaltQueue: return "halt_queue";
    case Collection::DepartureQueue: return "departure_queue";
    case Collection::BufferQueue: return "buffer_stop_queue";
  }
  return "?";
}

}  // namespace

// Returns 2 on a usage error and 1 when the layout cannot be read; otherwise it prints the train
// dump.
int cliTrains(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: velk-cli trains FILE\n");
    return 2;
  }
  CliContext ctx;
  World world(ctx.texts);
  TrainSystem& s = *trainsOf(world);
  if (loadLayout(ctx, world, args[0], "trains") != 0) return 1;
  std::fputs((s.dumpJson() + "\n").c_str(), stdout);
  return 0;
}

// Builds the JSON by hand: the lines with their usage counts, the depots with their tracks, then
// one object per train in master list order.
std::string TrainSystem::dumpJson() const {
  const TrainSystem& s = *this;
  auto n = [](long long v) { return std::to_string(v); };
  std::string o = "{\n  \"lines\": [";
  bool first = true;
  for (const Line& l : s.lines.lines()) {
    LineUsage u = s.lineUsage(l.id);
    o += std::string(first ? "\n" : ",\n") + "    {\"id\": " + n(l.id) + ", \"name\": " + jsonString(l.name) +
         ", \"text\": " + jsonString(l.text) + ", \"home_trains\": " + n(u.home) +
         ", \"stored_as_home\": " + n(u.storedAsHome) + ", \"running_as_other\": " + n(u.homeRunningOther) +
         ", \"others_running_as_this\": " + n(u.othersRunningThis) + "}";
    first = false;
  }
  // An empty array closes on the same line, a filled one on its own indented line.
  o += first ? "],\n" : "\n  ],\n";
  o += "  \"depots\": [";
  first = true;
  for (const Depot& d : s.depots.depots()) {
    o += std::string(first ? "\n" : ",\n") + "    {\"id\": " + n(d.id) + ", \"name\": " + jsonString(d.name) +
         ", \"short\": " + jsonString(d.shortName) + ", \"tracks\": [";
    bool ft = true;
    for (const DepotTrack& t : d.tracks) {
      o += std::string(ft ? "" : ", ") + "{\"track\": " + n(t.number) + ", \"position\": [" + n(t.x) + ", " + n(t.y) +
           ", " + n(t.level) + "], \"direction\": " + n(t.direction) + ", \"speed\": " + n(t.speed) +
           ", \"options\": " + n(t.options) + "}";
      ft = false;
    }
    o += "]}";
    first = false;
  }
  o += first ? "],\n" : "\n  ],\n";
  o += "  \"trains\": [";
  first = true;
  for (const auto& tp : s.trains()) {
    const Train& t = *tp;
    std::u16string home, line, depot;
    s.lines.name(t.homeLine, home);
    // A train with no current line is shown as running as its home line.
    s.lines.name(t.line ? t.line : t.homeLine, line);
    s.depots.name(t.homeDepot, t.homeTrack, depot);
    // The head position is taken from the first cell entry.
    const CellEntry& h = t.cells[0];
    char flags[16];
    // The flag word is written as a hex string, such as "0x12".
    std::snprintf(flags, sizeof flags, "0x%x", t.flags);
    o += std::string(first ? "\n" : ",\n") + "    {\"line\": " + jsonString(home) + ", \"number\": " + n(t.number) +
         ", \"runs_as\": " + jsonString(line) + ", \"flags\": \"" + flags + "\", \"state\": \"" + collectionName(t.in) +
         "\", \"head\": [" + n(h.x) + ", " + n(h.y) + ", " + n(h.level) + "], \"direction\": [" + n(t.dx) + ", " +
         n(t.dy) + ", " + n(t.dz) + "], \"cells\": " + n(t.cellCount()) + ", \"vehicles\": " + n(t.vehicleCount()) +
         ", \"length\": " + n(t.length) + ", \"speed\": " + n(t.speed) + ", \"max_speed\": " + n(t.maxSpeed) +
         ", \"home_depot\": " + jsonString(depot) + "}";
    first = false;
  }
  o += first ? "]\n}" : "\n  ]\n}";
  return o;
}

// Without --loops the single start example is built. With --loops N, a field of N loops is built
// with --trains K trains per loop, K defaulting to 2.
int cliExample(const std::vector<std::string>& args) {
  std::string out;
  long long loops = 0, perLoop = 2;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool value = i + 1 < args.size();
    if (args[i] == "--out" && value) {
      out = args[++i];
    } else if (args[i] == "--loops" && value && wholeNumber(args[i + 1], loops) && loops >= 1 && loops <= 2000) {
      ++i;
    } else if (args[i] == "--trains" && value && wholeNumber(args[i + 1], perLoop) && perLoop >= 1 && perLoop <= 6) {
      ++i;
    } else {
      out.clear();
      break;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: velk-cli example --out FILE [--loops N [--trains K]]\n");
    return 2;
  }
  CliContext ctx;
  World world(ctx.texts);
  TrainSystem& trains = *trainsOf(world);
  // The fixed-seed flag is set before building, so it is part of the general settings written with
  // the layout.
  world.general.flags |= kFlagFixedSeed;
  int r =
      loops ? buildLoopField(trains, static_cast<int>(loops), static_cast<int>(perLoop), 150, 50) : buildExample(world);
  if (r != 0) {
    std::fprintf(stderr, "velk-cli example: the example could not be built\n");
    return 1;
  }
  int w = writeLayout(world, ctx.io, out);
  if (w != 0) {
    std::fprintf(stderr, "velk-cli example: %s: cannot write the layout (result %d)\n", out.c_str(), w);
    return 1;
  }
  std::printf("{\"file\":%s,\"trains\":%d,\"lines\":%d,\"depots\":%d}\n", jsonString(out).c_str(), trains.trainCount(),
              trains.lines.count(), trains.depots.count());
  return 0;
}

namespace {
// A function-local static, so the hooks exist at first use whatever order the other files' static
// initialisation runs in.
RunLogHooks& runLogHooks() {
  static RunLogHooks hooks;
  return hooks;
}
}  // namespace

void setRunLogHooks(const RunLogHooks& hooks) { runLogHooks() = hooks; }

RunAttachment& runAttachment() {
  static RunAttachment attach = nullptr;
  return attach;
}

void setRunAttachment(RunAttachment attach) { runAttachment() = attach; }

// The order matters: the clock reads the layout's general settings, the trains attach to that
// clock, and then the attachment, if one is set, receives it.
std::shared_ptr<void> startRun(World& world, TrainSystem& trains, Clock& clock) {
  clockFromGeneral(clock, world.general);
  trains.attachClock(clock);
  return runAttachment() ? runAttachment()(world, clock) : nullptr;
}

// Returns 2 on a usage error and 1 on a failure, after removing the files this run wrote. It
// returns 3 when a deadlock ended the run and 0 otherwise, printing a JSON summary.
int cliSimulate(const std::vector<std::string>& args) {
  std::string file, traceOut, eventsOut, saveOut, logDir, punctualityOut;
  long long logOptions = 1;
  long long seconds = -1, saveAt = -1, checkEvery = 0;
  bool bad = false, memory = false, stuck = false, stopWhenStuck = false;
  for (size_t i = 0; i < args.size() && !bad; ++i) {
    const std::string& a = args[i];
    const bool value = i + 1 < args.size();
    if (a == "--seconds" && value && wholeNumber(args[i + 1], seconds)) {
      ++i;
    } else if (a == "--save-at" && value && wholeNumber(args[i + 1], saveAt)) {
      ++i;
    } else if (a == "--check-every" && value && wholeNumber(args[i + 1], checkEvery)) {
      ++i;
    } else if (a == "--memory") {
      memory = true;
    } else if (a == "--stuck") {
      stuck = true;
    } else if (a == "--stop-when-stuck") {
      stopWhenStuck = true;
    } else if (a == "--trace" && value) {
      traceOut = args[++i];
    } else if (a == "--punctuality" && value) {
      punctualityOut = args[++i];
    } else if (a == "--events" && value) {
      eventsOut = args[++i];
    } else if (a == "--save" && value) {
      saveOut = args[++i];
    } else if (a == "--log" && value) {
      logDir = args[++i];
    } else if (a == "--log-options" && value && wholeNumber(args[i + 1], logOptions)) {
      ++i;
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      bad = true;
    }
  }
  // The run must last from 0 seconds to 30 days. --save-at and --save come together, the save time
  // lies within the run, the log options fit in a byte, and --log needs the start hook to be
  // registered.
  if (bad || file.empty() || seconds < 0 || seconds > 30LL * 86400 || (saveAt >= 0) != !saveOut.empty() ||
      saveAt > seconds || checkEvery < 0 || logOptions > 255 || (!logDir.empty() && !runLogHooks().start)) {
    std::fprintf(stderr,
                 "usage: velk-cli simulate FILE --seconds N [--trace OUT.csv] [--events OUT.csv] "
                 "[--save-at T --save OUT.nt3] [--check-every S] [--memory] [--log DIR [--log-options N]] "
                 "[--stuck] [--stop-when-stuck] [--punctuality OUT.csv]\n");
    return 2;
  }
  CliContext ctx;
  World world(ctx.texts);
  TrainSystem& trains = *trainsOf(world);
  if (loadLayout(ctx, world, file, "simulate") != 0) return 1;
  Clock clock;
  const std::shared_ptr<void> attached = startRun(world, trains, clock);
  trains.dispatcher.traceEvents = !eventsOut.empty();
  for (const auto& m : world.modules) m->traceStateChanges(!eventsOut.empty());
  std::string trace;
  if (!traceOut.empty()) {
    trace = "tick,train,x,y,level,speed\n";
    // Each cell step appends one CSV row with the tick, the train as line/number, the head cell
    // and the speed.
    trains.onCellStep = [&](const Train& t) {
      std::u16string name;
      trains.lines.name(t.homeLine, name);
      const CellEntry& h = t.cells[0];
      trace += std::to_string(trains.ticks()) + "," + u8(name) + "/" + std::to_string(t.number) + "," +
               std::to_string(h.x) + "," + std::to_string(h.y) + "," + std::to_string(h.level) + "," +
               std::to_string(t.speed) + "\n";
    };
  }
  // Stuck trains: every finding for the JSON; the first deadlock ends the
  // run when asked to.
  trains.recordStuck = stuck;
  // Departures at time points against their slots (--punctuality).
  std::unique_ptr<Punctuality> punctuality = punctualityOut.empty() ? nullptr : std::make_unique<Punctuality>(trains);
  bool deadlocked = false;
  if (stopWhenStuck) {
    // Only cycle findings end the run, not long waits.
    trains.onStuck = [&](const TrainSystem::StuckFinding& f) {
      if (f.cycle) deadlocked = true;
    };
  }
  clock.forceRunning(true);
  long long ticks = 0;
  // Files written so far; a failure removes them again.
  std::vector<std::string> written;
  // The log of the run: velk_NN.log in the folder.
  if (!logDir.empty()) {
    std::string error;
    // A trailing slash is added so the hook receives a folder prefix.
    if (logDir.back() != '/') logDir += '/';
    if (runLogHooks().start(world, clock, logDir, static_cast<uint32_t>(logOptions), error) != 0) {
      std::fprintf(stderr, "velk-cli simulate: %s: %s\n", logDir.c_str(), error.c_str());
      return 1;
    }
  }
  // endLog clears logDir, so after its first call any later call returns true at once. The hook's
  // end therefore runs only once, even when fail calls endLog again.
  auto endLog = [&] {
    if (logDir.empty()) return true;
    std::string path, error;
    const int r = runLogHooks().end(world, path, error);
    if (!path.empty()) written.push_back(path);
    if (r != 0) std::fprintf(stderr, "velk-cli simulate: %s: %s\n", path.c_str(), error.c_str());
    logDir.clear();
    return r == 0;
  };
  // Ends the log, then removes every file recorded in `written`, including the log file when the
  // end hook named it.
  auto fail = [&] {
    endLog();
    for (const std::string& w : written) std::remove(w.c_str());
    return 1;
  };
  for (long long s = 0; s < seconds && clock.running() && !deadlocked; ++s) {
    // The save happens at the start of second saveAt, before that second's ticks, so --save-at 0
    // writes the state as loaded with the run's clock set.
    if (s == saveAt) {
      clockToGeneral(clock, world.general);
      int w = writeLayout(world, ctx.io, saveOut);
      if (w != 0) {
        std::fprintf(stderr, "velk-cli simulate: %s: cannot write the layout (result %d)\n", saveOut.c_str(), w);
        return fail();
      }
      written.push_back(saveOut);
    }
    for (int k = 0; k < 100 && clock.running() && !deadlocked; ++k) {
      clock.clock_tick();
      ++ticks;
    }
    // Reports memory once per full simulated day, e.g. after second 86400 as day 1.
    if (memory && (s + 1) % 86400 == 0) {
      std::fprintf(stderr, "day %lld: resident %ld KiB\n", (s + 1) / 86400, residentKiB());
    }
    if (checkEvery > 0 && (s + 1) % checkEvery == 0) {
      std::string e;
      // The first non-empty message from the modules, in their order, is the one reported.
      for (const auto& m : world.modules) {
        if (e.empty()) e = m->checkInvariants();
      }
      if (!e.empty()) {
        std::fprintf(stderr, "velk-cli simulate: %s: invariant broken after %lld s: %s\n", file.c_str(), s + 1,
                     e.c_str());
        return fail();
      }
    }
  }
  // A save time equal to the run length is handled after the loop, and is skipped when a deadlock
  // ended the run early.
  if (saveAt == seconds && !deadlocked) {
    clockToGeneral(clock, world.general);
    if (int w = writeLayout(world, ctx.io, saveOut)) {
      std::fprintf(stderr, "velk-cli simulate: %s: cannot write the layout (result %d)\n", saveOut.c_str(), w);
      return fail();
    }
    written.push_back(saveOut);
  }
  if (!traceOut.empty()) {
    if (!writeText(traceOut, trace)) {
      std::fprintf(stderr, "velk-cli simulate: %s: cannot write the trace\n", traceOut.c_str());
      return fail();
    }
    written.push_back(traceOut);
  }
  if (punctuality) {
    if (!writeText(punctualityOut, punctuality->csv())) {
      std::fprintf(stderr, "velk-cli simulate: %s: cannot write the punctuality table\n", punctualityOut.c_str());
      return fail();
    }
    written.push_back(punctualityOut);
  }
  if (!eventsOut.empty()) {
    std::string ev = "tick,kind,x,y,level,number,line,home_line,key,result\n";
    // Dispatcher messages and the installations' state changes ("state"
    // rows with the change as their result text), in tick order.
    std::vector<std::pair<uint64_t, std::string>> rows;
    for (const PostedEvent& p : trains.dispatcher.trace) {
      const DispatcherMessage& m = p.message;
      rows.emplace_back(p.tick, std::to_string(p.tick) + "," + std::to_string(m.kind) + "," + std::to_string(m.x) +
                                    "," + std::to_string(m.y) + "," + std::to_string(m.level) + "," +
                                    std::to_string(m.number) + "," + std::to_string(m.line) + "," +
                                    std::to_string(m.homeLine) + "," + std::to_string(m.key) + "," +
                                    std::to_string(p.result) + "\n");
    }
    for (const auto& m : world.modules) {
      for (const auto& [tick, text] : m->stateChanges()) {
        std::string quoted;
        // Doubles quotes for CSV, so a"b is written as "a""b".
        for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        rows.emplace_back(tick, std::to_string(tick) + ",state,,,,,,,,\"" + quoted + "\"\n");
      }
    }
    // The stable sort keeps dispatcher rows before state rows at the same tick, and keeps each
    // source's own order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& r : rows) ev += r.second;
    if (!writeText(eventsOut, ev)) {
      std::fprintf(stderr, "velk-cli simulate: %s: cannot write the events\n", eventsOut.c_str());
      return fail();
    }
  }
  // The log is closed before the summary is printed; a failure to close it removes the outputs.
  if (!endLog()) return fail();
  std::string found;
  if (stuck) {
    found = ",\"stuck\":[";
    bool first = true;
    for (const TrainSystem::StuckFinding& f : trains.stuckFindings) {
      std::string names, cells;
      for (const StuckPart& p : f.trains) {
        std::u16string line;
        trains.lines.name(static_cast<uint32_t>(p.homeLine), line);
        names += std::string(names.empty() ? "" : ",") + jsonString(u8(line) + "/" + std::to_string(p.number));
        cells += std::string(cells.empty() ? "" : ",") + "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
                 std::to_string(p.level) + "]";
      }
      found += std::string(first ? "" : ",") + "{\"second\":" + std::to_string(f.second) + ",\"kind\":\"" +
               (f.cycle ? "cycle" : "long") + "\",\"trains\":[" + names + "],\"cells\":[" + cells + "]}";
      first = false;
    }
    found += "]";
  }
  // The seconds reported are ticks / 100, which falls short of --seconds when the clock stopped or
  // a deadlock ended the run early. The state hash is printed as 16 hex digits.
  std::printf("{\"seconds\":%lld,\"ticks\":%lld,\"trains\":%d,\"running\":%zu,\"events\":%zu,\"hash\":\"%s\"%s}\n",
              ticks / 100, ticks, trains.trainCount(), trains.runningCount(), trains.dispatcher.messages().size(),
              hex(trains.stateHash()).c_str(), found.c_str());
  // A run ended by a deadlock says so by its exit code.
  return deadlocked ? 3 : 0;
}

}  // namespace velk
