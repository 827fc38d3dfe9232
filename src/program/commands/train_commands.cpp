/*
 * Drives the train dialogs: splitting a train, choosing which part stays under manual control, the
 * four line-and-number commands (put on layout, send to depot, delete, manual control) and the
 * train table. Each public run function registers its template once through ensure, runs a
 * DialogProcedure and reads the result back from it. The procedures check the typed values, call
 * TrainSystem and report refusals through Messages. On a refusal they keep the dialog open with
 * the offending control focused. The table's rows come from trainTableRows and map back to trains
 * through (home line, number) keys.
 */
#include "program/commands/train_commands.h"

#include <algorithm>

#include "base/format.h"
#include "base/subject_text.h"
#include "frame/dialogs/dialog_fields.h"
#include "sim/time_word.h"

namespace velk {

namespace {

constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextNoMemory = 8005;

// Texts of these dialogs.
constexpr int kTextSplitCaption = 19902;  // "Split train"
constexpr int kTextSplitLabel = 19903;    // "Split behind vehicle"
constexpr int kTextPartCaption = 19904;   // "Manual control after the split"
constexpr int kTextPartFirst = 19905;
constexpr int kTextPartSecond = 19906;
constexpr int kTextPartNeither = 19907;
constexpr int kTextPutCaption = 19908;      // "Put trains on the layout"
constexpr int kTextSendCaption = 19909;     // "Send trains to their depot"
constexpr int kTextDeleteCaption = 19910;   // "Delete trains"
constexpr int kTextManualCaption = 19911;   // "Manual control"
constexpr int kTextMarkerBox = 19912;       // "Mark the depot run"
constexpr int kTextOnLayoutBox = 19913;     // "Trains on the layout too"
constexpr int kTextSwitches = 19914;        // "Decide at every switch"
constexpr int kTextNoSwitches = 19915;      // "Switches decide themselves"
constexpr int kTextFollow = 19916;          // "The edit window follows the train"
constexpr int kTextReleaseControl = 19917;  // "&Release control"
constexpr int kTextLineAll = 19918;         // "Line (*: all trains)"
constexpr int kTextLineBlankAll = 19919;    // "Line (empty: all lines)"
constexpr int kTextNumberBlankAll = 19920;  // "Number (empty or 0: all)"
constexpr int kTextTableApply = 19921;
constexpr int kTextTablePage = 19922;
constexpr int kTextTableEdit = 19923;
constexpr int kTextTableShow = 19924;
constexpr int kTextTableManual = 19925;
constexpr int kTextTableNew = 19926;
constexpr int kTextTableLine = 19927;
constexpr int kTextTableDepot = 19928;
constexpr int kTextClose = 19764;
constexpr int kTextNumber = 19722;
constexpr int kTextAskLine = 19754;
constexpr int kTextAskNumber = 19755;

// Adds the template only when no template with its number is registered yet, so repeated runs add
// no duplicates and an already registered template is kept as it is.
void ensure(DialogFramework& fw, const DialogTemplate& t) {
  if (!fw.templates().find(t.number)) fw.templates().add(t);
}

// True for an empty text and for one made only of spaces; any other character, tabs included,
// makes it non-blank.
bool blank(std::u16string_view s) { return s.find_first_not_of(u' ') == std::u16string_view::npos; }

// Sets the OK, Cancel and Help captions; a dialog whose template lacks one of these buttons sets
// its own captions instead.
void standardButtons(DialogControls& c, const TextSource& t) {
  c.setText(kCtlOk, t.text(kTextOk));
  c.setText(kCtlCancel, t.text(kTextCancel));
  c.setText(kCtlHelp, t.text(kTextHelp));
}

// ---------------------------------------------------------------- split

DialogTemplate splitTemplate() {
  DialogTemplate t{kSplitDialog, 260, 100, u"", {}};
  t.controls = {dialogControl(ControlKind::Label, 190, 8, 10, 120, 10),
                dialogControl(ControlKind::Edit, kCtlSplitIndex, 132, 8, 50),
                dialogControl(ControlKind::Label, kCtlSplitHint, 8, 28, 244, 10),
                dialogControl(ControlKind::Label, kCtlSplitHint + 1, 8, 40, 244, 10),
                dialogControl(ControlKind::Label, kCtlSplitHint + 2, 8, 52, 244, 10),
                dialogControl(ControlKind::DefaultButton, kCtlOk, 8, 78, 50, 14),
                dialogControl(ControlKind::Button, kCtlCancel, 64, 78, 50, 14),
                dialogControl(ControlKind::Button, kCtlHelp, 202, 78, 50, 14)};
  return t;
}

class SplitDialog : public DialogProcedure {
 public:
  // train_ points at the train to split until a split succeeds; split reports that success to
  // runSplitDialog.
  SplitDialog(TrainDialogContext& ctx, Train& train) : ctx_(ctx), train_(&train) {}
  bool split = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    const int m = train_->vehicleCount();
    c.setCaption(t.text(kTextSplitCaption));
    c.setText(190, t.text(kTextSplitLabel));
    // Preset with the lead vehicle; the hints show m - 1, e.g. 4 for a train of five vehicles.
    c.setText(kCtlSplitIndex, format(u"%d", train_->leadVehicle));
    c.setText(kCtlSplitHint, format(t.text(19562), m - 1));
    c.setText(kCtlSplitHint + 1, format(t.text(19563), train_->leadVehicle));
    c.setText(kCtlSplitHint + 2, format(t.text(19564), m - 1));
    standardButtons(c, t);
    c.focus(kCtlSplitIndex);
    c.selectAllText(kCtlSplitIndex);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlCancel) return c.end(2);
    if (id == kCtlHelp) {
      if (ctx_.help) ctx_.help(kHelpSplit);
      return;
    }
    if (id != kCtlOk) return;
    const int m = train_->vehicleCount();
    long index = 0;
    // Accepts -(m-1)..m-1, so -4..4 for five vehicles. An unreadable value gets the same range
    // message, and the dialog stays open.
    if (!readTrainNumber(c.text(kCtlSplitIndex), index) || index < -(m - 1) || index > m - 1) {
      ctx_.messages.error(481, format(ctx_.dialogs.texts().text(19077), 1 - m, m - 1));
      return refocus(c);
    }
    Train& t = *train_;
    // Both are read before splitting, because afterwards only the front and rear parts are used
    // and the original pointer is dropped.
    const bool controlled = ctx_.trains.controlledTrain() == &t;
    const bool switches = t.flags & kTrainManualSwitches;
    Train* front = nullptr;
    Train* rear = nullptr;
    // Split (0x40), go on rather than reverse when it cannot (0x20); the
    // rear part keeps the number (0x08).
    const int r = ctx_.trains.splitCommand(t, static_cast<int32_t>(index), 0x40 | 0x20 | 0x08 | 0x02, &front, &rear);
    // 0 is success. Each known failure code has its own message, and any other nonzero code gets
    // the general message 19076. Every failure keeps the dialog open with the index selected for
    // retyping.
    switch (r) {
      case 0: break;
      case 5: ctx_.messages.error(480, 19078); return refocus(c);
      case 6: ctx_.messages.error(481, format(ctx_.dialogs.texts().text(19077), 1 - m, m - 1)); return refocus(c);
      case 9: ctx_.messages.error(482, 19079); return refocus(c);
      case 3: ctx_.messages.error(483, kTextNoMemory); return refocus(c);
      case 8: ctx_.messages.error(484, 19080); return refocus(c);
      case 7: ctx_.messages.error(485, 19081); return refocus(c);
      default: ctx_.messages.error(486, 19076); return refocus(c);
    }
    split = true;
    // After a successful split the original train is no longer used; clearing the pointer leaves
    // only the parts returned by the split to be touched from here on.
    train_ = nullptr;
    // Only a train that was under manual control, with both parts reported, asks which part to
    // keep driving, preselecting whatever train is controlled now. Choosing neither part releases
    // control; a chosen part is taken with the switch setting the original train had.
    if (controlled && front && rear) {
      Train* keep = chooseControlPart(ctx_, *front, *rear, ctx_.trains.controlledTrain());
      if (!keep) {
        ctx_.trains.releaseControl();
      } else {
        ctx_.trains.takeControl(*keep, switches);
      }
    }
    if (ctx_.changed) ctx_.changed();
    // Ends with 1 only after a successful split; Cancel ends with 2 and leaves split false.
    c.end(1);
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSplit; }

