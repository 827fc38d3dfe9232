// velk-cli commands for layout files: check, convert, dump.
#include <cstdio>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/json_text.h"
#include "base/process.h"
#include "base/utf.h"
#include "frame/texts/texts.h"
#include "layout/layout_commands.h"
#include "layout/layout_file.h"

namespace velk {

namespace {

// The program's texts from its language files beside the executable.
struct CliContext {
  // Both language files are loaded from the executable's folder, so printed messages use the
  // program's own texts. The layout folder is set to "." so that it is the folder the command runs
  // in.
  CliContext() {
    std::u16string dir = u16(executableDirectory());
    texts.loadLanguageFile(u"velk.lng", LanguageKind::Primary, dir);
    texts.loadLanguageFile(u"velk.lnv", LanguageKind::Secondary, dir);
    dirs.dirs[kPathProgram] = executableDirectory();
    dirs.dirs[kPathLayouts] = ".";
  }
  Texts texts;
  PathDirs dirs;
  FileSlots slots;
  LayoutFileSettings settings;
  // This member is declared after slots, dirs and settings because members are built in
  // declaration order, so those three already exist when io is built from them.
  LayoutIo io{slots, dirs, settings};
};

// Prints the message the program shows for a load result; true when the
// layout loaded cleanly.
bool reportLoad(const TextSource& texts, int result) {
  // openResultMessage maps a load result to a message; a message number of 0 means there is
  // nothing to report, and only that case counts as a clean load.
  ResultMessage m = openResultMessage(result);
  if (!m.number) {
    std::printf("result 0: loaded\n");
    return true;
  }
  // The line shows the raw result code, whether the program treats it as a warning or an error,
  // and the message number and text.
  std::printf("result %d: %s %d: %s\n", result, m.warning ? "warning" : "error", m.number,
              u8(texts.text(static_cast<uint32_t>(m.text))).c_str());
  return false;
}

// Loads the file and prints what the load changed: converted structures and trains, refused
// embedded files, and the repair warning. It returns readLayout's result unchanged for the caller
// to judge.
int load(CliContext& ctx, World& world, const std::string& file) {
  LoadReport report;
  int r = readLayout(world, ctx.io, file, report);
  if (report.converted || report.trainsChanged) {
    std::printf("converted structures: %d, changed trains: %d\n", report.converted, report.trainsChanged);
  }
  if (report.refused) std::printf("embedded files not extracted: %d\n", report.refused);
  // What the load repaired, as the program's warning after opening says it.
  if ((r == 0 || r == 6) && !world.file.repairs.empty()) {
    std::printf("warning 297: %s\n", u8(repairText(ctx.texts, world.file.repairs)).c_str());
  }
  return r;
}

// Formats a grid position as a JSON array in the order x, y, level, e.g. [12, -3, 0].
std::string jsonPos(const GridPos& p) {
  return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.level) + "]";
}

}  // namespace

// Exit codes: 2 for wrong usage, 0 only when the load produced no message at all, and 1 otherwise.
// A result that shows a warning therefore still exits with 1.
int cliCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: velk-cli check FILE\n");
    return 2;
  }
  CliContext ctx;
  World world(ctx.texts);
  int r = load(ctx, world, args[0]);
  return reportLoad(ctx.texts, r) ? 0 : 1;
}

// Conversion goes on after results 0 and 6. The exit code is 0 only when writeLayout returns 0; a
// save result with a message is printed before exiting with 1.
int cliConvert(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: velk-cli convert IN OUT\n");
    return 2;
  }
  CliContext ctx;
  World world(ctx.texts);
  int r = load(ctx, world, args[0]);
  if (r != 0 && r != 6) {
    reportLoad(ctx.texts, r);
    return 1;
  }
  int w = writeLayout(world, ctx.io, args[1]);
  ResultMessage m = saveResultMessage(w);
  if (m.number) {
    std::printf("result %d: %s %d: %s\n", w, m.warning ? "warning" : "error", m.number,
                u8(ctx.texts.text(static_cast<uint32_t>(m.text))).c_str());
  }
  return w == 0 ? 0 : 1;
}

