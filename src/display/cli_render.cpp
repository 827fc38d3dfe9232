// velk-cli render: draws one view of a layout into a PNG file, as an edit
// window of that kind, zoom and level shows it (without cursor or
// selection).
#include "display/cli_render.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/json_text.h"
#include "base/png_writer.h"
#include "base/process.h"
#include "base/utf.h"
#include "display/background.h"
#include "display/draw_settings.h"
#include "display/views.h"
#include "frame/options/ini_file.h"
#include "frame/options/options.h"
#include "frame/texts/texts.h"
#include "layout/grid.h"
#include "layout/layout_commands.h"
#include "layout/layout_file.h"
#include "sim/clock.h"
#include "vehicles/graphics.h"

namespace velk {

namespace {

// A function-local static is built on its first call, so a maker registered through
// setRenderTrainsMaker is kept however early it is set. It stays empty until something registers
// one, and then cliRender draws the track without trains.
RenderTrainsMaker& trainsMaker() {
  static RenderTrainsMaker maker;
  return maker;
}

// Holds the animation maker in the same way; while it is empty, --anim-steps only redraws the view
// without animations.
RenderAnimationsMaker& animationsMaker() {
  static RenderAnimationsMaker maker;
  return maker;
}

constexpr const char* kUsage =
    "usage: velk-cli render FILE --out OUT.png [--kind N|A|K] [--zoom Z] [--level L] [--origin X,Y] [--size WxH] "
    "[--time DAY,HH:MM] [--landscape 0|1] [--anim-steps N [--anim-seed S]]\n";

// originGiven and timeGiven record whether the command line overrides the view origin and clock
// saved in the layout; without them the layout's own values are used.
struct RenderArgs {
  std::string file, out;
  ViewKind kind = ViewKind::Track;
  char kindLetter = 'N';
  int zoom = 1, level = 0;
  bool originGiven = false;
  int originX = 0, originY = 0;
  int width = 1024, height = 768;
  bool timeGiven = false;
  int day = 1, hour = 0, minute = 0;
  int landscape = -1;  // -1: the saved setting
  int animSteps = 0;   // 50 ms animation steps run before drawing
  int animSeed = 1;
};

// A whole decimal number (optionally negative); false for anything else.
bool number(const std::string& s, int& out) {
  // At most nine characters, so atoi cannot overflow an int: "-99999999" and "999999999" both fit.
  // A lone "-", a leading "+" or any other sign is rejected; "007" gives 7.
  if (s.empty() || s.size() > 9) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  out = std::atoi(s.c_str());
  return true;
}

// Splits at the first separator only: "12,34" gives 12 and 34, while "1,2,3" fails because "2,3"
// is not a number.
bool pair(const std::string& s, char sep, int& a, int& b) {
  const size_t p = s.find(sep);
  return p != std::string::npos && number(s.substr(0, p), a) && number(s.substr(p + 1), b);
}

// Returns an error text, empty when the arguments are good.
std::string parse(const std::vector<std::string>& args, RenderArgs& r) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the option's value by advancing i, so the outer loop skips that value; false when the
    // option is the last argument.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--out") {
      if (!value(r.out) || r.out.empty()) return "--out needs a file name";
    } else if (a == "--kind") {
      if (!value(v) || v.size() != 1 || (v[0] != 'N' && v[0] != 'A' && v[0] != 'K')) return "--kind must be N, A or K";
      r.kindLetter = v[0];
      // N, A and K map to track view, overview and map view; the letter itself is kept for the
      // JSON report.
      r.kind = v[0] == 'N' ? ViewKind::Track : v[0] == 'A' ? ViewKind::Overview : ViewKind::Map;
    } else if (a == "--zoom") {
      if (!value(v) || !number(v, r.zoom)) return "--zoom needs a number";
    } else if (a == "--level") {
      // Levels run from 0 at the top down to kLevelLowest; the message names -4 as that lowest
      // level.
      if (!value(v) || !number(v, r.level) || r.level > 0 || r.level < kLevelLowest) return "--level must be 0 to -4";
    } else if (a == "--origin") {
      if (!value(v) || !pair(v, ',', r.originX, r.originY) || r.originX < 0 || r.originY < 0 || r.originX > kGridMax ||
          r.originY > kGridMax)
        return "--origin must be X,Y with cells 0 to 32767";
      r.originGiven = true;
    } else if (a == "--size") {
      if (!value(v) || !pair(v, 'x', r.width, r.height) || r.width < 1 || r.height < 1 || r.width > 16384 ||
          r.height > 16384)
        return "--size must be WxH with 1 to 16384 pixels each";
    } else if (a == "--time") {
      int hm = 0;
      if (!value(v)) return "--time needs DAY,HH:MM";
      const size_t c = v.find(',');
      // Besides the ranges, the part after the comma must be exactly five characters, so "3,09:05"
      // passes and "3,9:05" fails.
      if (c == std::string::npos || !number(v.substr(0, c), r.day) || !pair(v.substr(c + 1), ':', r.hour, hm) ||
          r.day < 1 || r.day > 7 || r.hour < 0 || r.hour > 23 || hm < 0 || hm > 59 || v.size() - c - 1 != 5)
        return "--time must be DAY,HH:MM with day 1 to 7";
      r.minute = hm;
      r.timeGiven = true;
    } else if (a == "--landscape") {
      if (!value(v) || (v != "0" && v != "1")) return "--landscape must be 0 or 1";
      // Overwrites the default -1 (use the saved setting) with 0 or 1.
      r.landscape = v == "1";
    } else if (a == "--anim-steps") {
      if (!value(v) || !number(v, r.animSteps) || r.animSteps < 0 || r.animSteps > 1000000)
        return "--anim-steps must be 0 to 1000000";
    } else if (a == "--anim-seed") {
      if (!value(v) || !number(v, r.animSeed) || r.animSeed < 0) return "--anim-seed must be a number from 0";
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else if (r.file.empty()) {
      r.file = a;
    } else {
      return "more than one layout file given";
    }
  }
  if (r.file.empty()) return "no layout file given";
  if (r.out.empty()) return "--out is required";
  // The zoom is checked only after the loop, because the allowed zooms depend on --kind, which may
  // come after --zoom.
  if (!validZoom(r.kind, r.zoom)) {
    return r.kind == ViewKind::Track      ? "--zoom of a track view must be 1, 2, 4, 6 or 8"
           : r.kind == ViewKind::Overview ? "--zoom of an overview must be 1, 2, 4 or 8"
                                          : "--zoom of a map view must be 1, 2, 4, 8, 16, 32 or 64";
  }
  return {};
}

