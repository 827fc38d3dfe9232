/*
 * Builds and runs the two dialogs for a layout cell: one edits the text that starts at the cell
 * along with its text and background colours, and the other edits or deletes the cell's info
 * point. runTextDialog adds the text dialog's template on first use and then runs TextDialog in a
 * loop. Each pass either writes through LayoutTexts::writeFrom and stops, is cancelled, or hands
 * back a TextPreset so that the next pass opens one cell further left with the typed text. Colour
 * words move between the dialog fields and their stored form through colourField and
 * colourFromField, and textCopyLines and readPastedText give the clipboard form. runInfoDialog
 * runs InfoDialog once, which writes or removes through InfoPoints and reports a change through
 * the context's callback.
 */
#include "installations/texts/text_dialogs.h"

#include "base/format.h"
#include "base/text_lines.h"
#include "frame/dialogs/dialog_fields.h"
#include "layout/grid.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104, kTextNoMemory = 8005;
constexpr int kTextEdge = 18050;
constexpr int kTextCaption = 23200;  // "Text at %i,%i,%+i"
constexpr int kTextLabelText = 23201, kTextLabelColour = 23202, kTextLabelBack = 23203, kTextFixed = 23204;
constexpr int kTextLeft = 23205, kTextCopy = 23206, kTextPaste = 23207;
constexpr int kTextInfoCaption = 23208, kTextInfoLabel = 23209, kTextDelete = 23210;
constexpr int kTextBadColour = 23211, kTextNothingToPaste = 23212;
constexpr int kMessageNoMemory = 361, kMessageEdge = 364, kMessageBadColour = 371, kMessageNoPaste = 372;

// Gives the value of one hexadecimal digit in either case, or -1 for any other character; the
// callers treat -1 as a parse failure.
int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Strips only spaces and tabs at both ends; any other whitespace stays in place and then fails the
// digit checks.
std::u16string trimmed(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return std::u16string(s);
}

// "%x,%x": two hexadecimal numbers of up to eight digits.
std::optional<std::pair<uint32_t, uint32_t>> colourPair(std::u16string_view line) {
  // Splits at the first comma only, so a second comma stays in the second part and fails the digit
  // check. Example: " 1a , FF00 " gives 0x1A and 0xFF00.
  const size_t comma = line.find(u',');
  if (comma == std::u16string_view::npos) return std::nullopt;
  uint32_t v[2] = {0, 0};
  const std::u16string parts[2] = {trimmed(line.substr(0, comma)), trimmed(line.substr(comma + 1))};
  for (int k = 0; k < 2; ++k) {
    // The cap of eight digits keeps the shift-and-or below inside a 32-bit word.
    if (parts[k].empty() || parts[k].size() > 8) return std::nullopt;
    for (char16_t c : parts[k]) {
      const int d = hexDigit(c);
      if (d < 0) return std::nullopt;
      v[k] = (v[k] << 4) | static_cast<uint32_t>(d);
    }
  }
  return std::make_pair(v[0], v[1]);
}

// Lays out the text dialog in dialog units: the text field across the top, then the text-colour
// and background rows, each with its fixed check box, then the left, copy and paste buttons, and
// finally addButtonRow.
DialogTemplate makeTextDialog() {
  DialogTemplate t{kLayoutTextDialog, 330, 124, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, kCtlTextLabel, 8, 8, 314, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTextText, 8, 20, 314));
  // The two lower labels use the ids after kCtlTextLabel; onInit fills them through the same
  // offsets.
  c.push_back(dialogControl(ControlKind::Label, kCtlTextLabel + 1, 8, 42, 170, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTextColour, 180, 40, 50));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlTextColourFixed, 236, 41, 90, 10));
  c.push_back(dialogControl(ControlKind::Label, kCtlTextLabel + 2, 8, 60, 170, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlTextBack, 180, 58, 50));
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlTextBackFixed, 236, 59, 90, 10));
  c.push_back(dialogControl(ControlKind::Button, kCtlTextLeft, 8, 82, 100, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlTextCopy, 116, 82, 60, 14));
  c.push_back(dialogControl(ControlKind::Button, kCtlTextPaste, 182, 82, 60, 14));
  addButtonRow(t, true);
  return t;
}

DialogTemplate makeInfoDialog() {
  DialogTemplate t{kInfoDialog, 330, 200, u"", {}};
  auto& c = t.controls;
  c.push_back(dialogControl(ControlKind::Label, kCtlInfoLabel, 8, 8, 314, 10));
  c.push_back(dialogControl(ControlKind::Edit, kCtlInfoText, 8, 20, 314, 150, kStyleMultiline));
  addButtonRow(t, true);
  // Added after addButtonRow and placed from the template height, 20 units above its bottom edge.
  c.push_back(dialogControl(ControlKind::Button, kCtlInfoDelete, 120, t.height - 20, 60, 14));
  return t;
}

