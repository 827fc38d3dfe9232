#include "layout/world.h"

#include "layout/layout_file.h"

namespace velk {

namespace {

std::vector<World::ModuleMaker>& moduleMakers() {
  static std::vector<World::ModuleMaker> makers;
  return makers;
}

}  // namespace

void World::addModuleMaker(ModuleMaker make) { moduleMakers().push_back(make); }

World::World(const TextSource& texts) : texts_(texts) {
  registerDefaultSections(*this);
  for (ModuleMaker make : moduleMakers()) modules.push_back(make(*this));
  reset();
}

World::~World() { modules.clear(); }

LayoutSection* World::section(const std::string& tag) {
  for (LayoutSection& s : sections) {
    if (s.tag == tag) return &s;
  }
  return nullptr;
}

RunStateBlock* World::runStateBlock(const std::string& tag) {
  for (RunStateBlock& b : runState) {
    if (b.tag == tag) return &b;
  }
  return nullptr;
}

void World::clearSections() {
  for (LayoutSection& s : sections) {
    if (s.clear) s.clear(*this);
  }
  for (RunStateBlock& b : runState) {
    if (b.clear) b.clear(*this);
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
