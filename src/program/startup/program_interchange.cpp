// The program's commands of the exports and the drawing-command import in
// the File menu: list export (261), picture export (262) and import (260).
// Their options live in the options file (Stat_Opt, Stat_Sep, P, Q).
#include "base/format.h"
#include "base/strings.h"
#include "base/utf.h"
#include "interchange/export_file.h"
#include "interchange/list_export.h"
#include "interchange/picture_export.h"
#include "interchange/vxa_import.h"
#include "program/startup/program.h"

namespace velk {

namespace {

// Text and message numbers passed to the texts table and to Messages; the replace question puts
// the chosen file name between kTextExists1 and kTextExists2.
constexpr int kTextFilter = 11021, kTextExists1 = 11022, kTextExists2 = 11023;
constexpr int kTextListTitle = 11260, kTextPictureTitle = 11280, kTextPictureAreaTitle = 11281;
constexpr int kTextImportTitle = 11740, kTextImportFilter = 11201;
constexpr int kTextImportLabel = 3100, kTextImportBox = 3101, kTextListLabel = 11000, kTextListBox = 11001;
constexpr int kTextMissingFile = 11107, kTextWarningCaption = 8020, kTextWarningChoice = 23031;
constexpr int kMessageMissingFile = 102, kMessageListExists = 201, kMessagePictureExists = 221;
constexpr int kMessageImportError = 700, kMessageImportWarning = 701;

// Warnings ask whether to go on; errors are shown.
struct ProgramImportHost : VxaHost {
  // The caller must set notes before the import places a text or info point, because placeText and
  // placeInfoPoint dereference it without a check; log may stay null, and then nothing is
  // recorded.
  ProgramImportHost(Messages& m, InfoBoxes& b) : messages(m), boxes(b) {}
  void error(const VxaMessage& m) override { messages.error(kMessageImportError, vxaMessageText(messages.texts(), m)); }
  // Yes maps to Continue, No to Quiet, and any other answer, such as Cancel, to Stop; the choice
  // text follows the import's own message after a blank line.
  VxaAnswer warning(const VxaMessage& m) override {
    const std::u16string text =
        vxaMessageText(messages.texts(), m) + u"\r\n\r\n" + messages.texts().text(kTextWarningChoice);
    const int answer = messages.questionWithCaption(kMessageImportWarning, kTextWarningCaption, text, kQuestionCancel);
    if (answer == kAnswerYes) return VxaAnswer::Continue;
    if (answer == kAnswerNo) return VxaAnswer::Quiet;
    return VxaAnswer::Stop;
  }
  bool cancelled() override { return boxes.cancelled(); }
  // Texts and info points, in the import's undo step.
  int placeText(int x, int y, int level, const std::u16string& text) override {
    record();
    // record() runs first, so the edit sections are recorded before the first text is written; the
    // import gets 1 only when writeText returns 11, else 0.
    return notes->texts.writeText(x, y, level, text, kTextColourDefault, kTextColourDefault) == 11 ? 1 : 0;
  }
  int placeInfoPoint(int x, int y, int level, const std::u16string& text) override {
    record();
    return notes->info.set(x, y, level, text) == 11 ? 1 : 0;
  }
  // Records each of the notes' edit sections once per host, however many texts and points follow;
  // with no log it returns early and recorded stays false.
  void record() {
    if (recorded || !log) return;
    for (const std::string& tag : notes->editSections()) log->recordSection(tag);
    recorded = true;
  }
  Messages& messages;
  InfoBoxes& boxes;
  LayoutNotes* notes = nullptr;
  EditLog* log = nullptr;
  bool recorded = false;
};

// The remembered extension of the picture export's file dialog.
std::u16string& pictureExtension() {
  // A function-local static, so the extension starts as "pcx" and then keeps the last one chosen
  // for as long as the program runs.
  static std::u16string ext = u"pcx";
  return ext;
}

// Reads the option as a plain decimal number, with no sign or spaces: "16" gives 16, while "",
// "-1" and "1a" give the fallback. The limit is tested before each digit, so "10001" still passes
// (1000 before its last digit), but "100000" fails at its sixth digit.
int optionNumber(const Options& o, const char* key, int fallback) {
  const std::u16string v = o.raw(key);
  if (v.empty()) return fallback;
  int n = 0;
  for (char16_t c : v) {
    if (c < u'0' || c > u'9' || n > 1000) return fallback;
    n = n * 10 + (c - u'0');
  }
  return n;
}

// The options dialogs of the two exports (commands 394 and 395): radio
// buttons for the picture mode and scale, check boxes for the list tables,
// radio buttons for the encoding and the separator field. OK stores them
// in the options.
constexpr int kPictureOptionsDialog = 394, kListOptionsDialog = 395;
constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kCtlMode = 110, kCtlScale = 120, kCtlTable = 130, kCtlEncoding = 150, kCtlSeparator = 160;
constexpr int kLabelPicture = 18700, kLabelList = 18720;
constexpr int kMessageNoTables = 251, kTextNoTables = 11129;
// Radio button index to stored value: the fourth mode button stores P=6, and the last scale button
// stores Q=16.
constexpr int kModes[6] = {1, 5, 2, 6, 10, 14};
constexpr int kScales[5] = {1, 2, 4, 8, 16};
// The tables in the order of the dialog, then the texts bit.
constexpr uint32_t kTableBits[14] = {0x1,  0x2,  0x4,   0x8,   0x10,   0x100,  0x20,
                                     0x40, 0x80, 0x200, 0x800, 0x1000, 0x8000, 0x400};
// Indexed like the encoding radio buttons; the first adds no bit.
constexpr uint32_t kEncodingBits[4] = {0, kListUtf16, kListAnsi, kListUtf8};

ControlTemplate control(int id, ControlKind kind, int x, int y, int w, uint32_t style = 0) {
  // Edit fields are 12 units high and other controls 10; texts stay empty until the dialog's fill
  // sets them.
  return {id, kind, x, y, w, kind == ControlKind::Edit ? 12 : 10, style, u""};
}

DialogTemplate withButtons(DialogTemplate t) {
  // Buttons sit 20 units above the bottom edge, and Help is 58 units from the right edge: with the
  // picture dialog's 220x200, y is 180 and Help starts at x 162.
  const int y = t.height - 20;
  t.controls.push_back({kCtlOk, ControlKind::DefaultButton, 8, y, 50, 14, 0, u"OK"});
  t.controls.push_back({kCtlCancel, ControlKind::Button, 64, y, 50, 14, 0, u"Cancel"});
  t.controls.push_back({kCtlHelp, ControlKind::Button, t.width - 58, y, 50, 14, 0, u"Help"});
  return t;
}

DialogTemplate makePictureOptions() {
  DialogTemplate t{kPictureOptionsDialog, 220, 200, u"", {}};
  // Six mode buttons at y 20 to 80, then the scale label at 96 and five scale buttons at y 108 to
  // 156; the group-start style on each first button keeps the two sets exclusive of each other.
  t.controls.push_back(control(190, ControlKind::Label, 8, 8, 200));
  for (int i = 0; i < 6; ++i)
    t.controls.push_back(control(kCtlMode + i, ControlKind::RadioButton, 16, 20 + 12 * i, 196,
                                 i == 0 ? static_cast<uint32_t>(kStyleGroupStart) : 0u));
  t.controls.push_back(control(191, ControlKind::Label, 8, 96, 200));
  for (int i = 0; i < 5; ++i)
    t.controls.push_back(control(kCtlScale + i, ControlKind::RadioButton, 16, 108 + 12 * i, 196,
                                 i == 0 ? static_cast<uint32_t>(kStyleGroupStart) : 0u));
  return withButtons(t);
}

DialogTemplate makeListOptions() {
  DialogTemplate t{kListOptionsDialog, 260, 300, u"", {}};
  // Fourteen check boxes at y 8 to 164, then the encoding group from y 196 and the one-character
  // separator field at 248.
  for (int i = 0; i < 14; ++i) t.controls.push_back(control(kCtlTable + i, ControlKind::CheckBox, 8, 8 + 12 * i, 244));
  t.controls.push_back(control(190, ControlKind::Label, 8, 184, 244));
  for (int i = 0; i < 4; ++i)
    t.controls.push_back(control(kCtlEncoding + i, ControlKind::RadioButton, 16, 196 + 12 * i, 236,
                                 i == 0 ? static_cast<uint32_t>(kStyleGroupStart) : 0u));
  t.controls.push_back(control(191, ControlKind::Label, 8, 250, 100));
  t.controls.push_back(control(kCtlSeparator, ControlKind::Edit, 112, 248, 24));
  return withButtons(t);
}

// Gives both export dialogs the caption, the OK, Cancel and Help texts and the button handling;
// subclasses supply fill, which runs once in onInit, and apply, which runs on OK.
class ExportOptionsDialog : public DialogProcedure {
 public:
  ExportOptionsDialog(Messages& m, Options& o, int caption, int topic, std::function<void(int)> help)
      : messages_(m), options_(o), caption_(caption), topic_(topic), help_(std::move(help)) {}
  bool applied = false;
  int onInit(DialogControls& c) override {
    c.setCaption(captionFromMenuText(label(caption_)));
    c.setText(kCtlOk, label(8100));
    c.setText(kCtlCancel, label(8101));
    c.setText(kCtlHelp, label(8104));
    fill(c);
    return 1;
  }
  void onCommand(DialogControls& c, int id, int) override {
    // When apply refuses, none of the branches matches, so the dialog stays open and applied stays
    // false.
    if (id == kCtlOk && apply(c)) {
      applied = true;
      c.end(1);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && help_) {
      help_(topic_);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return topic_; }

 protected:
  virtual void fill(DialogControls& c) = 0;
  virtual bool apply(DialogControls& c) = 0;
  std::u16string label(int n) const { return messages_.texts().text(static_cast<uint32_t>(n)); }
  Messages& messages_;
  Options& options_;

 private:
  int caption_, topic_;
  std::function<void(int)> help_;
};

class PictureOptionsDialog : public ExportOptionsDialog {
 public:
  using ExportOptionsDialog::ExportOptionsDialog;

