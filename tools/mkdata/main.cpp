// velk-mkdata: draws and writes the program's data files.
//
//   velk-mkdata --catalogue docs/catalogue.md --out DIR [--lng data/velk.lng]...
//               [--preview DIR] [--only-preview]
//   velk-mkdata --demo-layout FILE
//
// Writes into DIR: the graphic packs velk.fm1/2/4, velk.fx1/2/4,
// velk.fw1/2/4, the vehicle library velk.fzg with velk.fz2 and velk.fz4,
// velk.tbd (title pictures), velk.html (start page), and for every --lng
// file a primary language file of the same name (velk.lng, velk_de.lng ...)
// with the vehicle texts merged in. --demo-layout writes the demonstration layout and nothing else.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "art.h"
#include "base/utf.h"
#include "catalogue.h"
#include "demo_layout.h"
#include "font.h"
#include "icon_art.h"
#include "png.h"
#include "vehicle_art.h"
#include "vehicle_texts_de.h"
#include "vehicles/graphics.h"
#include "vehicles/picture.h"
#include "vehicles/title_pictures.h"
#include "vehicles/vehicle_file.h"
#include "vehicles/vehicle_pictures.h"

using namespace mk;

namespace {

// The order of the zooms gives the index `zi` used by Built's arrays and the order in which the
// packs are built.
const int kZooms[3] = {1, 2, 4};

// Puts every item into one item list. The base position is divided down to zoom-1 units and the
// size is rounded up (w = 13 at zoom 4 gives 4), while the zoom's own slot keeps the exact pixel
// geometry. Pixels are packed only when the item has any.
velk::GraphicVariant toVariant(const ArtPicture& pic, int zoom) {
  velk::GraphicVariant v;
  v.sub.resize(1);
  for (auto& a : pic) {
    velk::GraphicItem it;
    it.pass = a.pass;
    it.x = a.x / zoom, it.y = a.y / zoom;
    it.width = (a.w + zoom - 1) / zoom, it.height = (a.h + zoom - 1) / zoom;
    auto& p = it.zoom[velk::zoomIndex(zoom)];
    p.x = a.x, p.y = a.y, p.width = a.w, p.height = a.h;
    if (!a.px.empty()) p.packed = velk::packPicture(a.px.data(), a.px.size());
    v.sub[0].items.push_back(std::move(it));
  }
  return v;
}

bool nonEmpty(const ArtPicture& p) {
  for (auto& i : p)
    if (!i.px.empty()) return true;
  return false;
}

// Forms whose connections and ends are listed in the same order get the same key. For example,
// connections {(0,1)} with end 3 give "01,e3". A different listing order gives a different key.
std::string connectionKey(const FormInfo& f) {
  std::string k;
  for (auto& c : f.connections) k += std::to_string(c.first) + std::to_string(c.second) + ",";
  for (int e : f.ends) k += "e" + std::to_string(e);
  return k;
}

// Bits 3 to 8 of the form number give its group, so groups 50 to 58 cover forms 400 to 471; form
// 442 is group 55.
bool isSignalForm(int v) {
  int g = (v >> 3) & 63;
  return g >= 50 && g <= 58;
}

// Runs f(i) for i in [0, n) on two threads.
template <typename F>
void parallelFor(size_t n, F f) {
  // The shared atomic counter hands out each index exactly once, to this thread or to the one
  // extra thread. f must therefore tolerate concurrent calls for different i. After join, the
  // results written by both threads can be read; with n = 0 both threads return at once.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < n;) f(i);
  };
  std::thread t(work);
  work();
  t.join();
}

// Extras of an item list: smoke over the factory's chimney, working hands
// on the platform clock (zoom-1 pixels from the cell's bottom-left, y up).
void addExtras(const std::string& drawing, velk::GraphicVariant& v) {
  // With no item list there is nothing to attach the extras to.
  if (v.sub.empty()) return;
  velk::ItemList& l = v.sub[0];
  if (drawing == "factory") {
    l.flags |= velk::kGfxSmoke;
    // Smoke position and width are in zoom-1 pixels from the cell's bottom-left, y up.
    l.extras.smokeX = 22;
    l.extras.smokeY = 37;
    l.extras.smokeWidth = 8;
  } else if (drawing == "clock-tower") {
    l.flags |= velk::kGfxClock;
    // Same field order as the clock below; the face sits 10 pixels higher.
    l.extras.clock = {16, 30, 2, 1, 2, 2, 0, 2};
  } else if (drawing == "clock") {
    l.flags |= velk::kGfxClock;
    // x, y, size, hour, minute and second hand lengths, flags (1 = 24-hour
    // dial), pass (2: the cells above draw it too, as the face stands above
    // its own cell).
    l.extras.clock = {16, 20, 2, 1, 2, 2, 0, 2};
  }
}

