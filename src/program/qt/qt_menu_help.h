// F1 in an open menu: the menus close and the help of the menu opens
// (Shift+F1: the help index). Installed on every popup menu of the program.
#pragma once
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QObject>
#include <QTimer>
#include <functional>

namespace velk {

class MenuHelpKeys : public QObject {
 public:
  // help(true) asks for the help index, help(false) for the menu's topic.
  MenuHelpKeys(std::function<void(bool index)> help, QObject* parent) : QObject(parent), help_(std::move(help)) {}

  // Watches `menu` and every menu below it.
  void watch(QMenu* menu) {
    menu->installEventFilter(this);
    for (QAction* a : menu->actions())
      if (a->menu()) watch(a->menu());
  }

  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_F1) return false;
    const bool index = k->modifiers() & Qt::ShiftModifier;
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    // After the menu's own event loop has ended.
    auto help = help_;
    QTimer::singleShot(0, [help, index] { help(index); });
    return true;
  }

 private:
  std::function<void(bool)> help_;
};

}  // namespace velk
