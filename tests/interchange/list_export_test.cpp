// List export: the general part, the tables chosen by the bits, the
// separator rule and the encodings.
#include "interchange/list_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/utf.h"
#include "interchange/export_file.h"
#include "layout/forms.h"
#include "layout/world.h"
#include "test_texts.h"
#include "trains/train_system.h"

namespace velk {
namespace {

// Maps text numbers to short format strings, so every expected string below is built from these
// entries. For example, 11452 "W %i %i %i %i.%03i" gives "W 100 199 100 1.562": first x, last x,
// width in cells, then the width divided by the scale, where 100 / 64 = 1.5625 is printed with
// three decimals as 1.562.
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
                        {17023, u"We"},
                        {17021, u"Mo"},
                        {12100, u"Lines:"},
                        {12101, u"H\r\n"},
                        {12102, u"  Text: "},
                        {19280, u"Trains:"},
                        {19281, u"TH\r\n"},
                        {19282, u"TN\r\n"},
                        {19284, u"Text: "},
                        {19285, u"RSX"},
                        {19286, u"RBHWDSPQ"},
                        {19287, u"-ZM"},
                        {19600, u"A - High-speed"},
                        {19615, u"P - Passenger"},
                        {19830, u"Depots:"},
                        {19831, u"DH\r\n"},
                        {19832, u"Tracks:"},
                        {19833, u"U D L R DR UL DL UR"},
                        {19834, u"VLGCTAP"}};
}

TEST(ListExport, GeneralPart) {
  const test::MapTexts texts = listTexts();
  World w(texts);
  w.file.name = u"/x/demo.nt3";
  w.general.title = u"Demo";
  w.general.author = u"Me";
  w.general.description = u"Two lines";
  // 3067 minutes print as "Elapsed: 2 3:07": 2 days of 1440 minutes, then 3 hours and 7 minutes.
  w.general.dayCount = 2 * 1440 + 3 * 60 + 7;  // elapsed minutes
  // In the expected output, weekday 3 appears as "We", the text stored under 17023.
  w.general.weekday = 3;
  w.general.hour = 8;
  w.general.minute = 5;
  w.general.second = 9;
  w.general.scale = 64;
  // One cell on level 0 and one on level -2, so after recomputeExtent the extent is x 100..199, y
  // 200..209 and levels -2..0; that last range prints as "L -2 0 3", three levels.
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
  // A world with no cells still writes the W, H and L lines, with every value zero. Only that part
  // is checked.
  const std::u16string t = listExportText(e, nullptr, texts, o);
  EXPECT_NE(t.find(u"W 0 0 0 0.000\r\nH 0 0 0 0.000\r\nL 0 0 0"), std::u16string::npos);
}

// Each number is right-aligned in a field of 7 after the separator. The tab is not printable, so
// it becomes a space and the row reads "S1" plus seven spaces plus "0"; with a comma it reads
// "S1," plus six spaces plus "0".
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
  EXPECT_EQ(listExportText(w, s, texts, o),
            u"\r\nLines: 1\r\nH\r\n          S1       0       0       0       0       0\r\n\r\n");
  o.separator = u',';
  EXPECT_EQ(listExportText(w, s, texts, o),
            u"\r\nLines: 1\r\nH\r\n          S1,      0,      0,      0,      0,      0\r\n\r\n");
  // Only the texts bit: nothing to write.
  o.bits = kListTexts;
  // The texts bit only adds text lines under the tables it goes with (as in the line printout
  // below), so on its own it gives an empty result.
  EXPECT_EQ(listExportText(w, s, texts, o), u"");
  // Encoding bits: none gives UTF-16LE with the FF FE mark, kListUtf8 alone gives the UTF-8 mark,
  // UTF-16 wins over UTF-8, and ANSI wins over UTF-16 and writes no mark.
  EXPECT_EQ(listExportBytes(u"A\u00E4", 0), std::string("\xFF\xFE"
                                                        "A\0\xE4\0",
                                                        6));
  EXPECT_EQ(listExportBytes(u"A\u00E4", kListUtf8),
            "\xEF\xBB\xBF"
            "A\xC3\xA4");
  EXPECT_EQ(listExportBytes(u"A\u00E4", kListUtf16 | kListUtf8), std::string("\xFF\xFE"
                                                                             "A\0\xE4\0",
                                                                             6));
  EXPECT_EQ(listExportBytes(u"A", kListAnsi | kListUtf16), "A");
  // Control characters become a space; printable separators are kept.
  EXPECT_EQ(listSeparator(u'\x1F'), u' ');
  EXPECT_EQ(listSeparator(u';'), u';');
}

