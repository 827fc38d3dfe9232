/*
 * Runs the general and file options dialogs, which copy option values into controls and write them
 * back on OK. OptionsDialog holds the shared flow: onInit sets the caption and buttons and calls
 * fill, and OK calls apply, which returns 0 to close with 1, or the id of the bad control to keep
 * the dialog open with that control focused and its text selected. GeneralDialog maps checkboxes
 * and a three-way radio onto flags and raw option strings; FileDialog validates its numeric fields
 * in order before writing any option. runOptions registers the template once and returns whether
 * apply succeeded.
 */
#include "program/commands/options_dialogs.h"

#include <string>

#include "base/codepage.h"
#include "base/format.h"
#include "base/strings.h"

namespace velk {

namespace {

constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kCaptionGeneral = 1309, kCaptionFile = 1310;
constexpr int kLabels = 18600;  // 18600..18639: labels of the two dialogs
constexpr int kTextNumberExpected = 8006;

ControlTemplate label(int id, int x, int y, int w) { return {id, ControlKind::Label, x, y, w, 10, 0, u""}; }
ControlTemplate edit(int id, int x, int y, int w) { return {id, ControlKind::Edit, x, y, w, 12, 0, u""}; }
ControlTemplate check(int id, int x, int y, int w) { return {id, ControlKind::CheckBox, x, y, w, 10, 0, u""}; }
ControlTemplate radio(int id, int x, int y, int w, bool first) {
  return {id, ControlKind::RadioButton, x, y, w, 10, first ? kStyleGroupStart : 0u, u""};
}

// Buttons sit 20 units above the bottom: OK and Cancel at the left, Help 58 units in from the
// right edge.
void addButtons(DialogTemplate& t) {
  const int y = t.height - 20;
  t.controls.push_back({kCtlOk, ControlKind::DefaultButton, 8, y, 50, 14, 0, u"OK"});
  t.controls.push_back({kCtlCancel, ControlKind::Button, 64, y, 50, 14, 0, u"Cancel"});
  t.controls.push_back({kCtlHelp, ControlKind::Button, t.width - 58, y, 50, 14, 0, u"Help"});
}

DialogTemplate makeGeneral() {
  DialogTemplate t{kGeneralOptionsDialog, 240, 184, u"", {}};
  // Seven checkboxes stack 14 units apart from y = 8, matching kCtlWriteAtExit + i and label texts
  // 0..6.
  for (int i = 0; i < 7; ++i) t.controls.push_back(check(kCtlWriteAtExit + i, 8, 8 + 14 * i, 224));
  t.controls.push_back(label(190, 8, 110, 224));
  for (int i = 0; i < 3; ++i) t.controls.push_back(radio(kCtlLevelActive + i, 16, 124 + 12 * i, 216, i == 0));
  addButtons(t);
  return t;
}

DialogTemplate makeFile() {
  DialogTemplate t{kFileOptionsDialog, 260, 262, u"", {}};
  t.controls = {
      label(190, 8, 10, 170),
      edit(kCtlBackups, 184, 8, 40),
      label(191, 8, 26, 170),
      edit(kCtlRecentCount, 184, 24, 40),
      check(kCtlRecentTest, 8, 40, 244),
      label(192, 8, 56, 170),
      edit(kCtlCodePageIn, 184, 54, 40),
      label(193, 8, 72, 170),
      edit(kCtlCodePageOut, 184, 70, 40),
      label(194, 8, 90, 244),
      radio(kCtlAutoOff, 16, 102, 236, true),
      radio(kCtlAutoModified, 16, 114, 236, false),
      radio(kCtlAutoAlways, 16, 126, 236, false),
      label(195, 16, 142, 120),
      edit(kCtlAutoHours, 140, 140, 24),
      edit(kCtlAutoMinutes, 168, 140, 24),
      edit(kCtlAutoSeconds, 196, 140, 24),
      check(kCtlAutoSimulated, 16, 156, 236),
      check(kCtlSystemDialogs, 8, 174, 244),
      check(kCtlWarnBlank, 8, 188, 244),
      check(kCtlEmbed, 8, 202, 244),
      check(kCtlExtractAlways, 8, 216, 244),
  };
  addButtons(t);
  return t;
}

// A whole number, blanks around it allowed; false for anything else.
bool readNumber(const std::u16string& s, long& v) {
  // Accepts optional blanks, one optional '-', at least one digit and trailing blanks; "", "-", "1
  // 2" and "+5" all fail.
  size_t p = 0;
  while (p < s.size() && s[p] == u' ') ++p;
  bool negative = p < s.size() && s[p] == u'-';
  if (negative) ++p;
  if (p >= s.size() || s[p] < u'0' || s[p] > u'9') return false;
  long x = 0;
  while (p < s.size() && s[p] >= u'0' && s[p] <= u'9') {
    // Once x reaches 100000000, further digits are read but ignored, so long input cannot
    // overflow. Example: "1234567890" stays at 123456789.
    if (x < 100000000) x = x * 10 + (s[p] - u'0');
    ++p;
  }
  while (p < s.size() && s[p] == u' ') ++p;
  if (p != s.size()) return false;
  v = negative ? -x : x;
  return true;
}

// True for an empty string or one of blanks only.
bool blank(const std::u16string& s) { return s.find_first_not_of(u' ') == std::u16string::npos; }

class OptionsDialog : public DialogProcedure {
 public:
  OptionsDialog(OptionsDialogContext& ctx, int caption, int topic) : ctx_(ctx), caption_(caption), topic_(topic) {}
  bool applied = false;
  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(captionFromMenuText(t.text(static_cast<uint32_t>(caption_))));
    c.setText(kCtlOk, t.text(kTextOk));
    c.setText(kCtlCancel, t.text(kTextCancel));
    c.setText(kCtlHelp, t.text(kTextHelp));
    fill(c);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      // On failure the dialog stays open and applied stays false.
      const int bad = apply(c);
      if (bad == 0) {
        applied = true;
        c.end(1);
      } else {
        c.focus(bad);
        c.selectAllText(bad);
      }
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(topic_);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return topic_; }

