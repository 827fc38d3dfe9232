// The background picture dialog (command 389): which bitmap lies under the
// layout's cells, where and how large, how it is kept in memory, and
// whether it is shown. Also the checked reading of the picture file, which
// refuses a file whose header announces a picture too large to keep before
// anything is allocated.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "display/views.h"
#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/options/options.h"
#include "frame/texts/file_choice.h"
#include "layout/general.h"

namespace velk {

enum : int {
  kBackgroundDialog = 389,
  kHelpBackgroundDialog = 43035,
  kHelpBackgroundFile = 42009,  // the file dialog that chooses the picture
};

// Controls of the dialog.
enum : int {
  kCtlBgChoose = 120,  // choose a picture file and load it
  kCtlBgRemove = 121,  // forget the picture, display off
  kCtlBgFile = 140,    // the file name (read only)
  kCtlBgColumn = 141,
  kCtlBgRow = 142,
  kCtlBgWidth = 143,  // in cells
  kCtlBgHeight = 144,
  kCtlBgSize = 145,     // "<w> x <h> pixels"
  kCtlBgMemory = 146,   // 146..149: megabytes at 4, 3, 2 bytes per pixel, at the file's depth
  kCtlBgMode = 150,     // 150..153: the radio buttons of option HgrBmpOpt "0".."3"
  kCtlBgShow = 160,     // layout flag bit 4
  kCtlBgOptionG = 161,  // the layout's background mode "G" (checked) or "g"
};

// Messages of the dialog.
enum : int {
  kErrorBgNotANumber = 291,  // text 8006
  kErrorBgPosition = 292,    // text 18009
  kErrorBgSize = 293,        // text 18009
  kErrorBgPicture = 295,     // the picture cannot be used: 18799, 18800 or 18801
};

// Limits of the placement (cells) and of a picture that is read.
enum : int {
  kBgCellMax = 32767,
  kBgPictureSideMax = 32768,
};
constexpr uint64_t kBgPictureMaxPixels = uint64_t(1) << 26;  // 8192 x 8192, 256 MB at 4 bytes

// What the header of a bitmap file tells.
struct BitmapFacts {
  int width = 0, height = 0, bitsPerPixel = 0;
};

// Results of reading a picture.
enum class PictureLoad { Ok, Unreadable, TooLarge };

// Reads the picture at `path` into `out` (pixels, width, height; placement
// and the on switch are left alone; nothing changes on failure). The header
// is read first: a file that is not a regular file, a picture larger than
// kBgPictureSideMax on a side or kBgPictureMaxPixels in all, or a file much
// longer than its picture needs, is refused before anything is allocated.
// Mode 2 of HgrBmpOpt (two bytes per pixel) keeps the colours at 5, 6 and 5
// bits.
PictureLoad loadBackgroundPicture(const std::u16string& path, int mode, BackgroundPicture& out,
                                  BitmapFacts* facts = nullptr);
// The header of a bitmap file, checked as above; false when it cannot be
// used (TooLarge when `tooLarge` is given and the size was the reason).
bool readBitmapFacts(const std::u16string& path, BitmapFacts& facts, bool* tooLarge = nullptr);

// The file a stored picture name is read from: the file of that name in
// the layout's folder when it is there (a layout moved with its picture),
// else the stored path itself.
std::u16string backgroundPicturePath(const std::u16string& stored, const std::u16string& layoutFile);

// The layout's picture as the views draw it, after a layout was opened or
// made new: read (by backgroundPicturePath and the option's mode) and laid
// over the layout's placement, shown when flag bit 4 is set. Without a
// name, or when it cannot be read, `out` holds no picture and is off.
// Returns what reading gave (Ok without a name).
PictureLoad applyLayoutBackground(const GeneralSettings& layout, const std::u16string& pictureName,
                                  const std::u16string& layoutFile, const Options& options, BackgroundPicture& out);

// The picture mode of option HgrBmpOpt: 0..3 (anything else counts as 0).
int backgroundMode(const Options& options);

// The memory a picture of `pixels` pixels needs at `bytes` per pixel, in
// hundredths of a megabyte: pixels / 1024 * bytes * 100 / 1024.
uint64_t pictureMemoryHundredths(uint64_t pixels, int bytes);

struct BackgroundDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  GeneralSettings& layout;      // placement, flag bit 4, background mode
  std::u16string& pictureName;  // the layout's picture file
  Options& options;             // HgrBmpOpt
  BackgroundPicture& picture;   // the picture the views draw
  std::u16string layoutFile;    // the layout's file (empty: not named yet)
  ChooseFile chooseFile;        // the program's file dialog
  std::function<void(int topic)> help;
};

struct BackgroundDialogResult {
  bool layoutChanged = false;   // placement, flags, mode or picture name changed
  bool pictureChanged = false;  // the views must be drawn again
};

// Runs the dialog. Choosing a file loads it at once, removing forgets it at
// once (neither is undone by Cancel); OK checks the four numbers, stores
// mode and placement and loads the picture again, and stays open when the
// picture cannot be read.
BackgroundDialogResult runBackgroundDialog(BackgroundDialogContext& ctx);

}  // namespace velk