// The options of the program directory's options file, or the defaults.
Options programOptions(const std::string& dir) {
  // Reads into a copy, so a file that fails partway through leaves the defaults whole. The options
  // are taken only when the file loads with result 0 and reads with kOptionsOk.
  Options o;
  IniFile ini;
  if (IniFile::load(u16(dir + "velk.ini"), ini) == 0) {
    Options read = o;
    if (read.read(ini) == kOptionsOk) o = read;
  }
  return o;
}

}  // namespace

// Each setter replaces the maker held in its function-local static.
void setRenderTrainsMaker(RenderTrainsMaker maker) { trainsMaker() = std::move(maker); }
void setRenderAnimationsMaker(RenderAnimationsMaker maker) { animationsMaker() = std::move(maker); }

int cliRender(const std::vector<std::string>& args) {
  RenderArgs r;
  // Bad arguments end with exit code 2 and the usage text; every later failure ends with 1.
  if (std::string err = parse(args, r); !err.empty()) {
    std::fprintf(stderr, "velk-cli render: %s\n%s", err.c_str(), kUsage);
    return 2;
  }
  // Has a trailing slash because file names such as velk.ini are appended to it directly.
  const std::string dir = executableDirectory() + "/";
  Texts texts;
  texts.loadLanguageFile(u"velk.lng", LanguageKind::Primary, u16(dir));
  texts.loadLanguageFile(u"velk.lnv", LanguageKind::Secondary, u16(dir));
  PathDirs dirs;
  dirs.dirs[kPathProgram] = executableDirectory();
  dirs.dirs[kPathLayouts] = std::string(1, '.');
  FileSlots slots;
  LayoutFileSettings fileSettings;
  LayoutIo io{slots, dirs, fileSettings};
  World world(texts);
  LoadReport report;
  // Results 0 and 6 both go on to drawing. Any other result is reported with its number, and with
  // its message text when openResultMessage gives a message number.
  const int loaded = readLayout(world, io, r.file, report);
  if (loaded != 0 && loaded != 6) {
    const ResultMessage m = openResultMessage(loaded);
    std::fprintf(stderr, "%s: cannot read the layout (result %d%s%s)\n", r.file.c_str(), loaded, m.number ? ": " : "",
                 m.number ? u8(texts.text(uint32_t(m.text))).c_str() : "");
    return 1;
  }

  GraphicSetTable graphics;
  std::vector<GraphicsProblem> problems;
  // Track views need the pictures up to their zoom; the other kinds none.
  for (int z : {1, 2, 4}) {
    // Other view kinds break out at once and load no pictures. A track view loads zoom 1, then 2
    // and 4 only while they do not exceed its zoom: zoom 6 loads all three, zoom 2 loads 1 and 2.
    // Only a failure at zoom 1 stops the render; later failures are only collected in problems.
    if (r.kind != ViewKind::Track || (z > r.zoom && z > 1)) break;
    const int g = loadMainGraphics(dir, z, graphics, problems);
    if (g != 0 && z == 1) {
      std::fprintf(stderr, "%s: the graphic packs of zoom 1 cannot be read (pack %d)\n", dir.c_str(), g);
      return 1;
    }
  }

  const Options options = programOptions(dir);
  const GeneralSettings& g = world.general;
  Clock clock;
  // Values out of range in the layout fall back to day 1 and 0 hours, minutes and seconds. --time
  // replaces them and sets the seconds to 0.
  clock.day_of_week = uint8_t(g.weekday >= 1 && g.weekday <= 7 ? g.weekday : 1);
  clock.hours = uint8_t(g.hour < 24 ? g.hour : 0);
  clock.minutes = uint8_t(g.minute < 60 ? g.minute : 0);
  if (r.timeGiven) {
    clock.day_of_week = uint8_t(r.day);
    clock.hours = uint8_t(r.hour);
    clock.minutes = uint8_t(r.minute);
    clock.seconds = 0;
  } else {
    clock.seconds = uint8_t(g.second < 60 ? g.second : 0);
  }
  // The layout's two day/night flags map onto the clock's own flag bits, which applyClock later
  // turns into shading and grey below ground.
  clock.dayNight.flags = ((g.flags & kFlagDayNight) ? uint32_t(DayNight::kSimulated) : 0u) |
                         ((g.flags & kFlagDayNight2) ? uint32_t(DayNight::kOption2) : 0u);
  clock.dayNight.dawn = g.dawnBegins;
  clock.dayNight.day = g.dayBegins;
  clock.dayNight.dusk = g.duskBegins;
  clock.dayNight.night = g.nightBegins;
  // Runs after the time and the phase starts are set and before applyClock reads clock.dayNight,
  // so the settings see a state that matches this time.
  clock.day_night_step();

  Display display(world.grid, graphics);
  DrawSettings& s = display.settings;
  applyOptions(s, options);
  applyClock(s, clock);

  // The background picture, when the layout shows one: read from the
  // layout's own folder by its file name only, whatever folder the layout
  // names.
  if ((g.flags & kFlagBackground) && !world.backgroundPicture.empty()) {
    std::string name = u8(world.backgroundPicture);
    // Only the file name is kept, so "maps\bg.bmp" and "maps/bg.bmp" both become "bg.bmp". It is
    // joined to the layout path up to its last '/'. A layout given without any '/' has its picture
    // read from the working directory.
    const size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    const size_t slash = r.file.rfind('/');
    const std::string path = (slash == std::string::npos ? std::string() : r.file.substr(0, slash + 1)) + name;
    std::string why;
    BackgroundPicture& b = s.background;
    // Empty, "." and ".." are refused so the path cannot name a folder. In that case why stays
    // empty and the message reads "bad name".
    if (!name.empty() && name != "." && name != ".." && loadBackgroundBitmap(path, b, &why)) {
      b.on = true;
      // The placement stored in the layout is clamped to the grid before it reaches the drawing.
      b.cellX = int(std::min<uint32_t>(g.background[0], kGridMax));
      b.cellY = int(std::min<uint32_t>(g.background[1], kGridMax));
      b.cellsWide = int(std::min<uint32_t>(g.background[2], kGridMax + 1));
      b.cellsHigh = int(std::min<uint32_t>(g.background[3], kGridMax + 1));
    } else {
      std::fprintf(stderr, "%s: background picture not drawn: %s\n", path.c_str(),
                   why.empty() ? "bad name" : why.c_str());
    }
  }

  // The layout's trains on their cells.
  std::shared_ptr<TrainDrawing> trains;
  // The shared pointer lives until cliRender returns, and the display is given only the raw
  // pointer, so the train drawing stays valid for every redraw below.
  if (trainsMaker()) trains = trainsMaker()(world, dir);
  display.setTrainDrawing(trains.get());

  display.openView(0, r.kind, r.zoom);
  View& v = *display.view(0);
  v.level = r.level;
  v.landscape = r.landscape != 0;  // shown unless switched off
  // An origin from the command line wins; otherwise the layout's saved origin is used, clamped to
  // kGridMax.
  v.originX = r.originGiven ? r.originX : int(std::min<uint32_t>(g.viewOriginX, kGridMax));
  v.originY = r.originGiven ? r.originY : int(std::min<uint32_t>(g.viewOriginY, kGridMax));
  // With no animation steps nothing redraws the view before the PNG is written, so the pixels
  // written are the ones this call leaves in the buffer.
  if (display.ResizeViewBuffers(0, r.width, r.height, r.animSteps == 0) != 0) {
    std::fprintf(stderr, "%s: not enough memory for a %dx%d picture\n", r.out.c_str(), r.width, r.height);
    return 1;
  }
  // The animations of the view, run for the steps asked for, then the view.
  std::shared_ptr<CellObjects> animations;
  // The animations are registered with the display and kept alive by this pointer, and then every
  // view is redrawn so the frames they set show up in the picture.
  if (r.animSteps > 0) {
    if (animationsMaker())
      animations = animationsMaker()(display, world, graphics, dir, r.animSteps, uint64_t(r.animSeed));
    if (animations) display.addCellObjects(animations.get());
    display.RedrawAllViews(kRedrawEveryView);
  }
  std::string err;
  if (!writePng(r.out, v.width, v.height, v.pixels.data(), false, &err)) {
    std::fprintf(stderr, "%s: cannot write the picture: %s\n", r.out.c_str(), err.c_str());
    return 1;
  }
  // Reports what was drawn as one JSON line on standard output. light is 0 when shading is off,
  // and the time is the clock actually used.
  std::printf(
      "{\"out\": %s, \"width\": %d, \"height\": %d, \"kind\": \"%c\", \"zoom\": %d, \"level\": %d, "
      "\"origin\": [%d, %d], \"time\": \"%d,%02d:%02d\", \"light\": %u, \"landscape\": %d, \"anim_steps\": %d}\n",
      jsonString(r.out).c_str(), v.width, v.height, r.kindLetter, r.zoom, r.level, v.originX, v.originY,
      clock.day_of_week, clock.hours, clock.minutes, s.shading ? s.light.flags : 0u, v.landscape ? 1 : 0, r.animSteps);
  return 0;
}

}  // namespace velk