 protected:
  virtual void fill(DialogControls& c) = 0;
  virtual int apply(DialogControls& c) = 0;  // 0, or the control to focus
  // n counts from kLabels, so text(0) is label 18600.
  std::u16string text(int n) const { return ctx_.dialogs.texts().text(static_cast<uint32_t>(kLabels + n)); }
  OptionsDialogContext& ctx_;

 private:
  int caption_, topic_;
};

class GeneralDialog : public OptionsDialog {
 public:
  explicit GeneralDialog(OptionsDialogContext& ctx) : OptionsDialog(ctx, kCaptionGeneral, kHelpGeneralOptions) {}

 private:
  // Returns '0' when the raw value is shorter than at + 1, so a missing option reads as off.
  static char16_t letter(const Options& o, const char* key, size_t at) {
    const std::u16string v = o.raw(key);
    return at < v.size() ? v[at] : u'0';
  }
  void fill(DialogControls& c) override {
    const Options& o = ctx_.options;
    for (int i = 0; i < 7; ++i) c.setText(kCtlWriteAtExit + i, text(i));
    c.setText(190, text(7));
    for (int i = 0; i < 3; ++i) c.setText(kCtlLevelActive + i, text(8 + i));
    c.setChecked(kCtlWriteAtExit, o.writeAtExit);
    c.setChecked(kCtlExtraDisplay, letter(o, "H", 8) != u'0');
    c.setChecked(kCtlStoreStop, letter(o, "Store_Hst", 0) == u'H');
    c.setChecked(kCtlStoreSignal, letter(o, "Store_SigA", 0) == u'S');
    c.setChecked(kCtlWarnOverwrite, o.warnOverwrite);
    c.setChecked(kCtlLineTexts, o.raw("LinTxt_Eig") != u"0");
    c.setChecked(kCtlTimeSeparator, o.timeSeparator != 0);
    const std::u16string mode = o.raw("MarkZOpt");
    // "G" checks the second radio, "S" the third, and anything else the first.
    const int level = mode == u"G" ? 1 : mode == u"S" ? 2 : 0;
    c.setChecked(kCtlLevelActive + level, true);
  }
  int apply(DialogControls& c) override {
    Options& o = ctx_.options;
    o.writeAtExit = c.checked(kCtlWriteAtExit);
    std::u16string h = o.raw("H");
    // The string is padded with '0' to at least 9 units so index 8 exists, and its other
    // characters are kept. Example: "" with the extra display checked becomes "00000000X".
    if (h.size() < 9) h.resize(9, u'0');
    h[8] = c.checked(kCtlExtraDisplay) ? u'X' : u'0';
    o.setRaw("H", h);
    o.setRaw("Store_Hst", c.checked(kCtlStoreStop) ? u"H" : u"0");
    o.setRaw("Store_SigA", c.checked(kCtlStoreSignal) ? u"S" : u"0");
    o.warnOverwrite = c.checked(kCtlWarnOverwrite);
    o.setRaw("LinTxt_Eig", c.checked(kCtlLineTexts) ? u"1" : u"0");
    o.timeSeparator = c.checked(kCtlTimeSeparator) ? u':' : 0;
    // The first level is written as "A", which fill reads back as the first radio.
    o.setRaw("MarkZOpt", c.checked(kCtlLevelAll) ? u"G" : c.checked(kCtlLevelStored) ? u"S" : u"A");
    return 0;
  }
};

class FileDialog : public OptionsDialog {
 public:
  explicit FileDialog(OptionsDialogContext& ctx) : OptionsDialog(ctx, kCaptionFile, kHelpFileOptions) {}