 private:
  void refocus(DialogControls& c) {
    c.focus(kCtlSplitIndex);
    c.selectAllText(kCtlSplitIndex);
  }
  TrainDialogContext& ctx_;
  Train* train_;
};

// ------------------------------------------------------- control part

DialogTemplate partTemplate() {
  DialogTemplate t{kControlPartDialog, 320, 130, u"", {}};
  t.controls = {dialogControl(ControlKind::Picture, kCtlPartPictureA, 8, 8, 304, 20),
                dialogControl(ControlKind::Picture, kCtlPartPictureB, 8, 32, 304, 20),
                dialogControl(ControlKind::RadioButton, kCtlPartFirst, 8, 58, 300, 10),
                dialogControl(ControlKind::RadioButton, kCtlPartSecond, 8, 70, 300, 10),
                dialogControl(ControlKind::RadioButton, kCtlPartNeither, 8, 82, 300, 10),
                dialogControl(ControlKind::DefaultButton, kCtlOk, 8, 108, 50, 14),
                dialogControl(ControlKind::Button, kCtlHelp, 262, 108, 50, 14)};
  return t;
}

class PartDialog : public DialogProcedure {
 public:
  // chosen starts as the default part and changes only when OK is pressed.
  PartDialog(TrainDialogContext& ctx, Train& a, Train& b, Train* def) : chosen(def), ctx_(ctx), a_(a), b_(b) {}
  Train* chosen;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(kTextPartCaption));
    c.setText(kCtlPartFirst, t.text(kTextPartFirst));
    c.setText(kCtlPartSecond, t.text(kTextPartSecond));
    c.setText(kCtlPartNeither, t.text(kTextPartNeither));
    c.setText(kCtlOk, t.text(kTextOk));
    c.setText(kCtlHelp, t.text(kTextHelp));
    // A default that is neither part, nullptr included, preselects "neither".
    c.setChecked(chosen == &a_ ? kCtlPartFirst : chosen == &b_ ? kCtlPartSecond : kCtlPartNeither, true);
    return 1;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id >= kCtlPartFirst && id <= kCtlPartNeither) {
      // One choice of the three.
      for (int r = kCtlPartFirst; r <= kCtlPartNeither; ++r) c.setChecked(r, r == id);
    } else if (id == kCtlHelp) {
      if (ctx_.help) ctx_.help(kHelpControlPart);
    } else if (id == kCtlOk) {
      // Read in radio order; with "neither" checked the result is nullptr, which the split dialog
      // turns into releasing control.
      chosen = c.checked(kCtlPartFirst) ? &a_ : c.checked(kCtlPartSecond) ? &b_ : nullptr;
      c.end(1);
    } else if (id == kCtlCancel) {
      c.end(2);  // closing keeps the default part
    }
  }
  void onDestroy(DialogControls&) override {}
  bool onPaint(DialogControls&, PaintRequest& r) override {
    // Each picture shows the consist of its own part; other controls return false.
    if (r.control == kCtlPartPictureA) return paintTrainConsist(ctx_, a_.vehicles, r);
    if (r.control == kCtlPartPictureB) return paintTrainConsist(ctx_, b_.vehicles, r);
    return false;
  }
  int helpTopic() const override { return kHelpControlPart; }

 private:
  TrainDialogContext& ctx_;
  Train& a_;
  Train& b_;
};

// -------------------------------------------- line-and-number commands

enum class CommandKind { PutOn, Send, Delete, Manual };

