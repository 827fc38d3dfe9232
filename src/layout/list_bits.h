// The bits of the list export (option Stat_Opt): which tables it writes and
// in which encoding. Every module that writes a table of the export reads
// them (WorldModule::listTables).
#pragma once
#include <cstdint>

namespace velk {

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

}  // namespace velk
