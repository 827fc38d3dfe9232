// velk-cli commands of the exports and the drawing-command import:
// export-picture, export-list and import. A failure prints the message the
// program shows and writes no file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/json_text.h"
#include "edit/edit_log.h"
#include "frame/options/options.h"
#include "installations/texts/texts.h"
#include "interchange/export_file.h"
#include "interchange/list_export.h"
#include "interchange/picture_export.h"
#include "interchange/vxa_import.h"
#include "layout/file_io.h"
#include "trains/cli_context.h"
#include "trains/train_system.h"

namespace velk {

namespace {

// Each pair is a message number with the text number passed with it to printMessage.
constexpr int kMessageMissingFile = 102, kTextMissingFile = 11107;
constexpr int kMessageNoTables = 251, kTextNoTables = 11129;

// "--key value" pairs after the first argument; false on anything else.
bool options(const std::vector<std::string>& args, std::vector<std::pair<std::string, std::string*>> keys) {
  // Pairs start at index 1 because args[0] is the input file; a key with no value after it, or a
  // key not in keys, fails the whole parse, and a repeated key keeps its last value.
  for (size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return false;
    bool known = false;
    for (auto& [name, value] : keys) {
      if (args[i] == name) {
        *value = args[i + 1];
        known = true;
      }
    }
    if (!known) return false;
  }
  return true;
}

bool wholeNumber(const std::string& s, int base, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtoll(s.c_str(), &end, base);
  // The whole string must be consumed and the value lie in 0..0xFFFFFFFF; "12x" stops at x and
  // fails, and a negative or saturated strtoll result fails the range test.
  return *end == 0 && out >= 0 && out <= 0xFFFFFFFFll;
}

void printMessage(const char* command, const CliContext& ctx, int number, int text, const std::string& subject = {}) {
  std::string t = u8(ctx.texts.text(static_cast<uint32_t>(text)));
  // The subject is appended directly after the text, with no blank between.
  std::fprintf(stderr, "velk-cli %s: message %d: %s%s\n", command, number, t.c_str(), subject.c_str());
}

// Warnings are printed and the import goes on, as with the continue button.
struct CliImportHost : VxaHost {
  explicit CliImportHost(const TextSource& t) : texts(t) {}
  void error(const VxaMessage& m) override {
    // Errors only go to stderr as message 700; whether the import stops is left to the importer.
    std::fprintf(stderr, "velk-cli import: message 700: %s\n", u8(vxaMessageText(texts, m)).c_str());
  }
  VxaAnswer warning(const VxaMessage& m) override {
    std::fprintf(stderr, "velk-cli import: warning 701: %s\n", u8(vxaMessageText(texts, m)).c_str());
    // Always answering Continue keeps a warning from stopping an unattended run.
    return VxaAnswer::Continue;
  }
  int placeText(int x, int y, int level, const std::u16string& text) override {
    // Without notes nothing is written and 2 is returned; a writeText result of 11 becomes 1, any
    // other result 0.
    if (!notes) return 2;
    return notes->texts.writeText(x, y, level, text, kTextColourDefault, kTextColourDefault) == 11 ? 1 : 0;
  }
  int placeInfoPoint(int x, int y, int level, const std::u16string& text) override {
    if (!notes) return 2;
    return notes->info.set(x, y, level, text) == 11 ? 1 : 0;
  }
  const TextSource& texts;
  LayoutNotes* notes = nullptr;
};

// The file name and the closing quotation mark that follow text 11107.
std::string quotedEnd(const std::string& name) {
  std::string s;
  s.reserve(name.size() + 1);
  s.append(name);
  s.push_back('"');
  return s;
}

}  // namespace

int cliExportPicture(const std::vector<std::string>& args) {
  // Scale and mode default to 1 when their options are absent.
  std::string out, scaleText = "1", modeText = "1";
  long long scale = 0, mode = 0;
  if (args.empty() || !options(args, {{"--out", &out}, {"--scale", &scaleText}, {"--mode", &modeText}}) ||
      out.empty() || !wholeNumber(scaleText, 10, scale) || !validPictureScale(int(scale)) ||
      !wholeNumber(modeText, 10, mode) || !validPictureMode(int(mode))) {
    std::fprintf(stderr,
                 "usage: velk-cli export-picture FILE --out OUT.pcx|OUT.bmp|OUT.png [--scale 1|2|4|8|16] "
                 "[--mode 1|5|2|6|10|14]\n");
    // Exit code 2 marks a usage error, 1 a failed command and 0 success, in all three commands.
    return 2;
  }
  CliContext ctx;
  World world(ctx.texts);
  if (loadLayout(ctx, world, args[0], "export-picture") != 0) return 1;
  const PictureArea area = pictureArea(world.grid, world.general);
  // An empty area writes no file and ends with 1.
  if (area.empty()) {
    std::fprintf(stderr, "velk-cli export-picture: the track grid is empty; nothing is written\n");
    return 1;
  }
  Palette palette{};
  // Only the first 185 palette entries are filled from defaultColour; the rest keep their zero
  // value.
  for (int i = 0; i < 185; ++i) palette[size_t(i)] = defaultColour(i);
  const int r = exportPicture(world.grid, area, int(scale), int(mode), palette, out);
  if (r != 0) {
    const ExportMessage m = pictureExportMessage(r);
    printMessage("export-picture", ctx, m.message, m.text);
    return 1;
  }
  // Width and height are the area span divided by the scale, plus one: x1 0, x2 99 and scale 2
  // give width 50.
  std::printf("{\"out\": %s, \"width\": %d, \"height\": %d, \"area\": [%d, %d, %d, %d]}\n", jsonString(out).c_str(),
              (area.x2 - area.x1) / int(scale) + 1, (area.y2 - area.y1) / int(scale) + 1, area.x1, area.y1, area.x2,
              area.y2);
  return 0;
}

int cliExportList(const std::vector<std::string>& args) {
  // The default options are parsed in base 16, like any --options value.
  std::string out, bitsText = "9FFF";
  long long bits = 0;
  if (args.empty() || !options(args, {{"--out", &out}, {"--options", &bitsText}}) || out.empty() ||
      !wholeNumber(bitsText, 16, bits)) {
    std::fprintf(stderr, "usage: velk-cli export-list FILE --out OUT.txt [--options HEX]\n");
    return 2;
  }
  CliContext ctx;
  // Checked before the layout is loaded, so a request without any content table fails without
  // reading the file.
  if (!(bits & kListContent)) {
    printMessage("export-list", ctx, kMessageNoTables, kTextNoTables);
    return 1;
  }
  World world(ctx.texts);
  if (loadLayout(ctx, world, args[0], "export-list") != 0) return 1;
  ListOptions o;
  o.bits = uint32_t(bits);
  const int r = exportList(world, trainsOf(world), ctx.texts, o, out);
  if (r != 0) {
    const ExportMessage m = listExportMessage(r);
    printMessage("export-list", ctx, m.message, m.text);
    return 1;
  }
  // The options are printed back as uppercase hex of the parsed value.
  std::printf("{\"out\": %s, \"options\": \"%llX\"}\n", jsonString(out).c_str(), bits);
  return 0;
}

int cliImport(const std::vector<std::string>& args) {
  std::string out;
  if (args.empty() || !options(args, {{"--out", &out}}) || out.empty()) {
    std::fprintf(stderr, "usage: velk-cli import IN.vxa --out OUT.nt3\n");
    return 2;
  }
  CliContext ctx;
  // A missing file is reported before any world is built; kVxaCannotOpen below prints the same
  // message for a file that exists but cannot be opened.
  if (!fileExists(args[0])) {
    printMessage("import", ctx, kMessageMissingFile, kTextMissingFile, quotedEnd(args[0]));
    return 1;
  }
  World world(ctx.texts);
  world.random.seedFixed(1);  // random symbol families repeat from run to run
  EditLog log(world, trainsOf(world));
  CliImportHost host(ctx.texts);
  // Without notes, placeText and placeInfoPoint return 2 for every text.
  host.notes = notesOf(world);
  const VxaReport r = importVxaFile(log, args[0], host);
  if (r.result == kVxaCannotOpen) {
    printMessage("import", ctx, kMessageMissingFile, kTextMissingFile, quotedEnd(args[0]));
    return 1;
  }
  // A failed or unfinished import ends with 1, prints nothing of its own here and writes no
  // layout.
  if (r.failed || r.result != kVxaDone) return 1;
  // The layout is written only after a complete import.
  const int w = writeLayout(world, ctx.io, out);
  if (w != 0) {
    std::fprintf(stderr, "velk-cli import: %s: cannot write the layout (result %d)\n", out.c_str(), w);
    return 1;
  }
  std::printf("{\"out\": %s, \"lines\": %d, \"warnings\": %d, \"blocks\": %d}\n", jsonString(out).c_str(), r.lines,
              r.warnings, world.grid.blockCount());
  return 0;
}

}  // namespace velk