// Both layouts stack controls from y 44. The manual dialog puts two radios at 44 and 56, the
// follow box at 72 and the buttons at 90 of a dialog 130 high. The others put one check box at 44
// and the buttons at 68 of a dialog 90 high. Only the manual dialog gets the release button.
DialogTemplate commandTemplate(int number, bool manual) {
  DialogTemplate t{number, 230, manual ? 130 : 90, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, 190, 8, 10, 120, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlCmdLine, 132, 8, 90));
  c.push_back(dialogControl(ControlKind::Label, 191, 8, 26, 120, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlCmdNumber, 132, 24, 90));
  int y = 44;
  if (manual) {
    c.push_back(dialogControl(ControlKind::RadioButton, kCtlCmdSwitches, 8, y, 214, 10));
    c.push_back(dialogControl(ControlKind::RadioButton, kCtlCmdNoSwitches, 8, y + 12, 214, 10));
    c.push_back(dialogControl(ControlKind::CheckBox, kCtlCmdFollow, 8, y + 28, 214, 10));
    y += 46;
  } else {
    c.push_back(dialogControl(ControlKind::CheckBox, kCtlCmdBox, 8, y, 214, 10));
    y += 24;
  }
  c.push_back(dialogControl(ControlKind::DefaultButton, kCtlOk, 8, y, 50, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlCancel, 62, y, 50, 14));
  if (manual) c.push_back(dialogControl(ControlKind::Button, kCtlCmdRelease, 116, y, 56, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlHelp, 176, y, 46, 14));
  return t;
}

