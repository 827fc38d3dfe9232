/*
 * Fills a dialog's controls from a descriptor, copies the user's input back into it, steps values
 * in edit fields by keys and spin controls, and paints symbol items. fillDialog runs when the
 * dialog opens: it sets texts, fonts and enabled states, loads list and combo entries, clamps
 * chooser values, and only then sets spin ranges, because those ranges read the clamped chooser.
 * readBackDialog runs on close and writes into the caller's buffers and the items' inline values.
 * Spins 290..329 step the field whose control is 150 lower, and spin 340 steps the first chooser
 * item, whose current entry paintSymbolItems draws.
 */
#include "frame/dialogs/dialog_fill.h"

#include <algorithm>

#include "base/strings.h"
#include "frame/dialogs/colour_scheme.h"

namespace velk {

namespace {

// Only one spin steps a chooser, so only the first chooser item in the descriptor is ever stepped
// or given this spin's range.
constexpr int kChooserSpin = 340;
// Text number of the escape definition; display and read-back both fetch it, so both directions
// use the same form.
constexpr uint32_t kEscapeDefinition = 8300;

// Text number 0 means no text and never reaches the source.
std::u16string textOrEmpty(const TextSource& texts, uint32_t n) { return n ? texts.text(n) : std::u16string(); }

// Keeps at most bufferLength - 1 characters, because bufferLength counts the terminator: 13 keeps
// 12, and 0 or a negative length keeps nothing.
std::u16string cut(const std::u16string& s, int32_t bufferLength) {
  size_t limit = bufferLength > 0 ? static_cast<size_t>(bufferLength - 1) : 0;
  return s.size() > limit ? s.substr(0, limit) : s;
}

// Skips characters with codes 1..32, so blanks and control characters go, but a NUL stops the
// trim: u"  \t7" becomes u"7".
std::u16string trimLeading(const std::u16string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] >= 1 && s[i] <= 32) ++i;
  return s.substr(i);
}

struct Button {
  int control;
  uint32_t text;
};

// Control number and caption text of a button item; any type not listed falls to Help (100, 8104),
// so callers pass only types 6..13.
Button buttonOf(uint8_t type) {
  switch (type) {
    case kItemOk: return {1, 8100};
    case kItemOkAlt:
    case kItemOkAltDisabled: return {1, 8107};
    case kItemCancel: return {2, 8101};
    case kItemButton8: return {8, 8105};
    case kItemYes: return {6, 8102};
    case kItemNo: return {7, 8103};
    default: return {100, 8104};
  }
}

DialogItem* chooserItem(Descriptor& d) {
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i].type == kItemChooser) return &d[i];
  return nullptr;
}

// Each existing spin 290..329 gets the range spinRange builds from its paired field (which may be
// null) and the counts, with its position at the minimum; an empty range also disables the spin.
void setSpins(DialogControls& c, Descriptor& d, const FillContext& ctx) {
  for (int spin = 290; spin <= 329; ++spin) {
    if (!c.has(spin)) continue;
    StepRange r = spinRange(d.find(spin - 150), ctx.counts);
    c.setSpinRange(spin, static_cast<int>(r.min), static_cast<int>(r.max), static_cast<int>(r.min));
    if (r.empty()) c.setEnabled(spin, false);
  }
  if (!c.has(kChooserSpin)) return;
  if (DialogItem* ch = chooserItem(d)) {
    // A count of 0 gives the range 0..-1, and the spin is disabled as well.
    c.setSpinRange(kChooserSpin, 0, ch->count - 1, ch->current);
    if (ch->count <= 0) c.setEnabled(kChooserSpin, false);
  } else if (const DialogItem* other = d.find(kChooserSpin)) {
    // Another item carries its bounds in its symbol word: minimum, maximum
    // and position, one byte each from the low end.
    uint32_t w = other->symbol;
    // For example, w = 0x00050A01 gives minimum 1, maximum 10 and position 5.
    c.setSpinRange(kChooserSpin, w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF);
  } else {
    // Without any item for control 340, the spin falls back to 0..100 at 0.
    c.setSpinRange(kChooserSpin, 0, 100, 0);
  }
}

}  // namespace

