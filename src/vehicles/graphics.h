// Graphic sets: the pictures of track forms, installations, overlay
// symbols, marks, graphic symbols and landscape, read from the graphic
// packs ("velk.fm", "velk.fx", "velk.fw" + zoom digit, and add-on packs)
// and single graphic files, into the graphic set table the drawing reads.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vehicles/bytes.h"

namespace velk {

inline int zoomIndex(int zoom) { return zoom == 1 ? 0 : zoom == 2 ? 1 : zoom == 4 ? 2 : -1; }

// One picture of a graphic item at one zoom, kept packed. Pixels row by
// row from the top row; x, y give the item's bottom-left corner in pixels of that zoom
// relative to the cell's bottom-left corner, y upwards.
struct ItemPicture {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint32_t> packed;  // packed picture words (see picture.h)
  bool present() const { return !packed.empty() && width > 0 && height > 0; }
  // Unpacks into width x height pixel values; false when damaged.
  bool unpack(std::vector<uint32_t>& out) const;
};

struct GraphicItem {
  int x = 0, y = 0, width = 0, height = 0;  // zoom-1 pixels, y upwards
  int pass = 2;                             // 1-5
  std::array<ItemPicture, 3> zoom;          // zoom 1, 2, 4
};

// Extras of an item list (flags bits 0-5).
struct GraphicExtras {
  int smokeValue = 0, smokeX = 0, smokeY = 0, smokeWidth = 0;  // bits 0-1, zoom-1 pixels
  std::array<int32_t, 8> clock{};  // bit 2: x, y, size, hour, minute and second hand lengths, flags, pass
  uint8_t extra[2] = {0, 0};       // bit 3
  int32_t textValue = 0;           // bit 5
  std::u16string text;
  std::vector<uint32_t> entries;  // bit 4: 1-8 entries of three values each
};

// Item-list flags.
enum : uint32_t {
  kGfxSmoke = 1,
  kGfxSteam = 2,
  kGfxClock = 4,
  kGfxExtraBytes = 8,
  kGfxEntries = 16,
  kGfxText = 32,
  kGfxRequired = 0x200,
  kGfxAboveFirst = 0x1000,
  kGfxBelowFirst = 0x2000,
};

struct ItemList {
  uint32_t flags = kGfxRequired;
  GraphicExtras extras;
  std::vector<GraphicItem> items;  // at most 22
};

struct GraphicVariant {
  std::vector<ItemList> sub;  // 1-4 sub-variants
};

struct GraphicSet {
  std::u16string name;
  std::vector<GraphicVariant> variants;
  // The variant or nullptr.
  const GraphicVariant* variant(int v) const {
    return v >= 0 && size_t(v) < variants.size() && !variants[v].sub.empty() ? &variants[v] : nullptr;
  }
};

// The graphic set table. Slot numbers: base graphics 1816 + t (form types
// below 96) and kSlotBaseHigh + t - 96 (types 96-511); object graphics
// 1984 + t + 512 x page (pages 0-3, from bits 9-13 of the word); graphic
// symbols 12800-14599 at word - 8768; drawn-only words from 0xC000 at
// kSlotDrawn + word - 0xC000; overlay symbols 0xA0-0xA7 at kSlotOverlay + (word & 7).
enum : int {
  kSlotBaseLow = 1816,
  kSlotObject = 1984,
  kSlotSymbols = 4032,
  kSlotDrawn = 5832,
  kSlotBaseHigh = kSlotDrawn + 0x4000,
  kSlotOverlay = kSlotBaseHigh + 416,
  kSlotCount = kSlotOverlay + 8,
};

// Layers of a pack record.
enum class GfxLayer : int { Base = 0, Object = 1, Overlay = 2 };

int baseSlot(uint32_t word);    // -1 when the word has none
int objectSlot(uint32_t word);  // installation graphic of a track word, -1 for none
int symbolSlot(uint32_t word);  // graphic symbols, marks, landscape; -1 otherwise
inline int overlaySlot(uint32_t overlay) { return kSlotOverlay + int(overlay & 7); }

class GraphicSetTable {
 public:
  GraphicSetTable() : slots_(kSlotCount) {}
  GraphicSet* at(int slot) { return slot >= 0 && slot < kSlotCount ? slots_[slot].get() : nullptr; }
  const GraphicSet* at(int slot) const { return slot >= 0 && slot < kSlotCount ? slots_[slot].get() : nullptr; }
  // The set of a slot, created on first use.
  GraphicSet& make(int slot);
  void clear() {
    for (auto& s : slots_) s.reset();
  }
  size_t setCount() const;

  // What the drawing asks. Each returns nullptr when nothing is loaded.
  // The track bed of a track form word (in the word's variant).
  const GraphicVariant* base(uint32_t word) const;
  // The installation of a track form word in the given variant; object
  // graphics of pages above 3 fall back to page 0, a missing variant to 0.
  const GraphicVariant* object(uint32_t word, int variant) const;
  // Graphic symbols, marks and landscape (variant = animation frame,
  // falling back to 0).
  const GraphicVariant* symbol(uint32_t word, int variant = 0) const;
  const GraphicVariant* overlay(uint32_t overlaySymbol) const;
  // The largest zoom (1, 2, 4) whose pictures are loaded.
  int largestZoom() const { return largestZoom_; }
  void setLargestZoom(int z) { largestZoom_ = z; }

