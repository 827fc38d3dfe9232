#include "vehicles/embedded_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/utf.h"
#include "layout/file_io.h"
#include "layout/layout_file.h"
#include "layout/world.h"
#include "vehicles/graphics.h"

namespace velk {

namespace {

namespace fs = std::filesystem;

bool isPlainFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

// Every plain file of a folder below the program directory whose name
// `accept` takes, as "folder/name".
void addFolder(const std::string& programDir, const std::string& folder,
               const std::function<bool(const std::string&)>& accept, std::vector<std::u16string>& out) {
  std::error_code ec;
  fs::path dir = fs::path(programDir) / folder;
  if (!fs::is_directory(dir, ec)) return;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (!accept(name) || !isPlainFile(e.path())) continue;
    out.push_back(u16(folder + "/" + name));
  }
}

}  // namespace

std::vector<std::u16string> layoutEmbeddedFiles(const World& world, const std::string& programDir,
                                                const std::vector<std::string>& addOnFiles) {
  std::vector<std::u16string> out;
  // What the layout carried when it was read goes along in any case (the
  // layout writer keeps its bytes).
  for (const EmbeddedFile& f : world.file.embedded) {
    std::string rel = safeEmbeddedPath(f.name);
    if (!rel.empty()) out.push_back(u16(rel));
  }
  for (int zoom : {1, 2, 4}) {
    const std::string z = std::to_string(zoom);
    // Single graphic files: the names the folder scan of the graphics
    // loading reads (add-on pack files in the "g" folders carry a prefix).
    for (const char* series : {"f", "m", "g"}) {
      addFolder(
          programDir, "zoom" + z + series,
          [&](const std::string& name) {
            SingleFileName f;
            if (parseSingleFileName(name, f)) return f.zoom == zoom;
            for (size_t dash = name.find('-'); series[0] == 'g' && dash != std::string::npos;
                 dash = name.find('-', dash + 1))
              if (parseSingleFileName(name.substr(dash + 1), f)) return f.zoom == zoom;
            return false;
          },
          out);
    }
    // Pictures of add-on vehicles whose file lies in the program directory.
    for (const std::string& file : addOnFiles) {
      fs::path p(file);
      std::error_code ec;
      if (file.empty() || !fs::equivalent(p.parent_path(), fs::path(programDir), ec)) continue;
      const std::string prefix = p.stem().string() + "-";
      addFolder(
          programDir, "zoom" + z,
          [&](const std::string& name) {
            return name.compare(0, prefix.size(), prefix) == 0 &&
                   (name.ends_with(".fz" + z) || (zoom == 2 && name.ends_with(".fzz")));
          },
          out);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  // Only names the reader will accept again.
  out.erase(std::remove_if(out.begin(), out.end(), [](const std::u16string& n) { return safeEmbeddedPath(n).empty(); }),
            out.end());
  return out;
}

}  // namespace velk