// Families of drawn-only words and the drawings they show.
struct Family {
  uint32_t first, count;
  std::vector<std::string> drawings;
};
// Built once on first call. A word at offset k uses drawing (k / 2) % size, so both words of a
// pair share a drawing and the drawings repeat. For example, in the 0xD100 family k = 14 gives
// pair 7, which is drawing 1, "path".
const std::vector<Family>& families() {
  static const std::vector<Family> f = {
      {0xC100,
       0xC514 - 0xC100,
       {"platform", "platform-roof", "bench", "lamp", "fence", "hedge", "wall", "barrier", "footbridge", "signalbox"}},
      {0xC800,
       0xC890 - 0xC800,
       {"tree", "conifer", "bush", "meadow", "forest", "orchard", "grass", "rocks", "pond", "field-wheat",
        "field-ploughed", "sand"}},
      {0xCB00,
       0xCB6E - 0xCB00,
       {"factory", "goods-shed", "engine-shed", "water-tower", "flats", "house", "shop", "parking", "wall", "fence"}},
      {0xD100, 0xD166 - 0xD100, {"street", "path", "bank", "water", "sand", "rocks"}},
      {0xD200, 0xD25A - 0xD200, {"cottage", "farmhouse", "house", "church", "shop", "flats"}},
  };
  return f;
}

// Each array is indexed by the zoom index from kZooms.
struct Built {
  // Per zoom: the records of the three packs.
  std::vector<velk::PackRecord> fm[3], fx[3], fw[3];
};

std::u16string w(const std::string& s) { return velk::utf8ToUtf16(s); }

// Draws every record again at each zoom: track beds into fm, installations, lamps and marks into
// fx, and symbols, landscape and the drawn-only families into fw. The drawing runs on two threads
// through parallelFor. Records are appended in a fixed order afterwards, so every zoom's packs
// list them in the same sequence.
void buildGraphics(const Catalogue& cat, Built& out) {
  for (int zi = 0; zi < 3; ++zi) {
    int z = kZooms[zi];
    // Track beds: one drawing per (connections, kind), shared by forms.
    std::vector<std::pair<const KindInfo*, std::string>> jobs;
    // emplace keeps the first form with each key, so that form's data draws the bed shared by all
    // forms with the key.
    std::map<std::string, const FormInfo*> byKey;
    for (auto& f : cat.forms) byKey.emplace(connectionKey(f), &f);
    for (auto& k : cat.kinds)
      for (auto& [key, f] : byKey) jobs.push_back({&k, key});
    std::vector<ArtPicture> pics(jobs.size());
    // Each job writes only its own slot of `pics`, so the threads never share an output.
    parallelFor(jobs.size(), [&](size_t i) { pics[i] = drawTrackBed(*byKey[jobs[i].second], *jobs[i].first, z); });
    std::map<std::pair<int, std::string>, const ArtPicture*> beds;
    // `beds` points into `pics`, so `pics` must not be resized while `beds` is in use.
    for (size_t i = 0; i < jobs.size(); ++i) beds[{jobs[i].first->kind, jobs[i].second}] = &pics[i];
    for (auto& k : cat.kinds)
      for (auto& f : cat.forms) {
        // Every form's key was drawn for every kind, so the lookup finds a picture. The record's
        // symbol is the form number plus the kind offset; form 11 with offset 512 gives 523.
        const ArtPicture* p = beds[{k.kind, connectionKey(f)}];
        velk::PackRecord r;
        r.symbol = f.form + k.offset;
        r.layer = velk::GfxLayer::Base;
        r.name = w(f.what + ", " + k.name);
        r.data = toVariant(*p, z);
        out.fm[zi].push_back(std::move(r));
      }
    // Installations, overlays and marks.
    std::vector<std::pair<const FormInfo*, int>> inst;
    for (auto& f : cat.forms) {
      // Signal forms and forms with installation kind 10 or 21 get four variants; all others get
      // one.
      int variants = (isSignalForm(f.form) || f.has(10) || f.has(21)) ? 4 : 1;
      for (int v = 0; v < variants; ++v) inst.push_back({&f, v});
    }
    std::vector<ArtPicture> ipics(inst.size());
    parallelFor(inst.size(), [&](size_t i) { ipics[i] = drawInstallation(*inst[i].first, inst[i].second, z); });
    for (size_t i = 0; i < inst.size(); ++i) {
      // At zoom 1, variants that draw nothing get no record.
      if (!nonEmpty(ipics[i]) && z == 1) continue;
      bool any = false;
      // Keep the record set the same at every zoom: decide by zoom 1.
      if (z != 1) {
        auto p1 = drawInstallation(*inst[i].first, inst[i].second, 1);
        any = nonEmpty(p1);
        if (!any) continue;
      }
      velk::PackRecord r;
      r.symbol = inst[i].first->form;
      // Signal variants 0 to 3 become states 0, 3, 6 and 9; other installations keep state 0.
      r.state = isSignalForm(inst[i].first->form) ? 3 * inst[i].second : 0;
      r.variant = inst[i].second;
      r.layer = velk::GfxLayer::Object;
      r.name = w(inst[i].first->what);
      r.data = toVariant(ipics[i], z);
      out.fx[zi].push_back(std::move(r));
    }
    // Eight lamp overlays, symbols 0xA0 to 0xA7.
    for (int k = 0; k < 8; ++k) {
      velk::PackRecord r;
      r.symbol = 0xA0 + k;
      r.layer = velk::GfxLayer::Overlay;
      r.name = u"Lamp";
      r.data = toVariant(drawOverlay(k, z), z);
      out.fx[zi].push_back(std::move(r));
    }
    for (auto& m : cat.marks) {
      velk::PackRecord r;
      r.symbol = int32_t(m.word);
      r.name = w(m.name);
      r.data = toVariant(drawSymbol(m.drawing, false, z), z);
      out.fx[zi].push_back(std::move(r));
    }
    // Graphic symbols and landscape, each in a pair of words. Landscape
    // drawings with animation frames get one variant per frame (the
    // variant of a drawn-only word is its animation frame).
    struct SymbolJob {
      const SymbolInfo* info;
      bool turned;
      int frame;
    };
    std::vector<SymbolJob> sym;
    for (auto* list : {&cat.symbols, &cat.landscape})
      for (auto& s : *list) {
        // Only landscape drawings can have animation frames; graphic symbols are drawn once.
        const int frames = list == &cat.landscape ? symbolFrames(s.drawing) : 1;
        // Two jobs for each frame: the even word and its turned odd twin.
        for (int f = 0; f < frames; ++f) sym.push_back({&s, false, f}), sym.push_back({&s, true, f});
      }
    std::vector<ArtPicture> spics(sym.size());
    parallelFor(sym.size(),
                [&](size_t i) { spics[i] = drawSymbol(sym[i].info->drawing, sym[i].turned, z, sym[i].frame); });
    for (size_t i = 0; i < sym.size(); ++i) {
      velk::PackRecord r;
      r.symbol = int32_t(sym[i].info->word + (sym[i].turned ? 1 : 0));
      r.variant = sym[i].frame;
      r.name = w(sym[i].info->name);
      r.data = toVariant(spics[i], z);
      addExtras(sym[i].info->drawing, r.data);
      out.fw[zi].push_back(std::move(r));
    }
    // The drawn-only families that building and the text import place: each
    // word shows one of the scenery drawings of its family, the odd word of
    // a pair turned.
    std::vector<std::pair<uint32_t, const std::string*>> fam;
    for (const Family& f : families())
      for (uint32_t k = 0; k < f.count; ++k) fam.push_back({f.first + k, &f.drawings[(k / 2) % f.drawings.size()]});
    std::vector<ArtPicture> fpics(fam.size());
    // An odd word is drawn turned.
    parallelFor(fam.size(), [&](size_t i) { fpics[i] = drawSymbol(*fam[i].second, fam[i].first & 1, z); });
    for (size_t i = 0; i < fam.size(); ++i) {
      velk::PackRecord r;
      r.symbol = int32_t(fam[i].first);
      r.name = w(*fam[i].second);
      r.data = toVariant(fpics[i], z);
      addExtras(*fam[i].second, r.data);
      out.fw[zi].push_back(std::move(r));
    }
  }
}

