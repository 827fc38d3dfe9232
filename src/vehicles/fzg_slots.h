// The vehicle section's byte streams over the layout file's slots, and the
// background placement it carries to and from the layout's settings.
#pragma once
#include "layout/file_io.h"
#include "layout/world.h"
#include "vehicles/fzg_section.h"

namespace velk {

class SlotSectionReader : public SectionReader {
 public:
  explicit SlotSectionReader(ReadSlot& slot) : slot_(slot) {}
  bool read(void* buffer, size_t bytes) override {
    return slot_.readBytes(static_cast<uint8_t*>(buffer), bytes) == bytes;
  }

 private:
  ReadSlot& slot_;
};

class SlotSectionWriter : public SectionWriter {
 public:
  explicit SlotSectionWriter(WriteSlot& slot) : slot_(slot) {}
  bool write(const void* data, size_t bytes) override {
    slot_.writeBytes(static_cast<const uint8_t*>(data), bytes);
    return !slot_.failed();
  }

 private:
  WriteSlot& slot_;
};

// The layout keeps the placement in its general settings and the picture's
// name beside them; the section carries both.
inline BackgroundPlacement placementOf(const World& world) {
  const uint32_t* b = world.general.background;
  return {b[0], b[1], b[2], b[3], world.backgroundPicture};
}
inline void setPlacement(World& world, const BackgroundPlacement& bg) {
  world.general.background[0] = bg.column;
  world.general.background[1] = bg.row;
  world.general.background[2] = bg.width;
  world.general.background[3] = bg.height;
  world.backgroundPicture = bg.file;
}

}  // namespace velk
