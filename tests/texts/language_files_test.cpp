// Loading the language files at start-up and the language switch commands,
// driven through the headless desktop.
#include "frame/texts/language_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "base/utf.h"
#include "frame/dialogs/messages.h"
#include "frame/platform/headless/headless_platform.h"

namespace velk {
namespace {

// This is the folder of test data files, kept as UTF-16 for the loader calls.
const std::u16string kData = u16(VELK_TEST_DATA "/texts");

// A program directory holding copies of some test files under chosen names.
class ProgramDir {
 public:
  // The folder is removed and made again, so files left from an earlier run cannot change the
  // result; the name is unique per process.
  explicit ProgramDir(const char* name)
      : dir_(testing::TempDir() + "velk_texts_" + name + "_" + std::to_string(::getpid())) {
    std::string cmd = "rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  // The destructor deletes the whole folder, even when a check inside the test has failed.
  ~ProgramDir() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  // The file is copied in binary, so its byte-order mark and line ends stay as they are.
  void copy(const char* from, const char* to) {
    std::ifstream in(std::string(VELK_TEST_DATA "/texts/") + from, std::ios::binary);
    std::ofstream out(dir_ + "/" + to, std::ios::binary);
    out << in.rdbuf();
  }
  void write(const char* to, const std::string& bytes) { std::ofstream(dir_ + "/" + to, std::ios::binary) << bytes; }
  std::u16string path() const { return u16(dir_); }

 private:
  std::string dir_;
};

// loadDefaults returns 0 when both files load. 71 means velk.lng is missing, 73 means it holds
// secondary numbers, 74 means velk.lnv is missing, and 76 means velk.lnv holds primary numbers.
// Each case gets a fresh folder.
TEST(LanguageStartup, InitErrorsOfEachFile) {
  struct Case {
    const char* lng;  // nullptr: absent
    const char* lnv;
    int init;
  };
  const Case cases[] = {
      {"primary.lng", "secondary.lnv", 0},    {nullptr, "secondary.lnv", 71},
      {"secondary.lnv", "secondary.lnv", 73},  // numbers out of the primary range
      {"primary.lng", nullptr, 74},           {"primary.lng", "primary.lng", 76},
  };
  for (const Case& c : cases) {
    ProgramDir dir("startup");
    if (c.lng) dir.copy(c.lng, "velk.lng");
    if (c.lnv) dir.copy(c.lnv, "velk.lnv");
    Texts texts;
    LanguageFiles files(texts, dir.path());
    EXPECT_EQ(files.loadDefaults(), c.init) << (c.lng ? c.lng : "-") << " " << (c.lnv ? c.lnv : "-");
  }
  // languageInitError derives the code from the load result and the kind of file, so a damaged
  // file gives 72 as primary and 75 as secondary.
  EXPECT_EQ(languageInitError(kLoadDamaged, LanguageKind::Primary), 72);
  EXPECT_EQ(languageInitError(kLoadDamaged, LanguageKind::Secondary), 75);
  EXPECT_EQ(languageInitError(kLoadNoMemory, LanguageKind::Secondary), 14);
}

TEST(LanguageStartup, NamedFilesAfterOptionsAndEquivalences) {
  ProgramDir dir("named");
  dir.copy("primary.lng", "velk.lng");
  dir.copy("secondary.lnv", "velk.lnv");
  dir.copy("primary_no11060.lng", "deutsch.lng");
  Texts texts;
  LanguageFiles files(texts, dir.path());
  ASSERT_EQ(files.loadDefaults(), 0);
  HeadlessPlatform platform;
  Messages messages(platform, texts);
  // A named file that does not exist keeps the default file and name.
  files.loadNamed(u"deutsch.lng", u"missing.lnv", &messages);
  EXPECT_EQ(texts.text(100), u"Erster Text");
  EXPECT_EQ(texts.fileName(LanguageKind::Primary), u"deutsch.lng");
  EXPECT_EQ(texts.fileName(LanguageKind::Secondary), u"velk.lnv");
  EXPECT_NE(platform.script().findMessage(580), nullptr);

  // velk.lnx: missing, then damaged, then good.
  EXPECT_EQ(files.loadEquivalences(messages), kLoadNotFound);
  // Warning 583 names the missing file in quotes after a colon.
  const ShownItem* w = platform.script().findMessage(583);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w->text.find(u": \"velk.lnx\""), std::u16string::npos) << u8(w->text);
  // A file without a byte-order mark counts as damaged and brings warning 584.
  dir.copy("nobom.lnx", "velk.lnx");
  EXPECT_EQ(files.loadEquivalences(messages), kLoadDamaged);
  EXPECT_NE(platform.script().findMessage(584), nullptr);
  dir.copy("small.lnx", "velk.lnx");
  EXPECT_EQ(files.loadEquivalences(messages), kLoadOk);
  // Once velk.lnx loads, the groups can be reached through texts.equivalences().
  EXPECT_EQ(texts.equivalences().baseCharacter(u'\u00f6', false), u'o');
}

TEST(LanguageSwitchCommand, ChosenFileAndErrors) {
  ProgramDir dir("switch");
  dir.copy("primary.lng", "velk.lng");
  dir.copy("secondary.lnv", "velk.lnv");
  dir.copy("primary_no11060.lng", "other.lng");
  dir.write("broken.lng",
            "\xEF\xBB\xBF"
            "20\tx\n10\ty\n");
  Texts texts;
  LanguageFiles files(texts, dir.path());
  ASSERT_EQ(files.loadDefaults(), 0);
  HeadlessPlatform platform;
  Messages messages(platform, texts);
  HeadlessScript& script = platform.script();

  // A cancelled file dialog returns false and leaves the loaded texts alone.
  script.cancelFile();
  EXPECT_FALSE(files.choose(LanguageKind::Primary, platform, messages));

  // broken.lng has 20 before 10, so warning 582 lists both numbers, and then message 194 is shown
  // with text 11137. The choice fails.
  script.answerFile(dir.path() + u"/broken.lng");
  EXPECT_FALSE(files.choose(LanguageKind::Primary, platform, messages));
  const ShownItem* w = script.findMessage(582);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->text, u"Numbers out of order: 20,10");
  EXPECT_TRUE(script.wasShown(194, 11137));

