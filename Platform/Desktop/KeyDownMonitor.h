#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <Qt>

class QWindow;

namespace platform {

// The application's own key presses, seen before any widget gets them, like a local event monitor: one
// event filter on the application object runs the handlers added here, newest first, for each key press
// the window system delivers to one of the app's windows. A handler that consumes the press ends it
// there: older handlers and the focused widget never see it. Main thread only.
class KeyDownMonitor final : public QObject {
    Q_OBJECT

public:
    struct KeyDown {
        // Qt::Key of the key pressed.
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        // The top-level window the press was delivered to.
        QWindow* window = nullptr;
    };
    enum class Disposition { pass, consume };
    using Handler = std::function<Disposition(const KeyDown&)>;
    using Token = std::uint64_t;

    // The monitor of the application object, made on first use (the application must exist).
    static KeyDownMonitor& shared();

    // Starts running `handler` for later presses; the token removes it.
    Token add(Handler handler);
    // Stops it, also from inside a handler: a handler removed while a press is handled is not run for
    // it. An unknown or removed token changes nothing.
    void remove(Token token);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        Token token;
        std::shared_ptr<Handler> handler;
    };

    KeyDownMonitor();

    std::vector<Entry> entries_;
    Token nextToken_ = 1;
};

} // namespace platform
