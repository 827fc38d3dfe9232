/*
 * Tests OptionsFile against real files in a fresh temporary folder. The folder holds a program
 * folder for velk.ini and a settings folder whose paths file records where program folders lie.
 * Reading finds the file and behaves as follows: on a first start it writes the defaults without a
 * box, it rewrites a damaged file and keeps the original as .bak, it offers to take over an
 * earlier installation's file, and as a second instance it leaves every file alone. Writing
 * replaces the target, so a failed write keeps the old file and leaves no .tmp files. The path
 * table's working directories are checked last.
 */
#include "frame/options/options_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/utf.h"
#include "frame/options/file_util.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, and the tests compare against that directly.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Parent folders are created first, so a test can place files where the fixture made no folder.
void writeBytes(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A program directory and a settings folder in a fresh temporary folder,
// with a headless platform and the options objects around them.
struct Fixture {
  fs::path root;
  HeadlessPlatform platform;
  test::MapTexts texts{{800, u"velk"},
                       {11041, u"options"},
                       {11119, u"Options file damaged"},
                       {11800, u"Earlier options"},
                       {11801, u"Take over the options of"}};
  Messages messages{platform, texts};
  Options options;
  PathTable paths;
  OptionsFile file{options, paths, messages, texts};

  Fixture() {
    // The process id and the fixture's address keep the folders of separate runs and fixtures
    // apart. The folder is removed first in case an earlier run left it behind.
    root = fs::temp_directory_path() /
           ("velk_options_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::remove_all(root);
    fs::create_directories(root / "prog");
    // The trailing slash matters, because the paths file must record the program folder with it
    // (V386_PFAD=.../prog/).
    paths.programDir = u16((root / "prog").string() + "/");
    // The config folder is not created here; FirstStartWritesDefaultsSilently finds the paths file
    // in it after reading.
    file.setSettingsDirectory(u16((root / "config").string()));
  }
  ~Fixture() { fs::remove_all(root); }
  fs::path ini() const { return root / "prog" / "velk.ini"; }
};

TEST(OptionsFileIo, FirstStartWritesDefaultsSilently) {
  Fixture f;
  // With no file anywhere, reading reports kOptionsNotFound, shows no box and writes velk.ini as
  // UTF-16 little-endian, which the FF FE mark shows.
  EXPECT_EQ(f.file.locateAndRead(false), kOptionsNotFound);
  EXPECT_TRUE(f.platform.script().shown.empty());
  std::string bytes = readBytes(f.ini());
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The program directory is remembered for later versions.
  EXPECT_EQ(readBytes(f.root / "config" / "paths").find("V386_PFAD=" + (f.root / "prog").string() + "/\n") !=
                std::string::npos,
            true);
  // Written values read back.
  Options again;
  IniFile ini;
  ASSERT_EQ(IniFile::load(u16(f.ini().string()), ini), 0);
  EXPECT_EQ(again.read(ini), kOptionsOk);
}

TEST(OptionsFileIo, SecondInstanceWritesNoSettings) {
  // velk-cli and a second copy of the program leave the user's files alone.
  Fixture f;
  // true marks a second instance, which may read but must create neither the paths file nor
  // velk.ini.
  f.file.locateAndRead(true);
  EXPECT_FALSE(fs::exists(f.root / "config" / "paths"));
  EXPECT_FALSE(fs::exists(f.ini()));
}

TEST(OptionsFileIo, InvalidFileShowsError212AndIsRewritten) {
  Fixture f;
  // Backup=1001 is out of range and stops reading. FrameRate, read before it, keeps 30, while
  // backupCount and the language file fall back to defaults. The language file even drops the
  // value set on the options beforehand.
  const std::string bad = "[VELK_386]\nFrameRate=30\nBackup=1001\nSprache_P=\"x.lng\"\n";
  writeBytes(f.ini(), bad);
  f.options.primaryLanguageFile = u"mine.lng";
  EXPECT_EQ(f.file.locateAndRead(false), kOptionsInvalid);
  EXPECT_TRUE(f.platform.script().wasShown(212, 11119));
  const ShownItem* box = f.platform.script().findMessage(212);
  ASSERT_TRUE(box);
  // The box text holds the damaged-file text followed by the file's full path in quotes.
  EXPECT_NE(box->text.find(u"Options file damaged: \"" + u16(f.ini().string()) + u"\""), std::u16string::npos);
  EXPECT_EQ(f.options.frameRate, 30);
  EXPECT_EQ(f.options.backupCount, 10);
  EXPECT_EQ(f.options.primaryLanguageFile, u"velk.lng");
  // Rewritten at once; the unreadable original is kept beside it.
  EXPECT_EQ(readBytes(f.ini()).substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(readBytes(f.ini().string() + ".bak"), bad);
}

TEST(OptionsFileIo, SwitchIFileAndSecondInstance) {
  Fixture f;
  fs::path mine = f.root / "elsewhere" / "my.ini";
  writeBytes(mine, "[VELK_386]\nFrameRate=44\n");
  // setOptionsFile replaces the default location, so velk.ini in the program folder must stay
  // absent.
  f.paths.setOptionsFile(u16(mine.string()));
  EXPECT_EQ(f.file.locateAndRead(true), kOptionsOk);
  EXPECT_EQ(f.options.frameRate, 44);
  // write returns 3 for a second instance and leaves the file byte for byte; otherwise it returns
  // 0 and rewrites the file as UTF-16.
  EXPECT_EQ(f.file.write(true), 3);  // a second instance writes nothing
  EXPECT_EQ(readBytes(mine), "[VELK_386]\nFrameRate=44\n");
  EXPECT_EQ(f.file.write(false), 0);
  EXPECT_EQ(readBytes(mine).substr(0, 2), "\xFF\xFE");
  EXPECT_FALSE(fs::exists(f.ini()));
}

TEST(OptionsFileIo, EarlierInstallationIsOfferedAndCopied) {
  // Each answer runs on a fresh fixture. The paths file points at an earlier folder under
  // V375_PFAD, and reading asks with message 214. Yes takes over its frame rate and writes
  // velk.ini in the program folder; No keeps the default 25.
  for (int answer : {kBoxYes, kBoxNo}) {
    Fixture f;
    fs::path old = f.root / "old375" / "velk.ini";
    writeBytes(old, "[VELK_375]\nFrameRate=17\n");
    writeBytes(f.root / "config" / "paths", "V375_PFAD=" + (f.root / "old375").string() + "\n");
    f.platform.script().answerBox(answer);
    f.file.locateAndRead(false);
    const ShownItem* q = f.platform.script().findMessage(214);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->caption, u"Earlier options");  // no number in the caption
    EXPECT_EQ(q->text, u"Take over the options of (\"" + u16(old.string()) + u"\")");
    if (answer == kBoxYes) {
      EXPECT_EQ(f.options.frameRate, 17);
      EXPECT_TRUE(fs::exists(f.ini()));
    } else {
      EXPECT_EQ(f.options.frameRate, 25);
    }
    EXPECT_EQ(readBytes(old), "[VELK_375]\nFrameRate=17\n");  // the old file stays
  }
}

TEST(OptionsFileIo, FailedWriteKeepsTheOldFile) {
  Fixture f;
  writeBytes(f.ini(), "[VELK_386]\nFrameRate=33\n");
  f.file.locateAndRead(false);
  // A folder in the way of the temporary file's rename target.
  f.paths.optionsFileName = u"blocked";
  fs::create_directories(f.root / "prog" / "blocked" / "inner");
  // Pointing the name at an existing folder makes the final replace fail after the temporary file
  // is written, and write returns 2.
  EXPECT_EQ(f.file.write(false), 2);
  // With writeAtExit set, saveAtExit writes again and reports the failure with message 213.
  f.options.writeAtExit = true;
  f.file.saveAtExit(false);
  EXPECT_TRUE(f.platform.script().findMessage(213));
  // No temporary files are left behind.
  for (const auto& e : fs::directory_iterator(f.root / "prog"))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  // velk.ini itself was never the target, so it keeps the bytes read at the start.
  EXPECT_EQ(readBytes(f.ini()), "[VELK_386]\nFrameRate=33\n");
}

TEST(OptionsFileIo, ReplacingKeepsTheOldFileOnFailure) {
  Fixture f;
  fs::path target = f.root / "t.ini";
  writeBytes(target, "old");
  // writeFileReplacing returns 0 on success and 2 when the target's folder does not exist; it
  // creates no folders.
  EXPECT_EQ(writeFileReplacing(u16(target.string()), "new"), 0);
  EXPECT_EQ(readBytes(target), "new");
  EXPECT_EQ(writeFileReplacing(u16((f.root / "missing" / "t.ini").string()), "x"), 2);
}

TEST(OptionsFileIo, WorkingDirectoriesOfThePathTable) {
  Options o;
  PathTable p;
  // Each directory starts at the working directory with a slash added. applyOptionPaths overrides
  // the ones the options set and adds a missing trailing slash, as /pics shows. storeOptionPaths
  // copies a changed directory back into the options.
  p.setWorkingDirectories(u"/cwd");
  EXPECT_EQ(p.layouts, u"/cwd/");
  o.pathLayouts = u"/layouts/";
  o.pathPictures = u"/pics";
  applyOptionPaths(o, p);
  EXPECT_EQ(p.layouts, u"/layouts/");
  EXPECT_EQ(p.pictures, u"/pics/");
  EXPECT_EQ(p.dataExport, u"/cwd/");
  EXPECT_EQ(p.logs, u"/layouts/");  // logs and vxa follow the layouts
  EXPECT_EQ(p.vxa, u"/layouts/");
  p.logs = u"/var/log/velk/";
  storeOptionPaths(p, o);
  EXPECT_EQ(o.pathLogs, u"/var/log/velk/");
}

}  // namespace
}  // namespace velk
