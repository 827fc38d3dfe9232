// The layout in memory: one object owns the grid, the general settings, the
// file state and the registry of file sections. Modules of trains,
// installations, lines, depots and vehicles attach themselves here and
// register their section readers and writers.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/text_source.h"
#include "layout/file_io.h"
#include "layout/general.h"
#include "layout/grid.h"

namespace velk {

class World;
struct PasteLines;

// A module that keeps layout objects outside this class (trains, lines,
// depots) and attaches itself to a World: it registers its file sections
// and takes them back when it goes.
struct WorldModule {
  virtual ~WorldModule() = default;
  // The layout is cleared (a new layout, or before another is loaded):
  // called once by World::clearSections() before any section forgets its
  // objects, so the module still sees the layout it had (the clock, the
  // trains). Undo, which puts back single sections, does not call it.
  virtual void layoutReset() {}
  // For `velk-cli dump`: the member name and the JSON value of what the
  // module holds; no name when it has nothing to show.
  virtual const char* dumpName() const { return nullptr; }
  virtual std::string dumpJson() const { return {}; }
  // The file sections whose objects the user edits through this module:
  // undo records them around every such edit.
  virtual std::vector<std::string> editSections() const { return {}; }
  // Empty when the module's objects are consistent, else the first fault
  // found (soak runs check it as they go).
  virtual std::string checkInvariants() const { return {}; }
  // State changes of the module's objects for simulation traces (velk-cli
  // simulate --events): switched on, then taken as (clock tick, text).
  virtual void traceStateChanges(bool /*on*/) {}
  virtual std::vector<std::pair<uint64_t, std::string>> stateChanges() const { return {}; }
  // The list export: the module's tables that the export bits ask for
  // (their order is the module's), with the texts of info points when the
  // bits include them.
  virtual std::u16string listTables(uint32_t /*bits*/, const TextSource& /*texts*/) const { return {}; }
  // Area copies: the lines the module's objects inside the box name (the
  // copy's line block carries them).
  virtual std::vector<uint32_t> linesUsedIn(const int* /*box*/) const { return {}; }
  // After every block of a paste was read.
  virtual void pasteFinished() {}
  // Block delete: removes the module's objects inside the box (corners
  // sorted as for writeAreaBlock).
  virtual void deleteAreaObjects(const int* /*box*/) {}
  // A word was put into a cell without a dialog (the drawing import): the
  // module makes the objects the word carries with their defaults. -1 the
  // module has none for it, 0 made, else a failure.
  virtual int createCellObjects(int /*x*/, int /*y*/, int /*level*/, uint16_t /*word*/) { return -1; }
  // Area copies. Appends the module's block `tag` ("WEI" for "WEI_A" ..
  // "WEI_E") for the objects inside the box (corners sorted: x1, y1,
  // level1, x2, y2, level2). -1 when the module has no such block, 0 when
  // it is written; otherwise the number of the text that says why an
  // object cannot be carried (the whole copy is refused then), with the
  // object named in `why`.
  virtual int writeAreaBlock(std::u16string_view /*tag*/, const int* /*box*/, std::vector<std::u16string>& /*out*/,
                             std::u16string& /*why*/) const {
    return -1;
  }
  // Reads its block `tag` from the paste's lines (standing on the "_A"
  // line) for a paste moved by (dx, dy, dlevel), leaving them behind the
  // "_E" line. -1 when the module has no such block; else 0 done, 1..99
  // some object refused (noted in the lines' issues where the reader can
  // say which), 100 and up a damaged block (the lines then stand anywhere
  // inside it).
  virtual int readAreaBlock(std::u16string_view /*tag*/, PasteLines& /*in*/, int /*dx*/, int /*dy*/, int /*dlevel*/) {
    return -1;
  }
};

// A reader as a module gives it: its callable may return a SectionRead or
// the same codes as a plain int.
template <class... Args>
class SectionReadFunction {
 public:
  SectionReadFunction() = default;
  // Any callable that gives an int, except this type itself (copies stay
  // copies).
  template <class F, class = std::enable_if_t<!std::is_same_v<F, SectionReadFunction> &&
                                              std::is_invocable_r_v<int, F&, Args...>>>
  SectionReadFunction(F f) : f_([f = std::move(f)](Args... a) mutable { return static_cast<SectionRead>(f(a...)); }) {}
  SectionRead operator()(Args... a) const { return f_(a...); }
  explicit operator bool() const { return static_cast<bool>(f_); }

