/*
 * Reads one numbered picture from a title-picture file and writes such files. An index of number
 * and offset pairs follows the header, and each picture sits at its offset as width, height and a
 * packed picture.
 */
#include "vehicles/title_pictures.h"

#include <new>

#include "vehicles/bytes.h"
#include "vehicles/picture.h"

namespace velk {

int loadTitlePicture(const std::string& path, int number, TitlePicture& out) {
  std::vector<uint8_t> file;
  if (!readWholeFile(path, file)) return 1;
  ByteReader r(file);
  uint8_t t[3];
  uint16_t version;
  uint32_t count;
  if (!r.skipTextHeader() || !r.u8(t[0]) || !r.u8(t[1]) || !r.u8(t[2]) || t[0] != 'T' || t[1] != 'B' || t[2] != 'D')
    return 3;
  // Each index entry takes 8 bytes, so a count above remaining / 8 cannot fit in the file.
  if (!r.u16(version) || version != 1 || !r.u32(count) || count > r.remaining() / 8) return 3;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n, off;
    if (!r.u32(n) || !r.u32(off)) return 3;
    // The first entry with the wanted number wins. Its picture is read through a second reader
    // that seeks from the file's start.
    if (int(n) != number) continue;
    ByteReader p(file);
    uint16_t w, h;
    if (!p.seek(off) || !p.u16(w) || !p.u16(h) || w < 1 || h < 1 || w > 1024 || h > 1024) return 3;
    TitlePicture pic;
    pic.number = number, pic.width = w, pic.height = h;
    try {
      if (!readPackedPicture(p, size_t(w) * h, pic.pixels)) return 3;
    } catch (const std::bad_alloc&) {
      return 14;
    }
    out = std::move(pic);
    return 0;
  }
  return 1;
}

std::vector<uint8_t> writeTitlePictures(const std::vector<TitlePicture>& pictures) {
  ByteWriter w;
  w.text("velk title pictures\r\n\x1A");
  w.text("TBD");
  w.u16(1);
  w.u32(uint32_t(pictures.size()));
  std::vector<size_t> pos;
  for (auto& p : pictures) {
    w.u32(uint32_t(p.number));
    pos.push_back(w.size());
    // Offsets are written as 0 and patched once each picture's position is known.
    w.u32(0);
  }
  for (size_t i = 0; i < pictures.size(); ++i) {
    w.put32At(pos[i], uint32_t(w.size()));
    w.u16(uint16_t(pictures[i].width)), w.u16(uint16_t(pictures[i].height));
    writePackedPicture(w, pictures[i].pixels.data(), pictures[i].pixels.size());
  }
  return w.take();
}

}  // namespace velk
