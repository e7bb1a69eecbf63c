#include "TamselVoice/Views/MainWindow/DaylightWindow.h"

#include <QCloseEvent>

namespace tamsel::app {

void DaylightWindow::closeEvent(QCloseEvent* event) {
    if (willClose_) {
        willClose_();
    }
    // Accepted, the window is hidden; it is never deleted on close.
    event->accept();
}

void DaylightWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (frameChanged_) {
        frameChanged_();
    }
}

void DaylightWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (frameChanged_) {
        frameChanged_();
    }
}

} // namespace tamsel::app
