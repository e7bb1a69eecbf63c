/*
 * Puts the onboarding window on screen and exchanges the content it hosts. OnboardingWindow works
 * it through the Frame interface, and the frame asks its delegate before closing and tells it when
 * closing goes ahead. Content is either taken away for good by removeContent() or swapped for a
 * fresh widget by redrawContent() when a dynamic property of the window changes. Both retire the
 * old widget with deleteLater(), while content_ refers to the current one or is null.
 */
#include "TamselVoice/Views/Onboarding/OnboardingFrame.h"

#include <utility>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "Core/Speech/SpeechEngine.h"
#include "Platform/Input/SyntheticKeyboard.h"
#include "TamselVoice/Shell/AppActivation.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Indicator/PillPanel.h"
#include "TamselVoice/Views/Onboarding/OnboardingContent.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"

namespace tamsel::app {

OnboardingFrame::OnboardingFrame()
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("onboarding-window");
    setWindowTitle(QStringLiteral("Tamsel Voice"));
    setAccessibleName(QStringLiteral("Tamsel Voice"));
    // These are the class's own constants, which hide QWidget::width() and height() here.
    setFixedSize(width, height);
    // Its buttons are what the user must click, whatever the indicator shows meanwhile.
    setProperty(QtIndicatorDesktop::keptClearProperty, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

std::unique_ptr<OnboardingWindow> OnboardingFrame::make(AppState& state, std::function<void()> openHome) {
    SettingsStatus::Sources system = SettingsWindow::appStatusSources();
    auto session = std::make_unique<OnboardingSession>(
        OnboardingSession::Sources{std::move(system.accessibilityTrusted), std::move(system.permissions),
                                   std::move(system.systemAudioPermitted), [] {
                                       // Looked up on each call, so a keyboard installed later is
                                       // noticed; with none installed the reason is empty.
                                       const auto keyboard = platform::SyntheticKeyboard::installed();
                                       return keyboard ? keyboard->unavailableReason() : std::string();
                                   }});
    return std::make_unique<OnboardingWindow>(
        std::make_unique<OnboardingFrame>(), state, std::move(openHome), std::move(session),
        OnboardingWindow::Services{[] { SpeechEngine::shared().ensureReady(); }});
}

bool OnboardingFrame::isVisible() const {
    // Qualified because an unqualified call would find this override and recurse.
    return QWidget::isVisible();
}

bool OnboardingFrame::hostsContent() const {
    return !content_.isNull();
}

void OnboardingFrame::installContent(OnboardingWindow& onboarding) {
    // Earlier content goes first, so the layout holds one content at most.
    removeContent();
    content_ = new OnboardingContent(onboarding.state, onboarding, this);
    layout()->addWidget(content_);
}

void OnboardingFrame::removeContent() {
    if (!content_) {
        return;
    }
    OnboardingContent* leaving = content_.data();
    // Cleared before disappear() runs, so anything that call sets off already sees hostsContent()
    // as false.
    content_ = nullptr;
    leaving->disappear();
    leaving->hide();
    layout()->removeWidget(leaving);
    // Removed from inside one of its own buttons' clicks: it goes once that click has returned.
    leaving->deleteLater();
}

void OnboardingFrame::center() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void OnboardingFrame::present() {
    AppActivation::setPolicy(AppActivation::Policy::regular);
    show();
    raise();
    activateWindow();
}

void OnboardingFrame::close() {
    // Sends a close event, so closing from code also passes the delegate's check in closeEvent().
    QWidget::close();
}

void OnboardingFrame::didClose() {
    AppActivation::windowDidClose(this);
}

bool OnboardingFrame::event(QEvent* event) {
    // Any dynamic property gets here, not just the appearance; the one set in the constructor
    // finds no content yet. The rebuild is queued, so it runs from the event loop and not inside
    // the setter.
    if (event->type() == QEvent::DynamicPropertyChange && content_) {
        // The app's appearance is set on its windows; the content's colours are taken when it is built.
        QMetaObject::invokeMethod(
            this, [this] { redrawContent(); }, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void OnboardingFrame::redrawContent() {
    // The content may have been removed between the queuing and this call.
    if (!content_ || delegate == nullptr) {
        return;
    }
    OnboardingContent* leaving = content_.data();
    content_ = new OnboardingContent(delegate->state, *delegate, this);
    // The new widget takes over the old one's place in the layout. disappear() is not called here,
    // unlike in removeContent().
    layout()->replaceWidget(leaving, content_);
    leaving->hide();
    leaving->deleteLater();
    // A child created in an already visible window starts out hidden.
    content_->show();
}

void OnboardingFrame::closeEvent(QCloseEvent* event) {
    // A refusal ignores the event and leaves the window open, before windowWillClose() is sent.
    // Without a delegate the window simply closes.
    if (delegate != nullptr && !delegate->windowShouldClose()) {
        event->ignore();
        return;
    }
    if (delegate != nullptr) {
        delegate->windowWillClose();
    }
    QWidget::closeEvent(event);
}

void OnboardingFrame::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::page.resolve(ThemeEnvironment::appearance(this)));
}

} // namespace tamsel::app
