// List export: the general part, the tables chosen by the bits, the
// separator rule and the encodings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "base/utf.h"
#include "interchange/export_file.h"
#include "interchange/list_export.h"
#include "layout/world.h"
#include "test_texts.h"
#include "trains/train_system.h"

namespace velk {
namespace {

test::MapTexts listTexts() {
  return test::MapTexts{{11443, u"Layout: %s"},
                        {11440, u"Title: "},
                        {11441, u"Author: "},
                        {11446, u"Elapsed:"},
                        {11442, u"Description: "},
                        {11450, u"Simulation time"},
                        {11451, u"Scale: %u"},
                        {11452, u"W %i %i %i %i.%03i"},
                        {11453, u"H %i %i %i %i.%03i"},
                        {11454, u"L %i %i %i"},
                        {17023, u"We"}};
}

TEST(ListExport, GeneralPart) {
  const test::MapTexts texts = listTexts();
  World w(texts);
  w.file.name = u"/x/demo.nt3";
  w.general.title = u"Demo";
  w.general.author = u"Me";
  w.general.description = u"Two lines";
  w.general.dayCount = 2 * 1440 + 3 * 60 + 7;  // elapsed minutes
  w.general.weekday = 3;
  w.general.hour = 8;
  w.general.minute = 5;
  w.general.second = 9;
  w.general.scale = 64;
  w.grid.set(100, 200, 0, 0);
  w.grid.set(199, 209, -2, 0);
  w.grid.recomputeExtent();
  ListOptions o;
  o.bits = kListGeneral;
  EXPECT_EQ(listExportText(w, nullptr, texts, o),
            u"Layout: /x/demo.nt3\r\nTitle: Demo\r\nAuthor: Me\r\nElapsed: 2 3:07\r\nDescription: Two lines\r\n\r\n\r\n"
            u"\r\nSimulation time: We 08:05:09\r\n\r\nScale: 64\r\nW 100 199 100 1.562\r\nH 200 209 10 0.156\r\n"
            u"L -2 0 3\r\n\r\n");
  // An empty grid gives zeros.
  World e(texts);
  const std::u16string t = listExportText(e, nullptr, texts, o);
  EXPECT_NE(t.find(u"W 0 0 0 0.000\r\nH 0 0 0 0.000\r\nL 0 0 0"), std::u16string::npos);
}

TEST(ListExport, TablesSeparatorAndEncodings) {
  const test::MapTexts texts = listTexts();
  World w(texts);
  TrainSystem* s = trainsOf(w);
  ASSERT_NE(s, nullptr);
  uint32_t id = 0;
  ASSERT_EQ(s->lines.create(u"S1", 0, &id), 0);
  ListOptions o;
  o.bits = kListLines;
  o.separator = u'\t';  // a control character becomes a space
  EXPECT_EQ(listExportText(w, s, texts, o), u16(std::to_string(id)) + u" S1\r\n\r\n");
  o.separator = u',';
  EXPECT_EQ(listExportText(w, s, texts, o), u16(std::to_string(id)) + u",S1\r\n\r\n");
  // Only the texts bit: nothing to write.
  o.bits = kListTexts;
  EXPECT_EQ(listExportText(w, s, texts, o), u"");
  EXPECT_EQ(listExportBytes(u"A\u00E4", 0), std::string("\xFF\xFE" "A\0\xE4\0", 6));
  EXPECT_EQ(listExportBytes(u"A\u00E4", kListUtf8), "\xEF\xBB\xBF" "A\xC3\xA4");
  EXPECT_EQ(listExportBytes(u"A\u00E4", kListUtf16 | kListUtf8), std::string("\xFF\xFE" "A\0\xE4\0", 6));
  EXPECT_EQ(listExportBytes(u"A", kListAnsi | kListUtf16), "A");
  EXPECT_EQ(listSeparator(u'\x1F'), u' ');
  EXPECT_EQ(listSeparator(u';'), u';');
}

TEST(ListExport, WritesTheFile) {
  const test::MapTexts texts = listTexts();
  World w(texts);
  const auto path = std::filesystem::temp_directory_path() / ("velk_list_" + std::to_string(::getpid()) + ".dat");
  ListOptions o;
  o.bits = kListGeneral | kListUtf8;
  ASSERT_EQ(exportList(w, nullptr, texts, o, path.string()), kExportOk);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str().substr(0, 10), "\xEF\xBB\xBFLayout:");
  std::filesystem::remove(path);
  EXPECT_EQ(exportList(w, nullptr, texts, o, "/nonexistent-dir/x.dat"), kExportCreateFailed);
  EXPECT_EQ(listExportMessage(kExportCreateFailed).message, 202);
  EXPECT_EQ(listExportMessage(kExportWriteFailed).text, 11110);
}

}  // namespace
}  // namespace velk
