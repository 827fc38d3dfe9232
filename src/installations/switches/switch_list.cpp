/*
 * Builds and runs two dialogs over the switch store. The first lists every switch element, lets
 * the user edit the chosen one and put the edit window's cursor on it. The second searches for the
 * next switch of a chosen control type. Each dialog template is made on first use and kept in the
 * framework. The list stores each row's place in ctx.switches.elements() as entry data and refills
 * after every edit. The search dialog works on a copy of the caller's settings, which is written
 * back only on OK before runCellSearch walks the switches through findSwitchOfType.
 */
#include "installations/switches/switch_list.h"

#include <algorithm>

#include "base/format.h"
#include "frame/dialogs/dialog_fields.h"

namespace velk {

namespace {

// Ids of the standard OK, Cancel and Help buttons; in the list, Cancel is relabelled as the Close
// button.
constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104, kTextClose = 19764;
// Names of the control types (15050 + type) and of the directions (19800 +
// the place of the direction bit).
constexpr uint32_t kTextTypeNames = 15050;
constexpr uint32_t kTextDirections = 19800;
// Kinds of switch cells of the list export.
constexpr int kTextTwoWay = 15081, kTextCrossingPart = 15082, kTextThreeWay = 15084;
// The list.
constexpr int kTextSwitchListCaption = 15160;  // "%u" switches
constexpr int kTextSwitchListEdit = 15161;
constexpr int kTextSwitchListGoTo = 15162;
constexpr int kTextSwitchListHeading = 15163;
// The search.
constexpr int kCaptionSwitchSearch = 15164;
constexpr int kTextSwitchSearchType = 15165;
constexpr int kTextSwitchNotFound = 15166;
constexpr int kTextSwitchNotFoundAfter = 15167;
// The start choice of the edit menu's searches.
constexpr int kTextSearchStart = 18576, kTextSearchFromStart = 18577, kTextSearchFromCursor = 18578;

// The control types the search drop list offers, in this order. Each row's entry data is the type
// itself, so onCommand reads the type back from the data rather than from the row number.
constexpr int kSearchTypes[] = {kSwitchManual,   kSwitchFixed1, kSwitchFixed2,   kSwitchFixed3,
                                kSwitchCounting, kSwitchRandom, kSwitchCategory, kSwitchSignalState,
                                kSwitchRules1,   kSwitchRules2, kSwitchRules3};

// Adds a template only when the framework has none under that number, so later runs reuse the
// first one.
void ensure(DialogFramework& fw, int number, DialogTemplate (*make)()) {
  if (!fw.templates().find(number)) fw.templates().add(make());
}

// A fixed-font heading above a fixed-font list box, so the padded columns of switchListRow line
// up, with the Edit and Go-to buttons below the list.
DialogTemplate makeList() {
  DialogTemplate t{kSwitchListDialog, 470, 250, u"", {}};
  t.controls.push_back(dialogControl(ControlKind::Label, kCtlSwListHeading, 10, 6, 450, 10, kStyleFixedFont));
  t.controls.push_back(dialogControl(ControlKind::ListBox, kCtlSwListRows, 8, 18, 454, 180, kStyleFixedFont));
  t.controls.push_back(dialogControl(ControlKind::Button, kCtlSwListEdit, 8, 204, 86, 14));
  t.controls.push_back(dialogControl(ControlKind::Button, kCtlSwListGoTo, 100, 204, 86, 14));
  addButtonRow(t, false);
  return t;
}

// The label 190 and the frame 192 have no named ids and are filled by number in onInit. The two
// radio buttons form one group that starts at the from-start button.
DialogTemplate makeSearch() {
  TemplateBuilder b(kSwitchTypeSearchDialog, 260, 108);
  b.label(190, 8, 10, 80, 10)
      .dropList(kCtlSwFindType, 92, 8, 160, 140)
      .frame(192, 8, 26, 244, 40)
      .radioButton(kCtlSwFindFromStart, 14, 38, 230, 10, kStyleGroupStart)
      .radioButton(kCtlSwFindFromCursor, 14, 50, 230);
  addDialogButtons(b, 260, 108);
  return b.build();
}

// A text of the language file without the line break that ends it there.
std::u16string trimmed(std::u16string s) {
  while (!s.empty() && (s.back() == u'\n' || s.back() == u'\r' || s.back() == u' ')) s.pop_back();
  return s;
}

// A type that validSwitchType rejects shows the text at kTextTypeNames itself.
std::u16string typeName(const TextSource& t, int type) {
  return trimmed(t.text(kTextTypeNames + static_cast<uint32_t>(validSwitchType(type) ? type : 0)));
}

// Only a single bit among the low eight has a text. Zero, several bits or a higher bit give "-".
// Example: bit 0x08 is 1u << 3, so the text is kTextDirections + 3.
std::u16string directionName(const TextSource& t, uint32_t bit) {
  for (uint32_t code = 0; code < 8; ++code)
    if (bit == (1u << code)) return t.text(kTextDirections + code);
  return u"-";
}

// Copied out of an element before an edit, so refill can find the same element again by value
// after the list has changed.
struct SwitchKey {
  int x = 0, y = 0, level = 0, index = 0;
};

class SwitchListDialog : public DialogProcedure {
 public:
  SwitchListDialog(SwitchDialogContext& ctx, const std::function<bool(int, int, int)>& goTo) : ctx_(ctx), goTo_(goTo) {}
  // Set when a Go-to put the cursor on a switch; runSwitchList returns it once the dialog has
  // closed.
  bool wentTo = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setText(kCtlSwListHeading, t.text(kTextSwitchListHeading));
    c.setText(kCtlSwListEdit, t.text(kTextSwitchListEdit));
    c.setText(kCtlSwListGoTo, t.text(kTextSwitchListGoTo));
    c.setText(kCtlCancel, t.text(kTextClose));
    c.setText(kCtlHelp, t.text(kTextHelp));
    c.setFont(kCtlSwListRows, DialogFont::Fixed);
    c.setFont(kCtlSwListHeading, DialogFont::Fixed);
    // With no key to keep, the selection comes from clamping the list box's current one, so the
    // first row is chosen when none was selected.
    refill(c, nullptr);
    c.focus(kCtlSwListRows);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    const SwitchElement* e = selected(c);
    switch (id) {
      case kCtlSwListRows:
        // Notification code 2 from the list box goes to the switch, the same as the Go-to button.
        if (code == 2 && e) goTo(c, *e);
        break;
      case kCtlSwListEdit:
        if (e) edit(c, *e);
        break;
      case kCtlSwListGoTo:
        if (e) goTo(c, *e);
        break;
      // Closing leaves wentTo false.
      case kCtlCancel: c.end(2); break;
      case kCtlHelp:
        if (ctx_.help) ctx_.help(kHelpSwitchList);
        break;
      default: break;
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSwitchList; }

