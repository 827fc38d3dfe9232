/*
 * Shows the numeric-entry dialogs for area and track commands: line building, route conversion,
 * area buildings, symbol fill and area transfer. Each public function describes its dialog as a
 * FormLayout holding fields with ranges, check boxes and an optional rule across fields. runForm
 * builds a dialog template from that layout once per template number, then runs FormDialog over
 * it. FormDialog validates every field and writes the values back into the layout only when all
 * checks pass. The caller then turns the values into its parameter struct, and for the three
 * stored commands writes them back to the options.
 */
#include "program/commands/area_dialogs.h"

#include <string>
#include <vector>

#include "base/format.h"
#include "base/strings.h"
#include "frame/dialogs/dialog_fields.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextNumberExpected = 8006, kTextValueRange = 20100, kTextAreaRectangle = 20101;
// Captions: the menu items' texts.
constexpr int kCaptionLine = 1029, kCaptionConvert = 1039, kCaptionArea = 1030, kCaptionFill = 1031,
              kCaptionTransfer = 1032, kCaptionTransferLevels = 1040;
// Labels of the fields and check boxes.
constexpr int kTextLineWidth = 19870, kTextLineMode = 19871, kTextLineBend = 19872;
constexpr int kTextConvertFrom = 19873, kTextConvertTo = 19874, kTextConvertPlain = 19875,
              kTextConvertInstallations = 19876;
constexpr int kTextShares = 19877;  // 19877..19881: the five shares
constexpr int kTextAreaType = 19882, kTextAreaCount = 19883, kTextClumpWidth = 19884, kTextClumpHeight = 19885,
              kTextAreaLeft = 19886, kTextAreaTop = 19887, kTextAreaRight = 19888, kTextAreaBottom = 19889;
constexpr int kTextFillDigit = 19890, kTextFillLandscape = 19891;
constexpr int kTextTransferX = 19892, kTextTransferY = 19893, kTextTransferLevel = 19894;

// The range min..max is inclusive. value holds the initial number and, after OK, the number
// entered. A disabled field is shown but never parsed or range-checked, so its initial value
// passes through unchanged.
struct Field {
  int label;
  long min, max, value;
  bool enabled = true;
};
struct Check {
  int label;
  bool checked;
};
// A rule across the fields, checked after every field is in its range:
// 0 when the values fit, else the text of the refusal and the field to
// put the focus on.
struct CrossCheck {
  // field is an index into the form's fields, not a control id; refuse adds kCtlAreaField to it.
  std::function<int(const std::vector<long>& values, int& field)> check;
};

struct FormLayout {
  int templateNumber, caption, help;
  std::vector<Field> fields;
  std::vector<Check> checks;
  CrossCheck cross;
};

// The height grows with the content: 8, plus 16 per field, plus 14 per check box, plus 34 for the
// buttons. For example, the line dialog with 2 fields and 1 check gets 8+32+14+34 = 88, and the
// area dialog with 13 fields gets 250. Edits sit at x 212 with width 60, ending at 272, inside the
// width of 280.
DialogTemplate formTemplate(const FormLayout& f) {
  constexpr int w = 280;
  const int rows = static_cast<int>(f.fields.size()), checks = static_cast<int>(f.checks.size());
  const int h = 8 + 16 * rows + 14 * checks + 34;
  TemplateBuilder b(f.templateNumber, w, h);
  for (int i = 0; i < rows; ++i)
    b.label(kCtlAreaLabel + i, 8, 10 + 16 * i, 200, 10).edit(kCtlAreaField + i, 212, 8 + 16 * i, 60);
  for (int i = 0; i < checks; ++i) b.checkBox(kCtlAreaCheck + i, 8, 10 + 16 * rows + 14 * i, 264);
  addDialogButtons(b, w, h);
  return b.build();
}

