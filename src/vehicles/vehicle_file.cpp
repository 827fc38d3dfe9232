/*
 * Reads and writes vehicle files. A file holds a magic and version, an index of group keys and
 * offsets ended by key 0, then for each group its variant count, value, name text or add-on
 * strings, and its variants with pictures. storedSlots fixes which picture slots a variant stores
 * and in what order. Both readVariant and writeVariant walk that order over one contiguous pixel
 * block, and assignSlots points the sixteen slots into it.
 */
#include "vehicles/vehicle_file.h"

#include <new>

#include "vehicles/picture.h"

namespace velk {

bool validMainVehicleNumber(uint32_t number) {
  // The low four bits and the top two bits are ignored for the group. Example: 0x12345 gives group
  // 0x12340 and g = 0x1234, which is accepted; g from 0x10000 to 0xFFFE0 is rejected.
  uint32_t group = number & ~0xFu & 0x3FFFFFFFu;
  if (number & (kVehAddOn | kVehGeneric)) return false;
  if (group == 0) return false;
  uint32_t g = group >> 4;
  return !(g >= 0x10000 && g <= 0xFFFE0);
}

std::vector<SlotShape> storedSlots(uint32_t f, int L, int H, int W, int D) {
  // Slots 0-5 always exist. The order of this list is the order of pictures in the file and in the
  // pixel block, so every offset depends on it.
  std::vector<SlotShape> s = {{0, L, H}, {1, L, H}, {2, W, L / 2}, {3, W, D}, {4, W, L / 2}, {5, W, D}};
  if (f & kPicFlagEndSecond) s.insert(s.end(), {{6, W, D}, {7, W, D}});
  if (f & kPicFlagTurnedSet) s.insert(s.end(), {{8, L, H}, {9, L, H}, {10, W, L / 2}, {11, W, L / 2}});
  if (f & kPicFlagStandA) {
    s.push_back({12, L, H});
    if (f & kPicFlagTurnedSet) s.push_back({13, L, H});
  }
  if (f & kPicFlagStandB) {
    s.push_back({14, L, H});
    if (f & kPicFlagTurnedSet) s.push_back({15, L, H});
  }
  return s;
}

size_t pictureCount(uint32_t f, int L, int H, int W, int D) {
  size_t n = 0;
  for (auto& s : storedSlots(f, L, H, W, D)) n += size_t(s.width) * s.height;
  return n;
}

void assignSlots(PictureSlots& p, uint32_t f, int L, int H, int W, int D) {
  p.slot.fill({});
  size_t off = 0;
  for (auto& s : storedSlots(f, L, H, W, D)) {
    // The slots point into p.block, so the block must not be resized afterwards.
    p.slot[s.slot] = {s.width, s.height, p.block.data() + off};
    off += size_t(s.width) * s.height;
  }
  // Absent sets fall back to the base set.
  auto fallback = [&](int slot, int base) {
    if (p.slot[slot].empty()) p.slot[slot] = p.slot[base];
  };
  fallback(6, 3), fallback(7, 5);
  fallback(8, 0), fallback(9, 1), fallback(10, 2), fallback(11, 4);
  // Order matters because 13 and 15 fall back to 8 and 9, which may already point at 0 and 1.
  // Example: with only the stand A flag, slot 13 ends at slot 0's pixels.
  fallback(12, 0), fallback(13, 8), fallback(14, 1), fallback(15, 9);
}

uint16_t ownSlots(const PictureSlots& p) {
  uint16_t mask = 0;
  for (int i = 0; i < 16; ++i) {
    if (p.slot[i].empty()) continue;
    bool shared = false;
    // A slot counts as its own only if no lower slot shares its pixel pointer. Example: a variant
    // with no optional flags yields 0x3F.
    for (int j = 0; j < i && !shared; ++j) shared = p.slot[j].pixels == p.slot[i].pixels;
    if (!shared) mask |= uint16_t(1u << i);
  }
  return mask;
}

const VehicleVariant* VehicleGroup::variant(int index) const {
  for (auto& v : variants)
    if (v.index == index) return &v;
  return nullptr;
}

static bool readMagic(ByteReader& r, int& version) {
  uint8_t m[3];
  version = 0;
  for (auto& b : m)
    if (!r.u8(b)) return false;
  // The first magic has no version field and stands for 0x3400; the second is followed by a
  // big-endian u16 version.
  if (m[0] == 0x46 && m[1] == 0xDA && m[2] == 0x47) {
    version = 0x3400;
    return true;
  }
  if (m[0] != 0x46 || m[1] != 0x5A || m[2] != 0xC7) return false;
  uint16_t v;
  if (!r.u16be(v)) return false;
  version = v;
  return true;
}

static bool acceptedVersion(int v) {
  switch (v) {
    case 0x3400:
    case 0x3506:
    case 0x3509:
    case 0x3830:
    case 0x3840:
    case 0x3850:
    case 0x3853:
    case 0x3855: return true;
  }
  return false;
}

std::vector<uint32_t> vehicleFileIndex(const std::vector<uint8_t>& file, int* version) {
  ByteReader r(file);
  int v = 0;
  std::vector<uint32_t> keys;
  if (version) *version = 0;
  if (!readMagic(r, v) || !acceptedVersion(v)) return keys;
  if (version) *version = v;
  // A cut-off index gives no keys at all.
  for (;;) {
    uint16_t g;
    uint32_t off;
    if (!r.u16(g)) return {};
    if (g == 0) break;
    if (!r.u32(off)) return {};
    keys.push_back(g);
  }
  return keys;
}

static int readVariant(ByteReader& r, int version, bool addOn, VehicleVariant& v, std::vector<bool>& used) {
  uint8_t idx;
  uint16_t L, H, W, D;
  uint32_t F;
  if (!r.u8(idx)) return 2;
  if (idx > 15) return 34;
  // used is shared by all variants of a group, so two variants with one index fail with 35.
  if (used[idx]) return 35;
  used[idx] = true;
  v.index = idx;
  if (!r.u16(L)) return 2;
  if (L < 8 || L > 256) return 25;
  if (!r.u16(H)) return 2;
  if (H < 2 || H > 14) return 26;
  if (!r.u16(W)) return 2;
  if (W < 4 || W > 16) return 27;
  if (!r.u16(D)) return 2;
  if (D < 2 || D > 14) return 28;
  if (!r.u32(F)) return 2;
  v.length = L, v.sideHeight = H, v.width = W, v.endDepth = D, v.pictureFlags = F;
  v.flags = 0;
  if (F & kPicFlagProp8) v.flags |= 8;
  if (F & kPicFlagProp1) v.flags |= 1;
  if (F & kPicFlagNoTurnPics) v.flags |= 0x20;
  if (F & kPicFlagProp10) v.flags |= 0x10;
  // Files before 0x3855 lack the two format words and get 901 and 3.
  v.formats[0] = 901, v.formats[1] = 3;
  if (version >= 0x3855 && (!r.u16(v.formats[0]) || !r.u16(v.formats[1]))) return 2;
  uint8_t n;
  if (!r.u8(n)) return 2;
  if (n > 3) return 29;
  v.smoke.fill({});
  for (int i = 0; i < n; ++i) {
    uint16_t start, height, count;
    if (!r.u16(start)) return 2;
    if (start >= L) return 30;
    if (!r.u16(height)) return 2;
    // Only the low byte of the height is used, and start..start + count - 1 must lie within the
    // length.
    height &= 0xFF;
    if (height < 4 || height > 13) return 31;
    if (!r.u16(count)) return 2;
    if (count == 0) return 32;
    if (start + count > L) return 33;
    v.smoke[i] = {int16_t(start), uint8_t(height), int16_t(count)};
  }
  v.texts.fill(0);
  if (!addOn) {
    for (auto& t : v.texts) {
      if (version >= 0x3850) {
        if (!r.u32(t)) return 2;
      } else {
        uint16_t s;
        if (!r.u16(s)) return 2;
        // Old 16-bit text numbers 1-39999 are moved up by 0x10000; 0 and larger values stay as
        // they are.
        t = (s >= 1 && s <= 39999) ? s + 0x10000u : s;
      }
    }
    if (v.texts[0] == 0) return 40;
  }
  auto shapes = storedSlots(F, L, H, W, D);
  auto& pics = v.zoom[0];
  try {
    pics.block.clear();
    // A huge size fails here as result 14 rather than partway through the pixels.
    pics.block.reserve(pictureCount(F, L, H, W, D));
  } catch (const std::bad_alloc&) {
    return 14;
  }
  for (auto& s : shapes) {
    size_t count = size_t(s.width) * s.height;
    if (F & kPicFlagPacked) {
      std::vector<uint32_t> px;
      if (!readPackedPicture(r, count, px)) return 2;
      pics.block.insert(pics.block.end(), px.begin(), px.end());
    } else {
      if (r.remaining() < count) return 2;
      const uint8_t* p = r.here();
      for (size_t i = 0; i < count; ++i) pics.block.push_back(paletteValue(p[i]));
      r.skip(count);
    }
  }
  assignSlots(pics, F, L, H, W, D);
  return 0;
}

int readVehicleGroup(const std::vector<uint8_t>& file, uint32_t key, bool addOn, VehicleGroup& group) {
  ByteReader r(file);
  int version;
  // A file shorter than three bytes gives read error 2; any other wrong magic gives 6.
  if (!readMagic(r, version)) return r.remaining() == 0 && file.size() < 3 ? 2 : 6;
  if (!acceptedVersion(version)) return 6;
  // The older entry layout is not supported: its groups read as missing.
  if (version < 0x3830) return 6;
  uint32_t offset = 0;
  for (;;) {
    uint16_t g;
    // A cut-off index gives 4, and reaching key 0 without finding the key gives 5.
    if (!r.u16(g)) return 4;
    if (g == 0) return 5;
    uint32_t off;
    if (!r.u32(off)) return 4;
    if (g == key) {
      offset = off;
      break;
    }
  }
  if (!r.seek(offset)) return 2;
  uint16_t g, n;
  if (!r.u16(g) || g != key) return 2;
  if (!r.u16(n)) return 2;
  if (n < 1 || n > 16) return 20;
  uint32_t value;
  if (!r.u32(value)) return 2;
  if (value == 0) return 21;
  // Bit 0x8000 of the value is allowed only in add-on files and is cleared there.
  if (value & 0x8000u) {
    if (!addOn) return 22;
    value &= ~0x8000u;
  }
  VehicleGroup out;
  out.value = value;
  if (addOn) {
    uint32_t t;
    if (!r.u32(t)) return 2;
    if (t < 1 || t > 9713) return 23;
    std::u16string chars;
    for (uint32_t i = 0; i < t; ++i) {
      if (version >= 0x3850) {
        uint16_t c;
        if (!r.u16(c)) return 2;
        chars.push_back(char16_t(c));
      } else {
        uint8_t c;
        if (!r.u8(c)) return 2;
        chars.push_back(char16_t(c));
      }
    }
    // Exactly 5 n + 1 NUL-terminated strings.
    std::u16string cur;
    for (char16_t c : chars) {
      if (c == 0) {
        out.block.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(c);
      }
    }
    // Every string must end in a NUL, and there must be 5 n + 1 of them: eleven for n = 2.
    if (!cur.empty() || out.block.size() != size_t(5 * n + 1)) return 24;
  } else if (version >= 0x3850) {
    if (!r.u32(out.nameText)) return 2;
  } else {
    uint16_t s;
    if (!r.u16(s)) return 2;
    out.nameText = (s >= 1 && s <= 39999) ? s + 0x10000u : s;
  }
  try {
    out.variants.resize(n);
  } catch (const std::bad_alloc&) {
    return 14;
  }
  std::vector<bool> used(16, false);
  for (auto& v : out.variants) {
    int rc = readVariant(r, version, addOn, v, used);
    if (rc) return rc;
  }
  // The group is assigned only on success, so a failing read leaves the caller's group unchanged.
  group = std::move(out);
  return 0;
}

static void writeVariant(ByteWriter& w, const VehicleVariant& v, bool addOn) {
  w.u8(v.index);
  w.u16(uint16_t(v.length));
  w.u16(uint16_t(v.sideHeight));
  w.u16(uint16_t(v.width));
  w.u16(uint16_t(v.endDepth));
  w.u32(v.pictureFlags);
  w.u16(v.formats[0]);
  w.u16(v.formats[1]);
  int n = 0;
  // Smoke entries with a negative start are left out, and the count written first matches the
  // entries that follow.
  for (auto& s : v.smoke) n += s.start >= 0;
  w.u8(uint8_t(n));
  for (auto& s : v.smoke) {
    if (s.start < 0) continue;
    w.u16(uint16_t(s.start));
    w.u16(s.height);
    w.u16(uint16_t(s.count));
  }
  if (!addOn)
    for (uint32_t t : v.texts) w.u32(t);
  const auto& block = v.zoom[0].block;
  size_t off = 0;
  for (auto& s : storedSlots(v.pictureFlags, v.length, v.sideHeight, v.width, v.endDepth)) {
    size_t count = size_t(s.width) * s.height;
    // A block too short for a slot is written as an all-transparent picture, so the file keeps its
    // layout.
    const uint32_t* px = off + count <= block.size() ? block.data() + off : nullptr;
    std::vector<uint32_t> blank;
    if (!px) {
      blank.assign(count, kPixTransparent);
      px = blank.data();
    }
    if (v.pictureFlags & kPicFlagPacked) {
      writePackedPicture(w, px, count);
    } else {
      for (size_t i = 0; i < count; ++i) w.u8(paletteIndexFor(px[i]));
    }
    off += count;
  }
}

std::vector<uint8_t> writeVehicleFile(const std::vector<VehicleGroup>& groups, bool addOn) {
  ByteWriter w;
  w.u8(0x46), w.u8(0x5A), w.u8(0xC7);
  w.u16be(kVehicleFileVersion);
  std::vector<size_t> offsetPos;
  std::vector<uint16_t> keys;
  for (size_t i = 0; i < groups.size(); ++i) {
    // Add-on groups are keyed 4000 + position; main groups use their number without the low four
    // bits, cut to 16 bits.
    uint16_t key = addOn ? uint16_t(4000 + i) : uint16_t(groups[i].number >> 4);
    keys.push_back(key);
    w.u16(key);
    offsetPos.push_back(w.size());
    w.u32(0);
  }
  w.u16(0);
  for (size_t i = 0; i < groups.size(); ++i) {
    const auto& g = groups[i];
    // The group's offset placeholder in the index is patched with its start before the group is
    // written.
    w.put32At(offsetPos[i], uint32_t(w.size()));
    w.u16(keys[i]);
    w.u16(uint16_t(g.variants.size()));
    w.u32(g.value);
    if (addOn) {
      std::u16string chars;
      for (auto& s : g.block) chars += s, chars.push_back(0);
      w.u32(uint32_t(chars.size()));
      for (char16_t c : chars) w.u16(c);
    } else {
      w.u32(g.nameText);
    }
    for (auto& v : g.variants) writeVariant(w, v, addOn);
  }
  return w.take();
}

}  // namespace velk
