// libFuzzer target for animated symbol definition files. The first byte
// picks the file kind (0 the program's file, 1..110 an add-on file); the
// rest is the text. Nothing may crash or hang; every definition that was
// read keeps the limits, and a list running it on a small scene of its
// symbols never leaves a phase's range or a counter beyond its duration.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "animation/animations.h"
#include "animation/definitions.h"
#include "layout/grid.h"

namespace {

using namespace velk;

class Scene : public AnimationScene {
 public:
  std::vector<uint16_t> words;  // the cells of a 4 x 4 area from (0, 0)
  void visibleAreas(std::vector<VisibleArea>& out) const override { out = {VisibleArea{0, 0, 0, 3, 3}}; }
  uint16_t cell(int x, int y, int level) const override {
    return level == 0 && x >= 0 && x < 4 && y >= 0 && y < 4 ? words[size_t(y * 4 + x)] : kCellEmpty;
  }
  int subVariant(int x, int y, int, uint16_t) const override { return 1 + (x & 1) + 2 * (y & 1); }
  void redraw(int x, int y, int level) override {
    if (x < 0 || y < 0 || x > kGridMax || y > kGridMax || level > 0 || level < kLevelLowest) std::abort();
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int addOn = data[0] % (kAnimAddOnFiles + 1);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  AnimationDefinitions defs;
  std::vector<AnimationFileProblem> all;
  const AnimationFileProblem first = defs.read(text, addOn, &all);
  check(all.empty() == (first.message == 0));
  AnimationDefinitions stopping;
  const AnimationFileProblem same = stopping.read(text, addOn);
  check(same.message == first.message && same.line == first.line);
  check(stopping.size() <= defs.size());
  for (const AnimationDefinition& d : defs.list()) {
    check(d.xOffset >= -1 && d.width >= 1 && d.xOffset + d.width <= 2);
    check(d.yOffset >= -1 && d.height >= 1 && d.yOffset + d.height <= 6);
    check(!d.phases.empty() && d.phases.size() <= size_t(kAnimMaxPhases));
    long long sum = 0;
    for (const AnimationPhase& p : d.phases) {
      check(p.picture >= 0 && p.picture <= kAnimMaxPicture && p.minimum >= 0 && p.maximum >= p.minimum);
      sum += p.minimum;
    }
    check(sum > 0);
    check(addOn == 0 ? d.code >= kAnimFirstCode : d.code >= kAnimAddOnFirst && d.code <= kAnimAddOnLast);
  }
  if (defs.size() == 0) return 0;
  Scene scene;
  for (size_t i = 0; i < 16; ++i) scene.words.push_back(i == 5 ? uint16_t(0xBF01) : defs.list()[i % defs.size()].code);
  AnimationList list(scene, defs, 7);
  for (int i = 0; i < 64; ++i) {
    list.step();
    for (const AnimationInstance* a : list.instances()) {
      check(a->counter >= 0 && a->counter <= a->duration);
      if (a->definition) check(a->phase >= 0 && size_t(a->phase) < a->definition->phases.size());
    }
  }
  list.minuteRedraw();
  return 0;
}
