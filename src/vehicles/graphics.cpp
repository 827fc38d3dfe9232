/*
 * Maps layout words to slots in a table of graphic sets, and fills that table from graphic packs
 * and single graphic files. A graphic data block holds one variant at one zoom. A pack is a run of
 * records, each wrapping one block, and ends with -1. loadMainGraphics and loadAddOnGraphics load
 * packs and then scan folders for single files. Every record passes through storeRecord, which
 * lets a zoom-1 record define a variant's items and lets other zooms add only their pictures.
 * Problems are collected in a list instead of stopping the load; only a failed main pack ends
 * loadMainGraphics.
 */
#include "vehicles/graphics.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "base/utf.h"
#include "layout/forms.h"
#include "vehicles/picture.h"

namespace velk {

// Track forms below 96 go to the low base range; the rest go to the high range, counted again from
// 0. For example, form 100 lands at kSlotBaseHigh + 4. Non-track words get -1.
int baseSlot(uint32_t word) {
  if (!isTrackForm(word)) return -1;
  int t = trackForm(word);
  return t < 96 ? kSlotBaseLow + t : kSlotBaseHigh + (t - 96);
}

// The track variant picks one of four pages of 512 slots. For example, form 10 on page 2 gives
// kSlotObject + 1034. Variants above 3 have no object slot.
int objectSlot(uint32_t word) {
  if (!isTrackForm(word)) return -1;
  int t = trackForm(word);
  int page = trackVariant(word);
  if (page > 3) return -1;
  return kSlotObject + t + 512 * page;
}

// Library symbols from kLibrarySymbolFirst to 14599 are shifted by a fixed offset. Drawn symbols
// 0xC000 to 0xFFFF follow kSlotDrawn in order. Any other word has no symbol slot.
int symbolSlot(uint32_t word) {
  if (word >= kLibrarySymbolFirst && word <= 14599) return int(word) - 8768;
  if (word >= 0xC000 && word <= 0xFFFF) return kSlotDrawn + int(word - 0xC000);
  return -1;
}

// The packed data must unpack to exactly width × height pixels. An absent picture gives false.
bool ItemPicture::unpack(std::vector<uint32_t>& out) const {
  return present() && unpackPicture(packed.data(), packed.size(), size_t(width) * height, out);
}

// Sets are created on first use, so slots that are never written stay null and setCount does not
// count them.
GraphicSet& GraphicSetTable::make(int slot) {
  if (!slots_[slot]) slots_[slot] = std::make_unique<GraphicSet>();
  return *slots_[slot];
}

size_t GraphicSetTable::setCount() const {
  return size_t(std::count_if(slots_.begin(), slots_.end(), [](auto& s) { return s != nullptr; }));
}

const GraphicVariant* GraphicSetTable::base(uint32_t word) const {
  const GraphicSet* s = at(baseSlot(word));
  return s ? s->variant(trackVariant(word)) : nullptr;
}

// If the word's own variant page has no set, the slot of the bare form is tried instead. A missing
// variant falls back to variant 0.
const GraphicVariant* GraphicSetTable::object(uint32_t word, int variant) const {
  const GraphicSet* s = at(objectSlot(word));
  if (!s && isTrackForm(word)) s = at(objectSlot(trackForm(word)));
  if (!s) return nullptr;
  const GraphicVariant* v = s->variant(variant);
  return v ? v : s->variant(0);
}

const GraphicVariant* GraphicSetTable::symbol(uint32_t word, int variant) const {
  const GraphicSet* s = at(symbolSlot(word));
  if (!s) return nullptr;
  const GraphicVariant* v = s->variant(variant);
  return v ? v : s->variant(0);
}

// Overlays are looked up only as variant 0.
const GraphicVariant* GraphicSetTable::overlay(uint32_t overlaySymbol) const {
  const GraphicSet* s = at(overlaySlot(overlaySymbol));
  return s ? s->variant(0) : nullptr;
}

// --- graphic data blocks ---

static const char kBlockHeader[] = "velk graphic data\r\n\x1A";

// The block holds a text header, a three-letter tag plus a zoom digit, four version bytes, the
// flags and the extras they select, the sub-list count, the name, and then each sub-list's items
// with this zoom's picture. It returns 0 on success; 9 for truncated or malformed data; 3 for a
// wrong tag; 4 for a wrong zoom; 20 to 25 for version bytes it does not take; 12 when kGfxRequired
// is missing; 19 for a bad entry count; 11 for a bad sub-list count; 16 for too many items.
int readGraphicBlock(ByteReader& r, int zoom, GraphicVariant& out, std::u16string& name, const char* tag) {
  if (!r.skipTextHeader()) return 9;
  uint8_t t[4];
  for (auto& b : t)
    if (!r.u8(b)) return 9;
  if (t[0] != uint8_t(tag[0]) || t[1] != uint8_t(tag[1]) || t[2] != uint8_t(tag[2])) return 3;
  if (t[3] != '0' + zoom) return 4;
  uint8_t v[4];
  for (auto& b : v)
    if (!r.u8(b)) return 9;
  if (v[0] == 0) return 20;
  // Bytes 1 and 2 form a big-endian number that must be exactly 900. Byte 3 may be only 0, 3 or 5.
  int mid = (v[1] << 8) | v[2];
  if (mid < 900) return 21;
  if (mid > 900) return 22;
  if (v[3] > 5) return 25;
  if (v[3] != 0 && v[3] != 3 && v[3] != 5) return 23;
  uint32_t flags;
  if (!r.u32(flags)) return 9;
  if (!(flags & kGfxRequired)) return 12;
  GraphicExtras ex;
  int32_t x;
  if (flags & (kGfxSmoke | kGfxSteam)) {
    if (!r.i32(ex.smokeValue) || !r.i32(ex.smokeX) || !r.i32(ex.smokeY) || !r.i32(ex.smokeWidth)) return 9;
    // The smoke position and width are stored scaled by the zoom and kept here at zoom-1 scale.
    // For example, smokeX 40 in a zoom-4 block becomes 10, and writeGraphicBlock multiplies it
    // back.
    ex.smokeX /= zoom, ex.smokeY /= zoom, ex.smokeWidth /= zoom;
  }
  if (flags & kGfxClock)
    for (auto& c : ex.clock)
      if (!r.i32(c)) return 9;
  if ((flags & kGfxExtraBytes) && (!r.u8(ex.extra[0]) || !r.u8(ex.extra[1]))) return 9;
  if (flags & kGfxText) {
    uint16_t len;
    if (!r.i32(ex.textValue) || !r.u16(len)) return 9;
    for (int i = 0; i < len; ++i) {
      uint16_t c;
      if (!r.u16(c)) return 9;
      ex.text.push_back(char16_t(c));
    }
  }
  if (flags & kGfxEntries) {
    if (!r.i32(x)) return 9;
    // x counts triples, so 1 to 8 allowed means 3 to 24 words follow.
    if (x < 1 || x > 8) return 19;
    for (int i = 0; i < 3 * x; ++i) {
      uint32_t e;
      if (!r.u32(e)) return 9;
      ex.entries.push_back(e);
    }
  }
  uint16_t subs;
  if (!r.u16(subs)) return 9;
  if (subs < 1 || subs > 4) return 11;
  // The name: 8-bit, or 16-bit after a byte-order mark; NUL-terminated.
  name.clear();
  // The bytes FF FE select little-endian 16-bit characters and FE FF big-endian ones; without
  // either mark, each byte is one character. A name longer than 120 characters fails with 9.
  if (r.remaining() >= 2 &&
      ((r.here()[0] == 0xFF && r.here()[1] == 0xFE) || (r.here()[0] == 0xFE && r.here()[1] == 0xFF))) {
    bool big = r.here()[0] == 0xFE;
    r.skip(2);
    for (;;) {
      uint16_t c;
      if (!(big ? r.u16be(c) : r.u16(c))) return 9;
      if (c == 0) break;
      if (name.size() >= 120) return 9;
      name.push_back(char16_t(c));
    }
  } else {
    for (;;) {
      uint8_t c;
      if (!r.u8(c)) return 9;
      if (c == 0) break;
      if (name.size() >= 120) return 9;
      name.push_back(char16_t(c));
    }
  }
  // Each block fills only the zoom[zi] picture of its items. The other zooms stay at their
  // defaults until storeRecord merges another block.
  int zi = zoomIndex(zoom);
  GraphicVariant gv;
  gv.sub.resize(subs);
  // Every sub-list gets the same flags and extras, read once above.
  for (auto& list : gv.sub) {
    list.flags = flags;
    list.extras = ex;
    uint16_t n;
    if (!r.u16(n)) return 9;
    if (n > 22) return 16;
    list.items.resize(n);
    for (auto& it : list.items) {
      uint8_t pass;
      int32_t zx, zy, zw, zh;
      if (!r.i32(it.x) || !r.i32(it.y) || !r.i32(it.width) || !r.i32(it.height) || !r.u8(pass)) return 9;
      if (!r.i32(zx) || !r.i32(zy) || !r.i32(zw) || !r.i32(zh)) return 9;
      // pass must be 1 to 5, and each picture side 0 to 1024.
      if (pass < 1 || pass > 5 || zw < 0 || zh < 0 || zw > 1024 || zh > 1024) return 9;
      it.pass = pass;
      ItemPicture& p = it.zoom[zi];
      p.x = zx, p.y = zy, p.width = zw, p.height = zh;
      if (size_t(zw) * zh > 0) {
        // Checked here once, kept packed.
        uint32_t n;
        // Limiting n to the words left in the block keeps a corrupt count from allocating more
        // than the block holds, and keeps the reads below within range.
        if (!r.u32(n) || n > r.remaining() / 4) return 9;
        p.packed.resize(n);
        for (auto& w : p.packed) r.u32(w);
        std::vector<uint32_t> scratch;
        // The picture is unpacked once only to prove it fits zw × zh. The result is thrown away
        // and just the packed words are kept.
        if (!unpackPicture(p.packed.data(), p.packed.size(), size_t(zw) * zh, scratch)) return 9;
      }
    }
  }
  // out is replaced only on success, but name may already have changed when the block is rejected.
  out = std::move(gv);
  return 0;
}

// Writes the form that readGraphicBlock accepts: version bytes 1, 900 and 3; flags and extras
// taken from the first sub-list; the name as little-endian UTF-16 after FF FE; and 1 to 4
// sub-lists.
void writeGraphicBlock(ByteWriter& w, int zoom, const GraphicVariant& v, const std::u16string& name, const char* tag) {
  w.text(kBlockHeader);
  w.bytes(tag, 3);
  w.u8(uint8_t('0' + zoom));
  w.u8(1), w.u8(900 >> 8), w.u8(900 & 0xFF), w.u8(3);
  uint32_t flags = v.sub.empty() ? kGfxRequired : (v.sub[0].flags | kGfxRequired);
  const GraphicExtras ex = v.sub.empty() ? GraphicExtras{} : v.sub[0].extras;
  // The reader rejects an entry count below 1, so without entries the flag is dropped instead of
  // writing a count of 0.
  if (ex.entries.empty()) flags &= ~uint32_t(kGfxEntries);
  w.u32(flags);
  if (flags & (kGfxSmoke | kGfxSteam)) {
    w.i32(ex.smokeValue), w.i32(ex.smokeX * zoom), w.i32(ex.smokeY * zoom), w.i32(ex.smokeWidth * zoom);
  }
  if (flags & kGfxClock)
    for (int32_t c : ex.clock) w.i32(c);
  if (flags & kGfxExtraBytes) w.u8(ex.extra[0]), w.u8(ex.extra[1]);
  if (flags & kGfxText) {
    w.i32(ex.textValue);
    w.u16(uint16_t(ex.text.size()));
    for (char16_t c : ex.text) w.u16(c);
  }
  if (flags & kGfxEntries) {
    w.i32(int32_t(ex.entries.size() / 3));
    for (uint32_t e : ex.entries) w.u32(e);
  }
  // An empty variant is written with one empty sub-list, and more than four sub-lists are cut,
  // matching the reader's range of 1 to 4.
  w.u16(uint16_t(std::clamp<size_t>(v.sub.size(), 1, 4)));
  w.u8(0xFF), w.u8(0xFE);
  for (char16_t c : name.substr(0, 120)) w.u16(c);
  w.u16(0);
  int zi = zoomIndex(zoom);
  size_t subs = std::clamp<size_t>(v.sub.size(), 1, 4);
  for (size_t s = 0; s < subs; ++s) {
    static const ItemList kEmpty;
    const ItemList& list = s < v.sub.size() ? v.sub[s] : kEmpty;
    // At most 22 items per list are written, the reader's limit.
    size_t n = std::min<size_t>(list.items.size(), 22);
    w.u16(uint16_t(n));
    for (size_t i = 0; i < n; ++i) {
      const GraphicItem& it = list.items[i];
      const ItemPicture& p = it.zoom[zi];
      w.i32(it.x), w.i32(it.y), w.i32(it.width), w.i32(it.height), w.u8(uint8_t(it.pass));
      w.i32(p.x), w.i32(p.y);
      bool has = p.present();
      // An absent picture is written with size 0 and no packed words, which the reader reads back
      // as no picture.
      w.i32(has ? p.width : 0), w.i32(has ? p.height : 0);
      if (has) {
        w.u32(uint32_t(p.packed.size()));
        for (uint32_t x : p.packed) w.u32(x);
      }
    }
  }
}

// --- packs ---

bool packSymbolWord(PackKind kind, int k, int32_t n, int32_t trackClass, uint32_t& word, int32_t& state) {
  // Indexed by track class: class 1 adds 0, class 2 adds 4096, class 3 adds 7168 and class 4 adds
  // 8192.
  static const uint32_t kClassOffset[5] = {0, 0, 4096, 7168, 8192};
  if (n < 0 || trackClass < 1 || trackClass > 4) return false;
  switch (kind) {
    case PackKind::Main:
      word = uint32_t(n);
      if (isTrackForm(word)) word += kClassOffset[trackClass];
      // In main packs the number is the word itself. Only track forms take the class offset, and a
      // result above 0xFFFF is refused.
      return word <= 0xFFFF;
    case PackKind::Symbols:
      if (k < 1 || k > 20 || n >= 90) return false;
      word = librarySymbolWord(k - 1, n);
      return true;
    case PackKind::Landscape:
      if (k < 1 || k > 110 || n >= 90) return false;
      // For example, k 2 and n 5 give 0xD900 + 95.
      word = 0xD900 + 90 * (k - 1) + n;
      return true;
    case PackKind::SignalForms:
      if (k < 0 || k >= 60) return false;
      // n splits into a form (n mod 16, or n mod 24 above k 40) and a group (n / 16 or n / 24),
      // and each group moves the state by 3. For example, k 1 and n 17 give word 441 and state 6 +
      // 3 + 66 = 75, which loadGraphicPack turns into variant 25.
      if (k <= 20) {
        word = 440 + n % 16, state = 6 * k + 3 * (n / 16) + 66;
      } else if (k <= 40) {
        word = 424 + n % 16, state = 6 * k + 3 * (n / 16) - 60;
      } else {
        word = 400 + n % 24, state = 6 * k + 3 * (n / 24) - 192;
      }
      word += kClassOffset[trackClass];
      return true;
  }
  return false;
}

void storeRecord(GraphicSetTable& table, uint32_t word, GfxLayer layer, int variant, int zoom,
                 const GraphicVariant& data, const std::u16string& name) {
  // On the base layer, a track form takes its slot and its variant from the word, overriding the
  // variant passed in. Other words go to the symbol slots.
  int slot = -1;
  switch (layer) {
    case GfxLayer::Base:
      if (isTrackForm(word)) {
        slot = baseSlot(word);
        variant = trackVariant(word);
      } else {
        slot = symbolSlot(word);
      }
      break;
    case GfxLayer::Object: slot = objectSlot(word); break;
    case GfxLayer::Overlay: slot = overlaySlot(word); break;
  }
  // Records with no slot, or with a variant outside 0 to 255, are dropped without a report.
  if (slot < 0 || variant < 0 || variant > 255) return;
  GraphicSet& set = table.make(slot);
  // A set keeps the first non-empty name it gets.
  if (set.name.empty()) set.name = name;
  if (set.variants.size() <= size_t(variant)) set.variants.resize(variant + 1);
  GraphicVariant& gv = set.variants[variant];
  int zi = zoomIndex(zoom);
  // The shape is the number of sub-lists plus each sub-list's item count. Only a matching shape
  // lets another zoom add its pictures item by item.
  bool sameShape = gv.sub.size() == data.sub.size();
  for (size_t s = 0; sameShape && s < data.sub.size(); ++s)
    sameShape = gv.sub[s].items.size() == data.sub[s].items.size();
  // A zoom-1 record replaces the whole variant, including pictures of other zooms stored before
  // it. A record of another zoom with a different shape does the same.
  if (zoom == 1 || !sameShape) {
    // Zoom 1 (or a set that has no matching structure yet) gives the items.
    gv = data;
    return;
  }
  // Otherwise only each item's zoom[zi] picture is copied; positions and sizes stay those of the
  // earlier record.
  for (size_t s = 0; s < data.sub.size(); ++s)
    for (size_t i = 0; i < data.sub[s].items.size(); ++i) gv.sub[s].items[i].zoom[zi] = data.sub[s].items[i].zoom[zi];
}

static const char kPackHeader[] = "velk graphic pack\r\n\x1A";

// Returns 1 if the file is missing, 2 if it cannot be read, 9 for a bad header, 4 for a wrong tag
// or zoom, and 0 otherwise. A bad record is added to problems with its record number and does not
// fail the load. Each record holds n; state; a word with the track class in the high 16 bits and
// the sub-list count in the low 16; variant; layer; the name length and bytes; number; four more
// ints; and the block length followed by the block.
int loadGraphicPack(const std::string& path, int zoom, PackKind kind, int k, GraphicSetTable& table,
                    std::vector<GraphicsProblem>& problems, const char* tag, const std::function<void(int)>& progress) {
  std::vector<uint8_t> file;
  if (!std::filesystem::exists(path)) return 1;
  if (!readWholeFile(path, file)) return 2;
  ByteReader r(file);
  if (!r.skipTextHeader()) return 9;
  uint8_t t[4];
  for (auto& b : t)
    if (!r.u8(b)) return 9;
  if (t[0] != uint8_t(tag[0]) || t[1] != uint8_t(tag[1]) || t[2] != uint8_t(tag[2]) || t[3] != '0' + zoom) return 4;
  for (int record = 1;; ++record) {
    // progress receives the record number every 184 records.
    if (progress && record % 184 == 0) progress(record);
    int32_t n, state, kw, variant, layer, nameLen;
    if (!r.i32(n)) return 0;  // a pack without its end marker ends here
    if (n == -1) return 0;
    auto bad = [&](int code, uint32_t sym) { problems.push_back({path, record, code, sym}); };
    // A record cut short ends the pack, because nothing after it can be located. It is reported
    // with code 9, and the load still returns 0.
    if (!r.i32(state) || !r.i32(kw) || !r.i32(variant) || !r.i32(layer) || !r.i32(nameLen) || nameLen < 0 ||
        size_t(nameLen) > r.remaining()) {
      bad(9, uint32_t(n));
      return 0;
    }
    std::vector<uint8_t> nameBytes;
    r.bytes(size_t(nameLen), nameBytes);
    int32_t number, value, a, b, c, len;
    if (!r.i32(number) || !r.i32(value) || !r.i32(a) || !r.i32(b) || !r.i32(c) || !r.i32(len) || len < 0 ||
        size_t(len) > r.remaining()) {
      bad(9, uint32_t(n));
      return 0;
    }
    // next is computed before the block is read, so every path can seek past the record no matter
    // how much the block parser used.
    size_t next = r.position() + size_t(len);
    int subCount = kw & 0xFFFF, trackClass = (kw >> 16) & 0xFFFF;
    uint32_t word = 0;
    int32_t recState = state;
    // A sub-list count above 4 also skips the record, and neither skip is reported.
    if (trackClass < 1 || trackClass > 4 || subCount > 4) {
      r.seek(next);  // records of other classes are ignored
      continue;
    }
    // A number that the pack kind cannot map, such as a symbol pack number of 90 or more, is
    // reported as code 1.
    if (!packSymbolWord(kind, k, n, trackClass, word, recState)) {
      bad(1, uint32_t(n));
      r.seek(next);
      continue;
    }
    // The block reader sees only the record's len bytes, so a block cannot run into the next
    // record.
    ByteReader block(r.here(), size_t(len));
    GraphicVariant gv;
    std::u16string name;
    int rc;
    try {
      rc = readGraphicBlock(block, zoom, gv, name, tag);
    } catch (const std::bad_alloc&) {
      // Running out of memory on one block is reported as 14, and loading goes on with the next
      // record.
      rc = 14;
    }
    r.seek(next);
    if (rc) {
      bad(rc, word);
      continue;
    }
    // The name inside the block takes precedence; the record's UTF-8 name is used only when the
    // block's name is empty.
    if (name.empty()) name = utf8ToUtf16(std::string(nameBytes.begin(), nameBytes.end()));
    GfxLayer lay = layer == 1 ? GfxLayer::Object : layer == 2 ? GfxLayer::Overlay : GfxLayer::Base;
    int var = variant;
    // Signal forms always go to the object layer, with the variant set to the state from
    // packSymbolWord divided by 3. Symbol and landscape packs always go to the base layer.
    if (kind == PackKind::SignalForms) lay = GfxLayer::Object, var = recState / 3;
    if (kind == PackKind::Symbols || kind == PackKind::Landscape) lay = GfxLayer::Base;
    storeRecord(table, word, lay, var, zoom, gv, name);
  }
}

// Produces what loadGraphicPack reads: the header, the tag and zoom digit, each record with a
// running number from 1 and four zero ints, and finally the -1 end marker.
std::vector<uint8_t> writeGraphicPack(int zoom, const std::vector<PackRecord>& records, const char* tag) {
  ByteWriter w;
  w.text(kPackHeader);
  w.bytes(tag, 3);
  w.u8(uint8_t('0' + zoom));
  int number = 0;
  for (const auto& rec : records) {
    w.i32(rec.symbol);
    w.i32(rec.state);
    w.i32((rec.trackClass << 16) | (rec.subCount & 0xFFFF));
    w.i32(rec.variant);
    w.i32(int32_t(rec.layer));
    std::string name = utf16ToUtf8(rec.name);
    w.i32(int32_t(name.size()));
    w.text(name);
    w.i32(++number), w.i32(0), w.i32(0), w.i32(0), w.i32(0);
    // The block length is first written as 0 and patched once the block is written, because only
    // then is its size known.
    size_t lenPos = w.size();
    w.i32(0);
    size_t start = w.size();
    writeGraphicBlock(w, zoom, rec.data, rec.name, tag);
    w.put32At(lenPos, uint32_t(w.size() - start));
  }
  w.i32(-1);
  return w.take();
}

// --- single graphic files ---

static bool parseInt(const std::string& s, size_t& i, int& v) {
  // Reads at most six digits. A seventh digit is left unread, so the caller's end check rejects
  // the name.
  size_t start = i;
  v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 6) v = v * 10 + (s[i++] - '0');
  return i > start;
}