// --- vehicles ---

struct VehicleOut {
  std::vector<velk::VehicleGroup> groups;
  // Text numbers in this map are plain; the records refer to them with 0x10000 added.
  std::map<uint32_t, std::string> texts;  // text number -> text
};

// Numbers the library texts from 26000 on. Each group takes one number for its name, and each
// variant takes five: its name followed by its four texts. For example, the first group's name is
// 26000 and its first variant uses 26001 to 26005. The language merge clears only 26000 to 29999
// before inserting.
VehicleOut buildVehicles() {
  VehicleOut out;
  uint32_t text = 26000;
  for (auto& gd : libraryGroups()) {
    velk::VehicleGroup g;
    // The low four bits stay free for the variant index, as the preview's `g.number | v.index` and
    // the `>> 4` of the picture file entries use them.
    g.number = gd.group << 4;
    g.value = 1;
    g.nameText = 0x10000 + text;
    out.texts[text++] = gd.name;
    for (auto& vd : gd.variants) {
      velk::VehicleVariant v;
      // All three zooms are drawn into the same variant.
      for (int z : kZooms) drawVehicle(vd, z, v);
      out.texts[text] = vd.name;
      for (int i = 0; i < 4; ++i) out.texts[text + 1 + i] = vd.texts[i];
      for (int i = 0; i < 5; ++i) v.texts[i] = 0x10000 + text + i;
      text += 5;
      g.variants.push_back(std::move(v));
    }
    out.groups.push_back(std::move(g));
  }
  // Texts of the missing-vehicle warning, added when the language file lacks them.
  out.texts[5501] = "Result";
  // These numbers lie below the cleared range, so they are inserted only when the language file
  // lacks them.
  out.texts[5504] = "Group";
  out.texts[5510] = "A vehicle of the layout is missing in the vehicle library.";
  out.texts[5511] = "A vehicle of the layout is missing in its add-on vehicle file.";
  out.texts[5512] = "No more warnings";
  return out;
}

// --- language file merge ---