class CommandDialog : public DialogProcedure {
 public:
  CommandDialog(TrainCommandContext& ctx, CommandKind kind) : ctx_(ctx), kind_(kind) {}
  // Set when the dialog was closed through the release button rather than through OK.
  bool released = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.train.dialogs.texts();
    TrainCommandFields& f = ctx_.fields;
    // The kinds differ in their labels and in which stored flag the single check box shows: the
    // marker for put-on and send, "on the layout too" for delete.
    switch (kind_) {
      case CommandKind::PutOn:
        c.setCaption(t.text(kTextPutCaption));
        c.setText(190, t.text(kTextAskLine));
        c.setText(191, t.text(kTextAskNumber));
        c.setText(kCtlCmdBox, t.text(kTextMarkerBox));
        c.setChecked(kCtlCmdBox, f.marker);
        break;
      case CommandKind::Send:
        c.setCaption(t.text(kTextSendCaption));
        c.setText(190, t.text(kTextLineAll));
        c.setText(191, t.text(kTextAskNumber));
        c.setText(kCtlCmdBox, t.text(kTextMarkerBox));
        c.setChecked(kCtlCmdBox, f.marker);
        break;
      case CommandKind::Delete:
        c.setCaption(t.text(kTextDeleteCaption));
        c.setText(190, t.text(kTextLineBlankAll));
        c.setText(191, t.text(kTextNumberBlankAll));
        c.setText(kCtlCmdBox, t.text(kTextOnLayoutBox));
        c.setChecked(kCtlCmdBox, f.onLayoutToo);
        break;
      case CommandKind::Manual: {
        c.setCaption(t.text(kTextManualCaption));
        c.setText(190, t.text(kTextAskLine));
        c.setText(191, t.text(kTextNumber));
        c.setText(kCtlCmdSwitches, t.text(kTextSwitches));
        c.setText(kCtlCmdNoSwitches, t.text(kTextNoSwitches));
        c.setText(kCtlCmdFollow, t.text(kTextFollow));
        c.setText(kCtlCmdRelease, t.text(kTextReleaseControl));
        c.setChecked(f.switches ? kCtlCmdSwitches : kCtlCmdNoSwitches, true);
        c.setChecked(kCtlCmdFollow, f.follow);
        const Train* controlled = ctx_.train.trains.controlledTrain();
        c.setEnabled(kCtlCmdRelease, controlled != nullptr);
        // A controlled train overwrites the stored line and number here, before they are copied
        // into the edit fields below.
        if (controlled) {  // preset with the controlled train
          ctx_.train.trains.lines.name(controlled->homeLine, f.line);
          f.number = format(u"%d", controlled->number);
        }
        break;
      }
    }
    c.setText(kCtlCmdLine, f.line);
    c.setText(kCtlCmdNumber, f.number);
    standardButtons(c, t);
    return 1;
  }

  void onCommand(DialogControls& c, int id, int) override {
    TrainCommandFields& f = ctx_.fields;
    // The radios are kept exclusive by hand. Only OK goes on to read the fields, and unknown ids
    // are ignored.
    switch (id) {
      case kCtlCmdSwitches:
      case kCtlCmdNoSwitches:
        c.setChecked(kCtlCmdSwitches, id == kCtlCmdSwitches);
        c.setChecked(kCtlCmdNoSwitches, id == kCtlCmdNoSwitches);
        return;
      case kCtlCancel: c.end(2); return;
      case kCtlHelp:
        if (ctx_.train.help) ctx_.train.help(helpTopic());
        return;
      case kCtlCmdRelease:
        // Release acts at once and closes with 1, without reading or checking the typed fields.
        ctx_.train.trains.releaseControl();
        released = true;
        if (ctx_.train.changed) ctx_.train.changed();
        c.end(1);
        return;
      case kCtlOk: break;
      default: return;
    }
    // The typed values are stored before any check, so even a refused entry stays in the fields.
    f.line = c.text(kCtlCmdLine);
    f.number = c.text(kCtlCmdNumber);
    if (kind_ == CommandKind::Manual) {
      f.switches = c.checked(kCtlCmdSwitches);
      f.follow = c.checked(kCtlCmdFollow);
    } else if (kind_ == CommandKind::Delete) {
      f.onLayoutToo = c.checked(kCtlCmdBox);
    } else {
      f.marker = c.checked(kCtlCmdBox);
    }
    int focus = 0;
    switch (kind_) {
      case CommandKind::PutOn: focus = putOn(); break;
      case CommandKind::Send: focus = send(); break;
      case CommandKind::Delete: focus = remove(); break;
      case CommandKind::Manual: focus = manual(); break;
    }
    // A positive result is a control id, and the dialog stays open with that control's text
    // selected. 0 and -1 both close the dialog with 1 and report a change, including the -1 of a
    // declined delete question.
    if (focus > 0) {
      c.focus(focus);
      c.selectAllText(focus);
      return;
    }
    if (ctx_.train.changed) ctx_.train.changed();
    c.end(1);
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override {
    switch (kind_) {
      case CommandKind::PutOn: return kHelpPutOnLayout;
      case CommandKind::Send: return kHelpSendToDepot;
      case CommandKind::Delete: return kHelpDeleteTrains;
      case CommandKind::Manual: return kHelpManualControl;
    }
    return 0;
  }

 private:
  TrainSystem& trains() { return ctx_.train.trains; }
  Messages& messages() { return ctx_.train.messages; }

  // The trains of a line in master-list order (all trains for line 0).
  std::vector<Train*> trainsOf(uint32_t line) {
    std::vector<Train*> out;
    for (const auto& t : trains().trains())
      if (line == 0 || t->homeLine == line) out.push_back(t.get());
    return out;
  }

  // Each returns the control to focus after a refusal, 0 when done, -1
  // when done with a warning.
  int putOn() {
    // 0 means the line text was not accepted; the line field is focused again without a further
    // message from here.
    const uint32_t line = readTrainLine(ctx_.train, ctx_.fields.line, false);
    if (!line) return kCtlCmdLine;
    long number = 0;
    // 0 means every stored train of the line; negative or unreadable numbers are refused.
    if (!readTrainNumber(ctx_.fields.number, number) || number < 0) {
      messages().error(422, 19045);
      return kCtlCmdNumber;
    }
    const bool marker = ctx_.fields.marker;
    if (number > 0) {
      Train* t = trains().find(line, static_cast<int32_t>(number));
      if (!t) {
        messages().error(423, 19048);
        return kCtlCmdNumber;
      }
      // A single train must be stored and not stopped; the order of the checks decides which
      // message appears.
      if (!(t->flags & kTrainStored)) {
        messages().error(424, 19050);
        return kCtlCmdNumber;
      }
      if (t->flags & kTrainStopped) {
        messages().error(425, 19051);
        return kCtlCmdNumber;
      }
      trains().putOnLayout(*t, -1, 0, marker);
      return 0;
    }
    std::vector<Train*> stored;
    for (Train* t : trainsOf(line))
      if (t->flags & kTrainStored) stored.push_back(t);
    if (stored.empty()) {
      messages().error(423, 19048);
      return kCtlCmdNumber;
    }
    int left = 0;
    for (Train* t : stored)
      if ((t->flags & kTrainStopped) || trains().putOnLayout(*t, -1, 0, marker) != 0) ++left;
    if (left) {
      messages().warning(430, 19052);
      return -1;
    }
    return 0;
  }

  // The depot run takes the marker after it was set up (setting up the
  // run clears it).
  void sendOne(Train& t) {
    trains().sendToDepot(t, -1);
    if (ctx_.fields.marker && (t.flags & kTrainTarget)) t.flags |= kTrainMarker;
  }

  int send() {
    // "*" as the first non-space character selects every train, e.g. "  *"; line then stays 0 and
    // the number field is not read.
    const bool all = ctx_.fields.line.find_first_not_of(u' ') != std::u16string::npos &&
                     ctx_.fields.line.substr(ctx_.fields.line.find_first_not_of(u' ')).starts_with(u"*");
    uint32_t line = 0;
    long number = 0;
    if (!all) {
      line = readTrainLine(ctx_.train, ctx_.fields.line, false);
      if (!line) return kCtlCmdLine;
      if (!readTrainNumber(ctx_.fields.number, number) || number < 0) {
        messages().error(431, 19045);
        return kCtlCmdNumber;
      }
    }
    // A line with number 0 sends every train of that line; the "*" case walks the whole master
    // list because line is 0.
    if (all || number == 0) {
      const std::vector<Train*> list = trainsOf(line);
      if (list.empty()) {
        messages().error(432, 19048);
        // With "*" the complaint points at the line field, otherwise at the number field.
        return all ? kCtlCmdLine : kCtlCmdNumber;
      }
      // Stored, stopped and homeless trains are skipped without a message.
      for (Train* t : list)
        if (!(t->flags & (kTrainStored | kTrainStopped)) && t->homeDepot != 0) sendOne(*t);
      return 0;
    }
    Train* t = trains().find(line, static_cast<int32_t>(number));
    if (!t) {
      messages().error(432, 19048);
      return kCtlCmdNumber;
    }
    // For one train the checks run in this order, so a stored train gets the stored message even
    // when it is also stopped. Unlike the list case, a train already heading for a target is
    // refused with a warning.
    if (t->flags & kTrainStored) {
      messages().error(433, 19053);
      return kCtlCmdNumber;
    }
    if (t->flags & kTrainTarget) {
      messages().warning(434, 19054);
      return kCtlCmdNumber;
    }
    if (t->homeDepot == 0) {
      messages().error(435, 19055);
      return kCtlCmdNumber;
    }
    if (t->flags & kTrainStopped) {
      messages().error(470, 19051);
      return kCtlCmdNumber;
    }
    sendOne(*t);
    return 0;
  }

  int remove() {
    const TextSource& tx = ctx_.train.dialogs.texts();
    uint32_t line = 0;
    // A blank line field means all lines (0) and a blank number field means all numbers (0); only
    // a non-blank number is parsed.
    if (!blank(ctx_.fields.line)) {
      line = readTrainLine(ctx_.train, ctx_.fields.line, false);
      if (!line) return kCtlCmdLine;
    }
    long number = 0;
    if (!blank(ctx_.fields.number) && (!readTrainNumber(ctx_.fields.number, number) || number < 0)) {
      messages().error(442, 19045);
      return kCtlCmdNumber;
    }
    const bool onLayoutToo = ctx_.fields.onLayoutToo;
    std::vector<Train*> list;
    if (line != 0 && number > 0) {
      if (Train* t = trains().find(line, static_cast<int32_t>(number))) list.push_back(t);
    } else {
      list = trainsOf(line);
    }
    if (list.empty()) {
      messages().error(443, 19048);
      // With a line given the number is at fault; otherwise the line field is focused.
      return line ? kCtlCmdNumber : kCtlCmdLine;
    }
    const bool several = line == 0 || number == 0;
    // Deleting more than one train asks first, and the question names the line and number, using
    // text 19194 for whichever is open. Any answer but Yes returns -1, which closes the dialog
    // without deleting anything.
    if (several) {
      std::u16string lineText = line ? std::u16string() : tx.text(19194);
      if (line) trains().lines.name(line, lineText);
      const std::u16string numberText = number > 0 ? format(u"%d", static_cast<int>(number)) : tx.text(19194);
      const std::u16string q =
          format(u"%s\n(%s \"%s\", %s \"%s\")", tx.text(19191), tx.text(19192), lineText, tx.text(19193), numberText);
      if (messages().question(446, q) != kAnswerYes) return -1;
    }
    int left = 0;
    for (Train* t : list) {
      // Trains that are not stored are kept and counted unless "on the layout too" is checked.
      if (!(t->flags & kTrainStored) && !onLayoutToo) {
        ++left;
        continue;
      }
      trains().deleteTrain(*t);  // removes it from the layout first
    }
    if (left) {
      // With several trains the leftovers only warn and close the dialog. A single train on the
      // layout is an error that focuses the check box, whose setting would let that train be
      // deleted.
      if (several || onLayoutToo) {
        messages().warning(445, 19065);
        return -1;
      }
      messages().error(444, 19064);
      return kCtlCmdBox;
    }
    return 0;
  }

  int manual() {
    const uint32_t line = readTrainLine(ctx_.train, ctx_.fields.line, false);
    if (!line) return kCtlCmdLine;
    long number = 0;
    // An unreadable number and a number of 0 or less get different messages.
    if (!readTrainNumber(ctx_.fields.number, number)) {
      messages().error(452, 19046);
      return kCtlCmdNumber;
    }
    if (number <= 0) {
      messages().error(453, 19047);
      return kCtlCmdNumber;
    }
    Train* t = trains().find(line, static_cast<int32_t>(number));
    if (!t) {
      messages().error(454, 19048);
      return kCtlCmdNumber;
    }
    // Only a train on the layout can be driven.
    if (t->flags & (kTrainStored | kTrainAtExit)) {
      messages().warning(455, 19066);
      return kCtlCmdNumber;
    }
    // The switch choice of the radios goes to the train; the follow choice goes to the optional
    // follow callback.
    trains().takeControl(*t, ctx_.fields.switches);
    if (ctx_.follow) ctx_.follow(ctx_.fields.follow);
    return 0;
  }

  TrainCommandContext& ctx_;
  CommandKind kind_;
};