// Names take the form [m][kind]a[-b].gzZ, with Z being 1, 2 or 4. For example, "402-1.gz1" is
// object variant 1 of form 402 when 402 is a track form; "p3-17.gz2" is librarySymbolWord(3, 17);
// and "l2-05.gz4" is landscape word 0xD900 + 95. Other text, a missing number or an unknown kind
// letter gives false.
bool parseSingleFileName(const std::string& name, SingleFileName& f) {
  f = {};
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot != 4 || name.compare(dot + 1, 2, "gz") != 0) return false;
  char zc = name[dot + 3];
  if (zc != '1' && zc != '2' && zc != '4') return false;
  f.zoom = zc - '0';
  std::string s = name.substr(0, dot);
  size_t i = 0;
  if (i < s.size() && s[i] == 'm') f.mSeries = true, ++i;
  int a = 0, b = 0;
  // A leading non-digit is the kind letter; 0 stands for a bare track form.
  char kind = (i < s.size() && (s[i] < '0' || s[i] > '9')) ? s[i++] : 0;
  if (!parseInt(s, i, a)) return false;
  bool hasSecond = false;
  if (i < s.size() && s[i] == '-') {
    ++i;
    if (!parseInt(s, i, b)) return false;
    hasSecond = true;
  }
  if (i != s.size()) return false;
  switch (kind) {
    case 0:
      if (!isTrackForm(uint32_t(a))) return false;
      f.word = uint32_t(a);
      // A second number makes the file an object picture of that variant. Without one it is the
      // base picture, whose variant loadSingleGraphicFile takes from the word.
      f.layer = hasSecond ? GfxLayer::Object : GfxLayer::Base;
      f.variant = b;
      return true;
    case 'a':
      if (a > 7 || hasSecond) return false;
      // The overlay files a0 to a7 map to the words 0xA0 to 0xA7.
      f.word = 0xA0 + a, f.layer = GfxLayer::Overlay;
      return true;
    case 'p':
      if (!hasSecond || a > 19 || b >= 90) return false;
      f.word = librarySymbolWord(a, b);
      return true;
    case 'l':
      if (!hasSecond || a < 1 || a > 110 || b >= 90) return false;
      f.word = 0xD900 + 90 * (a - 1) + b;
      return true;
    case 'd':
      if (a < 0xC000 || a > 0xFFFF) return false;
      f.word = uint32_t(a), f.variant = b;
      return true;
  }
  return false;
}

