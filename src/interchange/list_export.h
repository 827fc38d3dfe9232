// The list export: a text file of tables that a spreadsheet reads, with
// the general part of the layout and one table per kind of object, chosen
// by the bits of option Stat_Opt, fields separated by Stat_Sep.
#pragma once
#include <cstdint>
#include <string>

namespace velk {

class World;
class TrainSystem;
class TextSource;

enum : uint32_t {
  kListGeneral = 0x1,
  kListLines = 0x2,
  kListDepots = 0x4,
  kListTrains = 0x8,
  kListTimePoints = 0x10,
  kListSwitches = 0x20,
  kListReversingPoints = 0x40,
  kListSignals = 0x80,
  kListChangers = 0x100,
  kListSignalElements = 0x200,
  kListTexts = 0x400,
  kListStops = 0x800,
  kListSpeedLimits = 0x1000,
  kListUtf16 = 0x2000,
  kListAnsi = 0x4000,
  kListLogPoints = 0x8000,
  kListUtf8 = 0x10000,
  // Every table bit and the texts bit: at least one must be chosen.
  kListContent = 0x9FFF,
};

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
