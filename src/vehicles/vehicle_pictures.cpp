/*
 * Converts per-vehicle zoom-2/4 picture files to and from a variant's PictureSlots, and builds and
 * searches combined FZX files. Reading checks the tag, zoom digit, version, sub-version, flags and
 * measures, then decodes each stored slot in storedSlots order, turns top views row-first and
 * points the slots into the block. Writing emits version 901, sub-version 3, and turns the top
 * views back. Every slot is stored either packed (readPackedPicture/writePackedPicture) or as
 * 8-bit palette indices.
 */
#include "vehicles/vehicle_pictures.h"

#include <cstdio>
#include <filesystem>
#include <new>

#include "vehicles/picture.h"

namespace velk {

namespace {
// Slots 2, 4, 10 and 11 are the top views.
bool isTopSlot(int slot) { return slot == 2 || slot == 4 || slot == 10 || slot == 11; }
}  // namespace

// `p` is only moved into `out` once every check has passed, so `out` stays unchanged on any error
// code.
int readVehiclePictureFile(const std::vector<uint8_t>& file, int zoom, const VehicleVariant& v, PictureSlots& out) {
  ByteReader r(file);
  uint8_t t[4];
  for (auto& b : t)
    if (!r.u8(b)) return 9;
  if (t[0] != 'F' || t[1] != 'Z' || t[2] != 'G') return 3;
  if (t[3] != '0' + zoom) return 4;
  uint16_t version;
  if (!r.u16be(version)) return 9;
  // Versions 899-901 are accepted, and 899 only at zoom 2; from 901 the sub-version is a
  // big-endian u16, before that a single byte.
  if (version < 899) return 21;
  if (version > 901) return 22;
  if (version == 899 && zoom != 2) return 21;
  int sub;
  if (version >= 901) {
    uint16_t s;
    if (!r.u16be(s)) return 9;
    sub = s;
  } else {
    uint8_t s;
    if (!r.u8(s)) return 9;
    sub = s;
  }
  // Version 899 accepts sub-versions 2-3; later versions accept 0, 3 or 5.
  if (version == 899) {
    if (sub < 2) return 24;
    if (sub > 3) return 25;
  } else {
    if (sub > 5) return 25;
    if (sub != 0 && sub != 3 && sub != 5) return 23;
  }
  // From 901 a u32 flag word must have bit 1 set; older files carry a u16 that needs bit 0x200,
  // and its bits 0 and 2 are kept.
  uint32_t pf = 0;
  if (version >= 901) {
    if (!r.u32(pf)) return 9;
    if (!(pf & 2)) return 12;
  }
  uint16_t L, H, W, D;
  if (!r.u16(L)) return 9;
  // The length must equal the variant's length times zoom, e.g. 32 → 64 at zoom 2; the other
  // measures are only range-checked, e.g. height 4-28 at zoom 2.
  if (L != v.length * zoom) return 5;
  if (!r.u16(H)) return 9;
  if (H < 2 * zoom || H > 14 * zoom) return 6;
  if (!r.u16(W)) return 9;
  if (W < 4 * zoom || W > 16 * zoom) return 7;
  if (!r.u16(D)) return 9;
  if (D < 2 * zoom || D > 14 * zoom) return 8;
  bool packed = true;
  if (version < 901) {
    uint16_t f;
    if (!r.u16(f)) return 9;
    if (!(f & 0x200)) return 12;
    pf = (f & 0x5) | 2;
    // Version 899 stores palette indices; 900 and later are packed.
    packed = version >= 900;
  }
  // The optional sets, in the library's bit positions.
  uint32_t F = ((pf & 1) ? uint32_t(kPicFlagEndSecond) : 0u) | ((pf & 4) ? uint32_t(kPicFlagTurnedSet) : 0u) |
               ((pf & 8) ? uint32_t(kPicFlagStandA) : 0u) | ((pf & 16) ? uint32_t(kPicFlagStandB) : 0u);
  PictureSlots p;
  try {
    // Only this reservation is guarded: bad_alloc here gives 14.
    p.block.reserve(pictureCount(F, L, H, W, D));
  } catch (const std::bad_alloc&) {
    return 14;
  }
  for (auto& s : storedSlots(F, L, H, W, D)) {
    size_t count = size_t(s.width) * s.height;
    std::vector<uint32_t> px;
    if (packed) {
      if (!readPackedPicture(r, count, px)) return 9;
    } else {
      if (r.remaining() < count) return 9;
      for (size_t i = 0; i < count; ++i) px.push_back(paletteValue(r.here()[i]));
      r.skip(count);
    }
    // Sub-version 2 stores top views row by row; the others store them column-first. Pixel (x, y)
    // moves from x·height+y to y·width+x, e.g. width 10, height 16: x=2, y=3 moves from 35 to 32.
    if (isTopSlot(s.slot) && sub != 2) {
      // Stored turned by 90 degrees: columns first.
      std::vector<uint32_t> t2(count);
      for (int x = 0; x < s.width; ++x)
        for (int y = 0; y < s.height; ++y) t2[size_t(y) * s.width + x] = px[size_t(x) * s.height + y];
      px.swap(t2);
    }
    p.block.insert(p.block.end(), px.begin(), px.end());
  }
  // Runs after the whole block is built, because the slots point into it.
  assignSlots(p, F, L, H, W, D);
  out = std::move(p);
  return 0;
}

// Pictures are taken from the zoom's block in storedSlots order; any slot beyond the block's end
// is written fully transparent.
std::vector<uint8_t> writeVehiclePictureFile(int zoom, const VehicleVariant& v) {
  ByteWriter w;
  w.text("FZG");
  w.u8(uint8_t('0' + zoom));
  w.u16be(901);
  w.u16be(3);
  uint32_t F = v.pictureFlags;
  uint32_t pf = 2 | ((F & kPicFlagEndSecond) ? 1 : 0) | ((F & kPicFlagTurnedSet) ? 4 : 0) |
                ((F & kPicFlagStandA) ? 8 : 0) | ((F & kPicFlagStandB) ? 16 : 0);
  w.u32(pf);
  int L = v.length * zoom, H = v.sideHeight * zoom, W = v.width * zoom, D = v.endDepth * zoom;
  w.u16(uint16_t(L)), w.u16(uint16_t(H)), w.u16(uint16_t(W)), w.u16(uint16_t(D));
  const auto& block = v.at(zoom).block;
  size_t off = 0;
  for (auto& s : storedSlots(F, L, H, W, D)) {
    size_t count = size_t(s.width) * s.height;
    std::vector<uint32_t> px(count, kPixTransparent);
    if (off + count <= block.size()) std::copy(block.begin() + off, block.begin() + off + count, px.begin());
    off += count;
    // Every top view is turned back to column-first, matching what the reader expects for
    // sub-version 3.
    if (isTopSlot(s.slot)) {
      std::vector<uint32_t> t2(count);
      for (int x = 0; x < s.width; ++x)
        for (int y = 0; y < s.height; ++y) t2[size_t(x) * s.height + y] = px[size_t(y) * s.width + x];
      px.swap(t2);
    }
    writePackedPicture(w, px.data(), count);
  }
  return w.take();
}

// Each number is padded to two characters with spaces, e.g. group 5, variant 3 gives " 5- 3";
// findFzxEntry compares keys exactly.
static std::string fzxKey(uint32_t group, int variant) {
  char key[32];
  std::snprintf(key, sizeof key, "%2d-%2d", int(group), variant);
  return key;
}

// The directory is written first with zero offsets, and each offset is patched once its data's
// position is known; offsets count from the start of the file.
std::vector<uint8_t> writeFzxFile(int zoom, const std::vector<FzxEntry>& entries) {
  ByteWriter w;
  w.text("velk vehicle pictures\r\n\x1A");
  w.text("FZX");
  w.u8(uint8_t('0' + zoom));
  w.u32(uint32_t(entries.size()));
  std::vector<size_t> pos;
  for (auto& e : entries) {
    std::string k = fzxKey(e.group, e.variant);
    w.u8(uint8_t(k.size()));
    w.text(k);
    pos.push_back(w.size());
    w.u32(0), w.u32(uint32_t(e.data.size()));
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    w.put32At(pos[i], uint32_t(w.size()));
    w.bytes(entries[i].data.data(), entries[i].data.size());
  }
  return w.take();
}

// A linear scan where the first matching key wins; `out` is only assigned on success.
bool findFzxEntry(const std::vector<uint8_t>& file, int zoom, uint32_t group, int variant, std::vector<uint8_t>& out) {
  ByteReader r(file);
  if (!r.skipTextHeader()) return false;
  uint8_t t[4];
  for (auto& b : t)
    if (!r.u8(b)) return false;
  if (t[0] != 'F' || t[1] != 'Z' || t[2] != 'X' || t[3] != '0' + zoom) return false;
  uint32_t n;
  if (!r.u32(n)) return false;
  std::string want = fzxKey(group, variant);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t len;
    std::vector<uint8_t> key;
    uint32_t off, size;
    if (!r.u8(len) || !r.bytes(len, key) || !r.u32(off) || !r.u32(size)) return false;
    if (std::string(key.begin(), key.end()) != want) continue;
    // Written as a subtraction so that offset plus size cannot wrap around.
    if (off > file.size() || size > file.size() - off) return false;
    out.assign(file.begin() + off, file.begin() + off + size);
    return true;
  }
  return false;
}

// The group (number >> 4) is written as five digits and the variant as two, so 0x1234 at zoom 2
// gives "00291-04.fz2".
std::string vehiclePictureName(uint32_t number, int zoom) {
  char name[40];
  std::snprintf(name, sizeof name, "%05u-%02u.fz%d", number >> 4, number & 0xF, zoom);
  return name;
}

}  // namespace velk