// Builds the name parseSingleFileName reads back. The landscape position always has two digits, so
// word 0xD900 + 95 becomes "l2-05", and overlay words keep only their low three bits.
std::string singleFileName(const SingleFileName& f) {
  std::string s = f.mSeries ? "m" : "";
  if (f.layer == GfxLayer::Overlay) {
    s += "a" + std::to_string(f.word & 7);
  } else if (isTrackForm(f.word)) {
    s += std::to_string(f.word);
    if (f.layer == GfxLayer::Object) s += "-" + std::to_string(f.variant);
  } else if (f.word <= 14599) {
    s += "p" + std::to_string(librarySymbolPage(f.word)) + "-" + std::to_string(librarySymbolIndex(f.word));
  } else if (f.word >= 0xD900) {
    char pos[8];
    std::snprintf(pos, sizeof pos, "%02u", (f.word - 0xD900) % 90);
    s += "l" + std::to_string((f.word - 0xD900) / 90 + 1) + "-" + pos;
  } else {
    s += "d" + std::to_string(f.word) + "-" + std::to_string(f.variant);
  }
  return s + ".gz" + std::to_string(f.zoom);
}

int loadSingleGraphicFile(const std::string& path, const SingleFileName& f, GraphicSetTable& table) {
  std::vector<uint8_t> file;
  if (!readWholeFile(path, file)) return 2;
  ByteReader r(file);
  GraphicVariant gv;
  std::u16string name;
  int rc;
  try {
    rc = readGraphicBlock(r, f.zoom, gv, name);
  } catch (const std::bad_alloc&) {
    return 14;
  }
  if (rc) return rc;
  int variant = f.variant;
  // As in storeRecord, a track form's base picture takes its variant from the word.
  if (isTrackForm(f.word) && f.layer == GfxLayer::Base) variant = trackVariant(f.word);
  // A single file replaces the pack's set of that symbol and variant.
  storeRecord(table, f.word, f.layer, variant, f.zoom, gv, name);
  return 0;
}

