/*
 * Owns a fixed-size top-level window that paints only the page colour, and brings it to the front
 * centred on the primary screen. Closing reports to AppActivation and hides the window, which
 * lives as long as its owner and can be shown again.
 */
#include "TamselVoice/Views/Onboarding/OnboardingWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "TamselVoice/App/AppActivation.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {

namespace {

class OnboardingFrame : public QWidget {
public:
    OnboardingFrame() : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::page.resolve(ThemeEnvironment::appearance(this)));
    }
    void closeEvent(QCloseEvent* event) override {
        // Reported before the close event is accepted, while the window is still visible.
        AppActivation::windowDidClose(this);
        QWidget::closeEvent(event);
    }
};

} // namespace

OnboardingWindow::OnboardingWindow(AppState& state)
    : state(state), window_(std::make_unique<OnboardingFrame>()) {
    window_->setWindowTitle(QStringLiteral("Tamsel Voice"));
    window_->setFixedSize(width, height);
}

// Defined here, where QWidget is complete: the header only forward-declares it, and unique_ptr
// needs the full type to delete it.
OnboardingWindow::~OnboardingWindow() = default;

bool OnboardingWindow::isVisible() const {
    return window_->isVisible();
}

void OnboardingWindow::show() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window_->size());
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    AppActivation::setPolicy(AppActivation::Policy::regular);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace tamsel::app
