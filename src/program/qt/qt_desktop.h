// Runs the desktop program inside a QApplication: start-up, the event loop
// and shutdown.
#pragma once

class QApplication;

namespace velk {

// The exit code: 0 after a normal end and after any start-up failure.
int runDesktop(QApplication& app, int argc, char** argv);

}  // namespace velk
