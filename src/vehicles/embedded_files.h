// Which files a layout embeds when it is saved with embedding switched on:
// its own graphics in every zoom. These are the files it carried when it was
// read, the single graphic files of the program's graphics folders (they
// replace or add the symbols this layout shows) and the zoom pictures of its
// add-on vehicles that lie in the program's zoom folders.
#pragma once
#include <string>
#include <vector>

namespace velk {

class World;

// Names relative to the program directory ("zoom1f/402-1.gz1"), sorted, each
// once, only files that exist. `programDir` ends with '/'; `addOnFiles` are
// the layout's add-on vehicle files (full paths).
std::vector<std::u16string> layoutEmbeddedFiles(const World& world, const std::string& programDir,
                                                const std::vector<std::string>& addOnFiles);

}  // namespace velk
