/*
 * Runs the depot dialogs: a list of every depot track, a track dialog that creates a track on the
 * cursor cell or edits an existing one, and a rename dialog. Each template is built the first time
 * its dialog runs, through ensure. The list opens the other dialogs through the same public
 * functions the rest of the program calls, and refills itself when they report a change. Every
 * change that succeeds marks the world modified and calls the context's callback through
 * changed(). A depot's direction choices come from the symbol pair of its cell: form 148 plus the
 * pair number.
 */
#include "program/commands/depot_dialogs.h"

#include <algorithm>

#include "base/format.h"
#include "base/subject_text.h"
#include "frame/dialogs/dialog_fields.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "trains/names.h"

namespace velk {

namespace {

constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextListTitle = 19780;
constexpr int kTextListButtons = 19781;  // 19781..19784: new, edit, rename, delete
constexpr int kTextClose = 19764;
constexpr int kTextNewCaption = 19785;
constexpr int kTextTrackCaption = 19786;
constexpr int kTextTrackLabels = 19787;  // 19787..19790: name, number, direction, speed
constexpr int kTextOptions = 19791;      // 19791..19797: the option check boxes
constexpr int kTextRenameCaption = 19798;
constexpr int kTextNewName = 19799;
constexpr int kTextDirections = 19800;  // + bit place: up, down, left, right, ...
constexpr int kTextHeader = 19808;
constexpr int kTextPosition = 19809;
constexpr int kTextNoSymbol = 19810;
constexpr int kTextHasTrack = 19811;
constexpr int kTextFull = 19812;
constexpr int kTextTrackFull = 19813;
constexpr int kTextNoCursor = 19815;
constexpr int kTextRefused = 19816;  // 19816..19819: delete results 2..5
constexpr int kTextNameUsed = 19820;
constexpr int kTextBadChar = 19821;
constexpr int kTextMoved = 19822;

// The two directions of each depot symbol (forms 148..151): right/left,
// down/up, down-right/up-left, down-left/up-right.
constexpr uint32_t kPairs[4][2] = {{8, 4}, {2, 1}, {16, 32}, {64, 128}};

DialogTemplate makeList() {
  DialogTemplate t{kDepotListDialog, 380, 236, u"", {}};
  t.controls.push_back(dialogControl(ControlKind::Label, kCtlDepHeader, 8, 6, 364, 10, kStyleFixedFont));
  t.controls.push_back(dialogControl(ControlKind::ListBox, kCtlDepList, 8, 18, 364, 170, kStyleFixedFont));
  // The four list buttons sit 92 units apart in one row under the list and take their texts from
  // kTextListButtons onward.
  for (int i = 0; i < 4; ++i)
    t.controls.push_back(dialogControl(ControlKind::Button, kCtlDepNew + i, 8 + 92 * i, 194, 86, 14));
  addButtonRow(t, false);
  return t;
}

DialogTemplate makeTrack() {
  DialogTemplate t{kDepotTrackDialog, 300, 222, u"", {}};
  auto& c = t.controls;
  // Labels 230 to 233 get the name, number, direction and speed texts in TrackDialog::onInit.
  c.push_back(dialogControl(ControlKind::Label, 230, 8, 10, 170, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlDepName, 180, 8, 112));
  c.push_back(dialogControl(ControlKind::Label, 231, 8, 26, 170, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlDepNumber, 180, 24, 40));
  c.push_back(dialogControl(ControlKind::Label, kCtlDepPosition, 8, 42, 284, 10));
  c.push_back(dialogControl(ControlKind::Label, 232, 8, 58, 120, 10));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlDepDirFirst, 130, 58, 80, 10, kStyleGroupStart));
  c.push_back(dialogControl(ControlKind::RadioButton, kCtlDepDirSecond, 212, 58, 80, 10));
  c.push_back(dialogControl(ControlKind::Label, 233, 8, 74, 170, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlDepSpeed, 180, 72, 60));
  for (int i = 0; i < 7; ++i)
    c.push_back(dialogControl(ControlKind::CheckBox, kCtlDepOption + i, 8, 92 + 14 * i, 284, 10));
  addButtonRow(t, true);
  return t;
}

