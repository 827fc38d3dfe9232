// The background picture dialog: what it shows with and without a picture,
// the checks of the four numbers, choosing, removing and applying, and the
// reading of picture files that refuses what it cannot or should not keep.
#include "program/commands/background_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/utf.h"
#include "frame/dialogs/dialog_fields.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;
namespace fs = std::filesystem;

// Writes v as four little-endian bytes starting at offset at; the string must already reach at+4,
// which bitmap() ensures by sizing it first.
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// An uncompressed 24-bit bitmap of one colour; `width`/`height` in the
// header may be given apart from the rows written (0: as many as written).
std::string bitmap(int width, int height, uint32_t rgb, int headerWidth = 0, int headerHeight = 0, size_t extra = 0) {
  // Each pixel row is padded to a multiple of four bytes: width 3 needs 9 bytes, stored in 12.
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  // The 54-byte header is the usual 14-byte file header followed by the 40-byte info header; extra
  // appends zero bytes after the rows.
  std::string s(54 + stride * size_t(height) + extra, '\0');
  s[0] = 'B';
  s[1] = 'M';
  put32(s, 2, uint32_t(s.size()));
  put32(s, 10, 54);
  put32(s, 14, 40);
  // A header size other than the rows actually written makes files that claim more than they
  // contain; 0 means the written size.
  put32(s, 18, uint32_t(headerWidth ? headerWidth : width));
  put32(s, 22, uint32_t(headerHeight ? headerHeight : height));
  // Offset 26 holds one plane and offset 28 holds 24 bits per pixel; the compression field at 30
  // stays 0 unless a test sets it.
  s[26] = 1;
  s[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t p = 54 + size_t(y) * stride + size_t(x) * 3;
      // Bytes go in blue, green, red order, so 0x336699 is written as 0x99, 0x66, 0x33.
      s[p] = char(rgb & 0xFF);
      s[p + 1] = char((rgb >> 8) & 0xFF);
      s[p + 2] = char((rgb >> 16) & 0xFF);
    }
  return s;
}