bool mergeLanguageFile(const std::string& in, const std::string& outPath, std::map<uint32_t, std::string> texts) {
  // The German file gets the German wording of the vehicle texts.
  if (std::filesystem::path(outPath).filename() == "velk_de.lng")
    for (auto& [n, t] : texts) t = germanVehicleText(t);
  // `texts` is taken by value, so the German rewording stays local. A missing input file leaves
  // the content empty, and the output then holds only the generated texts.
  std::ifstream f(in, std::ios::binary);
  std::string content;
  if (f) content.assign(std::istreambuf_iterator<char>(f), {});
  // Strips a UTF-8 byte order mark; one is written back at the end.
  if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
  std::vector<std::string> lines;
  std::istringstream ss(content);
  for (std::string l; std::getline(ss, l);) {
    // Removes the carriage return of CRLF lines; every line is written back with CRLF.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  // Only lines that start with a digit have a number, read from their leading digits. Blank lines,
  // comments and lines starting with "." give -1.
  auto numberOf = [](const std::string& l) -> long {
    if (l.empty() || !isdigit(uint8_t(l[0]))) return -1;
    return std::strtol(l.c_str(), nullptr, 10);
  };
  // Generated vehicle texts replace whatever the file had in their range.
  std::erase_if(lines, [&](const std::string& l) {
    long n = numberOf(l);
    return n >= 26000 && n <= 29999;
  });
  // The map gives the numbers in ascending order.
  for (auto& [n, t] : texts) {
    bool present = false;
    size_t at = lines.size();
    // Finds where to insert: before the first line with a greater number, or before an earlier
    // line starting with ".", otherwise at the end. For lines "5500", "5520" and ".", number 5510
    // goes before "5520".
    for (size_t i = 0; i < lines.size(); ++i) {
      long k = numberOf(lines[i]);
      if (k == long(n)) present = true;
      if (lines[i].rfind(".", 0) == 0 && at == lines.size()) at = i;
      if (k > long(n)) {
        at = std::min(at, i);
        break;
      }
    }
    if (present) continue;
    std::string text;
    // Every '#' is written as "##", so "No #1" becomes "No ##1".
    for (char c : t) text += c == '#' ? std::string("##") : std::string(1, c);
    // The number and the text are separated by a tab.
    lines.insert(lines.begin() + long(at), std::to_string(n) + "\t" + text);
  }
  std::string outText = "\xEF\xBB\xBF";
  for (auto& l : lines) outText += l + "\r\n";
  return velk::writeWholeFile(outPath, std::vector<uint8_t>(outText.begin(), outText.end()));
}

// --- title pictures and start page ---

std::vector<velk::TitlePicture> titlePictures(const Catalogue& cat) {
  // Draws three title pictures, numbered 0 to 2, that differ in sky colour and locomotive. Picture
  // 2 also uses darker ground and hills.
  std::vector<velk::TitlePicture> out;
  for (int n = 0; n < 3; ++n) {
    int W = 192, H = 256;
    Canvas c(W, H);
    uint32_t sky[3] = {0x8CC4E8, 0xF0B070, 0x2A3A6A};
    // The blend weight runs from 0 at the top to 149/200 at the horizon.
    for (int y = 0; y < 150; ++y) c.fillRect(0, y, W, y + 1, mix(sky[n], 0xF0F4F8, y / 200.0));
    c.fillRect(0, 150, W, H, n == 2 ? 0x2E4A2A : 0x4E9A3A);
    // Hills.
    std::vector<Pt> hill;
    for (int x = 0; x <= W; x += 8)
      hill.push_back({double(x), 140 - 18 * std::sin(x / 30.0 + n) - 8 * std::sin(x / 11.0)});
    hill.push_back({double(W), 160}), hill.push_back({0, 160});
    c.fillPolygon(hill, n == 2 ? 0x23402A : 0x3F8636);
    // Track on an embankment across the picture.
    c.fillPolygon({{0, 196}, {double(W), 176}, {double(W), 192}, {0, 212}}, 0x8A8278);
    // The embankment rises 20 pixels across the width, so each sleeper is lifted by x * 20 / W.
    for (int x = 0; x < W; x += 6)
      c.line({double(x), 209 - x * 20.0 / W}, {double(x) + 1, 197 - x * 20.0 / W}, 2.0, 0x5A4028);
    c.line({0, 200}, {double(W), 180}, 1.5, 0x4E4C50);
    c.line({0, 207}, {double(W), 187}, 1.5, 0x4E4C50);
    // A locomotive drawn from the library's art, enlarged.
    auto& groups = libraryGroups();
    // Falls back to the first group when no group has the number.
    auto groupOf = [&](uint32_t number) -> const GroupDef& {
      for (auto& g : groups)
        if (g.group == number) return g;
      return groups.front();
    };
    const VehicleDef& loco = n == 0   ? groupOf(40321).variants[1]
                             : n == 1 ? groupOf(40510).variants[1]
                                      : groupOf(50010).variants[0];
    velk::VehicleVariant v;
    // Uses slot 0 of the zoom-4 drawing. Each pixel becomes a 0.5 × 0.5 square placed along the
    // rail slope, so the locomotive stands on the track.
    drawVehicle(loco, 4, v);
    auto& side = v.at(4).slot[0];
    for (int y = 0; y < side.height; ++y)
      for (int x = 0; x < side.width; ++x) {
        uint32_t p = side.pixels[size_t(y) * side.width + x];
        // Pixels with the top bit set are special values and are left out.
        if (p & 0x80000000u) continue;
        double px = 40 + x * 0.5, py = 196 - 20 * (px / W) - side.height * 0.5 + y * 0.5 + 1;
        c.fillRect(px, py, px + 0.5, py + 0.5, p & 0xFFFFFF);
      }
    // Title band.
    c.fillRect(0, 10, W, 58, 0x1E3C78, 0.85);
    (void)cat;
    velk::TitlePicture t;
    t.number = n, t.width = W, t.height = H;
    auto rgba = c.rgba();
    // Clears the alpha bytes, then clears them again after the labels, so every stored pixel holds
    // only its 24 colour bits.
    for (auto& p : rgba) p &= 0xFFFFFF;
    drawLabel(rgba, W, H, 36, 18, "velk", 0xFFFFFF, 7);
    drawLabel(rgba, W, H, 150, 40, "3.8.6", 0xD0D8F0, 1);
    for (auto& p : rgba) p &= 0xFFFFFF;
    t.pixels = rgba;
    out.push_back(std::move(t));
  }
  return out;
}

// Written verbatim as velk.html.
const char* kStartPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>velk</title></head>
<body>
<h1>velk</h1>
<p>A simulator of rail traffic on layouts you build yourself.</p>
<ul>
<li>Build track with the digit keys in an edit window; choose a building set and page with their letters.</li>
<li>Put trains together from the vehicle library in the train dialogs.</li>
<li>Start and stop the simulation from the status window.</li>
</ul>
<p>The help (F1) explains every window and dialog.</p>
</body></html>
)";

