// Small file helpers of the options module.
#pragma once
#include <filesystem>
#include <string>

namespace velk {

// A program path (UTF-16) as a filesystem path.
std::filesystem::path nativePath(const std::u16string& path);

bool fileExists(const std::u16string& path);
// True when a new file can be created in the directory.
bool directoryWritable(const std::u16string& dir);

// Writes the whole file without endangering the old one: the bytes go to a
// temporary file in the same folder, which then replaces the old file.
// Returns 0, or 2 (write error; the old file is untouched).
int writeFileReplacing(const std::u16string& path, const std::string& bytes);

// Copies a file (through a temporary file, as above). 0 or 2.
int copyFileReplacing(const std::u16string& from, const std::u16string& to);

}  // namespace velk