class FormDialog : public DialogProcedure {
 public:
  // Keeps references only, so ctx and form must outlive the dialog; runForm ensures this by
  // keeping all three on its stack.
  FormDialog(AreaDialogContext& ctx, FormLayout& form) : ctx_(ctx), form_(form) {}
  bool accepted = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(captionFromMenuText(t.text(static_cast<uint32_t>(form_.caption))));
    c.setText(kCtlDialogOk, t.text(kTextOk));
    c.setText(kCtlDialogCancel, t.text(kTextCancel));
    c.setText(kCtlDialogHelp, t.text(kTextHelp));
    for (size_t i = 0; i < form_.fields.size(); ++i) {
      const Field& f = form_.fields[i];
      const int id = static_cast<int>(i);
      c.setText(kCtlAreaLabel + id, t.text(static_cast<uint32_t>(f.label)));
      c.setText(kCtlAreaField + id, format(u"%ld", f.value));
      c.setEnabled(kCtlAreaField + id, f.enabled);
    }
    for (size_t i = 0; i < form_.checks.size(); ++i) {
      const int id = static_cast<int>(i);
      c.setText(kCtlAreaCheck + id, t.text(static_cast<uint32_t>(form_.checks[i].label)));
      c.setChecked(kCtlAreaCheck + id, form_.checks[i].checked);
    }
    // The first field gets the focus; a form with only check boxes leaves the focus where the
    // controls put it.
    if (!form_.fields.empty()) c.focus(kCtlAreaField);
    return 0;
  }

  // Fields are checked in order, first parsing and then range, and the first failure stops the
  // check. Values are collected in a separate vector, so a refused OK leaves the form exactly as
  // it was.
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk) {
      std::vector<long> values;
      for (size_t i = 0; i < form_.fields.size(); ++i) {
        const Field& f = form_.fields[i];
        const int ctl = kCtlAreaField + static_cast<int>(i);
        long v = f.value;
        if (f.enabled) {
          if (!readWholeNumber(c.text(ctl), v)) return refuse(c, ctl, kErrorAreaNotANumber, kTextNumberExpected);
          if (v < f.min || v > f.max) return refuse(c, ctl, kErrorAreaRange, kTextValueRange);
        }
        values.push_back(v);
      }
      int field = 0;
      if (form_.cross.check) {
        // The rule across fields runs only after every field is a number within its range, so it
        // can index the values without further checks.
        if (const int text = form_.cross.check(values, field))
          return refuse(c, kCtlAreaField + field, kErrorAreaRange, text);
      }
      // This is the only place the form changes; after it, accepted and end(1) report success,
      // while Cancel ends with 2 and changes nothing.
      for (size_t i = 0; i < values.size(); ++i) form_.fields[i].value = values[i];
      for (size_t i = 0; i < form_.checks.size(); ++i)
        form_.checks[i].checked = c.checked(kCtlAreaCheck + static_cast<int>(i));
      accepted = true;
      c.end(1);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && ctx_.help) {
      ctx_.help(form_.help);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return form_.help; }

 private:
  // Shows the error, then focuses the faulty control and selects all its text, so typing replaces
  // the bad entry directly.
  void refuse(DialogControls& c, int control, int message, int text) {
    ctx_.messages.error(message, text);
    c.focus(control);
    c.selectAllText(control);
  }

  AreaDialogContext& ctx_;
  FormLayout& form_;
};

// Runs the form; true when OK took its values (they are in form then).
bool runForm(AreaDialogContext& ctx, FormLayout& form) {
  DialogTemplates& t = ctx.dialogs.templates();
  // Both transfer commands share one template (the level field is disabled
  // for the one without levels).
  if (!t.find(form.templateNumber)) t.add(formTemplate(form));
  FormDialog d(ctx, form);
  ctx.dialogs.run(DialogOwner::Default, form.templateNumber, &d);
  // Read after run returns, this is true only if OK passed every check.
  return d.accepted;
}

}  // namespace

// Starts from the stored "BauStrecke" text and writes it back only on OK, so a cancel keeps the
// earlier settings.
std::optional<LineParams> runLineBuildDialog(AreaDialogContext& ctx) {
  LineParams p;
  LineParams::parse(ctx.options.raw("BauStrecke"), p);
  FormLayout f{kLineBuildDialog,
               kCaptionLine,
               kHelpLineBuild,
               {{kTextLineWidth, 1, 9, p.width}, {kTextLineMode, 1, 25, p.mode}},
               {{kTextLineBend, p.bend != 0}},
               {}};
  if (!runForm(ctx, f)) return std::nullopt;
  // The bend check box becomes 1 or 0.
  p = LineParams{int(f.fields[0].value), int(f.fields[1].value), f.checks[0].checked ? 1 : 0};
  ctx.options.setRaw("BauStrecke", p.text());
  return p;
}

std::optional<ConvertParams> runConvertRouteDialog(AreaDialogContext& ctx) {
  ConvertParams p;
  ConvertParams::parse(ctx.options.raw("StrUmb"), p);
  FormLayout f{kConvertRouteDialog,
               kCaptionConvert,
               kHelpConvertRoute,
               {{kTextConvertFrom, 1, 14, p.from + 1}, {kTextConvertTo, 1, 14, p.to + 1}},
               {{kTextConvertPlain, (p.flags & kConvertPlain) != 0},
                {kTextConvertInstallations, (p.flags & kConvertInstallations) != 0}},
               {}};
  if (!runForm(ctx, f)) return std::nullopt;
  // Other bits of a stored flag word are kept as they were.
  int flags = p.flags & ~(kConvertPlain | kConvertInstallations);
  if (f.checks[0].checked) flags |= kConvertPlain;
  if (f.checks[1].checked) flags |= kConvertInstallations;
  p = ConvertParams{int(f.fields[0].value) - 1, int(f.fields[1].value) - 1, flags};
  ctx.options.setRaw("StrUmb", p.text());
  return p;
}