// --- preview ---

uint32_t resolve(uint32_t v, uint32_t under) {
  // Turns a pack pixel into a preview colour over the colour beneath. Shadow darkens the red,
  // green and blue of the colour beneath by 70, 50 and 35, clamped at zero; 0x6EA04A becomes
  // 0x286E27. Other special values index a table, and a zero entry shows the colour beneath.
  if (v == velk::kPixTransparent) return under;
  if (v == velk::kPixShadow) {
    auto d = [&](int s, int k) { return uint32_t(std::max(0, int((under >> s) & 0xFF) - k)) << s; };
    return d(16, 70) | d(8, 50) | d(0, 35);
  }
  if (v & 0x80000000u) {
    int k = int(v - velk::kPixSpecial);
    static const uint32_t stand[23] = {0x6EA04A, 0,        0, 0, 0,        0,        0, 0,        0,        0, 0, 0,
                                       0xC8A040, 0xC8A040, 0, 0, 0x3C80C0, 0x8C8478, 0, 0x4E9A3A, 0x5AAE46, 0, 0};
    if (k == 18) {
      // The generator's state persists across calls, so neighbouring pixels get varying tones and
      // the result depends on the order of calls.
      static unsigned s = 1;
      s = s * 1103515245u + 12345u;
      uint32_t tones[4] = {0x8A8278, 0x6E675E, 0x9A9084, 0x7C766C};
      return tones[(s >> 16) & 3];
    }
    if (k == 19) {
      static unsigned s = 7;
      s = s * 1103515245u + 12345u;
      uint32_t tones[4] = {0x4E9A3A, 0x3F8636, 0x5AAE46, 0x46923A};
      return tones[(s >> 16) & 3];
    }
    return k >= 0 && k < 23 && stand[k] ? stand[k] : under;
  }
  return v & 0xFFFFFF;
}

// Holds an ARGB image for the preview sheets; pixels start as the background colour.
struct Sheet {
  int w, h;
  std::vector<uint32_t> px;
  Sheet(int W, int H, uint32_t bg = 0xFF6EA04A) : w(W), h(H), px(size_t(W) * H, bg) {}
  // Draws items with their bottom-left relative to the cell at (cx, cy) (cell top-left).
  // part: 0 everything, 1 only inside the cell, 2 only what reaches outside.
  void drawItems(const ArtPicture& pic, int cx, int cy, int zoom, std::initializer_list<int> passes, int part = 0) {
    for (int pass : passes)
      for (auto& it : pic) {
        if (it.pass != pass || it.px.empty()) continue;
        // Item y counts up from the cell's bottom, so the top row is cy + 16 * zoom - y - h. At
        // zoom 1, y = 0 and h = 16 give cy.
        int left = cx + it.x, top = cy + 16 * zoom - it.y - it.h;
        for (int y = 0; y < it.h; ++y)
          for (int x = 0; x < it.w; ++x) {
            int X = left + x, Y = top + y;
            if (X < 0 || Y < 0 || X >= w || Y >= h) continue;
            // The cell covers 32 × 16 pixels times the zoom.
            bool inside = X >= cx && X < cx + 32 * zoom && Y >= cy && Y < cy + 16 * zoom;
            if ((part == 1 && !inside) || (part == 2 && inside)) continue;
            uint32_t& d = px[size_t(Y) * w + X];
            // Every drawn pixel becomes opaque.
            d = 0xFF000000u | resolve(it.px[size_t(y) * it.w + x], d & 0xFFFFFF);
          }
      }
  }
  void label(int x, int y, const std::string& t, int s = 1) { drawLabel(px, w, h, x, y, t, 0xFF101010, s); }
  bool save(const std::string& path) { return writePng(path, w, h, px); }
};

