#include "Platform/Desktop/KeyDownMonitor.h"

#include <algorithm>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

namespace platform {

KeyDownMonitor& KeyDownMonitor::shared() {
    // Parented to the application, so it goes with it; made again for a later application.
    static QPointer<KeyDownMonitor> monitor;
    if (monitor.isNull()) {
        monitor = new KeyDownMonitor();
    }
    return *monitor;
}

KeyDownMonitor::KeyDownMonitor() : QObject(QCoreApplication::instance()) {
    QCoreApplication::instance()->installEventFilter(this);
}

KeyDownMonitor::Token KeyDownMonitor::add(Handler handler) {
    Token token = nextToken_++;
    entries_.push_back(Entry{token, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void KeyDownMonitor::remove(Token token) {
    std::erase_if(entries_, [token](const Entry& entry) { return entry.token == token; });
}

bool KeyDownMonitor::eventFilter(QObject* watched, QEvent* event) {
    // A press reaches the window first and then, through the application, its focus widget and the
    // widget's parents, each pass seen by this filter again. Only the window's pass runs the handlers, so
    // each press is handled once.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) {
        return false;
    }
    auto* press = static_cast<QKeyEvent*>(event);
    auto* window = static_cast<QWindow*>(watched);
    while (window->parent() != nullptr) {
        window = window->parent();
    }
    KeyDown keyDown{press->key(), press->modifiers(), window};
    // A handler may add or remove handlers: run over a copy, skipping those removed meanwhile.
    std::vector<Entry> snapshot = entries_;
    for (auto entry = snapshot.rbegin(); entry != snapshot.rend(); ++entry) {
        bool stillAdded = std::any_of(entries_.begin(), entries_.end(),
                                      [&](const Entry& current) { return current.token == entry->token; });
        if (!stillAdded) {
            continue;
        }
        if ((*entry->handler)(keyDown) == Disposition::consume) {
            return true;
        }
    }
    return false;
}

} // namespace platform
