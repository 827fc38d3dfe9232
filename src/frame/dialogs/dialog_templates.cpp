/*
 * Builds and stores dialog templates by number. TemplateBuilder collects the controls of one
 * DialogTemplate through chained calls and hands out a copy with build(). DialogTemplates keeps a
 * map from template number to template that starts with the two message-box layouts. A later add
 * under an existing number replaces that entry.
 */
#include "frame/dialogs/dialog_templates.h"

namespace velk {

TemplateBuilder::TemplateBuilder(int number, int width, int height) {
  t_.number = number;
  t_.width = width;
  t_.height = height;
}

TemplateBuilder& TemplateBuilder::control(ControlKind kind, int id, int x, int y, int width, int height, uint32_t style,
                                          std::u16string text) {
  // Controls are appended in call order, and the builder returns itself so the calls chain.
  t_.controls.push_back({id, kind, x, y, width, height, style, std::move(text)});
  return *this;
}

namespace {

// The message boxes: an icon, the message (growing with its text), and a
// bottom row of buttons. Captions and texts are filled from the descriptor.
DialogTemplate noticeTemplate() {
  return TemplateBuilder(1, 250, 66)
      .icon(kMessageIconControl, 10, 10)
      .label(kMessageTextControl, 40, 12, 200, 16, kStyleGrow | kStyleNoPrefix)
      .button(100, 10, 44, 50, 14, kStyleButtonRow)
      .defaultButton(1, 190, 44, 50, 14, kStyleButtonRow)
      .build();
}

DialogTemplate questionTemplate() {
  return TemplateBuilder(2, 250, 66)
      .icon(kMessageIconControl, 10, 10)
      .label(kMessageTextControl, 40, 12, 200, 16, kStyleGrow | kStyleNoPrefix)
      .button(100, 10, 44, 50, 14, kStyleButtonRow)
      .defaultButton(6, 82, 44, 50, 14, kStyleButtonRow)
      .button(7, 136, 44, 50, 14, kStyleButtonRow)
      .button(2, 190, 44, 50, 14, kStyleButtonRow)
      .build();
}

}  // namespace

// Templates 1 and 2 always exist, because messageBox relies on them.
DialogTemplates::DialogTemplates() {
  add(noticeTemplate());
  add(questionTemplate());
}

// Any template already stored under this number is replaced, so a module can redefine templates 1
// and 2 as well.
void DialogTemplates::add(DialogTemplate t) {
  int n = t.number;
  templates_[n] = std::move(t);
}

const DialogTemplate* DialogTemplates::find(int number) const {
  auto it = templates_.find(number);
  // The pointer goes into the map, so a later add under the same number changes what it refers to.
  return it == templates_.end() ? nullptr : &it->second;
}

}  // namespace velk