 private:
  void fill(DialogControls& c) override {
    const Options& o = ctx_.options;
    // Labels 190..195 take texts 11..16.
    for (int i = 0; i < 6; ++i) c.setText(190 + i, text(11 + i));
    c.setText(kCtlRecentTest, text(17));
    c.setText(kCtlAutoOff, text(18));
    c.setText(kCtlAutoModified, text(19));
    c.setText(kCtlAutoAlways, text(20));
    c.setText(kCtlAutoSimulated, text(21));
    c.setText(kCtlSystemDialogs, text(22));
    c.setText(kCtlWarnBlank, text(23));
    c.setText(kCtlEmbed, text(24));
    c.setText(kCtlExtractAlways, text(25));
    c.setText(kCtlBackups, format(u"%d", o.backupCount));
    c.setText(kCtlRecentCount, format(u"%d", o.recentCount));
    c.setChecked(kCtlRecentTest, o.recentTest);
    // A negative code page is shown as an empty field, the form that codePage reads back as -1.
    c.setText(kCtlCodePageIn, o.cpAnsiToUnicode < 0 ? std::u16string() : format(u"%d", o.cpAnsiToUnicode));
    c.setText(kCtlCodePageOut, o.cpUnicodeToAnsi < 0 ? std::u16string() : format(u"%d", o.cpUnicodeToAnsi));
    // With autosave off, the time fields show 600 seconds: hours "0", minutes "10", seconds "00".
    const int s = o.autoSaveSeconds > 0 ? o.autoSaveSeconds : 600;
    c.setChecked(o.autoSaveSeconds <= 0   ? kCtlAutoOff
                 : o.autoSaveOnlyModified ? kCtlAutoModified
                                          : kCtlAutoAlways,
                 true);
    c.setText(kCtlAutoHours, format(u"%d", s / 3600));
    c.setText(kCtlAutoMinutes, format(u"%02d", s / 60 % 60));
    c.setText(kCtlAutoSeconds, format(u"%02d", s % 60));
    c.setChecked(kCtlAutoSimulated, o.autoSaveSimulatedTime);
    c.setChecked(kCtlSystemDialogs, o.raw("DateiDlg") != u"0");
    c.setChecked(kCtlWarnBlank, o.warnBlankInFileName);
    // Without a layout the embed box is unchecked and disabled, and apply then leaves the flags
    // alone.
    c.setChecked(kCtlEmbed, ctx_.layout && (ctx_.layout->flags & kFlagEmbedFiles));
    c.setEnabled(kCtlEmbed, ctx_.layout != nullptr);
    c.setChecked(kCtlExtractAlways, o.extractAlways);
  }