static void scanFolder(const std::string& folder, int zoom, bool mSeries, const std::string& prefix,
                       GraphicSetTable& table, std::vector<GraphicsProblem>& problems);

void scanSingleFileFolder(const std::string& folder, int zoom, bool mSeries, GraphicSetTable& table,
                          std::vector<GraphicsProblem>& problems) {
  scanFolder(folder, zoom, mSeries, "", table, problems);
}

static void scanFolder(const std::string& folder, int zoom, bool mSeries, const std::string& prefix,
                       GraphicSetTable& table, std::vector<GraphicsProblem>& problems) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return;
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
  // Sorting makes the load order independent of directory order. That order decides whose pictures
  // remain when two files map to the same set and zoom: the later file replaces the earlier.
  std::sort(names.begin(), names.end());
  for (auto& full : names) {
    // With a prefix, only files named "prefix-..." count, and the part after the dash is parsed.
    // For example, prefix "trams" reads "trams-402-1.gz1" as "402-1.gz1".
    if (prefix.empty() ? false : full.rfind(prefix + "-", 0) != 0) continue;
    std::string n = prefix.empty() ? full : full.substr(prefix.size() + 1);
    SingleFileName f;
    // Files of another zoom or of the other series are skipped without a report. Failed loads are
    // reported with record number 0.
    if (!parseSingleFileName(n, f) || f.zoom != zoom || f.mSeries != mSeries) continue;
    int rc = loadSingleGraphicFile(folder + "/" + full, f, table);
    if (rc) problems.push_back({folder + "/" + full, 0, rc, f.word});
  }
}

