// The graphic timetable window (command 475): the time-distance chart of a
// line's trains or of the places the user names, drawn by the core from
// what the run recorded; it follows the clock, scrolls and zooms in time,
// selects a train by a click (Go to, its train form), saves PNG and SVG,
// and shows the punctuality at time points in a table below.
#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "trains/graphic_timetable.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTimer;

namespace velk {

class Program;
class QtGraphCanvas;

class QtGraphWindow : public QWidget {
  Q_OBJECT
 public:
  QtGraphWindow(Program& program, QWidget* owner);
  // Draws the chart anew (and the table), keeping the view on the clock
  // while following.
  void refresh();

 private:
  void fillLines();
  void select(int run);
  void save();
  // The chart drawn in the window's font (lays it out anew in layout_).
  QImage picture(const std::u16string& title);
  Program& program_;
  QComboBox* line_ = nullptr;
  QLineEdit* places_ = nullptr;
  QCheckBox* follow_ = nullptr;
  QPushButton* goTo_ = nullptr;
  QPushButton* train_ = nullptr;
  QLabel* selected_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QtGraphCanvas* canvas_ = nullptr;
  QTableWidget* table_ = nullptr;
  QTimer* timer_ = nullptr;
  double pixelsPerMinute_ = 8.0;
  GraphChart chart_;
  GraphLayout layout_;
  // The selected train by home line and number (0: none).
  uint32_t selLine_ = 0;
  int32_t selNumber_ = 0;
};

}  // namespace velk