// Walks the items up to the first end type. If there are several headers, the last one's focus
// control wins, and the spins are set only after the whole walk.
int fillDialog(DialogControls& c, Descriptor& d, const FillContext& ctx) {
  const TextSource& texts = ctx.texts;
  int focus = -1;
  size_t n = d.size();
  for (size_t i = 0; i < n; ++i) {
    DialogItem& it = d[i];
    switch (it.type) {
      case kItemHeader:
      case kItemHeaderLiteral:
        c.setCaption(it.type == kItemHeader ? textOrEmpty(texts, it.text)
                                            : (it.literal ? *it.literal : std::u16string()));
        focus = it.focus;
        break;
      case kItemLabel:
      case kItemLabelLiteral:
      case kItemLabelPlain:
      case kItemLabelDisabled:
        c.setText(it.control, it.type == kItemLabelLiteral ? (it.literal ? *it.literal : std::u16string())
                                                           : textOrEmpty(texts, it.text));
        // Only types 2 and 3 get the dialog font; types 4 and 5 keep the font the control already
        // has.
        if (it.type <= kItemLabelLiteral) c.setFont(it.control, DialogFont::Dialog);
        if (it.type == kItemLabelDisabled) c.setEnabled(it.control, false);
        break;
      case kItemOk:
      case kItemOkAlt:
      case kItemOkAltDisabled:
      case kItemCancel:
      case kItemButton8:
      case kItemYes:
      case kItemNo:
      case kItemHelp: {
        Button b = buttonOf(it.type);
        c.setText(b.control, texts.text(b.text));
        c.setFont(b.control, DialogFont::Dialog);
        if (it.type == kItemOkAltDisabled) c.setEnabled(b.control, false);
        break;
      }
      case kItemChooser:
        // Clamps current into 0..count-1: with count 5, current 9 becomes 4 and -2 becomes 0; with
        // count 0 or less it is 0.
        if (it.count <= 0 || it.current < 0)
          it.current = 0;
        else if (it.current >= it.count)
          it.current = it.count - 1;
        // A page step outside 1..count-1 becomes 1: count 5 with pageStep 10 gives 1, and count 1
        // always gives 1.
        if (it.pageStep < 1 || it.pageStep > it.count - 1) it.pageStep = 1;
        break;
      case kItemList:
        // The disabled flag and the font apply before the font-only exit, so a font-only list
        // keeps whatever entries it already has.
        if (it.flags & kListDisabled) c.setEnabled(it.control, false);
        c.setFont(it.control, DialogFont::Dialog);
        if (it.flags & kListFontOnly) break;
        c.clearEntries(it.control);
        if (!it.strings) break;
        // Sorts the caller's vector itself and keeps equal strings in their order, so the caller's
        // indices match the list box's order.
        if (it.flags & kListSorted)
          std::stable_sort(it.strings->begin(), it.strings->end(),
                           [](const std::u16string& a, const std::u16string& b) {
                             return compareText(a, b, kSkipBlanks | kIgnoreCase) < 0;
                           });
        for (const std::u16string& s : *it.strings)
          if (c.addEntry(it.control, s) < 0) break;
        break;
      case kItemEdit: {
        c.setFont(it.control, (it.flags & kEditFixedFont) ? DialogFont::Fixed : DialogFont::Proportional);
        // Trims, then escapes, then cuts. Escaping can lengthen the text, so the final cut keeps
        // it within the text limit set next.
        std::u16string shown = it.buffer ? *it.buffer : std::u16string();
        if (it.flags & kEditTrimLeading) shown = trimLeading(shown);
        if (it.flags & kEditEscaped)
          shown =
              escapeForDisplay(shown, texts.text(kEscapeDefinition), static_cast<size_t>(std::max(it.bufferLength, 0)));
        shown = cut(shown, it.bufferLength);
        c.setTextLimit(it.control, std::max(it.bufferLength - 1, 0));
        c.setText(it.control, shown);
        if (it.flags & kEditDisabled) c.setEnabled(it.control, false);
        break;
      }
      case kItemCombo: {
        if (it.flags & kComboDisabled) c.setEnabled(it.control, false);
        bool symbols = it.flags & kComboSymbols;
        if (!symbols) c.setFont(it.control, DialogFont::Dialog);
        if (it.buffer) {
          c.setText(it.control, cut(*it.buffer, it.bufferLength));
          c.setTextLimit(it.control, std::max(it.bufferLength - 1, 0));
        }
        c.clearEntries(it.control);
        // Plain text combos add at most as many entries as there are strings; number and symbol
        // combos trust count against entries, or add nothing without entries.
        int count = it.count;
        if (!(it.flags & (kComboTextNumbers | kComboSymbols)))
          count = it.strings ? std::min<int>(count, static_cast<int>(it.strings->size())) : 0;
        else if (!it.entries)
          count = 0;
        for (int k = 0; k < count; ++k) {
          int added;
          if (symbols)
            added = c.addEntry(it.control, std::u16string(), it.entries[k]);
          else if (it.flags & kComboTextNumbers)
            added = c.addEntry(it.control, texts.text(it.entries[k]));
          else
            added = c.addEntry(it.control, (*it.strings)[k]);
          if (added < 0) break;  // the box refuses more entries
        }
        // Selects only an entry that was actually added, so -1 or an index past a refused entry
        // leaves nothing selected.
        if (it.current >= 0 && it.current < c.entryCount(it.control)) c.select(it.control, it.current);
        break;
      }
      case kItemRadio:
      case kItemCheck:
        // A radio button with text number 0 gets six blanks; a check box gets empty text.
        c.setText(it.control, it.text ? texts.text(it.text) : (it.type == kItemRadio ? u"      " : u""));
        c.setChecked(it.control, it.state & kStateChecked);
        if (it.state & kStateDisabled) c.setEnabled(it.control, false);
        break;
      default: break;
    }
  }
  setSpins(c, d, ctx);
  // Without a header, or with focus -1, nothing is focused.
  if (focus < 0) return 1;
  int target = focus;
  // A missing or disabled focus control hands focus to the next tab control; if there is none, the
  // original control is still focused.
  if (!c.has(target) || !c.enabled(target)) {
    int next = c.nextTabControl(target);
    if (next >= 0) target = next;
  }
  c.focus(target);
  const DialogItem* fi = d.find(target);
  // An edit field's whole text is selected, so typing replaces it.
  if (fi && fi->type == kItemEdit) c.selectAllText(target);
  return 0;
}

