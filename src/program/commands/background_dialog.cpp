/*
 * Reads and checks BMP files for the picture laid under the layout's cells, and runs the dialog
 * that chooses that picture, places it in cells and picks how it is kept in memory. Every read
 * goes through checkHeader, so a picture's sizes are judged from its 54 header bytes before the
 * file body is read. applyLayoutBackground rebuilds the drawn picture from the layout settings,
 * and the dialog edits the same context objects directly. Choose and Remove act on the context at
 * once. OK validates all four numbers first, reloads the picture in the chosen mode, and only then
 * writes the option and the layout fields.
 */
#include "program/commands/background_dialog.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "base/format.h"
#include "base/strings.h"
#include "base/utf.h"
#include "display/background.h"
#include "frame/dialogs/dialog_fields.h"
#include "frame/options/file_util.h"
#include "frame/options/paths.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kCaptionBackground = 1307;
constexpr int kTextNumberExpected = 8006, kTextBgRange = 18009, kTextPixels = 11832;
constexpr int kTextBgFileTitle = 11840, kTextBgFileFilter = 11841;
constexpr int kTextBgUnreadable = 18799, kTextBgTooLarge = 18800, kTextBgNameTooLong = 18801;
constexpr int kTextBgMode4 = 18802, kTextBgMode3 = 18803, kTextBgMode2 = 18804, kTextBgModeFile = 18805;
constexpr int kTextBgFileLabel = 18806, kTextBgColumn = 18807, kTextBgRow = 18808, kTextBgWidth = 18809,
              kTextBgHeight = 18810, kTextBgSizeLabel = 18811, kTextBgMemoryLabel = 18812, kTextBgShow = 18813,
              kTextBgOptionG = 18814, kTextBgChoose = 18815, kTextBgRemove = 18816;

// The bitmap file header and the information header's first fields.
constexpr size_t kBitmapHeaderBytes = 54;
// What a file may carry beyond its pixel rows (colour table, other
// headers, trailing bytes) before it counts as something else.
constexpr uint64_t kBitmapSlackBytes = 1u << 20;
// The longest name the layout file keeps (characters before the NUL).
constexpr size_t kMaxPictureName = 259;
constexpr const char16_t* kDash = u"-";

