// The layout file ("nt3"): preamble, version and magic, the sections in
// their fixed order behind the compression layer, the protection-code
// pieces, the reserved "MA" section, the 16 trailing bytes and the embedded
// files ("ADDF").
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layout/file_io.h"
#include "layout/grid_file.h"
#include "layout/world.h"

namespace velk {

constexpr uint8_t kLayoutMagic[4] = {0x4B, 0xD8, 0x4E, 0xD4};
constexpr int kOldestFileVersion = 0x3400;

// Settings the layout commands take from the options file (the caller fills
// them; the options module owns the values).
struct LayoutFileSettings {
  int backupCount = 10;                     // Backup: numbered backups kept by Save
  int autoBackupSeconds = 0;                // AutoSpNtDiff: 0 = off
  bool autoBackupModifiedOnly = true;       // AutoSpNtOpt "E" (else "i")
  bool autoBackupSimulated = false;         // AutoSpNtOpt "S" (else "u")
  bool extractOverwrite = false;            // DateiAddOnL "a" (else "n")
  bool warnBlankName = true;                // WarnDatN
  std::vector<std::u16string> recentFiles;  // DName0..31, most recent first
};

// What a load or save needs besides the world: the directories, the slots
// and the hooks into modules that complete a load.
struct LayoutIo {
  LayoutIo(FileSlots& s, PathDirs& d, LayoutFileSettings& st) : slots(s), dirs(d), settings(st) {}
  FileSlots& slots;
  PathDirs& dirs;
  LayoutFileSettings& settings;

  // Files to embed when the layout asks for it: names relative to the
  // program directory, in a graphics folder ("zoom2/abc.uzg"). The files the
  // layout carried when it was read always go along as well.
  std::function<std::vector<std::u16string>(const World&)> embeddedFiles;
  // Where embedded files are extracted to and looked for first: a folder
  // the user can write (the program folder of an installed program is
  // not). Empty: the program directory.
  std::string extractDir;
  // Level conversion of files up to 14395: returns the count of converted
  // structures, or -1 on failure.
  std::function<int(World&)> levelConversion;
  // Steps after the sections (each returns 0 on success): user graphics
  // check, vehicle and train completion, train state rebuild, upgrades.
  std::function<int(World&, int version)> checkUserGraphics;
  std::function<int(World&, int version)> completeVehiclesAndTrains;
  std::function<int(World&)> rebuildTrains;
  std::function<int(World&, int version)> upgradeOldLayout;
  // Progress display: a load (reading) or save of a file begins, each 16 KiB
  // block read or written (bytes so far), the load or save has ended.
  std::function<void(bool reading, const std::string& path)> onBegin;
  std::function<void(uint64_t)> progress;
  std::function<void()> onEnd;
};

struct LoadReport {
  int converted = 0;      // structures moved by the level conversion
  int trainsChanged = 0;  // trains the train section had to change
  int extracted = 0;      // embedded files written
  int refused = 0;        // embedded files not written (unsafe name, exists)
};

// The sections of the format in file order. The layout owns its own
// (general settings, grid, protection-code pieces, the reserved "MA");
// modules register the others (World::registerSection).
struct SectionPlace {
  const char* tag;          // "" for a protection-code piece
  int errorBase;            // reading failures report errorBase + code
  bool layout = false;      // one of the layout's own sections
  int since = 0;            // files older than this version have no such section
  int first = 0, last = 0;  // a piece: the code positions it carries
};
const std::vector<SectionPlace>& sectionOrder();
// The place of `tag` in the order, or -1.
int sectionPlace(const std::string& tag);
// The section at `place` as a layout has it without a module: the layout's
// own sections in full; the others in their empty form, which writes the
// section of a layout without such objects and reads only that back.
LayoutSection formatSection(size_t place);

// The read result a layout reports for a section that failed: its error
// base plus its code.
inline int sectionError(const LayoutSection& s, SectionRead e) { return s.errorBase + e; }

// Reads the layout at `path`: 0, 6 (loaded with warnings) or an error
// number (1..5, 11..18, a section's error base + its SectionRead).
int readLayout(World& world, LayoutIo& io, const std::string& path, LoadReport& report);
// Reads a layout from memory (no embedded files are extracted).
int readLayoutMemory(World& world, const uint8_t* data, size_t size, LoadReport& report);

// Writes the layout to `path` (version 14432): 0, 3 cannot create, 4/5 close
// failed, 7 an embedded file failed, 8 an embedded file was missing, or a
// section writer's error. A failure leaves an existing file untouched.
int writeLayout(World& world, LayoutIo& io, const std::string& path);
// Writes the layout into memory (embedded files are left out).
int writeLayoutMemory(World& world, std::vector<uint8_t>& out);

// The protection code: 8 to 16 characters 0..9, A..Z, kept scrambled by a
// position-dependent substitution that is its own inverse.
std::u16string scrambleCode(const std::u16string& code);
// Checks a typed code: 0 ok (out = upper-cased), 1 too short, 2 too long,
// 3 a character outside 0..9, A..Z.
int checkCodeEntry(const std::u16string& typed, std::u16string& out);

// Keeps an embedded file's name inside the program's graphics folders:
// returns the path below the program directory, or "" when the name is
// absolute, climbs out, names another folder or is malformed.
std::string safeEmbeddedPath(const std::u16string& name);

}  // namespace velk
