/*
 * Sets a flag from an application-wide event filter whenever key, mouse, wheel or paint events
 * pass, and hands it out once through takeInputPending().
 */
#include "program/qt/qt_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>

namespace velk {

namespace {

std::atomic<bool> g_pending{false};

class InputWatch : public QObject {
 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    switch (ev->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      // Paint events count too, so a pending redraw also interrupts a caller's work.
      case QEvent::Paint: g_pending = true; break;
      default: break;
    }
    // The filter only observes; every event is still delivered as usual.
    return QObject::eventFilter(obj, ev);
  }
};

}  // namespace

void installInputWatch() {
  static InputWatch* watch = nullptr;
  // Installs once only, and never before a QCoreApplication exists.
  if (watch || !QCoreApplication::instance()) return;
  watch = new InputWatch;
  QCoreApplication::instance()->installEventFilter(watch);
}

// Reads and clears in one atomic step, so input arriving meanwhile is not lost.
bool takeInputPending() { return g_pending.exchange(false); }

}  // namespace velk
