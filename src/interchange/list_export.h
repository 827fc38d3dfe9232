// The list export: a text file of tables that a spreadsheet reads, with
// the general part of the layout and one table per kind of object, chosen
// by the bits of option Stat_Opt, fields separated by Stat_Sep.
#pragma once
#include <cstdint>
#include <string>

#include "layout/list_bits.h"

namespace velk {

class World;
class TrainSystem;
class TextSource;

struct ListOptions {
  uint32_t bits = 0x9FFF;
  char16_t separator = u';';
};

// The separator as written: a code below 32 becomes a space.
char16_t listSeparator(char16_t c);

// The text of the export (lines end with CR LF). `trains` may be null.
std::u16string listExportText(const World& world, const TrainSystem* trains, const TextSource& texts,
                              const ListOptions& options);

// The file's bytes in the encoding the bits choose: ANSI without
// byte-order mark, UTF-16 LE or UTF-8 with one, else UTF-16 LE with one.
std::string listExportBytes(const std::u16string& text, uint32_t bits);

// Writes the export into `path`: 0 or an export result (export_file.h).
int exportList(const World& world, const TrainSystem* trains, const TextSource& texts, const ListOptions& options,
               const std::string& path);

}  // namespace velk