 private:
  // Rows carry their place in the switch list; the list is read again
  // after every edit, so the place is always current.
  const SwitchElement* selected(DialogControls& c) const {
    const int sel = c.selection(kCtlSwListRows);
    if (sel < 0 || sel >= c.entryCount(kCtlSwListRows)) return nullptr;
    const auto& list = ctx_.switches.elements();
    // The stored place is checked against the current size, so a row that no longer has an element
    // yields null instead of indexing out of range.
    const int64_t at = c.entryData(kCtlSwListRows, sel);
    return at >= 0 && static_cast<size_t>(at) < list.size() ? list[static_cast<size_t>(at)].get() : nullptr;
  }
  // Rebuilds the caption count and all rows from the current list. The row whose element matches
  // keep is selected; otherwise the old row number is clamped to 0..n-1. Example: old selection 7
  // after the list shrank to 5 rows selects row 4. With no rows nothing is selected, and Edit and
  // Go-to are disabled.
  void refill(DialogControls& c, const SwitchKey* keep) {
    const int old = c.selection(kCtlSwListRows);
    const TextSource& t = ctx_.dialogs.texts();
    const auto& list = ctx_.switches.elements();
    c.setCaption(format(t.text(kTextSwitchListCaption), static_cast<unsigned>(list.size())));
    c.clearEntries(kCtlSwListRows);
    int select = -1;
    for (size_t i = 0; i < list.size(); ++i) {
      const SwitchElement& e = *list[i];
      const int row = c.addEntry(kCtlSwListRows, switchListRow(t, e), static_cast<int64_t>(i));
      // All four fields must match, because a crossing cell holds several elements at the same
      // position.
      if (keep && e.x == keep->x && e.y == keep->y && e.level == keep->level && e.index == keep->index) select = row;
    }
    const int n = c.entryCount(kCtlSwListRows);
    if (select < 0) select = std::clamp(old, 0, std::max(n - 1, 0));
    if (n) c.select(kCtlSwListRows, select);
    c.setEnabled(kCtlSwListEdit, n > 0);
    c.setEnabled(kCtlSwListGoTo, n > 0);
  }
  void edit(DialogControls& c, const SwitchElement& e) {
    // A new number moves the switch in the list: the selection follows its cell.
    const SwitchKey key{e.x, e.y, e.level, e.index};
    // The result is ignored: the list is refilled whether or not anything changed.
    runEditSwitch(ctx_, key.x, key.y, key.level, key.index);
    refill(c, &key);
  }
  void goTo(DialogControls& c, const SwitchElement& e) {
    // The dialog closes only when the callback reports that it placed the cursor. With no
    // callback, or a false answer, the list stays open.
    if (goTo_ && goTo_(e.x, e.y, e.level)) {
      wentTo = true;
      c.end(1);
    }
  }

