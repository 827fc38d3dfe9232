// velk-cli anim check: reads an animated symbol definition file as the
// program does and prints every fault with its line, and for the program's
// own file the pictures its phases name that the graphic packs do not have.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "animation/animations.h"
#include "animation/definitions.h"
#include "animation/display_scene.h"
#include "base/json_text.h"
#include "base/process.h"
#include "display/cli_render.h"
#include "layout/world.h"
#include "vehicles/graphics.h"

namespace velk {

namespace {

// Printed after every argument error.
constexpr const char* kUsage =
    "usage: velk-cli anim check [FILE] [--add-on N] [--no-graphics]\n"
    "  FILE defaults to velk.vkm beside the program; --add-on N reads it as the file of add-on symbol file N (1-110);\n"
    "  the phases' pictures are checked against the graphic packs beside the program unless --no-graphics\n";

// addOn 0 means the program's own file, and 1..kAnimAddOnFiles means add-on file N.
struct Args {
  std::string file;
  int addOn = 0;
  bool graphics = true;
};

// Returns an empty string on success, otherwise the message to print. Options may come in any
// order; the first non-option argument is the file. A lone "-" counts as an unknown option.
// "--add-on 5x" is refused, because strtol must consume the whole value.
std::string parse(const std::vector<std::string>& args, Args& a) {
  if (args.empty() || args[0] != "check") return "the only command is check";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s == "--add-on") {
      if (i + 1 >= args.size()) return "--add-on needs a number";
      const std::string& v = args[++i];
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 1 || n > kAnimAddOnFiles) return "--add-on must be 1 to 110";
      a.addOn = int(n);
    } else if (s == "--no-graphics") {
      a.graphics = false;
    } else if (!s.empty() && s[0] == '-') {
      return "unknown option " + s;
    } else if (a.file.empty()) {
      a.file = s;
    } else {
      return "more than one file given";
    }
  }
  return {};
}

// velk-cli render --anim-steps: the view's animations from velk.vkm beside
// the program, run for the steps asked for.
const bool renderHook = [] {
  // Registered during static initialization, through the lambda whose result initializes
  // renderHook.
  setRenderAnimationsMaker([](Display& display, World& world, const GraphicSetTable& graphics,
                              const std::string& programDir, int steps, uint64_t seed) -> std::shared_ptr<CellObjects> {
    // One shared object holds the definitions, the scene and the list, so the references the list
    // keeps stay valid as long as the returned pointer. `definitions` is declared first so that it
    // is constructed before `list` is given a reference to it.
    struct Holder : CellObjects {
      Holder(Display& d, World& w, const GraphicSetTable& g, uint64_t seed)
          : scene(d, w.grid, g), list(scene, definitions, seed) {}
      bool look(int x, int y, int level, uint16_t word, CellLook& look) const override {
        return list.look(x, y, level, word, look);
      }
      AnimationDefinitions definitions;
      DisplayScene scene;
      AnimationList list;
    };
    auto h = std::make_shared<Holder>(display, world, graphics, seed);
    const AnimationFileProblem p = readAnimationFile(programDir + "velk.vkm", 0, h->definitions);
    // A faulty file is reported, but the steps still run with the definitions read before the
    // fault.
    if (p.message)
      std::fprintf(stderr, "%svelk.vkm:%d: message %d: %s\n", programDir.c_str(), p.line, p.message, p.reason.c_str());
    for (int i = 0; i < steps; ++i) h->list.step();
    return h;
  });
  return true;
}();

}  // namespace

// Exit status is 2 for bad arguments and 1 for an unreadable file or any problem found, otherwise
// 0. The JSON summary is printed once the file has been read.
int cliAnim(const std::vector<std::string>& args) {
  Args a;
  if (std::string err = parse(args, a); !err.empty()) {
    std::fprintf(stderr, "velk-cli anim: %s\n%s", err.c_str(), kUsage);
    return 2;
  }
  const std::string dir = executableDirectory() + "/";
  if (a.file.empty()) a.file = dir + "velk.vkm";

  std::ifstream in(a.file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: message %d: the file cannot be read\n", a.file.c_str(), int(kAnimMessageMissing));
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  AnimationDefinitions defs;
  std::vector<AnimationFileProblem> faults;
  // Passing the fault list makes the reader go on after each fault, so every faulty definition is
  // reported.
  defs.read(text, a.addOn, &faults);
  int problems = 0;
  for (const AnimationFileProblem& p : faults) {
    std::fprintf(stderr, "%s:%d: message %d: %s\n", a.file.c_str(), p.line, p.message, p.reason.c_str());
    ++problems;
  }

  // The program's own file names cell codes whose graphics are in the main
  // packs: every picture a phase shows should be a frame they have.
  int checked = 0;
  // Pictures are checked only for the program's own file, and only when --no-graphics was not
  // given.
  if (a.graphics && a.addOn == 0) {
    GraphicSetTable graphics;
    std::vector<GraphicsProblem> damaged;
    if (loadMainGraphics(dir, 1, graphics, damaged) != 0) {
      std::fprintf(stderr, "%s: the graphic packs cannot be read; pictures not checked\n", dir.c_str());
      ++problems;
    } else {
      for (const AnimationDefinition& d : defs.list()) {
        const GraphicSet* set = graphics.at(symbolSlot(d.code));
        // A symbol without a set or without variant 0 counts as one problem, and its phases are
        // not checked.
        if (!set || !set->variant(0)) {
          std::fprintf(stderr, "%s:%d: symbol %u has no graphic\n", a.file.c_str(), d.line, unsigned(d.code));
          ++problems;
          continue;
        }
        for (size_t i = 0; i < d.phases.size(); ++i) {
          ++checked;
          // Each phase whose picture the set lacks counts as one problem.
          if (!set->variant(d.phases[i].picture)) {
            std::fprintf(stderr, "%s:%d: symbol %u has no picture %d (phase %zu shows picture 0)\n", a.file.c_str(),
                         d.phases[i].line, unsigned(d.code), d.phases[i].picture, i + 1);
            ++problems;
          }
        }
      }
    }
  }
  std::printf("{\"file\": %s, \"definitions\": %zu, \"pictures_checked\": %d, \"problems\": %d}\n",
              jsonString(a.file).c_str(), defs.size(), checked, problems);
  return problems ? 1 : 0;
}

}  // namespace velk
