// Runs the desktop program inside a QApplication: start-up, the event loop
// and shutdown.
#pragma once

class QApplication;

namespace velk {

int runDesktop(QApplication& app, int argc, char** argv);

}  // namespace velk