DialogTemplate makeRename() {
  DialogTemplate t{kDepotRenameDialog, 240, 58, u"", {}};
  t.controls = {dialogControl(ControlKind::Label, 230, 8, 10, 100, 10),
                dialogControl(ControlKind::Edit, kCtlDepNewName, 110, 8, 122)};
  addButtonRow(t, true);
  return t;
}

void ensure(DialogFramework& fw, int number, DialogTemplate (*make)()) {
  if (!fw.templates().find(number)) fw.templates().add(make());
}

void setStandardButtons(DialogControls& c, const TextSource& t) {
  c.setText(kCtlOk, t.text(kTextOk));
  c.setText(kCtlCancel, t.text(kTextCancel));
  c.setText(kCtlHelp, t.text(kTextHelp));
}

// Every successful change calls this, so the world is marked modified whether or not a callback is
// set.
void changed(DepotDialogContext& ctx) {
  ctx.trains.world.markModified();
  if (ctx.changed) ctx.changed();
}

int bitPlace(uint32_t bit) {
  for (int i = 0; i < 8; ++i)
    if (bit == (1u << i)) return i;
  return -1;
}

// The symbol pair a direction belongs to (0 when none).
int pairOfDirection(uint32_t direction) {
  for (int p = 0; p < 4; ++p)
    if (kPairs[p][0] == direction || kPairs[p][1] == direction) return p;
  return 0;
}

// The symbol pair of a cell's depot symbol, -1 when the cell holds none.
int pairOfCell(const TrainSystem& trains, int x, int y, int level) {
  uint16_t w = trains.world.grid.symbolInRange(x, y, level);
  // When a train stands on the cell, the symbol beneath the train decides the pair.
  if (isTrainMark(trains.world.grid.getInRange(x, y, level))) w = trains.symbolUnderTrain(x, y, level);
  // Words above kTrackMax are not track symbols, and only forms 148 to 151 are depot symbols; they
  // give pairs 0 to 3.
  const int form = w <= kTrackMax ? FormIndex(w) : 0;
  return form >= 148 && form <= 151 ? form - 148 : -1;
}

std::u16string directionName(const TextSource& t, uint32_t direction) {
  const int p = bitPlace(direction);
  return p < 0 ? std::u16string(u"-") : t.text(static_cast<uint32_t>(kTextDirections + p));
}

// A depot name from a field, checked with its messages: empty 396, a bad
// character 395, too long 301. Empty result after a message.
std::u16string readDepotName(DepotDialogContext& ctx, const std::u16string& field) {
  std::u16string_view core = nameCore(field);
  // Only the part before the first comma, space or colon is used, so "Nord, 2" is checked as
  // "Nord".
  core = core.substr(0, std::min(core.find_first_of(u", :"), core.size()));
  const std::u16string name(core);
  const TextSource& t = ctx.dialogs.texts();
  switch (checkName(name, kDepotNameMax)) {
    case 1: ctx.messages.error(396, 18018); return {};
    case 2: {
      char16_t bad = u'?';
      // The message shows the first character that fails isNameChar, or '?' if none is found.
      for (char16_t ch : name)
        if (!isNameChar(ch)) {
          bad = ch;
          break;
        }
      ctx.messages.error(395, format(u"%s \"%c\"", t.text(kTextBadChar), bad));
      return {};
    }
    // Only the first 17 characters of the name are shown in the message.
    case 3: ctx.messages.error(301, subjectText(t.text(18025), name.substr(0, 17))); return {};
    default: return name;
  }
}

// The values of the track dialog.
struct TrackValues {
  std::u16string name;
  int number = 0;
  int pair = 0;
  bool second = false;
  int32_t speed = 0;
  uint32_t options = 0;
};