// Registers the template for this dialog number once, then runs one CommandDialog of the given
// kind.
void runCommand(TrainCommandContext& ctx, CommandKind kind, int number) {
  ensure(ctx.train.dialogs, commandTemplate(number, kind == CommandKind::Manual));
  CommandDialog d(ctx, kind);
  ctx.train.dialogs.run(DialogOwner::Default, number, &d);
}

// ---------------------------------------------------------- train table

std::u16string shortDepot(const TrainDialogContext& ctx, uint16_t depot, uint16_t track) {
  std::u16string full, shortName;
  // Depot 0 or a failed name lookup gives a placeholder instead of a depot column.
  if (depot == 0 || ctx.trains.depots.name(depot, 0, full, &shortName) != 0) return u"    :  ";
  // Prints the short name right-aligned in four columns, then ":", then "*" when bit 15 of the
  // track is set, then the track number from the low 15 bits. Short name AB with track 0x8003
  // gives "  AB:* 3".
  return format(u"%4s:%c%2d", shortName, (track & 0x8000) ? u'*' : u' ', static_cast<int>(track & 0x7FFF));
}

// A train names the filter depot through its home depot, through its target while it is heading
// for one, or through any timetable entry with a time; entries without their own depot use the
// home depot and track. Filter track 0 matches any track, and bit 15 of a track is ignored, so
// 0x8002 matches track 2.
bool namesDepot(const Train& t, const TrainTableFilter& f) {
  auto is = [&](uint16_t depot, uint16_t track) {
    return depot == f.depot && (f.track == 0 || (track & 0x7FFF) == f.track);
  };
  if (is(t.homeDepot, t.homeTrack)) return true;
  if ((t.flags & kTrainTarget) && is(t.targetDepot, t.targetTrack)) return true;
  for (const auto* row : {&t.departures, &t.calls})
    for (const TimetableEntry& e : *row)
      if (e.time && is(e.depot ? e.depot : t.homeDepot, e.depot ? e.track : t.homeTrack)) return true;
  return false;
}

DialogTemplate tableTemplate() {
  DialogTemplate t{kTrainTableDialog, 480, 300, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, 190, 8, 10, 60, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTablePattern, 70, 8, 60));
  c.push_back(dialogControl(ControlKind::Label, 191, 140, 10, 50, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTableDepot, 192, 8, 80));
  c.push_back(dialogControl(ControlKind::Button, kCtlTableApply, 280, 7, 60, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlTablePage, 344, 7, 60, 14));
  c.push_back(dialogControl(ControlKind::ListBox, kCtlTableList, 8, 26, 464, 240));
  const int ids[] = {kCtlTableEdit, kCtlTableShow, kCtlTableManual, kCtlTableNew};
  for (int i = 0; i < 4; ++i) c.push_back(dialogControl(ControlKind::Button, ids[i], 8 + 76 * i, 278, 72, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlCancel, 346, 278, 60, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlHelp, 412, 278, 60, 14));
  return t;
}

