// Saving never loses the layout: a failure at any step of Save with numbered
// backups leaves the layout file complete, leftovers of killed writers are
// removed, read-only files and folders get the message of their cause.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "layout/layout_commands.h"
#include "layout/safe_files.h"
#include "test_texts.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct SafeSave : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("velk-ss-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    dirs.dirs[kPathLayouts] = dir.string();
    dirs.dirs[kPathProgram] = dir.string();
  }
  void TearDown() override {
    setFileFaultHook({});
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  std::u16string path(const std::string& n) { return u16((dir / n).string()); }

  // A named layout saved once, with `generation` written into it.
  void saveGeneration(int generation) {
    world.grid.set(16000, 16000, 0, static_cast<uint16_t>(generation));
    world.markModified();
    ASSERT_TRUE(cmd.save());
  }
  // The layout file loads and holds the given generation.
  int loadedGeneration(const std::string& name = "net.nt3") {
    World w{texts};
    LoadReport report;
    if (readLayout(w, io, (dir / name).string(), report) != 0) return -1;
    return w.grid.get(16000, 16000, 0);
  }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  test::MapTexts texts{{11060, u"(unnamed)"}, {11108, u"cannot create"}, {11152, u"read-only"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  fs::path dir;
  PathDirs dirs;
  FileSlots slots;
  LayoutFileSettings settings;
  LayoutIo io{slots, dirs, settings};
  World world{texts};
  LayoutCommands cmd{world, messages, io};
};

TEST_F(SafeSave, BackupsRotateAndTheNewestIsTheOldFile) {
  world.file.name = path("net.nt3");
  world.file.named = true;
  settings.backupCount = 3;
  for (int g = 1; g <= 5; ++g) saveGeneration(g);
  EXPECT_EQ(loadedGeneration(), 5);
  EXPECT_EQ(loadedGeneration("net.000.nt2"), 4);
  EXPECT_EQ(loadedGeneration("net.001.nt2"), 3);
  EXPECT_EQ(loadedGeneration("net.002.nt2"), 2);
  EXPECT_EQ(files(), (std::vector<std::string>{"net.000.nt2", "net.001.nt2", "net.002.nt2", "net.nt3"}));
}

TEST_F(SafeSave, AFailureAtAnyStepLeavesTheLayoutFileComplete) {
  // Each step of a save with backups fails in turn, at its first and at a
  // later occurrence: the layout file is always the complete old or the
  // complete new layout, and no temporary file stays behind.
  const FileStep steps[] = {FileStep::Unlink, FileStep::MoveBackup, FileStep::Link,   FileStep::Create,
                            FileStep::Write,  FileStep::Sync,       FileStep::Rename, FileStep::SyncFolder};
  world.file.name = path("net.nt3");
  world.file.named = true;
  settings.backupCount = 3;
  // Enough content for several write blocks.
  for (int i = 0; i < 60000; ++i)
    world.grid.set(15000 + i % 300, 15000 + i / 300, 0, static_cast<uint16_t>(i % 251 + 1));
  int generation = 1;
  saveGeneration(generation);
  saveGeneration(++generation);
  for (FileStep step : steps) {
    for (int failAt : {1, 2}) {
      int seen = 0;
      setFileFaultHook([&](FileStep s, const std::string&) { return s == step && ++seen == failAt ? EIO : 0; });
      world.grid.set(16000, 16000, 0, static_cast<uint16_t>(++generation));
      world.markModified();
      platform.script().answerBox(kBoxYes);  // "save without a backup?" when the backup fails
      cmd.save();
      setFileFaultHook({});
      int got = loadedGeneration();
      EXPECT_TRUE(got == generation || got == generation - 1 || (seen < failAt && got == generation))
          << "step " << static_cast<int>(step) << " failing at " << failAt << ": generation " << got;
      EXPECT_GE(got, generation - 1);
      for (const std::string& f : files()) EXPECT_FALSE(isTempName(f)) << f;
      // Make the next round start from a saved layout.
      saveGeneration(generation);
    }
  }
}

TEST_F(SafeSave, AnEmbeddedFileThatCannotBeExtractedSurvivesEverySave) {
  // A layout made elsewhere carries a graphic; this program folder has no
  // graphics folder for it, so it cannot be extracted.
  const std::string graphic(40000, 'G');
  {
    fs::create_directories(dir / "elsewhere" / "zoom2f");
    std::ofstream(dir / "elsewhere" / "zoom2f" / "402-1.gz2", std::ios::binary) << graphic;
    PathDirs there = dirs;
    there.dirs[kPathProgram] = (dir / "elsewhere").string();
    LayoutIo ioThere{slots, there, settings};
    ioThere.embeddedFiles = [](const World&) { return std::vector<std::u16string>{u"zoom2f/402-1.gz2"}; };
    World made{texts};
    made.general.flags |= kFlagEmbedFiles;
    ASSERT_EQ(writeLayout(made, ioThere, (dir / "net.nt3").string()), 0);
    fs::remove_all(dir / "elsewhere");
  }
  LoadReport report;
  ASSERT_EQ(readLayout(world, io, (dir / "net.nt3").string(), report), 0);
  EXPECT_EQ(report.refused, 1);
  EXPECT_FALSE(fs::exists(dir / "zoom2f"));
  world.file.name = path("net.nt3");
  world.file.named = true;
  settings.backupCount = 2;
  // Every save, failing or not at any of its steps, leaves a layout file
  // that still carries the graphic.
  const FileStep steps[] = {FileStep::Unlink, FileStep::MoveBackup, FileStep::Create, FileStep::Write,
                            FileStep::Rename};
  int generation = 1;
  for (FileStep step : steps) {
    setFileFaultHook([step](FileStep s, const std::string&) { return s == step ? EIO : 0; });
    world.grid.set(16000, 16000, 0, static_cast<uint16_t>(++generation));
    world.markModified();
    platform.script().answerBox(kBoxYes);
    cmd.save();
    setFileFaultHook({});
    saveGeneration(++generation);
    World back{texts};
    LoadReport r;
    ASSERT_EQ(readLayout(back, io, (dir / "net.nt3").string(), r), 0) << static_cast<int>(step);
    ASSERT_EQ(back.file.embedded.size(), 1u) << static_cast<int>(step);
    EXPECT_EQ(std::string(back.file.embedded[0].bytes.begin(), back.file.embedded[0].bytes.end()), graphic);
  }
  // Where the folder exists, the next load extracts it after all.
  fs::create_directories(dir / "zoom2f");
  World last{texts};
  ASSERT_EQ(readLayout(last, io, (dir / "net.nt3").string(), report), 0);
  EXPECT_EQ(report.extracted, 1);
  EXPECT_EQ(readAll(dir / "zoom2f" / "402-1.gz2"), graphic);
}

TEST_F(SafeSave, FullDiskKeepsTheOldLayoutAndTheModifiedMark) {
  world.file.name = path("net.nt3");
  world.file.named = true;
  settings.backupCount = 10;
  saveGeneration(7);
  const std::string before = readAll(dir / "net.nt3");
  setFileFaultHook([](FileStep s, const std::string&) { return s == FileStep::Write ? ENOSPC : 0; });
  world.grid.set(16000, 16000, 0, 8);
  world.markModified();
  EXPECT_FALSE(cmd.save());
  setFileFaultHook({});
  EXPECT_EQ(readAll(dir / "net.nt3"), before);
  EXPECT_TRUE(world.file.modified);
  const ShownItem* m = platform.script().findMessage(249);  // not written completely: the disk may be full
  ASSERT_NE(m, nullptr);
  EXPECT_NE(u8(m->text).find("net.nt3"), std::string::npos) << u8(m->text);  // names the file
}

TEST_F(SafeSave, StaleTemporaryFilesOfOurNamingAreRemoved) {
  world.file.name = path("net.nt3");
  world.file.named = true;
  settings.backupCount = 0;
  auto make = [&](const std::string& name, bool old) {
    std::ofstream(dir / name) << "partial";
    if (old) {
      struct utimbuf t {
        1000000000, 1000000000
      };
      ::utime((dir / name).c_str(), &t);
    }
  };
  make("net.nt3.Ab12Cd", true);    // a killed save: removed
  make("net.nt3.Zz99zz", false);   // just created by another writer: kept
  make("net.nt3.Qq11qq", true);    // locked by a writer that is still running: kept
  make("other.nt3.Ab12Cd", true);  // another layout's: kept
  make("net.nt3.backup", true);    // not our naming: kept
  int fd = ::open((dir / "net.nt3.Qq11qq").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  saveGeneration(1);
  ::close(fd);
  EXPECT_EQ(files(), (std::vector<std::string>{"net.nt3", "net.nt3.Qq11qq", "net.nt3.Zz99zz", "net.nt3.backup",
                                               "other.nt3.Ab12Cd"}));
}

TEST_F(SafeSave, ReadOnlyFileIsReplacedOnlyWhenTheUserAgrees) {
  world.file.name = path("net.nt3");
  world.file.named = true;
  settings.backupCount = 2;
  saveGeneration(1);
  fs::permissions(dir / "net.nt3", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  platform.script().answerBox(kBoxNo);
  world.grid.set(16000, 16000, 0, 2);
  world.markModified();
  EXPECT_FALSE(cmd.save());
  const ShownItem* m = platform.script().findMessage(254);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(u8(m->text).find("net.nt3"), std::string::npos);
  EXPECT_EQ(loadedGeneration(), 1);
  EXPECT_TRUE(world.file.modified);

  platform.script().answerBox(kBoxYes);
  EXPECT_TRUE(cmd.save());
  EXPECT_EQ(loadedGeneration(), 2);
  // The new file keeps the permissions the user gave the old one.
  EXPECT_EQ(fs::status(dir / "net.nt3").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(SafeSave, ReadOnlyFolderReportsThatNothingCanBeCreated) {
  world.file.name = path("net.nt3");
  world.file.named = true;
  settings.backupCount = 10;
  saveGeneration(1);
  // A read-only file system: deleting a backup that does not exist and
  // creating anything fail alike.
  setFileFaultHook([](FileStep s, const std::string&) {
    return s == FileStep::Unlink || s == FileStep::Link || s == FileStep::Create ? EROFS : 0;
  });
  world.grid.set(16000, 16000, 0, 2);
  world.markModified();
  EXPECT_FALSE(cmd.save());
  setFileFaultHook({});
  EXPECT_EQ(platform.script().findMessage(231), nullptr);
  const ShownItem* m = platform.script().findMessage(242);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(u8(m->text).find("net.nt3"), std::string::npos);
  EXPECT_EQ(loadedGeneration(), 1);
}

TEST_F(SafeSave, OldestBackupThatCannotBeDeletedIsStillReported) {
  world.file.name = path("net.nt3");
  world.file.named = true;
  settings.backupCount = 2;
  saveGeneration(1);
  saveGeneration(2);
  saveGeneration(3);  // net.001.nt2 exists now
  setFileFaultHook([](FileStep s, const std::string&) { return s == FileStep::Unlink ? EACCES : 0; });
  world.grid.set(16000, 16000, 0, 4);
  world.markModified();
  EXPECT_FALSE(cmd.save());
  setFileFaultHook({});
  EXPECT_NE(platform.script().findMessage(231), nullptr);
  EXPECT_EQ(loadedGeneration(), 3);
}

}  // namespace
}  // namespace velk