class TrackDialog : public DialogProcedure {
 public:
  // depot 0: a new track on (x, y, level).
  TrackDialog(DepotDialogContext& ctx, uint16_t depot, int track, int x, int y, int level, int pair)
      : ctx_(ctx), depot_(depot), track_(track), x_(x), y_(y), level_(level), pair_(pair) {}
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    for (int i = 0; i < 4; ++i) c.setText(230 + i, t.text(static_cast<uint32_t>(kTextTrackLabels + i)));
    for (int i = 0; i < 7; ++i) c.setText(kCtlDepOption + i, t.text(static_cast<uint32_t>(kTextOptions + i)));
    setStandardButtons(c, t);
    c.setText(kCtlDepDirFirst, directionName(t, kPairs[pair_][0]));
    c.setText(kCtlDepDirSecond, directionName(t, kPairs[pair_][1]));
    c.setText(kCtlDepPosition, format(t.text(kTextPosition), x_, y_, level_));
    c.setTextLimit(kCtlDepName, static_cast<int>(kDepotNameMax) + 4);
    c.setTextLimit(kCtlDepNumber, 2);
    // A depot id that no longer resolves to a track gets the new-track layout of the dialog.
    const DepotTrack* dt = depot_ ? ctx_.trains.depots.track(depot_, track_) : nullptr;
    if (dt) {
      std::u16string name;
      ctx_.trains.depots.name(depot_, -track_, name);
      c.setCaption(format(u"%s %s", t.text(kTextTrackCaption), name));
      const Depot* d = ctx_.trains.depots.byId(depot_);
      c.setText(kCtlDepName, d ? d->name : std::u16string());
      c.setText(kCtlDepNumber, format(u"%d", dt->number));
      // An existing track's name and number cannot be changed here; renaming goes through
      // RenameDialog.
      c.setEnabled(kCtlDepName, false);
      c.setEnabled(kCtlDepNumber, false);
      // Any direction other than the pair's second one shows the first button checked.
      c.setChecked(dt->direction == kPairs[pair_][1] ? kCtlDepDirSecond : kCtlDepDirFirst, true);
      c.setText(kCtlDepSpeed, dt->speed ? ctx_.time.decimal_text(dt->speed, 3) : std::u16string(u"0"));
      for (int i = 0; i < 7; ++i) c.setChecked(kCtlDepOption + i, (dt->options & kDepotOptionBits[i]) != 0);
      c.focus(kCtlDepSpeed);
    } else {
      c.setCaption(t.text(kTextNewCaption));
      c.setText(kCtlDepNumber, u"1");
      c.setText(kCtlDepSpeed, u"0");
      c.setChecked(kCtlDepDirFirst, true);
      c.focus(kCtlDepName);
    }
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      accept(c);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpDepotTrack);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpDepotTrack; }

 private:
  // Reads and checks the fields in their order; 0 when right, else the
  // control to focus after the message.
  int read(DialogControls& c, TrackValues& v) {
    if (!depot_) {
      v.name = readDepotName(ctx_, c.text(kCtlDepName));
      if (v.name.empty()) return kCtlDepName;
      const std::u16string n = c.text(kCtlDepNumber);
      // Spaces around the number are ignored, and at most two digits are allowed. For example, " 7
      // " gives 7, while "" or "7a" are refused.
      const size_t a = n.find_first_not_of(u' '), b = n.find_last_not_of(u' ');
      long number = 0;
      bool ok = a != std::u16string::npos && b - a < 2;
      for (size_t i = a; ok && i <= b; ++i) {
        if (n[i] < u'0' || n[i] > u'9')
          ok = false;
        else
          number = number * 10 + (n[i] - u'0');
      }
      // The number must also lie in 1..kMaxDepotTracks.
      if (!ok || number < 1 || number > kMaxDepotTracks) {
        ctx_.messages.error(302, 18007);
        return kCtlDepNumber;
      }
      v.number = static_cast<int>(number);
    }
    const std::u16string s = c.text(kCtlDepSpeed);
    const bool blank = s.find_first_not_of(u' ') == std::u16string::npos;
    // A blank field means speed 0. Any value below 0 or above kMaxSpeed is refused.
    const int speed = blank ? 0 : ctx_.time.read_decimal(s, 3);
    if (speed < 0 || speed > kMaxSpeed) {
      ctx_.messages.error(397, 18017);
      return kCtlDepSpeed;
    }
    v.speed = speed;
    v.second = c.checked(kCtlDepDirSecond);
    for (int i = 0; i < 7; ++i)
      if (c.checked(kCtlDepOption + i)) v.options |= kDepotOptionBits[i];
    return 0;
  }
  void accept(DialogControls& c) {
    TrackValues v;
    if (const int focus = read(c, v)) {
      c.focus(focus);
      return;
    }
    // For an existing track these are its own ids; for a new one they are filled in from the cell
    // after creation.
    uint16_t depot = depot_;
    int track = track_;
    if (!depot_) {
      const int r = ctx_.trains.createDepotTrack(x_, y_, level_, v.number, v.name);
      switch (r) {
        case 0:
        // Result 1 also creates the track, and the warning below names it.
        case 1: break;
        case 2: ctx_.messages.error(390, kTextNoSymbol); return;
        case 3: ctx_.messages.error(392, kTextFull); return;
        case 4: ctx_.messages.error(391, kTextHasTrack); return;
        case 8: ctx_.messages.error(392, kTextTrackFull); return;
        default: return;  // name and number were checked above
      }
      // The new track is found again through its cell, which gives its depot id and number.
      if (!ctx_.trains.depots.at(x_, y_, level_, depot, track)) return;
      if (r == 1) {
        std::u16string name;
        ctx_.trains.depots.name(depot, -track, name);
        ctx_.messages.warning(398, subjectText(ctx_.dialogs.texts().text(kTextMoved), name));
      }
    }
    DepotTrack* dt = ctx_.trains.depots.track(depot, track);
    // If the track no longer exists, the dialog closes as cancelled and nothing is marked changed.
    if (!dt) {
      c.end(2);
      return;
    }
    // The direction is stored as one bit of the cell's pair.
    dt->direction = kPairs[pair_][v.second ? 1 : 0];
    dt->speed = v.speed;
    // Only the bits of the check boxes: any other bits read from a file
    // stay as they were.
    uint32_t shown = 0;
    for (uint32_t bit : kDepotOptionBits) shown |= bit;
    dt->options = (dt->options & ~shown) | v.options;
    // done is what runNewDepotTrack and runEditDepotTrack return, so it is set only on this path.
    done = true;
    changed(ctx_);
    c.end(1);
  }

  DepotDialogContext& ctx_;
  uint16_t depot_;
  int track_, x_, y_, level_, pair_;
};