// Only edits, combos, radio buttons and check boxes are read. Controls that no longer exist leave
// their items unchanged, and edit text passes through trim, unescape and cut, the reverse of
// fillDialog.
void readBackDialog(DialogControls& c, Descriptor& d, const FillContext& ctx) {
  size_t n = d.size();
  for (size_t i = 0; i < n; ++i) {
    DialogItem& it = d[i];
    switch (it.type) {
      case kItemEdit: {
        if (!it.buffer || !c.has(it.control)) break;
        std::u16string t = c.text(it.control);
        if (it.flags & kEditTrimLeading) t = trimLeading(t);
        if (it.flags & kEditEscaped) t = unescapeFromDisplay(t, ctx.texts.text(kEscapeDefinition));
        *it.buffer = cut(t, it.bufferLength);
        break;
      }
      case kItemCombo:
        if (!c.has(it.control)) break;
        if (it.buffer) *it.buffer = cut(c.text(it.control), it.bufferLength);
        it.current = c.selection(it.control);
        // Any negative selection is stored as -1.
        if (it.current < 0) it.current = -1;
        break;
      case kItemRadio:
      case kItemCheck:
        if (!c.has(it.control)) break;
        // Rebuilt from the control alone: a disabled, checked box gives 2 + 1 = 3.
        it.state = (c.enabled(it.control) ? 0 : kStateDisabled) + (c.checked(it.control) ? kStateChecked : 0);
        break;
      default: break;
    }
  }
}

// Acts only on the four step keys, in an enabled edit field 140..189 flagged kEditStepKinds.
// stepToken computes the new text and caret for the token at the caret, and false leaves the key
// to its normal handling.
bool stepFocusedValue(DialogControls& c, Descriptor& d, int key, const FillContext& ctx) {
  if (key != kKeyUp && key != kKeyDown && key != kKeyPageUp && key != kKeyPageDown) return false;
  int field = c.focused();
  if (field < 140 || field > 189) return false;
  const DialogItem* it = d.find(field);
  if (!it || it->type != kItemEdit || !(it->flags & kEditStepKinds) || !c.enabled(field)) return false;
  std::optional<SteppedText> s =
      stepToken(c.text(field), c.caretPosition(field), key, it->stepKind1, it->stepKind2, ctx.counts);
  if (!s) return true;  // a steppable field at the end of its range: the key is still used up
  c.setText(field, s->text);
  c.setCaretPosition(field, s->caret);
  return true;
}

// Field spins turn the scroll code into a step key, focus the paired field and reuse
// stepFocusedValue. Focus moves even when the field cannot step, and the thumb code 4 is ignored.
void scrollSpin(DialogControls& c, Descriptor& d, int spin, int code, int position, const FillContext& ctx) {
  if (spin >= 290 && spin <= 329) {
    int key = 0;
    switch (code) {
      case 0: key = kKeyUp; break;
      case 1: key = kKeyDown; break;
      case 2:
      case 6: key = kKeyPageUp; break;
      case 3:
      case 7: key = kKeyPageDown; break;
      default: return;
    }
    c.focus(spin - 150);
    stepFocusedValue(c, d, key, ctx);
    return;
  }
  if (spin != kChooserSpin) return;
  DialogItem* ch = chooserItem(d);
  if (!ch || ch->count <= 0) return;
  int last = ch->count - 1;
  int cur = ch->current;
  int page = ch->pageStep < 1 ? 1 : ch->pageStep;
  switch (code) {
    case 0: cur = std::max(cur - 1, 0); break;
    case 1: cur = std::min(cur + 1, last); break;
    // Page up at the first entry wraps to the last, and page down at the last wraps to 0. With 10
    // entries and page 3, entry 2 goes to 0 and entry 0 goes to 9.
    case 2: cur = cur == 0 ? last : std::max(cur - page, 0); break;
    case 3: cur = cur == last ? 0 : std::min(cur + page, last); break;
    case 4: cur = std::clamp(position, 0, last); break;
    case 6: cur = 0; break;
    case 7: cur = last; break;
    default: return;
  }
  // Stores the new entry, repaints the chooser and its label, and moves the spin to the same
  // position.
  ch->current = cur;
  c.repaint(ch->control);
  if (ch->linkedLabel) c.repaint(ch->linkedLabel);
  c.setSpinRange(kChooserSpin, 0, last, cur);
}

