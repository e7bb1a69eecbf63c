/*
 * Keeps one top-level window's rectangle in the user defaults: a stored or newly computed frame is
 * applied first, and later move and resize events write the current geometry back. Placement has
 * to come before saving, which stays off until placed_ is set. A close request only runs the
 * owner's callback, and on X11 each show event asks again for all workspaces.
 */
#include "TamselVoice/Views/Notepad/NotepadPanel.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <qguiapplication_platform.h>

#include "Platform/Desktop/X11/X11StickyWindow.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Log/Logger.h"
#include "TamselVoice/State/Notepad/NotepadFrame.h"

namespace tamsel::app {
namespace {

const platform::Logger& notepadPanelLog() {
    static const platform::Logger logger("com.tamselvoice", "notepad");
    return logger;
}

} // namespace

// The defaults are held by reference, so they must outlive the panel.
NotepadPanel::NotepadPanel(platform::UserDefaults& defaults, std::function<void()> onClose)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      defaults_(defaults), onClose_(std::move(onClose)) {
    setWindowTitle(QStringLiteral("Meeting notes"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMinimumSize(static_cast<int>(NotepadFrame::minimumWidth),
                   static_cast<int>(NotepadFrame::minimumHeight));
    setMaximumSize(static_cast<int>(NotepadFrame::maximumWidth),
                   static_cast<int>(NotepadFrame::maximumHeight));
}

void NotepadPanel::placeInitially() {
    std::optional<platform::Rect> frame = NotepadFrame::saved(defaults_);
    if (!frame) {
        std::optional<platform::Rect> visible;
        // With no primary screen the optional stays empty, and the first frame is computed without
        // a visible area.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            visible = platform::Rect{double(area.x()), double(area.y()), double(area.width()),
                                     double(area.height())};
        }
        frame = NotepadFrame::initial(visible);
    }
    // On the first call placed_ is still false here, so move and resize events sent from inside
    // setGeometry do not store the frame just read or computed.
    setGeometry(QRectF(frame->x, frame->y, frame->width, frame->height).toRect());
    placed_ = true;
}

void NotepadPanel::closeEvent(QCloseEvent* event) {
    // The panel is only ever hidden, by the state's decision.
    event->ignore();
    // Calling an empty std::function would throw, so a panel without a callback just ignores the
    // request.
    if (onClose_) {
        onClose_();
    }
}

void NotepadPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    saveFrame();
}

void NotepadPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    saveFrame();
}

void NotepadPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only on the xcb platform is winId() an X11 window id.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return;
    }
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        platform::x11StickOnAllWorkspaces(x11->display(), static_cast<unsigned long>(winId()));
    }
}

void NotepadPanel::saveFrame() {
    if (!placed_) {
        return;
    }
    const QRect frame = geometry();
    // An exception must not escape into Qt's event dispatch. After a failed save the window
    // carries on, and the next move or resize tries again.
    try {
        NotepadFrame::save(platform::Rect{double(frame.x()), double(frame.y()), double(frame.width()),
                                          double(frame.height())},
                           defaults_);
    } catch (const std::exception& error) {
        notepadPanelLog().error("notepad frame not saved: {}", platform::log::pub(std::string(error.what())));
    }
}

} // namespace tamsel::app