class RenameDialog : public DialogProcedure {
 public:
  RenameDialog(DepotDialogContext& ctx, uint16_t id) : ctx_(ctx), id_(id) {}
  bool done = false;
  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    const Depot* d = ctx_.trains.depots.byId(id_);
    c.setCaption(format(u"%s: %s", t.text(kTextRenameCaption), d ? d->name : std::u16string()));
    c.setText(230, t.text(kTextNewName));
    setStandardButtons(c, t);
    c.setTextLimit(kCtlDepNewName, static_cast<int>(kDepotNameMax) + 4);
    // The field starts with the current name, with room for a few characters beyond kDepotNameMax
    // before readDepotName checks it.
    c.setText(kCtlDepNewName, d ? d->name : std::u16string());
    c.focus(kCtlDepNewName);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      const std::u16string name = readDepotName(ctx_, c.text(kCtlDepNewName));
      if (name.empty()) {
        c.focus(kCtlDepNewName);
        return;
      }
      const int r = ctx_.trains.depots.rename(id_, name);
      // A name already in use keeps the dialog open on the field. Any other nonzero result closes
      // it as cancelled without a change.
      if (r == 2) {
        ctx_.messages.error(394, subjectText(ctx_.dialogs.texts().text(kTextNameUsed), name));
        c.focus(kCtlDepNewName);
        return;
      }
      if (r == 0) {
        done = true;
        changed(ctx_);
      }
      c.end(r == 0 ? 1 : 2);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpDepotRename);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpDepotRename; }

 private:
  DepotDialogContext& ctx_;
  uint16_t id_;
};

// Entry data of a list row: depot id and track number.
int64_t rowData(uint16_t depot, int track) { return (static_cast<int64_t>(depot) << 8) | track; }

