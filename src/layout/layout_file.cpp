#include "layout/layout_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "base/utf.h"
#include "layout/grid_file.h"
#include "layout/safe_files.h"

namespace velk {

namespace {

// ---- the format's sections ----
//
// The layout's own sections, and the empty form of every section a module
// owns: it writes the section of a layout without such objects and reads
// that form back. A world whose module registered a section uses the
// module's reader and writer instead:
//   ZUGD trains, DEPO depots, LIND lines, ZG vehicles (src/trains), WEIN
//   switches, RNGP reversing points, TKTP time points, DWXP train changers,
//   SIGS/SIGE signals, HSTP stops, LFST speed limits, PRLB buffer stops,
//   SNDP sound points (src/installations), ZKTN texts and INFO info points
//   (src/installations/texts), LOGP log points (src/installations/logpoints).

void writeTag(WriteSlot& w, const char* tag) {
  for (const char* t = tag; *t; ++t) w.writeU8(static_cast<uint8_t>(*t));
}

SectionRead readTag(ReadSlot& r, const char* tag) {
  for (const char* t = tag; *t; ++t) {
    uint8_t b;
    if (int e = r.readU8(b)) return asSectionRead(e);
    if (b != static_cast<uint8_t>(*t)) return kSectionInvalid;
  }
  return kSectionOk;
}

SectionRead readZeroCount(ReadSlot& r) {
  uint32_t n;
  if (int e = r.readU32(n)) return asSectionRead(e);
  return n == 0 ? kSectionOk : kSectionInvalid;  // objects of a module that is not attached
}

// A section "TAG" + u32 count 0 (+ extra zero words).
LayoutSection emptyCountSection(const SectionPlace& place, int extraZeros = 0) {
  LayoutSection s;
  s.tag = place.tag;
  s.errorBase = place.errorBase;
  std::string t = place.tag;
  s.write = [t, extraZeros](WriteSlot& w, World&) {
    writeTag(w, t.c_str());
    w.writeU32(0);
    for (int i = 0; i < extraZeros; ++i) w.writeU32(0);
    return 0;
  };
  s.read = [t, since = place.since, extraZeros](ReadSlot& r, int v, World&) {
    if (v < since) return kSectionOk;
    if (v <= 14388) return kSectionInvalid;  // the older 16-bit forms are read by the full module
    if (SectionRead e = readTag(r, t.c_str())) return e;
    if (SectionRead e = readZeroCount(r)) return e;
    for (int i = 0; i < extraZeros; ++i) {
      uint32_t z;
      if (int e = r.readU32(z)) return asSectionRead(e);
      if (z & 0xFF) return kSectionInvalid;
    }
    return kSectionOk;
  };
  s.clear = [](World&) {};
  s.count = [](const World&) -> size_t { return 0; };
  return s;
}

LayoutSection signalsSection(const SectionPlace& place) {
  LayoutSection s = emptyCountSection(place);
  s.write = [](WriteSlot& w, World&) {
    writeTag(w, "SIGS");
    w.writeU32(0);
    writeTag(w, "SIGE");
    w.writeU32(0);
    return 0;
  };
  s.read = [](ReadSlot& r, int v, World&) {
    if (v <= 14389) return kSectionInvalid;  // elements inside installations: full module
    if (SectionRead e = readTag(r, "SIGS")) return e;
    if (SectionRead e = readZeroCount(r)) return e;
    if (SectionRead e = readTag(r, "SIGE")) return e;
    return readZeroCount(r);
  };
  return s;
}

// Vehicles ("ZG"): the vehicle list of the trains and the background picture
// placement and name.
LayoutSection vehiclesSection(const SectionPlace& place) {
  LayoutSection s = emptyCountSection(place);
  s.write = [](WriteSlot& w, World& world) {
    writeTag(w, "ZG");
    w.writeU32(0);  // no vehicles
    w.writeU32(1);  // sub-version
    w.writeU32(0);
    for (int i = 0; i < 4; ++i) w.writeU32(world.general.background[i]);
    for (char16_t c : world.backgroundPicture) w.writeU16(c);
    w.writeU16(0);
    return 0;
  };
  s.read = [](ReadSlot& r, int v, World& world) {
    if (v < 0x3821) return kSectionInvalid;  // 16-bit vehicle lists: full module
    if (SectionRead e = readTag(r, "ZG")) return e;
    if (SectionRead e = readZeroCount(r)) return e;
    if (v < 0x3839) return kSectionOk;
    uint32_t sub, ignored, p[4];
    if (int e = r.readU32(sub)) return asSectionRead(e);
    if (sub != 1) return kSectionInvalid;
    if (int e = r.readU32(ignored)) return asSectionRead(e);
    for (uint32_t& x : p) {
      if (int e = r.readU32(x)) return asSectionRead(e);
    }
    if (static_cast<int32_t>(p[2]) <= 0 || static_cast<int32_t>(p[3]) <= 0) return kSectionInvalid;
    std::u16string name;
    for (;;) {
      uint16_t c;
      if (int e = r.readU16(c)) return asSectionRead(e);
      if (c == 0) break;
      if (name.size() >= 260) return kSectionInvalid;
      name.push_back(static_cast<char16_t>(c));
    }
    for (int i = 0; i < 4; ++i) world.general.background[i] = p[i];
    world.backgroundPicture = name;
    return kSectionOk;
  };
  s.clear = [](World& world) { world.backgroundPicture.clear(); };
  return s;
}

LayoutSection reservedSection(const SectionPlace& place) {
  LayoutSection s;
  s.tag = place.tag;
  s.errorBase = place.errorBase;
  s.write = [](WriteSlot& w, World&) {
    w.writeU16(0x414D);
    w.writeU16(0);
    return 0;
  };
  s.read = [](ReadSlot& r, int, World&) {
    uint16_t a, b;
    if (int e = r.readU16(a)) return asSectionRead(e);
    if (int e = r.readU16(b)) return asSectionRead(e);
    return a == 0x414D && b == 0 ? kSectionOk : kSectionInvalid;
  };
  s.clear = [](World&) {};
  s.count = [](const World&) -> size_t { return 0; };
  return s;
}

// ---- protection code ----

constexpr char16_t kCodeAlphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t kCodeMax = 16;

int codeIndex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return -1;
}

// Piece of the code covering positions first..last; the last piece
// rebuilds the code.
LayoutSection codePiece(const SectionPlace& place, bool final) {
  LayoutSection s;
  s.errorBase = place.errorBase;
  s.write = [first = place.first, last = place.last](WriteSlot& w, World& world) {
    if (world.file.protectionCode.empty()) return 0;
    for (int i = first; i <= last; ++i) {
      size_t k = static_cast<size_t>(i);
      w.writeU8(k < world.file.protectionCode.size() ? static_cast<uint8_t>(world.file.protectionCode[k]) : 0);
    }
    return 0;
  };
  s.read = [first = place.first, last = place.last, final](ReadSlot& r, int, World& world) {
    if (!(world.general.flags & kFlagProtected)) return kSectionOk;
    std::u16string& code = world.file.protectionCode;
    if (code.size() < kCodeMax + 1) code.resize(kCodeMax + 1, 0);
    for (int i = first; i <= last; ++i) {
      uint8_t b;
      if (int e = r.readU8(b)) return asSectionRead(e);
      code[static_cast<size_t>(i)] = b;
    }
    if (final) {
      size_t n = code.find(u'\0');
      code.resize(n == std::u16string::npos ? code.size() : n);
      if (code.size() < 8 || code.size() > kCodeMax) return kSectionInvalid;
      for (char16_t c : code) {
        if (codeIndex(c) < 0) return kSectionInvalid;
      }
    }
    return kSectionOk;
  };
  s.clear = [](World&) {};
  s.count = [](const World&) -> size_t { return 0; };
  return s;
}

LayoutSection generalSection(const SectionPlace& place) {
  LayoutSection s;
  s.tag = place.tag;
  s.errorBase = place.errorBase;
  s.write = [](WriteSlot& w, World& world) { return writeGeneralSection(w, world.general); };
  s.read = [](ReadSlot& r, int v, World& world) {
    SectionRead e = readGeneralSection(r, v, world.general, world.texts(), world.random);
    if (e == kSectionOk) {
      world.owners().applyClock(world.general);
      world.owners().applyViews(world.general);
      world.owners().applyMarkedArea(world.general);
    }
    return e;
  };
  s.clear = [](World&) {};
  s.count = [](const World&) -> size_t { return 0; };
  return s;
}

LayoutSection gridSection(const SectionPlace& place) {
  LayoutSection s;
  s.tag = place.tag;
  s.errorBase = place.errorBase;
  s.write = [](WriteSlot& w, World& world) { return writeGridSection(w, world.grid); };
  s.read = [](ReadSlot& r, int v, World& world) { return readGridSection(r, v, world.grid); };
  s.clear = [](World& world) { world.grid.clearAll(); };
  s.count = [](const World& world) -> size_t { return static_cast<size_t>(world.grid.blockCount()); };
  return s;
}

// ---- embedded files ----

constexpr int kEmbeddedErrorBase = 220;  // "ADDF" reports 220 + its code
constexpr uint32_t kMaxEmbeddedSize = 64u << 20;
constexpr uint64_t kMaxEmbeddedTotal = 256u << 20;

bool isZoomFolder(const std::string& f) {
  for (int k = kPathZoomFirst; k <= kPathZoomLast; ++k) {
    if (f == zoomFolder(k)) return true;
  }
  return false;
}

// The folder extracted files go to: the user's data folder when the
// program has one, else the program directory.
std::string extractBase(const LayoutIo& io) {
  return io.extractDir.empty() ? io.dirs.dirs[kPathProgram] : io.extractDir;
}

// Writes an embedded file below the extraction folder: never through a
// link or over anything but a plain file, an existing file only when
// extraction may overwrite, and atomically (a temporary file renamed).
bool extractFile(const LayoutIo& io, const std::string& rel, const EmbeddedFile& f,
                 std::set<std::string>& cleanedFolders) {
  const std::string base = extractBase(io);
  if (base.empty()) return false;
  const std::string target = joinDir(base, rel);
  struct stat st;
  bool exists = ::lstat(target.c_str(), &st) == 0;
  if (exists && !(S_ISREG(st.st_mode) && io.settings.extractOverwrite)) return false;
  std::string folder = target.substr(0, target.rfind('/'));
  if (!io.extractDir.empty()) {
    // The user's data folder is ours to make.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
  }
  struct stat dst;
  if (::lstat(folder.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return false;
  if (cleanedFolders.insert(folder).second) {
    // Leftovers of an extraction that was killed: any temporary file of our
    // naming whose writer is gone.
    removeStaleTemps(folder, [](const std::string& b) { return b[0] != '.'; });
  }
  std::string temp;
  int fd = createTempBeside(target, temp);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < f.bytes.size()) {
    ssize_t n = ::write(fd, f.bytes.data() + done, f.bytes.size() - done);
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  setFileTime(target, f.stamp);
  return true;
}

// Reads the embedded files. Every file with a name we accept is kept in
// memory for as long as the layout is open, so that the next save carries
// it again even where it could not be extracted.
int readEmbedded(ReadSlot& r, LayoutIo* io, LoadReport& report, std::vector<EmbeddedFile>& carried) {
  if (int e = readTag(r, "ADDF")) return e;
  uint64_t total = 0;
  std::set<std::string> cleanedFolders;
  for (;;) {
    uint32_t size, zero;
    if (int e = r.readU32(size)) return e;
    if (int e = r.readU32(zero)) return e;
    if (zero != 0) return 3;
    if (size == 0) return 0;
    total += size;
    if (size > kMaxEmbeddedSize || total > kMaxEmbeddedTotal) return 3;
    EmbeddedFile f;
    for (;;) {
      uint16_t c;
      if (int e = r.readU16(c)) return e;
      if (c == 0) break;
      if (f.name.size() >= kMaxPathLength - 1) return 3;
      f.name.push_back(static_cast<char16_t>(c));
    }
    uint16_t year;
    uint8_t t[6];
    if (int e = r.readU16(year)) return e;
    for (uint8_t& b : t) {
      if (int e = r.readU8(b)) return e;
    }
    f.stamp = FileTime{year, t[0], t[1], t[2], t[3], t[4]};
    f.bytes.resize(size);
    if (r.readBytes(f.bytes.data(), size) != size) {
      uint8_t b;
      return r.isOpen() ? (r.readU8(b) == kFileEnd ? 1 : 2) : 2;
    }
    const std::string rel = safeEmbeddedPath(f.name);
    if (rel.empty()) {
      ++report.refused;
      continue;
    }
    if (io && extractFile(*io, rel, f, cleanedFolders)) {
      ++report.extracted;
    } else {
      ++report.refused;
    }
    auto same = [&](const EmbeddedFile& c) { return safeEmbeddedPath(c.name) == rel; };
    auto it = std::find_if(carried.begin(), carried.end(), same);
    if (it == carried.end())
      carried.push_back(std::move(f));
    else
      *it = std::move(f);  // a later copy of the same name wins, as on disk
  }
}

// Reads a plain file whole; false when it is missing, too big or unreadable.
bool readPlainFile(const std::string& path, std::vector<uint8_t>& out, int& readError) {
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size <= 0 || st.st_size > kMaxEmbeddedSize) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t got = ::read(fd, out.data() + done, out.size() - done);
    if (got <= 0) {
      ::close(fd);
      readError = 7;
      return false;
    }
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  return true;
}

// Writes the embedded files; 0, 7 (read failure while copying) or 8 (a
// file was missing). A file is taken from the extraction folder, then from
// the program folder (the graphics as they are now), and otherwise from the
// bytes the layout carried when it was read.
int writeEmbedded(WriteSlot& w, World& world, LayoutIo* io) {
  writeTag(w, "ADDF");
  int result = 0;
  std::vector<std::u16string> names;
  if (io) {
    if (io->embeddedFiles) names = io->embeddedFiles(world);
    for (const EmbeddedFile& c : world.file.embedded) names.push_back(c.name);
  }
  std::set<std::string> done;
  for (const std::u16string& name : names) {
    const std::string rel = safeEmbeddedPath(name);
    if (rel.empty() || !done.insert(rel).second) continue;
    EmbeddedFile f;
    f.name = name;
    bool found = false;
    if (io) {
      for (const std::string& base : {io->extractDir, io->dirs.dirs[kPathProgram]}) {
        if (base.empty()) continue;
        const std::string path = joinDir(base, rel);
        int readError = 0;
        if (readPlainFile(path, f.bytes, readError)) {
          fileTime(path, f.stamp);
          found = true;
          break;
        }
        if (readError) return readError;
      }
    }
    if (!found) {
      auto it = std::find_if(world.file.embedded.begin(), world.file.embedded.end(),
                             [&](const EmbeddedFile& c) { return safeEmbeddedPath(c.name) == rel; });
      if (it == world.file.embedded.end() || it->bytes.empty()) {
        result = 8;
        continue;
      }
      f.bytes = it->bytes;
      f.stamp = it->stamp;
    }
    w.writeU32(static_cast<uint32_t>(f.bytes.size()));
    w.writeU32(0);
    for (char16_t c : name) w.writeU16(c);
    w.writeU16(0);
    w.writeU16(static_cast<uint16_t>(f.stamp.year));
    for (int v : {f.stamp.month, f.stamp.day, f.stamp.hour, f.stamp.minute, f.stamp.second, 0})
      w.writeU8(static_cast<uint8_t>(v));
    w.writeBytes(f.bytes.data(), f.bytes.size());
  }
  w.writeU32(0);
  w.writeU32(0);
  return result;
}

// ---- the run state behind the end of the format ----

constexpr uint32_t kMaxRunStateBlock = 64u << 20;

// Reads the run-state blocks that follow the format, then lets every block
// complete its module (with no content when the file has none). Bytes that
// do not begin a block we know end the reading: they are no business of
// ours, and a reader of the format ignores them as well.
int readRunState(ReadSlot& r, World& world) {
  std::vector<std::vector<uint8_t>> content(world.runState.size());
  std::vector<bool> present(world.runState.size(), false);
  for (;;) {
    char tag[5] = {};
    size_t got = r.readBytes(reinterpret_cast<uint8_t*>(tag), 4);
    if (got < 4) break;
    size_t k = 0;
    while (k < world.runState.size() && world.runState[k].tag != tag) ++k;
    if (k == world.runState.size()) break;
    const int base = world.runState[k].errorBase;
    uint32_t n;
    if (int e = r.readU32(n)) return base + e;
    if (n > kMaxRunStateBlock || present[k]) return base + kSectionInvalid;
    content[k].resize(n);
    if (r.readBytes(content[k].data(), n) != n) {
      uint8_t b;
      return base + (r.isOpen() && r.readU8(b) == kFileEnd ? kSectionEnd : kSectionReadError);
    }
    present[k] = true;
  }
  for (size_t k = 0; k < world.runState.size(); ++k) {
    RunStateBlock& b = world.runState[k];
    if (!b.read) continue;
    SectionRead e;
    if (present[k]) {
      ReadSlot in;
      if (in.openMemory(content[k].data(), content[k].size(), 0) != 0) return b.errorBase + kSectionReadError;
      e = b.read(&in, world);
      // A block must be read to its end; what is left over is damage.
      uint8_t extra;
      if (e == kSectionOk && in.readU8(extra) == 0) e = kSectionInvalid;
      in.close();
    } else {
      e = b.read(nullptr, world);
    }
    if (e != kSectionOk) return b.errorBase + e;
  }
  return 0;
}

void writeRunState(WriteSlot& w, World& world) {
  for (RunStateBlock& b : world.runState) {
    if (!b.write) continue;
    WriteSlot block;
    if (block.openMemory(0) != 0) continue;
    bool keep = b.write(block, world);
    block.close();
    std::vector<uint8_t> bytes = block.take();
    if (!keep) continue;
    writeTag(w, b.tag.c_str());
    w.writeU32(static_cast<uint32_t>(bytes.size()));
    w.writeBytes(bytes.data(), bytes.size());
  }
}

// ---- the container ----

int readHeader(ReadSlot& r, int& version) {
  uint8_t h;
  if (r.readU8(h)) return 2;
  int v = h * 256;
  uint8_t low = 0;
  if (v >= 0x3300) {
    uint8_t m[4];
    if (r.readBytes(m, 4) != 4) return 2;
    if (m[0] != kLayoutMagic[0]) {
      if (v != 0x3500) return 3;
      low = m[0];
      m[0] = m[1];
      m[1] = m[2];
      m[2] = m[3];
      if (r.readU8(m[3])) return 2;
    }
    if (std::memcmp(m, kLayoutMagic, 4) != 0) return 3;
  }
  if (v >= 0x3500 && low == 0) {
    if (r.readU8(low)) return 2;
  }
  v += low;
  if (v < kOldestFileVersion) return 4;
  if (v > kCurrentFileVersion) return 5;
  version = v;
  return 0;
}

// Clears the layout before reading into it.
void clearForLoad(World& world) {
  world.file.protectionCode.clear();
  world.file.embedded.clear();
  world.file.repairs.clear();
  for (NamedPosition& p : world.general.positions) p = NamedPosition();
  world.clearSections();
}

int readBody(World& world, ReadSlot& r, int v, LayoutIo* io, LoadReport& report) {
  auto fail = [&](int result) {
    r.close();
    return result;
  };
  if (v >= 13568) r.setCompressed();
  clearForLoad(world);
  for (const LayoutSection& s : world.sections()) {
    SectionRead e = s.read(r, v, world);
    if (e < 0) {  // the train section's count of trains it changed
      report.trainsChanged = -e;
      e = kSectionOk;
    }
    if (e != kSectionOk) return fail(sectionError(s, e));
    if (s.tag == "NETZ" && v <= 14395) {
      int n = io && io->levelConversion ? io->levelConversion(world) : 0;
      if (n < 0) return fail(14);
      report.converted = n;
      world.grid.recomputeExtent();
    }
  }
  // References into sections read later (signals named by switches and
  // stops) are resolved once every section is in.
  for (const LayoutSection& s : world.sections()) {
    if (!s.afterLoad) continue;
    if (SectionRead e = s.afterLoad(world, v)) return fail(sectionError(s, e));
  }
  uint8_t trailer[16];
  if (r.readBytes(trailer, 16) != 16) return fail(11);
  if (world.general.flags & kFlagEmbedFiles) {
    if (int e = readEmbedded(r, io, report, world.file.embedded)) return fail(kEmbeddedErrorBase + e);
  }
  if (int e = readRunState(r, world)) return fail(e);
  if (r.close() != 0) return 12;
  return 0;
}

int finishLoad(World& world, LayoutIo* io, int v) {
  bool warnings = false;
  if (io && io->checkUserGraphics && io->checkUserGraphics(world, v) != 0) return 16;
  if (io && io->completeVehiclesAndTrains) {
    int e = io->completeVehiclesAndTrains(world, v);
    if (e == 3) return 13;
    if (e) warnings = true;
  }
  if (io && io->rebuildTrains) {
    int e = io->rebuildTrains(world);
    if (e == 1) return 15;
    if (e == 2) warnings = true;
  }
  if (io && io->upgradeOldLayout) {
    int e = io->upgradeOldLayout(world, v);
    if (e) return e;
  }
  world.grid.setChanged();
  world.file.modified = false;
  return warnings ? 6 : 0;
}

void writePreamble(WriteSlot& w, const World& world) {
  auto narrow = [&](const std::u16string& s) {
    for (char16_t c : s) w.writeU8(c < 256 ? static_cast<uint8_t>(c) : '?');
  };
  narrow(world.texts().text(11040));
  w.writeU8(' ');
  narrow(world.texts().text(801));
  w.writeU8('\r');
  w.writeU8('\n');
  narrow(u"Layout data follow; edit only with the program.");
  w.writeU8('\r');
  w.writeU8('\n');
  w.writeU8(0x1A);
}

// Brings the general record up to date before writing it.
void prepareGeneral(World& world) {
  GeneralSettings& g = world.general;
  world.owners().captureClock(g);
  world.owners().captureViews(g);
  if (world.file.protectionCode.empty()) {
    g.flags &= ~kFlagProtected;
  } else {
    g.flags |= kFlagProtected;
  }
  world.grid.recomputeExtent();
  GridExtent e;
  if (extentWithObjects(world.grid, true, world.objectExtents, e) == 0) {
    g.extentMin = GridPos{e.minX, e.minY, e.minLevel};
    g.extentMax = GridPos{e.maxX, e.maxY, e.maxLevel};
  } else {
    g.extentMin = g.extentMax = GridPos{};
  }
}

int writeBody(World& world, WriteSlot& w, LayoutIo* io) {
  prepareGeneral(world);
  writePreamble(w, world);
  w.writeU8(static_cast<uint8_t>(kCurrentFileVersion >> 8));
  w.writeBytes(kLayoutMagic, 4);
  w.writeU8(static_cast<uint8_t>(kCurrentFileVersion & 0xFF));
  w.setCompressed();
  for (const LayoutSection& s : world.sections()) {
    if (int e = s.write(w, world)) return e;
  }
  for (int i = 0; i < 16; ++i) w.writeU8(0);
  int result = 0;
  if (world.general.flags & kFlagEmbedFiles) result = writeEmbedded(w, world, io);
  if (result != 0 && result != 8) return result;
  writeRunState(w, world);
  return result;
}

}  // namespace

std::u16string scrambleCode(const std::u16string& code) {
  std::u16string out = code;
  for (size_t i = 0; i < out.size(); ++i) {
    int c = codeIndex(out[i]);
    if (c < 0) continue;
    int k = static_cast<int>((7 * i + 23) % 36);
    out[i] = kCodeAlphabet[((k - c) % 36 + 36) % 36];
  }
  return out;
}

int checkCodeEntry(const std::u16string& typed, std::u16string& out) {
  out.clear();
  for (char16_t c : typed) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    out.push_back(c);
  }
  for (char16_t c : out) {
    if (codeIndex(c) < 0) return 3;
  }
  if (out.size() < 8) return 1;
  if (out.size() > kCodeMax) return 2;
  return 0;
}