// Loads the three main packs in order. If a pack fails, its problem is recorded, the load ends
// with 1, 11 or 12 for the first, second or third pack, and later packs are not read.
int loadMainGraphics(const std::string& dir, int zoom, GraphicSetTable& table, std::vector<GraphicsProblem>& problems,
                     const std::function<void(int)>& progress, const std::string& userDir) {
  static const char* kPacks[3] = {"velk.fm", "velk.fx", "velk.fw"};
  static const int kCodes[3] = {1, 11, 12};
  std::string z = std::to_string(zoom);
  for (int i = 0; i < 3; ++i) {
    int rc = loadGraphicPack(dir + kPacks[i] + z, zoom, PackKind::Main, 0, table, problems, "GZX", progress);
    if (rc) {
      problems.push_back({dir + kPacks[i] + z, 0, rc, 0});
      return kCodes[i];
    }
    for (const std::string& d : {dir, userDir}) {
      if (&d == &userDir && (d.empty() || d == dir)) continue;
      // The f folders are scanned right after the second pack and the m folders after the third,
      // so their files replace earlier pictures of the same sets. The first pack has no folder
      // scan.
      if (i == 1) scanSingleFileFolder(d + "zoom" + z + "f", zoom, false, table, problems);
      if (i == 2) scanSingleFileFolder(d + "zoom" + z + "m", zoom, true, table, problems);
    }
  }
  // Raised only once all three packs have loaded.
  if (zoom > table.largestZoom()) table.setLargestZoom(zoom);
  return 0;
}

