/*
 * Two dialogs over the signal elements. The first is a list that can open the element dialog or
 * move the edit window's cursor to an element; the second is a search by name and kind. Templates
 * are built in code and registered only when the framework lacks them. Each dialog object lives
 * for one synchronous run, and the caller reads its public result flag afterwards. The list stores
 * each element's number as row data and looks the element up again for every command. The search
 * dialog edits a copy of the settings, and that copy is handed to the shared cell search, which
 * calls findSignalElement once per step.
 */
#include "installations/signals/element_list.h"

#include <algorithm>

#include "base/format.h"
#include "base/strings.h"
#include "frame/dialogs/dialog_fields.h"
#include "installations/signals/signal_texts.h"

namespace velk {

namespace {

// These control ids are the OK, Cancel and Help buttons, as the texts set on them in onInit show.
constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104, kTextClose = 19764;
// Kind names of the list export.
constexpr int kTextNoKind = 14091, kTextContact = 14092, kTextCrossing = 14093, kTextMain = 14094, kTextDistant = 14095,
              kTextCombined = 14096;
// The list.
constexpr int kTextElementListCaption = 22090;  // "%u" elements
constexpr int kTextElementListEdit = 22091;
constexpr int kTextElementListGoTo = 22092;
constexpr int kTextAspectGo = 22093, kTextAspectCaution = 22094, kTextAspectStop = 22095;
constexpr int kTextElementListHeading = 22096;
// The search.
constexpr int kCaptionElementSearch = 22097;
constexpr int kTextElementSearchName = 22098;
constexpr int kTextElementSearchKind = 22099;
constexpr int kTextElementSearchAnyKind = 22100;
constexpr int kTextElementNotFound = 22101;
constexpr int kTextElementNotFoundAfter = 22102;
// The start choice of the edit menu's searches.
constexpr int kTextSearchStart = 18576, kTextSearchFromStart = 18577, kTextSearchFromCursor = 18578;

// make() runs only when the template is missing, so each template is built at most once per
// framework.
void ensure(DialogFramework& fw, int number, DialogTemplate (*make)()) {
  if (!fw.templates().find(number)) fw.templates().add(make());
}

DialogTemplate makeList() {
  DialogTemplate t{kSignalElementListDialog, 470, 250, u"", {}};
  // Heading and rows both use the fixed font, so the padded columns of signalElementRow line up
  // under the heading.
  t.controls.push_back(dialogControl(ControlKind::Label, kCtlElemListHeading, 10, 6, 450, 10, kStyleFixedFont));
  t.controls.push_back(dialogControl(ControlKind::ListBox, kCtlElemListRows, 8, 18, 454, 180, kStyleFixedFont));
  t.controls.push_back(dialogControl(ControlKind::Button, kCtlElemListEdit, 8, 204, 86, 14));
  t.controls.push_back(dialogControl(ControlKind::Button, kCtlElemListGoTo, 100, 204, 86, 14));
  addButtonRow(t, false);
  return t;
}

DialogTemplate makeSearch() {
  // Ids 190 to 192 are the two labels and the frame. onInit gives them their texts.
  // kStyleGroupStart makes the two radio buttons one group.
  TemplateBuilder b(kSignalElementSearchDialog, 240, 124);
  b.label(190, 8, 10, 100, 10)
      .edit(kCtlElemFindName, 112, 8, 120)
      .label(191, 8, 26, 100, 10)
      .dropList(kCtlElemFindKind, 112, 24, 120, 90)
      .frame(192, 8, 42, 224, 40)
      .radioButton(kCtlElemFindFromStart, 14, 54, 210, 10, kStyleGroupStart)
      .radioButton(kCtlElemFindFromCursor, 14, 66, 210);
  addDialogButtons(b, 240, 124);
  return b.build();
}

// Any kind outside the five listed, including none, shows the no-kind text.
std::u16string kindName(const TextSource& t, SignalKind kind) {
  switch (kind) {
    case kSignalMain: return t.text(kTextMain);
    case kSignalDistant: return t.text(kTextDistant);
    case kSignalCombined: return t.text(kTextCombined);
    case kSignalCrossing: return t.text(kTextCrossing);
    case kSignalContact: return t.text(kTextContact);
    default: return t.text(kTextNoKind);
  }
}

// The aspect comes from the cell's symbol word, not from the element. A symbol whose group maps to
// no aspect class gets the no-kind text.
std::u16string aspectName(const TextSource& t, uint16_t word) {
  switch (aspectOfGroup(signalGroup(word))) {
    case AspectClass::Go: return t.text(kTextAspectGo);
    case AspectClass::Caution: return t.text(kTextAspectCaution);
    case AspectClass::Stop: return t.text(kTextAspectStop);
    default: return t.text(kTextNoKind);
  }
}

// goTo_ is held by reference. This is sound because the dialog runs to its end inside
// runSignalElementList, while the caller's function still exists.
class ElementListDialog : public DialogProcedure {
 public:
  ElementListDialog(SignalDialogContext& ctx, const std::function<bool(int, int, int)>& goTo)
      : ctx_(ctx), goTo_(goTo) {}
  bool wentTo = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setText(kCtlElemListHeading, t.text(kTextElementListHeading));
    c.setText(kCtlElemListEdit, t.text(kTextElementListEdit));
    c.setText(kCtlElemListGoTo, t.text(kTextElementListGoTo));
    c.setText(kCtlCancel, t.text(kTextClose));
    c.setText(kCtlHelp, t.text(kTextHelp));
    c.setFont(kCtlElemListRows, DialogFont::Fixed);
    c.setFont(kCtlElemListHeading, DialogFont::Fixed);
    refill(c, 0);
    c.focus(kCtlElemListRows);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    // The selection is resolved once, before the switch, for every command. Each action is skipped
    // when no element is selected.
    const SignalElement* e = selected(c);
    switch (id) {
      case kCtlElemListRows:
        // Notification code 2 from the rows acts like the Go-to button.
        if (code == 2 && e) goTo(c, *e);
        break;
      case kCtlElemListEdit:
        if (e) edit(c, *e);
        break;
      case kCtlElemListGoTo:
        if (e) goTo(c, *e);
        break;
      case kCtlCancel: c.end(2); break;
      case kCtlHelp:
        if (ctx_.help) ctx_.help(kHelpSignalElementList);
        break;
      default: break;
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSignalElementList; }