  SwitchDialogContext& ctx_;
  const std::function<bool(int, int, int)>& goTo_;
};

// Edits the SwitchSearchSettings it is given in place; accepted tells the caller whether OK ended
// the dialog.
class SwitchSearchDialog : public DialogProcedure {
 public:
  SwitchSearchDialog(SwitchDialogContext& ctx, SwitchSearchSettings& s) : ctx_(ctx), s_(s) {}
  bool accepted = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(kCaptionSwitchSearch));
    c.setText(190, t.text(kTextSwitchSearchType));
    c.setText(192, t.text(kTextSearchStart));
    c.setText(kCtlSwFindFromStart, t.text(kTextSearchFromStart));
    c.setText(kCtlSwFindFromCursor, t.text(kTextSearchFromCursor));
    c.setText(kCtlOk, t.text(kTextOk));
    c.setText(kCtlCancel, t.text(kTextCancel));
    c.setText(kCtlHelp, t.text(kTextHelp));
    int i = 0;
    for (int type : kSearchTypes) {
      c.addEntry(kCtlSwFindType, typeName(t, type), type);
      // Selects the row of the stored type. A type not in kSearchTypes leaves no selection, which
      // is handled just below.
      if (type == s_.type) c.select(kCtlSwFindType, i);
      ++i;
    }
    if (c.selection(kCtlSwFindType) < 0) c.select(kCtlSwFindType, 0);
    c.setChecked(s_.fromCursor ? kCtlSwFindFromCursor : kCtlSwFindFromStart, true);
    c.focus(kCtlSwFindType);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      const int sel = c.selection(kCtlSwFindType);
      // With no selection the search falls back to manual switches.
      s_.type = sel >= 0 ? static_cast<int>(c.entryData(kCtlSwFindType, sel)) : kSwitchManual;
      s_.fromCursor = c.checked(kCtlSwFindFromCursor);
      accepted = true;
      c.end(1);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpSwitchTypeSearch);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSwitchTypeSearch; }

 private:
  SwitchDialogContext& ctx_;
  SwitchSearchSettings& s_;
};

}  // namespace