  // A field of numbers with its message when it is not one in range.
  bool number(DialogControls& c, int id, long min, long max, int message, int text, long& out) {
    // The field is read again to choose the message: 8006 when it is not a number, the given range
    // text when it is.
    if (readNumber(c.text(id), out) && out >= min && out <= max) return true;
    if (!readNumber(c.text(id), out))
      ctx_.messages.error(message, kTextNumberExpected);
    else
      ctx_.messages.error(message, text);
    return false;
  }
  // An empty field is the system's code page; another must be of class 1.
  bool codePage(DialogControls& c, int id, int message, int& out) {
    const std::u16string s = c.text(id);
    if (blank(s)) {
      out = -1;
      return true;
    }
    long v = 0;
    // Accepted values lie in 0..65535 and must have codePageClass 1; anything else shows the given
    // message with text 18041.
    if (!readNumber(s, v) || v < 0 || v > 65535 || codePageClass(static_cast<int>(v)) != 1) {
      ctx_.messages.error(message, 18041);
      return false;
    }
    out = static_cast<int>(v);
    return true;
  }

  int apply(DialogControls& c) override {
    long backups = 0, recent = 0, h = 0, m = 0, s = 0;
    int cpIn = -1, cpOut = -1;
    // Fields are checked in screen order and the first failure returns its control; no option is
    // written until all of them pass.
    if (!number(c, kCtlBackups, 0, 1000, 319, 18027, backups)) return kCtlBackups;
    if (!number(c, kCtlRecentCount, 0, 32, 329, 18039, recent)) return kCtlRecentCount;
    if (!codePage(c, kCtlCodePageIn, 358, cpIn)) return kCtlCodePageIn;
    if (!codePage(c, kCtlCodePageOut, 359, cpOut)) return kCtlCodePageOut;
    const bool autoOn = !c.checked(kCtlAutoOff);
    long seconds = 0;
    if (autoOn) {
      const bool ok = readNumber(c.text(kCtlAutoHours), h) && readNumber(c.text(kCtlAutoMinutes), m) &&
                      readNumber(c.text(kCtlAutoSeconds), s) && h >= 0 && m >= 0 && s >= 0;
      // Example: 1, 30 and 0 give 5400 seconds. The total must lie in 1..86399, and any error
      // focuses the hours field.
      seconds = ok ? h * 3600 + m * 60 + s : 0;
      if (!ok || seconds < 1 || seconds > 86399) {
        ctx_.messages.error(357, 18044);
        return kCtlAutoHours;
      }
    }
    Options& o = ctx_.options;
    o.backupCount = static_cast<int>(backups);
    o.recentCount = static_cast<int>(recent);
    o.recentTest = c.checked(kCtlRecentTest);
    o.cpAnsiToUnicode = cpIn;
    o.cpUnicodeToAnsi = cpOut;
    o.autoSaveSeconds = autoOn ? static_cast<int>(seconds) : 0;
    // Only the always radio clears this flag, so with autosave off it is set to true.
    o.autoSaveOnlyModified = !c.checked(kCtlAutoAlways);
    o.autoSaveSimulatedTime = c.checked(kCtlAutoSimulated);
    o.setRaw("DateiDlg", c.checked(kCtlSystemDialogs) ? u"1" : u"0");
    o.warnBlankInFileName = c.checked(kCtlWarnBlank);
    o.extractAlways = c.checked(kCtlExtractAlways);
    if (ctx_.layout) {
      const uint32_t before = ctx_.layout->flags;
      if (c.checked(kCtlEmbed))
        ctx_.layout->flags |= kFlagEmbedFiles;
      else
        ctx_.layout->flags &= ~uint32_t(kFlagEmbedFiles);
      // embedChanged reports whether the embed bit actually flipped; it stays false without a
      // layout.
      embedChanged = before != ctx_.layout->flags;
    }
    return 0;
  }

 public:
  bool embedChanged = false;
};

template <typename D>
bool runOptions(OptionsDialogContext& ctx, int number, DialogTemplate (*make)()) {
  // Adds the template only if missing, then runs a stack-held dialog of type D and returns its
  // applied flag.
  if (!ctx.dialogs.templates().find(number)) ctx.dialogs.templates().add(make());
  D d(ctx);
  ctx.dialogs.run(DialogOwner::Default, number, &d);
  return d.applied;
}

}  // namespace

bool runGeneralOptionsDialog(OptionsDialogContext& ctx) {
  return runOptions<GeneralDialog>(ctx, kGeneralOptionsDialog, makeGeneral);
}

bool runFileOptionsDialog(OptionsDialogContext& ctx) {
  return runOptions<FileDialog>(ctx, kFileOptionsDialog, makeFile);
}

}  // namespace velk
