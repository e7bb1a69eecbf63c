#pragma once

#include <memory>
#include <mutex>

typedef struct _XDisplay Display;

namespace platform {

// One connection to the X server of $DISPLAY, with Xlib's process-wide error handling tamed for it: a
// failed request is recorded for sync() to report instead of ending the process, and so is the loss of
// the connection, after which nothing more gets through. Use it from one thread at a time.
class X11Connection {
public:
    // Null when the display cannot be opened.
    static std::unique_ptr<X11Connection> open();
    // Keeps a back end's connection usable across a restarted server: drops a lost one and opens one
    // when there is none. False when the display cannot be opened.
    static bool reopenIfNeeded(std::unique_ptr<X11Connection>& connection);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return display_; }
    // The server went away or the socket failed.
    bool isLost() const;
    // Xlib's extension libraries (XInput, XTest) keep one list of displays each, which two threads must
    // not change at once: held around a connection's first extension queries, and by the destructor
    // while the connection closes. Recursive, so a holder may close a connection.
    static std::recursive_mutex& extensionSetup();

    // Waits until the server has handled every request sent so far. The error code of the first of them
    // that failed since the last call, 0 when none did.
    int sync();

    struct State;

private:
    X11Connection(Display* display, std::shared_ptr<State> state);

    Display* display_;
    std::shared_ptr<State> state_;
};

} // namespace platform