class TableDialog : public DialogProcedure {
 public:
  // The filter is copied, so Apply changes only this dialog's view.
  TableDialog(TrainCommandContext& ctx, const TrainTableFilter& filter) : ctx_(ctx), filter_(filter) {}

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.train.dialogs.texts();
    c.setText(190, t.text(kTextTableLine));
    c.setText(191, t.text(kTextTableDepot));
    c.setText(kCtlTableApply, t.text(kTextTableApply));
    c.setText(kCtlTablePage, t.text(kTextTablePage));
    c.setText(kCtlTableEdit, t.text(kTextTableEdit));
    c.setText(kCtlTableShow, t.text(kTextTableShow));
    c.setText(kCtlTableManual, t.text(kTextTableManual));
    c.setText(kCtlTableNew, t.text(kTextTableNew));
    c.setText(kCtlCancel, t.text(kTextClose));
    c.setText(kCtlHelp, t.text(kTextHelp));
    c.setText(kCtlTablePattern, filter_.pattern);
    c.setText(kCtlTableDepot, filter_.depot
                                  ? trainDepotText(ctx_.train, filter_.depot, static_cast<uint16_t>(filter_.track))
                                  : std::u16string());
    // The rows are padded to fixed column widths, so they line up only in a fixed-pitch font.
    c.setFont(kCtlTableList, DialogFont::Fixed);
    fill(c);
    return 1;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    switch (id) {
      case kCtlCancel: c.end(2); return;
      case kCtlHelp:
        if (ctx_.train.help) ctx_.train.help(kHelpTrainTable);
        return;
      case kCtlTableApply: {
        // Cut to 12 characters, the length linePatternMatches compares.
        filter_.pattern = c.text(kCtlTablePattern).substr(0, 12);
        const std::u16string depot = c.text(kCtlTableDepot);
        filter_.depot = 0;
        filter_.track = 0;
        // The depot text has the form "name:track", and the name is trimmed. No colon means track
        // 0 (any track), an unreadable track becomes -1 and fails, and only tracks 0..99 are
        // looked up. "Nord:3" looks up depot Nord, track 3.
        if (!blank(depot)) {
          const size_t colon = depot.find(u':');
          std::u16string name = depot.substr(0, colon);
          while (!name.empty() && name.back() == u' ') name.pop_back();
          while (!name.empty() && name.front() == u' ') name.erase(0, 1);
          long track = 0;
          if (colon != std::u16string::npos && !readTrainNumber(depot.substr(colon + 1), track)) track = -1;
          const int found =
              track >= 0 && track <= 99 ? ctx_.train.trains.depots.find(name, static_cast<int>(track)) : 0;
          // The error names the typed text, and focus returns to the depot field.
          if (found <= 0) {
            ctx_.train.messages.error(309, subjectText(ctx_.train.dialogs.texts().text(18021), depot));
            c.focus(kCtlTableDepot);
            return;
          }
          filter_.depot = static_cast<uint16_t>(found);
          filter_.track = static_cast<int>(track);
        }
        fill(c);
        return;
      }
      case kCtlTablePage:
        // Toggles between the overview page (1) and the timetable page (2).
        page_ = page_ == 1 ? 2 : 1;
        fill(c);
        return;
      case kCtlTableNew:
        runNewTrain(ctx_.train);
        fill(c);
        return;
      case kCtlTableList:
        // Only notification code 2 of the list is acted on, as if Edit had been pressed.
        if (code != 2) return;
        [[fallthrough]];
      case kCtlTableEdit: {
        if (Train* t = selected(c)) runEditTrain(ctx_.train, *t);
        // The list is refilled after every edit, since the edit may change or remove the train.
        fill(c);
        return;
      }
      case kCtlTableShow: {
        Train* t = selected(c);
        // Needs a selected train that has cells and is not stored, plus a show callback. Its first
        // cell is handed over, and the table closes only when show returns true.
        if (!t || t->cells.empty() || (t->flags & kTrainStored) || !ctx_.show) return;
        const CellEntry& h = t->cells.front();
        if (ctx_.show(h.x, h.y, h.level)) c.end(1);
        return;
      }
      case kCtlTableManual: {
        Train* t = selected(c);
        if (!t) return;
        // Yes takes control with a decision at every switch, No takes control without; any other
        // answer does nothing.
        const int a = ctx_.train.messages.questionWithCaption(458, 19420, ctx_.train.dialogs.texts().text(19421));
        if (a != kAnswerYes && a != kAnswerNo) return;
        ctx_.train.trains.takeControl(*t, a == kAnswerYes);
        if (ctx_.train.changed) ctx_.train.changed();
        fill(c);
        return;
      }
      default: return;
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpTrainTable; }

 private:
  // The selected train, looked up again by its key: an edit may have
  // deleted or renumbered it.
  Train* selected(DialogControls& c) {
    const int sel = c.selection(kCtlTableList);
    if (sel < 0 || static_cast<size_t>(sel) >= keys_.size()) return nullptr;
    return ctx_.train.trains.find(keys_[static_cast<size_t>(sel)].first, keys_[static_cast<size_t>(sel)].second);
  }
  void fill(DialogControls& c) {
    // The old selection index is kept across a refill, clamped to the new row count: with 10 rows
    // a former 12 selects row 9, and no selection (-1) selects row 0.
    const int sel = c.selection(kCtlTableList);
    TrainTableRows rows = trainTableRows(ctx_.train, filter_, page_);
    c.setCaption(rows.title);
    c.clearEntries(kCtlTableList);
    keys_.clear();
    for (size_t i = 0; i < rows.rows.size(); ++i) {
      c.addEntry(kCtlTableList, rows.rows[i], static_cast<int64_t>(i));
      // keys_ runs parallel to the list rows and holds home line and number, so selected() can
      // find the train again.
      keys_.emplace_back(rows.trains[i]->homeLine, rows.trains[i]->number);
    }
    if (!keys_.empty()) c.select(kCtlTableList, std::clamp(sel, 0, static_cast<int>(keys_.size()) - 1));
  }

