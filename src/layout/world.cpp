/*
 * Keeps one LayoutSection for every place in the format order, plus a parallel flag for whether
 * that place holds a real section. The constructor fills in the layout's own sections and the
 * empty forms, then creates every module from the registered makers; those modules register their
 * sections. Makers added after a World is built do not reach it. reset tells the modules first,
 * then clears the sections, run-state blocks, grid, general settings and file state.
 */
#include "layout/world.h"

#include <stdexcept>

#include "layout/layout_file.h"

namespace velk {

namespace {

// A function-local static, so makers can be added from static initializers before main.
std::vector<World::ModuleMaker>& moduleMakers() {
  static std::vector<World::ModuleMaker> makers;
  return makers;
}

}  // namespace

void World::addModuleMaker(ModuleMaker make) { moduleMakers().push_back(make); }

World::World(const TextSource& texts) : texts_(texts) {
  // Every place of the format starts with the layout's own section or the
  // empty form; modules register theirs as they attach.
  const std::vector<SectionPlace>& order = sectionOrder();
  for (size_t i = 0; i < order.size(); ++i) {
    sections_.push_back(formatSection(i));
    // The layout's own places start registered, so a module registering one of them gets the
    // "registered twice" error.
    registered_.push_back(order[i].layout);
  }
  // Modules are made after sections_ is filled, so they can register into it.
  for (ModuleMaker make : moduleMakers()) modules.push_back(make(*this));
  reset();
}

// The modules are destroyed first, while every other member still exists.
World::~World() { modules.clear(); }

void World::registerSection(LayoutSection section) {
  const int place = sectionPlace(section.tag);
  if (place < 0) throw std::logic_error("section \"" + section.tag + "\" is not one of the layout file's");
  const size_t p = static_cast<size_t>(place);
  if (registered_[p]) throw std::logic_error("section \"" + section.tag + "\" is registered twice");
  // The error base always comes from the format order. A section giving 0 takes that base; one
  // giving any other base is a logic error.
  const int base = sectionOrder()[p].errorBase;
  if (section.errorBase != 0 && section.errorBase != base)
    throw std::logic_error("section \"" + section.tag + "\" reports from another error base");
  section.errorBase = base;
  sections_[p] = std::move(section);
  registered_[p] = true;
}

void World::withdrawSection(const std::string& tag) {
  const int place = sectionPlace(tag);
  if (place < 0) return;
  const size_t p = static_cast<size_t>(place);
  // The layout's own sections cannot be withdrawn. A withdrawn place reverts to its empty form, so
  // the section is still written.
  if (!registered_[p] || sectionOrder()[p].layout) return;
  sections_[p] = formatSection(p);
  registered_[p] = false;
}

bool World::sectionRegistered(const std::string& tag) const {
  const int place = sectionPlace(tag);
  // The layout's own sections report false here.
  return place >= 0 && registered_[static_cast<size_t>(place)] && !sectionOrder()[static_cast<size_t>(place)].layout;
}

const LayoutSection* World::section(const std::string& tag) const {
  const int place = sectionPlace(tag);
  // Every place holds a section, so the result is null only for an unknown tag.
  return place < 0 ? nullptr : &sections_[static_cast<size_t>(place)];
}

LayoutSection* World::section(const std::string& tag) {
  const int place = sectionPlace(tag);
  return place < 0 ? nullptr : &sections_[static_cast<size_t>(place)];
}

RunStateBlock* World::runStateBlock(const std::string& tag) {
  for (RunStateBlock& b : runState) {
    if (b.tag == tag) return &b;
  }
  return nullptr;
}

void World::clearSections() {
  // The modules hear of the reset first, while the layout they had is
  // still there (a log ends with the time the clock showed).
  for (const auto& m : modules) m->layoutReset();
  for (LayoutSection& s : sections_) {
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
  // The fresh file state then gets its name from the text source.
  file = LayoutFileState();
  file.name = texts_.text(11060);
}

}  // namespace velk