 private:
  // The element is found anew from the row's stored number, so no element pointer is kept across
  // refills. A row whose element has gone yields null.
  const SignalElement* selected(DialogControls& c) const {
    const int sel = c.selection(kCtlElemListRows);
    if (sel < 0 || sel >= c.entryCount(kCtlElemListRows)) return nullptr;
    return ctx_.signals.element(static_cast<uint32_t>(c.entryData(kCtlElemListRows, sel)));
  }
  // With keep 0, or a number that no longer exists, the old row index is kept, clamped to the new
  // count. For example, old row 5 with 3 rows left selects row 2. An empty list selects nothing
  // and disables Edit and Go-to.
  void refill(DialogControls& c, uint32_t keep) {
    const int old = c.selection(kCtlElemListRows);
    const TextSource& t = ctx_.dialogs.texts();
    const auto& list = ctx_.signals.elements();
    c.setCaption(format(t.text(kTextElementListCaption), static_cast<unsigned>(list.size())));
    c.clearEntries(kCtlElemListRows);
    int select = -1;
    for (const auto& e : list) {
      const int row = c.addEntry(kCtlElemListRows, signalElementRow(t, ctx_.signals, *e), e->number);
      if (e->number == keep) select = row;
    }
    const int n = c.entryCount(kCtlElemListRows);
    if (select < 0) select = std::clamp(old, 0, std::max(n - 1, 0));
    if (n) c.select(kCtlElemListRows, select);
    c.setEnabled(kCtlElemListEdit, n > 0);
    c.setEnabled(kCtlElemListGoTo, n > 0);
  }
  void edit(DialogControls& c, const SignalElement& e) {
    // The dialog may rename the element and so move it in the list: the
    // selection follows it by number.
    const uint32_t number = e.number;
    runSignalElement(ctx_, e.x, e.y, e.level);
    refill(c, number);
  }
  void goTo(DialogControls& c, const SignalElement& e) {
    // Without a callback, or when it returns false (no edit window), the list stays open.
    if (goTo_ && goTo_(e.x, e.y, e.level)) {
      wentTo = true;
      c.end(1);
    }
  }