// Little-endian reads, the byte order of BMP header fields.
uint32_t le32(const uint8_t* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
uint16_t le16(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }

// The header checks shared by readBitmapFacts and the loader; `fileSize`
// is the length of the file. The sizes of a picture that is allowed.
enum class HeaderCheck { Ok, Unusable, TooLarge };
// Reads the standard BMP fields: the pixel data offset at byte 10, width at 18, height at 22 and
// bits per pixel at 28. `f` is written only on Ok, so on any other result the caller's facts stay
// as they were. Only 8, 24 and 32 bits per pixel are accepted.
HeaderCheck checkHeader(const uint8_t* b, uint64_t fileSize, BitmapFacts& f) {
  if (b[0] != 'B' || b[1] != 'M') return HeaderCheck::Unusable;
  const uint32_t dataOffset = le32(b + 10);
  const int32_t width = int32_t(le32(b + 18));
  const int32_t rawHeight = int32_t(le32(b + 22));
  const uint16_t bits = le16(b + 28);
  if (bits != 8 && bits != 24 && bits != 32) return HeaderCheck::Unusable;
  // A negative height marks top-down rows, so only its magnitude counts. Widening to int64 first
  // keeps the negation of INT32_MIN from overflowing.
  const int64_t height = rawHeight < 0 ? -int64_t(rawHeight) : rawHeight;
  if (width <= 0 || height <= 0) return HeaderCheck::Unusable;
  if (width > kBgPictureSideMax || height > kBgPictureSideMax ||
      uint64_t(width) * uint64_t(height) > kBgPictureMaxPixels)
    return HeaderCheck::TooLarge;
  // Rows are padded to whole 4-byte words. For example, width 3 at 24 bits gives (72 + 31) / 32 *
  // 4 = 12 bytes per row.
  const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
  const uint64_t needed = uint64_t(dataOffset) + stride * uint64_t(height);
  // The file must hold every pixel row after the data offset, and may be at most kBitmapSlackBytes
  // longer than that.
  if (needed > fileSize || fileSize > needed + kBitmapSlackBytes) return HeaderCheck::Unusable;
  f.width = width;
  f.height = int(height);
  f.bitsPerPixel = bits;
  return HeaderCheck::Ok;
}

// A regular file's length, or false.
bool regularFileSize(const std::u16string& path, uint64_t& size) {
  struct stat st;
  // The path is given to stat as UTF-8. Directories, devices and missing paths all count as
  // failure, and so does an empty path.
  if (path.empty() || ::stat(u8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = uint64_t(st.st_size);
  return true;
}

// Colours as a picture kept at two bytes per pixel shows them.
uint32_t reduceTo565(uint32_t rgb) {
  // Keeps the top 5, 6 and 5 bits of red, green and blue, then repeats their high bits in the
  // freed low bits so full intensity stays full. For example, red 0xFF gives r = 31 and 31 << 3 |
  // 31 >> 2 = 255.
  const uint32_t r = (rgb >> 19) & 0x1F, g = (rgb >> 10) & 0x3F, b = (rgb >> 3) & 0x1F;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

}  // namespace

bool readBitmapFacts(const std::u16string& path, BitmapFacts& facts, bool* tooLarge) {
  // Cleared first so that every early failure reports "not too large".
  if (tooLarge) *tooLarge = false;
  uint64_t size = 0;
  if (!regularFileSize(path, size) || size < kBitmapHeaderBytes) return false;
  std::ifstream in(nativePath(path), std::ios::binary);
  uint8_t header[kBitmapHeaderBytes];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  const HeaderCheck c = checkHeader(header, size, facts);
  if (tooLarge) *tooLarge = c == HeaderCheck::TooLarge;
  return c == HeaderCheck::Ok;
}

PictureLoad loadBackgroundPicture(const std::u16string& path, int mode, BackgroundPicture& out, BitmapFacts* facts) {
  uint64_t size = 0;
  // The same size and header checks as readBitmapFacts, but here the file stays open so its body
  // can be read after them.
  if (!regularFileSize(path, size) || size < kBitmapHeaderBytes) return PictureLoad::Unreadable;
  std::ifstream in(nativePath(path), std::ios::binary);
  if (!in) return PictureLoad::Unreadable;
  // The header alone first: the sizes it announces decide whether the
  // rest is read at all.
  std::vector<uint8_t> bytes(kBitmapHeaderBytes);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return PictureLoad::Unreadable;
  BitmapFacts f;
  switch (checkHeader(bytes.data(), size, f)) {
    case HeaderCheck::Ok: break;
    case HeaderCheck::Unusable: return PictureLoad::Unreadable;
    case HeaderCheck::TooLarge: return PictureLoad::TooLarge;
  }
  // The file's length is bounded by the checked header now.
  bytes.resize(size_t(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data() + kBitmapHeaderBytes), std::streamsize(size - kBitmapHeaderBytes)))
    return PictureLoad::Unreadable;
  BackgroundPicture loaded;
  // Only the decoded copy is handed on, and `out` is written only after every step has succeeded.
  // Placement fields and `on` are never touched here.
  if (!decodeBitmap(bytes, loaded)) return PictureLoad::Unreadable;
  if (mode == 2)
    for (uint32_t& p : loaded.pixels) p = reduceTo565(p);
  out.width = loaded.width;
  out.height = loaded.height;
  out.pixels = std::move(loaded.pixels);
  if (facts) *facts = f;
  return PictureLoad::Ok;
}

std::u16string backgroundPicturePath(const std::u16string& stored, const std::u16string& layoutFile) {
  if (stored.empty()) return {};
  // Names written elsewhere may use backslashes.
  std::u16string name = stored;
  // Either separator is accepted, so a name stored as "C:\pics\a.bmp" becomes "a.bmp" even on a
  // system that only uses '/'.
  const size_t cut = name.find_last_of(u"/\\");
  if (cut != std::u16string::npos) name = name.substr(cut + 1);
  // "." and ".." would name a folder rather than a file, so they skip the lookup beside the
  // layout.
  if (!layoutFile.empty() && !name.empty() && name != u"." && name != u"..") {
    const std::u16string beside = withSlash(directoryOf(layoutFile)) + name;
    uint64_t size = 0;
    if (regularFileSize(beside, size)) return beside;
  }
  // When there is no layout file or no file beside it, the stored path is used unchanged.
  return stored;
}

PictureLoad applyLayoutBackground(const GeneralSettings& layout, const std::u16string& pictureName,
                                  const std::u16string& layoutFile, const Options& options, BackgroundPicture& out) {
  // Starting from an empty picture means a missing name or a failed load leaves no pixels and `on`
  // false.
  out = BackgroundPicture{};
  // Sizes of at least one cell (an old file may hold 0).
  out.cellX = int(std::min<uint32_t>(layout.background[0], kBgCellMax));
  out.cellY = int(std::min<uint32_t>(layout.background[1], kBgCellMax));
  out.cellsWide = int(std::clamp<uint32_t>(layout.background[2], 1, kBgCellMax));
  out.cellsHigh = int(std::clamp<uint32_t>(layout.background[3], 1, kBgCellMax));
  if (pictureName.empty()) return PictureLoad::Ok;
  const PictureLoad r =
      loadBackgroundPicture(backgroundPicturePath(pictureName, layoutFile), backgroundMode(options), out);
  // A picture is shown only when it was read and the layout's flag asks for it. A failed read
  // still returns its reason to the caller.
  out.on = r == PictureLoad::Ok && (layout.flags & kFlagBackground) != 0;
  return r;
}

int backgroundMode(const Options& options) {
  const std::u16string v = options.raw("HgrBmpOpt");
  // The option must be exactly one character from '0' to '3', so "12", "" or "x" all give 0.
  return v.size() == 1 && v[0] >= u'0' && v[0] <= u'3' ? v[0] - u'0' : 0;
}

// Dividing first keeps the product small but drops up to 1023 pixels. For example, 8192 x 8192 at
// 4 bytes: 67108864 / 1024 * 4 * 100 / 1024 = 25600, shown as "256.00".
uint64_t pictureMemoryHundredths(uint64_t pixels, int bytes) { return pixels / 1024 * uint64_t(bytes) * 100 / 1024; }

namespace {

DialogTemplate backgroundTemplate() {
  constexpr int w = 300, h = 236;
  TemplateBuilder b(kBackgroundDialog, w, h);
  // Labels 170 to 176 are plain text controls whose wording is set in onInit.
  b.label(170, 8, 10, 60, 10).edit(kCtlBgFile, 70, 8, w - 78, 12, kStyleReadOnly);
  b.button(kCtlBgChoose, 70, 24, 110, 14).button(kCtlBgRemove, 186, 24, 106, 14);
  // Placement in cells.
  b.label(171, 8, 48, 90, 10).edit(kCtlBgColumn, 100, 46, 44);
  b.label(172, 154, 48, 90, 10).edit(kCtlBgRow, 246, 46, 44);
  b.label(173, 8, 64, 90, 10).edit(kCtlBgWidth, 100, 62, 44);
  b.label(174, 154, 64, 90, 10).edit(kCtlBgHeight, 246, 62, 44);
  b.label(175, 8, 82, 90, 10).label(kCtlBgSize, 100, 82, 190, 10);
  // How the picture is kept, with what each way needs.
  b.frame(176, 8, 98, w - 16, 70);
  for (int i = 0; i < 4; ++i) {
    // Only the first radio button starts the group, so the four mode buttons form one group. Each
    // button has a memory figure beside it.
    b.radioButton(kCtlBgMode + i, 16, 110 + 14 * i, 180, 10, i == 0 ? uint32_t(kStyleGroupStart) : 0u);
    b.label(kCtlBgMemory + i, 200, 110 + 14 * i, 84, 10);
  }
  b.checkBox(kCtlBgShow, 8, 176, w - 16).checkBox(kCtlBgOptionG, 8, 190, w - 16);
  addDialogButtons(b, w, h);
  return b.build();
}

class BackgroundDialog : public DialogProcedure {
 public:
  explicit BackgroundDialog(BackgroundDialogContext& ctx) : ctx_(ctx) {}
  BackgroundDialogResult result;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(captionFromMenuText(t.text(kCaptionBackground)));
    c.setText(kCtlDialogOk, t.text(kTextOk));
    c.setText(kCtlDialogCancel, t.text(kTextCancel));
    c.setText(kCtlDialogHelp, t.text(kTextHelp));
    c.setText(170, t.text(kTextBgFileLabel));
    c.setText(171, t.text(kTextBgColumn));
    c.setText(172, t.text(kTextBgRow));
    c.setText(173, t.text(kTextBgWidth));
    c.setText(174, t.text(kTextBgHeight));
    c.setText(175, t.text(kTextBgSizeLabel));
    c.setText(176, t.text(kTextBgMemoryLabel));
    c.setText(kCtlBgMode + 0, t.text(kTextBgMode4));
    c.setText(kCtlBgMode + 1, t.text(kTextBgMode3));
    c.setText(kCtlBgMode + 2, t.text(kTextBgMode2));
    c.setText(kCtlBgMode + 3, t.text(kTextBgModeFile));
    c.setText(kCtlBgShow, t.text(kTextBgShow));
    c.setText(kCtlBgOptionG, t.text(kTextBgOptionG));
    c.setText(kCtlBgChoose, t.text(kTextBgChoose));
    c.setText(kCtlBgRemove, t.text(kTextBgRemove));

    const GeneralSettings& g = ctx_.layout;
    // Six characters fit kBgCellMax (five digits) with room to spare; apply still checks the
    // range.
    for (int i = 0; i < 4; ++i) c.setTextLimit(kCtlBgColumn + i, 6);
    // The stored values are shown as they are, even when they are out of range; apply refuses
    // those values until they are corrected.
    c.setText(kCtlBgColumn, format(u"%u", g.background[0]));
    c.setText(kCtlBgRow, format(u"%u", g.background[1]));
    c.setText(kCtlBgWidth, format(u"%u", g.background[2]));
    c.setText(kCtlBgHeight, format(u"%u", g.background[3]));
    selectMode(c, backgroundMode(ctx_.options));
    c.setChecked(kCtlBgShow, (g.flags & kFlagBackground) != 0);
    c.setChecked(kCtlBgOptionG, g.backgroundMode == 'G');
    // The file's depth comes from its header; the picture in memory has
    // the sizes.
    facts_ = {};
    // The result is ignored. If the header cannot be read, facts_ stays zeroed and showPicture
    // shows a dash for the file's own depth.
    if (loaded()) readBitmapFacts(backgroundPicturePath(ctx_.pictureName, ctx_.layoutFile), facts_);
    showPicture(c);
    c.focus(kCtlBgColumn);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int) override {
    if (id >= kCtlBgMode && id < kCtlBgMode + 4) {
      selectMode(c, id - kCtlBgMode);
    } else if (id == kCtlBgChoose) {
      choose(c);
    } else if (id == kCtlBgRemove) {
      remove(c);
    } else if (id == kCtlDialogOk) {
      // end(1) closes as accepted and end(2) as cancelled. A failed apply leaves the dialog open.
      if (apply(c)) c.end(1);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpBackgroundDialog);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpBackgroundDialog; }

 private:
  // A picture counts as loaded only when it has both sizes and pixels.
  bool loaded() const { return ctx_.picture.width > 0 && ctx_.picture.height > 0 && !ctx_.picture.pixels.empty(); }

  static void selectMode(DialogControls& c, int mode) {
    for (int i = 0; i < 4; ++i) c.setChecked(kCtlBgMode + i, i == mode);
  }
  static int chosenMode(const DialogControls& c) {
    for (int i = 0; i < 4; ++i)
      if (c.checked(kCtlBgMode + i)) return i;
    // If no radio button is checked, mode 0 is used.
    return 0;
  }

  // The name, the picture's size and what it needs in memory; dashes
  // without a picture. The two check boxes only mean something with a
  // file named.
  void showPicture(DialogControls& c) {
    const TextSource& t = ctx_.dialogs.texts();
    c.setText(kCtlBgFile, ctx_.pictureName);
    const bool named = !ctx_.pictureName.empty();
    // Remove and both check boxes are enabled only while a name is set, even if its picture could
    // not be read.
    c.setEnabled(kCtlBgShow, named);
    c.setEnabled(kCtlBgOptionG, named);
    c.setEnabled(kCtlBgRemove, named);
    if (!loaded()) {
      c.setText(kCtlBgSize, kDash);
      for (int i = 0; i < 4; ++i) c.setText(kCtlBgMemory + i, kDash);
      return;
    }
    const BackgroundPicture& p = ctx_.picture;
    c.setText(kCtlBgSize, format(u"%i x %i %s", p.width, p.height, t.text(kTextPixels)));
    const uint64_t pixels = uint64_t(p.width) * uint64_t(p.height);
    // The fourth mode keeps the file's own depth: 8, 24 or 32 bits give 1, 3 or 4 bytes. Unknown
    // facts give 0 and a dash.
    const int ownBytes = facts_.bitsPerPixel / 8;
    const int bytes[4] = {4, 3, 2, ownBytes};
    for (int i = 0; i < 4; ++i) {
      if (bytes[i] <= 0) {
        c.setText(kCtlBgMemory + i, kDash);
        continue;
      }
      const uint64_t v = pictureMemoryHundredths(pixels, bytes[i]);
      // Shown as megabytes with two decimals, for example 25600 hundredths as "256.00".
      c.setText(kCtlBgMemory + i, format(u"%llu.%02u", static_cast<unsigned long long>(v / 100), unsigned(v % 100)));
    }
  }

  // Reads the picture; a failure shows its message and changes nothing.
  bool load(const std::u16string& path, int mode) {
    BackgroundPicture p;
    BitmapFacts f;
    switch (loadBackgroundPicture(path, mode, p, &f)) {
      case PictureLoad::Ok: break;
      case PictureLoad::Unreadable: ctx_.messages.error(295, kTextBgUnreadable, path); return false;
      case PictureLoad::TooLarge: ctx_.messages.error(295, kTextBgTooLarge, path); return false;
    }
    // Only the sizes and pixels are replaced; placement and `on` stay for apply to set.
    ctx_.picture.width = p.width;
    ctx_.picture.height = p.height;
    ctx_.picture.pixels = std::move(p.pixels);
    facts_ = f;
    // Marked as changed even when Cancel follows, because the pixels in the context have already
    // been replaced.
    result.pictureChanged = true;
    return true;
  }

  void choose(DialogControls& c) {
    if (!ctx_.chooseFile) return;
    FileChoice choice;
    choice.titleText = kTextBgFileTitle;
    choice.filterText = kTextBgFileFilter;
    choice.helpTopic = kHelpBackgroundFile;
    choice.pathKind = 2;
    choice.defaultExt = u"bmp";
    // The file dialog opens on the current picture's file name.
    choice.fileName = fileNameOf(ctx_.pictureName);
    if (ctx_.chooseFile(choice) != kFileChosen) return;
    // The layout file keeps at most 259 characters of the name.
    if (choice.fileName.size() > kMaxPictureName) {
      ctx_.messages.error(295, kTextBgNameTooLong, choice.fileName);
      return;
    }
    // The file is loaded in the mode that is checked now. A failed load keeps the old name and
    // picture.
    if (!load(choice.fileName, chosenMode(c))) return;
    const bool wasNamed = !ctx_.pictureName.empty();
    if (ctx_.pictureName != choice.fileName) {
      ctx_.pictureName = choice.fileName;
      // The name counts as a layout change only when it differs, so reloading the same file
      // changes nothing in the layout.
      result.layoutChanged = true;
    }
    // A first picture is shown: the box could not be ticked before.
    if (!wasNamed) c.setChecked(kCtlBgShow, true);
    showPicture(c);
  }

  void remove(DialogControls& c) {
    // Each flag is set only when something was actually there to forget.
    if (!ctx_.pictureName.empty() || (ctx_.layout.flags & kFlagBackground)) result.layoutChanged = true;
    if (loaded() || ctx_.picture.on) result.pictureChanged = true;
    ctx_.pictureName.clear();
    ctx_.layout.flags &= ~kFlagBackground;
    ctx_.picture.on = false;
    ctx_.picture.width = ctx_.picture.height = 0;
    ctx_.picture.pixels = {};
    facts_ = {};
    c.setChecked(kCtlBgShow, false);
    showPicture(c);
  }

  // Checks the four numbers (focus on the first bad one), then stores
  // everything and reads the picture again. False keeps the dialog open.
  bool apply(DialogControls& c) {
    long v[4] = {};
    for (int i = 0; i < 4; ++i) {
      const int field = kCtlBgColumn + i;
      // Column and row may be 0; width and height need at least 1 cell. For example, a width of 0
      // gets message 293 and the focus.
      const int low = i < 2 ? 0 : 1;
      if (!readWholeNumber(c.text(field), v[i])) {
        ctx_.messages.error(291, kTextNumberExpected);
      } else if (v[i] < low || v[i] > kBgCellMax) {
        if (i < 2)
          ctx_.messages.error(292, kTextBgRange);
        else
          ctx_.messages.error(293, kTextBgRange);
      } else {
        // A valid value goes on to the next field. Each failure falls through to the shared
        // focus-and-select code below, which stops at the first bad field.
        continue;
      }
      c.focus(field);
      c.selectAllText(field);
      return false;
    }
    const int mode = chosenMode(c);
    // The picture is read again so that a change of mode takes effect. If that read fails, nothing
    // has been stored yet and the dialog stays open.
    if (!ctx_.pictureName.empty() && !load(backgroundPicturePath(ctx_.pictureName, ctx_.layoutFile), mode))
      return false;

    ctx_.options.setRaw("HgrBmpOpt", std::u16string(1, char16_t(u'0' + mode)));
    GeneralSettings& g = ctx_.layout;
    const GeneralSettings before = g;
    for (int i = 0; i < 4; ++i) g.background[i] = static_cast<uint32_t>(v[i]);
    // Without a name the flag is cleared, whatever the check box says.
    const bool show = !ctx_.pictureName.empty() && c.checked(kCtlBgShow);
    g.flags = show ? g.flags | kFlagBackground : g.flags & ~kFlagBackground;
    // The background mode is kept as it was when no picture is named, because the box is disabled
    // then.
    if (!ctx_.pictureName.empty()) g.backgroundMode = c.checked(kCtlBgOptionG) ? 'G' : 'g';
    bool changed = g.flags != before.flags || g.backgroundMode != before.backgroundMode;
    for (int i = 0; i < 4; ++i) changed = changed || g.background[i] != before.background[i];
    // Any change to the layout fields also forces a redraw, because the drawn placement follows
    // them.
    if (changed) result.layoutChanged = result.pictureChanged = true;

    BackgroundPicture& p = ctx_.picture;
    p.cellX = int(g.background[0]);
    p.cellY = int(g.background[1]);
    p.cellsWide = int(g.background[2]);
    p.cellsHigh = int(g.background[3]);
    if (ctx_.pictureName.empty()) {
      p.width = p.height = 0;
      p.pixels = {};
    }
    // The drawn switch also requires pixels in memory, so a named but unread picture stays off.
    const bool on = show && loaded();
    if (p.on != on) result.pictureChanged = true;
    p.on = on;
    return true;
  }

  BackgroundDialogContext& ctx_;
  BitmapFacts facts_;
};

}  // namespace

BackgroundDialogResult runBackgroundDialog(BackgroundDialogContext& ctx) {
  // The template is added only the first time the dialog runs.
  if (!ctx.dialogs.templates().find(kBackgroundDialog)) ctx.dialogs.templates().add(backgroundTemplate());
  BackgroundDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kBackgroundDialog, &d);
  return d.result;
}

}  // namespace velk