class ListDialog : public DialogProcedure {
 public:
  explicit ListDialog(DepotDialogContext& ctx) : ctx_(ctx) {}

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    for (int i = 0; i < 4; ++i) c.setText(kCtlDepNew + i, t.text(static_cast<uint32_t>(kTextListButtons + i)));
    c.setText(kCtlCancel, t.text(kTextClose));
    c.setText(kCtlHelp, t.text(kTextHelp));
    c.setText(kCtlDepHeader, t.text(kTextHeader));
    c.setFont(kCtlDepList, DialogFont::Fixed);
    c.setFont(kCtlDepHeader, DialogFont::Fixed);
    // Nothing is selected yet, so the first row gets the selection.
    refill(c, 0, 0);
    c.focus(kCtlDepList);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    uint16_t depot = 0;
    int track = 0;
    const bool any = selected(c, depot, track);
    switch (id) {
      case kCtlDepList:
        // Code 1 only updates the buttons; code 2 opens the editor for the selected row.
        if (code == 1) enable(c);
        if (code == 2 && any && runEditDepotTrack(ctx_, depot, track)) refill(c, depot, track);
        break;
      case kCtlDepNew:
        if (runNewDepotTrack(ctx_)) {
          int x = 0, y = 0, level = 0;
          // The newly made track lies on the cursor cell, so its ids are looked up there and its
          // row gets the selection.
          if (ctx_.cursor && ctx_.cursor(x, y, level)) ctx_.trains.depots.at(x, y, level, depot, track);
          refill(c, depot, track);
        }
        break;
      case kCtlDepEdit:
        if (any && runEditDepotTrack(ctx_, depot, track)) refill(c, depot, track);
        break;
      case kCtlDepRename:
        if (any && runRenameDepot(ctx_, depot)) refill(c, depot, track);
        break;
      case kCtlDepDelete: remove(c); break;
      case kCtlCancel: c.end(2); break;
      case kCtlHelp:
        if (ctx_.help) ctx_.help(kHelpDepotList);
        break;
      default: break;
    }
  }
  bool onKey(DialogControls& c, int message, int key) override {
    if (message == kMessageKey && key == 0x2E) {  // Delete
      remove(c);
      return true;
    }
    return false;
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpDepotList; }

 private:
  bool selected(DialogControls& c, uint16_t& depot, int& track) const {
    const int sel = c.selection(kCtlDepList);
    if (sel < 0 || sel >= c.entryCount(kCtlDepList)) return false;
    const int64_t data = c.entryData(kCtlDepList, sel);
    depot = static_cast<uint16_t>(data >> 8);
    track = static_cast<int>(data & 0xFF);
    return true;
  }
  // Selects the row of the track, else the row at the old place.
  void refill(DialogControls& c, uint16_t depot, int track) {
    const int old = c.selection(kCtlDepList);
    c.setCaption(
        format(ctx_.dialogs.texts().text(kTextListTitle), static_cast<unsigned>(ctx_.trains.depots.trackCount())));
    c.clearEntries(kCtlDepList);
    int select = -1;
    for (const Depot& d : ctx_.trains.depots.depots())
      for (const DepotTrack& t : d.tracks) {
        const int i = c.addEntry(kCtlDepList, depotListRow(ctx_, d, t), rowData(d.id, t.number));
        if (d.id == depot && t.number == track) select = i;
      }
    const int n = c.entryCount(kCtlDepList);
    // Without the wanted row, the old index is kept within the new list. For example, old 5 with 3
    // rows gives 2, and old -1 gives 0.
    if (select < 0) select = std::clamp(old, 0, std::max(n - 1, 0));
    // An empty list selects nothing, so enable() then disables edit, rename and delete.
    if (n) c.select(kCtlDepList, select);
    enable(c);
  }
  void enable(DialogControls& c) {
    uint16_t depot = 0;
    int track = 0;
    const bool any = selected(c, depot, track);
    for (int id : {kCtlDepEdit, kCtlDepRename, kCtlDepDelete}) c.setEnabled(id, any);
  }
  void remove(DialogControls& c) {
    uint16_t depot = 0;
    int track = 0;
    // refill(0, 0) matches no row, so the selection stays at the old index, clamped to the shorter
    // list.
    if (selected(c, depot, track) && deleteDepotTrackChecked(ctx_, depot, track)) refill(c, 0, 0);
  }

  DepotDialogContext& ctx_;
};

}  // namespace

