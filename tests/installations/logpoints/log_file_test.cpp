// The log file writer: options checks, the fourteen-column line, the free
// file name, the encodings and the failures of writing.
#include "installations/logpoints/log_file.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "log_fixture.h"

namespace velk {
namespace {

using test::columns;
using test::FileSizeLimit;
using test::readFile;
using test::TempDir;
namespace fs = std::filesystem;

// Each case pairs an options word, a separator and a comment character with the code
// checkLogOptions returns: 0 accepts, 1 refuses the word, 2 the separator and 3 the comment
// character. When the separator equals the comment character, the result is 2, so the clash counts
// against the separator.
TEST(LogOptionsCheck, RefusesWhatWouldBreakTheFile) {
  struct Case {
    uint32_t word;
    char16_t sep, comment;
    int result;
  };
  for (const Case& c :
       {Case{0x01, u',', u';', 0}, Case{0x12, u'|', u'#', 0}, Case{0x01 | 0x08, u'\u00A6', u';', 0},
        Case{0x20, u',', u';', 1},                // an encoding alone logs nothing
        Case{0x00, u',', u';', 1},                // nothing at all
        Case{0x01 | 0x04 | 0x08, u',', u';', 1},  // two encodings
        Case{0x01 | 0x40, u',', u';', 1},         // a bit no option uses
        Case{0x01, u'\t', u';', 2}, Case{0x01, u' ', u';', 2}, Case{0x01, u':', u';', 2}, Case{0x01, u'5', u';', 2},
        Case{0x01, u'-', u';', 2}, Case{0x01, u';', u';', 2},  // separator = comment character
        Case{0x01, u',', u'\n', 3}}) {
    EXPECT_EQ(checkLogOptions(LogOptions{c.word, c.sep, c.comment}), c.result)
        << c.word << " '" << u8(std::u16string(1, c.sep)) << "'";
  }
}

// readLogOptionsText takes the word as decimal text and each character in double quotes, and
// quotedLogCharacter gives that quoted form back. The refused forms are an empty word, 256, an
// unquoted separator, two characters inside the quotes and a word that is not a number.
TEST(LogOptionsCheck, OptionsFileForms) {
  LogOptions o;
  ASSERT_TRUE(readLogOptionsText(u"19", u"\"|\"", u"\"#\"", o));
  EXPECT_EQ(o, (LogOptions{19, u'|', u'#'}));
  EXPECT_EQ(quotedLogCharacter(u'|'), u"\"|\"");
  for (auto [w, s, c] :
       {std::tuple{u"", u"\",\"", u"\";\""}, std::tuple{u"256", u"\",\"", u"\";\""}, std::tuple{u"1", u",", u"\";\""},
        std::tuple{u"1", u"\",,\"", u"\";\""}, std::tuple{u"x", u"\",\"", u"\";\""}})
    EXPECT_FALSE(readLogOptionsText(w, s, c, o)) << u8(w) << " " << u8(s);
}

// Every column of sampleLine holds a value. The speed 80500 prints as "80", so the part below a
// thousand is dropped, not rounded up. A manualMetres left at its default prints as "    0.000".
LogLine sampleLine() {
  LogLine l;
  l.kind = u"Enters";
  l.day = 2;
  l.hours = 7;
  l.minutes = 5;
  l.seconds = 9;
  l.line = u"S1";
  l.line2 = u"S1";
  l.number = 12;
  l.trainClass = u" PA";
  l.speed = 80500;
  l.x = 16384;
  l.y = 16390;
  l.level = -1;
  l.object = u"North";
  return l;
}

TEST(LogLineFormat, FourteenColumnsInTheirForms) {
  // Day 2 prints right-aligned in three places, the time is zero-padded and an empty timeColumn
  // becomes eight blanks. The number is five wide and the level carries its sign.
  const std::u16string line = formatLogLine(sampleLine(), u';');
  EXPECT_EQ(u8(line), "Enters;  2;07:05:09;        ;S1;S1;   12; PA;  80;16384;16390;-1;    0.000;North");
  LogLine l = sampleLine();
  l.day = 1000;
  l.manualMetres = 123456789;  // 123456.789 km: the whole kilometres modulo 100000
  l.timeColumn = u"07:00:00";
  EXPECT_EQ(u8(formatLogLine(l, u',')),
            "Enters,???,07:05:09,07:00:00,S1,S1,   12, PA,  80,16384,16390,-1,23456.789,North");
  l.day = -1;
  l.manualMetres = 1500;
  EXPECT_EQ(columns(formatLogLine(l, u','), u',')[1], u"???");
  EXPECT_EQ(columns(formatLogLine(l, u','), u',')[12], u"    1.500");
}

TEST(LogLineFormat, SeparatorInsideTextsDoesNotShiftColumns) {
  // The letter separators 'x' and 'S' also occur in the texts and in "S1". The line must still
  // split into exactly fourteen columns, and the object column keeps its nine characters, so a
  // separator inside a text is replaced one for one, not dropped.
  for (char16_t sep : {u',', u'x', u'|', u'S'}) {
    LogLine l = sampleLine();
    l.object = std::u16string(u"Box") + sep + u"South";
    l.kind = std::u16string(u"Mess") + sep + u"age";
    l.line = std::u16string(1, sep);
    const auto cols = columns(formatLogLine(l, sep), sep);
    ASSERT_EQ(cols.size(), 14u) << u8(formatLogLine(l, sep));
    EXPECT_EQ(cols[13].size(), 9u);
  }
}

TEST(LogLineFormat, OverlongLineIsCutInItsLastColumn) {
  // A 2000-character object pushes the line past kMaxLogLine. The line is cut to that length, and
  // since it still has fourteen columns, the cut falls inside the last column.
  LogLine l = sampleLine();
  l.object = std::u16string(2000, u'a');
  const std::u16string line = formatLogLine(l, u',');
  EXPECT_EQ(line.size(), kMaxLogLine);
  EXPECT_EQ(columns(line, u',').size(), 14u);
}

// The names run from logFileName(0) to logFileName(99). create takes the lowest free one, so
// velk_01 is chosen even though velk_02 is taken later on. It returns 1 when all hundred exist and
// 2 for a folder that does not exist.
TEST(LogFileWriting, TakesTheFirstFreeNameAndRefusesWhenAllAreTaken) {
  TempDir d;
  std::ofstream(d.path / "velk_00.log") << "old";
  std::ofstream(d.path / "velk_02.log") << "old";
  LogFile f;
  ASSERT_EQ(f.create(d.folder(), 0x01), 0);
  EXPECT_EQ(fs::path(f.path()).filename(), "velk_01.log");
  ASSERT_EQ(f.writeLine(u"a"), 0);
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(readFile(d.path / "velk_00.log"), "old");  // nothing overwritten
  for (unsigned n = 0; n < 100; ++n) std::ofstream(d.path / u8(logFileName(n))) << "x";
  LogFile g;
  EXPECT_EQ(g.create(d.folder(), 0x01), 1);
  EXPECT_FALSE(g.isOpen());
  EXPECT_EQ(g.create(d.folder() + "missing/", 0x01), 2);
}

// createAt writes to an exact path, and the options word picks the bytes for the same
// three-character text. Each case gives the whole expected file, line break included. The word
// 0x21 gives the same bytes as 0x01.
TEST(LogFileWriting, Encodings) {
  TempDir d;
  struct Case {
    uint32_t word;
    std::string bytes;
  };
  const std::u16string text = u"A\u00e9\u20ac";
  // The explicit length of 12 keeps the zero bytes, which would otherwise end the string literal
  // early.
  for (const Case& c : {Case{0x01, "A\xc3\xa9\xe2\x82\xac\r\n"}, Case{0x21, "A\xc3\xa9\xe2\x82\xac\r\n"},
                        Case{0x09, std::string("\xff\xfe"
                                               "A\0\xe9\0\xac\x20\r\0\n\0",
                                               12)},
                        Case{0x05, "A\xe9\x80\r\n"}}) {
    const fs::path p = d.path / ("enc" + std::to_string(c.word) + ".log");
    LogFile f;
    ASSERT_EQ(f.createAt(p.string(), c.word), 0);
    ASSERT_EQ(f.writeLine(text), 0);
    ASSERT_EQ(f.close(), 0);
    EXPECT_EQ(readFile(p), c.bytes) << c.word;
  }
  // An existing file is never overwritten.
  LogFile f;
  // createAt gives 2 for a path that already exists, the same code that create gives for a missing
  // folder.
  EXPECT_EQ(f.createAt((d.path / "enc1.log").string(), 0x01), 2);
}

// A file size limit stands in for a full disk: the write fails, the
// writer says so and the lines before stay in the file.
TEST(LogFileWriting, FailedWriteIsReported) {
  TempDir d;
  LogFile f;
  const fs::path p = d.path / "full.log";
  ASSERT_EQ(f.createAt(p.string(), 0x01), 0);
  // "first" plus its CR LF puts 7 bytes in the file before the limit is lowered.
  ASSERT_EQ(f.writeLine(u"first"), 0);
  {
    // The limit stays in force only within this block. The fixture ignores SIGXFSZ, so the
    // 200-character write comes back as an error instead of ending the process.
    FileSizeLimit limit(10);
    EXPECT_NE(f.writeLine(std::u16string(200, u'x')), 0);
  }
  f.close();
  EXPECT_EQ(readFile(p).substr(0, 7), "first\r\n");
}

}  // namespace
}  // namespace velk