// "--cells" may appear anywhere among the arguments, but exactly one other argument must name the
// file. For "dump a b" the second name clears file, so the usage line is printed and the command
// exits with 2.
int cliDump(const std::vector<std::string>& args) {
  std::string file;
  bool cells = false;
  for (const std::string& a : args) {
    if (a == "--cells") {
      cells = true;
    } else if (file.empty()) {
      file = a;
    } else {
      file.clear();
      break;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: velk-cli dump FILE [--cells]\n");
    return 2;
  }
  CliContext ctx;
  World world(ctx.texts);
  LoadReport report;
  // readLayout is called directly rather than through load, so the conversion and repair lines are
  // not printed and a successful dump writes only JSON to stdout.
  int r = readLayout(world, ctx.io, file, report);
  if (r != 0 && r != 6) {
    reportLoad(ctx.texts, r);
    return 1;
  }
  const GeneralSettings& g = world.general;
  std::string o = "{\n";
  o += "  \"file_version\": " + std::to_string(world.file.version) + ",\n";
  o += "  \"general\": {\n";
  o += "    \"view_origin\": [" + std::to_string(g.viewOriginX) + ", " + std::to_string(g.viewOriginY) + "],\n";
  o += "    \"view_cursor\": " + jsonPos(g.viewCursor) + ",\n";
  o += "    \"position_200\": " + jsonPos(g.position200) + ",\n";
  o += "    \"marked_area\": [" + jsonPos(g.markFirst) + ", " + jsonPos(g.markSecond) + "],\n";
  o += "    \"position_203\": [" + std::to_string(g.position203x) + ", " + std::to_string(g.position203y) + "],\n";
  o += "    \"speed_step\": " + std::to_string(g.speedStep) + ",\n";
  o += "    \"clock\": {\"weekday\": " + std::to_string(g.weekday) + ", \"hour\": " + std::to_string(g.hour) +
       ", \"minute\": " + std::to_string(g.minute) + ", \"second\": " + std::to_string(g.second) +
       ", \"milliseconds\": " + std::to_string(g.milliseconds) + ", \"day_count\": " + std::to_string(g.dayCount) +
       "},\n";
  o += "    \"alarm\": {\"minute\": " + std::to_string(g.alarmMinute) + ", \"hour\": " + std::to_string(g.alarmHour) +
       ", \"weekday\": " + std::to_string(g.alarmWeekday) + ", \"repeat\": " + std::to_string(g.alarmRepeat) + "},\n";
  o += "    \"flags\": " + std::to_string(g.flags) + ",\n";
  o += "    \"random_seed\": " + std::to_string(g.randomSeed) + ",\n";
  o += "    \"scale\": " + std::to_string(g.scale) + ",\n";
  o += "    \"background\": [";
  for (int i = 0; i < 6; ++i) o += std::to_string(g.background[i]) + (i < 5 ? ", " : "");
  // The background mode is printed as a single character.
  o += "],\n    \"background_mode\": \"" + std::string(1, static_cast<char>(g.backgroundMode)) + "\",\n";
  // A time packs hours in the high byte and minutes in the low byte, e.g. 0x061E becomes "06:30".
  auto hm = [](uint16_t t) { return format(u"%02u:%02u", t >> 8, t & 0xFF); };
  o += "    \"day_night\": {\"dawn\": " + jsonString(hm(g.dawnBegins)) + ", \"day\": " + jsonString(hm(g.dayBegins)) +
       ", \"dusk\": " + jsonString(hm(g.duskBegins)) + ", \"night\": " + jsonString(hm(g.nightBegins)) + "},\n";
  // Empty entries are skipped, and each kept entry is printed as [index, text] so its slot number
  // survives. For example, {"", "x"} prints [[1, "x"]].
  auto list = [&](const char* name, const std::vector<std::u16string>& l) {
    o += std::string("    \"") + name + "\": [";
    bool first = true;
    for (size_t i = 0; i < l.size(); ++i) {
      if (l[i].empty()) continue;
      o += (first ? "" : ", ") + std::string("[") + std::to_string(i) + ", " + jsonString(l[i]) + "]";
      first = false;
    }
    o += "],\n";
  };
  list("vehicle_graphics", g.vehicleGraphics);
  list("symbol_sets", g.symbolSets);
  list("extra_graphics", g.extraGraphics);
  list("picture_files", g.pictureFiles);
  o += "    \"title\": " + jsonString(g.title) + ",\n";
  o += "    \"author\": " + jsonString(g.author) + ",\n";
  o += "    \"description\": " + jsonString(g.description) + ",\n";
  // Only the presence of a protection code is shown; the code itself is not printed.
  o += std::string("    \"protected\": ") + (world.file.protectionCode.empty() ? "false" : "true") + "\n  },\n";
  o += "  \"named_positions\": [";
  bool first = true;
  for (size_t i = 0; i < g.positions.size(); ++i) {
    const NamedPosition& p = g.positions[i];
    // Positions equal to a default NamedPosition are skipped, but each printed entry keeps its
    // original index.
    if (p == NamedPosition()) continue;
    o += std::string(first ? "\n" : ",\n") + "    {\"index\": " + std::to_string(i) +
         ", \"position\": " + jsonPos(p.pos) + ", \"time\": " + std::to_string(p.time) +
         ", \"name\": " + jsonString(p.name) + "}";
    first = false;
  }
  // With no entries the array closes on the same line as "[]"; otherwise it closes on its own
  // indented line.
  o += first ? "],\n" : "\n  ],\n";
  const GridExtent& e = world.grid.extent();
  if (e.empty()) {
    o += "  \"extent\": null,\n";
  } else {
    o += "  \"extent\": {\"min\": " + jsonPos({e.minX, e.minY, e.minLevel}) +
         ", \"max\": " + jsonPos({e.maxX, e.maxY, e.maxLevel}) + "},\n";
  }
  o += "  \"block_count\": " + std::to_string(world.grid.blockCount()) + ",\n";
  size_t nonEmpty = 0;
  std::string cellList;
  // Non-empty cells are counted even without --cells. A block's cell i lies at x0 + (i & 31), y0 +
  // (i >> 5), which is rows of 32 cells; e.g. i = 70 gives x0 + 6, y0 + 2.
  world.grid.forEachBlockInFileOrder([&](const TrackGrid::BlockRef& b) {
    for (int i = 0; i < kBlockCells; ++i) {
      if (b.cells[i] == kCellEmpty) continue;
      ++nonEmpty;
      if (cells) {
        cellList += std::string(cellList.empty() ? "\n" : ",\n") + "    [" + std::to_string(b.x0 + (i & 31)) + ", " +
                    std::to_string(b.y0 + (i >> 5)) + ", " + std::to_string(b.level) + ", " +
                    std::to_string(b.cells[i]) + "]";
      }
    }
  });
  o += "  \"cell_count\": " + std::to_string(nonEmpty) + ",\n";
  o += "  \"sections\": {";
  first = true;
  for (const LayoutSection& s : world.sections()) {
    // Sections without a tag or without a counting function are left out.
    if (s.tag.empty() || !s.count) continue;
    o += std::string(first ? "" : ", ") + "\"" + s.tag + "\": " + std::to_string(s.count(world));
    first = false;
  }
  o += "}";
  // What the modules hold (the trains, lines and depots).
  for (const auto& m : world.modules) {
    // Modules without a dump name add nothing to the output.
    if (!m->dumpName()) continue;
    std::string json = m->dumpJson();
    // Indents each inner line of the module's JSON by two spaces. The search restarts at p + 3,
    // just past the inserted "\n  ", so the same newline is not found again.
    for (size_t p = json.find('\n'); p != std::string::npos; p = json.find('\n', p + 3)) json.replace(p, 1, "\n  ");
    o += std::string(",\n  \"") + m->dumpName() + "\": " + json;
  }
  // The cell list comes last; with no cells it closes as "[]".
  if (cells) o += ",\n  \"cells\": [" + cellList + (cellList.empty() ? "]" : "\n  ]");
  o += "\n}\n";
  std::fputs(o.c_str(), stdout);
  return 0;
}

}  // namespace velk
