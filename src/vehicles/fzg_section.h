// The layout file's vehicle section (tag "ZG"): the vehicles the layout's
// trains use and the placement of the background picture. The layout file
// container hands this module a byte stream for the section's content.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "layout/file_io.h"

namespace velk {

class VehicleLibrary;

// The byte streams of a layout file section (the container's compression
// layer sits behind them). read() returns false on a read error; write()
// false on a write error.
class SectionReader {
 public:
  virtual ~SectionReader() = default;
  virtual bool read(void* buffer, size_t bytes) = 0;
};
class SectionWriter {
 public:
  virtual ~SectionWriter() = default;
  virtual bool write(const void* data, size_t bytes) = 0;
};

struct BackgroundPlacement {
  uint32_t column = 16384 - 40, row = 16384 - 30;
  uint32_t width = 80, height = 60;  // cells, > 0
  std::u16string file;               // at most 260 characters
};

struct FzgSection {
  std::vector<uint32_t> vehicles;  // listed vehicles still to be checked
  BackgroundPlacement background;
};

constexpr uint16_t kFzgTag = 0x475A;  // the bytes "ZG"

// Reads the section of a layout of `version`; invalid content: the tag,
// the sub-version, an empty placement, a name too long.
SectionRead readFzgSection(SectionReader& in, uint32_t version, FzgSection& out);
// Writes the current form (32-bit counts, sub-version 1, placement, name).
// `vehicles` are the vehicle numbers the trains use (each once).
bool writeFzgSection(SectionWriter& out, const std::vector<uint32_t>& vehicles, const BackgroundPlacement& bg);

// After all sections are read: loads each listed vehicle (layouts newer
// than 0x3820). 3 when a load ran out of memory (the loads stop there), 1
// when a main-library vehicle is missing, else 2 when an add-on vehicle is
// missing, else 0. The list is emptied.
int checkLayoutVehicles(VehicleLibrary& library, FzgSection& section, uint32_t version);

// Before a layout is loaded and for a new empty layout: forgets the
// background picture and the pending list and unloads every vehicle group.
void clearVehicles(VehicleLibrary& library, FzgSection& section);

}  // namespace velk