std::u16string depotListRow(const DepotDialogContext& ctx, const Depot& d, const DepotTrack& t) {
  const TextSource& texts = ctx.dialogs.texts();
  std::u16string name;
  ctx.trains.depots.name(d.id, t.number, name);
  std::u16string options;
  // One letter per option bit in kDepotOptionBits order, or '-' when the bit is clear.
  for (int i = 0; i < 7; ++i) options += (t.options & kDepotOptionBits[i]) ? u"VLGCTWP"[i] : u'-';
  const std::u16string speed = t.speed ? ctx.time.decimal_text(t.speed, 3) : std::u16string(u"---");
  // Fixed-width columns line up under the header row in the fixed font. A speed of 0 shows as
  // "---".
  return format(u"%-19s %-4s %5d %5d %+d %-10s %8s %s", name, d.shortName, t.x, t.y, t.level,
                directionName(texts, t.direction), speed, options);
}

void runDepotList(DepotDialogContext& ctx) {
  ensure(ctx.dialogs, kDepotListDialog, makeList);
  ListDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kDepotListDialog, &d);
}

bool runNewDepotTrack(DepotDialogContext& ctx) {
  int x = 0, y = 0, level = 0;
  // The checks run in order: a cursor cell, a depot symbol on it, then no track there yet. Each
  // failure shows its own message and opens no dialog.
  if (!ctx.cursor || !ctx.cursor(x, y, level)) {
    ctx.messages.error(390, kTextNoCursor);
    return false;
  }
  const int pair = pairOfCell(ctx.trains, x, y, level);
  if (pair < 0) {
    ctx.messages.error(390, kTextNoSymbol);
    return false;
  }
  uint16_t id = 0;
  int number = 0;
  if (ctx.trains.depots.at(x, y, level, id, number)) {
    ctx.messages.error(391, kTextHasTrack);
    return false;
  }
  ensure(ctx.dialogs, kDepotTrackDialog, makeTrack);
  TrackDialog d(ctx, 0, 0, x, y, level, pair);
  ctx.dialogs.run(DialogOwner::Default, kDepotTrackDialog, &d);
  return d.done;
}

bool runEditDepotTrack(DepotDialogContext& ctx, uint16_t depot, int track) {
  const DepotTrack* t = ctx.trains.depots.track(depot, track);
  if (!t) return false;
  ensure(ctx.dialogs, kDepotTrackDialog, makeTrack);
  // When the cell no longer holds a depot symbol, the pair is taken from the stored direction.
  const int cellPair = pairOfCell(ctx.trains, t->x, t->y, t->level);
  TrackDialog d(ctx, depot, track, t->x, t->y, t->level, cellPair >= 0 ? cellPair : pairOfDirection(t->direction));
  ctx.dialogs.run(DialogOwner::Default, kDepotTrackDialog, &d);
  return d.done;
}

bool runRenameDepot(DepotDialogContext& ctx, uint16_t depot) {
  if (!ctx.trains.depots.byId(depot)) return false;
  ensure(ctx.dialogs, kDepotRenameDialog, makeRename);
  RenameDialog d(ctx, depot);
  ctx.dialogs.run(DialogOwner::Default, kDepotRenameDialog, &d);
  return d.done;
}

bool deleteDepotTrackChecked(DepotDialogContext& ctx, uint16_t depot, int track) {
  std::u16string name;
  // The name is fetched before deleting, while the track still exists, for the refusal message.
  ctx.trains.depots.name(depot, -track, name);
  const int r = ctx.trains.deleteDepotTrack(depot, track);
  if (r == 0) {
    changed(ctx);
    return true;
  }
  // Results 2 to 5 map to texts kTextRefused to kTextRefused + 3. Any other failure returns false
  // without a message.
  if (r >= 2 && r <= 5)
    ctx.messages.error(393, subjectText(ctx.dialogs.texts().text(static_cast<uint32_t>(kTextRefused + r - 2)), name));
  return false;
}

}  // namespace velk
