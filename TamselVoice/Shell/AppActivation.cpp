/*
 * Holds the activation policy in one process-wide variable that starts as accessory and returns to
 * it once no other titled window is open.
 */
#include "TamselVoice/Shell/AppActivation.h"

#include <QApplication>
#include <QWidget>

namespace tamsel::app {

namespace {

AppActivation::Policy currentActivationPolicy = AppActivation::Policy::accessory;

} // namespace

AppActivation::Policy AppActivation::policy() {
    return currentActivationPolicy;
}

void AppActivation::setPolicy(Policy policy) {
    currentActivationPolicy = policy;
}

void AppActivation::windowDidClose(const QWidget* closing) {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        // Frameless windows, popups and tool windows do not count as open windows.
        const bool titled = window->isWindow() && !(window->windowFlags() & Qt::FramelessWindowHint) &&
                            (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog);
        // The closing window is passed over because it may still report itself visible at this
        // point.
        if (window != closing && titled && (window->isVisible() || window->isMinimized())) {
            return;
        }
    }
    currentActivationPolicy = Policy::accessory;
}

} // namespace tamsel::app