// Each list entry is a pack path without its zoom digit. Its position gives the pack number k,
// counted from 1 for symbols and landscape and from 0 for signal forms. The lists are cut at 20,
// 110 and 60 entries, the ranges packSymbolWord accepts. A failed pack is recorded, and the next
// pack still loads.
void loadAddOnGraphics(const std::string& dir, int zoom, const AddOnPacks& packs, GraphicSetTable& table,
                       std::vector<GraphicsProblem>& problems) {
  std::string z = std::to_string(zoom);
  auto load = [&](const std::vector<std::string>& list, PackKind kind, size_t max, int first) {
    for (size_t i = 0; i < list.size() && i < max; ++i) {
      if (list[i].empty()) continue;
      std::string path = list[i] + z;  // the zoom digit follows the name
      int rc = loadGraphicPack(path, zoom, kind, int(i) + first, table, problems, "UZX");
      if (rc) {
        problems.push_back({path, 0, rc, 0});
        continue;
      }
      std::string stem = std::filesystem::path(list[i]).stem().string();
      // A pack's single files lie in the shared g folder, each named with the pack's file stem as
      // its prefix.
      scanFolder(dir + "zoom" + z + "g", zoom, false, stem, table, problems);
    }
  };
  load(packs.symbols, PackKind::Symbols, 20, 1);
  load(packs.landscape, PackKind::Landscape, 110, 1);
  load(packs.signalForms, PackKind::SignalForms, 60, 0);
}

}  // namespace velk