std::optional<AreaFillParams> runAreaBuildingDialog(AreaDialogContext& ctx,
                                                    const std::optional<std::array<int, 4>>& area) {
  AreaFillParams p;
  AreaFillParams::parse(ctx.options.raw("BauFlaeche"), p);
  // A marked area given by the caller overrides the stored corners.
  if (area) {
    p.x1 = (*area)[0];
    p.y1 = (*area)[1];
    p.x2 = (*area)[2];
    p.y2 = (*area)[3];
  }
  FormLayout f{kAreaBuildingDialog, kCaptionArea, kHelpAreaBuilding, {}, {}, {}};
  // The five share fields come first, at indices 0..4. The kAreaField* indices used below must
  // match this push order.
  for (int i = 0; i < 5; ++i) f.fields.push_back({kTextShares + i, 0, 64, p.shares[size_t(i)]});
  f.fields.push_back({kTextAreaType, 1, 10, p.type});
  f.fields.push_back({kTextAreaCount, 1, 5000, p.count});
  f.fields.push_back({kTextClumpWidth, 15, 30, p.clumpWidth});
  f.fields.push_back({kTextClumpHeight, 15, 30, p.clumpHeight});
  f.fields.push_back({kTextAreaLeft, 0, 32767, p.x1});
  f.fields.push_back({kTextAreaTop, 0, 32767, p.y1});
  f.fields.push_back({kTextAreaRight, 1, 32768, p.x2});
  f.fields.push_back({kTextAreaBottom, 1, 32768, p.y2});
  // The left edge must be strictly less than the right, and the top strictly less than the bottom.
  // For example, left 10 and right 10 is refused with the focus on the right field.
  f.cross.check = [](const std::vector<long>& v, int& field) {
    if (v[kAreaFieldLeft] >= v[kAreaFieldRight]) {
      field = kAreaFieldRight;
      return kTextAreaRectangle;
    }
    if (v[kAreaFieldTop] >= v[kAreaFieldBottom]) {
      field = kAreaFieldBottom;
      return kTextAreaRectangle;
    }
    return 0;
  };
  if (!runForm(ctx, f)) return std::nullopt;
  // q starts from defaults rather than from p, so every member the form does not set takes
  // AreaFillParams' default value.
  AreaFillParams q;
  for (size_t i = 0; i < 5; ++i) q.shares[i] = int(f.fields[i].value);
  q.type = int(f.fields[kAreaFieldType].value);
  q.count = int(f.fields[kAreaFieldCount].value);
  q.clumpWidth = int(f.fields[kAreaFieldWidth].value);
  q.clumpHeight = int(f.fields[kAreaFieldHeight].value);
  q.x1 = int(f.fields[kAreaFieldLeft].value);
  q.y1 = int(f.fields[kAreaFieldTop].value);
  q.x2 = int(f.fields[kAreaFieldRight].value);
  q.y2 = int(f.fields[kAreaFieldBottom].value);
  ctx.options.setRaw("BauFlaeche", q.text());
  return q;
}

// Nothing is read from or written to the options; the caller supplies the starting values and
// keeps the result.
std::optional<FillChoice> runFillSymbolDialog(AreaDialogContext& ctx, const FillChoice& initial) {
  FormLayout f{kFillSymbolDialog,
               kCaptionFill,
               kHelpFillSymbol,
               {{kTextFillDigit, 1, 9, initial.digit}},
               {{kTextFillLandscape, initial.replaceLandscape}},
               {}};
  if (!runForm(ctx, f)) return std::nullopt;
  return FillChoice{int(f.fields[0].value), f.checks[0].checked};
}

std::optional<TransferChoice> runAreaTransferDialog(AreaDialogContext& ctx, bool withLevels,
                                                    const TransferChoice& initial) {
  FormLayout f{kAreaTransferDialog,
               withLevels ? kCaptionTransferLevels : kCaptionTransfer,
               kHelpAreaTransfer,
               {{kTextTransferX, -32767, 32767, initial.dx},
                {kTextTransferY, -32767, 32767, initial.dy},
                {kTextTransferLevel, -4, 4, withLevels ? initial.dl : 0, withLevels}},
               {},
               {}};
  if (!runForm(ctx, f)) return std::nullopt;
  return TransferChoice{int(f.fields[0].value), int(f.fields[1].value), int(f.fields[2].value)};
}

}  // namespace velk