namespace {

// Characters that have no place in a file name from a file: control codes
// (C0, DEL, C1) and the marks that reorder how a name is displayed, which
// could make one file look like another.
bool isControlOrOverride(char16_t c) {
  return c < 32 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string safeEmbeddedPath(const std::u16string& name) {
  if (name.empty() || name.size() >= kMaxPathLength) return {};
  std::u16string n = name;
  for (char16_t& c : n) {
    if (c == u'\\') c = u'/';
    if (isControlOrOverride(c) || c == u':') return {};
  }
  size_t slash = n.find(u'/');
  if (slash == std::u16string::npos || n.find(u'/', slash + 1) != std::u16string::npos) return {};
  std::string folder = u8(n.substr(0, slash));
  std::u16string file = n.substr(slash + 1);
  for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!isZoomFolder(folder) || file.empty() || file == u"." || file == u".." || file[0] == u'.') return {};
  return folder + "/" + u8(file);
}

const std::vector<SectionPlace>& sectionOrder() {
  auto piece = [](int first, int last) { return SectionPlace{"", 180, true, 0, first, last}; };
  static const std::vector<SectionPlace> order = {
      {"GENL", 20, true},
      {"NETZ", 30, true},
      piece(0, 2),
      {"ZUGD", 40},
      piece(2, 5),
      {"WEIN", 50},
      {"RNGP", 200, false, 13571},
      piece(4, 7),
      {"DEPO", 60},
      piece(7, 9),
      {"TKTP", 70},
      {"DWXP", 190, false, 14171},
      piece(8, 11),
      {"SIGS", 80},
      piece(10, 14),
      {"ZKTN", 90},
      piece(13, 16),
      {"HSTP", 100},
      piece(15, 16),
      {"LFST", 110},
      {"LIND", 120},
      {"ZG", 130},
      {"MA", 140, true},
      {"LOGP", 150},
      {"PRLB", 170, false, 14166},
      {"INFO", 160},
      {"SNDP", 210, false, 14401},
  };
  return order;
}

int sectionPlace(const std::string& tag) {
  if (tag.empty()) return -1;
  const std::vector<SectionPlace>& order = sectionOrder();
  for (size_t i = 0; i < order.size(); ++i) {
    if (tag == order[i].tag) return static_cast<int>(i);
  }
  return -1;
}

LayoutSection formatSection(size_t place) {
  const std::vector<SectionPlace>& order = sectionOrder();
  const SectionPlace& p = order.at(place);
  const std::string tag = p.tag;
  if (tag.empty()) {
    // The last piece rebuilds the code.
    bool last = true;
    for (size_t i = place + 1; i < order.size(); ++i) last = last && order[i].tag[0] != '\0';
    return codePiece(p, last);
  }
  if (tag == "GENL") return generalSection(p);
  if (tag == "NETZ") return gridSection(p);
  if (tag == "MA") return reservedSection(p);
  if (tag == "SIGS") return signalsSection(p);
  if (tag == "ZG") return vehiclesSection(p);
  return emptyCountSection(p, tag == "LOGP" ? 1 : 0);
}

namespace {

// Brackets a load or save for the progress display.
struct ProgressScope {
  ProgressScope(LayoutIo& io, bool reading, const std::string& path) : io_(io) {
    if (io_.onBegin) io_.onBegin(reading, path);
  }
  ~ProgressScope() {
    if (io_.onEnd) io_.onEnd();
  }
  LayoutIo& io_;
};

}  // namespace

int readLayout(World& world, LayoutIo& io, const std::string& path, LoadReport& report) {
  report = LoadReport();
  ProgressScope progress(io, true, path);
  ReadSlot& r = io.slots.read;
  r.onProgress = io.progress;
  // A file without the end of the text preamble is no layout (an empty
  // file, a text file); one that cannot be opened reports that.
  if (int e = r.open(path, kOpenSkipPreamble | kOpenProgress)) return e == 2 ? 3 : 1;
  int v = 0;
  // A preamble with control codes is some other file that happens to hold
  // the byte 0x1A; its next byte is no version.
  int e = r.preambleWasText() ? readHeader(r, v) : 3;
  if (e) {
    r.close();
    return e;
  }
  world.file.version = v;
  if (int e = readBody(world, r, v, &io, report)) return e;
  return finishLoad(world, &io, v);
}

int readLayoutMemory(World& world, const uint8_t* data, size_t size, LoadReport& report) {
  report = LoadReport();
  ReadSlot r;
  if (r.openMemory(data, size, kOpenSkipPreamble) != 0) return 2;
  int v = 0;
  if (int e = readHeader(r, v)) {
    r.close();
    return e;
  }
  world.file.version = v;
  if (int e = readBody(world, r, v, nullptr, report)) return e;
  return finishLoad(world, nullptr, v);
}

int writeLayout(World& world, LayoutIo& io, const std::string& path) {
  ProgressScope progress(io, false, path);
  WriteSlot& w = io.slots.write;
  w.onProgress = io.progress;
  if (w.open(path, kWriteUtf16Le | kOpenProgress) != 0) return 3;
  int result = writeBody(world, w, &io);
  if (result != 0 && result != 8) {
    w.abandon();
    return result;
  }
  if (int e = w.close()) return e + 3;
  return result;
}

int writeLayoutMemory(World& world, std::vector<uint8_t>& out) {
  WriteSlot w;
  w.openMemory(kWriteUtf16Le);
  int result = writeBody(world, w, nullptr);
  int e = w.close();
  out = w.take();
  if (result) return result;
  return e ? e + 3 : 0;
}

}  // namespace velk