struct BackgroundDialogTest : ::testing::Test {
  test::MapTexts texts{{11832, u"pixels"},     {11840, u"Choose a background picture"},
                       {8006, u"number"},      {18009, u"range"},
                       {18799, u"unreadable"}, {18800, u"too large"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  Options options;
  GeneralSettings layout;
  std::u16string name;
  BackgroundPicture picture;
  fs::path dir;
  // The chooser answers from the script, like the program's file dialog.
  ChooseFile chooser = [this](FileChoice& c) { return chooseFilePlain(platform, texts, c, u16(dir.string())); };

  // The process id and a static counter make a separate folder for each test, so neither parallel
  // processes nor successive tests share picture files.
  BackgroundDialogTest() {
    static int n = 0;
    dir = fs::temp_directory_path() / ("velk-bg-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::create_directories(dir);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~BackgroundDialogTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::u16string write(const std::string& file, const std::string& bytes) {
    std::ofstream(dir / file, std::ios::binary) << bytes;
    return u16((dir / file).string());
  }
  BackgroundDialogContext context() {
    return {messages.dialogs(), messages, layout, name, options, picture, {}, chooser, {}};
  }
  // Walks the shown items from the end, so the most recent background dialog is returned; it
  // throws when there is none instead of returning a dangling reference.
  const ShownItem& lastDialog() {
    for (auto it = platform.script().shown.rbegin(); it != platform.script().shown.rend(); ++it)
      if (it->kind == ShownItem::Kind::Dialog && it->templateNumber == kBackgroundDialog) return *it;
    throw std::runtime_error("no background dialog shown");
  }
};

TEST_F(BackgroundDialogTest, WithoutAPictureTheFieldsShowDashesAndTheBoxesAreOff) {
  // A stored picture option without any picture loaded still leaves the picture boxes disabled.
  options.setRaw("HgrBmpOpt", u"3");
  auto ctx = context();
  platform.script().answerDialog({A::press(kCtlDialogCancel)});
  const BackgroundDialogResult r = runBackgroundDialog(ctx);
  EXPECT_FALSE(r.layoutChanged);
  const ShownItem& d = lastDialog();
  // controls holds the field texts as they were when the dialog opened: the layout's default
  // placement 0, 0, 64, 64.
  EXPECT_EQ(d.controls.at(kCtlBgColumn), u"0");
  EXPECT_EQ(d.controls.at(kCtlBgRow), u"0");
  EXPECT_EQ(d.controls.at(kCtlBgWidth), u"64");
  EXPECT_EQ(d.controls.at(kCtlBgHeight), u"64");
  // Size and the four memory fields show a dash because there is no picture to measure.
  EXPECT_EQ(d.controls.at(kCtlBgSize), u"-");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.controls.at(kCtlBgMemory + i), u"-");
  EXPECT_TRUE(d.disabled.count(kCtlBgShow));
  EXPECT_TRUE(d.disabled.count(kCtlBgOptionG));
  EXPECT_EQ(d.controls.at(kCtlBgFile), u"");
}

TEST_F(BackgroundDialogTest, BadNumbersAreRefusedWithTheFocusOnTheField) {
  struct Case {
    int field;
    const char16_t* value;
    int message;
  };
  // 291 with text 8006 is for text that is not a number, 292 for a column or row outside 0..32767,
  // and 293 for a width or height outside 1..32767.
  const Case cases[] = {
      {kCtlBgColumn, u"x", 291}, {kCtlBgRow, u"", 291},         {kCtlBgColumn, u"-1", 292}, {kCtlBgRow, u"32768", 292},
      {kCtlBgWidth, u"0", 293},  {kCtlBgHeight, u"32768", 293}, {kCtlBgWidth, u"4 4", 291},
  };
  for (const Case& c : cases) {
    platform.script().shown.clear();
    auto ctx = context();
    // Another field is typed last, so the focus has to come back.
    const int other = c.field == kCtlBgHeight ? kCtlBgColumn : kCtlBgHeight;
    platform.script().answerDialog({A::setText(c.field, c.value), A::setText(other, u"10"), A::press(kCtlDialogOk)});
    const BackgroundDialogResult r = runBackgroundDialog(ctx);
    EXPECT_FALSE(r.layoutChanged) << c.field;
    EXPECT_TRUE(platform.script().wasShown(c.message, c.message == 291 ? 8006 : 18009)) << platform.script().describe();
    const ShownItem& d = lastDialog();
    EXPECT_EQ(d.result, 2) << "the dialog stayed open until closed";
    EXPECT_EQ(d.focus, c.field);
    // The layout keeps column 0 and height 64 after every refused case.
    EXPECT_EQ(layout.background[0], 0u);
    EXPECT_EQ(layout.background[3], 64u);
  }
  // The edges of the ranges are taken.
  auto ctx = context();
  // The range edges pass: 32767 for column and height, 0 for row and 1 for width, and the spaces
  // around " 32767 " are trimmed.
  platform.script().answerDialog({A::setText(kCtlBgColumn, u"32767"), A::setText(kCtlBgRow, u"0"),
                                  A::setText(kCtlBgWidth, u"1"), A::setText(kCtlBgHeight, u" 32767 "),
                                  A::press(kCtlDialogOk)});
  EXPECT_TRUE(runBackgroundDialog(ctx).layoutChanged);
  EXPECT_EQ(layout.background[0], 32767u);
  EXPECT_EQ(layout.background[2], 1u);
  EXPECT_EQ(layout.background[3], 32767u);
  EXPECT_EQ(layout.background[4], 16u);  // the tile sizes stay
}

TEST_F(BackgroundDialogTest, ChoosingAFileLoadsItAtOnceAndShowsWhatItNeeds) {
  const std::u16string path = write("meadow.bmp", bitmap(1024, 512, 0x336699));
  auto ctx = context();
  // Pressing Choose opens the file dialog, which takes the queued path; no OK follows, yet the
  // load has already happened.
  platform.script().answerDialog({A::press(kCtlBgChoose)});
  platform.script().answerFile(path);
  const BackgroundDialogResult r = runBackgroundDialog(ctx);  // then closed: the picture stays
  EXPECT_TRUE(r.layoutChanged);
  EXPECT_TRUE(r.pictureChanged);
  EXPECT_EQ(name, path);
  ASSERT_EQ(picture.width, 1024);
  ASSERT_EQ(picture.height, 512);
  // With no picture option set, the first pixel keeps the full 24-bit colour 0x336699.
  EXPECT_EQ(picture.pixels[0], 0x336699u);
  const ShownItem& d = lastDialog();
  // after holds the field texts when the dialog closed, so they reflect the picture that was just
  // loaded.
  EXPECT_EQ(d.after.at(kCtlBgFile), path);
  EXPECT_EQ(d.after.at(kCtlBgSize), u"1024 x 512 pixels");
  // 524288 pixels: 2 MB at 4 bytes, 1.5 at 3, 1 at 2, and 1.5 at the file's 24 bits.
  EXPECT_EQ(d.after.at(kCtlBgMemory + 0), u"2.00");
  EXPECT_EQ(d.after.at(kCtlBgMemory + 1), u"1.50");
  EXPECT_EQ(d.after.at(kCtlBgMemory + 2), u"1.00");
  EXPECT_EQ(d.after.at(kCtlBgMemory + 3), u"1.50");
  EXPECT_FALSE(d.disabled.count(kCtlBgShow));
  // The file dialog of the picture: its title and start folder.
  bool asked = false;
  // The loop keeps the caption of the last file dialog shown, and that caption has to be the
  // picture chooser's title.
  for (const ShownItem& s : platform.script().shown)
    if (s.kind == ShownItem::Kind::FileDialog) asked = s.caption == u"Choose a background picture";
  EXPECT_TRUE(asked);

  // Opened again: the loaded picture is shown, and the file's depth known.
  platform.script().answerDialog({A::press(kCtlDialogCancel)});
  // The same context is used again, so the loaded picture and its 24-bit depth are still known
  // when the dialog reopens.
  runBackgroundDialog(ctx);
  EXPECT_EQ(lastDialog().controls.at(kCtlBgMemory + 3), u"1.50");
  EXPECT_EQ(lastDialog().controls.at(kCtlBgSize), u"1024 x 512 pixels");
}

TEST_F(BackgroundDialogTest, OkAppliesModePlacementAndDisplay) {
  name = write("field.bmp", bitmap(8, 4, 0x123456));
  auto ctx = context();
  // Mode button 2 stores "2" in HgrBmpOpt, and with it the picture is kept at two bytes per pixel.
  platform.script().answerDialog({A::check(kCtlBgMode + 2), A::setText(kCtlBgColumn, u"100"),
                                  A::setText(kCtlBgRow, u"200"), A::setText(kCtlBgWidth, u"30"),
                                  A::setText(kCtlBgHeight, u"20"), A::check(kCtlBgShow), A::check(kCtlBgOptionG),
                                  A::press(kCtlDialogOk)});
  const BackgroundDialogResult r = runBackgroundDialog(ctx);
  EXPECT_TRUE(r.layoutChanged);
  EXPECT_TRUE(r.pictureChanged);
  EXPECT_EQ(options.raw("HgrBmpOpt"), u"2");
  EXPECT_EQ(layout.background[0], 100u);
  EXPECT_EQ(layout.background[1], 200u);
  EXPECT_EQ(layout.background[2], 30u);
  EXPECT_EQ(layout.background[3], 20u);
  EXPECT_TRUE(layout.flags & kFlagBackground);
  EXPECT_EQ(layout.backgroundMode, 'G');
  EXPECT_TRUE(picture.on);
  EXPECT_EQ(picture.cellX, 100);
  EXPECT_EQ(picture.cellsHigh, 20);
  // The 8 x 4 file gives 32 pixels; the expected blue 0x52 for 0x56 matches keeping its top five
  // bits 01010 and refilling the low three bits from the top ones.
  ASSERT_EQ(picture.pixels.size(), 32u);
  // Two bytes per pixel: 5, 6 and 5 bits of each colour.
  EXPECT_EQ(picture.pixels[0], 0x103452u);

  // The same values again: nothing for the layout; the box off hides it.
  platform.script().answerDialog({A::press(kCtlDialogOk)});
  EXPECT_FALSE(runBackgroundDialog(ctx).layoutChanged);
  platform.script().answerDialog({A::uncheck(kCtlBgShow), A::press(kCtlDialogOk)});
  EXPECT_TRUE(runBackgroundDialog(ctx).layoutChanged);
  EXPECT_FALSE(picture.on);
  EXPECT_FALSE(layout.flags & kFlagBackground);
}

TEST_F(BackgroundDialogTest, RemoveForgetsThePictureAndSwitchesTheDisplayOff) {
  name = write("field.bmp", bitmap(8, 4, 0x123456));
  // The picture is loaded and switched on beforehand, so Remove has both a name and pixels to
  // clear.
  layout.flags |= kFlagBackground;
  ASSERT_EQ(loadBackgroundPicture(name, 0, picture), PictureLoad::Ok);
  picture.on = true;
  auto ctx = context();
  platform.script().answerDialog({A::press(kCtlBgRemove), A::press(kCtlDialogOk)});
  const BackgroundDialogResult r = runBackgroundDialog(ctx);
  EXPECT_TRUE(r.layoutChanged);
  EXPECT_TRUE(r.pictureChanged);
  EXPECT_TRUE(name.empty());
  EXPECT_FALSE(layout.flags & kFlagBackground);
  EXPECT_FALSE(picture.on);
  EXPECT_TRUE(picture.pixels.empty());
  const ShownItem& d = lastDialog();
  // The size field read 8 x 4 when the dialog opened and a dash when it closed; Show is disabled
  // because the picture is gone.
  EXPECT_EQ(d.controls.at(kCtlBgSize), u"8 x 4 pixels");
  EXPECT_EQ(d.after.at(kCtlBgSize), u"-");
  EXPECT_TRUE(d.disabled.count(kCtlBgShow));
}

TEST_F(BackgroundDialogTest, APictureThatCannotBeReadKeepsTheDialogOpen) {
  // The picture is read only when OK is pressed, so the column typed before it is not applied and
  // the dialog stays open with message 18799.
  name = write("broken.bmp", "BM this is no picture at all, and far too short for its header");
  auto ctx = context();
  platform.script().answerDialog({A::setText(kCtlBgColumn, u"5"), A::press(kCtlDialogOk)});
  const BackgroundDialogResult r = runBackgroundDialog(ctx);
  EXPECT_FALSE(r.layoutChanged);
  EXPECT_TRUE(platform.script().wasShown(kErrorBgPicture, 18799)) << platform.script().describe();
  EXPECT_EQ(lastDialog().result, 2);
  EXPECT_EQ(layout.background[0], 0u);
}

TEST_F(BackgroundDialogTest, PictureFilesAreCheckedBeforeTheyAreRead) {
  struct Case {
    const char* what;
    std::string bytes;
    PictureLoad expected;
  };
  // Setting the compression field at offset 30 to 1, or the bit depth at 28 to 16, gives files the
  // reader must refuse.
  std::string compressed = bitmap(4, 4, 0);
  put32(compressed, 30, 1);
  std::string sixteenBits = bitmap(4, 4, 0);
  sixteenBits[28] = 16;
  // The truncated case claims 400 rows but holds 4, and the long case has 2 MiB of extra bytes
  // after its rows; both are unreadable, not too large.
  const Case cases[] = {
      {"small picture", bitmap(3, 5, 0xFF0000), PictureLoad::Ok},
      // A header that announces 30000 x 30000 pixels in a file of a few
      // bytes: refused for its size, nothing allocated.
      {"huge header", bitmap(1, 1, 0, 30000, 30000), PictureLoad::TooLarge},
      {"too wide", bitmap(1, 1, 0, 40000, 1), PictureLoad::TooLarge},
      {"truncated rows", bitmap(4, 4, 0, 4, 400), PictureLoad::Unreadable},
      {"much longer than its picture", bitmap(4, 4, 0, 0, 0, (2u << 20)), PictureLoad::Unreadable},
      {"not a bitmap", std::string(80, 'x'), PictureLoad::Unreadable},
      {"compressed", compressed, PictureLoad::Unreadable},
      {"16 bits", sixteenBits, PictureLoad::Unreadable},
      {"empty", std::string(), PictureLoad::Unreadable},
  };
  for (const Case& c : cases) {
    BackgroundPicture p;
    // Width 7 is a marker: a refused load must leave the output picture unchanged.
    p.width = 7;
    EXPECT_EQ(loadBackgroundPicture(write("case.bmp", c.bytes), 0, p), c.expected) << c.what;
    if (c.expected != PictureLoad::Ok) {
      EXPECT_EQ(p.width, 7) << c.what;  // untouched
    }
  }
  BackgroundPicture p;
  // A folder and a missing file both report Unreadable.
  EXPECT_EQ(loadBackgroundPicture(u16(dir.string()), 0, p), PictureLoad::Unreadable);  // a folder
  EXPECT_EQ(loadBackgroundPicture(u16((dir / "missing.bmp").string()), 0, p), PictureLoad::Unreadable);

  // Chosen in the dialog, the huge one shows why and changes nothing.
  auto ctx = context();
  platform.script().answerDialog({A::press(kCtlBgChoose)});
  // Choosing the huge file in the dialog shows 18800, leaves the name empty and reports no layout
  // change.
  platform.script().answerFile(write("huge.bmp", bitmap(1, 1, 0, 30000, 30000)));
  EXPECT_FALSE(runBackgroundDialog(ctx).layoutChanged);
  EXPECT_TRUE(platform.script().wasShown(kErrorBgPicture, 18800));
  EXPECT_TRUE(name.empty());
}

TEST_F(BackgroundDialogTest, APictureBesideTheLayoutIsFoundThere) {
  const std::u16string beside = write("park.bmp", bitmap(2, 2, 0));
  const std::u16string layoutFile = u16((dir / "layout.nt3").string());
  // Only the file name is compared, after a / or a \, so both stored paths find park.bmp beside
  // layout.nt3; a name that is not found there comes back unchanged, and an empty name stays
  // empty.
  EXPECT_EQ(backgroundPicturePath(u"/elsewhere/park.bmp", layoutFile), beside);
  EXPECT_EQ(backgroundPicturePath(u"C:\\old\\park.bmp", layoutFile), beside);
  EXPECT_EQ(backgroundPicturePath(u"/elsewhere/other.bmp", layoutFile), u"/elsewhere/other.bmp");
  EXPECT_EQ(backgroundPicturePath(u"", layoutFile), u"");
  // 1023 pixels at 4 bytes are 4092 bytes, less than 0.01 MB, which gives 0; 8192 x 8192 at 4
  // bytes are 256 MB, which gives 25600 hundredths.
  EXPECT_EQ(pictureMemoryHundredths(1023, 4), 0u);
  EXPECT_EQ(pictureMemoryHundredths(8192ull * 8192, 4), 25600u);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// What the views draw after a layout was opened: the named picture at the
// layout's placement, on when the layout shows it; nothing without a name
// or when the file cannot be read.
TEST_F(BackgroundDialogTest, TheLayoutsPictureIsLaidOutAfterOpening) {
  const std::u16string path = write("yard.bmp", bitmap(4, 2, 0x00FF00));
  const std::u16string layoutFile = u16((dir / "yard.nt3").string());
  layout.background[0] = 40;
  layout.background[2] = 0;  // a damaged placement: at least one cell
  layout.flags |= kFlagBackground;
  // Old pixels are set first so the test can see that an empty picture name clears them.
  picture.pixels = {1, 2, 3};
  // An empty name returns Ok while switching the picture off and dropping its pixels.
  EXPECT_EQ(applyLayoutBackground(layout, u"", layoutFile, options, picture), PictureLoad::Ok);
  EXPECT_FALSE(picture.on);
  EXPECT_TRUE(picture.pixels.empty());

  // The path saved on another machine is found beside yard.nt3 by its file name; with the flag set
  // the picture is on, and the column 40 is taken as it is.
  EXPECT_EQ(applyLayoutBackground(layout, u"D:\\maps\\yard.bmp", layoutFile, options, picture), PictureLoad::Ok);
  EXPECT_TRUE(picture.on);
  EXPECT_EQ(picture.width, 4);
  EXPECT_EQ(picture.cellX, 40);
  // The damaged width of 0 becomes one cell wide.
  EXPECT_EQ(picture.cellsWide, 1);
  layout.flags &= ~kFlagBackground;
  // With the flag cleared the picture still loads, at width 4, but stays off; the empty layout
  // path means the given path is used directly.
  EXPECT_EQ(applyLayoutBackground(layout, path, {}, options, picture), PictureLoad::Ok);
  EXPECT_FALSE(picture.on);
  EXPECT_EQ(picture.width, 4);

  layout.flags |= kFlagBackground;
  // A picture that cannot be found returns Unreadable and leaves no picture on or loaded.
  EXPECT_EQ(applyLayoutBackground(layout, u"/nowhere/yard2.bmp", layoutFile, options, picture),
            PictureLoad::Unreadable);
  EXPECT_FALSE(picture.on);
  EXPECT_TRUE(picture.pixels.empty());
}

}  // namespace
}  // namespace velk