  TrainCommandContext& ctx_;
  TrainTableFilter filter_;
  int page_ = 1;
  std::vector<std::pair<uint32_t, int32_t>> keys_;
};

}  // namespace

// One set of command fields for the program's lifetime, created on first use.
TrainCommandFields& trainCommandFields() {
  static TrainCommandFields fields;
  return fields;
}

bool runSplitDialog(TrainDialogContext& ctx, Train& train) {
  // Bit 0x4 of flags2 refuses the split before any dialog opens, with the same message as split
  // result 5.
  if (train.flags2 & 0x4) {
    ctx.messages.error(480, 19078);
    return false;
  }
  ensure(ctx.dialogs, splitTemplate());
  SplitDialog d(ctx, train);
  ctx.dialogs.run(DialogOwner::Default, kSplitDialog, &d);
  // True only when the dialog performed a split.
  return d.split;
}

Train* chooseControlPart(TrainDialogContext& ctx, Train& first, Train& second, Train* defaultPart) {
  ensure(ctx.dialogs, partTemplate());
  PartDialog d(ctx, first, second, defaultPart);
  ctx.dialogs.run(DialogOwner::Default, kControlPartDialog, &d);
  // The default part unless OK was pressed; nullptr when "neither" was chosen.
  return d.chosen;
}

void runPutOnLayout(TrainCommandContext& ctx) { runCommand(ctx, CommandKind::PutOn, kPutOnLayoutDialog); }
void runSendToDepot(TrainCommandContext& ctx) { runCommand(ctx, CommandKind::Send, kSendToDepotDialog); }
void runDeleteTrains(TrainCommandContext& ctx) { runCommand(ctx, CommandKind::Delete, kDeleteTrainsDialog); }
void runManualControl(TrainCommandContext& ctx) { runCommand(ctx, CommandKind::Manual, kManualControlDialog); }

bool linePatternMatches(std::u16string_view pattern, std::u16string_view name) {
  // Only the first 12 characters count, with trailing spaces trimmed; an empty pattern matches
  // every name.
  std::u16string p(pattern.substr(0, 12));
  while (!p.empty() && p.back() == u' ') p.pop_back();
  if (p.empty()) return true;
  std::u16string n(name);
  while (!n.empty() && n.back() == u' ') n.pop_back();
  // '*' fills the rest with '?'.
  const size_t star = p.find(u'*');
  // Text after "*" is dropped, and the name is cut to the prefix length: "S1*" matches "S1" and
  // "S12", and "*" alone matches any name. Without "*" the lengths must agree, so "S?" matches
  // "S5" but not "S55".
  if (star != std::u16string::npos) {
    p.resize(star);
    if (n.size() < p.size()) return false;
    n.resize(p.size());
  }
  if (p.size() != n.size()) return false;
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] != u'?' && p[i] != n[i]) return false;
  return true;
}

// For each weekday 1..7, departures subtract their minute of the day and calls add theirs; a call
// at 0:00 is credited as 1440 to the day before. Returns -1 when the train has no timetable entry
// at all.
int weeklyLayoutMinutes(const Train& t, uint32_t days) {
  int sums[8] = {};
  bool any = false;
  for (size_t r = 0; r < 6; ++r) {
    if (const uint32_t d = t.departures[r].time) {
      any = true;
      for (int day = 1; day <= 7; ++day)
        if (dayMaskOf(d) & dayBit(day)) sums[day] -= static_cast<int>(hoursOf(d) * 60 + minutesOf(d));
    }
    if (const uint32_t c = t.calls[r].time) {
      any = true;
      const int minutes = static_cast<int>(hoursOf(c) * 60 + minutesOf(c));
      for (int day = 1; day <= 7; ++day) {
        if (!(dayMaskOf(c) & dayBit(day))) continue;
        if (minutes == 0)
          sums[day == 1 ? 7 : day - 1] += 1440;  // 0:00 ends the previous day
        else
          sums[day] += minutes;
      }
    }
  }
  if (!any) return -1;
  int total = 0;
  // For each selected day, a positive sum counts as it is and a negative one gets 1440 added.
  // Monday departure 22:00 with a Tuesday call at 6:00 gives Monday -1320 + 1440 = 120 and Tuesday
  // 360, 480 in all. A day with sum 0 counts 1440 when the nearest earlier nonzero day, up to six
  // back, is negative.
  for (int day = 1; day <= 7; ++day) {
    if (!(days & dayBit(day))) continue;
    const int s = sums[day];
    if (s > 0) {
      total += s;
    } else if (s < 0) {
      total += s + 1440;
    } else {
      for (int back = 1; back <= 6; ++back) {
        // Walks back cyclically: for day 1 and back 1 the index is (1 - 1 - 1 + 14) % 7 + 1 = 7.
        const int earlier = sums[(day - 1 - back + 14) % 7 + 1];
        if (earlier == 0) continue;
        if (earlier < 0) total += 1440;
        break;
      }
    }
  }
  return total;
}