namespace {

void fill(PaintRequest& r, uint32_t argb) {
  if (r.pixels) std::fill(r.pixels->begin(), r.pixels->end(), argb);
}

// Draws a one-pixel border into a row-major buffer of width * height pixels; anything smaller than
// 2 x 2 is left alone.
void frame(PaintRequest& r, uint32_t argb) {
  if (!r.pixels || r.width < 2 || r.height < 2) return;
  for (int x = 0; x < r.width; ++x) {
    (*r.pixels)[x] = argb;
    (*r.pixels)[static_cast<size_t>(r.height - 1) * r.width + x] = argb;
  }
  for (int y = 0; y < r.height; ++y) {
    (*r.pixels)[static_cast<size_t>(y) * r.width] = argb;
    (*r.pixels)[static_cast<size_t>(y) * r.width + r.width - 1] = argb;
  }
}

// Forces full alpha and keeps the low 24 bits.
uint32_t opaque(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFFFFFF); }

}  // namespace

// Entries of owner-drawn symbol combos (controls 600..639) return true once filled, or false if
// the item is not a symbol combo. Otherwise the client area (control -1) draws every type-17 item,
// and any other control draws its first symbol or chooser item.
bool paintSymbolItems(PaintRequest& request, const Descriptor& d, const FillContext& ctx) {
  if (request.control >= 600 && request.control <= 639 && request.entry >= 0) {
    const DialogItem* it = d.find(request.control);
    if (!it || it->type != kItemCombo || !(it->flags & kComboSymbols)) return false;
    // White, unless the painter gives the selection colour or the lookup gives colour 11 (edit
    // part) or 18 (list).
    uint32_t back = 0xFFFFFFu;
    if (request.selected && ctx.painter)
      back = ctx.painter->selectionColour();
    else if (ctx.colours)
      back = ctx.colours->colour(request.editPart ? 11 : 18);
    fill(request, opaque(back));
    uint32_t v = static_cast<uint32_t>(request.data);
    // For example, v = 1 gives paired 2 and bits 0x103, while v = 2 gives paired 1 and bits 0x203.
    uint32_t paired = (v & 0x55) ? v * 2 : v / 2;
    if (ctx.painter) {
      // A centred square at most 16 pixels wide that fits the entry: for 30 x 20 pixels it is 16
      // at (7, 2).
      int size = std::min({16, request.width, request.height});
      ctx.painter->paintOverviewSquare(request, (request.width - size) / 2, (request.height - size) / 2, size,
                                       v | paired | (v << 8));
    }
    if (request.focusFrame) frame(request, 0xFF000000u);
    return true;
  }
  bool painted = false;
  for (size_t i = 0; i < d.size(); ++i) {
    const DialogItem& it = d[i];
    if (request.control < 0 && it.type == kItemPaint) {
      if (!ctx.painter) continue;
      // Item positions are in dialog units and are scaled to pixels by the request's unit sizes.
      int x = static_cast<int>(it.x * request.unitX), y = static_cast<int>(it.y * request.unitY);
      ctx.painter->paintSymbol(request, x, y, it.symbol, 0, it.flags, 0);
      painted = true;
    } else if (request.control >= 0 && it.control == request.control &&
               (it.type == kItemSymbol || it.type == kItemSymbolRaised || it.type == kItemChooser)) {
      uint32_t word = it.symbol;
      int state = it.state;
      if (it.type == kItemChooser) {
        // A chooser without entries is not drawn.
        if (!it.entries || it.count <= 0) return false;
        // The clamp keeps the index inside entries even when fillDialog has not yet run. Entry
        // 0x00020105 gives word 0x0105 and state 2.
        uint32_t e = it.entries[std::clamp(it.current, 0, it.count - 1)];
        word = e & 0xFFFF;
        state = static_cast<int>(e >> 16);
      }
      if (ctx.colours && (it.flags & kPaintBackground)) fill(request, opaque(ctx.colours->colour(0)));
      if (ctx.painter)
        ctx.painter->paintSymbol(request, 0, 0, word, state, it.flags, it.type == kItemSymbol ? 0 : it.heightOffset);
      if (it.flags & kPaintFramed) frame(request, 0xFF000000u);
      return true;
    }
  }
  return painted;
}

}  // namespace velk
