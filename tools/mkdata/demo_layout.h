// The demonstration layout velk-mkdata writes with --demo-layout.
#pragma once
#include <string>

namespace velk {
class World;
}

namespace mk {

// Fills an empty layout with the demonstration scene.
void buildDemoLayout(velk::World& world);
// Writes the demonstration layout file; false on failure.
bool writeDemoLayout(const std::string& path);

}  // namespace mk
