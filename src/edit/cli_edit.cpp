// velk-cli commands of the block operations: copy (print the clipboard text
// of a block) and paste (build a clipboard text into a layout and write it).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json_text.h"
#include "edit/area.h"
#include "edit/edit_log.h"
#include "trains/cli_context.h"
#include "trains/train_system.h"
#include "vehicles/vehicle_library.h"

namespace velk {

namespace {

// "X,Y,L" (or six numbers for a box) with every number in range.
bool numbers(const std::string& s, std::vector<int>& out, size_t count) {
  // Splits the text at commas and reads each part with strtol in base 10. A part fails when it is
  // empty, has characters left after the number, or lies outside -kGridSize..kGridSize, so the
  // cast to int cannot overflow. The count must match exactly: "3,4,0" gives {3, 4, 0}, "3,,0"
  // fails on the empty part, and "3,4" fails the count. The range check here is only a coarse
  // bound; inGrid applies the real cell limits afterwards.
  out.clear();
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, ',')) {
    char* end = nullptr;
    const long v = std::strtol(part.c_str(), &end, 10);
    if (part.empty() || *end != 0 || v < -kGridSize || v > kGridSize) return false;
    out.push_back(static_cast<int>(v));
  }
  return out.size() == count;
}

// Levels run from 0 downward, so a cell is inside only with level <= 0 and level >= kLevelLowest,
// and x and y in 0..kGridMax.
bool inGrid(int x, int y, int level) {
  return x >= 0 && x <= kGridMax && y >= 0 && y <= kGridMax && level <= 0 && level >= kLevelLowest;
}

}  // namespace

// Needs exactly FILE, "--box" and six numbers, and both corners inside the grid. It returns 2 on
// bad usage, 1 when the layout does not load or the copy is refused, and 0 after the text is
// printed.
int cliCopy(const std::vector<std::string>& args) {
  std::vector<int> b;
  if (args.size() != 3 || args[1] != "--box" || !numbers(args[2], b, 6) || !inGrid(b[0], b[1], b[2]) ||
      !inGrid(b[3], b[4], b[5])) {
    std::fprintf(stderr, "usage: velk-cli copy FILE --box X0,Y0,L0,X1,Y1,L1 (cells inside the grid, levels 0 to -4)\n");
    return 2;
  }
  CliContext ctx;
  World world(ctx.texts);
  if (loadLayout(ctx, world, args[0], "copy") != 0) return 1;
  const AreaCopy copy = copyArea(world, trainsOf(world), CopyBox{b[0], b[1], b[2], b[3], b[4], b[5]});
  if (!copy.ok()) {
    // Nothing is printed: a copy without the object would lose it.
    std::fprintf(stderr, "velk-cli copy: %s: message %d: %s %s%s%s\n", args[0].c_str(), copy.message,
                 u8(ctx.texts.text(kTextCopyRefused)).c_str(),
                 u8(ctx.texts.text(static_cast<uint32_t>(copy.textNumber))).c_str(), copy.detail.empty() ? "" : " ",
                 u8(copy.detail).c_str());
    return 1;
  }
  // The text is converted to UTF-8 and written raw with no newline added, so the output can be
  // saved and given to paste as its CLIP file, which converts it back with u16.
  const std::string out = u8(copy.text);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int cliPaste(const std::vector<std::string>& args) {
  std::vector<int> at;
  std::string out;
  bool ok = args.size() == 6;
  // The loop stops at the first bad pair. A failed --at may leave `at` partly filled, but `ok` is
  // then false anyway.
  for (size_t i = 2; ok && i + 1 < args.size(); i += 2) {
    if (args[i] == "--at")
      ok = numbers(args[i + 1], at, 3) && inGrid(at[0], at[1], at[2]);
    else if (args[i] == "--out")
      out = args[i + 1];
    else
      ok = false;
  }
  if (!ok || at.empty() || out.empty()) {
    std::fprintf(stderr, "usage: velk-cli paste FILE CLIP --at X,Y,L --out OUT.nt3\n");
    return 2;
  }
  CliContext ctx;
  World world(ctx.texts);
  if (loadLayout(ctx, world, args[0], "paste") != 0) return 1;
  // Opened in binary mode so the bytes reach u16 unchanged.
  std::ifstream in(args[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "velk-cli paste: %s: cannot read the clipboard text\n", args[1].c_str());
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  TrainSystem* trains = trainsOf(world);
  // The paste goes through the recording edit path, and its result is written out below.
  EditLog log(world, trains);
  // The vehicles of pasted trains are looked up in the program's library.
  VehicleLibrary library(executableDirectory() + "/");
  PasteVehicles vehicles;
  // A vehicle whose loading fails gets length 0.
  vehicles.length = [&library](uint32_t ref) { return library.loadVehicle(ref) == 0 ? library.vehicleLength(ref) : 0; };
  vehicles.flags = [&library](uint32_t ref) { return library.vehicleFlags(ref); };
  PasteOptions options;
  options.vehicles = &vehicles;
  const PasteReport r = pasteAreaText(log, trains, u16(ss.str()), at[0], at[1], at[2], options);
  // Every issue on its own line: the refusals, and the vehicles that
  // placeholders stand in for.
  for (const PasteIssue& i : r.issues)
    std::fprintf(stderr, "velk-cli paste: %s: message %d: %s\n", args[1].c_str(), i.message,
                 u8(pasteIssueLine(ctx.texts, i)).c_str());
  // The issues above are printed first, so even a refused paste lists every reason before the
  // final text.
  if (r.code == kPasteRefused) {
    std::fprintf(stderr, "velk-cli paste: %s\n", u8(ctx.texts.text(20064)).c_str());
    return 1;
  }
  if (r.code != kPasteOk) {
    std::fprintf(stderr, "velk-cli paste: message %d: %s", r.message,
                 u8(ctx.texts.text(static_cast<uint32_t>(r.text))).c_str());
    if (!r.detail.empty())
      std::fprintf(stderr, " (%s%s)", r.line ? ("line " + std::to_string(r.line) + ": ").c_str() : "",
                   u8(r.detail).c_str());
    std::fprintf(stderr, "\n");
    return 1;
  }
  // Only a successful paste reaches the write, and the result goes to OUT. FILE is only read here.
  const int w = writeLayout(world, ctx.io, out);
  if (w != 0) {
    std::fprintf(stderr, "velk-cli paste: %s: cannot write the layout (result %d)\n", out.c_str(), w);
    return 1;
  }
  // The output path goes through jsonString so that quotes and backslashes in it keep the output
  // valid JSON.
  std::printf("{\"out\": %s, \"cells\": %d}\n", jsonString(out).c_str(), r.cells);
  return 0;
}

}  // namespace velk
