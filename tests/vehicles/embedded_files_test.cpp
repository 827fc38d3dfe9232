// A layout saved with embedding on carries its own graphics, and a layout
// loaded with embedded files carries them again when it is saved.
#include "vehicles/embedded_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/utf.h"
#include "layout/layout_file.h"
#include "test_texts.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

struct Embedded : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("velk-emb-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    dirs.dirs[kPathProgram] = dir.string();
    dirs.dirs[kPathLayouts] = dir.string();
    settings.extractOverwrite = false;
    io.embeddedFiles = [this](const World& w) { return layoutEmbeddedFiles(w, dir.string() + "/", addOnFiles); };
  }
  void TearDown() override { fs::remove_all(dir); }

  int load(World& w, const std::string& name) {
    LoadReport report;
    return readLayout(w, io, (dir / name).string(), report);
  }

  test::MapTexts texts{{11060, u"(unnamed)"}};
  fs::path dir;
  PathDirs dirs;
  FileSlots slots;
  LayoutFileSettings settings;
  LayoutIo io{slots, dirs, settings};
  std::vector<std::string> addOnFiles;
};

TEST_F(Embedded, OwnGraphicsRoundTripThroughSaveAndLoad) {
  const std::string symbol(5000, 'S'), landscape = "landscape bytes", vehicle(3000, 'V');
  writeAll(dir / "zoom1f/402-1.gz1", symbol);
  writeAll(dir / "zoom2g/l1-05.gz2", landscape);
  writeAll(dir / "zoom2/mine-03-01.fz2", vehicle);  // picture of an add-on vehicle file in the program folder
  writeAll(dir / "mine.fzg", "add-on vehicles");
  writeAll(dir / "zoom1f/notes.txt", "not a graphic");
  writeAll(dir / "zoom2/other-03-01.fz2", "another add-on's picture");
  addOnFiles = {(dir / "mine.fzg").string()};

  World first{texts};
  first.general.flags |= kFlagEmbedFiles;
  first.grid.set(100, 100, 0, 3);
  ASSERT_EQ(writeLayout(first, io, (dir / "a.nt3").string()), 0);

  // On another machine: none of the files exist yet.
  for (const char* f : {"zoom1f/402-1.gz1", "zoom2g/l1-05.gz2", "zoom2/mine-03-01.fz2", "zoom2/other-03-01.fz2"})
    fs::remove(dir / f);
  addOnFiles.clear();
  World second{texts};
  ASSERT_EQ(load(second, "a.nt3"), 0);
  EXPECT_EQ(readAll(dir / "zoom1f/402-1.gz1"), symbol);
  EXPECT_EQ(readAll(dir / "zoom2g/l1-05.gz2"), landscape);
  EXPECT_EQ(readAll(dir / "zoom2/mine-03-01.fz2"), vehicle);
  EXPECT_FALSE(fs::exists(dir / "zoom2/other-03-01.fz2"));
  EXPECT_EQ(second.file.embedded.size(), 3u);

  // Saved again (the add-on vehicle file is not listed any more), the
  // layout still carries all three.
  ASSERT_EQ(writeLayout(second, io, (dir / "b.nt3").string()), 0);
  for (const char* f : {"zoom1f/402-1.gz1", "zoom2g/l1-05.gz2", "zoom2/mine-03-01.fz2"}) fs::remove(dir / f);
  World third{texts};
  ASSERT_EQ(load(third, "b.nt3"), 0);
  EXPECT_EQ(readAll(dir / "zoom1f/402-1.gz1"), symbol);
  EXPECT_EQ(readAll(dir / "zoom2/mine-03-01.fz2"), vehicle);
  EXPECT_EQ(third.file.embedded, second.file.embedded);
}

TEST_F(Embedded, WithoutTheGraphicsListTheCarriedFilesGoAlong) {
  // velk-cli convert and other writers without the graphics module.
  writeAll(dir / "zoom4f/402-1.gz4", "zoom four");
  World w{texts};
  w.general.flags |= kFlagEmbedFiles;
  ASSERT_EQ(writeLayout(w, io, (dir / "a.nt3").string()), 0);
  io.embeddedFiles = nullptr;
  World r{texts};
  ASSERT_EQ(load(r, "a.nt3"), 0);
  ASSERT_EQ(writeLayout(r, io, (dir / "b.nt3").string()), 0);
  fs::remove(dir / "zoom4f/402-1.gz4");
  World again{texts};
  ASSERT_EQ(load(again, "b.nt3"), 0);
  EXPECT_EQ(readAll(dir / "zoom4f/402-1.gz4"), "zoom four");
}

TEST_F(Embedded, ExtractedFilesGetTheModeOfANewFile) {
  writeAll(dir / "zoom1f/402-1.gz1", "graphic");
  World w{texts};
  w.general.flags |= kFlagEmbedFiles;
  ASSERT_EQ(writeLayout(w, io, (dir / "a.nt3").string()), 0);
  fs::remove(dir / "zoom1f/402-1.gz1");
  mode_t old = ::umask(022);
  World r{texts};
  EXPECT_EQ(load(r, "a.nt3"), 0);
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat((dir / "zoom1f/402-1.gz1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(EmbeddedNames, ControlCharactersAndDirectionMarksAreRefused) {
  struct Case {
    std::u16string name;
    bool accepted;
  } cases[] = {
      {u"zoom1f/402-1.gz1", true},     {u"zoom2\\00100-01.fz2", true}, {u"zoom1f/a\u007Fb.gz1", false},  // DEL
      {u"zoom1f/a\u0085b.gz1", false},                                                                   // C1 control
      {u"zoom1f/a\u202Eb.gz1", false},  // right-to-left override
      {u"zoom1f/a\u2067b.gz1", false},  // right-to-left isolate
      {u"zoom1f/a\u200Fb.gz1", false},  // right-to-left mark
      {u"zoom1f/caf\u00E9.gz1", true},  // letters beyond ASCII are fine
      {u"zoom1f/../x.gz1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(!safeEmbeddedPath(c.name).empty(), c.accepted) << u8(c.name);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// Extraction goes to the user's folder when the program has one: the
// folder is made, and the program folder is left alone.
TEST_F(Embedded, ExtractsIntoTheUsersFolderAndMakesIt) {
  writeAll(dir / "zoom2f/402-1.gz2", "user graphic");
  World w{texts};
  w.general.flags |= kFlagEmbedFiles;
  ASSERT_EQ(writeLayout(w, io, (dir / "a.nt3").string()), 0);
  fs::remove_all(dir / "zoom2f");
  io.extractDir = (dir / "user").string();
  World r{texts};
  ASSERT_EQ(load(r, "a.nt3"), 0);
  EXPECT_EQ(readAll(dir / "user/zoom2f/402-1.gz2"), "user graphic");
  EXPECT_FALSE(fs::exists(dir / "zoom2f"));
  // Saved again, the file is taken from the user's folder.
  writeAll(dir / "user/zoom2f/402-1.gz2", "edited");
  ASSERT_EQ(writeLayout(r, io, (dir / "b.nt3").string()), 0);
  fs::remove_all(dir / "user");
  World again{texts};
  ASSERT_EQ(load(again, "b.nt3"), 0);
  EXPECT_EQ(readAll(dir / "user/zoom2f/402-1.gz2"), "edited");
}

}  // namespace
}  // namespace velk