TrainTableRows trainTableRows(const TrainDialogContext& ctx, const TrainTableFilter& filter, int page) {
  const TextSource& tx = ctx.dialogs.texts();
  TrainTableRows out;
  std::u16string depotName = u"*", trackName = u"*";
  if (filter.depot) {
    ctx.trains.depots.name(filter.depot, 0, depotName);
    if (filter.track) trackName = format(u"%d", filter.track);
  }
  // With all seven day bits set, text 19246 is shown instead of the day list.
  const std::u16string daysText = (filter.days & 0x7F) == 0x7F ? tx.text(19246) : ctx.time.day_list_text(filter.days);
  out.title = format(u"%s (%s: %s  %s: %s  %s: %s  %s)", tx.text(19620), tx.text(19672),
                     filter.pattern.empty() ? std::u16string(u"*") : filter.pattern, tx.text(19673), depotName,
                     tx.text(19674), trackName, daysText);
  const std::u16string textMarks = tx.text(19710);
  for (const auto& tp : ctx.trains.trains()) {
    const Train& t = *tp;
    std::u16string home, current;
    ctx.trains.lines.name(t.homeLine, home);
    ctx.trains.lines.name(t.line ? t.line : t.homeLine, current);
    if (!filter.pattern.empty()) {
      const bool m = (filter.homeLine && linePatternMatches(filter.pattern, home)) ||
                     (filter.currentLine && linePatternMatches(filter.pattern, current));
      if (!m) continue;
    }
    if (filter.depot && !namesDepot(t, filter)) {
      // The depot track it is stored at counts too.
      uint16_t id = 0;
      int track = 0;
      // A train that fails namesDepot still passes when it is stored and its first cell lies on
      // the filter's depot, and on its track unless that track is 0.
      const bool storedThere = (t.flags & kTrainStored) && !t.cells.empty() &&
                               ctx.trains.depots.at(t.cells[0].x, t.cells[0].y, t.cells[0].level, id, track) &&
                               id == filter.depot && (filter.track == 0 || track == filter.track);
      if (!storedThere) continue;
    }
    if (filter.vehicle && std::none_of(t.vehicles.begin(), t.vehicles.end(),
                                       [&](const VehicleEntry& v) { return v.ref == filter.vehicle; }))
      continue;
    const int weekly = weeklyLayoutMinutes(t, filter.days);
    // Only when the days are restricted: a train with no minutes on those days and as many calls
    // as departures is left out.
    if ((filter.days & 0x7F) != 0x7F) {
      int deps = 0, calls = 0;
      for (size_t r = 0; r < 6; ++r) {
        deps += t.departures[r].time != 0;
        calls += t.calls[r].time != 0;
      }
      if (weekly == 0 && deps == calls) continue;
    }
    // Both pages start with the home line (12 wide), the number and the home depot.
    std::u16string row = format(u"%-12s %3d %s ", home, t.number, shortDepot(ctx, t.homeDepot, t.homeTrack));
    if (page != 2) {
      // The state letters are D for stored, S for stopped, L otherwise; then M for manual, T for
      // heading to a target, blank otherwise. The mark is the first character of text 19710 when
      // the train has a text and the second when it has none.
      const char16_t state1 = (t.flags & kTrainStored) ? u'D' : (t.flags & kTrainStopped) ? u'S' : u'L';
      const char16_t state2 = (t.flags & kTrainManual) ? u'M' : (t.flags & kTrainTarget) ? u'T' : u' ';
      const char16_t mark = textMarks.size() >= 2 ? textMarks[t.text.empty() ? 1 : 0] : u' ';
      // Prints hundredths as a decimal: 125 gives "1.25", and 0 gives "----".
      auto rate = [](int32_t v) { return v ? format(u"%d.%02d", v / 100, v % 100) : std::u16string(u"----"); };
      // Categories print as letters, with 1 as "A" and 0 as "Z" since (0 + 25) % 26 = 25; speeds
      // are divided by 1000.
      row +=
          format(u"%-12s %d %c%c/%c%c %c%c %c %3u %3u %s %s %3u %3u ", current, t.vehicleClass,
                 static_cast<char16_t>(u'0' + t.categoryGroupDefault % 10),
                 static_cast<char16_t>(u'A' + (t.categoryDefault + 25) % 26),
                 static_cast<char16_t>(u'0' + t.categoryGroup % 10),
                 static_cast<char16_t>(u'A' + (t.category + 25) % 26), state1, state2, mark,
                 static_cast<unsigned>(t.maxSpeed / 1000), static_cast<unsigned>(t.speed / 1000), rate(t.acceleration),
                 rate(t.deceleration), static_cast<unsigned>(t.dwellMin), static_cast<unsigned>(t.dwellMax));
      // The first 20 vehicles, as their numbers.
      for (size_t i = 0; i < t.vehicles.size() && i < 20; ++i)
        row += format(u"%c%x", (t.vehicles[i].flags & 0x8000) ? u'<' : u'>', t.vehicles[i].ref);
    } else {
      // Page 2 shows six departures, then "|", then six calls. Each is a time and a depot or a
      // placeholder, and entries without their own depot show the home depot. Last comes the
      // weekly total: 540 minutes prints as "  9:00", or "---:--" when there are no entries.
      for (size_t r = 0; r < 6; ++r) {
        const TimetableEntry& d = t.departures[r];
        row += d.time ? format(u"%2d:%02d %s ", static_cast<int>(hoursOf(d.time)), static_cast<int>(minutesOf(d.time)),
                               shortDepot(ctx, d.depot ? d.depot : t.homeDepot, d.depot ? d.track : t.homeTrack))
                      : std::u16string(u"   --          ");
      }
      row += u"| ";
      for (size_t r = 0; r < 6; ++r) {
        const TimetableEntry& e = t.calls[r];
        row += e.time ? format(u"%2i:%02i %s ", static_cast<int>(hoursOf(e.time)), static_cast<int>(minutesOf(e.time)),
                               shortDepot(ctx, e.depot ? e.depot : t.homeDepot, e.depot ? e.track : t.homeTrack))
                      : std::u16string(u"   --          ");
      }
      row += weekly < 0 ? std::u16string(u"---:--")
                        : format(u"%3u:%02u", static_cast<unsigned>(weekly / 60), static_cast<unsigned>(weekly % 60));
    }
    out.rows.push_back(std::move(row));
    out.trains.push_back(&t);
  }
  return out;
}

// Registers the table template once and runs the dialog on a copy of the filter.
void runTrainTable(TrainCommandContext& ctx, const TrainTableFilter& filter) {
  ensure(ctx.train.dialogs, tableTemplate());
  TableDialog d(ctx, filter);
  ctx.train.dialogs.run(DialogOwner::Default, kTrainTableDialog, &d);
}

}  // namespace velk
