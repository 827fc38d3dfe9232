/*
 * Four small dialogs follow one pattern: ensure registers the template with the framework on first
 * use, a DialogProcedure subclass fills its controls in onInit and reacts in onCommand, and the
 * run function returns the procedure's flag after the modal run. General information edits three
 * strings of GeneralSettings. Mouse options edit an Options object after checking the interval.
 * The place list shows rows from a callback and offers Go to and the object's dialog. The enlarged
 * symbol paints a cell's pixels, scaled, into a picture control.
 */
#include "program/commands/layout_dialogs.h"

#include <algorithm>

#include "base/format.h"
#include "base/strings.h"
#include "frame/dialogs/dialog_fields.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kCaptionGeneralInfo = 1023, kCaptionMouseOptions = 1312;
constexpr int kTextInfoLabels = 18860;   // 18860..18862: title, author, description
constexpr int kTextMouseLabels = 18863;  // 18863..18867: edge scrolling, dragging, arrow, cross, interval
constexpr int kTextMouseRange = 18868;   // the interval is out of range
constexpr int kTextGoTo = 4201, kTextOpen = 18869, kTextClose = 4210;
constexpr int kTextNoPlaces = 18870;
constexpr int kMessageIntervalRange = 376, kMessageNoPlaces = 607;

// Adds the template built by make only when number is not yet registered, so each template is
// built at most once per framework.
void ensure(DialogFramework& fw, int number, DialogTemplate (*make)()) {
  if (!fw.templates().find(number)) fw.templates().add(make());
}

void setButtons(DialogControls& c, const TextSource& t) {
  c.setText(kCtlDialogOk, t.text(kTextOk));
  c.setText(kCtlDialogCancel, t.text(kTextCancel));
  c.setText(kCtlDialogHelp, t.text(kTextHelp));
}

DialogTemplate makeGeneralInfo() {
  DialogTemplate t{kGeneralInfoDialog, 320, 200, u"", {}};
  auto& c = t.controls;
  // The labels use ids 190 to 192, which onInit fills from kTextInfoLabels in the same order.
  c.push_back(dialogControl(ControlKind::Label, 190, 8, 10, 70, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlInfoTitle, 80, 8, 232));
  c.push_back(dialogControl(ControlKind::Label, 191, 8, 26, 70, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlInfoAuthor, 80, 24, 232));
  c.push_back(dialogControl(ControlKind::Label, 192, 8, 42, 200, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlInfoDescription, 8, 54, 304, 118, kStyleMultiline));
  addButtonRow(t, true);
  return t;
}

DialogTemplate makeMouseOptions() {
  DialogTemplate t{kMouseOptionsDialog, 280, 110, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlMouseEdgeScroll, 8, 8, 264, 10));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlMouseDragPans, 8, 22, 264, 10));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlMouseCursorPlain, 8, 38, 130, 10, kStyleGroupStart));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlMouseCursorCross, 142, 38, 130, 10));
  // Label 190 is the fifth entry of onInit's ids array and so gets the interval text,
  // kTextMouseLabels + 4.
  c.push_back(dialogControl(ControlKind::Label, 190, 8, 58, 200, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlMouseInterval, 212, 56, 40));
  addButtonRow(t, true);
  return t;
}

DialogTemplate makePlaceList() {
  DialogTemplate t{kPlaceListDialog, 400, 200, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::ListBox, kCtlPlaceList, 8, 8, 384, 140, kStyleFixedFont));
  c.push_back(dialogControl(ControlKind::Button, kCtlPlaceGoTo, 8, 154, 80, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlPlaceOpen, 94, 154, 80, 14));
  addButtonRow(t, false);
  return t;
}

DialogTemplate makeEnlarged() {
  DialogTemplate t{kEnlargedSymbolDialog, 280, 170, u"", {}};
  t.controls.push_back(dialogControl(ControlKind::Picture, kCtlEnlargedPicture, 8, 8, 264, 132));
  t.controls.push_back(dialogControl(ControlKind::DefaultButton, kCtlDialogCancel, 115, 150, 50, 14));
  return t;
}