// Labels the OK, Cancel and Help buttons from the text source; both dialogs call it.
void buttonTexts(DialogControls& c, const TextSource& t) {
  c.setText(kCtlDialogOk, t.text(kTextOk));
  c.setText(kCtlDialogCancel, t.text(kTextCancel));
  c.setText(kCtlDialogHelp, t.text(kTextHelp));
}

// What the dialog shows when it opens again one cell to the left: the
// text and colours as they were typed, and the cells the old text covered
// from the new start.
struct TextPreset {
  std::u16string text;
  uint32_t textColour = kTextColourDefault, backColour = kTextColourDefault;
  int oldCells = 0;
};

// Runs one pass of the text dialog at a fixed cell. After the dialog ends the caller reads done
// and moveLeft: done means the layout was written, and moveLeft means preset holds what to show at
// x - 1.
class TextDialog : public DialogProcedure {
 public:
  TextDialog(TextDialogContext& ctx, int x, int y, int level, std::optional<TextPreset> preset)
      : preset(std::move(preset)), ctx_(ctx), x_(x), y_(y), level_(level) {}
  bool done = false;
  // Set by the left button: the dialog opens again at x - 1 with this.
  std::optional<TextPreset> preset;
  bool moveLeft = false;

  // Fills the fields from the preset when reopening after a move left, and from the layout
  // otherwise. Either way oldCells_ learns how many cells the existing text covers, which
  // writeFrom needs in order to blank what the new text no longer reaches.
  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    uint32_t tc = kTextColourDefault, bc = kTextColourDefault;
    std::u16string text;
    if (preset) {
      text = preset->text;
      tc = preset->textColour;
      bc = preset->backColour;
      oldCells_ = preset->oldCells;
    } else {
      // readFrom also returns the colours of the first cell; with no text at the cell both stay at
      // the default.
      text = ctx_.texts.readFrom(x_, y_, level_, oldCells_, tc, bc);
    }
    c.setCaption(format(t.text(kTextCaption), x_, y_, level_));
    c.setText(kCtlTextLabel, t.text(kTextLabelText));
    c.setText(kCtlTextLabel + 1, t.text(kTextLabelColour));
    c.setText(kCtlTextLabel + 2, t.text(kTextLabelBack));
    c.setText(kCtlTextColourFixed, t.text(kTextFixed));
    c.setText(kCtlTextBackFixed, t.text(kTextFixed));
    c.setText(kCtlTextLeft, t.text(kTextLeft));
    c.setText(kCtlTextCopy, t.text(kTextCopy));
    c.setText(kCtlTextPaste, t.text(kTextPaste));
    buttonTexts(c, t);
    // Limits typing to the same length that accept and the clipboard code cut to.
    c.setTextLimit(kCtlTextText, static_cast<int>(kCommandTextMax));
    // Column 0 has no cell to its left, so the button is disabled there; runTextDialog also stops
    // at x == 0.
    c.setEnabled(kCtlTextLeft, x_ > 0);
    c.setText(kCtlTextText, text);
    showColours(c, tc, bc);
    c.focus(kCtlTextText);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    // Only notification code 0 from a control is acted on.
    if (code != 0) return;
    switch (id) {
      // OK and the left button share the colour check in accept; only OK writes to the layout.
      case kCtlDialogOk: accept(c, false); break;
      case kCtlTextLeft: accept(c, true); break;
      // End code 2 leaves done and moveLeft false, so runTextDialog returns false.
      case kCtlDialogCancel: c.end(2); break;
      case kCtlDialogHelp:
        if (ctx_.help) ctx_.help(kHelpTextDialog);
        break;
      case kCtlTextCopy: copy(c); break;
      case kCtlTextPaste: paste(c); break;
      default: break;
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpTextDialog; }