void previewTracks(const Catalogue& cat, const std::string& dir, int z, const KindInfo& k) {
  // One tile holds a cell with 10 * zoom + 2 pixels above for tall parts and room below for the
  // label, in 20 columns.
  int cols = 20, tileW = 32 * z + 16, tileH = 16 * z + 40 * z / 2 + 12;
  int rows = int((cat.forms.size() + cols - 1) / cols);
  Sheet s(cols * tileW, rows * tileH);
  for (size_t i = 0; i < cat.forms.size(); ++i) {
    auto& f = cat.forms[i];
    int cx = int(i % cols) * tileW + 8, cy = int(i / cols) * tileH + 20 * z / 2 + 2;
    for (int y = 0; y < 16 * z; ++y)
      for (int x = 0; x < 32 * z; ++x) s.px[size_t(cy + y) * s.w + cx + x] = 0xFF7CB05A;
    auto bed = drawTrackBed(f, k, z);
    auto inst = drawInstallation(f, isSignalForm(f.form) ? 0 : 0, z);
    // Draws in layers: bed passes 1 and 3, installation pass 3, then pass 2 of both, then bed pass
    // 5.
    s.drawItems(bed, cx, cy, z, {1, 3});
    s.drawItems(inst, cx, cy, z, {3});
    s.drawItems(bed, cx, cy, z, {2});
    s.drawItems(inst, cx, cy, z, {2});
    s.drawItems(bed, cx, cy, z, {5});
    s.label(cx, cy + 16 * z + 2, std::to_string(f.form + k.offset));
  }
  s.save(dir + "/tracks-kind" + std::to_string(k.kind) + "-zoom" + std::to_string(z) + ".png");
}

// A small joined scene: an oval with switches, so seams can be checked.
void previewScene(const Catalogue& cat, const std::string& dir, int z, const KindInfo& k) {
  // Forms on a 12 x 8 grid (form numbers, -1 empty).
  // An oval with a switch, a diagonal branch that joins again, a main
  // signal, a stop and a buffer stop.
  const int G[6][9] = {
      {11, 0, 0, 0, 48, 0, 0, 0, 8},    {1, -1, -1, -1, -1, 2, -1, -1, 1},  {1, -1, -1, -1, -1, -1, 30, 0, 85},
      {1, -1, 170, 0, 0, 0, -1, -1, 1}, {1, -1, -1, -1, -1, -1, -1, -1, 1}, {10, 0, 0, 442, 0, 266, 0, 0, 9},
  };
  // A 9 × 6 cell scene with a margin of 32 * zoom pixels on every side.
  int W = 9 * 32 * z, H = 6 * 16 * z;
  Sheet s(W + 64 * z, H + 64 * z, 0xFF6EA04A);
  int ox = 32 * z, oy = 32 * z;
  std::vector<ArtPicture> beds(54), insts(54);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 9; ++c) {
      // Cells marked -1, and form numbers the catalogue lacks, keep empty pictures.
      const FormInfo* fi = G[r][c] >= 0 ? cat.form(G[r][c]) : nullptr;
      if (fi) beds[r * 9 + c] = drawTrackBed(*fi, k, z), insts[r * 9 + c] = drawInstallation(*fi, 0, z);
    }
  // As the drawing composes a cell: its own ground first, then what the
  // neighbours' graphics reach into it, then the standing things.
  const std::pair<int, int> steps[] = {{1, 0}, {3, 1}, {3, 2}, {2, 0}, {5, 0}};
  // Each step of pass and part covers all cells before the next step starts, so what reaches over
  // from a neighbour lies over every cell's own ground.
  for (auto [pass, part] : steps)
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 9; ++c) {
        s.drawItems(beds[r * 9 + c], ox + c * 32 * z, oy + r * 16 * z, z, {pass}, part);
        s.drawItems(insts[r * 9 + c], ox + c * 32 * z, oy + r * 16 * z, z, {pass}, part);
      }
  s.save(dir + "/scene-kind" + std::to_string(k.kind) + "-zoom" + std::to_string(z) + ".png");
}

void previewSymbols(const Catalogue& cat, const std::string& dir, int z) {
  std::vector<std::pair<const SymbolInfo*, bool>> sym;
  // Each entry appears twice, as its word and as its turned word + 1.
  for (auto* list : {&cat.symbols, &cat.landscape, &cat.marks})
    for (auto& x : *list) sym.push_back({&x, false}), sym.push_back({&x, true});
  int cols = 12, tileW = 32 * z + 16, tileH = 16 * z * 4 + 14;
  int rows = int((sym.size() + cols - 1) / cols);
  Sheet s(cols * tileW, rows * tileH);
  for (size_t i = 0; i < sym.size(); ++i) {
    // Tiles are four cells tall and the cell sits three cells down, leaving room for tall
    // drawings.
    int cx = int(i % cols) * tileW + 8, cy = int(i / cols) * tileH + 16 * z * 3;
    auto pic = drawSymbol(sym[i].first->drawing, sym[i].second, z);
    s.drawItems(pic, cx, cy, z, {3, 2});
    s.label(cx, cy + 16 * z + 2, std::to_string(sym[i].first->word + sym[i].second));
  }
  s.save(dir + "/symbols-zoom" + std::to_string(z) + ".png");
}