class EnlargedDialog : public DialogProcedure {
 public:
  EnlargedDialog(DialogFramework& fw, const std::u16string& caption, const std::vector<uint32_t>& px, int w, int h)
      : fw_(fw), caption_(caption), px_(px), w_(w), h_(h) {}
  int onInit(DialogControls& c) override {
    c.setCaption(caption_);
    c.setText(kCtlDialogCancel, fw_.texts().text(kTextClose));
    return 1;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogCancel || id == kCtlDialogOk) c.end(2);
  }
  void onDestroy(DialogControls&) override {}
  bool onPaint(DialogControls&, PaintRequest& r) override {
    if (r.control != kCtlEnlargedPicture || !r.pixels || w_ <= 0 || h_ <= 0) return false;
    // Whole steps that fit, centred; each cell pixel a square.
    const int step = std::max(1, std::min(r.width / w_, r.height / h_));
    // Example: a 264 by 132 area and a 16 by 16 cell give step min(16, 8) = 8, so the image is 128
    // by 128 at left 68, top 2. If the cell is larger than the area, step stays 1, left or top
    // goes negative, and the bounds checks below clip the overflow.
    const int left = (r.width - w_ * step) / 2, top = (r.height - h_ * step) / 2;
    for (int y = 0; y < h_ * step; ++y) {
      const int ty = top + y;
      if (ty < 0 || ty >= r.height) continue;
      // Each target pixel reads the source pixel at (x / step, y / step), and its alpha byte is
      // forced to 0xFF so the picture is opaque whatever px_ holds.
      for (int x = 0; x < w_ * step; ++x) {
        const int tx = left + x;
        if (tx < 0 || tx >= r.width) continue;
        (*r.pixels)[size_t(ty) * size_t(r.width) + size_t(tx)] =
            0xFF000000u | px_[size_t(y / step) * size_t(w_) + size_t(x / step)];
      }
    }
    return true;
  }

 private:
  DialogFramework& fw_;
  std::u16string caption_;
  // px_ is a reference, so the pixel vector must outlive the dialog; runEnlargedSymbol keeps its
  // argument alive for the whole run.
  const std::vector<uint32_t>& px_;
  int w_, h_;
};

class GeneralInfoDialog : public DialogProcedure {
 public:
  GeneralInfoDialog(DialogFramework& fw, GeneralSettings& g) : fw_(fw), g_(g) {}
  bool changed = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = fw_.texts();
    c.setCaption(captionFromMenuText(t.text(kCaptionGeneralInfo)));
    for (int i = 0; i < 3; ++i) c.setText(190 + i, t.text(static_cast<uint32_t>(kTextInfoLabels + i)));
    setButtons(c, t);
    c.setTextLimit(kCtlInfoTitle, static_cast<int>(kMaxTitle));
    c.setTextLimit(kCtlInfoAuthor, static_cast<int>(kMaxTitle));
    // The description is limited to one less than kMaxDescription, the same limit applied again on
    // OK.
    c.setTextLimit(kCtlInfoDescription, static_cast<int>(kMaxDescription - 1));
    c.setText(kCtlInfoTitle, g_.title);
    c.setText(kCtlInfoAuthor, g_.author);
    c.setText(kCtlInfoDescription, g_.description);
    return kCtlInfoTitle;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogCancel)
      c.end(2);
    else if (id == kCtlDialogHelp)
      fw_.showHelp(kHelpGeneralInfo);
    else if (id == kCtlDialogOk) {
      auto cut = [](std::u16string s, size_t n) {
        if (s.size() > n) s.resize(n);
        return s;
      };
      // The texts are cut on OK with the same limits as setTextLimit, so the stored strings stay
      // within them.
      const std::u16string title = cut(c.text(kCtlInfoTitle), kMaxTitle);
      const std::u16string author = cut(c.text(kCtlInfoAuthor), kMaxTitle);
      const std::u16string description = cut(c.text(kCtlInfoDescription), kMaxDescription - 1);
      // changed is computed against the old values before the assignments; all three fields are
      // then written even when equal.
      changed = title != g_.title || author != g_.author || description != g_.description;
      g_.title = title;
      g_.author = author;
      g_.description = description;
      c.end(1);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpGeneralInfo; }

 private:
  DialogFramework& fw_;
  GeneralSettings& g_;
};