 private:
  // Both rows go through colourField, which sets fixed for each colour in turn, so the flag is
  // read right after each call.
  void showColours(DialogControls& c, uint32_t tc, uint32_t bc) {
    bool fixed = false;
    c.setText(kCtlTextColour, colourField(tc, fixed));
    c.setChecked(kCtlTextColourFixed, fixed);
    c.setText(kCtlTextBack, colourField(bc, fixed));
    c.setChecked(kCtlTextBackFixed, fixed);
  }
  // The colours of the fields; a bad field shows 371 and keeps the focus.
  bool colours(DialogControls& c, uint32_t& tc, uint32_t& bc) {
    // The fixed check box counts only for a non-empty field, because an empty field always yields
    // the default word.
    const std::optional<uint32_t> t = colourFromField(c.text(kCtlTextColour), c.checked(kCtlTextColourFixed));
    const std::optional<uint32_t> b = colourFromField(c.text(kCtlTextBack), c.checked(kCtlTextBackFixed));
    if (!t || !b) {
      ctx_.messages.error(kMessageBadColour, kTextBadColour);
      // When both fields are bad, the focus goes to the text-colour field.
      c.focus(t ? kCtlTextBack : kCtlTextColour);
      return false;
    }
    tc = *t;
    bc = *b;
    return true;
  }
  void accept(DialogControls& c, bool left) {
    uint32_t tc = 0, bc = 0;
    if (!colours(c, tc, bc)) return;
    // Cut again here so that what is stored never exceeds kCommandTextMax, whatever the field
    // holds.
    const std::u16string text = c.text(kCtlTextText).substr(0, kCommandTextMax);
    if (left) {
      // Nothing is written yet: the text starts one cell further left.
      moveLeft = true;
      // Uses oldCells_ + 1 because the old text now starts one cell right of the new start.
      // Example: text read at x = 10 over 3 cells covers cells 10 to 12, which is 4 cells counted
      // from x = 9.
      preset = TextPreset{text, tc, bc, oldCells_ + 1};
      // The end code is the button id rather than 1 or 2; runTextDialog looks only at moveLeft.
      c.end(kCtlTextLeft);
      return;
    }
    // writeFrom writes the typed cells and then blanks the old cells the text no longer covers. It
    // returns 11 when memory runs out (as set shows) and 364 when the text ran past the last grid
    // column and was cut.
    const int r = ctx_.texts.writeFrom(x_, y_, level_, text, oldCells_, tc, bc);
    // Set before the result is checked, because writing cell by cell may already have changed some
    // cells even when 11 comes back.
    done = true;
    if (ctx_.changed) ctx_.changed();
    if (r == 11) {
      ctx_.messages.error(kMessageNoMemory, kTextNoMemory);
    } else if (r == 364) {
      ctx_.messages.warning(kMessageEdge, kTextEdge);
    }
    c.end(1);
  }
  // Copies the field's current text, not the stored one, with the colours as they would be saved;
  // a bad colour field stops the copy with the error shown by colours.
  void copy(DialogControls& c) {
    uint32_t tc = 0, bc = 0;
    if (!colours(c, tc, bc) || !ctx_.copy) return;
    ctx_.copy(textCopyLines(c.text(kCtlTextText), tc, bc));
  }
  void paste(DialogControls& c) {
    // A missing paste callback is treated the same as a clipboard that holds nothing usable.
    const std::optional<PastedText> p = ctx_.paste ? readPastedText(ctx_.paste(), ctx_.copyHeader) : std::nullopt;
    if (!p) {
      ctx_.messages.warning(kMessageNoPaste, kTextNothingToPaste);
      return;
    }
    c.setText(kCtlTextText, p->text);
    // The colours change only when the paste carried a readable colour line; otherwise the fields
    // keep what they show.
    if (p->colours) showColours(c, p->colours->first, p->colours->second);
    c.focus(kCtlTextText);
  }

  TextDialogContext& ctx_;
  int x_, y_, level_;
  // The number of cells the existing text covers from x_, taken from readFrom or from the preset
  // and passed to writeFrom as oldCells.
  int oldCells_ = 0;
};

// Runs one pass of the info dialog: OK stores the text, Delete removes the point, and done records
// whether either one changed the layout.
class InfoDialog : public DialogProcedure {
 public:
  InfoDialog(InfoDialogContext& ctx, int x, int y, int level) : ctx_(ctx), x_(x), y_(y), level_(level) {}
  bool done = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    const InfoPoint* p = ctx_.info.at(x_, y_, level_);
    c.setCaption(format(t.text(kTextInfoCaption), x_, y_, level_));
    c.setText(kCtlInfoLabel, t.text(kTextInfoLabel));
    c.setText(kCtlInfoDelete, t.text(kTextDelete));
    buttonTexts(c, t);
    c.setTextLimit(kCtlInfoText, static_cast<int>(kInfoTextMax));
    c.setText(kCtlInfoText, p ? p->text : std::u16string());
    // Delete is enabled only when the cell already has a point.
    c.setEnabled(kCtlInfoDelete, p != nullptr);
    c.focus(kCtlInfoText);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    if (code != 0) return;
    if (id == kCtlDialogOk) {
      // set stores the field text cut to kInfoTextMax, even when the field is empty.
      const int r = ctx_.info.set(x_, y_, level_, c.text(kCtlInfoText));
      // On the out-of-memory result the dialog stays open, so the typed text is kept.
      if (r == 11) {
        ctx_.messages.error(kMessageNoMemory, kTextNoMemory);
        return;
      }
      finish(c, r == 0, 1);
    } else if (id == kCtlInfoDelete) {
      // remove returns 0 only when a point was there to remove.
      finish(c, ctx_.info.remove(x_, y_, level_) == 0, kCtlInfoDelete);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(kHelpInfoDialog);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpInfoDialog; }