 private:
  void fill(DialogControls& c) override {
    c.setText(190, label(kLabelPicture));
    c.setText(191, label(kLabelPicture + 7));
    for (int i = 0; i < 6; ++i) c.setText(kCtlMode + i, label(kLabelPicture + 1 + i));
    for (int i = 0; i < 5; ++i) c.setText(kCtlScale + i, label(kLabelPicture + 8 + i));
    // Stored values not in the tables select the first button: P=3 leaves m at 0, so mode 1 is
    // shown.
    const int mode = optionNumber(options_, "P", 1), scale = optionNumber(options_, "Q", 1);
    int m = 0, s = 0;
    for (int i = 0; i < 6; ++i)
      if (kModes[i] == mode) m = i;
    for (int i = 0; i < 5; ++i)
      if (kScales[i] == scale) s = i;
    c.setChecked(kCtlMode + m, true);
    c.setChecked(kCtlScale + s, true);
  }
  bool apply(DialogControls& c) override {
    // Each option is written only if one of its buttons is checked; otherwise the stored value
    // stays.
    for (int i = 0; i < 6; ++i)
      if (c.checked(kCtlMode + i)) options_.setRaw("P", format(u"%d", kModes[i]));
    for (int i = 0; i < 5; ++i)
      if (c.checked(kCtlScale + i)) options_.setRaw("Q", format(u"%d", kScales[i]));
    return true;
  }
};

class ListOptionsDialog : public ExportOptionsDialog {
 public:
  using ExportOptionsDialog::ExportOptionsDialog;