class MouseOptionsDialog : public DialogProcedure {
 public:
  MouseOptionsDialog(DialogFramework& fw, Messages& m, Options& o) : fw_(fw), messages_(m), o_(o) {}
  bool applied = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = fw_.texts();
    c.setCaption(captionFromMenuText(t.text(kCaptionMouseOptions)));
    const int ids[5] = {kCtlMouseEdgeScroll, kCtlMouseDragPans, kCtlMouseCursorPlain, kCtlMouseCursorCross, 190};
    for (int i = 0; i < 5; ++i) c.setText(ids[i], t.text(static_cast<uint32_t>(kTextMouseLabels + i)));
    setButtons(c, t);
    // The two check boxes are kept as raw option strings: edge scrolling is on only for "R" and
    // dragging only for "L". Any other value shows unchecked and is written back as "0".
    c.setChecked(kCtlMouseEdgeScroll, o_.raw("MausRR") == u"R");
    c.setChecked(kCtlMouseDragPans, o_.raw("MausRD") == u"L");
    // Cursor set 'P' selects the cross button; any other value selects the plain one, and saving
    // it writes 'M'.
    c.setChecked(o_.cursorSet == u'P' ? kCtlMouseCursorCross : kCtlMouseCursorPlain, true);
    c.setText(kCtlMouseInterval, format(u"%d", o_.edgeScrollMs));
    return kCtlMouseEdgeScroll;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogCancel)
      c.end(2);
    else if (id == kCtlDialogHelp)
      fw_.showHelp(kHelpMouseOptions);
    else if (id == kCtlDialogOk) {
      long ms = 0;
      // The interval must be a whole number from 10 to 100 inclusive. "5", or text that
      // readWholeNumber rejects, shows the message, focuses the field and keeps the dialog open
      // with no option written.
      if (!readWholeNumber(c.text(kCtlMouseInterval), ms) || ms < 10 || ms > 100) {
        messages_.error(kMessageIntervalRange, kTextMouseRange);
        c.focus(kCtlMouseInterval);
        return;
      }
      o_.setRaw("MausRR", c.checked(kCtlMouseEdgeScroll) ? u"R" : u"0");
      o_.setRaw("MausRD", c.checked(kCtlMouseDragPans) ? u"L" : u"0");
      o_.cursorSet = c.checked(kCtlMouseCursorCross) ? u'P' : u'M';
      o_.edgeScrollMs = static_cast<int>(ms);
      applied = true;
      c.end(1);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpMouseOptions; }

 private:
  DialogFramework& fw_;
  Messages& messages_;
  Options& o_;
};

