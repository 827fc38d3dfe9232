#include "layout/world.h"

#include "layout/layout_file.h"

namespace velk {

World::World(const TextSource& texts) : texts_(texts) {
  registerDefaultSections(*this);
  reset();
}

LayoutSection* World::section(const std::string& tag) {
  for (LayoutSection& s : sections) {
    if (s.tag == tag) return &s;
  }
  return nullptr;
}

void World::clearSections() {
  for (LayoutSection& s : sections) {
    if (s.clear) s.clear(*this);
  }
}

void World::reset() {
  clearSections();
  grid.clearAll();
  resetGeneral(general, texts_, *owners_, random);
  file = LayoutFileState();
  file.name = texts_.text(11060);
}

}  // namespace velk