 private:
  void fill(DialogControls& c) override {
    const uint32_t bits = options_.statOptions;
    for (int i = 0; i < 14; ++i) {
      c.setText(kCtlTable + i, label(kLabelList + i));
      // A box is checked when its table's bit is set in the stored options.
      c.setChecked(kCtlTable + i, (bits & kTableBits[i]) != 0);
    }
    c.setText(190, label(kLabelList + 14));
    for (int i = 0; i < 4; ++i) c.setText(kCtlEncoding + i, label(kLabelList + 15 + i));
    // The bits are tested in the order ANSI, UTF-16, UTF-8.
    const int encoding = (bits & kListAnsi) ? 2 : (bits & kListUtf16) ? 1 : (bits & kListUtf8) ? 3 : 0;
    // With both ANSI and UTF-8 bits set, the ANSI button (index 2) is checked.
    c.setChecked(kCtlEncoding + encoding, true);
    c.setText(191, label(kLabelList + 19));
    c.setTextLimit(kCtlSeparator, 1);
    // The field holds at most one character; the stored separator is shown through listSeparator.
    c.setText(kCtlSeparator, std::u16string(1, listSeparator(options_.statSeparator)));
  }
  bool apply(DialogControls& c) override {
    // The bits are rebuilt from zero, so any stored bit outside the table and encoding bits is
    // dropped on OK.
    uint32_t bits = 0;
    for (int i = 0; i < 14; ++i)
      if (c.checked(kCtlTable + i)) bits |= kTableBits[i];
    // The check runs before the encoding bits are added, so only the checked tables count.
    if (!(bits & kListContent)) {
      messages_.error(kMessageNoTables, kTextNoTables);
      return false;  // the dialog stays open
    }
    for (int i = 0; i < 4; ++i)
      if (c.checked(kCtlEncoding + i)) bits |= kEncodingBits[i];
    options_.statOptions = bits;
    const std::u16string sep = c.text(kCtlSeparator);
    // An empty separator field is stored as a space.
    options_.statSeparator = listSeparator(sep.empty() ? u' ' : sep[0]);
    return true;
  }
};

template <typename D>
bool runExportOptions(Messages& messages, Options& options, int number, DialogTemplate (*make)(), int caption,
                      int topic, std::function<void(int)> help) {
  DialogFramework& dialogs = messages.dialogs();
  // The template is added on the first use only; later runs find it by number.
  if (!dialogs.templates().find(number)) dialogs.templates().add(make());
  D d(messages, options, caption, topic, std::move(help));
  dialogs.run(DialogOwner::Default, number, &d);
  // True only if OK was accepted; the menu commands ignore it.
  return d.applied;
}

}  // namespace

void Program::registerInterchangeCommands() {
  commands_[394] = [this] {
    runExportOptions<PictureOptionsDialog>(messages, options, kPictureOptionsDialog, makePictureOptions, 1314, 42004,
                                           [this](int topic) { showHelp(topic); });
  };
  commands_[395] = [this] {
    runExportOptions<ListOptionsDialog>(messages, options, kListOptionsDialog, makeListOptions, 1315, 42003,
                                        [this](int topic) { showHelp(topic); });
  };
  // Asks before an existing file is replaced.
  auto confirmReplace = [this](const FileChoice& c, int message) {
    // A new file needs no question.
    if (!c.exists) return true;
    return messages.question(message, texts.text(kTextExists1) + c.fileName + texts.text(kTextExists2)) == kAnswerYes;
  };

  commands_[261] = [this, confirmReplace] {
    FileChoice c;
    c.titleText = kTextListTitle;
    c.filterText = kTextFilter;
    c.helpTopic = 42003;
    c.save = true;
    c.pathKind = 4;
    c.defaultExt = u"dat";
    c.optionsCaptionText = 1315;
    // The options button in the file dialog opens the list options dialog (command 395).
    c.onOptions = [this] { command(395); };
    if (fileDialog.run(c) != kFileChosen || !confirmReplace(c, kMessageListExists)) return;
    // The options file may hold a table set without content bits, so the check is repeated here as
    // in the options dialog.
    if (!(options.statOptions & kListContent)) {
      messages.error(kMessageNoTables, kTextNoTables);
      return;
    }
    world.owners().captureClock(world.general);
    ListOptions o;
    o.bits = options.statOptions;
    o.separator = options.statSeparator;
    // The info box is closed only if open returned a non-negative handle.
    const int info = infoBoxes.open(texts.text(kTextListLabel), texts.text(kTextListBox), 13, false);
    const int r = exportList(world, &trains(), texts, o, utf16ToUtf8(c.fileName));
    if (info >= 0) infoBoxes.close();
    const ExportMessage m = listExportMessage(r);
    // A zero message means success and shows nothing.
    if (m.message) messages.error(m.message, m.text);
  };

  commands_[262] = [this, confirmReplace] {
    const PictureArea area = pictureArea(world.grid, world.general);
    // With an empty grid or area no file dialog opens at all.
    if (world.grid.emptyGrid() || area.empty()) return;
    FileChoice c;
    // With an active mark the dialog shows the area title.
    c.titleText = (world.general.flags & kFlagMarkActive) ? kTextPictureAreaTitle : kTextPictureTitle;
    c.filterText = kTextFilter;
    c.helpTopic = 42004;
    c.save = true;
    c.pathKind = 3;
    c.defaultExt = pictureExtension();
    c.optionsCaptionText = 1314;
    c.onOptions = [this] { command(394); };
    if (fileDialog.run(c) != kFileChosen || !confirmReplace(c, kMessagePictureExists)) return;
    // Values from the options file are checked again, and any invalid mode or scale becomes 1.
    int mode = optionNumber(options, "P", 1), scale = optionNumber(options, "Q", 1);
    if (!validPictureMode(mode)) mode = 1;
    if (!validPictureScale(scale)) scale = 1;
    const std::u16string ext = getExtension(c.fileName);
    // A file name without an extension keeps the remembered one.
    if (!ext.empty()) pictureExtension() = ext;
    Palette palette{};
    // Copies the first kColourCount colours from the options into the palette.
    for (int i = 0; i < kColourCount; ++i) palette[size_t(i)] = options.colours[size_t(i)];
    const int r = exportPicture(world.grid, area, scale, mode, palette, utf16ToUtf8(c.fileName));
    const ExportMessage m = pictureExportMessage(r);
    if (m.message) messages.error(m.message, m.text);
  };

  commands_[260] = [this] {
    // Without an edit log the import does nothing, since it writes through that log.
    if (!editLog) return;
    FileChoice c;
    c.titleText = kTextImportTitle;
    c.filterText = kTextImportFilter;
    c.helpTopic = 42007;
    c.pathKind = 6;
    c.defaultExt = u"vxa";
    if (fileDialog.run(c) != kFileChosen) return;
    // Only existing files are imported; a new name gets the missing-file message.
    if (!c.exists) {
      messages.error(kMessageMissingFile, texts.text(kTextMissingFile) + c.fileName + u"\"");
      return;
    }
    const bool wasRunning = clock.running();
    // A running clock is paused with runControl(1) for the import and resumed with runControl(2)
    // afterwards.
    if (wasRunning) runControl(1);
    const int info = infoBoxes.open(texts.text(kTextImportLabel), texts.text(kTextImportBox), 4, true);
    ProgramImportHost host(messages, infoBoxes);
    host.notes = &notes();
    host.log = editLog.get();
    const VxaReport r = importVxaFile(*editLog, utf16ToUtf8(c.fileName), host);
    // Failing to open gives the same missing-file message; every other result goes on to the
    // redraw.
    if (r.result == kVxaCannotOpen)
      messages.error(kMessageMissingFile, texts.text(kTextMissingFile) + c.fileName + u"\"");
    // The grid extent is recomputed whatever the result, so partial imports are taken into
    // account.
    world.grid.recomputeExtent();
    if (info >= 0) infoBoxes.close();
    if (wasRunning) runControl(2);
    if (display) display->RedrawAllViews(kRedrawEveryView);
    shell.refreshMenus();
  };
}

}  // namespace velk