// The printouts of lines, depots and trains: headings, columns, usage
// counts, timetables and texts.
TEST(ListExport, LineDepotAndTrainPrintouts) {
  const test::MapTexts texts = listTexts();
  World w(texts);
  TrainSystem& s = *trainsOf(w);
  uint32_t line = 0;
  ASSERT_EQ(s.lines.create(u"S1", 0, &line), 0);
  ASSERT_EQ(s.lines.setText(line, u"Round"), 0);
  uint16_t depotWord = kCellEmpty;
  // Searches the first 512 words for a form with exit kind 11 and kExitKeep in direction 3. If
  // none matches, depotWord stays kCellEmpty and the depot track below is not expected to be
  // created.
  for (uint16_t v = 0; v < 512 && depotWord == kCellEmpty; ++v) {
    const ExitInfo e = Exit(v, 3);
    if (FormIndex(v) && e.kind == 11 && e.exit == kExitKeep) depotWord = v;
  }
  w.grid.set(16000, 16384, 0, depotWord);
  ASSERT_EQ(s.createDepotTrack(16000, 16384, 0, 1, u"Yard"), 0);
  const uint16_t depot = static_cast<uint16_t>(s.depots.find(u"Yard", 1));
  // In the depot row, direction 8 prints as "R" and speed 40000 prints as "40".
  s.depots.track(depot, 1)->direction = 8;  // right
  s.depots.track(depot, 1)->options = 0x2000;
  s.depots.track(depot, 1)->speed = 40000;
  auto t = std::make_unique<Train>();
  t->homeLine = line;
  t->number = 7;
  t->homeDepot = depot;
  t->homeTrack = 1;
  t->maxSpeed = 100000;
  t->text = u"Morning train";
  t->departures[0] = {0x01071E00u, 0, 0};  // Monday 07:30, the home depot
  t->calls[1] = {0x7F121E00u, depot, 1};   // every day 18:30
  t->vehicles.push_back(VehicleEntry{static_cast<uint32_t>(40310 << 4), 0, 0, 64});
  ASSERT_EQ(s.createTrain(std::move(t)), 0);
  ListOptions o;
  o.separator = u';';
  o.bits = kListLines | kListTexts;
  // Once a depot and a train refer to the line, two of its usage counts read 1. The texts bit adds
  // the "  Text: " line under the row.
  EXPECT_EQ(u8(listExportText(w, &s, texts, o)),
            "\r\nLines: 1\r\nH\r\n          S1;      1;      1;      0;      0;      0\r\n  Text: Round\r\n\r\n");
  o.bits = kListDepots;
  EXPECT_EQ(
      u8(listExportText(w, &s, texts, o)),
      "\r\nDepots: 1\r\nDH\r\n\r\nYard\r\n Yard 1 Tracks: 1\r\n"
      "            Yard: 1;  40;16000;16384;+0;  R;                   T;     1;      0;      7;      1;      1\r\n"
      "\r\n");
  o.bits = kListTrains | kListTexts;
  const std::string trains = u8(listExportText(w, &s, texts, o));
  // The train's fixed columns. The timetable and call columns follow, and later call rows are
  // indented by the width of this row.
  const std::string row = "          S1;    7.;      S1;            Yard: 1;    R; PA;PA; D-; 100;   0; ";
  const std::string head = "\r\nTrains: 1\r\nTH\r\nTN\r\n" + row;
  EXPECT_EQ(trains.substr(0, head.size()), head) << trains;
  // An unused timetable or call slot prints as this placeholder.
  const std::string empty = "           ---; ----:--;";
  const std::string calls = "\r\n" + std::string(row.size(), ' ') + empty;
  EXPECT_NE(trains.find(calls), std::string::npos) << trains;
  EXPECT_NE(trains.find(row + "        Mo:7:30;Yard: 1;" + empty), std::string::npos) << trains;
  // Call slot 0 is empty, so the placeholder comes before slot 1. A call on every day prints its
  // time with no day name, while the departure above prints "Mo:".
  EXPECT_NE(trains.find(empty + "          18:30;Yard: 1;" + empty), std::string::npos) << trains;
  EXPECT_NE(trains.find("\r\nText: Morning train\r\n\r\n"), std::string::npos) << trains;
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
  // Ten bytes: the three-byte UTF-8 mark and "Layout:", because kListUtf8 is set.
  EXPECT_EQ(ss.str().substr(0, 10), "\xEF\xBB\xBFLayout:");
  std::filesystem::remove(path);
  // A folder that does not exist gives kExportCreateFailed. listExportMessage then turns that code
  // into a message number and a text number.
  EXPECT_EQ(exportList(w, nullptr, texts, o, "/nonexistent-dir/x.dat"), kExportCreateFailed);
  EXPECT_EQ(listExportMessage(kExportCreateFailed).message, 202);
  EXPECT_EQ(listExportMessage(kExportWriteFailed).text, 11110);
}

}  // namespace
}  // namespace velk