 private:
  // Once done is true it stays true; the changed callback fires only for a real change, and then
  // the dialog closes with the given code.
  void finish(DialogControls& c, bool changed, int code) {
    done = done || changed;
    if (changed && ctx_.changed) ctx_.changed();
    c.end(code);
  }

  InfoDialogContext& ctx_;
  int x_, y_, level_;
};

}  // namespace

// Example: 0x123456 with the fixed bit gives "123456" and fixed true, while the default word gives
// an empty string and fixed false. Bits above the low 24 are not shown; only the fixed bit comes
// back, through the check box.
std::u16string colourField(uint32_t colour, bool& fixed) {
  fixed = colour != kTextColourDefault && (colour & kTextColourFixed);
  if (colour == kTextColourDefault) return {};
  return format(u"%06X", colour & 0xFFFFFF);
}

// Reverses colourField: " 00ff80 " with fixed set gives 0x00FF80 | kTextColourFixed. Exactly six
// digits are required, so "FF80" is rejected rather than padded.
std::optional<uint32_t> colourFromField(std::u16string_view field, bool fixed) {
  const std::u16string f = trimmed(field);
  if (f.empty()) return kTextColourDefault;
  if (f.size() != 6) return std::nullopt;
  uint32_t v = 0;
  for (char16_t c : f) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return fixed ? v | kTextColourFixed : v;
}

// Produces the escaped text lines followed by one line with both colour words in hex. An empty
// text still gets one empty line, so the colour line comes second, which is where readPastedText
// looks for it.
std::vector<std::u16string> textCopyLines(std::u16string_view text, uint32_t tc, uint32_t bc) {
  std::vector<std::u16string> out = escapeTextLines(text.substr(0, kCommandTextMax));
  if (out.empty()) out.emplace_back();
  // Whole 32-bit words without padding, so the fixed bit and the default word survive the round
  // trip through colourPair.
  out.push_back(format(u"%x,%x", tc, bc));
  return out;
}

// Takes the lines by value because it removes the header from its own copy.
std::optional<PastedText> readPastedText(std::vector<std::u16string> lines, std::u16string_view header) {
  const bool typed = !lines.empty() && lines[0] == header;
  if (typed) lines.erase(lines.begin());
  // A copy of another type is no text.
  if (!typed && !lines.empty() && lines[0].rfind(u"KXVELK_COPY", 0) == 0) return std::nullopt;
  if (lines.empty()) return std::nullopt;
  PastedText p;
  // The copy's own line is escaped; plain text is taken as it is.
  p.text = typed ? unescapeText(lines[0]) : lines[0];
  if (p.text.size() > kCommandTextMax) p.text.resize(kCommandTextMax);
  // A second line that does not parse as two hex numbers leaves colours empty, and the text is
  // still pasted.
  if (lines.size() > 1) p.colours = colourPair(lines[1]);
  return p;
}

// Each pass builds a new TextDialog and only the preset carries over, so the next pass shows the
// typed text and colours instead of reading the layout at the new cell.
bool runTextDialog(TextDialogContext& ctx, int x, int y, int level) {
  if (!ctx.dialogs.templates().find(kLayoutTextDialog)) ctx.dialogs.templates().add(makeTextDialog());
  std::optional<TextPreset> preset;
  // A position outside the grid opens no dialog and returns false.
  while (inGridRange(x, y, level)) {
    TextDialog d(ctx, x, y, level, preset);
    ctx.dialogs.run(DialogOwner::Default, kLayoutTextDialog, &d);
    if (d.done) return true;
    // Cancel, or a move left requested at column 0, ends the loop with no change.
    if (!d.moveLeft || x == 0) return false;
    preset = d.preset;
    --x;
  }
  return false;
}

bool runInfoDialog(InfoDialogContext& ctx, int x, int y, int level) {
  if (!inGridRange(x, y, level)) return false;
  if (!ctx.dialogs.templates().find(kInfoDialog)) ctx.dialogs.templates().add(makeInfoDialog());
  InfoDialog d(ctx, x, y, level);
  ctx.dialogs.run(DialogOwner::Default, kInfoDialog, &d);
  // True only when OK stored the text or Delete removed a point.
  return d.done;
}

}  // namespace velk