// Sub-element indexes 1..4 show as the letters a..d after the number, and index 0 shows a space.
// Any index of 1 or more is labelled a crossing part; otherwise threeWay() chooses between the
// three-way and two-way labels. Example: number 12 with index 2 starts the row as "    12b".
std::u16string switchListRow(const TextSource& t, const SwitchElement& e) {
  const char16_t sub = e.index >= 1 && e.index <= 4 ? static_cast<char16_t>(u'a' + e.index - 1) : u' ';
  const int kindText = e.index >= 1 ? kTextCrossingPart : e.threeWay() ? kTextThreeWay : kTextTwoWay;
  std::u16string row = format(u"%6i%c %-32s %5i,%5i,%+i %-26s ", e.number, sub, typeName(t, e.type), e.x, e.y, e.level,
                              trimmed(t.text(static_cast<uint32_t>(kindText))));
  // Each leg is named by its direction bit; a third exit is appended only for three-way switches.
  row += directionName(t, e.entry) + u" > " + directionName(t, e.exits[0]) + u" / " + directionName(t, e.exits[1]);
  if (e.threeWay()) row += u" / " + directionName(t, e.exits[2]);
  return row;
}

// Returns false when the position and index hold no element. Types with settings open their
// settings dialog; manual and fixed types go to runNewSwitch, which is given no index.
bool runEditSwitch(SwitchDialogContext& ctx, int x, int y, int level, int index) {
  const SwitchElement* e = ctx.switches.find(x, y, level, index);
  if (!e) return false;
  // A cancelled settings dialog leaves the switch as it is.
  if (switchTypeHasSettings(e->type)) return runSwitchSettings(ctx, x, y, level, index);
  return runNewSwitch(ctx, x, y, level);
}

bool runSwitchList(SwitchDialogContext& ctx, const std::function<bool(int, int, int)>& goTo) {
  ensure(ctx.dialogs, kSwitchListDialog, makeList);
  SwitchListDialog d(ctx, goTo);
  ctx.dialogs.run(DialogOwner::Default, kSwitchListDialog, &d);
  return d.wentTo;
}

// nextCellInOrder walks the list positions, testing each element's type and mapping it to its
// cell. All sub-elements of a crossing map to the same cell position.
std::optional<CellPosition> findSwitchOfType(const Switches& s, int type, const std::optional<CellPosition>& after) {
  const auto& list = s.elements();
  return nextCellInOrder(
      list.size(), [&](size_t i) { return list[i]->type == type; },
      [&](size_t i) {
        return CellPosition{list[i]->x, list[i]->y, list[i]->level};
      },
      after);
}

std::optional<CellPosition> runSwitchTypeSearch(SwitchDialogContext& ctx, SwitchSearchSettings& settings,
                                                const CellPosition& cursor) {
  ensure(ctx.dialogs, kSwitchTypeSearchDialog, makeSearch);
  // The dialog works on this copy, so a cancelled dialog leaves the caller's settings untouched.
  SwitchSearchSettings chosen = settings;
  SwitchSearchDialog d(ctx, chosen);
  ctx.dialogs.run(DialogOwner::Default, kSwitchTypeSearchDialog, &d);
  if (!d.accepted) return std::nullopt;
  settings = chosen;
  // Searches from the cursor or from the start, as chosen. The three numbers passed here are the
  // message and texts that runCellSearch uses when nothing is found at all, or nothing after the
  // cursor.
  const std::optional<CellPosition> hit = runCellSearch(
      ctx.messages, {kMessageNoSwitchOfType, kTextSwitchNotFound, kTextSwitchNotFoundAfter}, chosen.fromCursor, cursor,
      [&](const std::optional<CellPosition>& after) { return findSwitchOfType(ctx.switches, chosen.type, after); });
  if (hit) settings.fromCursor = true;
  return hit;
}

}  // namespace velk
