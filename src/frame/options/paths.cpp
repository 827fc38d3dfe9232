/*
 * Small helpers for '/'-separated UTF-16 paths, the PathTable setters, the lookup of the program's
 * settings folder, and the "paths" settings file. PrivateSettings reads the file into a map with
 * load(); setValue then rewrites the whole file from that map, so calling setValue without load()
 * first leaves only the values set since.
 */
#include "frame/options/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/utf.h"
#include "frame/options/file_util.h"

namespace velk {

std::u16string withSlash(std::u16string dir) {
  if (!dir.empty() && dir.back() != u'/') dir += u'/';
  return dir;
}

std::u16string directoryOf(const std::u16string& path) {
  // Example: "/opt/velk/velk" gives "/opt/velk/" here and "velk" from fileNameOf; a bare name
  // gives "" here and the name itself there.
  size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string fileNameOf(const std::u16string& path) {
  size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

void PathTable::setWorkingDirectories(const std::u16string& dir) {
  layouts = pictures = dataExport = logs = vxa = withSlash(dir);
}

void PathTable::setProgram(const std::u16string& executablePath) {
  programDir = directoryOf(executablePath);
  exeName = fileNameOf(executablePath);
}

void PathTable::setOptionsFile(const std::u16string& path) {
  std::u16string dir = directoryOf(path);
  std::u16string name = fileNameOf(path);
  // setProgram must run first. "velk.ini" alone falls back to programDir; "/etc/" alone gets the
  // name "velk.ini".
  optionsDir = dir.empty() ? programDir : dir;
  optionsFileName = name.empty() ? u"velk.ini" : name;
}

std::u16string PathTable::optionsPath() const {
  return (optionsDir.empty() ? programDir : optionsDir) + optionsFileName;
}

std::u16string configDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME counts; a relative one falls back to HOME.
  if (xdg && *xdg == '/') return withSlash(utf8ToUtf16(xdg)) + u"velk/";
  const char* home = std::getenv("HOME");
  if (home && *home) return withSlash(utf8ToUtf16(home)) + u".config/velk/";
  return {};
}

PrivateSettings::PrivateSettings(std::u16string directory) : directory_(withSlash(std::move(directory))) {}

void PrivateSettings::load() {
  values_.clear();
  if (directory_.empty()) return;
  std::ifstream in(nativePath(directory_ + u"paths"), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Strips the CR of lines that end in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    // Lines without '=', with an empty name, or starting with '#' are skipped; a repeated name
    // keeps its last value.
    if (eq == std::string::npos || eq == 0 || line[0] == '#') continue;
    values_[line.substr(0, eq)] = utf8ToUtf16(line.substr(eq + 1));
  }
}

std::u16string PrivateSettings::value(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::u16string() : it->second;
}

bool PrivateSettings::setValue(const std::string& name, const std::u16string& value) {
  // Without a settings folder nothing is stored.
  if (directory_.empty()) return false;
  values_[name] = value;
  std::error_code ec;
  std::filesystem::create_directories(nativePath(directory_), ec);
  std::string content = "# Directories of velk installations (kept by the program)\n";
  // Lines come out in the map's sorted key order, not in the order they were set.
  for (const auto& [k, v] : values_) content += k + "=" + utf16ToUtf8(v) + "\n";
  return writeFileReplacing(directory_ + u"paths", content) == 0;
}

}  // namespace velk