 private:
  std::function<SectionRead(Args...)> f_;
};

// One section of the layout file. Its place in the file and its error
// base come from the format's order (layout_file.h).
struct LayoutSection {
  std::string tag;    // "GENL", "NETZ", ...; "" for protection pieces
  int errorBase = 0;  // reading failures report errorBase + code
  // Writes the section's current form. Returns 0 or a write error.
  std::function<int(WriteSlot&, World&)> write;
  // Reads the section of file version v.
  SectionReadFunction<ReadSlot&, int, World&> read;
  // Run after every section was read (file version v): resolves references
  // into other sections. May be empty.
  SectionReadFunction<World&, int> afterLoad;
  // Forgets the module's objects (before loading, new layout).
  std::function<void(World&)> clear;
  // Number of objects, for reports.
  std::function<size_t(const World&)> count;
};

// A block of what only velk keeps (the run state that makes a saved
// simulation continue exactly). Such blocks follow the end of the format:
// behind the 16 trailing bytes and the embedded files, each as its tag, a
// 32-bit length and its content, where a reader that knows only the format
// has stopped. A file without them (written by another program, or by an
// older version) loads all the same.
struct RunStateBlock {
  std::string tag;    // four characters
  int errorBase = 0;  // reading failures report errorBase + code
  // Writes the block's content; false when there is nothing to keep.
  std::function<bool(WriteSlot&, World&)> write;
  // Runs once every section was read: `in` holds the block's content, or is
  // null when the file has none.
  SectionReadFunction<ReadSlot*, World&> read;
  // Forgets the state (before loading, new layout). May be empty.
  std::function<void(World&)> clear;
};

// A file carried inside a layout: its name below the program directory,
// its time stamp and its bytes.
struct EmbeddedFile {
  std::u16string name;
  FileTime stamp;
  std::vector<uint8_t> bytes;
  bool operator==(const EmbeddedFile&) const = default;
};

// A repair a load made so that the layout is consistent: the text that
// names it and how many things it changed. The user is told after the load.
struct LoadRepair {
  uint32_t text = 0;
  int count = 0;
  bool operator==(const LoadRepair&) const = default;
};

// The layout file state.
struct LayoutFileState {
  std::u16string name;  // full path; the unnamed text when new
  bool named = false;   // false while the name is the unnamed text
  int version = 0;      // version of the file read; 14432 after saving
  bool modified = false;
  // The protection code in its stored (scrambled) form; empty = none.
  std::u16string protectionCode;
  bool codeEntered = false;  // the code was given in this process
  bool damaged = false;      // last open failed with a result above 10
  // The files the layout carried embedded when it was read
  // ("zoom2f/123.gz2"), with their bytes: they are embedded again when it is
  // saved, whether or not they could be extracted.
  std::vector<EmbeddedFile> embedded;
  // What the last load repaired (empty after a clean load).
  std::vector<LoadRepair> repairs;
};

class World {
 public:
  explicit World(const TextSource& texts);
  // Destroys the modules first: their destructors take their sections and
  // run-state blocks back out of the world.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const TextSource& texts() const { return texts_; }

  TrackGrid grid;
  GeneralSettings general;
  LayoutFileState file;
  LayoutRandom random;
  // Name of the background picture (kept with the vehicles section).
  std::u16string backgroundPicture;

  // Owners of clock and view values; the clock and window modules install
  // theirs. Never null.
  GeneralOwners& owners() { return *owners_; }
  void setOwners(GeneralOwners* owners) { owners_ = owners ? owners : &defaultOwners_; }

  // Extents of objects that are not grid cells (texts, info points, log
  // points), registered by their modules.
  std::vector<std::function<bool(GridExtent&)>> objectExtents;

  // The file sections in file order: at every place of the format's order
  // (layout_file.h) the section its owner registered, or the format's
  // empty form where no owner did.
  const std::vector<LayoutSection>& sections() const { return sections_; }
  // Registers a module's section at its tag's place in the format's order,
  // which gives its error base too. A tag the format does not have, one
  // that is registered already (the layout's own sections always are) or
  // an error base other than the format's is a programming error: throws
  // std::logic_error.
  void registerSection(LayoutSection section);
  // The owner of the section goes away: its tag gets the format's empty
  // form back. Tags that are not registered by a module are left alone.
  void withdrawSection(const std::string& tag);
  bool sectionRegistered(const std::string& tag) const;
  // The section of `tag`, or null. The mutable form is for putting one
  // section back from its bytes (undo) and for tests that swap a reader or
  // a writer; modules register theirs.
  const LayoutSection* section(const std::string& tag) const;
  LayoutSection* section(const std::string& tag);

  // The attached modules (destroyed before everything else), and the
  // makers that attach them to every World when it is made.
  std::vector<std::unique_ptr<WorldModule>> modules;
  using ModuleMaker = std::unique_ptr<WorldModule> (*)(World&);
  static void addModuleMaker(ModuleMaker make);
  // Blocks of the run state, written after the end of the format.
  std::vector<RunStateBlock> runState;
  RunStateBlock* runStateBlock(const std::string& tag);

  // Every change to the layout sets the modified mark.
  void markModified() { file.modified = true; }

  // The general reset of a new layout: every module clears its objects, the
  // general settings take their defaults, the file state is that of an
  // unnamed layout.
  void reset();
  // Clears the layout (before loading, and for reset): tells every attached
  // module of the reset, then clears the objects of every section in file order
  // and the run state.
  void clearSections();

 private:
  const TextSource& texts_;
  std::vector<LayoutSection> sections_;
  std::vector<bool> registered_;  // per place: an owner's section (not the empty form)
  GeneralOwners defaultOwners_;
  GeneralOwners* owners_ = &defaultOwners_;
};

}  // namespace velk