  // A file that does not exist brings message 193 with text 11136, and the primary file name stays
  // velk.lng.
  script.answerFile(dir.path() + u"/nothing.lng");
  EXPECT_FALSE(files.choose(LanguageKind::Primary, platform, messages));
  EXPECT_TRUE(script.wasShown(193, 11136));
  EXPECT_EQ(texts.fileName(LanguageKind::Primary), u"velk.lng");

  // A good file replaces the primary texts. Its name is stored bare because it lies directly in
  // the program directory, and message 580 is shown.
  script.answerFile(dir.path() + u"/other.lng");
  EXPECT_TRUE(files.choose(LanguageKind::Primary, platform, messages));
  EXPECT_EQ(texts.text(100), u"Erster Text");
  EXPECT_EQ(texts.fileName(LanguageKind::Primary), u"other.lng");  // inside the program directory: bare name
  EXPECT_NE(script.findMessage(580), nullptr);

  // The file dialog of the secondary switch.
  script.cancelFile();
  // The result is ignored here; only the dialog matters. Its caption is text 11430 in its
  // missing-text form, and the dialog opens in the program directory.
  files.choose(LanguageKind::Secondary, platform, messages);
  const ShownItem& dialog = script.shown.back();
  EXPECT_EQ(dialog.kind, ShownItem::Kind::FileDialog);
  EXPECT_EQ(dialog.caption, u"?@F11430");
  EXPECT_EQ(dialog.text, dir.path());
}

// With no answer scripted, the question box counts as closed and question returns kAnswerOther. A
// scripted kBoxYes gives kAnswerYes.
TEST(Messages, QuestionClosedByTheUserAnswersOther) {
  Texts texts;
  HeadlessPlatform platform;
  Messages messages(platform, texts);
  EXPECT_EQ(messages.question(300, 8000), kAnswerOther);  // no answer scripted: the box is closed
  platform.script().answerBox(kBoxYes);
  EXPECT_EQ(messages.question(301, 8000), kAnswerYes);
}

// A file directly inside the directory is named bare, with or without a trailing slash on the
// directory. A file in a subdirectory, or in a folder that only shares the directory's name as a
// prefix, keeps its full path. resolveInDirectory joins a bare name to the directory and returns
// an absolute path unchanged.
TEST(PathNames, RelativeToProgramDirectory) {
  EXPECT_EQ(nameRelativeTo(u"/opt/velk/a.lng", u"/opt/velk"), u"a.lng");
  EXPECT_EQ(nameRelativeTo(u"/opt/velk/sub/a.lng", u"/opt/velk/"), u"/opt/velk/sub/a.lng");
  EXPECT_EQ(nameRelativeTo(u"/opt/velkx/a.lng", u"/opt/velk"), u"/opt/velkx/a.lng");
  EXPECT_EQ(resolveInDirectory(u"a.lng", u"/opt/velk"), u"/opt/velk/a.lng");
  EXPECT_EQ(resolveInDirectory(u"/x/a.lng", u"/opt/velk"), u"/x/a.lng");
}

}  // namespace
}  // namespace velk