class PlaceListDialog : public DialogProcedure {
 public:
  explicit PlaceListDialog(PlaceListContext& ctx) : ctx_(ctx) {}
  bool wentTo = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(captionFromMenuText(t.text(static_cast<uint32_t>(ctx_.captionText))));
    c.setText(kCtlPlaceGoTo, t.text(kTextGoTo));
    c.setText(kCtlPlaceOpen, t.text(kTextOpen));
    c.setText(kCtlDialogCancel, t.text(kTextClose));
    c.setText(kCtlDialogHelp, t.text(kTextHelp));
    c.setFont(kCtlPlaceList, DialogFont::Fixed);
    fill(c, 0);
    return kCtlPlaceList;
  }
  void onCommand(DialogControls& c, int id, int code) override {
    const int sel = c.selection(kCtlPlaceList);
    // sel is checked against rows_, the rows shown, so Go to and Open do nothing without a
    // selection.
    const bool valid = sel >= 0 && sel < static_cast<int>(rows_.size());
    if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp) {
      if (ctx_.help) ctx_.help(kHelpPlaceList);
    } else if (id == kCtlPlaceGoTo && valid) {
      const PlaceListRow& r = rows_[static_cast<size_t>(sel)];
      // The dialog closes only when goTo reports success; otherwise it stays open on the same row.
      if (ctx_.goTo && ctx_.goTo(r.x, r.y, r.level)) {
        wentTo = true;
        c.end(1);
      }
    } else if ((id == kCtlPlaceOpen || (id == kCtlPlaceList && code == 2)) && valid) {
      // The row is copied before open runs, and fill then replaces rows_ with a fresh call to
      // ctx_.rows, so the list shows what the object's dialog changed.
      const PlaceListRow r = rows_[static_cast<size_t>(sel)];
      if (ctx_.open) ctx_.open(r.x, r.y, r.level);
      fill(c, sel);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpPlaceList; }

 private:
  void fill(DialogControls& c, int select) {
    rows_ = ctx_.rows ? ctx_.rows() : std::vector<PlaceListRow>();
    c.clearEntries(kCtlPlaceList);
    for (const PlaceListRow& r : rows_) c.addEntry(kCtlPlaceList, r.text);
    // The selection is clamped to the new last row, e.g. row 5 of a list that shrank to 3 rows
    // selects row 2; an empty list selects -1.
    c.select(kCtlPlaceList, rows_.empty() ? -1 : std::min(select, static_cast<int>(rows_.size()) - 1));
  }
  PlaceListContext& ctx_;
  std::vector<PlaceListRow> rows_;
};

}  // namespace

bool runGeneralInfoDialog(DialogFramework& dialogs, GeneralSettings& general, const std::function<void(int)>&) {
  ensure(dialogs, kGeneralInfoDialog, makeGeneralInfo);
  GeneralInfoDialog d(dialogs, general);
  dialogs.run(DialogOwner::Default, kGeneralInfoDialog, &d);
  return d.changed;
}

void runEnlargedSymbol(DialogFramework& dialogs, const std::u16string& caption, const std::vector<uint32_t>& pixels,
                       int width, int height) {
  // Rejecting sizes the pixels cannot fill keeps onPaint's source index, at most (height - 1) *
  // width + width - 1, inside the vector.
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return;
  ensure(dialogs, kEnlargedSymbolDialog, makeEnlarged);
  EnlargedDialog d(dialogs, caption, pixels, width, height);
  dialogs.run(DialogOwner::Default, kEnlargedSymbolDialog, &d);
}

bool runMouseOptionsDialog(DialogFramework& dialogs, Messages& messages, Options& options,
                           const std::function<void(int)>&) {
  ensure(dialogs, kMouseOptionsDialog, makeMouseOptions);
  MouseOptionsDialog d(dialogs, messages, options);
  dialogs.run(DialogOwner::Default, kMouseOptionsDialog, &d);
  return d.applied;
}

bool runPlaceList(PlaceListContext& ctx) {
  // rows is called here only to test for emptiness and is called again by fill. An empty result
  // shows a warning and returns false without opening the dialog; without a rows callback the
  // dialog opens with an empty list.
  if (ctx.rows && ctx.rows().empty()) {
    Messages(ctx.dialogs).warning(kMessageNoPlaces, kTextNoPlaces);
    return false;
  }
  ensure(ctx.dialogs, kPlaceListDialog, makePlaceList);
  PlaceListDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kPlaceListDialog, &d);
  // wentTo is set only by a successful Go to, so Close or Open alone return false.
  return d.wentTo;
}

}  // namespace velk