  SignalDialogContext& ctx_;
  const std::function<bool(int, int, int)>& goTo_;
};

class ElementSearchDialog : public DialogProcedure {
 public:
  ElementSearchDialog(SignalDialogContext& ctx, ElementSearchSettings& s) : ctx_(ctx), s_(s) {}
  // accepted is set only on OK. The settings object is written only at that point.
  bool accepted = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(t.text(kCaptionElementSearch));
    c.setText(190, t.text(kTextElementSearchName));
    c.setText(191, t.text(kTextElementSearchKind));
    c.setText(192, t.text(kTextSearchStart));
    c.setText(kCtlElemFindFromStart, t.text(kTextSearchFromStart));
    c.setText(kCtlElemFindFromCursor, t.text(kTextSearchFromCursor));
    c.setText(kCtlOk, t.text(kTextOk));
    c.setText(kCtlCancel, t.text(kTextCancel));
    c.setText(kCtlHelp, t.text(kTextHelp));
    c.setText(kCtlElemFindName, s_.name);
    c.setTextLimit(kCtlElemFindName, static_cast<int>(kSignalNameMax));
    // The first entry stands for any kind and gets its own text instead of a kind name. Its entry
    // data becomes s_.kind on OK.
    const SignalKind kinds[6] = {kSignalNone,     kSignalMain,     kSignalDistant,
                                 kSignalCombined, kSignalCrossing, kSignalContact};
    for (int i = 0; i < 6; ++i) {
      const std::u16string name = i == 0 ? t.text(kTextElementSearchAnyKind) : kindName(t, kinds[i]);
      c.addEntry(kCtlElemFindKind, name, kinds[i]);
      if (kinds[i] == s_.kind) c.select(kCtlElemFindKind, i);
    }
    // A stored kind that is not among the six falls back to the first entry.
    if (c.selection(kCtlElemFindKind) < 0) c.select(kCtlElemFindKind, 0);
    c.setChecked(s_.fromCursor ? kCtlElemFindFromCursor : kCtlElemFindFromStart, true);
    c.focus(kCtlElemFindName);
    c.selectAllText(kCtlElemFindName);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk) {
      std::u16string name = c.text(kCtlElemFindName);
      // Spaces are trimmed from both ends before the name is cut to kSignalNameMax. A name made
      // only of spaces becomes empty, and an empty name matches every element.
      const size_t first = name.find_first_not_of(u' ');
      name = first == std::u16string::npos ? std::u16string()
                                           : name.substr(first, name.find_last_not_of(u' ') - first + 1);
      s_.name = name.substr(0, kSignalNameMax);
      const int sel = c.selection(kCtlElemFindKind);
      // With no selection the kind is 0, which matches every kind.
      s_.kind = sel >= 0 ? static_cast<int>(c.entryData(kCtlElemFindKind, sel)) : 0;
      s_.fromCursor = c.checked(kCtlElemFindFromCursor);
      accepted = true;
      c.end(1);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(kHelpSignalElementSearch);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSignalElementSearch; }

 private:
  SignalDialogContext& ctx_;
  ElementSearchSettings& s_;
};

}  // namespace

std::u16string signalElementRow(const TextSource& t, const Signals& s, const SignalElement& e) {
  const uint16_t word = s.world().grid.symbol(e.x, e.y, e.level);
  // Columns are padded to fixed widths for the fixed font. The position prints as x,y with the
  // level signed, so x 12, y 7, level 0 gives "   12,    7,+0".
  std::u16string row = format(u"%-20s %-21s %5i,%5i,%+i %-8s ", e.name, kindName(t, e.kind), e.x, e.y, e.level,
                              e.kind == kSignalContact ? t.text(kTextNoKind) : aspectName(t, word));
  row += expressionText(s, e.expression);
  if (e.kind == kSignalDistant || e.kind == kSignalCombined) {
    // A link of 0, or one that names no element any more, shows the no-kind text after ">".
    const SignalElement* linked = e.link ? s.element(e.link) : nullptr;
    row += u" > " + (linked ? linked->name : t.text(kTextNoKind));
  }
  return row;
}

bool runSignalElementList(SignalDialogContext& ctx, const std::function<bool(int, int, int)>& goTo) {
  ensure(ctx.dialogs, kSignalElementListDialog, makeList);
  ElementListDialog d(ctx, goTo);
  ctx.dialogs.run(DialogOwner::Default, kSignalElementListDialog, &d);
  return d.wentTo;
}

std::optional<CellPosition> findSignalElement(const Signals& s, const ElementSearchSettings& settings,
                                              const std::optional<CellPosition>& after) {
  const auto& list = s.elements();
  return nextCellInOrder(
      list.size(),
      [&](size_t i) {
        const SignalElement& e = *list[i];
        // A kind of 0 lets every kind through. The name test is a case-insensitive search for the
        // text anywhere in the element name.
        if (settings.kind && e.kind != settings.kind) return false;
        return settings.name.empty() || searchText(e.name, settings.name, kIgnoreCase) >= 0;
      },
      [&](size_t i) {
        // A match is reported by its cell position, so the search continues from cells rather than
        // from list indexes.
        return CellPosition{list[i]->x, list[i]->y, list[i]->level};
      },
      after);
}

std::optional<CellPosition> runSignalElementSearch(SignalDialogContext& ctx, ElementSearchSettings& settings,
                                                   const CellPosition& cursor) {
  ensure(ctx.dialogs, kSignalElementSearchDialog, makeSearch);
  // The dialog works on a copy, so Cancel leaves the caller's settings untouched. On OK the copy
  // is stored even if the search then finds nothing.
  ElementSearchSettings chosen = settings;
  ElementSearchDialog d(ctx, chosen);
  ctx.dialogs.run(DialogOwner::Default, kSignalElementSearchDialog, &d);
  if (!d.accepted) return std::nullopt;
  settings = chosen;
  const std::optional<CellPosition> hit = runCellSearch(
      ctx.messages, {kMessageNoSignalElement, kTextElementNotFound, kTextElementNotFoundAfter}, chosen.fromCursor,
      cursor, [&](const std::optional<CellPosition>& after) { return findSignalElement(ctx.signals, chosen, after); });
  if (hit) settings.fromCursor = true;
  return hit;
}

}  // namespace velk
