/*
 * Tests the command-line parser. Each line of switches and file names must give exactly the
 * expected flag set; repeated, conflicting, malformed or unknown switches give kCmdError. A valid
 * line also fills the parsed values. When parseCommandLine is given a platform, a bad line shows a
 * usage box in the language the line names, or else the platform's, and a valid line shows
 * nothing. commandLineFromArguments joins Unix arguments into one line, quoting as needed, so
 * parsing that line gives the arguments' values back.
 */
#include "frame/options/cmdline.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/options/paths.h"
#include "frame/platform/headless/headless_platform.h"
#include "frame/texts/builtin_texts.h"

namespace velk {
namespace {

// Each case pairs a whole line with the flags it must give. An error replaces every other flag, so
// an erroneous line expects kCmdError alone. Switches take / or -, in any case, with blanks
// allowed after the sign. /LPL sets no flag, but two language switches clash. A quoted name, or a
// path that is not a switch, is a file name, and a file name alone adds kCmdNoStartExample and
// kCmdNoTitle.
TEST(CommandLine, SwitchesAndErrors) {
  struct Case {
    const char16_t* line;
    unsigned flags;
  } cases[] = {
      {u"velk.exe", 0},
      {u"velk /Q", kCmdNoTitle},
      {u"velk -q", kCmdNoTitle},
      {u"velk / q", kCmdNoTitle},  // blanks after the sign
      {u"velk /Q /TNR=2", kCmdError},
      {u"velk /TNR=2 /Q", kCmdError},
      {u"velk /TNR=1 /TNR=2", kCmdError},
      {u"velk /TNR=", kCmdError},
      {u"velk /TNR=-1", kCmdError},
      {u"velk /TNR=0", kCmdTitleNumber},
      {u"velk /Z=N1", kCmdZoom},
      {u"velk /z=n2 /STOP /nfc /N", kCmdZoom | kCmdStartStop | kCmdNoFileTest | kCmdNoStartExample},
      {u"velk /Z=N3", kCmdError},
      {u"velk /Z=N1 /Z=N2", kCmdError},
      {u"velk /N /N", kCmdError},
      {u"velk /STOP -stop", kCmdError},
      {u"velk /LPL", 0},
      {u"velk /LPL /LD", kCmdError},
      {u"velk /X", kCmdError},
      {u"velk /", kCmdError},
      {u"velk a.nt3", kCmdFileName | kCmdNoStartExample | kCmdNoTitle},
      {u"velk a.nt3 b.nt3", kCmdError},
      {u"velk \"my file.nt3\" /STOP", kCmdFileName | kCmdNoStartExample | kCmdNoTitle | kCmdStartStop},
      {u"velk \"my file.nt3", kCmdError},
      {u"velk /I=\"/dir/my.ini\"", kCmdOptionsFile},
      {u"velk /I=\"/dir/my.ini", kCmdError},
      {u"velk /I=/dir/my.ini", kCmdError},
      {u"velk /I=\"a\" /I=\"b\"", kCmdError},
      // Absolute paths, as a file manager passes them, are file names.
      {u"velk /home/me/x.nt3", kCmdFileName | kCmdNoStartExample | kCmdNoTitle},
      {u"velk /STOP /home/me/x.nt3", kCmdFileName | kCmdNoStartExample | kCmdNoTitle | kCmdStartStop},
      {u"velk /tmp", kCmdFileName | kCmdNoStartExample | kCmdNoTitle},  // exists
      {u"velk /home/me/x.nt3 /y/z.nt3", kCmdError},                     // two file names
      {u"velk /Q/x", kCmdFileName | kCmdNoStartExample | kCmdNoTitle},  // no switch: a path
  };
  // u8 turns the line into UTF-8 so that a failing case prints it.
  for (const Case& c : cases) EXPECT_EQ(parseCommandLine(c.line).flags, c.flags) << u8(c.line);
}

// The quoted first token is the program path and keeps its blank. Each switch after it fills one
// field, and both /I= and - forms are accepted in the same line.
TEST(CommandLine, Values) {
  CommandLine r = parseCommandLine(
      u"  \"/opt/velk dir/velk\" /TNR=12 /Z=N2 /LES \"/x/my layout.nt3\" "
      u"-I=\"/home/u/my dir/my.ini\"");
  ASSERT_FALSE(r.error());
  EXPECT_EQ(r.programPath, u"/opt/velk dir/velk");
  EXPECT_EQ(r.titleNumber, 12);
  EXPECT_EQ(r.zoom, 2);
  EXPECT_EQ(r.language, 5);
  EXPECT_EQ(r.layoutFile, u"/x/my layout.nt3");
  EXPECT_EQ(r.optionsFile, u"/home/u/my dir/my.ini");

  // The I= path sets the options directory and name of the path table.
  PathTable paths;
  paths.programDir = u"/opt/velk/";
  // setOptionsFile splits at the last slash and keeps the slash on optionsDir. A bare name falls
  // back to programDir, and a path ending in a slash keeps the name velk.ini.
  paths.setOptionsFile(parseCommandLine(u"velk /I=\"/dir/my.ini\"").optionsFile);
  EXPECT_EQ(paths.optionsDir, u"/dir/");
  EXPECT_EQ(paths.optionsFileName, u"my.ini");
  paths.setOptionsFile(u"other.ini");  // no directory: the program directory
  EXPECT_EQ(paths.optionsDir, u"/opt/velk/");
  paths.setOptionsFile(u"/etc/velk/");  // no name: velk.ini
  EXPECT_EQ(paths.optionsFileName, u"velk.ini");
}

// /LPL picks Polish although the error, a repeated /Q, comes before it, so the language is taken
// from the whole line. The bad line shows one system box whose caption and text are both built-in
// texts of that language.
TEST(CommandLine, UsageBoxInTheLanguageOfTheLine) {
  HeadlessPlatform platform;
  CommandLine r = parseCommandLine(u"velk /Q /Q /LPL", platform, 1);
  EXPECT_EQ(r.flags, kCmdError);
  ASSERT_EQ(platform.script().shown.size(), 1u);
  const ShownItem& box = platform.script().shown[0];
  EXPECT_EQ(box.kind, ShownItem::Kind::SystemBox);
  EXPECT_EQ(box.caption, builtinText(kBuiltinWrongParameters, kLanguagePolish));
  EXPECT_EQ(box.text, builtinText(kBuiltinUsage, kLanguagePolish));

  // With no language switch the headless platform's own language decides, and the test expects
  // German here.
  HeadlessPlatform german;
  parseCommandLine(u"velk /bogus", german, 1);  // no switch: the system's language
  ASSERT_EQ(german.script().shown.size(), 1u);
  EXPECT_EQ(german.script().shown[0].caption, builtinText(kBuiltinWrongParameters, kLanguageGerman));

  HeadlessPlatform quiet;
  // A valid line shows no box at all.
  parseCommandLine(u"velk /Q", quiet, 0);
  EXPECT_TRUE(quiet.script().shown.empty());
}

// An argument with a blank is quoted whole, but in a switch with a value only the part after the
// equals sign is quoted. That gives /I="..." the quoted form the parser requires, since an
// unquoted /I= path is an error.
TEST(CommandLine, RebuiltFromUnixArguments) {
  std::u16string line = commandLineFromArguments({"/usr/bin/velk", "my layout.nt3", "/I=/home/u/my dir/v.ini", "-q"});
  EXPECT_EQ(line, u"/usr/bin/velk \"my layout.nt3\" /I=\"/home/u/my dir/v.ini\" -q");
  CommandLine r = parseCommandLine(line);
  ASSERT_FALSE(r.error());
  EXPECT_EQ(r.layoutFile, u"my layout.nt3");
  EXPECT_EQ(r.optionsFile, u"/home/u/my dir/v.ini");
  // Quotes the user kept survive unchanged.
  EXPECT_EQ(parseCommandLine(commandLineFromArguments({"velk", "/I=\"/a b/c.ini\""})).optionsFile, u"/a b/c.ini");
}

}  // namespace
}  // namespace velk