// The animation frames of the landscape drawings that have them: one row
// per word (its turned twin beside it), one column per frame.
void previewFrames(const Catalogue& cat, const std::string& dir, int z) {
  std::vector<std::pair<const SymbolInfo*, bool>> rows;
  // Only landscape drawings with at least two frames get rows; the widest row sets the sheet
  // width.
  int most = 1;
  for (auto& x : cat.landscape) {
    const int n = symbolFrames(x.drawing);
    if (n < 2) continue;
    rows.push_back({&x, false}), rows.push_back({&x, true});
    most = std::max(most, n);
  }
  // No sheet is written when nothing is animated.
  if (rows.empty()) return;
  const int tileW = 32 * z + 16, tileH = 16 * z * 4 + 14;
  Sheet s(most * tileW + 8, int(rows.size()) * tileH);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int f = 0; f < symbolFrames(rows[r].first->drawing); ++f) {
      const int cx = f * tileW + 8, cy = int(r) * tileH + 16 * z * 3;
      s.drawItems(drawSymbol(rows[r].first->drawing, rows[r].second, z, f), cx, cy, z, {3, 2});
      s.label(cx, cy + 16 * z + 2, std::to_string(rows[r].first->word + rows[r].second) + "/" + std::to_string(f));
    }
  s.save(dir + "/frames-zoom" + std::to_string(z) + ".png");
}

// One row per variant with every picture slot: the side views (running,
// turned round, standing) standing on a common rail line, then the top views
// and the end views. The header row names the slot of each column.
void previewVehicles(const VehicleOut& veh, const std::string& dir, int z) {
  static const int kSideSlots[] = {0, 1, 8, 9, 12, 14, 13, 15};
  static const int kTopSlots[] = {2, 4, 10, 11};
  static const int kEndSlots[] = {3, 5, 6, 7};
  int maxL = 0, maxW = 0;
  std::vector<int> rowH;
  for (auto& g : veh.groups)
    for (auto& v : g.variants) {
      maxL = std::max(maxL, v.length), maxW = std::max(maxW, v.width);
      // A row's height is the largest of side height, half the length and end depth, times the
      // zoom, plus 6.
      rowH.push_back(std::max({v.sideHeight, v.length / 2, v.endDepth}) * z + 6);
    }
  // Side columns fit the longest vehicle and small columns the widest, each with a gap.
  int gap = 4 * z + 2, sideCol = maxL * z + gap, smallCol = maxW * z + gap, left = 60, header = 14;
  int W = left + 8 * sideCol + 8 * smallCol + gap;
  int H = header + 4;
  for (int h : rowH) H += h;
  Sheet s(W, H, 0xFFE8ECE4);
  auto blit = [&](const velk::VehiclePicture& pic, int x, int y) {
    for (int yy = 0; yy < pic.height; ++yy)
      for (int xx = 0; xx < pic.width; ++xx) {
        int X = x + xx, Y = y + yy;
        if (X < 0 || Y < 0 || X >= W || Y >= H) continue;
        uint32_t& d = s.px[size_t(Y) * W + X];
        d = 0xFF000000u | resolve(pic.pixels[size_t(yy) * pic.width + xx], d & 0xFFFFFF);
      }
  };
  for (int i = 0; i < 8; ++i) s.label(left + i * sideCol, 4, std::to_string(kSideSlots[i]));
  for (int i = 0; i < 4; ++i) s.label(left + 8 * sideCol + i * smallCol, 4, std::to_string(kTopSlots[i]));
  for (int i = 0; i < 4; ++i) s.label(left + 8 * sideCol + (4 + i) * smallCol, 4, std::to_string(kEndSlots[i]));
  int y = header, row = 0;
  for (auto& g : veh.groups)
    for (auto& v : g.variants) {
      int h = rowH[size_t(row++)];
      s.label(4, y + 2, std::to_string(g.number | v.index));
      const auto& p = v.at(z);
      // The rail line lies at the bottom of the side views, where they stand.
      int rail = y + v.sideHeight * z;
      for (int x = left; x < left + 8 * sideCol - gap; ++x) s.px[size_t(rail) * W + x] = 0xFF8A8278;
      for (int i = 0; i < 8; ++i) blit(p.slot[kSideSlots[i]], left + i * sideCol, y);
      for (int i = 0; i < 4; ++i) blit(p.slot[kTopSlots[i]], left + 8 * sideCol + i * smallCol, y);
      for (int i = 0; i < 4; ++i) blit(p.slot[kEndSlots[i]], left + 8 * sideCol + (4 + i) * smallCol, y);
      y += h;
    }
  s.save(dir + "/vehicles-zoom" + std::to_string(z) + ".png");
}

// Returns exit status 2 for a command-line error.
int usage() {
  std::fprintf(
      stderr,
      "usage: velk-mkdata --catalogue FILE --out DIR [--lng FILE]... [--preview DIR] [--only-preview] [--quick]\n"
      "       velk-mkdata --demo-layout FILE\n");
  return 2;
}

}  // namespace

