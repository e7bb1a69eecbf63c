/*
 * Opens and closes Xlib displays and leads Xlib's process-wide error callbacks to the connection
 * they concern. A map from display to shared state joins the two: open() adds the entry, the
 * handlers find it and note the first error code or the loss in it, and sync() and isLost() read
 * it through the connection's own pointer. Errors on a display that is not in the map go to the
 * handlers that were set before.
 */
#include "Platform/Desktop/X11/X11Connection.h"

#include <X11/Xlib.h>

#include <atomic>
#include <map>
#include <mutex>

namespace platform {

// Owned by both the map and the connection, so a handler that has looked it up can still write to
// it after the entry is erased.
struct X11Connection::State {
    std::atomic<int> firstError = 0;
    std::atomic<bool> lost = false;
};

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IOErrorHandler = int (*)(Display*);

std::mutex connectionsMutex;
ErrorHandler previousErrorHandler = nullptr;
IOErrorHandler previousIOErrorHandler = nullptr;

// Never destroyed: a connection may close while the process exits, after other statics are gone.
std::map<Display*, std::shared_ptr<X11Connection::State>>& connections() {
    static auto* states = new std::map<Display*, std::shared_ptr<X11Connection::State>>;
    return *states;
}

std::shared_ptr<X11Connection::State> stateOf(Display* display) {
    std::lock_guard lock(connectionsMutex);
    const auto found = connections().find(display);
    return found == connections().end() ? nullptr : found->second;
}

int recordError(Display* display, XErrorEvent* error) {
    if (const auto state = stateOf(display)) {
        int none = 0;
        // Stores the code only while 0 is there: errors 3 and then 8 leave 3, until sync() resets
        // it.
        state->firstError.compare_exchange_strong(none, error->error_code);
        return 0;
    }
    return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

// Xlib's own handler ends the process; for our connections the loss is only noted.
int recordIOError(Display* display) {
    if (const auto state = stateOf(display)) {
        state->lost = true;
        return 0;
    }
    return previousIOErrorHandler ? previousIOErrorHandler(display) : 0;
}

// Returning from the exit handler, instead of exiting, keeps the process; the display stays unusable.
void keepRunning(Display*, void*) {}

void installHandlers() {
    // Once only: a second round would save our own handlers as the previous ones, and an error on
    // an unknown display would then call itself without end.
    static std::once_flag installed;
    std::call_once(installed, [] {
        XInitThreads();
        previousErrorHandler = XSetErrorHandler(recordError);
        previousIOErrorHandler = XSetIOErrorHandler(recordIOError);
    });
}

} // namespace

std::unique_ptr<X11Connection> X11Connection::open() {
    installHandlers();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return nullptr;
    }
    auto state = std::make_shared<State>();
    {
        std::lock_guard lock(connectionsMutex);
        connections()[display] = state;
    }
    XSetIOErrorExitHandler(display, keepRunning, nullptr);
    return std::unique_ptr<X11Connection>(new X11Connection(display, std::move(state)));
}

X11Connection::X11Connection(Display* display, std::shared_ptr<State> state)
    : display_(display), state_(std::move(state)) {}

std::recursive_mutex& X11Connection::extensionSetup() {
    static std::recursive_mutex setup;
    return setup;
}

X11Connection::~X11Connection() {
    {
        const std::lock_guard setup(extensionSetup());
        // Closed before the entry is erased, so that an error raised while closing still finds its
        // state.
        XCloseDisplay(display_);
    }
    // A connection opened meanwhile may have been given the same address; its entry stays.
    std::lock_guard lock(connectionsMutex);
    const auto found = connections().find(display_);
    if (found != connections().end() && found->second == state_) {
        connections().erase(found);
    }
}

bool X11Connection::reopenIfNeeded(std::unique_ptr<X11Connection>& connection) {
    if (connection && connection->isLost()) {
        // The lost one is closed first. If opening then fails the pointer stays null, and the next
        // call tries again.
        connection.reset();
    }
    if (!connection) {
        connection = open();
    }
    return connection != nullptr;
}

bool X11Connection::isLost() const {
    return state_->lost;
}

int X11Connection::sync() {
    if (!state_->lost) {
        XSync(display_, False);
    }
    // Reads and clears in one step, so an error is reported once. After a loss the code noted
    // earlier is still given, without a round trip.
    return state_->firstError.exchange(0);
}

} // namespace platform