 private:
  std::vector<std::unique_ptr<GraphicSet>> slots_;
  int largestZoom_ = 0;
};

// --- graphic data blocks ---
// Reads one graphic data block (one variant of a set) of `zoom`. Returns 0
// or a result code: 2 read error, 3 tag, 4 zoom digit, 9 truncated, 11
// sub-variant count, 12 required flag, 16 item count, 19 entry count,
// 20-25 version. `tag` is "GZX" or "UZX" (single files use "GZX").
int readGraphicBlock(ByteReader& r, int zoom, GraphicVariant& out, std::u16string& name, const char* tag = "GZX");
// Writes a block for `zoom` from the zoom's pictures of the items.
void writeGraphicBlock(ByteWriter& w, int zoom, const GraphicVariant& v, const std::u16string& name,
                       const char* tag = "GZX");

// --- packs ---
enum class PackKind { Main, Symbols, Landscape, SignalForms };

struct PackRecord {
  int32_t symbol = 0;  // n
  int32_t state = -1;
  int32_t subCount = 1;    // low 16 bits of the kind word
  int32_t trackClass = 1;  // high 16 bits: 1-4
  int32_t variant = 0;     // the variant this record fills
  GfxLayer layer = GfxLayer::Base;
  std::u16string name;
  GraphicVariant data;  // items with pictures of the pack's zoom
};

// The symbol word of record n in pack `k` of a kind, and the state the
// record stands for (signal-form packs). Returns false for a bad number.
bool packSymbolWord(PackKind kind, int k, int32_t n, int32_t trackClass, uint32_t& word, int32_t& state);

// A report of a record or file that failed and was skipped.
struct GraphicsProblem {
  std::string file;
  int record = 0;  // record number in the pack, 0 for a single file
  int code = 0;
  uint32_t symbol = 0;
};

// Reads a whole pack into the table. Returns 0, or a file-level code: 1
// not found, 2 read error, 4 tag or zoom mismatch, 9 missing text header
// end. Failing records are reported through `problems` and skipped.
int loadGraphicPack(const std::string& path, int zoom, PackKind kind, int k, GraphicSetTable& table,
                    std::vector<GraphicsProblem>& problems, const char* tag = "GZX",
                    const std::function<void(int)>& progress = {});
std::vector<uint8_t> writeGraphicPack(int zoom, const std::vector<PackRecord>& records, const char* tag = "GZX");

// Stores a record's data into the table (the slot chosen by word, layer).
void storeRecord(GraphicSetTable& table, uint32_t word, GfxLayer layer, int variant, int zoom,
                 const GraphicVariant& data, const std::u16string& name);

// --- single graphic files ---
// File names (without folder): "<word>.gzZ" a track bed, "<word>-<variant>.gzZ"
// an installation graphic of that variant, "a<k>.gzZ" overlay symbol 0xA0 + k,
// "p<page>-<pos>.gzZ" a graphic symbol, "l<pack>-<pos 2 digits>.gzZ" a
// landscape word, "d<word>-<variant>.gzZ" another drawn-only word; "m" in
// front for the m series, "<pack>-" in front for an add-on pack.
struct SingleFileName {
  uint32_t word = 0;
  GfxLayer layer = GfxLayer::Base;
  int variant = 0;
  bool mSeries = false;
  int zoom = 1;
};
bool parseSingleFileName(const std::string& name, SingleFileName& out);
std::string singleFileName(const SingleFileName& f);
// Loads one single graphic file, replacing the set's variant at its zoom.
int loadSingleGraphicFile(const std::string& path, const SingleFileName& f, GraphicSetTable& table);
// Loads every matching file of a folder (sorted by name).
void scanSingleFileFolder(const std::string& folder, int zoom, bool mSeries, GraphicSetTable& table,
                          std::vector<GraphicsProblem>& problems);

// --- start-up order ---
// Loads the three main packs of a zoom and the single files of its "f" and
// "m" folders from `programDir` (with trailing '/'). Returns 0, or the
// pack that could not be read: 1 velk.fm, 11 velk.fx, 12 velk.fw (these
// become init errors 21, 31, 32). Damaged records are reported through
// `problems` and skipped. Single files in the same folders below `userDir`
// (where layouts extract their embedded graphics) are read after the
// program's, so they take precedence.
int loadMainGraphics(const std::string& programDir, int zoom, GraphicSetTable& table,
                     std::vector<GraphicsProblem>& problems, const std::function<void(int)>& progress = {},
                     const std::string& userDir = {});

// Step 3 of the start-up order: the graphic-symbol packs 1-20, the
// landscape packs (up to 110) and the signal-form packs (up to 60) named in
// the layout's add-on lists, each followed by its single files (the "g"
// folder of the zoom for drawn-only words, names prefixed with the pack's
// name and "-"). Paths are full; empty entries are skipped. Failing packs
// and records are reported through `problems` and skipped.
struct AddOnPacks {
  std::vector<std::string> symbols, landscape, signalForms;
};
void loadAddOnGraphics(const std::string& programDir, int zoom, const AddOnPacks& packs, GraphicSetTable& table,
                       std::vector<GraphicsProblem>& problems);

}  // namespace velk
