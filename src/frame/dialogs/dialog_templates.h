// Dialog templates as data: which controls a dialog has, where, in which tab
// order. Each dialog of the program has a number; modules register theirs in
// the registry that the dialog framework owns.
//
// Positions and sizes are dialog units (a quarter of the average character
// width, an eighth of the line height), so a template keeps its proportions
// with any font. A readable way to write one:
//   TemplateBuilder(31, 200, 96)
//       .label(190, 8, 10, 60, 10).edit(140, 72, 8, 120, 12)
//       .okButton(1).cancelButton(2).helpButton(100)
//       .build();
#pragma once
#include <map>

#include "frame/platform/dialog_host.h"

namespace velk {

class TemplateBuilder {
 public:
  TemplateBuilder(int number, int width, int height);

  TemplateBuilder& control(ControlKind kind, int id, int x, int y, int width, int height, uint32_t style = 0,
                           std::u16string text = {});
  TemplateBuilder& label(int id, int x, int y, int width, int height, uint32_t style = 0) {
    return control(ControlKind::Label, id, x, y, width, height, style);
  }
  TemplateBuilder& frame(int id, int x, int y, int width, int height) {
    return control(ControlKind::Frame, id, x, y, width, height);
  }
  TemplateBuilder& button(int id, int x, int y, int width = 50, int height = 14, uint32_t style = 0) {
    return control(ControlKind::Button, id, x, y, width, height, style);
  }
  TemplateBuilder& defaultButton(int id, int x, int y, int width = 50, int height = 14, uint32_t style = 0) {
    return control(ControlKind::DefaultButton, id, x, y, width, height, style);
  }
  TemplateBuilder& edit(int id, int x, int y, int width, int height = 12, uint32_t style = 0) {
    return control(ControlKind::Edit, id, x, y, width, height, style);
  }
  TemplateBuilder& listBox(int id, int x, int y, int width, int height, uint32_t style = 0) {
    return control(ControlKind::ListBox, id, x, y, width, height, style);
  }
  TemplateBuilder& comboBox(int id, int x, int y, int width, int height = 12, uint32_t style = 0) {
    return control(ControlKind::ComboBox, id, x, y, width, height, style);
  }
  TemplateBuilder& dropList(int id, int x, int y, int width, int height = 12, uint32_t style = 0) {
    return control(ControlKind::DropList, id, x, y, width, height, style);
  }
  TemplateBuilder& checkBox(int id, int x, int y, int width, int height = 10) {
    return control(ControlKind::CheckBox, id, x, y, width, height);
  }
  // The first radio button of each group passes kStyleGroupStart.
  TemplateBuilder& radioButton(int id, int x, int y, int width, int height = 10, uint32_t style = 0) {
    return control(ControlKind::RadioButton, id, x, y, width, height, style);
  }
  TemplateBuilder& spin(int id, int x, int y, int width = 10, int height = 12, uint32_t style = 0) {
    return control(ControlKind::Spin, id, x, y, width, height, style);
  }
  TemplateBuilder& picture(int id, int x, int y, int width, int height) {
    return control(ControlKind::Picture, id, x, y, width, height);
  }
  TemplateBuilder& icon(int id, int x, int y, int width = 22, int height = 22) {
    return control(ControlKind::Icon, id, x, y, width, height);
  }

  DialogTemplate build() const { return t_; }

 private:
  DialogTemplate t_;
};

// Control numbers of the message-box templates.
enum : int { kMessageTextControl = 1000, kMessageIconControl = 1001 };

class DialogTemplates {
 public:
  // Starts with the standard templates 1 (notice: OK and Help) and 2
  // (question: Yes, No, Cancel and Help).
  DialogTemplates();

  // Adds or replaces the template of its number.
  void add(DialogTemplate t);
  const DialogTemplate* find(int number) const;

 private:
  std::map<int, DialogTemplate> templates_;
};

}  // namespace velk
