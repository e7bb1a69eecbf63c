/*
 * Sends the indicator's requests over one lasting connection and watches for workspace changes
 * over another. The watcher's constructor opens its connection and a wake descriptor, then hands
 * the connection to a thread, where run() empties Xlib's queue and sleeps in poll() by turns. The
 * destructor requests the stop, wakes the thread and joins it, in that order.
 */
#include "Platform/Desktop/X11/X11IndicatorWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <string>

#include "Platform/Desktop/X11/X11Connection.h"

namespace platform {
namespace {

// The main thread's connection for the indicator's requests, reopened after a lost server.
X11Connection* indicatorConnection() {
    static std::unique_ptr<X11Connection> connection;
    if (!X11Connection::reopenIfNeeded(connection)) {
        return nullptr;
    }
    return connection.get();
}

} // namespace

bool X11IndicatorWindow::compositingManagerRunning() {
    X11Connection* connection = indicatorConnection();
    if (connection == nullptr) {
        return false;
    }
    Display* display = connection->display();
    // For screen 0 this gives _NET_WM_CM_S0. A selection nobody owns has the owner 0.
    std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != 0;
}

void X11IndicatorWindow::markNotification(std::uint64_t windowID) {
    X11Connection* connection = indicatorConnection();
    if (connection == nullptr || windowID == 0) {
        return;
    }
    Display* display = connection->display();
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False);
    // Format 32 makes Xlib read the data as longs, the size an Atom has in memory, so the atom's
    // address can be passed as it is.
    XChangeProperty(display, static_cast<Window>(windowID),
                    XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    // Sends the request now and clears any error it caused, such as a window already gone; the
    // result is not used.
    connection->sync();
}

X11CurrentDesktopWatcher::X11CurrentDesktopWatcher(std::function<void()> handler)
    : handler_(std::move(handler)) {
    std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection) {
        return;
    }
    wakeDescriptor_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeDescriptor_ < 0) {
        return;
    }
    // Done before the thread starts, since the connection is used by one thread at a time and
    // passes to the new one below.
    XSelectInput(connection->display(), DefaultRootWindow(connection->display()), PropertyChangeMask);
    XFlush(connection->display());
    thread_ = std::jthread([this, connection = std::move(connection)](std::stop_token stop) mutable {
        run(std::move(stop), std::move(connection));
    });
}

X11CurrentDesktopWatcher::~X11CurrentDesktopWatcher() {
    if (thread_.joinable()) {
        thread_.request_stop();
        std::uint64_t one = 1;
        // The stop request alone would not end a poll() that has no timeout. The thread does not
        // read the count, so the descriptor stays readable even if poll() is reached only later.
        [[maybe_unused]] const ssize_t written = ::write(wakeDescriptor_, &one, sizeof one);
        thread_.join();
    }
    // Closed after the join, when the thread can no longer poll it.
    if (wakeDescriptor_ >= 0) {
        ::close(wakeDescriptor_);
    }
}

void X11CurrentDesktopWatcher::run(std::stop_token stop, std::unique_ptr<X11Connection> connection) {
    Display* display = connection->display();
    const Atom currentDesktop = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
    while (!stop.stop_requested() && !connection->isLost()) {
        // Xlib may have read events into its own queue already, where poll() does not see them, so
        // the queue is emptied before each sleep.
        while (!connection->isLost() && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == currentDesktop) {
                // Runs on this thread, and the destructor waits for it to return, so the handler
                // must not destroy the watcher.
                handler_();
            }
        }
        std::array<pollfd, 2> descriptors{
            {{ConnectionNumber(display), POLLIN, 0}, {wakeDescriptor_, POLLIN, 0}}};
        if (::poll(descriptors.data(), descriptors.size(), -1) < 0) {
            continue;
        }
        // A hang-up can come with events still unread; the loop ends here only once none are left.
        if ((descriptors[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && XPending(display) == 0) {
            break;
        }
    }
}

} // namespace platform