// Reads the arguments, then writes the data files unless --only-preview is given, then the preview
// sheets when --preview is given. The exit status is 1 when any write failed.
int main(int argc, char** argv) {
  std::string catPath, outDir, previewDir;
  std::vector<std::string> lngPaths;  // every primary language file to merge
  bool onlyPreview = false, quick = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A missing value gives an empty string, which the checks below reject.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--catalogue")
      catPath = next();
    else if (a == "--out")
      outDir = next();
    else if (a == "--lng")
      lngPaths.push_back(next());
    else if (a == "--preview")
      previewDir = next();
    else if (a == "--only-preview")
      onlyPreview = true;
    else if (a == "--quick")
      quick = true;
    else if (a == "--demo-layout") {
      const std::string path = next();
      // --demo-layout must be the only option, with its file as the last argument; with any other
      // argument, before or after it, main prints the usage.
      if (path.empty() || i + 1 != argc || argc != 3) return usage();
      if (writeDemoLayout(path)) return 0;
      std::fprintf(stderr, "velk-mkdata: cannot write %s\n", path.c_str());
      return 1;
    } else
      return usage();
  }
  // The catalogue is always required, and the output folder is required unless only previews are
  // made.
  if (catPath.empty() || (outDir.empty() && !onlyPreview)) return usage();
  Catalogue cat;
  std::string err = cat.load(catPath);
  if (!err.empty()) {
    std::fprintf(stderr, "velk-mkdata: %s\n", err.c_str());
    return 1;
  }
  // Built even for previews only, as the vehicle sheets use it.
  VehicleOut veh = buildVehicles();
  bool ok = true;
  // A failed write is reported and the remaining files are still written; the exit status then
  // turns 1.
  auto write = [&](const std::string& name, const std::vector<uint8_t>& data) {
    if (!velk::writeWholeFile(outDir + "/" + name, data)) {
      std::fprintf(stderr, "velk-mkdata: cannot write %s/%s\n", outDir.c_str(), name.c_str());
      ok = false;
    }
  };
  if (!onlyPreview) {
    std::filesystem::create_directories(outDir);
    Built b;
    buildGraphics(cat, b);
    for (int zi = 0; zi < 3; ++zi) {
      std::string d = std::to_string(kZooms[zi]);
      write("velk.fm" + d, velk::writeGraphicPack(kZooms[zi], b.fm[zi]));
      write("velk.fx" + d, velk::writeGraphicPack(kZooms[zi], b.fx[zi]));
      write("velk.fw" + d, velk::writeGraphicPack(kZooms[zi], b.fw[zi]));
    }
    write("velk.fzg", velk::writeVehicleFile(veh.groups, false));
    for (int z : {2, 4}) {
      std::vector<velk::FzxEntry> entries;
      for (auto& g : veh.groups)
        for (auto& v : g.variants) entries.push_back({g.number >> 4, v.index, velk::writeVehiclePictureFile(z, v)});
      write("velk.fz" + std::to_string(z), velk::writeFzxFile(z, entries));
    }
    write("velk.tbd", velk::writeTitlePictures(titlePictures(cat)));
    write("velk.html", std::vector<uint8_t>(kStartPage, kStartPage + std::strlen(kStartPage)));
    if (!writeProgramIcon(outDir + "/velk.png")) {
      std::fprintf(stderr, "velk-mkdata: cannot write %s/velk.png\n", outDir.c_str());
      ok = false;
    }
    for (const std::string& lngPath : lngPaths) {
      // Each file keeps its name in the output folder (velk.lng, velk_de.lng ...).
      const std::string name = std::filesystem::path(lngPath).filename().string();
      // Each call gets its own copy of the texts, so the German rewording reaches only
      // velk_de.lng.
      if (!mergeLanguageFile(lngPath, outDir + "/" + name, veh.texts)) {
        std::fprintf(stderr, "velk-mkdata: cannot write %s/%s\n", outDir.c_str(), name.c_str());
        ok = false;
      }
    }
  }
  if (!previewDir.empty()) {
    std::filesystem::create_directories(previewDir);
    for (int z : kZooms) {
      std::vector<const KindInfo*> kinds;
      for (auto& k : cat.kinds)
        if (!quick || k.kind == 1 || k.kind == 3 || k.kind == 9 || k.kind == 13 || k.kind == 23) kinds.push_back(&k);
      // Each kind writes its own two files, so the kinds can run in parallel.
      parallelFor(kinds.size(), [&](size_t i) {
        previewTracks(cat, previewDir, z, *kinds[i]);
        previewScene(cat, previewDir, z, *kinds[i]);
      });
      previewSymbols(cat, previewDir, z);
      previewFrames(cat, previewDir, z);
      previewVehicles(veh, previewDir, z);
    }
    for (auto& t : titlePictures(cat)) {
      std::vector<uint32_t> px = t.pixels;
      // The title pixels hold no alpha, so they are made opaque for the PNG.
      for (auto& p : px) p |= 0xFF000000u;
      writePng(previewDir + "/title-" + std::to_string(t.number) + ".png", t.width, t.height, px);
    }
  }
  return ok ? 0 : 1;
}
