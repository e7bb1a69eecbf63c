/*
 * Turns Qt's screens and pointer position into coordinates whose y grows upwards from the primary
 * screen's bottom edge. Each query reads that edge afresh and passes it to the flip, so nothing is
 * kept between calls and a changed arrangement shows in the next one. With no primary screen the
 * list is empty and the flip is made against 0.
 */
#include "Platform/Desktop/QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWindow>

#include <cstdint>

namespace platform {
namespace {

std::uint32_t screenNameHash(const QString& name) {
    std::uint32_t hash = 2166136261u;
    // The cast matters for names outside ASCII: where char is signed, a byte such as 0xC3 would be
    // sign-extended and alter the hash's upper bits too.
    for (const char byte : name.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    return hash;
}

// The bottom edge of the primary screen in Qt's coordinates, which is y 0 in ours.
double primaryBottom() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return 0;
    }
    // Added up by hand because QRect::bottom() is y + height - 1, one short of the edge.
    const QRect geometry = primary->geometry();
    return static_cast<double>(geometry.y()) + geometry.height();
}

ScreenInfo describeScreen(const QScreen& screen, double bottom) {
    const QRect geometry = screen.geometry();
    ScreenInfo info;
    // With a 1080 high primary at y 0, a 1024 high screen at y 100 gets 1080 - (100 + 1024) = -44.
    info.frame = Rect{static_cast<double>(geometry.x()),
                      bottom - (static_cast<double>(geometry.y()) + geometry.height()),
                      static_cast<double>(geometry.width()), static_cast<double>(geometry.height())};
    info.displayNumber = screenNameHash(screen.name());
    return info;
}

} // namespace

std::vector<ScreenInfo> QtScreens::screens() {
    std::vector<ScreenInfo> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return result;
    }
    const double bottom = primaryBottom();
    result.push_back(describeScreen(*primary, bottom));
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Qt's list includes the primary, which already went in first.
        if (screen != primary) {
            result.push_back(describeScreen(*screen, bottom));
        }
    }
    return result;
}

std::optional<ScreenInfo> QtScreens::mainScreen() {
    const QScreen* screen = nullptr;
    if (const QWindow* focused = QGuiApplication::focusWindow()) {
        screen = focused->screen();
    }
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return std::nullopt;
    }
    return describeScreen(*screen, primaryBottom());
}

Point QtScreens::mouseLocation() {
    const QPoint position = QCursor::pos();
    return Point{static_cast<double>(position.x()), primaryBottom() - position.y()};
}

} // namespace platform
